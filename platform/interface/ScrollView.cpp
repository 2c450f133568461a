#include <ScrollView.h>

#include <Message.h>
#include <ScrollBar.h>
#include <Window.h>

#include "interface/ControlLook.h"

#include <cstring>

using BPrivate::ControlLook;

namespace {

// The bars get this range until their target tells them better.
constexpr float kDefaultRange = 1000;

bool ValidBorder(int32 border)
{
	return border == B_PLAIN_BORDER || border == B_FANCY_BORDER || border == B_NO_BORDER;
}

// The bars sit inside the outer line of the border.
float OuterLine(border_style border)
{
	return border == B_NO_BORDER ? 0 : 1;
}

BRect VerticalBarFrame(BRect bounds, bool horizontal, border_style border)
{
	float outer = OuterLine(border);
	return BRect(bounds.right - outer - B_V_SCROLL_BAR_WIDTH, bounds.top + outer, bounds.right - outer,
		bounds.bottom - outer - (horizontal ? B_H_SCROLL_BAR_HEIGHT : 0));
}

BRect HorizontalBarFrame(BRect bounds, bool vertical, border_style border)
{
	float outer = OuterLine(border);
	return BRect(bounds.left + outer, bounds.bottom - outer - B_H_SCROLL_BAR_HEIGHT,
		bounds.right - outer - (vertical ? B_V_SCROLL_BAR_WIDTH : 0), bounds.bottom - outer);
}

} // namespace

float BScrollView::_BorderSize(border_style border)
{
	switch (border) {
		case B_FANCY_BORDER:
			return 2;
		case B_PLAIN_BORDER:
			return 1;
		default:
			return 0;
	}
}

BRect BScrollView::FrameFor(BView* target, bool horizontal, bool vertical, border_style border)
{
	if (!ValidBorder(border))
		border = B_FANCY_BORDER;
	BRect frame = target != NULL ? target->Frame() : BRect(0, 0, 80, 80);
	float size = _BorderSize(border);
	frame.InsetBy(-size, -size);
	// Between the target and a bar lies the border's width; after the bar
	// the outer line.
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH + 1 + OuterLine(border);
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT + 1 + OuterLine(border);
	return frame;
}

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags, bool horizontal,
	bool vertical, border_style border)
	: BView(FrameFor(target, horizontal, vertical, border), name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS),
	  fTarget(NULL),
	  fHorizontalBar(NULL),
	  fVerticalBar(NULL),
	  fBorder(ValidBorder(border) ? border : B_FANCY_BORDER),
	  fHighlighted(false)
{
	SetViewColor(ControlLook::PanelColor());
	if (target != NULL && target != this && target->Parent() != NULL)
		target->RemoveSelf();
	if (target != NULL && target != this && target->Window() == NULL) {
		float size = _BorderSize(fBorder);
		target->MoveTo(size, size);
		AddChild(target);
		fTarget = target;
	}
	BRect bounds = Bounds();
	if (horizontal) {
		fHorizontalBar = new BScrollBar(
			HorizontalBarFrame(bounds, vertical, fBorder), "_HSB_", fTarget, 0, kDefaultRange, B_HORIZONTAL);
		AddChild(fHorizontalBar);
	}
	if (vertical) {
		fVerticalBar = new BScrollBar(
			VerticalBarFrame(bounds, horizontal, fBorder), "_VSB_", fTarget, 0, kDefaultRange, B_VERTICAL);
		AddChild(fVerticalBar);
	}
	if (fTarget != NULL)
		fTarget->TargetedByScrollView(this);
}

BScrollView::BScrollView(BMessage* archive)
	: BView(archive),
	  fTarget(NULL),
	  fHorizontalBar(NULL),
	  fVerticalBar(NULL),
	  fBorder(B_FANCY_BORDER),
	  fHighlighted(false)
{
	int32 border;
	if (archive != NULL && archive->FindInt32("_style", &border) == B_OK && ValidBorder(border))
		fBorder = border_style(border);
	// The children came back with the archive: the bars by name (or by
	// their axis), the target as the first other view.
	for (int32 i = 0; i < CountChildren(); i++) {
		BView* child = ChildAt(i);
		BScrollBar* bar = dynamic_cast<BScrollBar*>(child);
		const char* name = child->Name() != NULL ? child->Name() : "";
		if (bar != NULL && fHorizontalBar == NULL &&
			(strcmp(name, "_HSB_") == 0 || (strcmp(name, "_VSB_") != 0 && bar->Orientation() == B_HORIZONTAL))) {
			fHorizontalBar = bar;
		} else if (bar != NULL && fVerticalBar == NULL) {
			fVerticalBar = bar;
		} else if (bar == NULL && fTarget == NULL) {
			fTarget = child;
		}
	}
	if (fHorizontalBar != NULL)
		fHorizontalBar->SetTarget(fTarget);
	if (fVerticalBar != NULL)
		fVerticalBar->SetTarget(fTarget);
	if (fTarget != NULL)
		fTarget->TargetedByScrollView(this);
}

BScrollView::~BScrollView()
{
	// The bars go before the target, which they point at; only bars that
	// are still children (compared by pointer) are ours to delete.
	for (BScrollBar* bar : {fHorizontalBar, fVerticalBar}) {
		for (int32 i = 0; bar != NULL && i < CountChildren(); i++) {
			if (ChildAt(i) != bar)
				continue;
			bar->RemoveSelf();
			delete bar;
			break;
		}
	}
}

BArchivable* BScrollView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BScrollView"))
		return NULL;
	return new BScrollView(archive);
}

status_t BScrollView::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status == B_OK)
		status = into->AddInt32("_style", int32(fBorder));
	return status;
}

void BScrollView::Draw(BRect)
{
	BRect bounds = Bounds();
	uint32 flags = fHighlighted ? uint32(ControlLook::kFocused) : 0;
	// The bevel runs round the target up to the bars, whose own edges are
	// the frame's lines on their side; the outer line runs round all.
	BRect targetArea = bounds;
	if (fVerticalBar != NULL)
		targetArea.right = fVerticalBar->Frame().left;
	if (fHorizontalBar != NULL)
		targetArea.bottom = fHorizontalBar->Frame().top;
	rgb_color high = HighColor();
	if (fTarget != NULL && fBorder != B_NO_BORDER) {
		// What the target leaves between itself and the frame takes its
		// colour, so the gap does not show as a stripe.
		rgb_color fill = fTarget->ViewColor();
		if (fill != B_TRANSPARENT_COLOR) {
			SetHighColor(fill);
			FillRect(targetArea.InsetByCopy(1, 1));
		}
	}
	if (fBorder != B_NO_BORDER) {
		SetHighColor(ControlLook::FrameColor());
		StrokeRect(bounds);
		ControlLook::DrawScrollViewFrame(this, targetArea, fBorder, flags);
	}
	if (fVerticalBar != NULL && fHorizontalBar != NULL) {
		BRect corner(fVerticalBar->Frame().left, fHorizontalBar->Frame().top, fVerticalBar->Frame().right,
			fHorizontalBar->Frame().bottom);
		if (fBorder != B_NO_BORDER)
			corner = corner | BRect(corner.left, corner.top, bounds.right, bounds.bottom);
		SetHighColor(ControlLook::PanelColor());
		FillRect(corner);
		SetHighColor(ControlLook::FrameColor());
		StrokeRect(corner);
	}
	SetHighColor(high);
}

void BScrollView::AttachedToWindow()
{
	BView::AttachedToWindow();
}

void BScrollView::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	Invalidate();
}

void BScrollView::WindowActivated(bool active)
{
	if (fHighlighted)
		Invalidate();
	BView::WindowActivated(active);
}

void BScrollView::GetPreferredSize(float* width, float* height)
{
	BRect frame = FrameFor(fTarget, fHorizontalBar != NULL, fVerticalBar != NULL, fBorder);
	if (width != NULL)
		*width = frame.Width();
	if (height != NULL)
		*height = frame.Height();
}

BScrollBar* BScrollView::ScrollBar(orientation direction) const
{
	return direction == B_HORIZONTAL ? fHorizontalBar : fVerticalBar;
}

void BScrollView::SetBorder(border_style border)
{
	if (!ValidBorder(border) || border == fBorder)
		return;
	float change = _BorderSize(border) - _BorderSize(fBorder);
	fBorder = border;
	// The scroll view keeps its frame: the target gives or takes the
	// border's difference, the bars follow the outer line.
	if (fTarget != NULL) {
		fTarget->MoveBy(change, change);
		fTarget->ResizeBy(-2 * change, -2 * change);
	}
	BRect bounds = Bounds();
	if (fVerticalBar != NULL) {
		BRect frame = VerticalBarFrame(bounds, fHorizontalBar != NULL, fBorder);
		fVerticalBar->MoveTo(frame.LeftTop());
		fVerticalBar->ResizeTo(frame.Width(), frame.Height());
	}
	if (fHorizontalBar != NULL) {
		BRect frame = HorizontalBarFrame(bounds, fVerticalBar != NULL, fBorder);
		fHorizontalBar->MoveTo(frame.LeftTop());
		fHorizontalBar->ResizeTo(frame.Width(), frame.Height());
	}
	Invalidate();
}

void BScrollView::SetBorderHighlighted(bool state)
{
	if (state == fHighlighted)
		return;
	fHighlighted = state;
	Invalidate();
}

void BScrollView::SetTarget(BView* target)
{
	if (target == fTarget || target == this)
		return;
	fTarget = target;
	if (fHorizontalBar != NULL)
		fHorizontalBar->SetTarget(target);
	if (fVerticalBar != NULL)
		fVerticalBar->SetTarget(target);
	if (target != NULL)
		target->TargetedByScrollView(this);
}

// Room for a later minor version.
void BScrollView::_ReservedScrollView1()
{}
void BScrollView::_ReservedScrollView2()
{}
void BScrollView::_ReservedScrollView3()
{}
