#pragma once

#include <Point.h>
#include <Rect.h>

#include "display/Display.h"
#include "interface/MenuWindow.h"

#include <functional>
#include <vector>

class BHandler;
class BMenu;
class BMenuBar;
class BMenuItem;
class BMessage;
class BMessageRunner;

namespace BPrivate {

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
	// Whether a bar's menus are open: then every key of its window is for
	// them.
	static bool IsTracking(const BMenuBar* bar);
	int32 Session() const { return fSession; }

	// A bar: opens the menu of the title at index. Without the button down
	// the keyboard opened it: Escape then goes back to the bar's titles,
	// and a menu field's menu comes with its marked item selected.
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
	// key is the key code, for the function keys.
	void HandleKey(const char* bytes, int32 key = 0);
	// Closes every menu without choosing.
	void Cancel();

private:
	struct Level {
		BMenu* menu;
		MenuWindow* window;
		// The window's place on the screen: the part of the menu shown.
		BPoint origin;
		BRect frame;
		// How far the menu is scrolled, and the height of all its items;
		// taller than the frame, it scrolls.
		float scroll;
		float height;
	};

	// Where a menu opens: its window's frame on the screen, and how far it
	// is scrolled there.
	struct Placement {
		BRect frame;
		float scroll;
		DisplayPopupPlacement rules;
	};

	int32 _LevelAt(BPoint screenWhere) const;
	// The item under the point, -1 over none or a scroll arrow.
	int32 _ItemAt(int32 level, BPoint screenWhere) const;
	// -1 over the upper scroll arrow, 1 over the lower one, 0 elsewhere.
	int32 _ArrowAt(int32 level, BPoint screenWhere) const;
	void _Select(int32 level, int32 index);
	int32 _Selected(int32 level) const;
	// The root is a menu field's bar: one title, its menu over the field.
	bool _RootIsField() const;
	// Opens the submenu of the selected item of level as the next level.
	void _OpenSubmenu(int32 level);
	// Lays the menu out afresh, nothing selected, before it opens.
	void _PrepareMenu(BMenu* menu);
	// Against what it opens from (anchor, on the screen) by the rules, as
	// the back end places it from the window it opens from (parent, its
	// content at parentOrigin; NULL for none).
	Placement _PlaceMenu(BMenu* menu, BWindow* parent, BPoint parentOrigin, BRect anchor, DisplayPopupPlacement rules);
	// With its marked item over the field's bar.
	Placement _PlaceOverField(BMenu* menu, BRect barFrame);
	// The window of a level and where its content is on the screen.
	BWindow* _WindowOf(int32 level, BPoint* origin) const;
	void _OpenMenu(BMenu* menu, const Placement& placement, const DisplayPopupPlacement& rules);
	void _CloseAbove(int32 level);
	void _MoveSelection(int32 level, int32 step);
	// From the first selectable item (step 1) or the last (-1).
	void _SelectEnd(int32 level, int32 step);
	static float _MostScroll(const Level& level);
	void _ScrollTo(int32 level, float scroll);
	void _ScrollIntoView(int32 level, int32 index);
	// Scrolls by whole items: what an arrow's tick and a wheel notch do.
	void _ScrollItems(int32 level, float items);
	// Starts or stops the ticks that scroll a level while the pointer
	// rests on one of its arrows.
	void _TrackArrow(int32 level, int32 direction);
	void _ScrollTick();
	void _StopScrolling();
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
	bool fByKeyboard;
	// The button that opened the menus is still down.
	bool fOpeningPress;
	bigtime_t fOpenTime;
	// Where a pop-up was opened, on the screen.
	BPoint fOpenPoint;
	int32 fSession;
	std::vector<Level> fLevels;
	std::function<void(BMenuItem*)> fDone;
	// The last pointer event's place, where the wheel acts.
	BPoint fPointer;
	uint32 fPointerButtons;
	BMessageRunner* fScrollRunner;
	int32 fScrollLevel;
	int32 fScrollDirection;
	bigtime_t fScrollStart;
};

} // namespace BPrivate
