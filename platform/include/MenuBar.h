#pragma once

#include <Menu.h>

enum menu_bar_border { B_BORDER_FRAME, B_BORDER_CONTENTS, B_BORDER_EACH_ITEM };

// A menu whose items are the titles of its submenus, laid out in a row.
// Added to a window that has no key menu bar yet, it becomes that window's
// key menu bar; then its items' shortcuts work in the window. Pressing a
// title opens its menu below it; a click leaves it open until the next
// click, a drag picks an item on release. F10 opens the key menu bar's
// first menu; while a menu is open, Left and Right go from title to title,
// Up and Down from item to item, Right into a submenu, Enter or Space
// invoke, and Escape closes one level.
class B_EXPORT BMenuBar : public BMenu {
public:
	// With resizeToFit the bar keeps the height of its font and, in a row,
	// the width of its parent.
	BMenuBar(BRect frame, const char* name, uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
	BMenuBar(BMessage* archive);
	virtual ~BMenuBar();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MessageReceived(BMessage* message);
	virtual void FrameResized(float newWidth, float newHeight);

	virtual void SetBorder(menu_bar_border border);
	menu_bar_border Border() const { return fBorder; }

protected:
	virtual void DoLayout();

private:
	friend class BMenuField;
	friend class BPrivate::MenuTracker;
	// Gives every key to a bar whose menus are open.
	friend class BPrivate::WindowData;

	void _InitBar();
	// Opens the title's menu; the tracker runs on this bar's window thread.
	void _StartTracking(int32 index, bool sticky);

	BPrivate::MenuTracker* fTracker;
	menu_bar_border fBorder;
	// Set by a menu field: drawn as the field's pop-up button, as wide as
	// its label up to fFieldMaxWidth (0: as wide as the field made it).
	bool fFieldBar;
	float fFieldMaxWidth;
	// The bar whose window it was made the key menu bar of.
	bool fIsKeyBar;
	BView* fPreviousFocus;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedMenuBar1();
	virtual void _ReservedMenuBar2();
	virtual void _ReservedMenuBar3();
};
