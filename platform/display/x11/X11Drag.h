#pragma once

#include "display/DisplayDriver.h"
#include "display/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <atomic>
#include <string>

namespace BPrivate {

// One drag on the X server: it holds the pointer and follows it with a
// window of its own until the buttons are released. The window of ours
// under the pointer, found by its address property, is sent a message
// where the drag is, which its process answers with where the drag would
// land, and at the release one that it was let go there, answered with
// whether it was taken; what the drag carries for it is a property of the
// drag's window.
class X11Drag {
public:
	enum Kind { kOver = 1, kDrop = 2 };

	// A drag's message to a window, as the window reads it.
	struct Message {
		Kind kind;
		// The drag's window, which the answer goes to.
		xcb_window_t source;
		// In the root's device pixels.
		int16 x, y;
		uint32 sequence;
	};

	// Runs on the calling thread until the buttons are up, or until cancel
	// is set (B_CANCELED); *taken is whether the window under the release
	// took the drag. The drag's rectangle and offset are in logical pixels,
	// shown at the screen's scale.
	static status_t Track(
		X11Connection* display, const DisplayDrag& drag, const std::atomic<bool>& cancel, bool* taken);

	// The receiving side, on the window's thread.
	static Message Read(const xcb_client_message_event_t* event);
	// What the drag's window carries for the windows it passes over.
	static std::string BytesOf(X11Connection* display, xcb_window_t source);
	// A DisplayDropAnswer for a kOver, 1 (taken) or 0 for a kDrop.
	static void Answer(X11Connection* display, const Message& message, xcb_window_t window, uint32 answer);

private:
	// Tells the window under the release that the drag was let go there,
	// and waits a moment at most for whether it took it.
	static bool _AskDrop(X11Connection* display, X11Connection::Queue& queue, xcb_window_t target, xcb_window_t window,
		int16 x, int16 y, uint32* sequence);
	// The window the press was in gets the release that ended the drag,
	// which the drag's hold on the pointer took.
	static void _GiveRelease(X11Connection* display, xcb_window_t window, const xcb_button_release_event_t* release);
};

} // namespace BPrivate
