/*
 * Runs a session of open menus, from the press or key that opens the first to the choice or cancel
 * that closes them. fLevels is the stack of open menus: level 0 is the bar or the pop-up, and each
 * further level is the submenu of the item selected below it. StartBar or StartPopUp begins a
 * session, HandleEvent passes on events that carry its number, and HandlePointer and HandleKey
 * move the selection and open or close levels. _End tears it all down, then marks and invokes the
 * chosen item and calls fDone. Apart from a bar, each level has its own window, which is locked
 * before its menu is touched.
 */
#include "interface/MenuTracker.h"

#include "interface/Accessibility.h"
#include "interface/InterfaceDefsPrivate.h"
#include "interface/MenuPrivate.h"
#include "interface/WindowPrivate.h"

#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <MessageRunner.h>

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

// A release this soon after a menu opened, away from any item, leaves the
// menu open: it was a click, not a drag.
constexpr bigtime_t kStickyDelay = 300000;
// While the pointer rests on a scroll arrow the menu scrolls an item a
// tick, faster the longer it rests there; a wheel notch scrolls three.
constexpr bigtime_t kScrollInterval = 40000;
constexpr bigtime_t kScrollSpeedUp = 500000;
// Reached after one and a half seconds on the arrow.
constexpr float kMostItemsPerTick = 4;
constexpr float kItemsPerNotch = 3;
// The scroll step of a menu without items that have a height.
constexpr float kDefaultScrollStep = 20;

} // namespace

MenuTracker::MenuTracker(BMenu* root, BHandler* host)
	: fRoot(root),
	  fHost(host),
	  fRootIsBar(dynamic_cast<BMenuBar*>(root) != NULL),
	  fTracking(false),
	  fButtonDown(false),
	  fSticky(false),
	  fInvokes(true),
	  fMenusBegan(false),
	  fByKeyboard(false),
	  fOpeningPress(false),
	  fOpenTime(0),
	  fSession(0),
	  fPointerButtons(0),
	  fScrollRunner(NULL),
	  fScrollLevel(-1),
	  fScrollDirection(0),
	  fScrollStart(0)
{}

// The hook is cleared first so that ending the session does not call back while the tracker is
// being destroyed.
MenuTracker::~MenuTracker()
{
	if (fTracking) {
		fDone = nullptr;
		Cancel();
	}
	_StopScrolling();
}

bool MenuTracker::IsTracking(const BMenuBar* bar)
{
	return bar != NULL && bar->fTracker != NULL && bar->fTracker->IsTracking();
}

// Does nothing unless the root is a bar, no session is running and the item can be selected.
// Without a held button the start counts as coming from the keyboard, and the menus are sticky:
// they stay open with no button down.
void MenuTracker::StartBar(int32 index, bool buttonDown)
{
	if (!fRootIsBar || fTracking)
		return;
	BMenuItem* item = fRoot->ItemAt(index);
	if (!_Selectable(item))
		return;
	fTracking = true;
	// Events still queued from an earlier session carry an older number and are dropped by
	// HandleEvent.
	fSession++;
	fButtonDown = buttonDown;
	fSticky = !buttonDown;
	fByKeyboard = !buttonDown;
	fOpeningPress = buttonDown;
	fOpenTime = system_time();

	BWindow* window = fRoot->Window();
	// Just the window's key menu bar announces its menus. fMenusBegan records it, so that _End
	// calls MenusEnded for this start and not for others.
	if (window != NULL && window->KeyMenuBar() == fRoot) {
		fMenusBegan = true;
		window->MenusBeginning();
	}
	// MenusBeginning may have changed the items; look again.
	MenuAccess::DoLayout(fRoot);
	fLevels.clear();
	BRect frame = fRoot->ConvertToScreen(fRoot->Bounds());
	// A bar has no window of its own here, and the null marks that for _Select, _CloseAbove and
	// _MostScroll.
	fLevels.push_back(Level{fRoot, NULL, frame.LeftTop(), frame, 0, frame.Height() + 1});
	// The bar has to see the pointer outside its bounds while its menus are open; _End clears the
	// mask again.
	fRoot->SetEventMask(B_POINTER_EVENTS);
	// The session is already announced, so it has to be ended properly and not just left.
	if (!_Selectable(fRoot->ItemAt(index))) {
		_End(NULL);
		return;
	}
	_Select(0, index);
	_OpenSubmenu(0);
	// A field's menu opens on its marked item, where Up and Down go on from.
	if (_RootIsField() && fLevels.size() > 1) {
		int32 marked = fLevels[1].menu->FindMarkedIndex();
		// With no marked item the index is negative, ItemAt finds nothing and no item is selected.
		if (_Selectable(fLevels[1].menu->ItemAt(marked))) {
			_Select(1, marked);
			_ScrollIntoView(1, marked);
		}
	}
}

// openAnyway keeps the menu open after the release even though the button is down now.
void MenuTracker::StartPopUp(BPoint screenWhere, bool buttonDown, bool openAnyway)
{
	if (fTracking)
		return;
	fTracking = true;
	fSession++;
	fButtonDown = buttonDown;
	fSticky = openAnyway || !buttonDown;
	fByKeyboard = false;
	fOpeningPress = buttonDown;
	fOpenTime = system_time();
	// A release close to this point belongs to the press that opened the menu.
	fOpenPoint = screenWhere;
	fLevels.clear();
	// From the window the program is at: the point is no more than a point
	// of it.
	BRect ownerFrame;
	DisplayPopupPlacement rules;
	rules.adjustments = DisplayPopupPlacement::kFlipY | DisplayPopupPlacement::kSlideX |
		DisplayPopupPlacement::kSlideY | DisplayPopupPlacement::kResizeY;
	// The bottom lies one above the top, so the anchor covers no rows: at y 100 it runs from 100
	// to 99.
	BRect point(screenWhere.x, screenWhere.y, screenWhere.x, screenWhere.y - 1);
	Placement placement = _PlaceMenu(fRoot, NULL, BPoint(0, 0), point, rules);
	DisplayHandle owner = WindowAccess::DialogOwner(NULL, &ownerFrame);
	if (owner != kNoWindow) {
		// The frame was computed in screen coordinates and stays so. The rules handed to the
		// window need the anchor relative to its new parent.
		placement.rules.parent = owner;
		placement.rules.anchor = point.OffsetByCopy(-ownerFrame.left, -ownerFrame.top);
	}
	_OpenMenu(fRoot, placement, placement.rules);
}

void MenuTracker::HandleEvent(const BMessage* event)
{
	int32 session = 0;
	// Filters out late events: those without a session number, from a finished session, or
	// arriving when nothing is tracked.
	if (!fTracking || event->FindInt32("session", &session) != B_OK || session != fSession)
		return;
	int32 kind = 0;
	event->FindInt32("kind", &kind);
	switch (kind) {
		case kTrackKeyDown: {
			const char* bytes = NULL;
			if (event->FindString("bytes", &bytes) == B_OK && bytes != NULL)
				HandleKey(bytes, event->GetInt32("key", 0));
			return;
		}
		case kTrackWheel: {
			float delta = 0;
			// An infinite or undefined delta would spoil the scroll position.
			if (event->FindFloat("delta", &delta) != B_OK || !std::isfinite(delta) || fLevels.empty())
				return;
			// Away from the menus, the wheel scrolls the deepest one.
			int32 level = _LevelAt(fPointer);
			bool underPointer = level >= 0;
			if (!underPointer)
				level = int32(fLevels.size()) - 1;
			_ScrollItems(level, delta * kItemsPerNotch);
			// What is under the pointer now is selected.
			if (underPointer)
				HandlePointer(kTrackMouseMoved, fPointer, fPointerButtons);
			return;
		}
		case kTrackScrollTick:
			_ScrollTick();
			return;
		case kTrackPlaced: {
			void* window = NULL;
			BRect frame;
			if (event->FindPointer("window", &window) != B_OK || event->FindRect("frame", &frame) != B_OK)
				return;
			// The window may have ended up elsewhere than requested, and hit testing relies on
			// these frames. The pointer is just compared, so a message about a window already
			// closed matches nothing.
			for (Level& level : fLevels) {
				if (level.window == window) {
					level.origin = frame.LeftTop();
					level.frame = frame;
				}
			}
			return;
		}
		default:
			break;
	}
	// The remaining kinds are pointer events and mean nothing without a position.
	BPoint where;
	if (event->FindPoint("where", &where) != B_OK)
		return;
	int32 buttons = 0;
	event->FindInt32("buttons", &buttons);
	HandlePointer(uint32(kind), where, uint32(buttons));
}

// Finds the level, item and arrow under the pointer once, then acts by kind. The position is kept
// for scroll ticks and wheel events, which replay it as a move.
void MenuTracker::HandlePointer(uint32 kind, BPoint where, uint32 buttons)
{
	if (!fTracking || fLevels.empty())
		return;
	fPointer = where;
	fPointerButtons = buttons;
	int32 level = _LevelAt(where);
	bool onBar = level == 0 && fRootIsBar;
	int32 index = level >= 0 ? _ItemAt(level, where) : -1;
	int32 arrow = level >= 0 ? _ArrowAt(level, where) : 0;
	// Done for each kind of event, so scrolling stops as soon as the pointer leaves the arrow.
	_TrackArrow(level, arrow);

	switch (kind) {
		case kTrackMouseMoved: {
			if (level < 0) {
				// Off every menu: the deepest one shows nothing selected
				// unless its selection has its submenu open.
				int32 deepest = int32(fLevels.size()) - 1;
				if (!(deepest == 0 && fRootIsBar))
					_Select(deepest, -1);
				break;
			}
			if (onBar) {
				// Passing over another title switches menus if one is open or the button is held;
				// otherwise hovering changes nothing.
				if (index >= 0 && index != _Selected(0) && (fLevels.size() > 1 || fButtonDown || buttons != 0) &&
					_Selectable(fRoot->ItemAt(index))) {
					// The old menus have to close first, since _OpenSubmenu opens just from the
					// deepest level.
					_CloseAbove(0);
					_Select(0, index);
					_OpenSubmenu(0);
				}
				break;
			}
			// Staying on the selected item keeps its submenu open. Coming back to it from the
			// submenu does too.
			if (index == _Selected(level) && index >= 0)
				break;
			_CloseAbove(level);
			BMenuItem* item = fLevels[size_t(level)].menu->ItemAt(index);
			// Between items, or over an arrow, a disabled item or a separator, nothing is
			// selected.
			_Select(level, _Selectable(item) ? index : -1);
			if (_Selectable(item) && item->Submenu() != NULL)
				_OpenSubmenu(level);
			break;
		}

		case kTrackMouseDown:
			fButtonDown = true;
			// This is a new press, so its release may pick an item.
			fOpeningPress = false;
			if (level < 0) {
				Cancel();
				break;
			}
			if (onBar) {
				if (index < 0) {
					Cancel();
				} else if (index == _Selected(0)) {
					// A second click on the open title closes it.
					if (fSticky)
						Cancel();
				} else if (_Selectable(fRoot->ItemAt(index))) {
					_CloseAbove(0);
					_Select(0, index);
					_OpenSubmenu(0);
					// The button is down again, so a drag off the menus and a release there closes
					// them, unless the session has just begun.
					fSticky = false;
				}
				break;
			}
			// A press on an arrow scrolls one item at once, without waiting for the next tick.
			if (arrow != 0)
				_ScrollItems(level, float(arrow));
			// From here a press acts like a move: it selects the item and opens its submenu.
			HandlePointer(kTrackMouseMoved, where, buttons);
			break;

		case kTrackMouseUp: {
			fButtonDown = false;
			bool soon = system_time() - fOpenTime < kStickyDelay;
			// Released away from the menus, a sticky session or one opened moments ago stays open;
			// a longer drag cancels.
			if (level < 0) {
				if (fSticky || soon)
					fSticky = true;
				else
					Cancel();
				break;
			}
			// A field's menu opens over the field: the release of the click
			// that opened it picks nothing.
			bool opening = fOpeningPress;
			fOpeningPress = false;
			// Nor does the release of the press that opened a pop-up under
			// the pointer, where it went down.
			bool unmoved = !fRootIsBar && fabsf(where.x - fOpenPoint.x) <= kClickDistance &&
				fabsf(where.y - fOpenPoint.y) <= kClickDistance;
			// On a bar, or when the release ends the opening click, nothing is picked and the menu
			// stays open without the button.
			if (onBar || (opening && soon && _RootIsField()) || (opening && unmoved)) {
				fSticky = true;
				break;
			}
			BMenuItem* item = fLevels[size_t(level)].menu->ItemAt(index);
			// Choosing runs the hook, after which the tracker may be gone, so no member is used
			// after it. A separator, a disabled item or one with a submenu leaves the menus open.
			if (_Selectable(item) && item->Submenu() == NULL)
				_Choose(item);
			else
				fSticky = true;
			break;
		}

		default:
			break;
	}
}

// The first byte picks the action, and keys act on the deepest open level. Function keys share one
// byte, so key tells them apart.
void MenuTracker::HandleKey(const char* bytes, int32 key)
{
	if (!fTracking || fLevels.empty() || bytes == NULL)
		return;
	int32 deepest = int32(fLevels.size()) - 1;
	bool barOnly = deepest == 0 && fRootIsBar;
	// Left and Right go from title to title of a bar; a field has one.
	bool titles = fRootIsBar && !_RootIsField();
	// A bar's menus start at level 1; a pop-up menu is level 0.
	int32 firstMenu = fRootIsBar ? 1 : 0;
	switch (bytes[0]) {
		case B_ESCAPE:
			// Closes one step at a time. With a bar menu and its submenu open from the keyboard,
			// the first Escape closes the submenu, the second returns to the title and the third
			// ends the session. A bar menu opened by the mouse skips the middle step.
			if (deepest > firstMenu)
				_CloseAbove(deepest - 1);
			else if (deepest == firstMenu && titles && fByKeyboard)
				_CloseAbove(0);
			else
				Cancel();
			break;
		case B_FUNCTION_KEY:
			if (key == B_F10_KEY)
				Cancel();
			break;
		case B_DOWN_ARROW:
		case B_UP_ARROW:
			// With just the bar active, both arrows open the menu and select its first usable
			// item.
			if (barOnly) {
				_OpenSubmenu(0);
				if (fLevels.size() > 1)
					_MoveSelection(1, 1);
			} else
				_MoveSelection(deepest, bytes[0] == B_DOWN_ARROW ? 1 : -1);
			break;
		case B_HOME:
		case B_END:
			if (!barOnly)
				_SelectEnd(deepest, bytes[0] == B_HOME ? 1 : -1);
			break;
		case B_RIGHT_ARROW: {
			// With the bar alone the item counts as none, so Right goes on to the next title.
			BMenuItem* item = barOnly ? NULL : fLevels[size_t(deepest)].menu->ItemAt(_Selected(deepest));
			if (item != NULL && item->Submenu() != NULL && _Selectable(item)) {
				_OpenSubmenu(deepest);
				// If the submenu did not open, this level does not exist and the call does
				// nothing.
				_MoveSelection(deepest + 1, 1);
			} else if (titles) {
				// Closing comes first, so the next title's menu can open from level 0.
				_CloseAbove(0);
				_MoveSelection(0, 1);
				_OpenSubmenu(0);
			}
			break;
		}
		case B_LEFT_ARROW:
			if (deepest > firstMenu)
				_CloseAbove(deepest - 1);
			else if (titles) {
				_CloseAbove(0);
				_MoveSelection(0, -1);
				_OpenSubmenu(0);
			}
			break;
		case B_ENTER:
		case B_SPACE: {
			BMenuItem* item = fLevels[size_t(deepest)].menu->ItemAt(_Selected(deepest));
			// Also true when nothing is selected, so Enter then does nothing and leaves the menus
			// open.
			if (!_Selectable(item))
				break;
			if (item->Submenu() == NULL && !barOnly)
				_Choose(item);
			else {
				_OpenSubmenu(deepest);
				_MoveSelection(deepest + 1, 1);
			}
			break;
		}
		default:
			break;
	}
}

// Ends the session without a choice, which the hook sees as null. Calling it when nothing is
// tracked is harmless.
void MenuTracker::Cancel()
{
	if (fTracking)
		_End(NULL);
}

// Searches from the deepest level, because a submenu overlaps the edge of its parent and lies on
// top of it.
int32 MenuTracker::_LevelAt(BPoint where) const
{
	for (int32 i = int32(fLevels.size()) - 1; i >= 0; i--) {
		if (fLevels[size_t(i)].frame.Contains(where))
			return i;
	}
	return -1;
}

int32 MenuTracker::_ItemAt(int32 level, BPoint where) const
{
	if (_ArrowAt(level, where) != 0)
		return -1;
	const Level& entry = fLevels[size_t(level)];
	// Turns a screen point into menu coordinates. With the origin at (100, 50) and a scroll of 40,
	// the point (110, 75) becomes (10, 65).
	return MenuAccess::ItemIndexAt(entry.menu, where - entry.origin + BPoint(0, entry.scroll));
}

// Gives -1 for the upper arrow, 1 for the lower and 0 for neither. An arrow exists just while
// there is more to see in its direction, so at the top the first rows belong to items.
int32 MenuTracker::_ArrowAt(int32 level, BPoint where) const
{
	const Level& entry = fLevels[size_t(level)];
	float most = _MostScroll(entry);
	if (most <= 0 || !entry.frame.Contains(where))
		return 0;
	float y = where.y - entry.frame.top;
	if (entry.scroll > 0 && y < kMenuScrollArrowHeight)
		return -1;
	if (entry.scroll < most && y > entry.frame.Height() - kMenuScrollArrowHeight)
		return 1;
	return 0;
}

// An index of -1 clears the selection. A menu in its own window is changed under that window's
// lock; if the lock fails the selection stays as it was.
void MenuTracker::_Select(int32 level, int32 index)
{
	if (level < 0 || level >= int32(fLevels.size()))
		return;
	Level& entry = fLevels[size_t(level)];
	if (entry.window == NULL) {
		MenuAccess::Select(entry.menu, index);
		return;
	}
	if (!entry.window->Lock())
		return;
	MenuAccess::Select(entry.menu, index);
	entry.window->Unlock();
}

int32 MenuTracker::_Selected(int32 level) const
{
	if (level < 0 || level >= int32(fLevels.size()))
		return -1;
	return MenuAccess::Selected(fLevels[size_t(level)].menu);
}

bool MenuTracker::_Selectable(BMenuItem* item) const
{
	return item != NULL && !item->_IsSeparator() && item->IsEnabled();
}

bool MenuTracker::_RootIsField() const
{
	BMenuBar* bar = dynamic_cast<BMenuBar*>(fRoot);
	return bar != NULL && bar->fFieldBar;
}

// Opens the submenu of the level's selected item. It does nothing if a deeper level is open, the
// item is unusable or the submenu is already in a window, so callers that go on check for the new
// level.
void MenuTracker::_OpenSubmenu(int32 level)
{
	if (level < 0 || level >= int32(fLevels.size()) || level + 1 < int32(fLevels.size()))
		return;
	Level& entry = fLevels[size_t(level)];
	BMenuItem* item = entry.menu->ItemAt(MenuAccess::Selected(entry.menu));
	if (!_Selectable(item) || item->Submenu() == NULL || item->Submenu()->Window() != NULL)
		return;
	// Takes item frames to the screen. An item at 60 in a menu at 100 scrolled by 40 appears at
	// 120.
	BPoint offset = entry.origin - BPoint(0, entry.scroll);
	BRect itemFrame = item->Frame().OffsetByCopy(offset.x, offset.y);
	BMenu* submenu = item->Submenu();
	BPoint origin;
	BWindow* parent = _WindowOf(level, &origin);
	DisplayPopupPlacement rules;
	Placement placement;
	if (entry.menu->Layout() != B_ITEMS_IN_ROW) {
		// Beside the item, its first row level with the item, over the
		// menu's edge; on the other side where there is no room.
		rules.fromRight = true;
		rules.fromBottom = false;
		rules.offset = BPoint(-3, -4);
		rules.adjustments = DisplayPopupPlacement::kFlipX | DisplayPopupPlacement::kSlideX |
			DisplayPopupPlacement::kSlideY | DisplayPopupPlacement::kResizeY;
		// The sides come from the whole menu and the rows from the item, so the submenu clears the
		// menu's width but lines up with the item.
		BRect anchor(entry.frame.left, itemFrame.top, entry.frame.right, itemFrame.bottom);
		placement = _PlaceMenu(submenu, parent, origin, anchor, rules);
	} else if (level == 0 && _RootIsField()) {
		placement = _PlaceOverField(submenu, entry.frame);
	} else {
		// Below the title, over the bar's bottom line; above it where
		// there is no room.
		rules.adjustments = DisplayPopupPlacement::kFlipY | DisplayPopupPlacement::kSlideX |
			DisplayPopupPlacement::kSlideY | DisplayPopupPlacement::kResizeY;
		BRect anchor(itemFrame.left, itemFrame.top, itemFrame.right, entry.frame.bottom);
		placement = _PlaceMenu(submenu, parent, origin, anchor, rules);
	}
	// Adds to fLevels, which may move its elements, so entry must not be used after this call.
	_OpenMenu(submenu, placement, placement.rules);
}

void MenuTracker::_PrepareMenu(BMenu* menu)
{
	MenuAccess::PrepareToOpen(menu);
}

// The origin is what _PlaceMenu subtracts to turn a screen anchor into one relative to this
// window.
BWindow* MenuTracker::_WindowOf(int32 level, BPoint* origin) const
{
	const Level& entry = fLevels[size_t(level)];
	if (entry.window != NULL) {
		*origin = entry.origin;
		return entry.window;
	}
	// A bar, in the window the tracker runs in.
	BWindow* window = entry.menu->Window();
	*origin = window != NULL ? window->Frame().LeftTop() : BPoint(0, 0);
	return window;
}

// The returned rules carry the parent and anchor filled in here, and _OpenMenu hands them to the
// window.
MenuTracker::Placement MenuTracker::_PlaceMenu(
	BMenu* menu, BWindow* parent, BPoint parentOrigin, BRect anchor, DisplayPopupPlacement rules)
{
	// Sizes the menu, so it has to come before the bounds are read.
	_PrepareMenu(menu);
	float width = menu->Bounds().Width();
	float height = menu->Bounds().Height();
	// A parent not yet shown has no name: the anchor is on the screen.
	rules.parent = parent != NULL ? WindowAccess::NativeWindow(parent) : kNoWindow;
	// With the parent at x 300, an anchor at 340 on the screen becomes 40.
	rules.anchor = rules.parent != kNoWindow ? anchor.OffsetByCopy(-parentOrigin.x, -parentOrigin.y) : anchor;
	return Placement{WindowAccess::PlacePopup(rules, parentOrigin, width, height), 0, rules};
}

MenuTracker::Placement MenuTracker::_PlaceOverField(BMenu* menu, BRect barFrame)
{
	BPoint origin;
	BWindow* parent = _WindowOf(0, &origin);
	// The items need their frames before the marked one can be lined up.
	_PrepareMenu(menu);
	BMenuItem* marked = menu->FindMarked();
	DisplayPopupPlacement rules;
	if (marked == NULL || !marked->Frame().IsValid()) {
		rules.adjustments = DisplayPopupPlacement::kFlipY | DisplayPopupPlacement::kSlideX |
			DisplayPopupPlacement::kSlideY | DisplayPopupPlacement::kResizeY;
		return _PlaceMenu(menu, parent, origin, barFrame, rules);
	}
	// The item's middle on the bar's middle, shifted as little as keeps the
	// menu on the screen; taller than the screen, it is scrolled so.
	BRect item = marked->Frame();
	// For a bar from 100 to 119 and an item from 40 to 59, itemTop is (219 - 19) / 2 = 100. The
	// menu's top is then 60 and the offset from the bar is -40.
	float itemTop = roundf((barFrame.top + barFrame.bottom - item.Height()) / 2);
	float top = itemTop - item.top;
	rules.fromBottom = false;
	rules.offset = BPoint(0, top - barFrame.top);
	rules.adjustments =
		DisplayPopupPlacement::kSlideX | DisplayPopupPlacement::kSlideY | DisplayPopupPlacement::kResizeY;
	Placement placement = _PlaceMenu(menu, parent, origin, barFrame, rules);
	float height = menu->Bounds().Height();
	// Scrolls by what the menu's top was pushed down. If it wanted to start at -50 but was placed
	// at 0, a scroll of 50 keeps the item over the bar, as far as the menu's length allows.
	if (placement.frame.Height() < height)
		placement.scroll = std::clamp(placement.frame.top - top, 0.0f, height - placement.frame.Height());
	return placement;
}

void MenuTracker::_OpenMenu(BMenu* menu, const Placement& placement, const DisplayPopupPlacement& rules)
{
	// The first menu window takes the pointer for all of them.
	uint32 grabs = MenuWindow::kGrabsNothing;
	if (fLevels.empty() || (fRootIsBar && fLevels.size() == 1))
		grabs |= MenuWindow::kGrabsPointer;
	// A pop-up's first menu takes the keyboard too; menus of a bar do not.
	if (fLevels.empty() && !fRootIsBar)
		grabs |= MenuWindow::kGrabsKeyboard;
	MenuWindow* window = new MenuWindow(menu, grabs);
	// The session number goes with the messenger, so events of this menu can be matched to the
	// session that opened it.
	MenuAccess::SetTracker(menu, BMessenger(fHost), fSession);
	BRect frame = placement.frame;
	window->MoveTo(frame.LeftTop());
	window->ResizeTo(frame.Width(), frame.Height());
	WindowAccess::SetPopupPlacement(window, rules);
	menu->MoveTo(0, 0);
	window->AddChild(menu);
	menu->ScrollTo(0, placement.scroll);
	// The last value counts all the menu's rows. The window may be shorter, and the difference is
	// what can be scrolled.
	fLevels.push_back(Level{menu, window, frame.LeftTop(), frame, placement.scroll, menu->Bounds().Height() + 1});
	// Shown last, when its frame, contents and scroll position are in place.
	window->Show();
}

// Keeps the given level and closes those above it, deepest first; -1 closes all of them.
void MenuTracker::_CloseAbove(int32 level)
{
	if (fScrollLevel > level)
		_StopScrolling();
	while (int32(fLevels.size()) > level + 1) {
		// A copy, because pop_back destroys the element.
		Level entry = fLevels.back();
		fLevels.pop_back();
		if (entry.window == NULL) {
			MenuAccess::Select(entry.menu, -1);
			continue;
		}
		if (!entry.window->Lock())
			continue;
		// Cuts the link before closing, so the menu no longer reports to this tracker.
		MenuAccess::SetTracker(entry.menu, BMessenger(), fSession);
		MenuAccess::Select(entry.menu, -1);
		entry.window->Close();
		entry.window->Unlock();
	}
}

// Steps to the next item that can be selected, wrapping at both ends, and scrolls it into view.
// After as many tries as there are items it gives up and leaves the selection alone.
void MenuTracker::_MoveSelection(int32 level, int32 step)
{
	if (level < 0 || level >= int32(fLevels.size()))
		return;
	BMenu* menu = fLevels[size_t(level)].menu;
	int32 count = menu->CountItems();
	if (count == 0)
		return;
	int32 index = MenuAccess::Selected(menu);
	for (int32 tries = 0; tries < count; tries++) {
		// With nothing selected, moving down starts at the first item and moving up at the last.
		if (index < 0)
			index = step > 0 ? 0 : count - 1;
		else
			index = (index + step + count) % count;
		if (_Selectable(menu->ItemAt(index))) {
			_Select(level, index);
			_ScrollIntoView(level, index);
			return;
		}
	}
}

// Clearing the selection makes _MoveSelection start from the end that step points away from,
// passing over items that cannot be selected.
void MenuTracker::_SelectEnd(int32 level, int32 step)
{
	_CloseAbove(level);
	_Select(level, -1);
	_MoveSelection(level, step);
}

// The largest scroll offset: a menu of 900 rows in a window with a Height() of 599, which is 600
// rows, can scroll by 300.
float MenuTracker::_MostScroll(const Level& level)
{
	if (level.window == NULL)
		return 0;
	return std::max(0.0f, level.height - (level.frame.Height() + 1));
}

void MenuTracker::_ScrollTo(int32 level, float scroll)
{
	if (level < 0 || level >= int32(fLevels.size()))
		return;
	Level& entry = fLevels[size_t(level)];
	scroll = std::clamp(roundf(scroll), 0.0f, _MostScroll(entry));
	// For a bar both values are 0, so it returns here before its null window is used.
	if (scroll == entry.scroll || !entry.window->Lock())
		return;
	entry.menu->ScrollTo(0, scroll);
	entry.window->Unlock();
	entry.scroll = scroll;
	// A submenu open from this level would no longer sit by its item.
	_CloseAbove(level);
}

void MenuTracker::_ScrollIntoView(int32 level, int32 index)
{
	if (level < 0 || level >= int32(fLevels.size()))
		return;
	const Level& entry = fLevels[size_t(level)];
	BMenuItem* item = entry.menu->ItemAt(index);
	float most = _MostScroll(entry);
	if (item == NULL || most <= 0)
		return;
	// Clear of the arrows that are shown.
	float visible = entry.frame.Height() + 1;
	float top = entry.scroll + (entry.scroll > 0 ? kMenuScrollArrowHeight : 0);
	float bottom = entry.scroll + visible - 1 - (entry.scroll < most ? kMenuScrollArrowHeight : 0);
	BRect frame = item->Frame();
	// Scrolls just far enough. Near either end the target may lie outside the range and _ScrollTo
	// clamps it: for the first item it would be negative and becomes 0, where the upper arrow is
	// not shown.
	if (frame.top < top)
		_ScrollTo(level, frame.top - kMenuScrollArrowHeight);
	else if (frame.bottom > bottom)
		_ScrollTo(level, frame.bottom + 1 + kMenuScrollArrowHeight - visible);
}

// The step is the height of the first item that is not a separator. With a Height() of 19 it is
// 20, so -3 items scroll up by 60.
void MenuTracker::_ScrollItems(int32 level, float items)
{
	if (level < 0 || level >= int32(fLevels.size()))
		return;
	const Level& entry = fLevels[size_t(level)];
	float step = kDefaultScrollStep;
	for (int32 i = 0; i < entry.menu->CountItems(); i++) {
		BMenuItem* item = entry.menu->ItemAt(i);
		if (!item->_IsSeparator() && item->Frame().IsValid()) {
			step = item->Frame().Height() + 1;
			break;
		}
	}
	_ScrollTo(level, entry.scroll + items * step);
}

void MenuTracker::_TrackArrow(int32 level, int32 direction)
{
	if (direction == 0) {
		_StopScrolling();
		return;
	}
	// The same arrow keeps its runner. Starting anew on each pointer move would reset
	// fScrollStart, and the scrolling would not speed up.
	if (fScrollRunner != NULL && fScrollLevel == level && fScrollDirection == direction)
		return;
	_StopScrolling();
	BMessage tick(B_MENU_TRACK_EVENT);
	tick.AddInt32("kind", kTrackScrollTick);
	// A tick still queued when the session ends is then dropped like other late events.
	tick.AddInt32("session", fSession);
	fScrollRunner = new BMessageRunner(BMessenger(fHost), &tick, kScrollInterval);
	if (fScrollRunner->InitCheck() != B_OK) {
		_StopScrolling();
		return;
	}
	fScrollLevel = level;
	fScrollDirection = direction;
	fScrollStart = system_time();
}

void MenuTracker::_ScrollTick()
{
	// The level may have closed or the arrow gone since the last tick, so both are checked again
	// at the last known position.
	if (fScrollLevel < 0 || fScrollLevel >= int32(fLevels.size()) ||
		_ArrowAt(fScrollLevel, fPointer) != fScrollDirection) {
		_StopScrolling();
		return;
	}
	// The division is on whole numbers, so speed grows in steps: after 1.2 seconds it is 1 + 2 = 3
	// items a tick.
	float items = std::min(kMostItemsPerTick, 1 + float((system_time() - fScrollStart) / kScrollSpeedUp));
	_ScrollItems(fScrollLevel, fScrollDirection * items);
	// At the end the arrow goes, and the item under the pointer is selected.
	HandlePointer(kTrackMouseMoved, fPointer, fPointerButtons);
}

// May be called when nothing is scrolling; deleting a null runner does nothing.
void MenuTracker::_StopScrolling()
{
	delete fScrollRunner;
	fScrollRunner = NULL;
	fScrollLevel = -1;
	fScrollDirection = 0;
}

void MenuTracker::_Choose(BMenuItem* item)
{
	_End(item);
}

// Puts the tracker back to rest before running code that may open menus again or destroy it: the
// windows close and the state is cleared first, then come MenusEnded, the item and the hook. A
// null item means nothing was chosen.
void MenuTracker::_End(BMenuItem* chosen)
{
	_StopScrolling();
	// A bar stays as level 0, while a pop-up closes along with its submenus.
	_CloseAbove(fRootIsBar ? 0 : -1);
	if (fRootIsBar) {
		MenuAccess::Select(fRoot, -1);
		fRoot->SetEventMask(0);
	}
	fLevels.clear();
	fTracking = false;
	// Counted up at the end as well as at the start, so numbers held by closed menus no longer
	// match.
	fSession++;
	if (fMenusBegan) {
		fMenusBegan = false;
		BWindow* window = fRoot->Window();
		if (window != NULL)
			window->MenusEnded();
	}
	if (BWindow* window = fRoot->Window())
		B_ACCESSIBILITY_NOTIFY(menusEnded, window);
	if (chosen != NULL) {
		BMenu* menu = chosen->Menu();
		// The mark moves before the message goes out, so Invoke already finds the item marked.
		if (menu != NULL && menu->IsRadioMode())
			chosen->SetMarked(true);
		if (fInvokes)
			chosen->Invoke();
	}
	// The hook may delete the tracker's host: nothing after it.
	std::function<void(BMenuItem*)> hook = fDone;
	// The local copy keeps the function alive while it runs, even if the tracker and its fDone are
	// destroyed by it.
	if (hook)
		hook(chosen);
}

} // namespace BPrivate
