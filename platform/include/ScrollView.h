#pragma once

#include <View.h>

class BScrollBar;

// Wraps a target view with a border and scroll bars: the target becomes
// its child, moved inside the border, and the bars "_HSB_" and "_VSB_" sit
// beside it, bound to it.
class B_EXPORT BScrollView : public BView {
public:
	BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = 0,
		bool horizontal = false, bool vertical = false, border_style border = B_FANCY_BORDER);
	// Finds its target and bars among the children the archive brings.
	BScrollView(BMessage* archive);
	virtual ~BScrollView();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void Draw(BRect updateRect);
	virtual void AttachedToWindow();
	virtual void FrameResized(float width, float height);
	virtual void WindowActivated(bool active);
	virtual void GetPreferredSize(float* width, float* height);

	BScrollBar* ScrollBar(orientation direction) const;
	virtual void SetBorder(border_style border);
	border_style Border() const { return fBorder; }
	// The focus mark around the target, drawn while it has the focus.
	virtual void SetBorderHighlighted(bool state);
	bool IsBorderHighlighted() const { return fHighlighted; }
	BView* Target() const { return fTarget; }
	void SetTarget(BView* target);

	// The scroll view's frame for a target, bars and border.
	static BRect FrameFor(BView* target, bool horizontal, bool vertical, border_style border);

private:
	BScrollView(const BScrollView&) = delete;
	BScrollView& operator=(const BScrollView&) = delete;

	static float _BorderSize(border_style border);

	BView* fTarget;
	BScrollBar* fHorizontalBar;
	BScrollBar* fVerticalBar;
	border_style fBorder;
	bool fHighlighted;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedScrollView1();
	virtual void _ReservedScrollView2();
	virtual void _ReservedScrollView3();
	[[maybe_unused]] uint32 _reservedScrollView[4];
};
