#include "interface/MenuWindow.h"

#include <Menu.h>
#include <Message.h>

#include "interface/MenuPrivate.h"
#include "interface/WindowPrivate.h"

namespace BPrivate {

namespace {

// B_AVOID_FOCUS leaves the focus with the window it was in, and B_WILL_ACCEPT_FIRST_CLICK lets a
// press act on the menu at once instead of just activating the window.
constexpr uint32 kMenuWindowFlags = B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
	B_NOT_RESIZABLE | B_AVOID_FOCUS | B_WILL_ACCEPT_FIRST_CLICK;

} // namespace

MenuWindow::MenuWindow(BMenu* menu, uint32 grabs)
	: BWindow(BRect(0, 0, 10, 10), menu != NULL ? menu->Name() : "menu", B_NO_BORDER_WINDOW_LOOK,
		  B_FLOATING_ALL_WINDOW_FEEL, kMenuWindowFlags),
	  fMenu(menu),
	  fGrabs(grabs)
{
	WindowAccess::SetPopup(this, true);
	// Keys typed while a menu is open are the tracker's.
	RemoveShortcut('q', 0);
	if (fGrabs != kGrabsNothing)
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
	// The window the press went to holds the pointer on the same
	// connection: the menu takes it over at once, and the keyboard too
	// where it is asked to.
	if ((fGrabs & kGrabsPointer) != 0)
		WindowAccess::GrabPointer(this, true);
	if ((fGrabs & kGrabsKeyboard) != 0)
		WindowAccess::GrabKeyboard(this, true);
}

// Detaches the menu before agreeing to quit, because a window deletes the views still attached to
// it.
bool MenuWindow::QuitRequested()
{
	if (fMenu != NULL && fMenu->Window() == this)
		RemoveChild(fMenu);
	fMenu = NULL;
	return true;
}

void MenuWindow::FrameMoved(BPoint)
{
	_TellPlaced();
}

void MenuWindow::FrameResized(float, float)
{
	_TellPlaced();
}

void MenuWindow::_TellPlaced()
{
	BMessenger tracker = fMenu != NULL ? MenuAccess::Tracker(fMenu) : BMessenger();
	if (!tracker.IsValid())
		return;
	BMessage event = MenuAccess::TrackEvent(fMenu, kTrackPlaced);
	event.AddRect("frame", Frame());
	event.AddPointer("window", this);
	tracker.SendMessage(&event);
}

// Detaches the menu at once, so it can be opened again while this window is still on its way out;
// the quitting itself happens later, in the window's own loop. The caller holds the window's lock,
// as _CloseAbove does.
void MenuWindow::Close()
{
	if (fMenu != NULL && fMenu->Window() == this)
		RemoveChild(fMenu);
	fMenu = NULL;
	PostMessage(B_QUIT_REQUESTED);
}

} // namespace BPrivate
