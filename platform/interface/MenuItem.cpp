/*
 * Menu items and separators keep a label, a shortcut, a mark and perhaps a submenu, and draw
 * themselves into the menu that holds them. That menu, fSuper, supplies the font, the layout
 * direction and the drawing state, and is told through MenuAccess when a change touches its
 * layout, shortcuts or marks. GetContentSize reports the label's size, and Draw paints into
 * fFrame, which has to be valid by then. An item owns its label and its submenu. Invoke sends a
 * stamped copy of the message to the item's target, or else to the window of the bar at the root.
 */
#include <MenuItem.h>

#include <Font.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <Message.h>
#include <Window.h>

#include "interface/Accessibility.h"
#include "interface/MenuPrivate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using BPrivate::MenuAccess;

namespace {

// Column metrics, shared with BMenu's layout.
constexpr float kLabelLeft = 20;
constexpr float kRightPad = 10;
// Taken off the label's room in addition to kRightPad when the item has a submenu.
constexpr float kArrowWidth = 14;
constexpr float kShortcutGap = 24;
// In a row this padding, on both sides of the label, replaces the column margins.
constexpr float kBarPadX = 8;

// The copy comes from strdup, so it is released with free, not delete. Null becomes an empty
// string, which lets the other methods use fLabel without a null test.
char* CopyString(const char* text)
{
	return strdup(text != NULL ? text : "");
}

// The tint starts from the colour behind the text, so a disabled item that is highlighted gets a
// shade of the highlight.
rgb_color DisabledText(rgb_color background)
{
	return tint_color(background, B_DISABLED_LABEL_TINT);
}

// The label cut to fit maxWidth, with an ellipsis.
std::string Truncated(const BFont& font, const char* label, float maxWidth)
{
	std::string text(label);
	// A limit of zero or less cuts nothing.
	if (maxWidth <= 0 || font.StringWidth(text.c_str()) <= maxWidth)
		return text;
	static const char kEllipsis[] = "\xe2\x80\xa6";
	while (!text.empty()) {
		// Drop one whole UTF-8 character.
		size_t end = text.size() - 1;
		// Continuation bytes have the form 10xxxxxx. For the bytes 6e c3 a9, end steps back from
		// a9 to c3, and the erase leaves 6e.
		while (end > 0 && (uint8(text[end]) & 0xc0) == 0x80)
			end--;
		text.erase(end);
		if (font.StringWidth((text + kEllipsis).c_str()) <= maxWidth)
			break;
	}
	// When no character fits, this is the ellipsis alone, even if it is wider than maxWidth.
	return text + kEllipsis;
}

} // namespace

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers) : BInvoker(message, NULL)
{
	_InitItem(label);
	fShortcut = shortcut;
	// Command is part of any shortcut, so callers need not pass it. Without a key the modifiers
	// are dropped.
	fModifiers = shortcut != 0 ? modifiers | B_COMMAND_KEY : 0;
}

BMenuItem::BMenuItem(BMenu* menu, BMessage* message) : BInvoker(message, NULL)
{
	_InitItem(menu != NULL ? menu->Name() : NULL);
	_SetSubmenu(menu);
}

BMenuItem::BMenuItem(BMessage* archive) : BArchivable(archive)
{
	const char* label = NULL;
	if (archive != NULL)
		archive->FindString("_label", &label);
	// This resets the fields, so it has to come before the archived values are read into them.
	_InitItem(label);
	if (archive == NULL)
		return;

	BMessage model;
	// The invoker takes ownership of its message, so it gets a heap copy and not the local one.
	if (archive->FindMessage("_msg", &model) == B_OK)
		SetMessage(new BMessage(model));
	int32 shortcut = 0;
	int32 modifiers = 0;
	if (archive->FindInt32("_shortcut", &shortcut) == B_OK && shortcut > 0 && shortcut < 128) {
		archive->FindInt32("_mods", &modifiers);
		fShortcut = char(shortcut);
		fModifiers = uint32(modifiers) | B_COMMAND_KEY;
	}
	bool flag = false;
	// Archive writes this field just for disabled items; when it is missing the item stays
	// enabled.
	if (archive->FindBool("_disable", &flag) == B_OK)
		fEnabled = !flag;
	if (archive->FindBool("_marked", &flag) == B_OK)
		fMarked = flag;
	BMessage submenu;
	if (archive->FindMessage("_submenu", &submenu) == B_OK) {
		BArchivable* object = instantiate_object(&submenu);
		// The archive may name a class that is not a menu; such an object is deleted here, since
		// nothing else would own it.
		BMenu* menu = dynamic_cast<BMenu*>(object);
		if (menu != NULL)
			_SetSubmenu(menu);
		else
			delete object;
	}
}

// Overwrites fLabel without freeing it, so it may run just once per object, from a constructor.
void BMenuItem::_InitItem(const char* label)
{
	fLabel = CopyString(label);
	fSubmenu = NULL;
	fSuper = NULL;
	fFrame = BRect();
	fModifiers = 0;
	fShortcut = 0;
	fEnabled = true;
	fMarked = false;
	fSelected = false;
}

BMenuItem::~BMenuItem()
{
	// Leave the supermenu first, while the label and submenu still exist.
	if (fSuper != NULL)
		fSuper->RemoveItem(this);
	if (fSubmenu != NULL) {
		// The submenu must not point back at a half-destroyed item while it is being deleted.
		MenuAccess::SetSuperitem(fSubmenu, NULL);
		delete fSubmenu;
	}
	free(fLabel);
}

// Takes ownership of the menu. One that already has a superitem stays with it, and this item is
// left without a submenu.
void BMenuItem::_SetSubmenu(BMenu* menu)
{
	if (menu == NULL || menu->Superitem() != NULL)
		return;
	fSubmenu = menu;
	// The next call is given the menu alone, so the link to this item has to be in place first.
	MenuAccess::SetSuperitem(menu, this);
	MenuAccess::UpdateSuperitemLabel(menu);
}

BArchivable* BMenuItem::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BMenuItem"))
		return NULL;
	return new BMenuItem(archive);
}

// Fields at their default are left out, and the archive constructor reads a missing field as that
// default. A submenu is stored for a deep archive; if it fails to archive, it is skipped and the
// item still succeeds.
status_t BMenuItem::Archive(BMessage* into, bool deep) const
{
	status_t status = BArchivable::Archive(into, deep);
	if (status != B_OK)
		return status;
	into->AddString("_label", fLabel);
	if (Message() != NULL)
		into->AddMessage("_msg", Message());
	if (fShortcut != 0) {
		into->AddInt32("_shortcut", uint8(fShortcut));
		into->AddInt32("_mods", int32(fModifiers));
	}
	if (!fEnabled)
		into->AddBool("_disable", true);
	if (fMarked)
		into->AddBool("_marked", true);
	if (deep && fSubmenu != NULL) {
		BMessage submenu;
		if (fSubmenu->Archive(&submenu, true) == B_OK)
			into->AddMessage("_submenu", &submenu);
	}
	return B_OK;
}

void BMenuItem::SetLabel(const char* label)
{
	if (label == NULL)
		label = "";
	// The same text causes no new layout and no notification.
	if (strcmp(label, fLabel) == 0)
		return;
	free(fLabel);
	fLabel = CopyString(label);
	if (fSuper != NULL)
		MenuAccess::InvalidateLayout(fSuper);
	B_ACCESSIBILITY_NOTIFY(itemChanged, this);
}

const char* BMenuItem::Label() const
{
	return fLabel;
}

void BMenuItem::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	if (fSubmenu != NULL)
		MenuAccess::SetEnabledItself(fSubmenu, enabled);
	// The frame is invalid until the menu has been laid out, and then there is nothing to redraw.
	if (fSuper != NULL && fFrame.IsValid())
		fSuper->Invalidate(fFrame);
	B_ACCESSIBILITY_NOTIFY(itemChanged, this);
}

// The item's own flag, its submenu's flag and the supermenu all have to agree. SetEnabled compares
// and changes the item's own flag, so enabling an item in a disabled menu still yields false here.
bool BMenuItem::IsEnabled() const
{
	if (!fEnabled)
		return false;
	if (fSubmenu != NULL && !MenuAccess::IsEnabledItself(fSubmenu))
		return false;
	return fSuper == NULL || fSuper->IsEnabled();
}

void BMenuItem::SetMarked(bool marked)
{
	if (fMarked == marked)
		return;
	fMarked = marked;
	if (fSuper != NULL) {
		if (fFrame.IsValid())
			fSuper->Invalidate(fFrame);
		// The menu hears of unmarking as well as marking.
		MenuAccess::ItemMarked(fSuper, this);
	}
	B_ACCESSIBILITY_NOTIFY(itemChanged, this);
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	// The entry has to be removed while the fields still hold the old key, because the menu is
	// handed the item and not the key.
	if (fSuper != NULL)
		MenuAccess::RegisterShortcut(fSuper, this, false);
	fShortcut = shortcut;
	fModifiers = shortcut != 0 ? modifiers | B_COMMAND_KEY : 0;
	if (fSuper != NULL) {
		MenuAccess::RegisterShortcut(fSuper, this, true);
		MenuAccess::InvalidateLayout(fSuper);
	}
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != NULL)
		*modifiers = fModifiers;
	return fShortcut;
}

// Writes text such as "Shift+Ctrl+N" for the key n with shift. The buffer is left empty when there
// is no key or the key has no printable form, and callers test its first character.
void BMenuItem::_ShortcutText(char* buffer, size_t size) const
{
	if (size == 0)
		return;
	buffer[0] = '\0';
	if (fShortcut == 0)
		return;
	std::string text;
	if ((fModifiers & B_OPTION_KEY) != 0)
		text += "Alt+";
	if ((fModifiers & B_SHIFT_KEY) != 0)
		text += "Shift+";
	// The command key is Control on this system.
	text += "Ctrl+";
	char key = fShortcut;
	if (key > ' ' && key < 127)
		text += char(toupper(uint8(key)));
	else if (key == ' ')
		text += "Space";
	else
		return;
	snprintf(buffer, size, "%s", text.c_str());
}

// Sends a copy, so the added fields do not pile up in the stored message. A null argument means
// the item's own message; with neither there is nothing to send.
status_t BMenuItem::Invoke(BMessage* message)
{
	if (!IsEnabled())
		return B_NOT_ALLOWED;
	if (message == NULL)
		message = Message();
	if (message == NULL)
		return B_BAD_VALUE;

	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("index", fSuper != NULL ? fSuper->IndexOf(this) : -1);
	if (Messenger().IsValid())
		return BInvoker::Invoke(&copy);

	// Without a target the message goes to the window of the bar at the top
	// of the menu tree.
	BMenu* root = fSuper != NULL ? MenuAccess::Root(fSuper) : NULL;
	// A tree whose root is not a bar, such as a pop-up menu, has no window to fall back on.
	BWindow* window = root != NULL && dynamic_cast<BMenuBar*>(root) != NULL ? root->Window() : NULL;
	if (window == NULL)
		return B_BAD_PORT_ID;
	return BMessenger(window).SendMessage(&copy);
}

// Either pointer may be null. Outside a menu the label is measured in the default font.
void BMenuItem::GetContentSize(float* width, float* height)
{
	BFont font;
	if (fSuper != NULL)
		fSuper->GetFont(&font);
	font_height metrics;
	font.GetHeight(&metrics);
	if (width != NULL)
		*width = ceilf(font.StringWidth(fLabel));
	if (height != NULL)
		*height = ceilf(metrics.ascent + metrics.descent);
}

BPoint BMenuItem::ContentLocation() const
{
	if (fSuper == NULL)
		return BPoint(0, 0);
	BFont font;
	fSuper->GetFont(&font);
	font_height metrics;
	font.GetHeight(&metrics);
	// Centres the text's height in the frame. A frame from 0 to 19 covers 20 rows, so text 15 high
	// starts floor(5 / 2) = 2 rows down.
	float top = fFrame.top + floorf((fFrame.Height() + 1 - (metrics.ascent + metrics.descent)) / 2);
	float left = fSuper->Layout() == B_ITEMS_IN_ROW ? fFrame.left + kBarPadX : fFrame.left + kLabelLeft;
	return BPoint(left, top);
}

void BMenuItem::DrawContent()
{
	BMenu* menu = fSuper;
	BFont font;
	menu->GetFont(&font);
	font_height metrics;
	font.GetHeight(&metrics);
	BPoint where = ContentLocation();
	float room;
	if (menu->Layout() == B_ITEMS_IN_ROW)
		room = fFrame.right + 1 - kBarPadX - where.x;
	else {
		// For a column item from 0 to 199 this gives 200 - 10 - 20 = 170. A shortcut 40 wide
		// leaves 170 - 64 = 106, and a submenu takes 14 more.
		room = fFrame.right + 1 - kRightPad - where.x;
		char shortcut[32];
		_ShortcutText(shortcut, sizeof(shortcut));
		if (shortcut[0] != '\0')
			room -= font.StringWidth(shortcut) + kShortcutGap;
		if (fSubmenu != NULL)
			room -= kArrowWidth;
	}
	// The layout rounded the widths up; a fraction more never cuts a label.
	room += 1;
	if (menu->MaxContentWidth() > 0)
		room = std::min(room, menu->MaxContentWidth());
	std::string text = Truncated(font, fLabel, room);
	menu->DrawString(text.c_str(), BPoint(where.x, roundf(where.y + metrics.ascent)));
}

// The order matters: the highlight fills the frame and changes the high colour, so it comes before
// the text colour is set and before anything is drawn on top.
void BMenuItem::Draw()
{
	BMenu* menu = fSuper;
	if (menu == NULL || !fFrame.IsValid())
		return;
	bool enabled = IsEnabled();
	bool column = menu->Layout() != B_ITEMS_IN_ROW;
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	rgb_color selectedBackground = ui_color(B_MENU_SELECTED_BACKGROUND_COLOR);
	// A disabled item is highlighted if it has a submenu, otherwise not.
	bool highlighted = fSelected && (enabled || fSubmenu != NULL);
	rgb_color low = highlighted ? selectedBackground : background;

	menu->PushState();
	if (highlighted)
		Highlight(true);
	menu->SetLowColor(low);
	rgb_color text = highlighted ? ui_color(B_MENU_SELECTED_ITEM_TEXT_COLOR) : ui_color(B_MENU_ITEM_TEXT_COLOR);
	if (!enabled)
		text = DisabledText(low);
	menu->SetHighColor(text);

	BFont font;
	menu->GetFont(&font);
	font_height metrics;
	font.GetHeight(&metrics);
	float baseline = roundf(ContentLocation().y + metrics.ascent);

	if (column && fMarked) {
		// A check mark in the margin left of the label.
		float size = std::min(8.0f, fFrame.Height() - 6);
		float left = fFrame.left + 6;
		float bottom = baseline - 1;
		menu->SetPenSize(1.5);
		menu->StrokeLine(BPoint(left, bottom - size / 2), BPoint(left + size / 3, bottom));
		menu->StrokeLine(BPoint(left + size / 3, bottom), BPoint(left + size, bottom - size));
		menu->SetPenSize(1);
	}

	DrawContent();

	if (column) {
		float right = fFrame.right - kRightPad;
		if (fSubmenu != NULL) {
			float middle = floorf((fFrame.top + fFrame.bottom) / 2);
			float tip = fFrame.right - 6;
			menu->FillTriangle(BPoint(tip - 4, middle - 4), BPoint(tip, middle), BPoint(tip - 4, middle + 4));
			// The arrow spans 10 to 6 from the right edge, so a shortcut ending at 16 stays clear
			// of it.
			right = fFrame.right - kArrowWidth - 2;
		}
		char shortcut[32];
		_ShortcutText(shortcut, sizeof(shortcut));
		if (shortcut[0] != '\0') {
			// Shortcuts are paler than labels on the plain background; a disabled or highlighted
			// item keeps its text colour for both.
			if (enabled && !highlighted)
				menu->SetHighColor(tint_color(background, B_DARKEN_4_TINT));
			menu->DrawString(shortcut, BPoint(right - font.StringWidth(shortcut), baseline));
		}
	}
	menu->PopState();
}

void BMenuItem::Highlight(bool on)
{
	if (fSuper == NULL || !on)
		return;
	fSuper->SetHighColor(ui_color(B_MENU_SELECTED_BACKGROUND_COLOR));
	fSuper->FillRect(fFrame);
}

// #pragma mark - BSeparatorItem

BSeparatorItem::BSeparatorItem() : BMenuItem("", NULL)
{
	// The base method is named because this class's own SetEnabled does nothing.
	BMenuItem::SetEnabled(false);
}

BSeparatorItem::BSeparatorItem(BMessage* archive) : BMenuItem(archive)
{
	// Disabled whatever the archive says.
	BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem()
{}

BArchivable* BSeparatorItem::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BSeparatorItem"))
		return NULL;
	return new BSeparatorItem(archive);
}

status_t BSeparatorItem::Archive(BMessage* into, bool deep) const
{
	return BMenuItem::Archive(into, deep);
}

void BSeparatorItem::SetEnabled(bool)
{
	// A separator is never enabled.
}

void BSeparatorItem::GetContentSize(float* width, float* height)
{
	if (width != NULL)
		*width = 0;
	if (height != NULL)
		*height = 0;
}

void BSeparatorItem::Draw()
{
	BMenu* menu = Menu();
	if (menu == NULL || !Frame().IsValid())
		return;
	BRect frame = Frame();
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	menu->PushState();
	float middle = floorf((frame.top + frame.bottom) / 2);
	if (menu->Layout() == B_ITEMS_IN_ROW) {
		float center = floorf((frame.left + frame.right) / 2);
		menu->SetHighColor(tint_color(background, B_DARKEN_2_TINT));
		menu->StrokeLine(BPoint(center, frame.top + 3), BPoint(center, frame.bottom - 3));
		menu->SetHighColor(ui_color(B_SHINE_COLOR));
		menu->StrokeLine(BPoint(center + 1, frame.top + 3), BPoint(center + 1, frame.bottom - 3));
	} else {
		// A dark line with a light one beside it looks engraved. A frame from 0 to 7 has its
		// middle at 3, so the lines lie on 3 and 4.
		menu->SetHighColor(tint_color(background, B_DARKEN_2_TINT));
		menu->StrokeLine(BPoint(frame.left + 4, middle), BPoint(frame.right - 4, middle));
		menu->SetHighColor(ui_color(B_SHINE_COLOR));
		menu->StrokeLine(BPoint(frame.left + 4, middle + 1), BPoint(frame.right - 4, middle + 1));
	}
	menu->PopState();
}

// Room for a later minor version.
void BMenuItem::_ReservedMenuItem1()
{}
void BMenuItem::_ReservedMenuItem2()
{}
void BMenuItem::_ReservedMenuItem3()
{}

// Room for a later minor version.
void BSeparatorItem::_ReservedSeparatorItem1()
{}
void BSeparatorItem::_ReservedSeparatorItem2()
{}
void BSeparatorItem::_ReservedSeparatorItem3()
{}
