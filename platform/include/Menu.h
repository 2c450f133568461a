#pragma once

#include <InterfaceDefs.h>
#include <Messenger.h>
#include <View.h>

#include <vector>

class BMenuBar;
class BMenuItem;
class BWindow;

namespace BPrivate {
struct MenuAccess;
class MenuTracker;
class WindowData;
} // namespace BPrivate

enum menu_layout { B_ITEMS_IN_ROW = 0, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

// A list of items shown in a column (or, for a menu bar, a row). A menu
// that is not a menu bar is put on the screen only while it is open: it is
// then the one view of a pop-up window of its own. The items belong to the
// menu and a submenu to its item: deleting a menu deletes all below it.
// An open menu taller than the screen scrolls, with an arrow at each end
// that has more items.
//
// Item changes (labels, marks, enabling) are made with the window of the
// menu bar locked, as for any view.
class B_EXPORT BMenu : public BView {
public:
	BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	// Fields as in the reference's "Archive fields of the menus".
	BMenu(BMessage* archive);
	virtual ~BMenu();

	static BArchivable* Instantiate(BMessage* archive);
	// deep adds the items, with their submenus, under "_items".
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MessageReceived(BMessage* message);
	virtual void SetFont(const BFont* font, uint32 mask = 0x000001FF);
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

	// The menu takes the item; false (and the caller keeps it) for NULL, an
	// item already in a menu, or an index out of [0, CountItems()].
	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	// A new item labelled with the submenu's name, without a message.
	bool AddItem(BMenu* submenu);
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();
	// The item goes back to the caller.
	bool RemoveItem(BMenuItem* item);
	BMenuItem* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);
	// Removes and deletes the item that holds the submenu; the submenu goes
	// back to the caller.
	bool RemoveItem(BMenu* submenu);

	BMenuItem* ItemAt(int32 index) const;
	BMenu* SubmenuAt(int32 index) const;
	int32 CountItems() const;
	int32 IndexOf(BMenuItem* item) const;
	int32 IndexOf(BMenu* submenu) const;
	// Both search the submenus too, depth first.
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	// Only this menu's own items.
	BMenuItem* FindMarked();
	int32 FindMarkedIndex();

	virtual status_t SetTargetForItems(BHandler* target);
	virtual status_t SetTargetForItems(BMessenger messenger);

	// A disabled menu shows its items greyed and cannot be opened; its
	// superitem draws disabled too.
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	// Marking an item of a radio-mode menu unmarks the others.
	virtual void SetRadioMode(bool flag);
	bool IsRadioMode() const { return fRadioMode; }
	// The superitem shows the label of the marked item (turns radio mode
	// on, as a menu field needs).
	virtual void SetLabelFromMarked(bool flag);
	bool IsLabelFromMarked() const { return fLabelFromMarked; }

	// Widest the items' labels may be; 0 for no limit.
	void SetMaxContentWidth(float width);
	float MaxContentWidth() const { return fMaxContentWidth; }

	BMenuItem* Superitem() const { return fSuperitem; }
	BMenu* Supermenu() const;
	menu_layout Layout() const { return fLayout; }

protected:
	BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout, bool resizeToFit);

	// Where the items go: their frames, and the menu's size when it is
	// sized to fit.
	virtual void DoLayout();
	// The rows of a column menu, the titles of a bar.
	BRect ItemsArea() const;
	// The selected item (pointed at while tracking), or NULL.
	BMenuItem* SelectedItem() const;

private:
	friend struct BPrivate::MenuAccess;

	BMenu(const BMenu&) = delete;
	BMenu& operator=(const BMenu&) = delete;

	void _InitMenu(menu_layout layout, bool resizeToFit);
	void _InvalidateLayout();
	// Marks or unmarks on behalf of an item: radio mode, label from marked.
	void _ItemMarked(BMenuItem* item);
	void _UpdateSuperitemLabel();
	// The bar at the top of the menu tree, if it is one.
	BMenu* _Root() const;
	// Shortcuts of this menu and its submenus, added to or removed from the
	// window of the bar at the top.
	void _RegisterShortcuts(BWindow* window, bool add);
	void _RegisterShortcut(BMenuItem* item, bool add);
	int32 _ItemIndexAt(BPoint where) const;
	void _Select(int32 index);
	// Nothing selected and sized to fit its items, as it opens.
	void _PrepareToOpen();
	// Pointer, wheel and key events go to the tracker of the open menus.
	BMessage _TrackEvent(uint32 kind) const;
	void _Forward(uint32 kind, BPoint where);
	// What of the menu its window shows: all of it, unless it scrolls.
	BRect _VisibleRect() const;
	void _DrawBackground(BRect updateRect);
	// direction is B_UP_ARROW or B_DOWN_ARROW.
	void _DrawScrollArrow(BRect visible, char direction);

	std::vector<BMenuItem*> fItems;
	BMenuItem* fSuperitem;
	menu_layout fLayout;
	bool fResizeToFit;
	bool fEnabled;
	bool fRadioMode;
	bool fLabelFromMarked;
	bool fLayoutValid;
	int32 fSelected;
	float fMaxContentWidth;
	// Set while the menu is open: where its events go.
	BMessenger fTracker;
	int32 fSession;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedMenu1();
	virtual void _ReservedMenu2();
	virtual void _ReservedMenu3();
	[[maybe_unused]] uint32 _reservedMenu[4];
};
