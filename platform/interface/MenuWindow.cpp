#include "interface/MenuWindow.h"

#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Screen.h>

#include "interface/WindowPrivate.h"

#include <algorithm>

namespace BPrivate {

namespace {

// A release this soon after a menu opened, away from any item, leaves the
// menu open: it was a click, not a drag.
constexpr bigtime_t kStickyDelay = 300000;
// The pointer may be held by the window the press went to until the button
// is released; the menu keeps asking for it.
constexpr int32 kGrabTries = 500;
constexpr bigtime_t kGrabRetryDelay = 10000;

constexpr uint32 kMenuWindowFlags = B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
	B_NOT_RESIZABLE | B_AVOID_FOCUS | B_WILL_ACCEPT_FIRST_CLICK;

} // namespace

MenuWindow::MenuWindow(BMenu* menu, bool grab)
	: BWindow(BRect(0, 0, 10, 10), menu != NULL ? menu->Name() : "menu", B_NO_BORDER_WINDOW_LOOK,
		  B_FLOATING_ALL_WINDOW_FEEL, kMenuWindowFlags),
	  fMenu(menu),
	  fGrab(grab),
	  fGrabTries(0)
{
	WindowAccess::SetPopup(this, true);
	// Keys typed while a menu is open are the tracker's.
	RemoveShortcut('q', 0);
	if (fGrab)
		PostMessage(B_MENU_GRAB);
}

MenuWindow::~MenuWindow()
{
	// The menu belongs to its item, never to the window.
	if (fMenu != NULL && fMenu->Window() == this)
		RemoveChild(fMenu);
}

void MenuWindow::MessageReceived(BMessage* message)
{
	if (message->what != B_MENU_GRAB) {
		BWindow::MessageReceived(message);
		return;
	}
	if (fMenu == NULL || WindowAccess::IsOffscreen(this))
		return;
	if (WindowAccess::GrabPointer(this, true) == B_OK || ++fGrabTries >= kGrabTries)
		return;
	snooze(kGrabRetryDelay);
	PostMessage(B_MENU_GRAB);
}

bool MenuWindow::QuitRequested()
{
	if (fMenu != NULL && fMenu->Window() == this)
		RemoveChild(fMenu);
	fMenu = NULL;
	return true;
}

void MenuWindow::Close()
{
	if (fMenu != NULL && fMenu->Window() == this)
		RemoveChild(fMenu);
	fMenu = NULL;
	PostMessage(B_QUIT_REQUESTED);
}

// #pragma mark - MenuTracker

MenuTracker::MenuTracker(BMenu* root, BHandler* host)
	: fRoot(root),
	  fHost(host),
	  fRootIsBar(dynamic_cast<BMenuBar*>(root) != NULL),
	  fTracking(false),
	  fButtonDown(false),
	  fSticky(false),
	  fInvokes(true),
	  fMenusBegan(false),
	  fOpenTime(0),
	  fSession(0)
{}

MenuTracker::~MenuTracker()
{
	if (fTracking) {
		fDone = nullptr;
		Cancel();
	}
}

void MenuTracker::StartBar(int32 index, bool buttonDown)
{
	if (!fRootIsBar || fTracking)
		return;
	BMenuItem* item = fRoot->ItemAt(index);
	if (!_Selectable(item))
		return;
	fTracking = true;
	fSession++;
	fButtonDown = buttonDown;
	fSticky = !buttonDown;
	fOpenTime = system_time();

	BWindow* window = fRoot->Window();
	if (window != NULL && window->KeyMenuBar() == fRoot) {
		fMenusBegan = true;
		window->MenusBeginning();
	}
	// MenusBeginning may have changed the items; look again.
	fRoot->DoLayout();
	fLevels.clear();
	fLevels.push_back(
		Level{fRoot, NULL, fRoot->ConvertToScreen(BPoint(0, 0)), fRoot->ConvertToScreen(fRoot->Bounds())});
	fRoot->SetEventMask(B_POINTER_EVENTS);
	if (!_Selectable(fRoot->ItemAt(index))) {
		_End(NULL);
		return;
	}
	_Select(0, index);
	_OpenSubmenu(0);
}

void MenuTracker::StartPopUp(BPoint screenWhere, bool buttonDown, bool openAnyway)
{
	if (fTracking)
		return;
	fTracking = true;
	fSession++;
	fButtonDown = buttonDown;
	fSticky = openAnyway || !buttonDown;
	fOpenTime = system_time();
	fLevels.clear();
	_OpenMenu(fRoot, screenWhere, BRect(screenWhere, screenWhere));
}

void MenuTracker::HandleEvent(const BMessage* event)
{
	int32 session = 0;
	if (!fTracking || event->FindInt32("session", &session) != B_OK || session != fSession)
		return;
	int32 kind = 0;
	event->FindInt32("kind", &kind);
	if (kind == kTrackKeyDown) {
		const char* bytes = NULL;
		if (event->FindString("bytes", &bytes) == B_OK && bytes != NULL)
			HandleKey(bytes);
		return;
	}
	BPoint where;
	if (event->FindPoint("where", &where) != B_OK)
		return;
	int32 buttons = 0;
	event->FindInt32("buttons", &buttons);
	HandlePointer(uint32(kind), where, uint32(buttons));
}

void MenuTracker::HandlePointer(uint32 kind, BPoint where, uint32 buttons)
{
	if (!fTracking || fLevels.empty())
		return;
	int32 level = _LevelAt(where);
	bool onBar = level == 0 && fRootIsBar;
	int32 index = level >= 0 ? _ItemAt(level, where) : -1;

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
				if (index >= 0 && index != _Selected(0) && (fLevels.size() > 1 || fButtonDown || buttons != 0) &&
					_Selectable(fRoot->ItemAt(index))) {
					_CloseAbove(0);
					_Select(0, index);
					_OpenSubmenu(0);
				}
				break;
			}
			if (index == _Selected(level) && index >= 0)
				break;
			_CloseAbove(level);
			BMenuItem* item = fLevels[size_t(level)].menu->ItemAt(index);
			_Select(level, _Selectable(item) ? index : -1);
			if (_Selectable(item) && item->Submenu() != NULL)
				_OpenSubmenu(level);
			break;
		}

		case kTrackMouseDown:
			fButtonDown = true;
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
					fSticky = false;
				}
				break;
			}
			HandlePointer(kTrackMouseMoved, where, buttons);
			break;

		case kTrackMouseUp: {
			fButtonDown = false;
			bool soon = system_time() - fOpenTime < kStickyDelay;
			if (level < 0) {
				if (fSticky || soon)
					fSticky = true;
				else
					Cancel();
				break;
			}
			if (onBar) {
				fSticky = true;
				break;
			}
			BMenuItem* item = fLevels[size_t(level)].menu->ItemAt(index);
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

void MenuTracker::HandleKey(const char* bytes)
{
	if (!fTracking || fLevels.empty() || bytes == NULL)
		return;
	int32 deepest = int32(fLevels.size()) - 1;
	bool barOnly = deepest == 0 && fRootIsBar;
	switch (bytes[0]) {
		case B_ESCAPE:
			Cancel();
			break;
		case B_DOWN_ARROW:
		case B_UP_ARROW:
			if (barOnly) {
				_OpenSubmenu(0);
				if (fLevels.size() > 1)
					_MoveSelection(1, 1);
			} else
				_MoveSelection(deepest, bytes[0] == B_DOWN_ARROW ? 1 : -1);
			break;
		case B_RIGHT_ARROW: {
			BMenuItem* item = barOnly ? NULL : fLevels[size_t(deepest)].menu->ItemAt(_Selected(deepest));
			if (item != NULL && item->Submenu() != NULL && _Selectable(item)) {
				_OpenSubmenu(deepest);
				_MoveSelection(deepest + 1, 1);
			} else if (fRootIsBar) {
				_CloseAbove(0);
				_MoveSelection(0, 1);
				_OpenSubmenu(0);
			}
			break;
		}
		case B_LEFT_ARROW:
			if (deepest > (fRootIsBar ? 1 : 0))
				_CloseAbove(deepest - 1);
			else if (fRootIsBar) {
				_CloseAbove(0);
				_MoveSelection(0, -1);
				_OpenSubmenu(0);
			}
			break;
		case B_ENTER:
		case B_SPACE: {
			BMenuItem* item = fLevels[size_t(deepest)].menu->ItemAt(_Selected(deepest));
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

void MenuTracker::Cancel()
{
	if (fTracking)
		_End(NULL);
}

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
	const Level& entry = fLevels[size_t(level)];
	BPoint local = where - entry.origin;
	return entry.menu->_ItemIndexAt(local + entry.menu->Bounds().LeftTop());
}

void MenuTracker::_Select(int32 level, int32 index)
{
	if (level < 0 || level >= int32(fLevels.size()))
		return;
	Level& entry = fLevels[size_t(level)];
	if (entry.window == NULL) {
		entry.menu->_Select(index);
		return;
	}
	if (!entry.window->Lock())
		return;
	entry.menu->_Select(index);
	entry.window->Unlock();
}

int32 MenuTracker::_Selected(int32 level) const
{
	if (level < 0 || level >= int32(fLevels.size()))
		return -1;
	return fLevels[size_t(level)].menu->fSelected;
}

bool MenuTracker::_Selectable(BMenuItem* item) const
{
	return item != NULL && !item->_IsSeparator() && item->IsEnabled();
}

void MenuTracker::_OpenSubmenu(int32 level)
{
	if (level < 0 || level >= int32(fLevels.size()) || level + 1 < int32(fLevels.size()))
		return;
	Level& entry = fLevels[size_t(level)];
	BMenuItem* item = entry.menu->ItemAt(entry.menu->fSelected);
	if (!_Selectable(item) || item->Submenu() == NULL || item->Submenu()->Window() != NULL)
		return;
	BPoint offset = entry.origin - entry.menu->Bounds().LeftTop();
	BRect itemFrame = item->Frame().OffsetByCopy(offset.x, offset.y);
	if (entry.menu->Layout() == B_ITEMS_IN_ROW) {
		// Below the title, over the bar's bottom line.
		_OpenMenu(item->Submenu(), BPoint(itemFrame.left, entry.frame.bottom + 1), itemFrame);
	} else {
		// Beside the item, its first row level with the item.
		_OpenMenu(item->Submenu(), BPoint(entry.frame.right - 2, itemFrame.top - 4), entry.frame);
	}
}

void MenuTracker::_OpenMenu(BMenu* menu, BPoint where, BRect avoid)
{
	for (int32 i = 0; i < menu->CountItems(); i++)
		menu->ItemAt(i)->fSelected = false;
	menu->fSelected = -1;
	menu->fResizeToFit = true;
	menu->DoLayout();
	float width = menu->Bounds().Width();
	float height = menu->Bounds().Height();

	BScreen screen(
		fRoot->Window() != NULL && dynamic_cast<MenuWindow*>(fRoot->Window()) == NULL ? fRoot->Window() : NULL);
	BRect screenFrame = screen.Frame();
	bool beside = !fLevels.empty() && fLevels.back().menu->Layout() != B_ITEMS_IN_ROW;
	if (where.x + width > screenFrame.right) {
		if (beside && avoid.left - width - 1 >= screenFrame.left)
			where.x = avoid.left - width + 1;
		else
			where.x = std::max(screenFrame.left, screenFrame.right - width);
	}
	if (where.y + height > screenFrame.bottom) {
		if (!beside && avoid.top - height - 1 >= screenFrame.top)
			where.y = avoid.top - height - 1;
		else
			where.y = std::max(screenFrame.top, screenFrame.bottom - height);
	}
	where.x = std::max(where.x, screenFrame.left);
	where.y = std::max(where.y, screenFrame.top);

	// The first menu window takes the pointer for all of them.
	bool grab = fLevels.empty() || (fRootIsBar && fLevels.size() == 1);
	MenuWindow* window = new MenuWindow(menu, grab);
	menu->fTracker = BMessenger(fHost);
	menu->fSession = fSession;
	window->MoveTo(where);
	window->ResizeTo(width, height);
	menu->MoveTo(0, 0);
	window->AddChild(menu);
	fLevels.push_back(Level{menu, window, where, BRect(where.x, where.y, where.x + width, where.y + height)});
	window->Show();
}

void MenuTracker::_CloseAbove(int32 level)
{
	while (int32(fLevels.size()) > level + 1) {
		Level entry = fLevels.back();
		fLevels.pop_back();
		if (entry.window == NULL) {
			entry.menu->_Select(-1);
			continue;
		}
		if (!entry.window->Lock())
			continue;
		entry.menu->fTracker = BMessenger();
		entry.menu->_Select(-1);
		entry.window->Close();
		entry.window->Unlock();
	}
}

void MenuTracker::_MoveSelection(int32 level, int32 step)
{
	if (level < 0 || level >= int32(fLevels.size()))
		return;
	BMenu* menu = fLevels[size_t(level)].menu;
	int32 count = menu->CountItems();
	if (count == 0)
		return;
	int32 index = menu->fSelected;
	for (int32 tries = 0; tries < count; tries++) {
		if (index < 0)
			index = step > 0 ? 0 : count - 1;
		else
			index = (index + step + count) % count;
		if (_Selectable(menu->ItemAt(index))) {
			_Select(level, index);
			return;
		}
	}
}

void MenuTracker::_Choose(BMenuItem* item)
{
	_End(item);
}

void MenuTracker::_End(BMenuItem* chosen)
{
	_CloseAbove(fRootIsBar ? 0 : -1);
	if (fRootIsBar) {
		fRoot->_Select(-1);
		fRoot->SetEventMask(0);
	}
	fLevels.clear();
	fTracking = false;
	fSession++;
	if (fMenusBegan) {
		fMenusBegan = false;
		BWindow* window = fRoot->Window();
		if (window != NULL)
			window->MenusEnded();
	}
	if (chosen != NULL) {
		BMenu* menu = chosen->Menu();
		if (menu != NULL && menu->IsRadioMode())
			chosen->SetMarked(true);
		if (fInvokes)
			chosen->Invoke();
	}
	// The hook may delete the tracker's host: nothing after it.
	std::function<void(BMenuItem*)> hook = fDone;
	if (hook)
		hook(chosen);
}

} // namespace BPrivate
