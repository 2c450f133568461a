#pragma once

#include "display/DisplayDriver.h"

#include <xcb/xcb.h>

#include <atomic>

namespace BPrivate {

// One drag on the X server: it follows the pointer with a window of its
// own until the buttons are released and then reads the address property
// of the window of ours under the pointer.
class X11Drag {
public:
	// The property every drop target of ours carries its address in.
	static xcb_atom_t AddressProperty(xcb_connection_t* connection);

	// Runs on the calling thread until the buttons are up, or until cancel
	// is set (B_CANCELED). The drag's rectangle and offset are in logical
	// pixels, shown at the screen's scale; the drop is in logical pixels.
	static status_t Track(
		xcb_connection_t* connection, const DisplayDrag& drag, const std::atomic<bool>& cancel, DisplayDrop* drop);
};

} // namespace BPrivate
