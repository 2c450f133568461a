#pragma once

#include "display/DisplayDriver.h"
#include "display/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <atomic>

namespace BPrivate {

// One drag on the X server: it holds the pointer and follows it with a
// window of its own until the buttons are released, and then reads the
// address property of the window of ours under the pointer.
class X11Drag {
public:
	// Runs on the calling thread until the buttons are up, or until cancel
	// is set (B_CANCELED). The drag's rectangle and offset are in logical
	// pixels, shown at the screen's scale; the drop is in logical pixels.
	static status_t Track(
		X11Connection* display, const DisplayDrag& drag, const std::atomic<bool>& cancel, DisplayDrop* drop);

private:
	// The window the press was in gets the release that ended the drag,
	// which the drag's hold on the pointer took.
	static void _GiveRelease(X11Connection* display, xcb_window_t window, const xcb_button_release_event_t* release);
};

} // namespace BPrivate
