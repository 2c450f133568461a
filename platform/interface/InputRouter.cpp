/*
 * Decides which view of one window receives each mouse, key and wheel message. A mouse message
 * first refreshes the recorded pointer, button and modifier state, then goes to the capturing view
 * or to the view under the point. A key message tries the shortcuts, an open menu bar, F10, Tab
 * and the default button before it reaches the focus. Views are held as plain pointers, so
 * ForgetView has to run before a departing view is destroyed. Shortcuts are stored in the form
 * shortcut_key and shortcut_modifiers give, and are compared in that form.
 */
#include "interface/InputRouter.h"

#include <Button.h>
#include <MenuBar.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "interface/Accessibility.h"
#include "interface/InterfaceDefsPrivate.h"
#include "interface/MenuTracker.h"
#include "interface/ReplicantScope.h"
#include "interface/ViewPrivate.h"
#include "interface/WindowPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace BPrivate {

InputRouter::InputRouter(BWindow* window)
	: fWindow(window),
	  fFocus(NULL),
	  fDefaultButton(NULL),
	  fKeyMenuBar(NULL),
	  fCapture(NULL),
	  fCaptureUntilUp(false),
	  fCaptureInside(false),
	  fLastMouseView(NULL),
	  fButtons(0),
	  fModifiers(0),
	  fAltAlone(false),
	  fLastClickTime(0),
	  fLastClickButtons(0),
	  fClicks(0)
{}

InputRouter::~InputRouter()
{
	// The router owns the shortcuts' messages, but not their targets.
	for (Shortcut& shortcut : fShortcuts)
		delete shortcut.message;
}

BView* InputRouter::SetFocus(BView* view)
{
	BView* old = fFocus;
	fFocus = view;
	// Key messages sent to the window go to the focus.
	fWindow->SetPreferredHandler(view);
	// fFocus already names the new view here, so a listener that asks Focus() gets the new answer.
	// Setting the same view again notifies nobody.
	if (old != view)
		B_ACCESSIBILITY_NOTIFY(focusChanged, fWindow, old, view);
	return old;
}

void InputRouter::ForgetView(BView* view)
{
	// Going through SetFocus also clears the window's preferred handler, which would otherwise
	// keep pointing at the departing view.
	if (fFocus == view)
		SetFocus(NULL);
	if (fCapture == view)
		fCapture = NULL;
	if (fLastMouseView == view)
		fLastMouseView = NULL;
	if (fDefaultButton != NULL && static_cast<BView*>(fDefaultButton) == view)
		fDefaultButton = NULL;
}

void InputRouter::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	// Removing first keeps one entry per key and modifiers. It deletes the replaced message, so
	// the new one must be a different object.
	RemoveShortcut(key, modifiers);
	fShortcuts.push_back(Shortcut{shortcut_key(key), shortcut_modifiers(modifiers), message, target});
}

void InputRouter::RemoveShortcut(uint32 key, uint32 modifiers)
{
	key = shortcut_key(key);
	// The command key is added here as in AddShortcut, so 'S' with Shift and 's' with Shift and
	// Command name the same shortcut.
	modifiers = shortcut_modifiers(modifiers);
	for (auto it = fShortcuts.begin(); it != fShortcuts.end(); ++it) {
		if (it->key == key && it->modifiers == modifiers) {
			delete it->message;
			fShortcuts.erase(it);
			// The erase made the iterator invalid, and AddShortcut leaves no second match to look
			// for.
			return;
		}
	}
}

bool InputRouter::HasShortcut(uint32 key, uint32 modifiers) const
{
	key = shortcut_key(key);
	modifiers = shortcut_modifiers(modifiers);
	return std::any_of(fShortcuts.begin(), fShortcuts.end(),
		[&](const Shortcut& shortcut) { return shortcut.key == key && shortcut.modifiers == modifiers; });
}

void InputRouter::SetCapture(BView* view, bool untilUp)
{
	fCapture = view;
	fCaptureUntilUp = untilUp;
	// The pointer counts as inside at first, so a first move outside the view reports
	// B_EXITED_VIEW rather than B_OUTSIDE_VIEW.
	fCaptureInside = true;
}

void InputRouter::ReleaseCapture(BView* view)
{
	if (fCapture == view)
		fCapture = NULL;
}

int32 InputRouter::CountClick(BPoint where, uint32 buttons, bigtime_t when)
{
	// Each press is measured from the one before it, not from the first. Presses at 0, 400000 and
	// 800000 microseconds on one spot count 1, 2, 3; another at 1400000 comes 600000 later and
	// counts 1 again.
	if (when - fLastClickTime <= kClickSpeed && buttons == fLastClickButtons &&
		fabsf(where.x - fLastClickWhere.x) <= kClickDistance && fabsf(where.y - fLastClickWhere.y) <= kClickDistance) {
		fClicks++;
	} else {
		fClicks = 1;
	}
	fLastClickTime = when;
	fLastClickButtons = buttons;
	fLastClickWhere = where;
	return fClicks;
}

bool InputRouter::ModifierTapped(uint32 old, uint32 modifiers)
{
	// Locks and the side of a key do not count.
	const uint32 held = kShortcutModifiers | B_MENU_KEY;
	old &= held;
	modifiers &= held;
	// Going from no modifier to Option alone arms the tap, and going from Option to none completes
	// it. Adding Shift on the way is a change of another kind and disarms it, so the later
	// releases report nothing.
	if (old == 0 && modifiers == B_OPTION_KEY) {
		fAltAlone = true;
		return false;
	}
	bool tapped = fAltAlone && old == B_OPTION_KEY && modifiers == 0;
	fAltAlone = false;
	return tapped;
}

uint32 InputRouter::SetModifiers(uint32 modifiers)
{
	uint32 old = fModifiers;
	fModifiers = modifiers;
	// The window's copy serves shortcut matching, the process-wide one serves modifiers(). Both
	// must follow the same event.
	set_input_modifiers(modifiers);
	return old;
}

BView* InputRouter::ViewAt(BPoint where) const
{
	if (!fWindow->Bounds().Contains(where))
		return NULL;
	return ViewAccess::ViewAt(WindowAccess::TopView(fWindow), where);
}

void InputRouter::RouteMouse(BMessage* message)
{
	BPoint where;
	// A message without a position cannot be routed and leaves the recorded state as it was.
	if (message->FindPoint("where", &where) != B_OK)
		return;
	int32 pressed = 0;
	if (message->FindInt32("buttons", &pressed) == B_OK)
		fButtons = uint32(pressed);
	int32 keys = 0;
	if (message->FindInt32("modifiers", &keys) == B_OK)
		fModifiers = uint32(keys);
	fLastMouse = where;
	// Set before any hook runs, so that a hook asking modifiers() or get_mouse() sees the state of
	// this event.
	set_input_state(fModifiers, fWindow->ConvertToScreen(where), fButtons);

	// Leaving the window: no view is under the pointer, wherever X says it is.
	int32 windowTransit = B_INSIDE_VIEW;
	BView* under = message->FindInt32("be:transit", &windowTransit) == B_OK && windowTransit == B_EXITED_VIEW
		? NULL
		: ViewAt(where);
	// A hook may delete views; each step looks its target up again.
	switch (message->what) {
		case B_MOUSE_DOWN:
		case B_MOUSE_UP: {
			bool up = message->what == B_MOUSE_UP;
			BView* target = fCapture != NULL ? fCapture : under;
			// The up that ends a press still goes to the view that held it.
			if (up && fCaptureUntilUp) {
				// Cleared before MouseUp is called, so that a capture the hook sets is not wiped
				// afterwards.
				fCapture = NULL;
				fCaptureUntilUp = false;
			}
			if (target == NULL)
				return;
			BPoint local = ViewAccess::ConvertFromWindow(target, where);
			message->AddPoint("be:view_where", local);
			ReplicantScope scope(target);
			if (up)
				target->MouseUp(local);
			else
				target->MouseDown(local);
			break;
		}
		case B_MOUSE_MOVED: {
			if (fCapture != NULL) {
				BView* target = fCapture;
				BPoint local = ViewAccess::ConvertFromWindow(target, where);
				// A descendant of the capturing view counts as inside it, so moving onto a child
				// is no exit.
				bool inside = under != NULL && (under == target || ViewAccess::IsAncestorOf(target, under));
				// Moving out gives B_EXITED_VIEW once, then B_OUTSIDE_VIEW for each further move,
				// then B_ENTERED_VIEW on the way back.
				uint32 transit = inside ? (fCaptureInside ? B_INSIDE_VIEW : B_ENTERED_VIEW)
										: (fCaptureInside ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
				fCaptureInside = inside;
				message->AddPoint("be:view_where", local);
				call_view(target, [&] { target->MouseMoved(local, transit, NULL); });
				// A capture that lasts until the button goes up keeps the moves to itself. Under
				// the other kind the views below the pointer still get theirs.
				if (fCaptureUntilUp)
					break;
				if (under == target)
					break;
			}
			if (under != fLastMouseView && fLastMouseView != NULL) {
				BView* left = fLastMouseView;
				// Cleared before the call, so the router no longer names the view if its hook
				// deletes it.
				fLastMouseView = NULL;
				if (left != fCapture)
					call_view(left,
						[&] { left->MouseMoved(ViewAccess::ConvertFromWindow(left, where), B_EXITED_VIEW, NULL); });
			}
			// The exit hook may have removed the view: look it up again.
			if (under != NULL && under == ViewAt(where)) {
				uint32 transit = under == fLastMouseView ? B_INSIDE_VIEW : B_ENTERED_VIEW;
				fLastMouseView = under;
				if (under != fCapture) {
					BPoint local = ViewAccess::ConvertFromWindow(under, where);
					// A capturing view may have added its own position already; that first one
					// stays.
					if (!message->HasPoint("be:view_where"))
						message->AddPoint("be:view_where", local);
					call_view(under, [&] { under->MouseMoved(local, transit, NULL); });
				}
			}
			break;
		}
		default:
			break;
	}
}

void InputRouter::RouteWheel(BMessage* message)
{
	BView* view = fLastMouseView != NULL ? fLastMouseView : fFocus;
	if (view != NULL)
		call_view(view, [view, message] { view->MessageReceived(message); });
}

bool InputRouter::_RouteShortcut(uint32 key)
{
	key = shortcut_key(key);
	// Stored shortcuts include the command key, so a match needs it held. The comparison is exact:
	// Command+Shift+S does not trigger a shortcut stored as Command+S.
	uint32 wanted = fModifiers & kShortcutModifiers;
	for (const Shortcut& shortcut : fShortcuts) {
		if (shortcut.key != key || shortcut.modifiers != wanted)
			continue;
		// The stored message serves the next press too, so the time goes into a copy.
		BMessage copy(*shortcut.message);
		if (!copy.HasInt64("when"))
			copy.AddInt64("when", system_time());
		BHandler* target = shortcut.target != NULL ? shortcut.target : fWindow;
		BLooper* looper = target->Looper();
		if (looper == NULL)
			looper = dynamic_cast<BLooper*>(target);
		if (looper != NULL)
			looper->PostMessage(&copy, target);
		// The key counts as used even when the target has no looper to post to.
		return true;
	}
	return false;
}

void InputRouter::RouteKey(BMessage* message)
{
	int32 keys = 0;
	if (message->FindInt32("modifiers", &keys) == B_OK)
		SetModifiers(uint32(keys));
	const char* bytes = NULL;
	if (message->FindString("bytes", &bytes) != B_OK || bytes == NULL)
		bytes = "";
	int32 length = int32(strlen(bytes));
	int32 rawChar = 0;
	// The cast keeps a byte above 127 positive where char is signed: 0xC3 gives 195, not -61.
	if (message->FindInt32("raw_char", &rawChar) != B_OK)
		rawChar = uint8(bytes[0]);

	if (message->what == B_KEY_UP || message->what == B_UNMAPPED_KEY_UP) {
		if (fFocus != NULL && length > 0)
			call_view(fFocus, [&] { fFocus->KeyUp(bytes, length); });
		return;
	}
	if (message->what != B_KEY_DOWN || length == 0)
		return;

	// Shortcuts come before any view, so the focus cannot swallow them. A combination without a
	// shortcut goes on as an ordinary key.
	if ((fModifiers & B_COMMAND_KEY) != 0 && _RouteShortcut(uint32(rawChar != 0 ? rawChar : uint8(bytes[0]))))
		return;

	char first = bytes[0];
	// While a bar's menus are open every key is for them.
	BMenuBar* tracking = dynamic_cast<BMenuBar*>(fFocus);
	if (tracking != NULL && MenuTracker::IsTracking(tracking)) {
		tracking->KeyDown(bytes, length);
		return;
	}
	// The function keys share one character, so the key code has to tell F10 from the others.
	if (first == B_FUNCTION_KEY && message->GetInt32("key", 0) == B_F10_KEY && fKeyMenuBar != NULL &&
		(fModifiers & kShortcutModifiers) == 0) {
		BView* bar = fKeyMenuBar;
		bar->KeyDown(bytes, length);
		return;
	}
	// Tab goes to the focus first, so that a view may keep it or set an
	// order of its own; BView::KeyDown moves the focus on.
	if (first == B_TAB && fFocus == NULL && IsNavigationKey(message)) {
		MoveFocus((fModifiers & B_SHIFT_KEY) == 0);
		return;
	}
	// With a focus set, Enter belongs to the focused view and the default button does not see it.
	if (first == B_ENTER && fFocus == NULL && fDefaultButton != NULL) {
		BView* button = fDefaultButton;
		button->KeyDown(bytes, length);
		return;
	}
	if (fFocus != NULL)
		call_view(fFocus, [&] { fFocus->KeyDown(bytes, length); });
}

bool InputRouter::IsNavigationKey(const BMessage* message)
{
	const char* bytes = NULL;
	if (message == NULL || message->what != B_KEY_DOWN || message->FindString("bytes", &bytes) != B_OK ||
		bytes == NULL || bytes[0] != B_TAB)
		return false;
	// The message's own modifiers are read, not fModifiers, since this is a static method without
	// a router.
	return (uint32(message->GetInt32("modifiers", 0)) & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) == 0;
}

std::vector<BView*> InputRouter::NavigationOrder() const
{
	// Tab goes from control to control; B_NAVIGABLE_JUMP marks the groups
	// around them (boxes), which take no focus.
	struct Place {
		BView* view;
		BRect frame;
	};
	std::vector<Place> places;
	for (BView* view : ViewAccess::Tree(WindowAccess::TopView(fWindow))) {
		if ((view->Flags() & B_NAVIGABLE) == 0 || view->IsHidden())
			continue;
		// The window's origin in view coordinates is the negated offset of the view. A view at
		// (30, 50) gives (-30, -50), and shifting its bounds by (30, 50) yields its frame in the
		// window, also when the view is scrolled.
		BPoint origin = ViewAccess::ConvertFromWindow(view, BPoint(0, 0));
		places.push_back(Place{view, view->Bounds().OffsetByCopy(-origin.x, -origin.y)});
	}
	// As the window shows itself: top to bottom, and left to right along a
	// row. A view whose top is within the upper half of the first one of a
	// row stands in that row; the tree's order settles the rest.
	std::stable_sort(
		places.begin(), places.end(), [](const Place& a, const Place& b) { return a.frame.top < b.frame.top; });
	std::vector<BView*> order;
	for (size_t row = 0; row < places.size();) {
		// A first view with top 10 and Height() 20 ends the row at 20.5: a view with top 18 joins
		// it, one with top 24 starts the next row.
		float rowEnd = places[row].frame.top + (places[row].frame.Height() + 1) / 2;
		size_t end = row + 1;
		while (end < places.size() && places[end].frame.top < rowEnd)
			end++;
		std::stable_sort(places.begin() + long(row), places.begin() + long(end),
			[](const Place& a, const Place& b) { return a.frame.left < b.frame.left; });
		for (size_t i = row; i < end; i++)
			order.push_back(places[i].view);
		row = end;
	}
	return order;
}

void InputRouter::MoveFocus(bool forward)
{
	std::vector<BView*> navigable = NavigationOrder();
	if (navigable.empty())
		return;
	int32 count = int32(navigable.size());
	int32 current = int32(std::find(navigable.begin(), navigable.end(), fFocus) - navigable.begin());
	int32 step = forward ? 1 : -1;
	// The focus is not in the list. Starting just outside makes the first step land on the first
	// view going forward, on the last going back.
	if (current == count)
		current = forward ? -1 : count;
	// A view that refuses the focus, as a disabled control does, is passed
	// over.
	for (int32 tries = 0; tries < count; tries++) {
		// Adding count keeps the remainder from going negative: back from 0 among 4 views is (0 -
		// 1 + 4) % 4 = 3.
		current = (current + step + count) % count;
		BView* next = navigable[size_t(current)];
		if (next == fFocus)
			return;
		call_view(next, [next] { next->MakeFocus(true); });
		if (fFocus == next)
			return;
	}
}

} // namespace BPrivate
