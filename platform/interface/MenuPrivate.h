#pragma once

#include <InterfaceDefs.h>
#include <Menu.h>
#include <Messenger.h>

#include <vector>

class BMenuItem;
class BWindow;

namespace BPrivate {

// What the rest of the menu kit (the bar, the field, the items, the
// tracker of open menus and their windows) does to a menu's private state.
struct MenuAccess {
	static const std::vector<BMenuItem*>& Items(const BMenu* menu);
	static void SetLayout(BMenu* menu, menu_layout layout);
	static bool ResizesToFit(const BMenu* menu);
	static void SetResizeToFit(BMenu* menu, bool resizeToFit);
	// Whether the items' frames are where DoLayout() put them.
	static bool IsLaidOut(const BMenu* menu);
	static void SetLaidOut(BMenu* menu);
	static void InvalidateLayout(BMenu* menu);
	static void DoLayout(BMenu* menu);
	static void RegisterShortcuts(BMenu* menu, BWindow* window, bool add);
	static void RegisterShortcut(BMenu* menu, BMenuItem* item, bool add);
	static int32 ItemIndexAt(const BMenu* menu, BPoint where);

	// The item that holds the menu as its submenu, and what it shows.
	static void SetSuperitem(BMenu* menu, BMenuItem* item);
	static void UpdateSuperitemLabel(BMenu* menu);
	// Enabled by itself, whatever its supermenus are.
	static bool IsEnabledItself(const BMenu* menu);
	static void SetEnabledItself(BMenu* menu, bool enabled);
	static void ItemMarked(BMenu* menu, BMenuItem* item);
	// The menu at the top of the tree the menu is in.
	static BMenu* Root(const BMenu* menu);

	// The selected item's index, -1 for none.
	static int32 Selected(const BMenu* menu);
	static void Select(BMenu* menu, int32 index);
	// As a menu opens: nothing selected, sized to fit its items.
	static void PrepareToOpen(BMenu* menu);
	// Where the open menu's events go, and the session it was opened for.
	static BMessenger Tracker(const BMenu* menu);
	static void SetTracker(BMenu* menu, BMessenger tracker, int32 session);
	static BMessage TrackEvent(const BMenu* menu, uint32 kind);
};

} // namespace BPrivate
