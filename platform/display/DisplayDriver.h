#pragma once

#include "display/Display.h"

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <functional>
#include <string>
#include <vector>

namespace BPrivate {

// What a drag carries and shows under the pointer.
struct DisplayDrag {
	// The dragged rectangle, in the source's coordinates: an outline of its
	// size is shown, or the image when there is one (premultiplied ARGB32,
	// rect's width times its height, row by row).
	BRect rect;
	std::vector<uint32> pixels;
	// The pointer's place in the rectangle.
	BPoint offset;
	// What the window under the drop is told of the drag: the back end
	// carries the bytes to it and never reads them.
	std::string bytes;
	// The window the drag started in, kNoWindow for none, and the press it
	// began with there (DisplayWindow::LastPress()): while the button is
	// held, the pointer is the drag's.
	DisplayHandle sourceWindow = kNoWindow;
	uint32 press = 0;
};

// What a back end does for the whole process rather than for one window:
// drag and drop and the screen. One per back end, living as long
// as the process; every call is safe from any thread.
class B_PRIVATE_EXPORT DisplayDriver {
public:
	// Called on a thread of the back end's once the drag ended: taken is
	// whether the window of ours under the drop took it
	// (DisplayListener::DisplayDropped).
	typedef std::function<void(bool taken)> DragEndHandler;

	// The back end for a new window: the one forced, else the one
	// REPLICANTS_DISPLAY names ("x11", "wayland", "offscreen"), else the
	// compositor WAYLAND_DISPLAY names where it answers, else X11 where
	// DISPLAY is set; one that names none of this build, or no display at
	// all, stands for the back end that opens no window, and says why.
	static DisplayDriver* Current();
	// "x11", "wayland", "offscreen", or NULL for the automatic choice.
	static void ForceBackend(const char* name);
	static bool OffscreenForced();

	virtual ~DisplayDriver() = default;

	virtual DisplayWindow* CreateWindow(DisplayListener* listener) = 0;
	// Why no window of this back end could open, naming what it looked at
	// ("cannot open display: DISPLAY is not set").
	virtual std::string Failure() = 0;

	// Follows the pointer with the drag until the buttons are released,
	// on a thread of the driver's, and calls onEnd; returns at once. The
	// window of ours under the pointer is asked where it takes the drag,
	// and is told of the drop (DisplayListener), in whichever process it
	// is. A drag started while another runs gets a thread of its own.
	virtual status_t StartDrag(DisplayDrag drag, DragEndHandler onEnd) = 0;

	// The main screen, in logical pixels.
	virtual BRect MainScreenFrame() = 0;

	// The desktop's selections of text, shared with other programs: the
	// clipboard (copy and paste) and the primary selection (what was last
	// selected, pasted with the middle button).
	enum Selection { kClipboardSelection, kPrimarySelection };
	// This process holds the selection now, with this UTF-8 text; the
	// program that held it before loses it.
	virtual status_t SetSelectionText(Selection selection, const std::string& text) = 0;
	// The selection's text as UTF-8, whoever holds it, waiting for its
	// holder at most timeout; B_ENTRY_NOT_FOUND when nobody holds it or it
	// has no text, B_TIMED_OUT when its holder did not answer in time.
	virtual status_t GetSelectionText(Selection selection, std::string* text, bigtime_t timeout) = 0;
	// Where a pop-up of this size opens by the rules, its parent's content
	// at parentOrigin on the screen (as the program knows it): its frame
	// there. A back end that knows the screen keeps it on the main one; one
	// that does not tells where the rules put it unconstrained, and the
	// window's DisplayConfigured() where it landed.
	virtual BRect PlacePopup(const DisplayPopupPlacement& placement, BPoint parentOrigin, float width, float height);
};

} // namespace BPrivate
