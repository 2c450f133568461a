/*
 * Keeps a menu's items in order, works out where each one goes, draws them and passes the user's
 * input on. DoLayout measures the items and writes their frames, which Draw and _ItemIndexAt then
 * rely on, so a change of items or font goes through _InvalidateLayout. The input handlers select
 * nothing themselves: while a valid tracker is set they send it events stamped with the session
 * number, and the selection is set through MenuAccess::Select. Adding and removing items also
 * keeps the window's shortcuts in step when the topmost menu is a BMenuBar. The MenuAccess
 * functions hand private state to other classes without checks of their own.
 */
#include <Menu.h>

#include <Font.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "interface/Accessibility.h"
#include "interface/FontPrivate.h"
#include "interface/InterfaceDefsPrivate.h"
#include "interface/MenuPrivate.h"
#include "interface/MenuWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using BPrivate::MenuWindow;

namespace {

// The size before scaling: with a font_scale() of 1.5 the menus use 18.
constexpr float kMenuFontSize = 12;
// Column layout: a one-pixel border, some room above the first item and
// below the last, the label after the mark's margin.
constexpr float kBorder = 1;
constexpr float kColumnPadY = 3;
constexpr float kItemPadY = 3;
constexpr float kLabelLeft = 20;
constexpr float kRightPad = 10;
// This gap is added only when some item has a shortcut, and the arrow's width only when some item
// has a submenu.
constexpr float kShortcutGap = 24;
constexpr float kArrowWidth = 14;
constexpr float kSeparatorHeight = 9;
constexpr float kMinColumnWidth = 60;
// Row layout.
constexpr float kBarLeft = 2;
constexpr float kBarPadX = 8;
constexpr float kBarPadY = 3;

// Classes derived from BSeparatorItem count too, and NULL gives false.
bool IsSeparator(const BMenuItem* item)
{
	return dynamic_cast<const BSeparatorItem*>(item) != NULL;
}

} // namespace

BMenu::BMenu(const char* name, menu_layout layout)
	: BView(BRect(0, 0, 0, 0), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
{
	// The frame starts out empty, so resizing to fit is on and DoLayout gives the menu its size.
	_InitMenu(layout, true);
	BFont font(be_plain_font);
	font.SetSize(kMenuFontSize * BPrivate::font_scale());
	// The base version is enough here: BMenu::SetFont would also invalidate the layout, which
	// _InitMenu has just marked as not valid.
	BView::SetFont(&font);
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout, bool resizeToFit)
	: BView(frame, name, resizingMode, flags)
{
	_InitMenu(layout, resizeToFit);
	BFont font(be_plain_font);
	font.SetSize(kMenuFontSize * BPrivate::font_scale());
	BView::SetFont(&font);
}

BMenu::BMenu(BMessage* archive) : BView(archive)
{
	int32 layout = B_ITEMS_IN_COLUMN;
	bool resizeToFit = true;
	if (archive != NULL) {
		archive->FindInt32("_layout", &layout);
		archive->FindBool("_rsize_to_fit", &resizeToFit);
	}
	// The number comes from the archive and may be anything, so one outside the enum's range, such
	// as 7, becomes a column before the cast below.
	if (layout < B_ITEMS_IN_ROW || layout > B_ITEMS_IN_MATRIX)
		layout = B_ITEMS_IN_COLUMN;
	_InitMenu(menu_layout(layout), resizeToFit);
	// The menu colours are only the defaults: archived colours stand.
	struct {
		const char* field;
		void (BView::*set)(rgb_color);
	} colours[] = {
		{"_color", &BView::SetViewColor}, {"_lcolor", &BView::SetLowColor}, {"_hcolor", &BView::SetHighColor}};
	// _InitMenu has just overwritten the colours that BView restored, so they are read from the
	// archive once more. The size is checked before the cast, so a shorter field is never read as
	// a whole rgb_color.
	for (const auto& colour : colours) {
		const void* data;
		ssize_t size;
		if (archive != NULL && archive->FindData(colour.field, B_RGB_COLOR_TYPE, &data, &size) == B_OK &&
			size == sizeof(rgb_color))
			(this->*colour.set)(*static_cast<const rgb_color*>(data));
	}
	// With this field in the archive the font stays as the BView constructor left it; otherwise
	// the menu gets the same default as a new one.
	if (archive == NULL || !archive->HasFloat("_fflt")) {
		BFont font(be_plain_font);
		font.SetSize(kMenuFontSize * BPrivate::font_scale());
		BView::SetFont(&font);
	}
	// Returning only now leaves a menu made without an archive fully set up, with the default
	// layout, colours and font.
	if (archive == NULL)
		return;

	bool flag = false;
	if (archive->FindBool("_disable", &flag) == B_OK)
		fEnabled = !flag;
	if (archive->FindBool("_radio", &flag) == B_OK)
		fRadioMode = flag;
	if (archive->FindBool("_dyn_label", &flag) == B_OK)
		fLabelFromMarked = flag;
	float maxWidth;
	// A NaN fails both comparisons and is dropped like a negative or huge value, which leaves the
	// 0 from _InitMenu, meaning no limit.
	if (archive->FindFloat("_maxwidth", &maxWidth) == B_OK && maxWidth >= 0 && maxWidth < 100000)
		fMaxContentWidth = maxWidth;

	BMessage itemArchive;
	for (int32 i = 0; archive->FindMessage("_items", i, &itemArchive) == B_OK; i++) {
		BArchivable* object = instantiate_object(&itemArchive);
		BMenuItem* item = dynamic_cast<BMenuItem*>(object);
		// The object is deleted through its first pointer, because item is NULL when the archive
		// held something other than a menu item. Once AddItem succeeds, the menu owns it.
		if (item == NULL || !AddItem(item))
			delete object;
	}
	// Marks came from the archive as they were; a radio menu keeps only the
	// first.
	if (fRadioMode) {
		bool seen = false;
		for (BMenuItem* item : fItems) {
			if (item->fMarked && seen)
				item->fMarked = false;
			seen = seen || item->fMarked;
		}
	}
}

// Shared by the constructors. A selection of -1 means no item, and a maximum content width of 0
// means no limit. It sets the three view colours as well, so whatever must survive has to be
// applied after it.
void BMenu::_InitMenu(menu_layout layout, bool resizeToFit)
{
	fSuperitem = NULL;
	fLayout = layout;
	fResizeToFit = resizeToFit;
	fEnabled = true;
	fRadioMode = false;
	fLabelFromMarked = false;
	fLayoutValid = false;
	fSelected = -1;
	fMaxContentWidth = 0;
	fSession = 0;
	SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_MENU_BACKGROUND_COLOR));
	SetHighColor(ui_color(B_MENU_ITEM_TEXT_COLOR));
}

BMenu::~BMenu()
{
	// An open menu is in its pop-up window; leave it before the items go.
	if (Window() != NULL)
		RemoveSelf();
	// The item that opened this menu may live on, so its pointer is cleared rather than left to a
	// deleted menu.
	if (fSuperitem != NULL) {
		fSuperitem->fSubmenu = NULL;
		fSuperitem = NULL;
	}
	// Each item is taken off the list and loses its link to the menu before it is deleted, so its
	// destructor cannot reach a menu that is half gone.
	while (!fItems.empty()) {
		BMenuItem* item = fItems.back();
		fItems.pop_back();
		item->fSuper = NULL;
		delete item;
	}
}

BArchivable* BMenu::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BMenu"))
		return NULL;
	return new BMenu(archive);
}

// Flags are written only when they differ from the defaults of _InitMenu, which the archive
// constructor falls back on when a field is absent. "_disable" holds the opposite of fEnabled.
status_t BMenu::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status != B_OK)
		return status;
	into->AddInt32("_layout", fLayout);
	into->AddBool("_rsize_to_fit", fResizeToFit);
	if (!fEnabled)
		into->AddBool("_disable", true);
	if (fRadioMode)
		into->AddBool("_radio", true);
	if (fLabelFromMarked)
		into->AddBool("_dyn_label", true);
	if (fMaxContentWidth > 0)
		into->AddFloat("_maxwidth", fMaxContentWidth);
	if (!deep)
		return B_OK;
	for (BMenuItem* item : fItems) {
		BMessage archive;
		// An item that fails to archive is left out, and the menu as a whole still reports B_OK.
		if (item->Archive(&archive, true) == B_OK)
			into->AddMessage("_items", &archive);
	}
	return B_OK;
}

void BMenu::AttachedToWindow()
{
	BView::AttachedToWindow();
	if (dynamic_cast<MenuWindow*>(Window()) != NULL) {
		// Open in its pop-up window: every pointer event of that window,
		// wherever the pointer is, goes to the tracker.
		SetEventMask(B_POINTER_EVENTS);
		MakeFocus(true);
	}
	// The window is known by now, so this lays the items out at once.
	_InvalidateLayout();
}

void BMenu::DetachedFromWindow()
{
	SetEventMask(0);
	BView::DetachedFromWindow();
}

BRect BMenu::_VisibleRect() const
{
	// An open menu taller than the screen is shown in part, scrolled.
	BRect bounds = Bounds();
	if (dynamic_cast<MenuWindow*>(Window()) == NULL || Parent() == NULL)
		return bounds;
	// The parent's bounds in the menu's own coordinates. With a parent 600 pixels tall and a menu
	// of 800 moved up by 100, rows 100 to 699 are visible.
	return bounds & ConvertFromParent(Parent()->Bounds());
}

void BMenu::_DrawBackground(BRect updateRect)
{
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	SetLowColor(background);
	FillRect(updateRect, B_SOLID_LOW);
	if (fLayout == B_ITEMS_IN_ROW)
		return;
	// The frame follows the visible part and not the full bounds, so a scrolled menu still has its
	// border on all four sides. Bevel lines lie one pixel in, and the dark outline goes on last.
	BRect bounds = _VisibleRect();
	SetHighColor(ui_color(B_SHINE_COLOR));
	StrokeLine(BPoint(bounds.left + 1, bounds.bottom - 1), BPoint(bounds.left + 1, bounds.top + 1));
	StrokeLine(BPoint(bounds.left + 1, bounds.top + 1), BPoint(bounds.right - 1, bounds.top + 1));
	SetHighColor(tint_color(background, B_DARKEN_1_TINT));
	StrokeLine(BPoint(bounds.right - 1, bounds.top + 2), BPoint(bounds.right - 1, bounds.bottom - 1));
	StrokeLine(BPoint(bounds.right - 1, bounds.bottom - 1), BPoint(bounds.left + 2, bounds.bottom - 1));
	SetHighColor(tint_color(background, B_DARKEN_4_TINT));
	StrokeRect(bounds);
}

void BMenu::Draw(BRect updateRect)
{
	// Item frames are stale until a layout has run, and both the test against updateRect and the
	// items' own drawing depend on them.
	if (!fLayoutValid)
		DoLayout();
	_DrawBackground(updateRect);
	for (BMenuItem* item : fItems) {
		if (item->fFrame.Intersects(updateRect))
			item->Draw();
	}
	// Over the items they cover: the arrows of the ends with more items.
	BRect visible = _VisibleRect();
	// A menu of 800 rows showing 100 to 699 gets both arrows: 100 is above 0, and 699 is below its
	// height of 799.
	if (visible.top > 0)
		_DrawScrollArrow(visible, B_UP_ARROW);
	if (visible.bottom < Frame().Height())
		_DrawScrollArrow(visible, B_DOWN_ARROW);
}

void BMenu::_DrawScrollArrow(BRect visible, char direction)
{
	// The inset keeps the strip clear of the border and bevel, two pixels on each side. Its inner
	// edge is then counted from the visible edge, so the items beneath are covered by the fill.
	BRect strip = visible.InsetByCopy(kBorder + 1, kBorder + 1);
	if (direction == B_UP_ARROW)
		strip.bottom = visible.top + BPrivate::kMenuScrollArrowHeight - 1;
	else
		strip.top = visible.bottom - BPrivate::kMenuScrollArrowHeight + 1;
	rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
	SetHighColor(background);
	FillRect(strip);
	SetHighColor(tint_color(background, B_DARKEN_2_TINT));
	float edge = direction == B_UP_ARROW ? strip.bottom : strip.top;
	StrokeLine(BPoint(strip.left + 3, edge), BPoint(strip.right - 3, edge));
	float middle = floorf((strip.left + strip.right) / 2);
	float center = floorf((strip.top + strip.bottom) / 2);
	// The triangle is centred in the strip: with a center of 8, the up arrow has its tip at 6 and
	// its base at 10, and the down arrow the reverse.
	float tip = direction == B_UP_ARROW ? center - 2 : center + 2;
	float base = direction == B_UP_ARROW ? center + 2 : center - 2;
	SetHighColor(ui_color(B_MENU_ITEM_TEXT_COLOR));
	FillTriangle(BPoint(middle - 4, base), BPoint(middle + 4, base), BPoint(middle, tip));
}

void BMenu::MouseDown(BPoint where)
{
	_Forward(BPrivate::kTrackMouseDown, where);
}

void BMenu::MouseUp(BPoint where)
{
	_Forward(BPrivate::kTrackMouseUp, where);
}

void BMenu::MouseMoved(BPoint where, uint32, const BMessage*)
{
	_Forward(BPrivate::kTrackMouseMoved, where);
}

void BMenu::KeyDown(const char* bytes, int32 numBytes)
{
	// Without a tracker the menu is an ordinary view, and the key takes BView's usual path.
	if (!fTracker.IsValid()) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	BMessage event = _TrackEvent(BPrivate::kTrackKeyDown);
	// The bytes come with a count, while AddString wants a terminated string, so they are copied
	// first. A negative count gives an empty string.
	event.AddString("bytes", std::string(bytes, size_t(std::max(numBytes, int32(0)))).c_str());
	BMessage* current = Window() != NULL ? Window()->CurrentMessage() : NULL;
	event.AddInt32("key", current != NULL ? current->GetInt32("key", 0) : 0);
	fTracker.SendMessage(&event);
}

// The session number is the one stored with the tracker, so the receiver can tell which session an
// event belongs to.
BMessage BMenu::_TrackEvent(uint32 kind) const
{
	BMessage event(BPrivate::B_MENU_TRACK_EVENT);
	event.AddInt32("kind", int32(kind));
	event.AddInt32("session", fSession);
	return event;
}

void BMenu::_Forward(uint32 kind, BPoint where)
{
	if (!fTracker.IsValid())
		return;
	// Buttons stay 0 when there is no current message or it has no such field.
	uint32 buttons = 0;
	BMessage* current = Window() != NULL ? Window()->CurrentMessage() : NULL;
	int32 pressed = 0;
	if (current != NULL && current->FindInt32("buttons", &pressed) == B_OK)
		buttons = uint32(pressed);
	BMessage event = _TrackEvent(kind);
	// Screen coordinates mean the same to the receiver wherever this menu lies and however far it
	// is scrolled.
	event.AddPoint("where", ConvertToScreen(where));
	event.AddInt32("buttons", int32(buttons));
	fTracker.SendMessage(&event);
}

void BMenu::MessageReceived(BMessage* message)
{
	// With a tracker the wheel event is used up here; otherwise it goes on to BView like other
	// messages.
	if (message->what == B_MOUSE_WHEEL_CHANGED && fTracker.IsValid()) {
		BMessage event = _TrackEvent(BPrivate::kTrackWheel);
		event.AddFloat("delta", message->GetFloat("be:wheel_delta_y", 0));
		fTracker.SendMessage(&event);
		return;
	}
	BView::MessageReceived(message);
}

void BMenu::SetFont(const BFont* font, uint32 mask)
{
	BView::SetFont(font, mask);
	_InvalidateLayout();
}

// This runs a real layout, so asking for the size also resizes a menu that has fResizeToFit set.
// With it off, the answer is simply the current size.
void BMenu::GetPreferredSize(float* width, float* height)
{
	DoLayout();
	BRect bounds = Bounds();
	if (width != NULL)
		*width = bounds.Width();
	if (height != NULL)
		*height = bounds.Height();
}

void BMenu::ResizeToPreferred()
{
	DoLayout();
}

// Measures the items with the current font and writes every frame, then resizes the menu if
// fResizeToFit is set. Any layout other than B_ITEMS_IN_ROW, the matrix included, is laid out as a
// column.
void BMenu::DoLayout()
{
	fLayoutValid = true;
	BFont font;
	GetFont(&font);
	font_height metrics;
	font.GetHeight(&metrics);
	float lineHeight = ceilf(metrics.ascent + metrics.descent);

	if (fLayout == B_ITEMS_IN_ROW) {
		float height = Bounds().Height();
		float x = kBarLeft;
		for (BMenuItem* item : fItems) {
			float width = 0;
			float contentHeight = 0;
			item->GetContentSize(&width, &contentHeight);
			// A label 30 wide takes 30 + 2 * 8 = 46 pixels. As the first item it covers 2 to 47,
			// since a BRect includes its right edge, and the next begins at 48.
			float itemWidth = IsSeparator(item) ? 8 : width + 2 * kBarPadX;
			item->fFrame = BRect(x, 0, x + itemWidth - 1, height);
			x += itemWidth;
		}
		if (fResizeToFit) {
			// A bar is as tall as the layouts were drawn with: the font's
			// height to the nearest pixel, and its padding. One that a
			// layout rescaled for a larger font made taller keeps that
			// height, so nothing shows between it and the views below.
			float wanted = roundf(metrics.ascent + metrics.descent) + 2 * kBarPadY;
			if (BPrivate::font_scale() != 1)
				wanted = std::max(wanted, Bounds().Height() + 1);
			// A BRect's height is one less than its rows: for 21 rows the view is resized to a
			// height of 20. The frames above were made with the old height, so their bottoms have
			// to follow.
			if (Bounds().Height() + 1 != wanted) {
				ResizeTo(Bounds().Width(), wanted - 1);
				for (BMenuItem* item : fItems)
					item->fFrame.bottom = wanted - 1;
			}
		}
		return;
	}

	// Columns take two passes: the widest label and shortcut must be known before any frame can be
	// written, as all items share one width.
	float labelWidth = 0;
	float shortcutWidth = 0;
	bool submenus = false;
	for (BMenuItem* item : fItems) {
		if (IsSeparator(item))
			continue;
		float width = 0;
		float height = 0;
		item->GetContentSize(&width, &height);
		labelWidth = std::max(labelWidth, width);
		char shortcut[32];
		item->_ShortcutText(shortcut, sizeof(shortcut));
		if (shortcut[0] != '\0')
			shortcutWidth = std::max(shortcutWidth, ceilf(font.StringWidth(shortcut)));
		submenus = submenus || item->Submenu() != NULL;
	}
	// The limit applies to the label alone; shortcut and arrow are added on top of it.
	if (fMaxContentWidth > 0)
		labelWidth = std::min(labelWidth, fMaxContentWidth);
	// The items sit inside the border and a pixel of bevel on each side.
	float width = 2 * (kBorder + 1) + kLabelLeft + labelWidth + kRightPad;
	// For a label 100 wide the sum so far is 4 + 20 + 100 + 10 = 134. A shortcut 30 wide makes it
	// 188, and a submenu anywhere in the menu makes it 202.
	if (shortcutWidth > 0)
		width += kShortcutGap + shortcutWidth;
	if (submenus)
		width += kArrowWidth;
	width = std::max(width, kMinColumnWidth);
	// A menu of a bar or a field is at least as wide as its title.
	if (fSuperitem != NULL && fSuperitem->Menu() != NULL && fSuperitem->Menu()->Layout() == B_ITEMS_IN_ROW)
		width = std::max(width, fSuperitem->Frame().Width() + 1);
	width = ceilf(width);

	float y = kBorder + kColumnPadY;
	for (BMenuItem* item : fItems) {
		float height = kSeparatorHeight;
		if (!IsSeparator(item)) {
			float contentWidth = 0;
			float contentHeight = 0;
			item->GetContentSize(&contentWidth, &contentHeight);
			height = std::max(lineHeight, ceilf(contentHeight)) + 2 * kItemPadY;
		}
		// At a width of 202 each item runs from 2 to 199, leaving two pixels on either side for
		// border and bevel.
		item->fFrame = BRect(kBorder + 1, y, width - kBorder - 2, y + height - 1);
		y += height;
	}
	// With a line height of 15, an item covers rows 4 to 24 and a separator after it 25 to 33, so
	// the menu is 34 + 3 + 1 = 38 rows tall.
	float height = y + kColumnPadY + kBorder;
	// An empty menu keeps the room of one line, 15 + 14 = 29 rows, instead of collapsing to its
	// padding.
	if (fItems.empty())
		height = lineHeight + 2 * (kItemPadY + kColumnPadY + kBorder);
	if (fResizeToFit)
		ResizeTo(width - 1, height - 1);
}

// The insets match where DoLayout starts and ends the items: a column of 202 by 38 pixels gives 2
// to 199 across and 4 to 33 down.
BRect BMenu::ItemsArea() const
{
	BRect bounds = Bounds();
	if (fLayout == B_ITEMS_IN_ROW)
		return bounds;
	bounds.InsetBy(kBorder + 1, kBorder + kColumnPadY);
	return bounds;
}

// Outside a window this only clears the flag, so filling a detached menu costs no layout per item.
// In a window each call lays out and redraws at once.
void BMenu::_InvalidateLayout()
{
	fLayoutValid = false;
	if (Window() != NULL) {
		DoLayout();
		Invalidate();
	}
	if (fSuperitem != NULL && fSuperitem->Menu() != NULL && fSuperitem->Menu()->Layout() == B_ITEMS_IN_ROW)
		return;
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

// On success the menu owns the item and deletes it in its destructor. On false nothing has changed
// and the item is still the caller's, as when it already sits in a menu or the index is out of
// range.
bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	if (item == NULL || item->fSuper != NULL || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fSuper = this;
	// The field is set directly, because SetEnabled would write the state back to the item and ask
	// for a redraw.
	if (item->fSubmenu != NULL)
		item->fSubmenu->fEnabled = item->fEnabled;
	// Keeps the selection on the same item: with item 2 selected, an insertion at 1 moves it to 3.
	if (fSelected >= index)
		fSelected++;
	if (item->fMarked)
		_ItemMarked(item);
	_RegisterShortcut(item, true);
	// The submenu's own shortcuts are looked up through its chain of parents, so the item must be
	// linked to this menu before this step.
	if (item->fSubmenu != NULL) {
		BMenu* root = _Root();
		if (root->Window() != NULL && dynamic_cast<BMenuBar*>(root) != NULL)
			item->fSubmenu->_RegisterShortcuts(root->Window(), true);
	}
	_InvalidateLayout();
	return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
	if (submenu == NULL || submenu->fSuperitem != NULL || index < 0 || index > CountItems())
		return false;
	BMenuItem* item = new BMenuItem(submenu);
	if (!AddItem(item, index)) {
		// Both links are cut before the item is deleted, so the submenu stays whole and with the
		// caller.
		item->fSubmenu = NULL;
		submenu->fSuperitem = NULL;
		delete item;
		return false;
	}
	return true;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem);
}

bool BMenu::RemoveItem(BMenuItem* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	return RemoveItem(index) != NULL;
}

// The item is handed back to the caller, who now owns it; its submenu stays attached to it.
BMenuItem* BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return NULL;
	BMenuItem* item = fItems[size_t(index)];
	// Shortcuts go first, while the item is still linked in. Afterwards _Root, starting from the
	// submenu, would no longer reach the bar, and its shortcuts would stay in the window.
	_RegisterShortcut(item, false);
	if (item->fSubmenu != NULL) {
		BMenu* root = _Root();
		if (root->Window() != NULL && dynamic_cast<BMenuBar*>(root) != NULL)
			item->fSubmenu->_RegisterShortcuts(root->Window(), false);
	}
	fItems.erase(fItems.begin() + index);
	item->fSuper = NULL;
	item->fSelected = false;
	// Removing the selected item clears the selection; removing an earlier one shifts it, so 3
	// becomes 2 when item 1 goes.
	if (fSelected == index)
		fSelected = -1;
	else if (fSelected > index)
		fSelected--;
	_InvalidateLayout();
	return item;
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	if (index < 0 || count < 0 || index + count > CountItems())
		return false;
	for (int32 i = 0; i < count; i++) {
		// Later items move down after each removal, so the same index is used every time: index 2
		// with a count of 3 takes out items 2, 3 and 4. Without deleteItems the caller must
		// already hold the pointers.
		BMenuItem* item = RemoveItem(index);
		if (deleteItems)
			delete item;
	}
	return true;
}

bool BMenu::RemoveItem(BMenu* submenu)
{
	int32 index = IndexOf(submenu);
	if (index < 0)
		return false;
	BMenuItem* item = RemoveItem(index);
	// Only the item that carried the submenu is deleted. The submenu is unlinked first and returns
	// to the caller.
	item->fSubmenu = NULL;
	submenu->fSuperitem = NULL;
	delete item;
	return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return NULL;
	return fItems[size_t(index)];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item != NULL ? item->Submenu() : NULL;
}

int32 BMenu::CountItems() const
{
	return int32(fItems.size());
}

int32 BMenu::IndexOf(BMenuItem* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found == fItems.end() || item == NULL ? -1 : int32(found - fItems.begin());
}

int32 BMenu::IndexOf(BMenu* submenu) const
{
	if (submenu == NULL)
		return -1;
	for (size_t i = 0; i < fItems.size(); i++) {
		if (fItems[i]->Submenu() == submenu)
			return int32(i);
	}
	return -1;
}

// Searches depth first: an item is tested before its submenu, and the whole submenu before the
// next item. Separators never match.
BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == NULL)
		return NULL;
	for (BMenuItem* item : fItems) {
		if (strcmp(item->Label(), label) == 0 && !IsSeparator(item))
			return item;
		if (item->Submenu() != NULL) {
			BMenuItem* found = item->Submenu()->FindItem(label);
			if (found != NULL)
				return found;
		}
	}
	return NULL;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		// Items without a message are passed over, so the command they report cannot match by
		// accident.
		if (item->Message() != NULL && item->Command() == command)
			return item;
		if (item->Submenu() != NULL) {
			BMenuItem* found = item->Submenu()->FindItem(command);
			if (found != NULL)
				return found;
		}
	}
	return NULL;
}

BMenuItem* BMenu::FindMarked()
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return NULL;
}

int32 BMenu::FindMarkedIndex()
{
	// With nothing marked, FindMarked gives NULL, which IndexOf turns into -1.
	return IndexOf(FindMarked());
}

// A failure does not stop the loop: the remaining items still get the target, and the last error
// is returned. Items inside submenus are not touched.
status_t BMenu::SetTargetForItems(BHandler* target)
{
	status_t result = B_OK;
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(target);
		if (status != B_OK)
			result = status;
	}
	return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
	status_t result = B_OK;
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(messenger);
		if (status != B_OK)
			result = status;
	}
	return result;
}

void BMenu::SetEnabled(bool enabled)
{
	if (fEnabled == enabled)
		return;
	fEnabled = enabled;
	// The item that opens this menu carries the same state and is redrawn in its own menu,
	// provided it has a frame yet.
	if (fSuperitem != NULL) {
		fSuperitem->fEnabled = enabled;
		if (fSuperitem->Menu() != NULL && fSuperitem->Frame().IsValid())
			fSuperitem->Menu()->Invalidate(fSuperitem->Frame());
	}
	Invalidate();
}

// A menu counts as enabled only if every menu above it is enabled too.
bool BMenu::IsEnabled() const
{
	if (!fEnabled)
		return false;
	BMenu* super = Supermenu();
	return super == NULL || super->IsEnabled();
}

// A label taken from the marked item relies on there being a single mark, so turning radio mode
// off ends it, and SetLabelFromMarked turns radio mode on.
void BMenu::SetRadioMode(bool flag)
{
	fRadioMode = flag;
	if (!flag)
		fLabelFromMarked = false;
}

void BMenu::SetLabelFromMarked(bool flag)
{
	fLabelFromMarked = flag;
	if (flag)
		fRadioMode = true;
	_UpdateSuperitemLabel();
}

void BMenu::SetMaxContentWidth(float width)
{
	// Infinity, NaN, zero and negative widths all become 0, which DoLayout takes as no limit.
	fMaxContentWidth = std::isfinite(width) && width > 0 ? width : 0;
	_InvalidateLayout();
}

BMenu* BMenu::Supermenu() const
{
	return fSuperitem != NULL ? fSuperitem->Menu() : NULL;
}

BMenuItem* BMenu::SelectedItem() const
{
	return ItemAt(fSelected);
}

void BMenu::_ItemMarked(BMenuItem* item)
{
	if (item->IsMarked() && fRadioMode) {
		for (BMenuItem* other : fItems) {
			if (other != item && other->fMarked) {
				other->fMarked = false;
				if (other->fFrame.IsValid())
					Invalidate(other->fFrame);
			}
		}
	}
	// Runs for an unmarked item as well, since the label may then have to fall back to the menu's
	// name.
	_UpdateSuperitemLabel();
}

void BMenu::_UpdateSuperitemLabel()
{
	if (!fLabelFromMarked || fSuperitem == NULL)
		return;
	BMenuItem* marked = FindMarked();
	fSuperitem->SetLabel(marked != NULL ? marked->Label() : Name());
}

BMenu* BMenu::_Root() const
{
	const BMenu* menu = this;
	while (menu->Supermenu() != NULL)
		menu = menu->Supermenu();
	return const_cast<BMenu*>(menu);
}

// Does nothing unless the topmost menu is a BMenuBar in a window, so items of a free-standing
// pop-up menu register no shortcuts.
void BMenu::_RegisterShortcut(BMenuItem* item, bool add)
{
	if (item == NULL || item->fShortcut == 0)
		return;
	BMenu* root = _Root();
	BWindow* window = root->Window();
	if (window == NULL || dynamic_cast<BMenuBar*>(root) == NULL)
		return;
	// The cast keeps a byte above 127 from turning negative where char is signed. Adding and
	// removing compute key and modifiers alike, so a removal finds what was added.
	uint32 key = BPrivate::shortcut_key(uint8(item->fShortcut));
	uint32 modifiers = BPrivate::shortcut_modifiers(item->fModifiers);
	if (!add) {
		window->RemoveShortcut(key, modifiers);
		return;
	}
	// The bar looks the item up when the key comes, so that a disabled
	// item or one removed meanwhile does nothing.
	BMessage* message = new BMessage(BPrivate::B_MENU_SHORTCUT);
	message->AddInt32("key", int32(key));
	message->AddInt32("modifiers", int32(modifiers));
	window->AddShortcut(key, modifiers, message, root);
}

// The window passed in only decides whether to run at all; _RegisterShortcut finds the window
// itself through _Root, so the bar must still be attached when shortcuts are removed.
void BMenu::_RegisterShortcuts(BWindow* window, bool add)
{
	if (window == NULL)
		return;
	for (BMenuItem* item : fItems) {
		_RegisterShortcut(item, add);
		if (item->Submenu() != NULL)
			item->Submenu()->_RegisterShortcuts(window, add);
	}
}

// Takes a point in the menu's own coordinates and needs frames from a current layout. Separators
// are found like other items, and a point outside every item gives -1.
int32 BMenu::_ItemIndexAt(BPoint where) const
{
	for (size_t i = 0; i < fItems.size(); i++) {
		if (fItems[i]->fFrame.Contains(where))
			return int32(i);
	}
	return -1;
}

void BMenu::_Select(int32 index)
{
	if (index == fSelected)
		return;
	BMenuItem* old = ItemAt(fSelected);
	if (old != NULL) {
		old->fSelected = false;
		Invalidate(old->fFrame);
	}
	// An index without an item, such as -1, clears the selection. fSelected and the items' own
	// flags change together here, and both old and new frames are redrawn.
	fSelected = ItemAt(index) != NULL ? index : -1;
	BMenuItem* item = ItemAt(fSelected);
	if (item != NULL) {
		item->fSelected = true;
		Invalidate(item->fFrame);
	}
	B_ACCESSIBILITY_NOTIFY(menuSelected, this, item);
}

// Clears any selection left from before without redrawing or notifying, then sizes the menu to its
// items. fResizeToFit stays on afterwards.
void BMenu::_PrepareToOpen()
{
	for (BMenuItem* item : fItems)
		item->fSelected = false;
	fSelected = -1;
	fResizeToFit = true;
	DoLayout();
}

namespace BPrivate {

// This is the live list and not a copy: adding or removing items while walking it invalidates the
// iterators.
const std::vector<BMenuItem*>& MenuAccess::Items(const BMenu* menu)
{
	return menu->fItems;
}

// Changes the field alone; the frames stay as they were until the next layout.
void MenuAccess::SetLayout(BMenu* menu, menu_layout layout)
{
	menu->fLayout = layout;
}

bool MenuAccess::ResizesToFit(const BMenu* menu)
{
	return menu->fResizeToFit;
}

void MenuAccess::SetResizeToFit(BMenu* menu, bool resizeToFit)
{
	menu->fResizeToFit = resizeToFit;
}

bool MenuAccess::IsLaidOut(const BMenu* menu)
{
	return menu->fLayoutValid;
}

// Marks the layout as valid without computing it, so the caller must have placed the items
// already, or Draw will use old frames.
void MenuAccess::SetLaidOut(BMenu* menu)
{
	menu->fLayoutValid = true;
}

void MenuAccess::InvalidateLayout(BMenu* menu)
{
	menu->_InvalidateLayout();
}

void MenuAccess::DoLayout(BMenu* menu)
{
	menu->DoLayout();
}

void MenuAccess::RegisterShortcuts(BMenu* menu, BWindow* window, bool add)
{
	menu->_RegisterShortcuts(window, add);
}

void MenuAccess::RegisterShortcut(BMenu* menu, BMenuItem* item, bool add)
{
	menu->_RegisterShortcut(item, add);
}

int32 MenuAccess::ItemIndexAt(const BMenu* menu, BPoint where)
{
	return menu->_ItemIndexAt(where);
}

// Sets only the menu's side of the link; the item's fSubmenu is left to the caller.
void MenuAccess::SetSuperitem(BMenu* menu, BMenuItem* item)
{
	menu->fSuperitem = item;
}

void MenuAccess::UpdateSuperitemLabel(BMenu* menu)
{
	menu->_UpdateSuperitemLabel();
}

bool MenuAccess::IsEnabledItself(const BMenu* menu)
{
	return menu->fEnabled;
}

// Unlike SetEnabled, this neither updates the superitem nor redraws, and IsEnabledItself likewise
// ignores the menus above.
void MenuAccess::SetEnabledItself(BMenu* menu, bool enabled)
{
	menu->fEnabled = enabled;
}

void MenuAccess::ItemMarked(BMenu* menu, BMenuItem* item)
{
	menu->_ItemMarked(item);
}

BMenu* MenuAccess::Root(const BMenu* menu)
{
	return menu->_Root();
}

int32 MenuAccess::Selected(const BMenu* menu)
{
	return menu->fSelected;
}

void MenuAccess::Select(BMenu* menu, int32 index)
{
	menu->_Select(index);
}

void MenuAccess::PrepareToOpen(BMenu* menu)
{
	menu->_PrepareToOpen();
}

BMessenger MenuAccess::Tracker(const BMenu* menu)
{
	return menu->fTracker;
}

// Tracker and session are set together, because _TrackEvent stamps each event with the session. A
// messenger that is not valid stops the forwarding of input.
void MenuAccess::SetTracker(BMenu* menu, BMessenger tracker, int32 session)
{
	menu->fTracker = tracker;
	menu->fSession = session;
}

BMessage MenuAccess::TrackEvent(const BMenu* menu, uint32 kind)
{
	return menu->_TrackEvent(kind);
}

} // namespace BPrivate

// Room for a later minor version.
void BMenu::_ReservedMenu1()
{}
void BMenu::_ReservedMenu2()
{}
void BMenu::_ReservedMenu3()
{}
