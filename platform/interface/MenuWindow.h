#pragma once

#include <Messenger.h>
#include <Point.h>
#include <Rect.h>
#include <Window.h>

#include <functional>
#include <vector>

class BMenu;
class BMenuItem;

namespace BPrivate {

// Messages of the menu machinery.
enum {
	// A pointer or key event of an open menu, in screen coordinates, for
	// the tracker: "kind" (int32, below), "where" (point), "buttons"
	// (int32), "bytes" (string, keys), "session" (int32).
	B_MENU_TRACK_EVENT = '_MTE',
	// A menu item shortcut typed in the window: "key", "modifiers".
	B_MENU_SHORTCUT = '_MSC',
	// A menu window asks itself to take the pointer until it has it.
	B_MENU_GRAB = '_MGR'
};

enum { kTrackMouseDown = 1, kTrackMouseUp, kTrackMouseMoved, kTrackKeyDown };

// The borderless window an open menu is shown in; the menu is its one view
// while it is open and goes back to its item when it closes.
class MenuWindow : public BWindow {
public:
	// grab: this window takes the pointer for the whole menu tree.
	MenuWindow(BMenu* menu, bool grab);
	virtual ~MenuWindow();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();

	BMenu* Menu() const { return fMenu; }
	// With the window locked: gives the menu back and lets the window quit
	// on its own thread.
	void Close();

private:
	BMenu* fMenu;
	bool fGrab;
	int32 fGrabTries;
};

// Runs one session of open menus: which menus are open, which item is
// selected in each, and what a pointer or key event does. It runs on the
// thread of its host (the window of the menu bar, or a looper of its own
// for a pop-up menu) and is told every event of every open menu, in screen
// coordinates, so that the pointer may move freely between the menus.
//
// The open menus live in windows with threads of their own; the tracker
// changes them only with their window locked, and they never wait on the
// tracker, so no lock order can turn around.
class MenuTracker {
public:
	// The root is level 0: a bar in its window (the host's) or a pop-up
	// menu that the tracker opens itself.
	MenuTracker(BMenu* root, BHandler* host);
	~MenuTracker();

	bool IsTracking() const { return fTracking; }
	int32 Session() const { return fSession; }

	// A bar: opens the menu of the title at index. sticky: the menu stays
	// open when the button is released over the title.
	void StartBar(int32 index, bool buttonDown);
	// A pop-up menu: opens it at a screen point.
	void StartPopUp(BPoint screenWhere, bool buttonDown, bool openAnyway);
	// What happens once the session ends; chosen is NULL when nothing was.
	void SetDoneHook(std::function<void(BMenuItem* chosen)> hook) { fDone = hook; }
	// When set, the chosen item is not invoked (a pop-up's Go without
	// delivering the message).
	void SetInvokes(bool invokes) { fInvokes = invokes; }

	void HandleEvent(const BMessage* event);
	void HandlePointer(uint32 kind, BPoint screenWhere, uint32 buttons);
	void HandleKey(const char* bytes);
	// Closes every menu without choosing.
	void Cancel();

private:
	struct Level {
		BMenu* menu;
		MenuWindow* window;
		BPoint origin;
		BRect frame;
	};

	bool _RootIsBar() const { return fRootIsBar; }
	int32 _LevelAt(BPoint screenWhere) const;
	int32 _ItemAt(int32 level, BPoint screenWhere) const;
	void _Select(int32 level, int32 index);
	int32 _Selected(int32 level) const;
	// Opens the submenu of the selected item of level as the next level.
	void _OpenSubmenu(int32 level);
	void _OpenMenu(BMenu* menu, BPoint screenWhere, BRect avoid);
	void _CloseAbove(int32 level);
	void _MoveSelection(int32 level, int32 step);
	void _Choose(BMenuItem* item);
	void _End(BMenuItem* chosen);
	bool _Selectable(BMenuItem* item) const;

	BMenu* fRoot;
	BHandler* fHost;
	bool fRootIsBar;
	bool fTracking;
	bool fButtonDown;
	bool fSticky;
	bool fInvokes;
	bool fMenusBegan;
	bigtime_t fOpenTime;
	int32 fSession;
	std::vector<Level> fLevels;
	std::function<void(BMenuItem*)> fDone;
};

} // namespace BPrivate
