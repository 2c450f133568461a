#pragma once

#include <Archivable.h>
#include <Invoker.h>
#include <Rect.h>

class BMenu;
class BMessage;

namespace BPrivate {
class MenuTracker;
} // namespace BPrivate

// One entry of a menu: a label with an optional mark, shortcut and submenu.
// Invoked, it sends a copy of its message with "when", "source" (the item)
// and "index" (its place in its menu) to its target; without a target, to
// the window of the menu bar the item is found under.
class B_EXPORT BMenuItem : public BArchivable, public BInvoker {
public:
	// shortcut is a character typed with B_COMMAND_KEY and modifiers; it
	// works with no menu open once the menu tree is in a window's bar.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// The item owns the submenu and takes its name as label.
	BMenuItem(BMenu* menu, BMessage* message = NULL);
	// Fields as in the reference's "Archive fields of the menus".
	BMenuItem(BMessage* archive);
	virtual ~BMenuItem();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void SetLabel(const char* label);
	const char* Label() const;
	virtual void SetEnabled(bool enabled);
	// An item of a disabled menu counts as disabled.
	bool IsEnabled() const;
	virtual void SetMarked(bool marked);
	bool IsMarked() const { return fMarked; }
	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = NULL) const;

	BMenu* Submenu() const { return fSubmenu; }
	BMenu* Menu() const { return fSuper; }
	// In the menu's coordinates; empty until the menu has laid it out.
	BRect Frame() const { return fFrame; }

	virtual status_t Invoke(BMessage* message = NULL);

protected:
	// The size of what DrawContent draws: the label.
	virtual void GetContentSize(float* width, float* height);
	virtual void DrawContent();
	// The whole item: highlight, mark, content, shortcut, submenu arrow.
	virtual void Draw();
	virtual void Highlight(bool on);
	bool IsSelected() const { return fSelected; }
	// Where the content starts (its top left) in the menu's coordinates.
	BPoint ContentLocation() const;

private:
	friend class BMenu;
	friend class BMenuBar;
	friend class BPrivate::MenuTracker;

	BMenuItem(const BMenuItem&) = delete;
	BMenuItem& operator=(const BMenuItem&) = delete;

	void _InitItem(const char* label);
	void _SetSubmenu(BMenu* menu);
	// The text that stands for the shortcut, "Ctrl+Q"; empty without one.
	void _ShortcutText(char* buffer, size_t size) const;
	virtual bool _IsSeparator() const { return false; }

	char* fLabel;
	BMenu* fSubmenu;
	BMenu* fSuper;
	BRect fFrame;
	uint32 fModifiers;
	char fShortcut;
	bool fEnabled;
	bool fMarked;
	bool fSelected;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedMenuItem1();
	virtual void _ReservedMenuItem2();
	virtual void _ReservedMenuItem3();
	[[maybe_unused]] uint32 _reservedMenuItem[4];
};

// A line between groups of items; it is never selected or invoked.
class B_EXPORT BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();
	BSeparatorItem(BMessage* archive);
	virtual ~BSeparatorItem();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void SetEnabled(bool enabled);

protected:
	virtual void GetContentSize(float* width, float* height);
	virtual void Draw();

private:
	virtual bool _IsSeparator() const { return true; }

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedSeparatorItem1();
	virtual void _ReservedSeparatorItem2();
	virtual void _ReservedSeparatorItem3();
	[[maybe_unused]] uint32 _reservedSeparatorItem[4];
};
