#pragma once

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace BPrivate {

class DisplayDriver;

// The screen when no back end can tell: offscreen, or before a window opens.
constexpr BRect kFallbackScreenFrame = BRect(0, 0, 1279, 1023);
// One refresh of the screen, taken as 60 Hz: no back end tells another.
constexpr bigtime_t kDisplayRefresh = 16667;

// A window of a back end, as the rest of the platform names it: the back
// end's own choice of value, never read by anyone else; kNoWindow for none.
typedef uint64 DisplayHandle;
constexpr DisplayHandle kNoWindow = 0;

// What a window is to the desktop, value for value a window_role of
// interface/WindowPrivate.h.
enum DisplayWindowRole { kNormalWindowRole, kDockWindowRole, kDesktopWindowRole };

// The "key" a back end gives the context menu key, whose "bytes" are
// B_FUNCTION_KEY as a function key's: it opens the menu of what has the
// focus.
constexpr int32 kContextMenuKey = 0x68;

// Where a key came from on the display, for a screen reader that is
// offered it: the display's own symbol, code and name of the key.
struct DisplayKeySource {
	uint32 symbol = 0;
	uint32 code = 0;
	const char* name = "";
};
// Whether a window takes a drag at a point, and how: as a copy, or as a
// move within where it came from.
enum DisplayDropAnswer { kDropRefused, kDropCopied, kDropMoved };

// What a back end reports to its window. Called on the window's thread,
// from DisplayWindow::ProcessEvents(), with the window locked.
class DisplayListener {
public:
	enum MouseKind { kMouseDown, kMouseUp, kMouseMoved, kMouseEntered, kMouseExited };

	virtual ~DisplayListener() = default;

	// where is in window (content) coordinates.
	virtual void DisplayMouse(MouseKind kind, BPoint where, uint32 buttons, uint32 modifiers, bigtime_t when) = 0;
	virtual void DisplayWheel(float dx, float dy, uint32 modifiers) = 0;
	// bytes is UTF-8; key is the platform's key code; rawChar the byte
	// without modifiers; source may be NULL.
	virtual void DisplayKey(bool down, const char* bytes, int32 key, int32 rawChar, uint32 modifiers, bool repeat,
		const DisplayKeySource* source) = 0;
	virtual void DisplayModifiersChanged(uint32 modifiers) = 0;
	// The content area moved or changed size, in screen coordinates; with
	// placed false the back end does not know where it is, and only its
	// size counts.
	virtual void DisplayConfigured(BRect frame, bool placed) = 0;
	// Device pixels to a logical pixel are now these many: the window is
	// drawn again at the new scale.
	virtual void DisplayScaleChanged(float scale) = 0;
	// A part of the window must be shown again from the backing image.
	virtual void DisplayExposed(BRect rect) = 0;
	virtual void DisplayMapped(bool mapped) = 0;
	virtual void DisplayActivated(bool active) = 0;
	virtual void DisplayCloseRequested() = 0;
	// A drag of ours, from this process or another, is over the window at
	// where (window coordinates); bytes are what its source gave the back
	// end to carry (DisplayDrag::bytes). Where would it land?
	virtual DisplayDropAnswer DisplayDragOver(BPoint where, const std::string& bytes) = 0;
	// The drag was let go there: whether the window takes it.
	virtual bool DisplayDropped(BPoint where, const std::string& bytes) = 0;
	// The connection to the display broke: the window has no display any
	// more and FileDescriptor() is -1. display names it.
	virtual void DisplayLost(const char* display) = 0;
};

// Where a pop-up (a menu) opens, said as what it opens from and how, never
// as a place on the screen: the back end places it so, against the screen
// where it knows the screen, or hands the same rules on to whoever places
// windows.
struct DisplayPopupPlacement {
	enum Adjustment {
		// To the other side of the anchor, where that keeps it whole.
		kFlipX = 1,
		kFlipY = 2,
		// Along the edge, as far as keeps it on the screen.
		kSlideX = 4,
		kSlideY = 8,
		// Shorter, to what the screen has room for: from where it opens
		// when that leaves it at least half the screen, else the whole
		// height of it.
		kResizeY = 16
	};

	// The window it opens from, kNoWindow for none: the anchor is then in
	// screen coordinates.
	DisplayHandle parent = kNoWindow;
	// What it opens from, in the parent's window coordinates; a point is
	// an anchor one pixel wide and none high (bottom one above top).
	BRect anchor;
	// The edges of the anchor the pop-up hangs from, and the ways it grows
	// from there.
	bool fromRight = false;
	bool fromBottom = true;
	bool growsLeft = false;
	bool growsUp = false;
	// Moved by this much from there; a flip mirrors it.
	BPoint offset;
	// What may be done where it would leave the screen, in this order:
	// flipped, slid, made shorter.
	uint32 adjustments = 0;
};

// One size of the program's icon: 0xAARRGGBB pixels (not premultiplied),
// row by row.
struct DisplayIcon {
	int32 width;
	int32 height;
	std::vector<uint32> pixels;
};

struct DisplayWindowSetup {
	BRect frame;
	std::string title;
	int32 look;
	int32 feel;
	uint32 flags;
	float minWidth, maxWidth, minHeight, maxHeight;
	// No decorations and no management: menus and tool tips.
	bool popup;
	// For a pop-up, where it opens: the frame is where the back end's
	// driver placed it by these rules (DisplayDriver::PlacePopup).
	DisplayPopupPlacement placement;
	// A DisplayWindowRole.
	int32 role;
	// The window this one is a transient of, kNoWindow for none.
	DisplayHandle transientFor;
	bool dialog;
	// The program's icon in every size it has, largest first; empty for a
	// program without one.
	std::vector<DisplayIcon> icons;
};

// One window of a back end, made by its DisplayDriver. Made and used only
// by the window's thread.
class DisplayWindow {
public:
	virtual ~DisplayWindow() = default;

	virtual status_t Open(const DisplayWindowSetup& setup) = 0;
	// The back end the window belongs to, for what is not one window's.
	virtual DisplayDriver* Driver() const = 0;
	virtual bool IsOffscreen() const = 0;
	// What the window's loop polls for events, -1 for none.
	virtual int FileDescriptor() const = 0;
	// Handles what is waiting, without blocking; the number of events.
	virtual int32 ProcessEvents() = 0;

	virtual void Map() = 0;
	virtual void Unmap() = 0;
	virtual void SetTitle(const char* title) = 0;
	virtual void MoveResize(BRect frame) = 0;
	virtual void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight, uint32 flags) = 0;
	virtual void SetTransientFor(DisplayHandle window) = 0;
	// What the window is to the desktop changed after it opened: its look,
	// feel, flags and dialog as DisplayWindowSetup has them.
	virtual void SetKind(int32 look, int32 feel, uint32 flags, bool dialog) = 0;
	// Copies a rect (window coordinates) of the backing image to the screen.
	virtual void Present(cairo_surface_t* backing, BRect rect) = 0;
	// Device pixels to a logical pixel: the backing image has that many
	// more each way. Everything else the back end takes and reports is in
	// logical pixels. The window's own, as of now: DisplayScaleChanged()
	// tells when it changes.
	virtual float Scale() const = 0;
	virtual void Flush() = 0;
	virtual void Activate() = 0;
	virtual void Minimize(bool minimize) = 0;
	// Sends all pointer events to this window until released.
	virtual status_t GrabPointer(bool grab) = 0;
	// Sends all key events to this window until released.
	virtual status_t GrabKeyboard(bool grab) = 0;
	// The last press of a button in the window, as the back end tells one
	// from another; 0 for none.
	virtual uint32 LastPress() const = 0;
	virtual BRect ScreenFrame() const = 0;
	// Whether the back end knows where the window is on the screen; where
	// it does not, a program's frame keeps the position it asked for.
	virtual bool KnowsPosition() const = 0;
	// The window's name for the rest of the platform; kNoWindow before it
	// opened.
	virtual DisplayHandle Handle() const = 0;
	// Pointer position in window coordinates and buttons held, as of now.
	virtual bool QueryPointer(BPoint* where, uint32* buttons) = 0;
	// Whether the window is in front of every other on the screen (desk
	// bars and desktops aside), as the back end knows their order now.
	virtual bool IsFront() const = 0;
};

} // namespace BPrivate
