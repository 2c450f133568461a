#pragma once

#include <Menu.h>

// A menu that opens where it is asked to, on its own or for a menu field.
// By default it is in radio mode and its superitem shows the marked item.
class B_EXPORT BPopUpMenu : public BMenu {
public:
	BPopUpMenu(
		const char* name, bool radioMode = true, bool labelFromMarked = true, menu_layout layout = B_ITEMS_IN_COLUMN);
	BPopUpMenu(BMessage* archive);
	virtual ~BPopUpMenu();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	// Opens the menu with its top left at where (screen coordinates) and
	// tracks it until an item is chosen or the menu is closed (Escape, a
	// click outside). Returns the chosen item, which is invoked when
	// deliversMessage is set. asynchronous returns NULL at once and lets the
	// menu run on its own, while the caller's window goes on; the menu must
	// then live until it closes, or be set to go by itself.
	// openAnyway keeps the menu open when the button that opened it is
	// released at once. Must not be called with the lock of a window that
	// an item's target lives in, unless asynchronous.
	BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false, bool asynchronous = false);
	BMenuItem* Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen, bool asynchronous = false);

	// An asynchronous Go() deletes the menu once it closes.
	void SetAsyncAutoDestruct(bool state);
	bool AsyncAutoDestruct() const;

private:
	BMenuItem* _Go(BPoint where, bool deliversMessage, bool openAnyway, bool asynchronous);

	bool fAsyncAutoDestruct;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedPopUpMenu1();
	virtual void _ReservedPopUpMenu2();
	virtual void _ReservedPopUpMenu3();
	[[maybe_unused]] uint32 _reservedPopUpMenu[4];
};
