#include "interface/WindowData.h"

#include <Button.h>
#include <MenuBar.h>
#include <Message.h>
#include <View.h>

#include "app/LooperPrivate.h"
#include "display/DisplayDriver.h"
#include "interface/MenuWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr float kUnlimited = 32768.0f;
constexpr bigtime_t kDefaultPulseRate = 500000;
constexpr bigtime_t kDoubleClickTime = 500000;
constexpr float kDoubleClickDistance = 4;
constexpr uint32 kShortcutModifiers = B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY;
// A Draw() that invalidates again is drawn once more, not forever.
constexpr int kUpdatePasses = 2;

cairo_rectangle_int_t PixelsOf(BRect rect)
{
	int32 left = int32(floorf(rect.left));
	int32 top = int32(floorf(rect.top));
	int32 right = int32(floorf(rect.right));
	int32 bottom = int32(floorf(rect.bottom));
	cairo_rectangle_int_t pixels = {left, top, std::max(0, right - left + 1), std::max(0, bottom - top + 1)};
	return pixels;
}

void CollectViews(BView* view, std::vector<BView*>& views)
{
	views.push_back(view);
	for (int32 i = 0; i < view->CountChildren(); i++)
		CollectViews(view->ChildAt(i), views);
}

} // namespace

WindowData::WindowData(BWindow* owner)
	: window(owner),
	  opened(false),
	  running(false),
	  mapped(false),
	  popup(false),
	  role(B_NORMAL_WINDOW_ROLE),
	  transientOwner(NULL),
	  transientForFirst(false),
	  nativeWindow(0),
	  type(B_TITLED_WINDOW),
	  look(B_TITLED_WINDOW_LOOK),
	  feel(B_NORMAL_WINDOW_FEEL),
	  flags(0),
	  workspaces(1),
	  minWidth(0),
	  maxWidth(kUnlimited),
	  minHeight(0),
	  maxHeight(kUnlimited),
	  zoomWidth(kUnlimited),
	  zoomHeight(kUnlimited),
	  hideLevel(1),
	  active(false),
	  minimized(false),
	  backing(NULL),
	  backingWidth(0),
	  backingHeight(0),
	  scale(1),
	  invalid(cairo_region_create()),
	  touched(cairo_region_create()),
	  updatesDisabled(0),
	  updatePosted(false),
	  inUpdate(false),
	  drawingView(NULL),
	  drawingContext(NULL),
	  focus(NULL),
	  defaultButton(NULL),
	  keyMenuBar(NULL),
	  capture(NULL),
	  captureUntilUp(false),
	  captureInside(false),
	  lastMouseView(NULL),
	  buttons(0),
	  modifiers(0),
	  lastClickTime(0),
	  lastClickButtons(0),
	  clicks(0),
	  pulseRate(kDefaultPulseRate),
	  pulseFD(-1)
{}

WindowData::~WindowData()
{
	for (Shortcut& shortcut : shortcuts)
		delete shortcut.message;
	display.reset();
	if (pulseFD >= 0)
		close(pulseFD);
	cairo_region_destroy(invalid);
	cairo_region_destroy(touched);
	if (backing != NULL)
		cairo_surface_destroy(backing);
}

void WindowData::ResizeBacking(int32 width, int32 height)
{
	width = std::clamp<int32>(width, 1, int32(kUnlimited));
	height = std::clamp<int32>(height, 1, int32(kUnlimited));
	int32 deviceWidth = int32(ceilf(width * scale));
	int32 deviceHeight = int32(ceilf(height * scale));
	if (backing != NULL && cairo_image_surface_get_width(backing) == deviceWidth &&
		cairo_image_surface_get_height(backing) == deviceHeight) {
		return;
	}
	backingWidth = width;
	backingHeight = height;
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, deviceWidth, deviceHeight);
	// Drawing stays in logical pixels; cairo draws them at the device's.
	if (scale != 1)
		cairo_surface_set_device_scale(surface, scale, scale);
	cairo_t* cr = cairo_create(surface);
	cairo_set_source_rgb(cr, 1, 1, 1);
	cairo_paint(cr);
	if (backing != NULL) {
		// What was drawn stays until the views draw again, so a resize never
		// shows an empty window.
		cairo_set_source_surface(cr, backing, 0, 0);
		cairo_paint(cr);
		cairo_surface_destroy(backing);
	}
	cairo_destroy(cr);
	backing = surface;
}

cairo_rectangle_int_t WindowData::BackingRect() const
{
	cairo_rectangle_int_t rect = {0, 0, backingWidth, backingHeight};
	return rect;
}

void WindowData::InvalidateWindowRect(BRect rect)
{
	if (rect.IsValid()) {
		cairo_rectangle_int_t pixels = PixelsOf(rect);
		cairo_region_union_rectangle(invalid, &pixels);
		cairo_rectangle_int_t all = BackingRect();
		cairo_region_intersect_rectangle(invalid, &all);
	}
	if (running && !updatePosted && find_thread(NULL) != window->Thread() && !cairo_region_is_empty(invalid)) {
		updatePosted = true;
		window->PostMessage(B_WINDOW_UPDATE);
	}
}

void WindowData::Touched(BRect rect)
{
	if (!rect.IsValid())
		return;
	cairo_rectangle_int_t pixels = PixelsOf(rect);
	cairo_region_union_rectangle(touched, &pixels);
	if (running && !updatePosted && find_thread(NULL) != window->Thread()) {
		updatePosted = true;
		window->PostMessage(B_WINDOW_UPDATE);
	}
}

void WindowData::Update()
{
	if (inUpdate || backing == NULL)
		return;
	for (int pass = 0; pass < kUpdatePasses && updatesDisabled == 0 && !cairo_region_is_empty(invalid); pass++) {
		cairo_region_t* region = invalid;
		invalid = cairo_region_create();
		inUpdate = true;
		window->fTopView->_Draw(region);
		inUpdate = false;
		cairo_region_union(touched, region);
		cairo_region_destroy(region);
	}
	Present();
}

void WindowData::Present()
{
	if (cairo_region_is_empty(touched))
		return;
	if (display == NULL || !mapped) {
		cairo_region_destroy(touched);
		touched = cairo_region_create();
		return;
	}
	cairo_surface_flush(backing);
	int count = cairo_region_num_rectangles(touched);
	for (int i = 0; i < count; i++) {
		cairo_rectangle_int_t r;
		cairo_region_get_rectangle(touched, i, &r);
		display->Present(backing, BRect(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1));
	}
	display->Flush();
	cairo_region_destroy(touched);
	touched = cairo_region_create();
}

void WindowData::ProcessDisplay()
{
	if (display == NULL)
		return;
	// Drawing can read replies, and with them queue events the descriptor
	// no longer shows: handle until none is left.
	for (int round = 0; round < 16; round++) {
		if (display->ProcessEvents() == 0)
			break;
		Update();
	}
}

void WindowData::ApplySizeLimits()
{
	if (display != NULL && opened)
		display->SetSizeLimits(minWidth, maxWidth, minHeight, maxHeight, flags);
}

DisplayWindowSetup WindowData::Setup() const
{
	DisplayWindowSetup setup;
	setup.frame = frame;
	setup.title = title;
	setup.look = look;
	setup.feel = feel;
	setup.flags = flags;
	setup.minWidth = minWidth;
	setup.maxWidth = maxWidth;
	setup.minHeight = minHeight;
	setup.maxHeight = maxHeight;
	setup.popup = popup;
	setup.role = role;
	setup.transientFor = 0;
	setup.dialog = look == B_MODAL_WINDOW_LOOK || feel == B_MODAL_APP_WINDOW_FEEL ||
		feel == B_MODAL_SUBSET_WINDOW_FEEL || feel == B_MODAL_ALL_WINDOW_FEEL;
	return setup;
}

void WindowData::Open()
{
	if (opened)
		return;
	display.reset(DisplayDriver::Current()->CreateWindow(this));
	if (display->Open(Setup()) != B_OK) {
		// No display after all: the window lives on in its backing image.
		display.reset(DisplayDriver::Offscreen()->CreateWindow(this));
		display->Open(Setup());
	}
	int fd = display->FileDescriptor();
	if (fd >= 0) {
		LooperAccess::AddPollSource(window, fd, POLLIN, [this](short) {
			ProcessDisplay();
			Update();
		});
	}
	opened = true;
	nativeWindow = display->NativeWindow();
	if (display->Scale() != scale) {
		// A high-density screen: the backing image grows to its pixels.
		scale = display->Scale();
		ResizeBacking(backingWidth, backingHeight);
	}
	EnsurePulse();
	if (minimized)
		display->Minimize(true);
	if (hideLevel <= 0)
		Map();
	InvalidateWindowRect(window->Bounds());
	Update();
}

void WindowData::Map()
{
	if (!opened)
		return;
	uint32 owner = 0;
	if (transientOwner != NULL) {
		owner = transientOwner->fData->nativeWindow;
	} else if (transientForFirst) {
		for (int32 token : LooperList::Default().WindowTokens()) {
			BLooper* looper = NULL;
			if (LooperList::Default().Find(token, &looper) == NULL)
				continue;
			BWindow* other = dynamic_cast<BWindow*>(looper);
			if (other == NULL || other == window || other->fData->nativeWindow == 0)
				continue;
			owner = other->fData->nativeWindow;
			break;
		}
	}
	if (owner != 0)
		display->SetTransientFor(owner);
	display->Map();
	mapped = true;
	cairo_rectangle_int_t all = BackingRect();
	cairo_region_union_rectangle(touched, &all);
}

void WindowData::SetFrame(BRect newFrame, bool request)
{
	BRect old = frame;
	frame = newFrame;
	if (request && display != NULL && opened)
		display->MoveResize(newFrame);
	bool moved = old.LeftTop() != newFrame.LeftTop();
	bool resized = old.Width() != newFrame.Width() || old.Height() != newFrame.Height();
	if (resized) {
		ResizeBacking(newFrame.IntegerWidth() + 1, newFrame.IntegerHeight() + 1);
		window->fTopView->_MoveResize(window->Bounds());
		InvalidateWindowRect(window->Bounds());
	}
	if (moved)
		window->FrameMoved(newFrame.LeftTop());
	if (resized)
		window->FrameResized(newFrame.Width(), newFrame.Height());
}

BView* WindowData::ViewAt(BPoint where) const
{
	BView* top = window->fTopView;
	if (!window->Bounds().Contains(where))
		return NULL;
	return top->_ViewAt(where);
}

void WindowData::ForgetView(BView* view)
{
	if (focus == view) {
		focus = NULL;
		window->SetPreferredHandler(NULL);
	}
	if (capture == view)
		capture = NULL;
	if (lastMouseView == view)
		lastMouseView = NULL;
	if (drawingView == view)
		drawingView = NULL;
	if (defaultButton != NULL && static_cast<BView*>(defaultButton) == view)
		defaultButton = NULL;
}

void WindowData::RouteMouse(BMessage* message)
{
	BPoint where;
	if (message->FindPoint("where", &where) != B_OK)
		return;
	int32 pressed = 0;
	if (message->FindInt32("buttons", &pressed) == B_OK)
		buttons = uint32(pressed);
	int32 keys = 0;
	if (message->FindInt32("modifiers", &keys) == B_OK)
		modifiers = uint32(keys);
	lastMouse = where;
	set_input_state(modifiers, window->ConvertToScreen(where), buttons);

	// Leaving the window: no view is under the pointer, wherever X says it is.
	int32 transit = B_INSIDE_VIEW;
	BView* under =
		message->FindInt32("be:transit", &transit) == B_OK && transit == B_EXITED_VIEW ? NULL : ViewAt(where);
	// A hook may delete views; each step looks its target up again.
	switch (message->what) {
		case B_MOUSE_DOWN: {
			BView* target = capture != NULL ? capture : under;
			if (target == NULL)
				return;
			BPoint local = target->_ConvertFromWindow(where);
			message->AddPoint("be:view_where", local);
			target->MouseDown(local);
			break;
		}
		case B_MOUSE_UP: {
			BView* target = capture != NULL ? capture : under;
			if (captureUntilUp) {
				capture = NULL;
				captureUntilUp = false;
			}
			if (target == NULL)
				return;
			BPoint local = target->_ConvertFromWindow(where);
			message->AddPoint("be:view_where", local);
			target->MouseUp(local);
			break;
		}
		case B_MOUSE_MOVED: {
			if (capture != NULL) {
				BView* target = capture;
				BPoint local = target->_ConvertFromWindow(where);
				bool inside = under != NULL && (under == target || target->_IsAncestorOf(under));
				uint32 transit = inside ? (captureInside ? B_INSIDE_VIEW : B_ENTERED_VIEW)
										: (captureInside ? B_EXITED_VIEW : B_OUTSIDE_VIEW);
				captureInside = inside;
				message->AddPoint("be:view_where", local);
				target->MouseMoved(local, transit, NULL);
				if (captureUntilUp)
					break;
				if (under == target)
					break;
			}
			if (under != lastMouseView && lastMouseView != NULL) {
				BView* left = lastMouseView;
				lastMouseView = NULL;
				if (left != capture)
					left->MouseMoved(left->_ConvertFromWindow(where), B_EXITED_VIEW, NULL);
			}
			// The exit hook may have removed the view: look it up again.
			if (under != NULL && under == ViewAt(where)) {
				uint32 transit = under == lastMouseView ? B_INSIDE_VIEW : B_ENTERED_VIEW;
				lastMouseView = under;
				if (under != capture) {
					BPoint local = under->_ConvertFromWindow(where);
					if (!message->HasPoint("be:view_where"))
						message->AddPoint("be:view_where", local);
					under->MouseMoved(local, transit, NULL);
				}
			}
			break;
		}
		default:
			break;
	}
}

void WindowData::RouteKey(BMessage* message)
{
	int32 keys = 0;
	if (message->FindInt32("modifiers", &keys) == B_OK) {
		modifiers = uint32(keys);
		set_input_modifiers(modifiers);
	}
	const char* bytes = NULL;
	if (message->FindString("bytes", &bytes) != B_OK || bytes == NULL)
		bytes = "";
	int32 length = int32(strlen(bytes));
	int32 rawChar = 0;
	if (message->FindInt32("raw_char", &rawChar) != B_OK)
		rawChar = uint8(bytes[0]);

	if (message->what == B_KEY_UP || message->what == B_UNMAPPED_KEY_UP) {
		if (focus != NULL && length > 0)
			focus->KeyUp(bytes, length);
		return;
	}
	if (message->what != B_KEY_DOWN || length == 0)
		return;

	if ((modifiers & B_COMMAND_KEY) != 0) {
		uint32 key = uint32(rawChar != 0 ? rawChar : uint8(bytes[0]));
		key = key < 128 ? uint32(tolower(int(key))) : key;
		uint32 wanted = modifiers & kShortcutModifiers;
		for (const Shortcut& shortcut : shortcuts) {
			if (shortcut.key != key || shortcut.modifiers != wanted)
				continue;
			BMessage copy(*shortcut.message);
			if (!copy.HasInt64("when"))
				copy.AddInt64("when", system_time());
			BHandler* target = shortcut.target != NULL ? shortcut.target : window;
			BLooper* looper = target->Looper();
			if (looper == NULL)
				looper = dynamic_cast<BLooper*>(target);
			if (looper != NULL)
				looper->PostMessage(&copy, target);
			return;
		}
	}

	char first = bytes[0];
	// While a bar's menus are open every key is for them.
	BMenuBar* tracking = dynamic_cast<BMenuBar*>(focus);
	if (tracking != NULL && tracking->fTracker->IsTracking()) {
		tracking->KeyDown(bytes, length);
		return;
	}
	if (first == B_FUNCTION_KEY && message->GetInt32("key", 0) == B_F10_KEY && keyMenuBar != NULL &&
		(modifiers & kShortcutModifiers) == 0) {
		BView* bar = keyMenuBar;
		bar->KeyDown(bytes, length);
		return;
	}
	if (first == B_TAB && (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) == 0) {
		MoveFocus((modifiers & B_SHIFT_KEY) == 0);
		return;
	}
	if (first == B_ENTER && focus == NULL && defaultButton != NULL) {
		BView* button = defaultButton;
		button->KeyDown(bytes, length);
		return;
	}
	if (focus != NULL)
		focus->KeyDown(bytes, length);
}

void WindowData::MoveFocus(bool forward)
{
	std::vector<BView*> views;
	CollectViews(window->fTopView, views);
	// Tab goes from control to control; B_NAVIGABLE_JUMP marks the groups
	// around them (boxes), which take no focus.
	std::vector<BView*> navigable;
	for (BView* view : views) {
		if ((view->Flags() & B_NAVIGABLE) != 0 && !view->IsHidden())
			navigable.push_back(view);
	}
	if (navigable.empty())
		return;
	int32 count = int32(navigable.size());
	int32 current = int32(std::find(navigable.begin(), navigable.end(), focus) - navigable.begin());
	int32 step = forward ? 1 : -1;
	if (current == count)
		current = forward ? -1 : count;
	// A view that refuses the focus, as a disabled control does, is passed
	// over.
	for (int32 tries = 0; tries < count; tries++) {
		current = (current + step + count) % count;
		BView* next = navigable[size_t(current)];
		if (next == focus)
			return;
		next->MakeFocus(true);
		if (focus == next)
			return;
	}
}

void WindowData::Pulse()
{
	std::vector<BView*> views;
	CollectViews(window->fTopView, views);
	for (BView* view : views) {
		// A Pulse() may remove views that come later.
		if (view->Window() == window && (view->Flags() & B_PULSE_NEEDED) != 0 && !view->IsHidden())
			view->Pulse();
	}
}

void WindowData::EnsurePulse()
{
	if (!opened || pulseFD >= 0)
		return;
	std::vector<BView*> views;
	CollectViews(window->fTopView, views);
	bool needed =
		std::any_of(views.begin(), views.end(), [](BView* view) { return (view->Flags() & B_PULSE_NEEDED) != 0; });
	if (!needed)
		return;
	pulseFD = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
	if (pulseFD < 0)
		return;
	LooperAccess::AddPollSource(window, pulseFD, POLLIN, [this](short) {
		uint64 expirations;
		if (read(pulseFD, &expirations, sizeof(expirations)) > 0) {
			Pulse();
			Update();
		}
	});
	window->SetPulseRate(pulseRate);
}

void WindowData::PostInput(BMessage* message)
{
	window->PostMessage(message);
}

void WindowData::DisplayMouse(MouseKind kind, BPoint where, uint32 pressed, uint32 keys, bigtime_t when)
{
	BMessage message;
	switch (kind) {
		case kMouseDown:
			message.what = B_MOUSE_DOWN;
			if (when - lastClickTime <= kDoubleClickTime && pressed == lastClickButtons &&
				fabsf(where.x - lastClickWhere.x) <= kDoubleClickDistance &&
				fabsf(where.y - lastClickWhere.y) <= kDoubleClickDistance) {
				clicks++;
			} else {
				clicks = 1;
			}
			lastClickTime = when;
			lastClickButtons = pressed;
			lastClickWhere = where;
			message.AddInt32("clicks", clicks);
			break;
		case kMouseUp:
			message.what = B_MOUSE_UP;
			break;
		default:
			message.what = B_MOUSE_MOVED;
			break;
	}
	message.AddInt64("when", when);
	message.AddPoint("where", where);
	message.AddInt32("buttons", int32(pressed));
	message.AddInt32("modifiers", int32(keys));
	if (kind == kMouseExited)
		message.AddInt32("be:transit", B_EXITED_VIEW);
	PostInput(&message);
}

void WindowData::DisplayWheel(float dx, float dy, uint32 keys)
{
	BMessage message(B_MOUSE_WHEEL_CHANGED);
	message.AddInt64("when", system_time());
	message.AddFloat("be:wheel_delta_x", dx);
	message.AddFloat("be:wheel_delta_y", dy);
	message.AddInt32("modifiers", int32(keys));
	PostInput(&message);
}

void WindowData::DisplayKey(bool down, const char* bytes, int32 key, int32 rawChar, uint32 keys, bool repeat)
{
	BMessage message(down ? B_KEY_DOWN : B_KEY_UP);
	message.AddInt64("when", system_time());
	message.AddString("bytes", bytes);
	for (const char* byte = bytes; *byte != '\0'; byte++)
		message.AddInt8("byte", int8(*byte));
	message.AddInt32("key", key);
	message.AddInt32("raw_char", rawChar);
	message.AddInt32("modifiers", int32(keys));
	if (repeat)
		message.AddInt32("be:key_repeat", 1);
	PostInput(&message);
}

void WindowData::DisplayModifiersChanged(uint32 keys)
{
	uint32 old = modifiers;
	modifiers = keys;
	set_input_modifiers(keys);
	BMessage message(B_MODIFIERS_CHANGED);
	message.AddInt64("when", system_time());
	message.AddInt32("modifiers", int32(keys));
	message.AddInt32("be:old_modifiers", int32(old));
	if (focus != NULL)
		window->PostMessage(&message, focus);
}

void WindowData::DisplayConfigured(BRect newFrame)
{
	if (newFrame != frame)
		SetFrame(newFrame, false);
}

void WindowData::DisplayExposed(BRect rect)
{
	// The backing image holds everything: an expose is a copy, never a redraw.
	Touched(rect);
	Present();
}

void WindowData::DisplayMapped(bool isMapped)
{
	if (isMapped && minimized)
		minimized = false;
}

void WindowData::DisplayActivated(bool isActive)
{
	if (active == isActive)
		return;
	active = isActive;
	window->WindowActivated(isActive);
	std::vector<BView*> views;
	CollectViews(window->fTopView, views);
	for (BView* view : views) {
		if (view->Window() == window)
			view->WindowActivated(isActive);
	}
}

void WindowData::DisplayCloseRequested()
{
	window->PostMessage(B_QUIT_REQUESTED);
}

} // namespace BPrivate
