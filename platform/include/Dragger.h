#pragma once

#include <View.h>

class BBitmap;
class BMessageRunner;
class BShelf;

// The handle of a replicant: a small hatched square, usually in a corner of
// its target view. Dragging it carries the target's deep archive, which a
// shelf in any of our windows can instantiate. Added as a child of the
// target; one built without a target takes its parent. A right click, or
// a press held still, opens its menu: "About <name>…" and "Remove
// replicant"; so do Shift+F10 and the context menu key once Tab has given
// it the focus.
class B_EXPORT BDragger : public BView {
public:
	BDragger(BRect frame, BView* target, uint32 resizingMode = B_FOLLOW_NONE, uint32 flags = B_WILL_DRAW);
	BDragger(BMessage* archive);
	virtual ~BDragger();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void WindowActivated(bool active);
	virtual void MessageReceived(BMessage* message);

	// Whether handles are drawn, for every dragger of the process.
	static status_t ShowAllDraggers();
	static status_t HideAllDraggers();
	static bool AreDraggersDrawn();

	BView* Target() const { return fTarget; }

private:
	void _StartDrag(BPoint where);
	// The pop-up menu: "About <name>…", "Try again" for a zombie, and
	// "Remove replicant". It runs on its own while the window goes on, and
	// what is chosen comes back as a message, for _MenuChosen. Removing
	// deletes this dragger too.
	void _ShowMenu(BPoint where);
	void _MenuChosen(uint32 what);
	// The shelf the target stands on, if any.
	BShelf* _Shelf() const;

	BView* fTarget;
	bool fPressed;
	BPoint fPressPoint;
	// Opens the menu when a press is held still.
	BMessageRunner* fHoldRunner;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedDragger1();
	virtual void _ReservedDragger2();
	virtual void _ReservedDragger3();
	[[maybe_unused]] uint32 _reservedDragger[4];
};
