/*
 * Implements the menu bar, which lays out, draws and tracks a row of menus, and doubles as the
 * one-button pop-up of a menu field when fFieldBar is set. The flag turns layout and drawing to
 * one item that fills the bar, and keeps the bar from becoming the window's key menu bar. A press,
 * F10 or an open message leads to _StartTracking, which saves the focus, takes it and starts
 * fTracker. While that tracks, mouse and key hooks just pass their input on to it. When tracking
 * ends, the focus goes back to the earlier view if it is still in the window.
 */
#include <MenuBar.h>

#include <Font.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "interface/InterfaceDefsPrivate.h"
#include "interface/MenuPrivate.h"
#include "interface/MenuTracker.h"

#include <algorithm>
#include <cmath>
#include <string>

using BPrivate::MenuAccess;
using BPrivate::MenuTracker;

namespace {

// Room beside the label of a field's bar: margins and the arrow.
constexpr float kFieldBarExtra = 24;

// The enabled item whose shortcut is key with modifiers, searched through
// the submenus.
BMenuItem* FindShortcut(BMenu* menu, uint32 key, uint32 modifiers)
{
	// Depth first: an item's own shortcut is tested before its submenu, and the first match ends
	// the search. Disabled items match too, so the caller has to test IsEnabled() itself.
	for (int32 i = 0; i < menu->CountItems(); i++) {
		BMenuItem* item = menu->ItemAt(i);
		uint32 itemModifiers = 0;
		// Through uint8, a byte such as 0xe9 stays 233 even where char is signed, instead of
		// widening to 0xffffffe9 and matching nothing.
		uint32 shortcut = uint8(item->Shortcut(&itemModifiers));
		if (shortcut != 0) {
			if (BPrivate::shortcut_key(shortcut) == key && BPrivate::shortcut_modifiers(itemModifiers) == modifiers)
				return item;
		}
		if (item->Submenu() != NULL) {
			BMenuItem* found = FindShortcut(item->Submenu(), key, modifiers);
			if (found != NULL)
				return found;
		}
	}
	return NULL;
}

// Compares pointers and never reads through view, so it can be asked about a view that may already
// be deleted.
bool HasView(BView* parent, const BView* view)
{
	for (int32 i = 0; i < parent->CountChildren(); i++) {
		BView* child = parent->ChildAt(i);
		if (child == view || HasView(child, view))
			return true;
	}
	return false;
}

bool WindowHasView(BWindow* window, const BView* view)
{
	for (int32 i = 0; i < window->CountChildren(); i++) {
		BView* child = window->ChildAt(i);
		if (child == view || HasView(child, view))
			return true;
	}
	return false;
}

// The mouse hooks get no button state as an argument, so it is read from the message being
// handled. No window, no message or no "buttons" field all give 0.
uint32 CurrentButtons(BWindow* window)
{
	BMessage* current = window != NULL ? window->CurrentMessage() : NULL;
	int32 buttons = 0;
	if (current != NULL)
		current->FindInt32("buttons", &buttons);
	return uint32(buttons);
}

} // namespace

// B_FRAME_EVENTS is needed for FrameResized() to be called, which lays the items out again.
BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool resizeToFit)
	: BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout, resizeToFit)
{
	_InitBar();
}

BMenuBar::BMenuBar(BMessage* archive) : BMenu(archive)
{
	_InitBar();
	if (archive == NULL)
		return;
	// An archive that names no layout gives a row, whatever the base class chose.
	if (!archive->HasInt32("_layout"))
		MenuAccess::SetLayout(this, B_ITEMS_IN_ROW);
	// The range is checked before the cast, so an unknown number leaves the B_BORDER_FRAME set by
	// _InitBar().
	int32 border = B_BORDER_FRAME;
	if (archive->FindInt32("_border", &border) == B_OK && border >= B_BORDER_FRAME && border <= B_BORDER_EACH_ITEM)
		fBorder = menu_bar_border(border);
}

// Run by both constructors before anything else uses these fields. A bar starts as a plain one;
// BMenuField sets fFieldBar afterwards.
void BMenuBar::_InitBar()
{
	fTracker = new MenuTracker(this, this);
	fBorder = B_BORDER_FRAME;
	fFieldBar = false;
	fFieldMaxWidth = 0;
	fIsKeyBar = false;
	fPreviousFocus = NULL;
}

BMenuBar::~BMenuBar()
{
	delete fTracker;
	fTracker = NULL;
}

BArchivable* BMenuBar::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BMenuBar"))
		return NULL;
	return new BMenuBar(archive);
}

status_t BMenuBar::Archive(BMessage* into, bool deep) const
{
	status_t status = BMenu::Archive(into, deep);
	if (status != B_OK)
		return status;
	// The default border is left out, and the archive constructor falls back to it when the field
	// is missing.
	if (fBorder != B_BORDER_FRAME)
		into->AddInt32("_border", fBorder);
	return B_OK;
}

void BMenuBar::AttachedToWindow()
{
	BMenu::AttachedToWindow();
	BWindow* window = Window();
	// The first plain bar attached becomes the key menu bar; a later one does not displace it.
	if (!fFieldBar && window->KeyMenuBar() == NULL) {
		window->SetKeyMenuBar(this);
		fIsKeyBar = true;
	}
	if (MenuAccess::ResizesToFit(this) && Layout() == B_ITEMS_IN_ROW && Parent() != NULL) {
		// A bar made with a small frame still spans its parent.
		float wanted = Parent()->Bounds().right - Frame().left;
		// Only grows the bar. With a parent whose right edge is 399 and a bar at left 0, wanted is
		// 399, which covers 400 pixels.
		if (Bounds().Width() < wanted)
			ResizeTo(wanted, Bounds().Height());
	}
	DoLayout();
	MenuAccess::RegisterShortcuts(this, window, true);
}

void BMenuBar::DetachedFromWindow()
{
	// Tracking is cancelled first, while the bar still has its window; the steps after it undo
	// what AttachedToWindow() registered there.
	fTracker->Cancel();
	BWindow* window = Window();
	MenuAccess::RegisterShortcuts(this, window, false);
	// Another bar may have been made the key menu bar since, and that one must stay.
	if (window->KeyMenuBar() == this)
		window->SetKeyMenuBar(NULL);
	fIsKeyBar = false;
	BMenu::DetachedFromWindow();
}

void BMenuBar::DoLayout()
{
	if (!fFieldBar) {
		BMenu::DoLayout();
		return;
	}
	// A field's bar is one button: its item covers it all.
	MenuAccess::SetLaidOut(this);
	BMenuItem* first = ItemAt(0);
	// A limit of 0 means a fixed width, which is left alone. Otherwise a label 50.3 wide asks for
	// 51 + 24 = 75 pixels, or gets 60 if fFieldMaxWidth is 60.
	if (fFieldMaxWidth > 0 && first != NULL) {
		BFont font;
		GetFont(&font);
		float width = std::min(ceilf(font.StringWidth(first->Label())) + kFieldBarExtra, fFieldMaxWidth);
		// Width() is one less than the pixels covered, hence the + 1 and - 1. Skipping an equal
		// width also ends the round from ResizeTo() through FrameResized() back to here.
		if (width != Bounds().Width() + 1)
			ResizeTo(width - 1, Bounds().Height());
	}
	BRect bounds = Bounds();
	for (BMenuItem* item : MenuAccess::Items(this))
		item->fFrame = bounds;
}

void BMenuBar::Draw(BRect updateRect)
{
	if (!MenuAccess::IsLaidOut(this))
		DoLayout();
	BRect bounds = Bounds();
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	if (!fFieldBar) {
		SetLowColor(ViewColor());
		FillRect(updateRect, B_SOLID_LOW);
		for (BMenuItem* item : MenuAccess::Items(this)) {
			if (item->fFrame.Intersects(updateRect))
				item->Draw();
		}
		if (fBorder != B_BORDER_EACH_ITEM) {
			SetHighColor(ui_color(B_SHINE_COLOR));
			StrokeLine(BPoint(bounds.left, bounds.top), BPoint(bounds.right, bounds.top));
			SetHighColor(tint_color(background, B_DARKEN_2_TINT));
			StrokeLine(BPoint(bounds.left, bounds.bottom), BPoint(bounds.right, bounds.bottom));
		}
		return;
	}

	// The pop-up button of a menu field: a raised face with the item's label
	// and a small arrow that says a menu opens here.
	BMenuItem* item = ItemAt(0);
	bool enabled = IsEnabled() && (item == NULL || item->IsEnabled());
	bool open = item != NULL && item->IsSelected();
	rgb_color face = open ? ui_color(B_MENU_SELECTED_BACKGROUND_COLOR)
						  : (enabled ? make_color(244, 244, 244) : make_color(230, 230, 230));
	SetLowColor(face);
	FillRect(bounds, B_SOLID_LOW);
	SetHighColor(enabled ? make_color(96, 96, 96) : make_color(160, 160, 160));
	StrokeRect(bounds);
	if (!open) {
		SetHighColor(ui_color(B_SHINE_COLOR));
		// Light left and top edges and darker right and bottom ones, one pixel inside the outline,
		// make the face look raised. The dark lines start at top + 2 and stop at left + 2 to spare
		// the light corners.
		StrokeLine(BPoint(bounds.left + 1, bounds.bottom - 1), BPoint(bounds.left + 1, bounds.top + 1));
		StrokeLine(BPoint(bounds.left + 1, bounds.top + 1), BPoint(bounds.right - 1, bounds.top + 1));
		SetHighColor(tint_color(face, B_DARKEN_1_TINT));
		StrokeLine(BPoint(bounds.right - 1, bounds.top + 2), BPoint(bounds.right - 1, bounds.bottom - 1));
		StrokeLine(BPoint(bounds.right - 1, bounds.bottom - 1), BPoint(bounds.left + 2, bounds.bottom - 1));
	}

	rgb_color text = enabled ? ui_color(B_MENU_ITEM_TEXT_COLOR) : tint_color(face, B_DISABLED_LABEL_TINT);
	SetHighColor(text);
	// With a right edge of 99 the arrow runs from x 88 to 94 with its tip at 91, and the label,
	// starting at 5, has 88 - 4 - 5 = 79 pixels of room.
	float arrowRight = bounds.right - 5;
	float arrowLeft = arrowRight - 6;
	float middle = floorf((bounds.top + bounds.bottom) / 2);
	FillTriangle(BPoint(arrowLeft, middle - 1), BPoint(arrowRight, middle - 1), BPoint(arrowLeft + 3, middle + 2));

	if (item == NULL)
		return;
	BFont font;
	GetFont(&font);
	font_height metrics;
	font.GetHeight(&metrics);
	float left = bounds.left + 5;
	float room = arrowLeft - 4 - left;
	std::string label = item->Label();
	if (font.StringWidth(label.c_str()) > room) {
		static const char kEllipsis[] = "\xe2\x80\xa6";
		// Cuts whole UTF-8 characters from the end until the text fits with the ellipsis. Bytes of
		// the form 10xxxxxx continue a character, so for 0xc3 0xa9 the inner loop steps back to
		// 0xc3 and both go. An empty label ends the loop, leaving the ellipsis alone.
		while (!label.empty() && font.StringWidth((label + kEllipsis).c_str()) > room) {
			size_t end = label.size() - 1;
			while (end > 0 && (uint8(label[end]) & 0xc0) == 0x80)
				end--;
			label.erase(end);
		}
		label += kEllipsis;
	}
	// Centres the text's height in the bar: 21 pixels with ascent 11 and descent 3 give 3.5 + 11 =
	// 14.5, rounded to 15.
	float baseline =
		roundf(bounds.top + (bounds.Height() + 1 - (metrics.ascent + metrics.descent)) / 2 + metrics.ascent);
	DrawString(label.c_str(), BPoint(left, baseline));
}

void BMenuBar::MouseDown(BPoint where)
{
	// Comes before the IsEnabled() test, so a bar disabled while its menus are open still passes
	// presses to the tracker.
	if (fTracker->IsTracking()) {
		fTracker->HandlePointer(BPrivate::kTrackMouseDown, ConvertToScreen(where), CurrentButtons(Window()));
		return;
	}
	if (!IsEnabled())
		return;
	int32 index = MenuAccess::ItemIndexAt(this, where);
	if (index >= 0)
		_StartTracking(index, true);
}

void BMenuBar::MouseUp(BPoint where)
{
	if (fTracker->IsTracking())
		fTracker->HandlePointer(BPrivate::kTrackMouseUp, ConvertToScreen(where), 0);
}

void BMenuBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fTracker->IsTracking())
		fTracker->HandlePointer(BPrivate::kTrackMouseMoved, ConvertToScreen(where), CurrentButtons(Window()));
}

void BMenuBar::KeyDown(const char* bytes, int32 numBytes)
{
	BMessage* current = Window() != NULL ? Window()->CurrentMessage() : NULL;
	int32 key = current != NULL ? current->GetInt32("key", 0) : 0;
	if (fTracker->IsTracking() && numBytes > 0) {
		// The key held since it opened the menu does not choose in it.
		bool chooses = bytes[0] == B_SPACE || bytes[0] == B_ENTER;
		// Other keys, such as the arrows, may repeat; space and enter count only on a fresh press.
		// Either way the key goes no further while tracking.
		if (!chooses || !BPrivate::key_repeats(this))
			fTracker->HandleKey(bytes, key);
		return;
	}
	// F10 opens the first menu that can open, as a click on its title but
	// from the keyboard.
	if (numBytes > 0 && bytes[0] == B_FUNCTION_KEY && key == B_F10_KEY && !fFieldBar && IsEnabled()) {
		for (int32 i = 0; i < CountItems(); i++) {
			BMenuItem* item = ItemAt(i);
			if (item->IsEnabled() && !item->_IsSeparator()) {
				_StartTracking(i, false);
				break;
			}
		}
		return;
	}
	BView::KeyDown(bytes, numBytes);
}

void BMenuBar::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case BPrivate::B_MENU_TRACK_EVENT:
			fTracker->HandleEvent(message);
			break;
		case BPrivate::B_MENU_SHORTCUT: {
			int32 key = 0;
			int32 modifiers = 0;
			// Both fields are required; a message lacking either is dropped.
			if (message->FindInt32("key", &key) != B_OK || message->FindInt32("modifiers", &modifiers) != B_OK)
				break;
			BMenuItem* item = FindShortcut(this, uint32(key), uint32(modifiers));
			// A disabled item's shortcut does nothing, as its menu entry.
			if (item != NULL && item->IsEnabled() && item->Submenu() == NULL)
				item->Invoke();
			break;
		}
		case BPrivate::B_MENU_OPEN:
			if (!fTracker->IsTracking() && !fFieldBar && IsEnabled())
				_StartTracking(message->GetInt32("index", 0), false);
			break;
		default:
			BMenu::MessageReceived(message);
			break;
	}
}

void BMenuBar::FrameResized(float, float)
{
	DoLayout();
	Invalidate();
}

void BMenuBar::SetBorder(menu_bar_border border)
{
	fBorder = border;
	Invalidate();
}

void BMenuBar::_StartTracking(int32 index, bool buttonDown)
{
	BWindow* window = Window();
	if (window == NULL)
		return;
	// Keys go to the bar while its menus are open.
	fPreviousFocus = window->CurrentFocus();
	// Must follow the saving of fPreviousFocus, or the bar would record itself.
	MakeFocus(true);
	// Installed before StartBar() so that it is in place for however tracking ends. It asks for
	// Window() again because the bar may have been detached meanwhile, and WindowHasView() must
	// find the saved pointer before it is used.
	fTracker->SetDoneHook([this](BMenuItem*) {
		BWindow* owner = Window();
		BView* previous = fPreviousFocus;
		fPreviousFocus = NULL;
		if (owner == NULL)
			return;
		if (previous != NULL && previous != this && WindowHasView(owner, previous))
			previous->MakeFocus(true);
		else
			MakeFocus(false);
	});
	fTracker->StartBar(index, buttonDown);
	// Tracking did not start or is already over. A saved focus still set here means the hook has
	// not handed it back, so that is done now.
	if (!fTracker->IsTracking() && fPreviousFocus != NULL) {
		BView* previous = fPreviousFocus;
		fPreviousFocus = NULL;
		if (previous != this && WindowHasView(window, previous))
			previous->MakeFocus(true);
	}
	// Covers the case where no earlier view took the focus back: the bar does not keep it without
	// open menus.
	if (!fTracker->IsTracking() && IsFocus())
		MakeFocus(false);
}

// Room for a later minor version.
void BMenuBar::_ReservedMenuBar1()
{}
void BMenuBar::_ReservedMenuBar2()
{}
void BMenuBar::_ReservedMenuBar3()
{}
