#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>
#include <Window.h>

#include "display/Display.h"

class BView;

namespace BPrivate {

class WindowData;

// Private message codes a window understands.
enum {
	// Answered with B_REPLY once every message posted before it is done:
	// what tests wait on after injecting events.
	B_WINDOW_SYNC = '_WSY',
	// From a screen reader's bridge: the window runs MenusBeginning() and
	// MenusEnded(), as if its menus opened and closed, so that each item
	// reads as its menu would show it before it ever opened.
	B_WINDOW_PREPARE_MENUS = '_WPM'
};

// What a window is to the desktop, besides one of an application's windows.
// The back end takes it as its own DisplayWindowRole.
enum window_role {
	B_NORMAL_WINDOW_ROLE = kNormalWindowRole,
	// A desk bar: above every other window, and the strip of the screen from
	// its top down to the window's bottom edge, as wide as the window, kept
	// free of other windows.
	B_DOCK_WINDOW_ROLE = kDockWindowRole,
	// The desktop itself: below every other window.
	B_DESKTOP_WINDOW_ROLE = kDesktopWindowRole
};

// Back end choice for windows made from now on, e.g. "offscreen" for unit
// tests; NULL restores the automatic choice. The environment variable
// REPLICANTS_DISPLAY=offscreen does the same for a whole process.
B_PRIVATE_EXPORT void SetDisplayBackend(const char* name);

// What the other parts of the interface kit, and the tests, may do to a
// window. Calls that touch the window's state need its lock, except where
// said.
struct B_PRIVATE_EXPORT WindowAccess {
	// The backing image, as the views drew it, written as PNG.
	static status_t RenderToPNG(BWindow* window, const char* path);
	// One pixel of the backing image, in window coordinates.
	static rgb_color PixelAt(BWindow* window, BPoint where);
	static BView* TopView(BWindow* window);
	static WindowData* Data(BWindow* window) { return window->fData; }
	static bool IsOffscreen(BWindow* window);
	// Whether the window's display knows where it is on the screen; where
	// it does not, its frame's place is only what the program asked for.
	// With the window locked.
	static bool KnowsPosition(BWindow* window);
	// The display window's name (kNoWindow before the window opened); on
	// X11 the X window's id.
	static DisplayHandle NativeWindow(BWindow* window);
	// Device pixels to a logical one in the window's drawing: 1, or more on
	// a high-density screen; 1 without a window.
	static float Scale(BWindow* window);
	// How many frames the window has shown on its display.
	static int32 FramesShown(BWindow* window);

	// Events as the display would give them, posted to the window (no lock
	// needed). where is in window coordinates; key is the platform's key
	// code, 0 to leave it out; when is the key's time, 0 for now.
	static status_t InjectMouseDown(
		BWindow* window, BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON, int32 clicks = 1, uint32 modifiers = 0);
	static status_t InjectMouseUp(BWindow* window, BPoint where, uint32 modifiers = 0);
	static status_t InjectMouseMoved(BWindow* window, BPoint where, uint32 buttons = 0);
	static status_t InjectKeyDown(
		BWindow* window, const char* bytes, uint32 modifiers = 0, int32 key = 0, bigtime_t when = 0);
	// Waits (without the lock) until the window has handled every message
	// posted before; B_TIMED_OUT after the time-out.
	static status_t Sync(BWindow* window, bigtime_t timeout = 5000000);

	// Before the first Show(): a window without decorations that the window
	// manager leaves alone (menus).
	static void SetPopup(BWindow* window, bool popup);
	// Before the first Show() of a pop-up: what it opens from and how, as
	// PlacePopup placed it.
	static void SetPopupPlacement(BWindow* window, const DisplayPopupPlacement& placement);
	// Where a pop-up of that size opens by the rules, the content of the
	// window it opens from at parentOrigin: its frame on the screen, as the
	// back end places it. No lock needed.
	static BRect PlacePopup(const DisplayPopupPlacement& placement, BPoint parentOrigin, float width, float height);
	// Before the first Show(): what the window is to the desktop. Only a
	// window manager sees it; offscreen it changes nothing.
	static void SetRole(BWindow* window, window_role role);
	// A dialog that stays above its owner; NULL owner: the application's
	// window that DialogOwner finds when the dialog is shown.
	static void SetTransientFor(BWindow* window, BWindow* owner);
	// The window of the application a dialog belongs to: the active one,
	// else the first shown (kNoWindow for none), and its frame.
	// Each window is looked at with its lock, waited for a moment at most;
	// no lock needed.
	static DisplayHandle DialogOwner(BWindow* dialog, BRect* frame);
	// All pointer events go to this window, wherever the pointer is, until
	// released; a menu holds it while open.
	static status_t GrabPointer(BWindow* window, bool grab);
	// All key events go to this window until released: a pop-up menu no
	// window's bar forwards keys to holds it while open.
	static status_t GrabKeyboard(BWindow* window, bool grab);
	// Hands the pointer capture of one view to another (a menu bar to the
	// menu it opened, say); NULL ends it.
	static void SetCapture(BWindow* window, BView* view, bool untilMouseUp);
};

} // namespace BPrivate
