/*
 * Draws a frame around a group of child views, with a label that is either text or a view set into
 * the top line. The two kinds exclude each other: a change of label first goes through
 * _ClearLabel(), which frees the one and deletes the other. The label's height feeds
 * TopBorderOffset(), by which _BorderFrame() lowers the drawn line to the label's middle, and
 * InnerFrame(), which gives the room left inside. Until a view colour is set on the box, it takes
 * its parent's colours each time it is attached.
 */
#include <Box.h>

#include <Font.h>
#include <Message.h>

#include "interface/Accessibility.h"
#include "interface/ControlLook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using BPrivate::ControlLook;

namespace {

// Where the label starts, and the space cleared around a text label so the
// top line stops short of it.
constexpr float kLabelLeft = 10;
constexpr float kLabelPadding = 2;

float BorderSize(border_style border)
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

bool ValidBorder(int32 border)
{
	return border == B_PLAIN_BORDER || border == B_FANCY_BORDER || border == B_NO_BORDER;
}

} // namespace

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
	: BView(frame, name, resizingMode, flags | B_WILL_DRAW),
	  fLabel(NULL),
	  fLabelView(NULL),
	  fBorder(ValidBorder(border) ? border : B_FANCY_BORDER),
	  fOwnViewColor(false)
{
	SetFont(be_bold_font);
}

BBox::BBox(BMessage* archive)
	: BView(archive), fLabel(NULL), fLabelView(NULL), fBorder(B_FANCY_BORDER), fOwnViewColor(false)
{
	if (archive == NULL)
		return;
	fOwnViewColor = archive->HasData("_color", B_RGB_COLOR_TYPE);
	int32 border;
	if (archive->FindInt32("_style", &border) == B_OK && ValidBorder(border))
		fBorder = border_style(border);
	bool hasLabelView;
	const char* label;
	if (archive->FindBool("_lblview", &hasLabelView) == B_OK && hasLabelView && CountChildren() > 0)
		fLabelView = ChildAt(0);
	else if (archive->FindString("_label", &label) == B_OK)
		fLabel = strdup(label);
}

BBox::~BBox()
{
	free(fLabel);
}

BArchivable* BBox::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BBox"))
		return NULL;
	return new BBox(archive);
}

status_t BBox::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status != B_OK)
		return status;
	if (fLabel != NULL)
		into->AddString("_label", fLabel);
	// The label view is the first child in "_views".
	if (_LabelView() != NULL && deep)
		into->AddBool("_lblview", true);
	into->AddInt32("_style", int32(fBorder));
	return B_OK;
}

BView* BBox::_LabelView() const
{
	// A label view the program removed itself is no longer ours; only the
	// pointer is compared, as the view may be gone.
	for (int32 i = 0; i < CountChildren(); i++) {
		if (ChildAt(i) == fLabelView)
			return fLabelView;
	}
	return NULL;
}

BRect BBox::_BorderFrame()
{
	BRect frame = Bounds();
	// With ascent 9.2 and descent 2.5 a text label is ceilf(11.7) = 12 high, so the line drops by
	// 6; a label view with a Height() of 17 gives 8.5, cut to 8.
	frame.top += floorf(TopBorderOffset());
	return frame;
}

float BBox::TopBorderOffset()
{
	if (BView* labelView = _LabelView())
		return labelView->Frame().Height() / 2;
	if (fLabel != NULL) {
		font_height height;
		GetFontHeight(&height);
		return ceilf(height.ascent + height.descent) / 2;
	}
	return 0;
}

BRect BBox::InnerFrame()
{
	float border = BorderSize(fBorder);
	BRect frame = Bounds().InsetByCopy(border, border);
	if (BView* labelView = _LabelView()) {
		frame.top = std::max(frame.top, labelView->Frame().bottom + 1);
	} else if (fLabel != NULL) {
		font_height height;
		GetFontHeight(&height);
		frame.top = std::max(frame.top, ceilf(height.ascent + height.descent));
	}
	return frame;
}

void BBox::Draw(BRect)
{
	BRect frame = _BorderFrame();
	// The frame must be drawn first, as the label's background then wipes out the piece of top
	// line under it.
	ControlLook::DrawGroupFrame(this, frame, fBorder);
	if (fLabel == NULL || fLabel[0] == '\0')
		return;
	// The top line gives way to the label.
	font_height height;
	GetFontHeight(&height);
	// A label 50 wide clears from 8 to 61: 10 - 2 on the left and 10 + 50 + 2 - 1 on the right,
	// the last pixel being part of the rect.
	float width = ceilf(StringWidth(fLabel));
	BRect clear(
		kLabelLeft - kLabelPadding, 0, kLabelLeft + width + kLabelPadding - 1, ceilf(height.ascent + height.descent));
	rgb_color high = HighColor();
	SetHighColor(ViewColor() == B_TRANSPARENT_COLOR ? LowColor() : ViewColor());
	FillRect(clear);
	SetHighColor(ControlLook::TextColor());
	drawing_mode mode = DrawingMode();
	SetDrawingMode(B_OP_OVER);
	DrawString(fLabel, BPoint(kLabelLeft, floorf(height.ascent + 0.5f)));
	SetDrawingMode(mode);
	SetHighColor(high);
}

void BBox::AttachedToWindow()
{
	if (!fOwnViewColor) {
		ControlLook::AdoptParentColors(this);
		// Adopting the colours can itself set the view colour and so raise this flag; it is
		// lowered again so that the next parent's colours are taken too.
		fOwnViewColor = false;
	}
	BView::AttachedToWindow();
}

void BBox::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	Invalidate();
}

void BBox::SetViewColor(rgb_color color)
{
	fOwnViewColor = true;
	BView::SetViewColor(color);
}

void BBox::SetFont(const BFont* font, uint32 mask)
{
	BView::SetFont(font, mask);
	Invalidate();
}

void BBox::GetPreferredSize(float* width, float* height)
{
	float border = BorderSize(fBorder);
	float labelWidth = 0;
	float labelHeight = 0;
	if (BView* labelView = _LabelView()) {
		labelWidth = labelView->Frame().Width() + 1;
		labelHeight = labelView->Frame().Height() + 1;
	} else if (fLabel != NULL) {
		font_height fontHeight;
		GetFontHeight(&fontHeight);
		labelWidth = ceilf(StringWidth(fLabel)) + 2 * kLabelPadding;
		labelHeight = ceilf(fontHeight.ascent + fontHeight.descent);
	}
	// Never asks for less than the present size. Text 50 wide in a fancy border needs 10 + 54 + 4
	// = 68.
	if (width != NULL)
		*width = std::max(Frame().Width(), kLabelLeft + labelWidth + 2 * border);
	if (height != NULL)
		*height = std::max(Frame().Height(), labelHeight + 2 * border);
}

void BBox::SetBorder(border_style border)
{
	if (!ValidBorder(border) || border == fBorder)
		return;
	fBorder = border;
	Invalidate();
}

void BBox::_ClearLabel()
{
	free(fLabel);
	fLabel = NULL;
	// Looked up before the pointer is cleared, and through _LabelView(), so that a view the
	// program took out is neither removed nor deleted here.
	BView* old = _LabelView();
	fLabelView = NULL;
	if (old != NULL) {
		old->RemoveSelf();
		delete old;
	}
}

void BBox::SetLabel(const char* label)
{
	_ClearLabel();
	if (label != NULL)
		fLabel = strdup(label);
	Invalidate();
	if (Window() != NULL)
		B_ACCESSIBILITY_NOTIFY(nameChanged, Window(), this);
}

status_t BBox::SetLabel(BView* viewLabel)
{
	if (viewLabel != NULL && viewLabel == fLabelView)
		return B_OK;
	// A view that already hangs elsewhere belongs to someone else, while the box deletes its label
	// view in _ClearLabel(). A refused view leaves the old label in place.
	if (viewLabel != NULL && (viewLabel->Parent() != NULL || viewLabel->Window() != NULL || viewLabel == this))
		return B_BAD_VALUE;
	_ClearLabel();
	if (viewLabel != NULL) {
		viewLabel->MoveTo(kLabelLeft, 0);
		// First among the children, where the archive constructor looks for it.
		AddChild(viewLabel, ChildAt(0));
		fLabelView = viewLabel;
	}
	Invalidate();
	return B_OK;
}

// Room for a later minor version.
void BBox::_ReservedBox1()
{}
void BBox::_ReservedBox2()
{}
void BBox::_ReservedBox3()
{}
