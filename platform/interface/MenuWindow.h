#pragma once

#include <Window.h>

class BMenu;

namespace BPrivate {

// Messages of the menu machinery.
enum {
	// A pointer or key event of an open menu, in screen coordinates, for
	// the tracker: "kind" (int32, below), "where" (point), "buttons"
	// (int32), "bytes" (string, keys), "key" (int32, the key code),
	// "delta" (float, wheel notches), "session" (int32).
	B_MENU_TRACK_EVENT = '_MTE',
	// A menu item shortcut typed in the window: "key", "modifiers".
	B_MENU_SHORTCUT = '_MSC',
	// A menu window asks itself to take the pointer once it is shown.
	B_MENU_GRAB = '_MGR',
	// To a bar: opens the menu of its title at "index" (int32) as from the
	// keyboard, for a screen reader's action.
	B_MENU_OPEN = '_MOP'
};

// kTrackPlaced: a menu's window is where the back end put it, "frame"
// (rect, on the screen) of "window" (pointer).
enum {
	kTrackMouseDown = 1,
	kTrackMouseUp,
	kTrackMouseMoved,
	kTrackKeyDown,
	kTrackWheel,
	kTrackScrollTick,
	kTrackPlaced
};

// A menu taller than the screen shows a strip with an arrow at each end it
// can scroll towards.
constexpr float kMenuScrollArrowHeight = 14;

// The borderless window an open menu is shown in; the menu is its one view
// while it is open and goes back to its item when it closes.
class MenuWindow : public BWindow {
public:
	// What the window takes for the whole menu tree while it is open: the
	// pointer, and for a pop-up menu whose keys no bar forwards, the
	// keyboard.
	enum { kGrabsNothing = 0, kGrabsPointer = 1, kGrabsKeyboard = 2 };
	MenuWindow(BMenu* menu, uint32 grabs);
	virtual ~MenuWindow();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();
	// The back end placed the window: the tracker goes by where it is.
	virtual void FrameMoved(BPoint where);
	virtual void FrameResized(float width, float height);

	BMenu* Menu() const { return fMenu; }
	// With the window locked: gives the menu back and lets the window quit
	// on its own thread.
	void Close();

private:
	void _TellPlaced();

	BMenu* fMenu;
	uint32 fGrabs;
};

} // namespace BPrivate
