#pragma once

#include <InterfaceDefs.h>
#include <View.h>

class BMenu;
class BMenuBar;
class BMenuItem;

// A label and, right of the divider, a small menu bar with one item whose
// menu pops up when it is pressed, or with Space, Enter, Up or Down while
// the field has the focus: over the field, its marked item on the bar.
// With a label-from-marked menu (a BPopUpMenu's default) the item shows
// the marked item's label.
class B_EXPORT BMenuField : public BView {
public:
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	// With fixedSize the bar takes all the room right of the divider;
	// otherwise it is as wide as its label, up to that room.
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, bool fixedSize,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	// Fields as in the reference's "Archive fields of the menus"; the bar, its
	// item and the menu come back from the archived children.
	BMenuField(BMessage* archive);
	virtual ~BMenuField();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void SetFont(const BFont* font, uint32 mask = 0x000001FF);
	virtual void GetPreferredSize(float* width, float* height);

	BMenu* Menu() const;
	BMenuBar* MenuBar() const { return fMenuBar; }
	// The bar's one item, whose submenu is Menu().
	BMenuItem* MenuItem() const;

	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel; }
	virtual void SetEnabled(bool on);
	bool IsEnabled() const { return fEnabled; }
	virtual void SetAlignment(alignment label);
	alignment Alignment() const { return fAlign; }
	// Where the bar starts, from the left of the bounds.
	virtual void SetDivider(float divider);
	float Divider() const { return fDivider; }

private:
	BMenuField(const BMenuField&) = delete;
	BMenuField& operator=(const BMenuField&) = delete;

	void _InitField(const char* label, BMenu* menu, bool fixedSize);
	void _AdoptBar(BMenuBar* bar);
	void _LayoutBar();

	char* fLabel;
	BMenuBar* fMenuBar;
	alignment fAlign;
	float fDivider;
	bool fEnabled;
	bool fFixedSize;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedMenuField1();
	virtual void _ReservedMenuField2();
	virtual void _ReservedMenuField3();
	[[maybe_unused]] uint32 _reservedMenuField[4];
};
