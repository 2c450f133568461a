/*
 * Draws one line of text in a view that owns its copy of the string. The text, the alignment and
 * the view colour decide what is shown; setters that change the text, font or alignment invalidate
 * the view, and Draw works out the position afresh from the font and bounds. Archive and the
 * archive constructor mirror each other's fields, so a field added to one needs the other.
 */
#include <StringView.h>

#include <Font.h>
#include <Message.h>

#include "interface/Accessibility.h"
#include "interface/ControlLook.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using BPrivate::ControlLook;

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fText(text != NULL ? strdup(text) : NULL),
	  fAlign(B_ALIGN_LEFT),
	  fOwnViewColor(false)
{}

BStringView::BStringView(BMessage* archive) : BView(archive), fText(NULL), fAlign(B_ALIGN_LEFT), fOwnViewColor(false)
{
	if (archive == NULL)
		return;
	const char* text;
	if (archive->FindString("_text", &text) == B_OK)
		fText = strdup(text);
	int32 align;
	if (archive->FindInt32("_align", &align) == B_OK &&
		(align == B_ALIGN_LEFT || align == B_ALIGN_RIGHT || align == B_ALIGN_CENTER)) {
		fAlign = alignment(align);
	}
	// An archived view colour counts as the view's own, so attaching does not replace it with the
	// parent's.
	fOwnViewColor = archive->HasData("_color", B_RGB_COLOR_TYPE);
}

BStringView::~BStringView()
{
	free(fText);
}

BArchivable* BStringView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BStringView"))
		return NULL;
	return new BStringView(archive);
}

status_t BStringView::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status != B_OK)
		return status;
	if (fText != NULL)
		into->AddString("_text", fText);
	into->AddInt32("_align", int32(fAlign));
	return B_OK;
}

void BStringView::Draw(BRect)
{
	if (fText == NULL || fText[0] == '\0')
		return;
	font_height height;
	GetFontHeight(&height);
	BRect bounds = Bounds();
	float width = StringWidth(fText);
	float x = bounds.left;
	// Bounds are inclusive, hence the + 1: with bounds 0 to 99 and text 40 wide, right alignment
	// starts at 60 and centred at 30.
	if (fAlign == B_ALIGN_RIGHT)
		x = bounds.right + 1 - width;
	else if (fAlign == B_ALIGN_CENTER)
		x = bounds.left + floorf((bounds.Width() + 1 - width) / 2);
	drawing_mode mode = DrawingMode();
	SetDrawingMode(B_OP_OVER);
	DrawString(fText, BPoint(x, floorf(bounds.top + height.ascent + 0.5f)));
	SetDrawingMode(mode);
}

void BStringView::AttachedToWindow()
{
	if (!fOwnViewColor) {
		ControlLook::AdoptParentColors(this);
		// Adopted colours are not a choice of the view's own: cleared here, the flag lets the view
		// adopt again when attached to another parent.
		fOwnViewColor = false;
	}
	BView::AttachedToWindow();
}

void BStringView::SetViewColor(rgb_color color)
{
	fOwnViewColor = true;
	BView::SetViewColor(color);
}

void BStringView::SetFont(const BFont* font, uint32 mask)
{
	BView::SetFont(font, mask);
	Invalidate();
}

void BStringView::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	if (width != NULL)
		*width = fText != NULL ? ceilf(StringWidth(fText)) : 0;
	if (height != NULL)
		*height = ceilf(fontHeight.ascent + fontHeight.descent + fontHeight.leading);
}

void BStringView::SetText(const char* text)
{
	// Equal text leaves before the free below, which also covers a caller that hands back the
	// view's own string.
	if (text != NULL && fText != NULL && strcmp(text, fText) == 0)
		return;
	free(fText);
	fText = text != NULL ? strdup(text) : NULL;
	Invalidate();
	if (Window() != NULL)
		B_ACCESSIBILITY_NOTIFY(nameChanged, Window(), this);
}

void BStringView::SetAlignment(alignment flag)
{
	if (flag != B_ALIGN_LEFT && flag != B_ALIGN_RIGHT && flag != B_ALIGN_CENTER)
		return;
	if (flag == fAlign)
		return;
	fAlign = flag;
	Invalidate();
}

// Room for a later minor version.
void BStringView::_ReservedStringView1()
{}
void BStringView::_ReservedStringView2()
{}
void BStringView::_ReservedStringView3()
{}
