/*
 * Keeps the state of one list row and, for text rows, measures and draws the label. Update has to
 * run with a font before an item is shown, because it sets the height a list stacks rows by and
 * the baseline DrawItem puts the text on. Flags and level are archived only where they differ from
 * the defaults, so the archive constructors start from those defaults.
 */
#include <ListItem.h>

#include <Font.h>
#include <Message.h>
#include <View.h>

#include "interface/ControlLook.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using BPrivate::ControlLook;

namespace {

// Text starts this far in, and each outline level indents it further.
constexpr float kTextInset = 4;
constexpr float kLevelIndent = 10;
// The whole amount is added to a row's height; half of it stands above the text.
constexpr float kVerticalPadding = 4;

} // namespace

BListItem::BListItem(uint32 outlineLevel, bool expanded)
	: fTop(0), fWidth(0), fHeight(0), fLevel(outlineLevel), fSelected(false), fEnabled(true), fExpanded(expanded)
{}

BListItem::BListItem(BMessage* archive)
	: BArchivable(archive), fTop(0), fWidth(0), fHeight(0), fLevel(0), fSelected(false), fEnabled(true), fExpanded(true)
{
	if (archive == NULL)
		return;
	bool flag;
	if (archive->FindBool("_sel", &flag) == B_OK)
		fSelected = flag;
	if (archive->FindBool("_disable", &flag) == B_OK)
		fEnabled = !flag;
	if (archive->FindBool("_li_expanded", &flag) == B_OK)
		fExpanded = flag;
	int32 level;
	// A negative level would turn into a huge unsigned one and indent the text out of sight, so it
	// is ignored.
	if (archive->FindInt32("_li_outline_level", &level) == B_OK && level >= 0)
		fLevel = uint32(level);
}

BListItem::~BListItem() = default;

status_t BListItem::Archive(BMessage* into, bool deep) const
{
	status_t status = BArchivable::Archive(into, deep);
	if (status != B_OK)
		return status;
	if (fSelected)
		into->AddBool("_sel", true);
	if (!fEnabled)
		into->AddBool("_disable", true);
	if (!fExpanded)
		into->AddBool("_li_expanded", false);
	if (fLevel != 0)
		into->AddInt32("_li_outline_level", int32(fLevel));
	return B_OK;
}

void BListItem::Update(BView* owner, const BFont* font)
{
	// The arguments work separately: without an owner the width stays, without a font the height
	// does.
	if (owner != NULL)
		fWidth = owner->Bounds().Width();
	if (font != NULL) {
		font_height height;
		font->GetHeight(&height);
		// Ascent 9.3, descent 2.4 and leading 0.5 make 12.2, rounded up to 13, plus 4 of padding:
		// 17.
		fHeight = ceilf(height.ascent + height.descent + height.leading) + kVerticalPadding;
	}
}

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
	: BListItem(outlineLevel, expanded), fText(text != NULL ? strdup(text) : NULL), fBaselineOffset(0)
{}

BStringItem::BStringItem(BMessage* archive) : BListItem(archive), fText(NULL), fBaselineOffset(0)
{
	const char* text;
	if (archive != NULL && archive->FindString("_label", &text) == B_OK)
		fText = strdup(text);
}

BStringItem::~BStringItem()
{
	free(fText);
}

BArchivable* BStringItem::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BStringItem"))
		return NULL;
	return new BStringItem(archive);
}

status_t BStringItem::Archive(BMessage* into, bool deep) const
{
	status_t status = BListItem::Archive(into, deep);
	if (status == B_OK && fText != NULL)
		status = into->AddString("_label", fText);
	return status;
}

void BStringItem::DrawItem(BView* owner, BRect frame, bool complete)
{
	if (owner == NULL)
		return;
	rgb_color high = owner->HighColor();
	rgb_color low = owner->LowColor();
	// An unselected row paints no background unless complete is set, and then relies on what the
	// view already shows there.
	if (IsSelected() || complete) {
		rgb_color background = IsSelected() ? ControlLook::SelectionColor() : owner->ViewColor();
		// A transparent view colour would cover nothing, so the low colour saved above is used.
		if (background == B_TRANSPARENT_COLOR)
			background = low;
		owner->SetHighColor(background);
		owner->FillRect(frame);
	}
	if (fText != NULL) {
		owner->SetHighColor(IsEnabled() ? ControlLook::TextColor() : ControlLook::TextColor(ControlLook::kDisabled));
		drawing_mode mode = owner->DrawingMode();
		owner->SetDrawingMode(B_OP_OVER);
		float x = frame.left + kTextInset + OutlineLevel() * kLevelIndent;
		owner->DrawString(fText, BPoint(x, frame.top + fBaselineOffset));
		owner->SetDrawingMode(mode);
	}
	// The owner draws its other rows with the same state, so its colours are put back.
	owner->SetHighColor(high);
	owner->SetLowColor(low);
}

void BStringItem::Update(BView* owner, const BFont* font)
{
	BListItem::Update(owner, font);
	if (font == NULL)
		return;
	// Replaces the owner's width that the base class set. Text 51.3 wide at level 2 needs 52 + 8 +
	// 20 = 80.
	if (fText != NULL)
		SetWidth(ceilf(font->StringWidth(fText)) + kTextInset * 2 + OutlineLevel() * kLevelIndent);
	font_height height;
	font->GetHeight(&height);
	// Rounds to a whole pixel: 2 + 9.3 + 0.25 + 0.5 = 12.05 gives 12.
	fBaselineOffset = floorf(kVerticalPadding / 2 + height.ascent + height.leading / 2 + 0.5f);
}

void BStringItem::SetText(const char* text)
{
	// The old label is freed before the copy, so text must not point into it. The width stays as
	// it was until the next Update.
	free(fText);
	fText = text != NULL ? strdup(text) : NULL;
}

// Room for a later minor version.
void BListItem::_ReservedListItem1()
{}
void BListItem::_ReservedListItem2()
{}
void BListItem::_ReservedListItem3()
{}

// Room for a later minor version.
void BStringItem::_ReservedStringItem1()
{}
void BStringItem::_ReservedStringItem2()
{}
void BStringItem::_ReservedStringItem3()
{}
