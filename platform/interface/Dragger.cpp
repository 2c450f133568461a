#include <Dragger.h>

#include <Alert.h>
#include <AppDefs.h>
#include <MenuItem.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <PopUpMenu.h>
#include <Shelf.h>
#include <Window.h>

#include "interface/ControlLook.h"
#include "interface/InterfaceDefsPrivate.h"
#include "interface/ShelfPrivate.h"
#include "interface/ViewPrivate.h"
#include "interface/WindowPrivate.h"
#include "interface/ZombieView.h"

#include <string>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// How far the pointer moves with the button down before a press is a drag.
const float kDragDistance = 2;
// How long a press held still waits before it opens the menu.
constexpr bigtime_t kHoldDelay = 600000;
enum { kMsgPressHeld = '_DHe', kMsgAbout = '_DAb', kMsgTryAgain = '_DTr', kMsgRemove = '_DRm' };
std::atomic<bool> sDraggersDrawn{true};

// Where the menu opens from the keyboard: under the handle.
BPoint under_handle(const BView* handle)
{
	return handle->Bounds().LeftBottom() + BPoint(0, 1);
}

} // namespace

// A handle is reached with Tab, so that its menu opens from the keyboard.
BDragger::BDragger(BRect frame, BView* target, uint32 resizingMode, uint32 flags)
	: BView(frame, "_dragger_", resizingMode, flags | B_NAVIGABLE), fTarget(target), fPressed(false), fHoldRunner(NULL)
{}

BDragger::BDragger(BMessage* archive) : BView(archive), fTarget(NULL), fPressed(false), fHoldRunner(NULL)
{
	SetFlags(Flags() | B_NAVIGABLE);
}

BDragger::~BDragger()
{
	delete fHoldRunner;
}

BArchivable* BDragger::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BDragger"))
		return NULL;
	return new BDragger(archive);
}

status_t BDragger::Archive(BMessage* into, bool deep) const
{
	// The class name comes from the object's type, so it reads "BDragger".
	return BView::Archive(into, deep);
}

void BDragger::AttachedToWindow()
{
	if (fTarget == NULL)
		fTarget = Parent();
	if (Parent() != NULL)
		SetViewColor(Parent()->ViewColor());
}

void BDragger::DetachedFromWindow()
{
	fPressed = false;
	delete fHoldRunner;
	fHoldRunner = NULL;
}

void BDragger::Draw(BRect)
{
	if (!sDraggersDrawn)
		return;
	BRect bounds = Bounds();
	SetHighColor(ViewColor());
	FillRect(bounds);
	SetHighColor(0, 0, 0);
	StrokeRect(bounds);
	// Diagonal hatching, the look of a grip.
	SetHighColor(96, 96, 96);
	float size = std::min(bounds.Width(), bounds.Height());
	for (float step = 2; step < size * 2; step += 2) {
		BPoint start(bounds.left + std::max(0.f, step - size), bounds.top + std::min(step, size));
		BPoint end(bounds.left + std::min(step, size), bounds.top + std::max(0.f, step - size));
		StrokeLine(start, end);
	}
	SetHighColor(0, 0, 0);
	StrokeRect(bounds);
	if (IsFocus() && Window() != NULL && Window()->IsActive())
		BPrivate::ControlLook::DrawFocusFrame(this, bounds);
}

void BDragger::MakeFocus(bool focus)
{
	// A handle that is not drawn takes no focus.
	if (focus && !sDraggersDrawn)
		return;
	BView::MakeFocus(focus);
	Invalidate();
}

void BDragger::WindowActivated(bool active)
{
	if (IsFocus())
		Invalidate();
	BView::WindowActivated(active);
}

void BDragger::KeyDown(const char* bytes, int32 numBytes)
{
	// Shift+F10 or the context menu key opens the menu a right click does,
	// under the handle.
	BMessage* current = Window() != NULL ? Window()->CurrentMessage() : NULL;
	if (current != NULL && numBytes == 1 && bytes[0] == B_FUNCTION_KEY) {
		int32 key = current->GetInt32("key", 0);
		uint32 held = uint32(current->GetInt32("modifiers", 0)) & BPrivate::kShortcutModifiers;
		if ((key == B_F10_KEY && held == B_SHIFT_KEY) || key == BPrivate::kContextMenuKey) {
			_ShowMenu(under_handle(this));
			return;
		}
	}
	BView::KeyDown(bytes, numBytes);
}

void BDragger::MouseDown(BPoint where)
{
	if (fTarget == NULL)
		return;
	int32 buttons = B_PRIMARY_MOUSE_BUTTON;
	if (Window() != NULL && Window()->CurrentMessage() != NULL)
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
	if ((buttons & B_SECONDARY_MOUSE_BUTTON) != 0) {
		_ShowMenu(where);
		return;
	}
	fPressed = true;
	fPressPoint = where;
	SetMouseEventMask(B_POINTER_EVENTS);
	delete fHoldRunner;
	BMessage held(kMsgPressHeld);
	fHoldRunner = new BMessageRunner(BMessenger(this), &held, kHoldDelay, 1);
}

void BDragger::MouseUp(BPoint)
{
	fPressed = false;
	delete fHoldRunner;
	fHoldRunner = NULL;
}

void BDragger::MessageReceived(BMessage* message)
{
	if (message->what == kMsgAbout || message->what == kMsgTryAgain || message->what == kMsgRemove) {
		_MenuChosen(message->what);
		return;
	}
	if (message->what == BPrivate::B_DRAGGER_SHOW_MENU) {
		_ShowMenu(under_handle(this));
		return;
	}
	if (message->what != kMsgPressHeld) {
		BView::MessageReceived(message);
		return;
	}
	delete fHoldRunner;
	fHoldRunner = NULL;
	// Still pressed where it went down: a press held still.
	if (!fPressed)
		return;
	fPressed = false;
	_ShowMenu(fPressPoint);
}

void BDragger::_ShowMenu(BPoint where)
{
	if (fTarget == NULL || Window() == NULL)
		return;
	std::string name = fTarget->Name() != NULL ? fTarget->Name() : "";
	BPopUpMenu* menu = new BPopUpMenu("dragger", false, false);
	BMenuItem* about = new BMenuItem(("About " + name + "\u2026").c_str(), new BMessage(kMsgAbout));
	BMenuItem* remove = new BMenuItem("Remove replicant", new BMessage(kMsgRemove));
	menu->AddItem(about);
	menu->AddSeparatorItem();
	// A replicant that could not come to life may come now: its code is
	// there since, or it was set aside after a crash.
	BMenuItem* tryAgain = NULL;
	if (dynamic_cast<BPrivate::ZombieView*>(fTarget) != NULL) {
		tryAgain = new BMenuItem("Try again", new BMessage(kMsgTryAgain));
		menu->AddItem(tryAgain);
		tryAgain->SetEnabled(_Shelf() != NULL);
	}
	menu->AddItem(remove);
	remove->SetEnabled(_Shelf() != NULL);
	// Tracked on a thread of its own while this window goes on drawing; the
	// item chosen comes back here as its message.
	menu->SetTargetForItems(this);
	menu->SetAsyncAutoDestruct(true);
	menu->Go(ConvertToScreen(where), true, true, true);
	// A press that opened it still holds the pointer in this window: the
	// menu takes it, so moving onto an item and letting go there chooses.
	BPrivate::WindowAccess::SetCapture(Window(), NULL, false);
	BPrivate::WindowAccess::GrabPointer(Window(), false);
}

void BDragger::_MenuChosen(uint32 what)
{
	if (fTarget == NULL)
		return;
	if (what == kMsgAbout) {
		BMessage request(B_ABOUT_REQUESTED);
		Looper()->PostMessage(&request, fTarget);
	} else if (what == kMsgTryAgain && _Shelf() != NULL) {
		// The zombie and this dragger go; what comes in their place is the
		// replicant, or a zombie again.
		BPrivate::ShelfAccess::TryAgain(_Shelf(), fTarget);
	} else if (what == kMsgRemove && _Shelf() != NULL) {
		// The shelf's own deletion, as a scripted delete takes it; this
		// dragger goes with its replicant.
		_Shelf()->DeleteReplicant(fTarget);
	}
}

BShelf* BDragger::_Shelf() const
{
	return fTarget != NULL && fTarget->Parent() != NULL ? BPrivate::ViewAccess::Shelf(fTarget->Parent()) : NULL;
}

void BDragger::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fPressed)
		return;
	if (fabsf(where.x - fPressPoint.x) < kDragDistance && fabsf(where.y - fPressPoint.y) < kDragDistance)
		return;
	fPressed = false;
	_StartDrag(where);
}

void BDragger::_StartDrag(BPoint where)
{
	if (fTarget == NULL || Window() == NULL)
		return;
	BMessage archive(B_ARCHIVED_OBJECT);
	if (fTarget->Archive(&archive, true) != B_OK)
		return;
	// A dragger inside its target travels in the target's "_views"; one
	// outside it travels beside, as the platform carries it.
	bool inside = false;
	for (BView* view = Parent(); view != NULL; view = view->Parent()) {
		if (view == fTarget)
			inside = true;
	}
	if (!inside) {
		BMessage widget;
		if (Archive(&widget, false) == B_OK)
			archive.AddMessage("__widget", &widget);
	}
	// Its own shelf knows it again when it is dropped there, and moves it.
	BShelf* shelf = _Shelf();
	uint32 id = 0;
	if (shelf != NULL && shelf->ReplicantAt(shelf->IndexOf(fTarget), NULL, &id) != NULL) {
		archive.AddMessenger(BPrivate::kDraggedFromShelfField, BMessenger(shelf));
		archive.AddInt32(BPrivate::kDraggedReplicantField, int32(id));
	}
	// Where it was when pressed, relative to the pointer, which may have
	// gone far since.
	BRect frame = ConvertFromScreen(fTarget->ConvertToScreen(fTarget->Bounds()));
	frame.OffsetBy(where - fPressPoint);
	DragMessage(&archive, frame, this);
}

status_t BDragger::ShowAllDraggers()
{
	sDraggersDrawn = true;
	return B_OK;
}

status_t BDragger::HideAllDraggers()
{
	sDraggersDrawn = false;
	return B_OK;
}

bool BDragger::AreDraggersDrawn()
{
	return sDraggersDrawn;
}

// Room for a later minor version.
void BDragger::_ReservedDragger1()
{}
void BDragger::_ReservedDragger2()
{}
void BDragger::_ReservedDragger3()
{}
