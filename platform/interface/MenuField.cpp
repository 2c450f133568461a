/*
 * Implements a labelled pop-up menu: a view that draws a label and holds a BMenuBar child whose
 * single item opens the menu. Both ways of building it end in _AdoptBar, which turns the bar into
 * a field's button, and _LayoutBar, which places it to the right of fDivider. Changes of size,
 * font or divider run _LayoutBar again. The field handles its label, focus and opening keys, while
 * the bar draws the button and tracks the menu.
 */
#include <MenuField.h>

#include <Font.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Window.h>

#include "interface/Accessibility.h"
#include "interface/ControlLook.h"
#include "interface/FontPrivate.h"
#include "interface/InterfaceDefsPrivate.h"
#include "interface/MenuPrivate.h"
#include "interface/MenuWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using BPrivate::MenuAccess;

namespace {

// Given to bars made here; the archive constructor finds an archived bar by its type, not by this
// name.
const char* const kBarName = "_mc_mb_";
constexpr float kLabelGap = 6;
constexpr float kBarGap = 2;
constexpr float kBarPadY = 5;

} // namespace

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags)
{
	_InitField(label, menu, false);
}

BMenuField::BMenuField(
	BRect frame, const char* name, const char* label, BMenu* menu, bool fixedSize, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags)
{
	_InitField(label, menu, fixedSize);
}

BMenuField::BMenuField(BMessage* archive) : BView(archive)
{
	const char* label = NULL;
	bool fixedSize = false;
	if (archive != NULL) {
		archive->FindString("_label", &label);
		archive->FindBool("_fixed", &fixedSize);
	}
	// The found string belongs to the archive, so the field keeps its own copy. It must come from
	// malloc, as the destructor and SetLabel() release it with free().
	fLabel = strdup(label != NULL ? label : "");
	fMenuBar = NULL;
	fAlign = B_ALIGN_LEFT;
	fDivider = 0;
	fEnabled = true;
	fFixedSize = fixedSize;

	// The bar, with its item and menu, came back as an archived child.
	for (int32 i = 0; i < CountChildren() && fMenuBar == NULL; i++)
		fMenuBar = dynamic_cast<BMenuBar*>(ChildAt(i));
	// Without an archived bar, one is built around the menu in "_menu", or around an empty pop-up
	// if that is missing or is no BMenu.
	if (fMenuBar == NULL) {
		BMenu* menu = NULL;
		BMessage menuArchive;
		if (archive != NULL && archive->FindMessage("_menu", &menuArchive) == B_OK) {
			BArchivable* object = instantiate_object(&menuArchive);
			menu = dynamic_cast<BMenu*>(object);
			// The cast failed, so an object of another class is dropped here; deleting NULL does
			// nothing.
			if (menu == NULL)
				delete object;
		}
		if (menu == NULL)
			menu = new BPopUpMenu("");
		BMenuBar* bar =
			new BMenuBar(BRect(0, 0, 10, 10), kBarName, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, false);
		bar->AddItem(menu);
		AddChild(bar);
		fMenuBar = bar;
	}
	_AdoptBar(fMenuBar);

	fDivider = ceilf(StringWidth(fLabel)) + kLabelGap;
	if (archive != NULL) {
		// Stored without the font scale: a divider of 90 at scale 1.5 is archived as 60 and comes
		// back as 75 at scale 1.25. Values that are negative, huge or not finite leave the width
		// measured from the label.
		float divider;
		// Where the label ends, for its archived font: it follows the font.
		if (archive->FindFloat("_divide", &divider) == B_OK && std::isfinite(divider) && divider >= 0 &&
			divider < 100000)
			fDivider = roundf(divider * BPrivate::font_scale());
		int32 align = B_ALIGN_LEFT;
		if (archive->FindInt32("_align", &align) == B_OK && align >= B_ALIGN_LEFT && align <= B_ALIGN_CENTER)
			fAlign = alignment(align);
		bool disabled = false;
		// Goes through SetEnabled() so that the bar is disabled as well; this works because
		// fEnabled was set to true above.
		if (archive->FindBool("_disable", &disabled) == B_OK && disabled)
			SetEnabled(false);
	}
	_LayoutBar();
}

void BMenuField::_InitField(const char* label, BMenu* menu, bool fixedSize)
{
	fLabel = strdup(label != NULL ? label : "");
	fAlign = B_ALIGN_LEFT;
	fEnabled = true;
	fFixedSize = fixedSize;
	// A label 41.2 wide puts the divider at 42 + 6 = 48. Without a label it is 0 and the bar
	// starts near the left edge.
	fDivider = fLabel[0] != '\0' ? ceilf(StringWidth(fLabel)) + kLabelGap : 0;
	if (menu == NULL)
		menu = new BPopUpMenu("");
	fMenuBar = new BMenuBar(BRect(0, 0, 10, 10), kBarName, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, false);
	if (!fMenuBar->AddItem(menu)) {
		// The menu is somebody else's already; the field shows an empty one.
		fMenuBar->AddItem(new BPopUpMenu(""));
	}
	// Has to precede AddChild(): if the field is in a window, attaching a bar without fFieldBar
	// could make it the key menu bar.
	_AdoptBar(fMenuBar);
	AddChild(fMenuBar);
	_LayoutBar();
}

void BMenuField::_AdoptBar(BMenuBar* bar)
{
	bar->fFieldBar = true;
	// Otherwise the bar would widen itself to its parent's right edge when attached; its width is
	// to come from _LayoutBar() and DoLayout().
	MenuAccess::SetResizeToFit(bar, false);
	bar->SetResizingMode(B_FOLLOW_LEFT | B_FOLLOW_TOP);
	BFont font;
	GetFont(&font);
	bar->SetFont(&font);
}

BMenuField::~BMenuField()
{
	// Only the label is freed here: the bar is a child view and goes with the base class.
	free(fLabel);
}

BArchivable* BMenuField::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BMenuField"))
		return NULL;
	return new BMenuField(archive);
}

status_t BMenuField::Archive(BMessage* into, bool deep) const
{
	// The bar is a child: a deep archive holds it, its item and the menu.
	status_t status = BView::Archive(into, deep);
	if (status != B_OK)
		return status;
	into->AddString("_label", fLabel);
	// Undone by the archive constructor, which multiplies by the scale in force then.
	into->AddFloat("_divide", fDivider / BPrivate::font_scale());
	if (fAlign != B_ALIGN_LEFT)
		into->AddInt32("_align", fAlign);
	if (!fEnabled)
		into->AddBool("_disable", true);
	if (fFixedSize)
		into->AddBool("_fixed", true);
	return B_OK;
}

void BMenuField::AttachedToWindow()
{
	BView::AttachedToWindow();
	if (Parent() != NULL) {
		SetViewColor(Parent()->ViewColor());
		// Draw() tints the low colour for a disabled label, so it has to match the parent's
		// background.
		SetLowColor(Parent()->ViewColor());
	}
	_LayoutBar();
}

void BMenuField::AllAttached()
{
	// By now the children are attached too, so the bar is measured once more with its final font.
	BView::AllAttached();
	_LayoutBar();
}

void BMenuField::_LayoutBar()
{
	if (fMenuBar == NULL)
		return;
	BFont font;
	fMenuBar->GetFont(&font);
	font_height metrics;
	font.GetHeight(&metrics);
	BRect bounds = Bounds();
	// Text 14 high gives a bar of 19 pixels; in a field of 25 its top is at 3.
	float height = ceilf(metrics.ascent + metrics.descent) + kBarPadY;
	float top = floorf(bounds.top + (bounds.Height() + 1 - height) / 2);
	float left = bounds.left + fDivider + kBarGap;
	// Pixels left for the bar. With a right edge of 199 and a divider of 48, left is 50 and room
	// is 148, so the bar ends at 197, two short of the edge.
	float room = bounds.right - kBarGap - left + 1;
	if (room < 1)
		room = 1;
	fMenuBar->MoveTo(left, top);
	fMenuBar->ResizeTo(room - 1, height - 1);
	// Set before DoLayout(), which reads it: 0 keeps the full width just given, while room lets
	// the bar shrink to its item's label.
	fMenuBar->fFieldMaxWidth = fFixedSize ? 0 : room;
	fMenuBar->DoLayout();
	fMenuBar->Invalidate();
}

void BMenuField::Draw(BRect)
{
	if (fLabel[0] == '\0')
		return;
	BFont font;
	GetFont(&font);
	font_height metrics;
	font.GetHeight(&metrics);
	BRect bar = fMenuBar != NULL ? fMenuBar->Frame() : Bounds();
	// The same sum as in the bar's Draw(), taken from the bar's frame, so that label and item text
	// share a baseline when their fonts match.
	float baseline = roundf(bar.top + (bar.Height() + 1 - (metrics.ascent + metrics.descent)) / 2 + metrics.ascent);
	float width = font.StringWidth(fLabel);
	float x = Bounds().left;
	// For a divider of 80 and a label 50 wide, x is 27 when right aligned and 15 when centred.
	if (fAlign == B_ALIGN_RIGHT)
		x = Bounds().left + fDivider - kLabelGap / 2 - width;
	else if (fAlign == B_ALIGN_CENTER)
		x = Bounds().left + (fDivider - width) / 2;
	rgb_color text = ui_color(B_PANEL_TEXT_COLOR);
	if (!fEnabled)
		text = tint_color(LowColor(), B_DISABLED_LABEL_TINT);
	SetHighColor(text);
	DrawString(fLabel, BPoint(roundf(x), baseline));
	if (IsFocus() && Window() != NULL && Window()->IsActive())
		BPrivate::ControlLook::DrawFocusUnderline(this, roundf(x), roundf(x) + ceilf(width) - 1, baseline + 2);
}

void BMenuField::MouseDown(BPoint where)
{
	// Only the bar opens the menu; a press on the label gives the focus.
	if (fEnabled && (Flags() & B_NAVIGABLE) != 0 && !(fMenuBar != NULL && fMenuBar->Frame().Contains(where)))
		MakeFocus(true);
}

void BMenuField::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes > 0 && fEnabled && fMenuBar != NULL &&
		(bytes[0] == B_SPACE || bytes[0] == B_DOWN_ARROW || bytes[0] == B_UP_ARROW || bytes[0] == B_ENTER)) {
		// A held key opens the menu once; its repeats are swallowed, not passed to BView. From
		// then on the bar has the focus and gets the keys.
		if (!BPrivate::key_repeats(this))
			fMenuBar->_StartTracking(0, false);
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BMenuField::MakeFocus(bool focus)
{
	// The window has already moved the focus when it tells the old view:
	// the label is drawn again whatever seems to have changed.
	BView::MakeFocus(focus);
	Invalidate();
}

void BMenuField::FrameResized(float, float)
{
	_LayoutBar();
	Invalidate();
}

void BMenuField::SetFont(const BFont* font, uint32 mask)
{
	BView::SetFont(font, mask);
	if (fMenuBar != NULL)
		fMenuBar->SetFont(font, mask);
	// The divider keeps its value; only the bar's height, place and width follow the new font.
	_LayoutBar();
	Invalidate();
}

void BMenuField::GetPreferredSize(float* width, float* height)
{
	BFont font;
	GetFont(&font);
	font_height metrics;
	font.GetHeight(&metrics);
	float barWidth = 0;
	BMenu* menu = Menu();
	if (menu != NULL) {
		BFont barFont;
		if (fMenuBar != NULL)
			fMenuBar->GetFont(&barFont);
		// Takes the widest item rather than the current one, so that each choice fits without
		// being cut.
		for (int32 i = 0; i < menu->CountItems(); i++)
			barWidth = std::max(barWidth, ceilf(barFont.StringWidth(menu->ItemAt(i)->Label())));
	}
	// The 24 has to agree with kFieldBarExtra in MenuBar.cpp. A divider of 48 and a widest label
	// of 80 make 48 + 2 + 80 + 24 + 2 = 156.
	if (width != NULL)
		*width = fDivider + kBarGap + barWidth + 24 + kBarGap;
	if (height != NULL)
		*height = ceilf(metrics.ascent + metrics.descent) + kBarPadY + 6;
}

BMenu* BMenuField::Menu() const
{
	return fMenuBar != NULL ? fMenuBar->SubmenuAt(0) : NULL;
}

BMenuItem* BMenuField::MenuItem() const
{
	// This is the bar's own item, the one that holds the menu, not an item chosen inside it.
	return fMenuBar != NULL ? fMenuBar->ItemAt(0) : NULL;
}

void BMenuField::SetLabel(const char* label)
{
	free(fLabel);
	fLabel = strdup(label != NULL ? label : "");
	// Redraws only: the divider stays, so a longer label does not push the bar aside until
	// SetDivider() is called.
	Invalidate();
	if (Window() != NULL)
		B_ACCESSIBILITY_NOTIFY(nameChanged, Window(), this);
}

void BMenuField::SetEnabled(bool on)
{
	if (fEnabled == on)
		return;
	fEnabled = on;
	if (fMenuBar != NULL) {
		// The bar tests its own IsEnabled() for presses and for its colours, so the state has to
		// be passed on.
		fMenuBar->SetEnabled(on);
		fMenuBar->Invalidate();
	}
	Invalidate();
}

void BMenuField::SetAlignment(alignment label)
{
	fAlign = label;
	Invalidate();
}

void BMenuField::SetDivider(float divider)
{
	// A negative, infinite or NaN divider is ignored and the old one stays, since _LayoutBar()
	// computes the bar's place from it.
	if (!std::isfinite(divider) || divider < 0)
		return;
	fDivider = roundf(divider);
	_LayoutBar();
	Invalidate();
}

// Room for a later minor version.
void BMenuField::_ReservedMenuField1()
{}
void BMenuField::_ReservedMenuField2()
{}
void BMenuField::_ReservedMenuField3()
{}
