#pragma once

#include "display/KeyTracker.h"
#include "display/XkbCompose.h"

#include <SupportDefs.h>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <mutex>
#include <string>

namespace BPrivate {

// The keyboard of the X server, for every window of the connection: its
// keymap, read when the connection opens and again whenever the server says
// it changed (a layout switched with setxkbmap, a key remapped), so a key
// always means what the server's layout says; and the compose table of the
// user's locale, through which a dead key and the key after it make one
// character. Safe from any thread.
class X11Keyboard {
public:
	typedef XkbKey Key;

	X11Keyboard();
	~X11Keyboard();
	X11Keyboard(const X11Keyboard&) = delete;
	X11Keyboard& operator=(const X11Keyboard&) = delete;

	// Reads the keymap and asks to be told of its changes; false without
	// the extension. Translate() waits for it.
	bool Open(xcb_connection_t* connection);
	// From the thread that reads events: true when the event was the
	// keyboard's, which then reads the keymap again if it changed.
	bool HandleEvent(xcb_generic_event_t* event);

	// A key of the core protocol with the modifier state of its event;
	// false before a keymap was read. A press goes through the compose
	// table: the press that ends a sequence has its composed character.
	bool Translate(xcb_keycode_t code, uint16 state, bool press, Key* key);

	// The platform's modifier bits of an event's state.
	static uint32 Modifiers(uint16 state);

private:
	// With fLock held.
	void _ReadKeymap();

	std::mutex fLock;
	xcb_connection_t* fConnection;
	xkb_context* fContext;
	xkb_keymap* fKeymap;
	xkb_state* fState;
	XkbCompose fCompose;
	int32 fDevice;
	uint8 fEventBase;
};

} // namespace BPrivate
