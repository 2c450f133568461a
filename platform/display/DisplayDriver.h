#pragma once

#include "display/Display.h"

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <functional>
#include <string>
#include <vector>

namespace BPrivate {

// A place of a drop target that takes the drag, in screen coordinates: a
// drop there moves what is dragged (within where it came from) or copies
// it.
struct DisplayDropZone {
	BRect frame;
	bool move;
};

// What a drag carries and shows under the pointer.
struct DisplayDrag {
	// The dragged rectangle, in the source's coordinates: an outline of its
	// size is shown, or the image when there is one (premultiplied ARGB32,
	// rect's width times its height, row by row).
	BRect rect;
	std::vector<uint32> pixels;
	// The pointer's place in the rectangle.
	BPoint offset;
	// The dragged message, flattened: the back end carries it and never
	// reads it.
	std::string message;
	// The window the drag started in, kNoWindow for none: while the button
	// that started it is held, its pointer is the one shown.
	DisplayHandle sourceWindow = kNoWindow;
	// Where the drop target of an address would take the drag, asked on the
	// drag's thread once for each target it passes over; no zones: none.
	// Unset, every target takes it everywhere, as a copy.
	std::function<std::vector<DisplayDropZone>(const std::string& address)> zonesOf;
};

// Where a drag ended.
struct DisplayDrop {
	// The release point, in screen coordinates.
	BPoint where;
	// The address the drop target there published, "" when none is there
	// or the place takes no drop: the dragged image went back.
	std::string target;
};

// What a back end does for the whole process rather than for one window:
// drag and drop and the screen. One per back end, living as long
// as the process; every call is safe from any thread.
class B_PRIVATE_EXPORT DisplayDriver {
public:
	// Called on the drag's own thread once a drag ends with a drop.
	typedef std::function<void(const DisplayDrag& drag, const DisplayDrop& drop)> DropHandler;

	// The back end for a new window: the one forced, else the one
	// REPLICANTS_DISPLAY names ("x11", "offscreen"), else X11; one that
	// names none of this build stands for the back end that opens no
	// window, and says why.
	static DisplayDriver* Current();
	// "x11", "offscreen", or NULL for the automatic choice.
	static void ForceBackend(const char* name);
	static bool OffscreenForced();

	virtual ~DisplayDriver() = default;

	virtual DisplayWindow* CreateWindow(DisplayListener* listener) = 0;
	// Why no window of this back end could open, naming what it looked at
	// ("cannot open display: DISPLAY is not set").
	virtual std::string Failure() = 0;

	// Follows the pointer with the drag until the buttons are released,
	// on a thread of the driver's, and hands the drop to onDrop; returns at
	// once. A drag started while another runs gets a thread of its own.
	virtual status_t StartDrag(DisplayDrag drag, DropHandler onDrop) = 0;
	// Makes one of our windows a drop target: a drag released over it
	// reports this address.
	virtual status_t PublishDropTarget(DisplayHandle window, const std::string& address) = 0;

	// The main screen, in logical pixels.
	virtual BRect MainScreenFrame() = 0;
	// Where a pop-up of this size opens by the rules, its parent's content
	// at parentOrigin on the screen (as the program knows it): its frame
	// there. A back end that knows the screen keeps it on the main one; one
	// that does not tells where the rules put it unconstrained, and the
	// window's DisplayConfigured() where it landed.
	virtual BRect PlacePopup(const DisplayPopupPlacement& placement, BPoint parentOrigin, float width, float height);
};

} // namespace BPrivate
