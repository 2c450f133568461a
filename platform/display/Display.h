#pragma once

#include <GraphicsDefs.h>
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
	// The content area moved or changed size, in screen coordinates.
	virtual void DisplayConfigured(BRect frame) = 0;
	// A part of the window must be shown again from the backing image.
	virtual void DisplayExposed(BRect rect) = 0;
	virtual void DisplayMapped(bool mapped) = 0;
	virtual void DisplayActivated(bool active) = 0;
	virtual void DisplayCloseRequested() = 0;
	// The connection to the display broke: the window has no display any
	// more and FileDescriptor() is -1. display names it.
	virtual void DisplayLost(const char* display) = 0;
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
	// A DisplayWindowRole.
	int32 role;
	// Window ids (back end's own) this one is a transient of, 0 for none.
	uint32 transientFor;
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
	virtual void SetTransientFor(uint32 window) = 0;
	// Copies a rect (window coordinates) of the backing image to the screen.
	virtual void Present(cairo_surface_t* backing, BRect rect) = 0;
	// Device pixels to a logical pixel: the backing image has that many
	// more each way. Everything else the back end takes and reports is in
	// logical pixels.
	virtual float Scale() const = 0;
	virtual void Flush() = 0;
	virtual void Activate() = 0;
	virtual void Minimize(bool minimize) = 0;
	// Sends all pointer events to this window until released.
	virtual status_t GrabPointer(bool grab) = 0;
	// Sends all key events to this window until released.
	virtual status_t GrabKeyboard(bool grab) = 0;
	virtual BRect ScreenFrame() const = 0;
	virtual uint32 NativeWindow() const = 0;
	// Pointer position in screen coordinates and buttons held, as of now.
	virtual bool QueryPointer(BPoint* screenWhere, uint32* buttons) = 0;
};

} // namespace BPrivate
