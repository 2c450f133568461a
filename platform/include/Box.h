#pragma once

#include <View.h>

// A frame around a group of views, with a label in its top line: a text in
// the box's font, or a view (a menu field, say) that becomes the box's
// first child, placed at (10, 0), with the top line through its middle.
class B_EXPORT BBox : public BView {
public:
	BBox(BRect frame, const char* name = NULL, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, border_style border = B_FANCY_BORDER);
	BBox(BMessage* archive);
	virtual ~BBox();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void Draw(BRect updateRect);
	virtual void AttachedToWindow();
	virtual void FrameResized(float width, float height);
	virtual void SetViewColor(rgb_color color);
	using BView::SetViewColor;
	virtual void SetFont(const BFont* font, uint32 mask = 0x000001FF);
	virtual void GetPreferredSize(float* width, float* height);

	virtual void SetBorder(border_style border);
	border_style Border() const { return fBorder; }

	// Replaces the label view, which is deleted, or the text.
	void SetLabel(const char* label);
	status_t SetLabel(BView* viewLabel);
	// NULL while the label is a view or there is none.
	const char* Label() const { return fLabel; }
	BView* LabelView() const { return _LabelView(); }

	// Where the children go: inside the border, below the label.
	BRect InnerFrame();
	float TopBorderOffset();

private:
	BBox(const BBox&) = delete;
	BBox& operator=(const BBox&) = delete;

	void _ClearLabel();
	BView* _LabelView() const;
	// The rectangle the border is drawn on: its top line at the middle of
	// the label.
	BRect _BorderFrame();

	char* fLabel;
	BView* fLabelView;
	border_style fBorder;
	bool fOwnViewColor;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedBox1();
	virtual void _ReservedBox2();
	virtual void _ReservedBox3();
	[[maybe_unused]] uint32 _reservedBox[4];
};
