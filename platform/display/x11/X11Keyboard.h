#pragma once

#include <SupportDefs.h>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <mutex>
#include <string>

namespace BPrivate {

// The keyboard of the X server, for every window of the connection: its
// keymap, read when the connection opens and again whenever the server says
// it changed (a layout switched with setxkbmap, a key remapped), so a key
// always means what the server's layout says. Safe from any thread.
class X11Keyboard {
public:
	// What a key press means.
	struct Key {
		xkb_keysym_t symbol = XKB_KEY_NoSymbol;
		// UTF-8, as the layout writes it without Control.
		std::string text;
		// The key's symbol on its first level, as a character; 0 for none.
		uint32 plain = 0;
	};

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
	// false before a keymap was read.
	bool Translate(xcb_keycode_t code, uint16 state, Key* key);

	// The platform's modifier bits of an event's state.
	static uint32 Modifiers(uint16 state);
	// The modifier bits a modifier key itself stands for; 0 for others.
	static uint32 ModifierKey(xkb_keysym_t symbol);
	// The key's meaning on this platform, for the keys without a character
	// of their own: its bytes and key code. False for any other key.
	static bool SpecialKey(xkb_keysym_t symbol, std::string* bytes, int32* key);

private:
	// With fLock held.
	void _ReadKeymap();

	std::mutex fLock;
	xcb_connection_t* fConnection;
	xkb_context* fContext;
	xkb_keymap* fKeymap;
	xkb_state* fState;
	int32 fDevice;
	uint8 fEventBase;
};

} // namespace BPrivate
