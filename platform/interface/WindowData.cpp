#include "interface/WindowData.h"

#include "interface/ReplicantScope.h"

#include <Message.h>
#include <View.h>

#include "app/ApplicationPrivate.h"
#include "app/LooperPrivate.h"
#include "display/DisplayDriver.h"
#include "interface/Accessibility.h"
#include "interface/ApplicationIcons.h"
#include "interface/DragSession.h"
#include "interface/ViewPrivate.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr bigtime_t kDefaultPulseRate = 500000;
// What a window manager's frame takes right of a window and below its top
// edge, about: a border, and a title bar with a border below.
const BPoint kFrameRoom(2, 26);

} // namespace

WindowData::WindowData(BWindow* owner)
	: fBacking(owner),
	  fInput(owner),
	  window(owner),
	  opened(false),
	  running(false),
	  mapped(false),
	  popup(false),
	  role(B_NORMAL_WINDOW_ROLE),
	  transientOwner(NULL),
	  transientHandle(kNoWindow),
	  transientForFirst(false),
	  handle(kNoWindow),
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
	  pulseRate(kDefaultPulseRate),
	  pulseFD(-1),
	  displayFD(-1)
{}

WindowData::~WindowData()
{
	// The display holds this object as its listener, so it goes first, while the other members
	// still exist.
	display.reset();
	if (pulseFD >= 0)
		close(pulseFD);
}

void WindowData::SetRunning(bool isRunning)
{
	running = isRunning;
	fBacking.SetRunning(isRunning);
}

DisplayWindow* WindowData::_Shown() const
{
	return mapped ? display.get() : NULL;
}

void WindowData::Update(bool now)
{
	fBacking.Update(_Shown(), now, [this] { Update(); });
}

void WindowData::Present()
{
	fBacking.Present(_Shown());
}

void WindowData::ProcessDisplay()
{
	if (display == NULL)
		return;
	// Events keep coming while the window draws: handle them until none is
	// left, a bounded number of rounds.
	for (int round = 0; round < 16; round++) {
		// The limit of 16 rounds keeps a steady stream of events from holding the loop here for
		// good.
		if (display->ProcessEvents() == 0)
			break;
		Update();
	}
}

void WindowData::ApplySizeLimits()
{
	// Limits set before opening are only stored; Setup() hands them over in Open().
	if (display != NULL && opened)
		display->SetSizeLimits(minWidth, maxWidth, minHeight, maxHeight, flags);
}

void WindowData::ApplyKind()
{
	if (display != NULL && opened)
		display->SetKind(look, feel, flags, IsDialog());
}

bool WindowData::IsDialog() const
{
	return look == B_MODAL_WINDOW_LOOK || feel == B_MODAL_APP_WINDOW_FEEL || feel == B_MODAL_SUBSET_WINDOW_FEEL ||
		feel == B_MODAL_ALL_WINDOW_FEEL;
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
	setup.placement = placement;
	setup.role = role;
	setup.transientFor = 0;
	setup.dialog = IsDialog();
	setup.icons = application_icons();
	return setup;
}

void WindowData::_KeepOnScreen()
{
	// Offscreen there is no screen to keep to.
	if (display->IsOffscreen() || popup || role != B_NORMAL_WINDOW_ROLE || look == B_NO_BORDER_WINDOW_LOOK)
		return;
	BRect screen = display->Driver()->MainScreenFrame();
	if (!screen.IsValid())
		return;
	// Past the right or bottom edge it moves in, with room for the window
	// manager's frame round it; past the left or top edge, to that edge.
	BRect moved = frame;
	float right = screen.right - kFrameRoom.x;
	float bottom = screen.bottom - kFrameRoom.y;
	if (moved.right > right)
		moved.OffsetBy(right - moved.right, 0);
	if (moved.bottom > bottom)
		moved.OffsetBy(0, bottom - moved.bottom);
	if (moved.left < screen.left)
		moved.OffsetBy(screen.left - moved.left, 0);
	if (moved.top < screen.top)
		moved.OffsetBy(0, screen.top - moved.top);
	if (moved != frame)
		SetFrame(moved, false);
}

void WindowData::Open()
{
	if (opened)
		return;
	DisplayDriver* driver = DisplayDriver::Current();
	display.reset(driver->CreateWindow(this));
	if (display != NULL)
		_KeepOnScreen();
	if (display == NULL || display->Open(Setup()) != B_OK) {
		// A program run where no display answers ends at once, saying why;
		// offscreen is only for those who ask for it.
		fprintf(stderr, "%s: %s\n", program_invocation_short_name, driver->Failure().c_str());
		fflush(stderr);
		_exit(1);
	}
	int fd = display->FileDescriptor();
	if (fd >= 0) {
		displayFD = fd;
		LooperAccess::AddPollSource(window, fd, POLLIN, [this](short) {
			ProcessDisplay();
			Update();
		});
	}
	opened = true;
	handle = display->Handle();
	fBacking.SetScale(display->Scale());
	EnsurePulse();
	if (minimized)
		display->Minimize(true);
	if (hideLevel <= 0) {
		Map();
		return;
	}
	fBacking.InvalidateAll();
	Update();
}

void WindowData::Map()
{
	if (!opened || mapped)
		return;
	DisplayHandle owner = kNoWindow;
	if (transientOwner != NULL)
		owner = transientOwner->fData->handle;
	else if (transientHandle != kNoWindow)
		owner = transientHandle;
	else if (transientForFirst)
		owner = WindowAccess::DialogOwner(window, NULL);
	if (owner != kNoWindow)
		display->SetTransientFor(owner);
	display->Map();
	mapped = true;
	// All of it is shown, drawn again where the views must.
	fBacking.TouchAll();
	fBacking.InvalidateAll();
	Update();
}

void WindowData::Unmap()
{
	if (!mapped || display == NULL)
		return;
	display->Unmap();
	mapped = false;
}

void WindowData::SetFrame(BRect newFrame, bool request)
{
	BRect old = frame;
	// Stored before the display is told, so that when the display reports the same frame back,
	// DisplayConfigured() finds no change.
	frame = newFrame;
	if (request && display != NULL && opened)
		display->MoveResize(newFrame);
	bool moved = old.LeftTop() != newFrame.LeftTop();
	bool resized = old.Width() != newFrame.Width() || old.Height() != newFrame.Height();
	if (resized) {
		// BRect edges are inclusive: a width of 99 and height of 49 need 100 by 50. The store is
		// resized before the views are laid out, and the hooks run last, when both are done.
		fBacking.Resize(newFrame.IntegerWidth() + 1, newFrame.IntegerHeight() + 1);
		window->fTopView->_MoveResize(window->Bounds());
		fBacking.Invalidate(window->Bounds());
	}
	if (moved)
		window->FrameMoved(newFrame.LeftTop());
	if (resized)
		window->FrameResized(newFrame.Width(), newFrame.Height());
}

void WindowData::ForgetView(BView* view)
{
	fInput.ForgetView(view);
	fBacking.ForgetView(view);
}

void WindowData::Pulse()
{
	for (BView* view : ViewAccess::Tree(window->fTopView)) {
		// A Pulse() may remove views that come later.
		if (view->Window() == window && (view->Flags() & B_PULSE_NEEDED) != 0 && !view->IsHidden())
			call_view(view, [view] { view->Pulse(); });
	}
}

void WindowData::EnsurePulse()
{
	// May be called repeatedly: a window has at most one timer, and none before it is opened.
	if (!opened || pulseFD >= 0)
		return;
	std::vector<BView*> views = ViewAccess::Tree(window->fTopView);
	bool needed =
		std::any_of(views.begin(), views.end(), [](BView* view) { return (view->Flags() & B_PULSE_NEEDED) != 0; });
	if (!needed)
		return;
	pulseFD = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
	if (pulseFD < 0)
		return;
	LooperAccess::AddPollSource(window, pulseFD, POLLIN, [this](short) {
		uint64 expirations;
		// Reading clears the descriptor's readiness, else poll would report it again at once. The
		// value counts expirations, so three missed ticks still cause one Pulse().
		if (read(pulseFD, &expirations, sizeof(expirations)) > 0) {
			Pulse();
			Update();
		}
	});
	// A new timer is not armed, so the stored rate is applied once pulseFD is valid.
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
			// A click while a modifier is held means the modifier was not tapped alone. Movement
			// and release leave a tap intact.
			fInput.BreakModifierTap();
			message.what = B_MOUSE_DOWN;
			message.AddInt32("clicks", fInput.CountClick(where, pressed, when));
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
	// Leaving the window is sent as a mouse move that also carries the exit transit.
	if (kind == kMouseExited)
		message.AddInt32("be:transit", B_EXITED_VIEW);
	PostInput(&message);
}

void WindowData::DisplayWheel(float dx, float dy, uint32 keys)
{
	fInput.BreakModifierTap();
	BMessage message(B_MOUSE_WHEEL_CHANGED);
	message.AddInt64("when", system_time());
	message.AddFloat("be:wheel_delta_x", dx);
	message.AddFloat("be:wheel_delta_y", dy);
	message.AddInt32("modifiers", int32(keys));
	PostInput(&message);
}

void WindowData::DisplayKey(
	bool down, const char* bytes, int32 key, int32 rawChar, uint32 keys, bool repeat, const DisplayKeySource* source)
{
	fInput.BreakModifierTap();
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
	if (source != NULL) {
		message.AddInt32("be:key_symbol", int32(source->symbol));
		message.AddInt32("be:key_code", int32(source->code));
		message.AddString("be:key_name", source->name);
	}
	// A screen reader hears every key first; one it leaves comes back
	// into the queue.
	const AccessibilityHooks* hooks = accessibility_hooks();
	if (hooks != NULL && hooks->offerKey != NULL && hooks->offerKey(window, &message))
		return;
	PostInput(&message);
}

void WindowData::DisplayModifiersChanged(uint32 keys)
{
	uint32 old = fInput.SetModifiers(keys);
	BMessage message(B_MODIFIERS_CHANGED);
	message.AddInt64("when", system_time());
	message.AddInt32("modifiers", int32(keys));
	message.AddInt32("be:old_modifiers", int32(old));
	if (fInput.Focus() != NULL)
		window->PostMessage(&message, fInput.Focus());
	if (fInput.ModifierTapped(old, keys)) {
		const char f10[] = {B_FUNCTION_KEY, '\0'};
		DisplayKey(true, f10, B_F10_KEY, B_FUNCTION_KEY, keys, false, NULL);
		DisplayKey(false, f10, B_F10_KEY, B_FUNCTION_KEY, keys, false, NULL);
	}
}

void WindowData::DisplayConfigured(BRect newFrame, bool placed)
{
	// Where the back end cannot tell, the window stays where the program
	// put it.
	if (!placed)
		newFrame.OffsetTo(frame.LeftTop());
	if (newFrame != frame)
		SetFrame(newFrame, false);
}

void WindowData::DisplayScaleChanged(float scale)
{
	fBacking.SetScale(scale);
	// Every pixel is new: all of it is drawn again, and shown.
	fBacking.TouchAll();
	fBacking.InvalidateAll();
	Update();
}

void WindowData::DisplayExposed(BRect rect)
{
	// The backing image holds everything: an expose is a copy, never a redraw.
	fBacking.Touched(rect);
	fBacking.Present(_Shown());
}

void WindowData::DisplayMapped(bool isMapped)
{
	// The mapped field is left alone, since it follows Map() and Unmap() rather than the display's
	// reports.
	if (isMapped && minimized)
		minimized = false;
}

void WindowData::DisplayActivated(bool isActive)
{
	fInput.BreakModifierTap();
	if (active == isActive)
		return;
	active = isActive;
	// A screen reader tells where the keyboard is in the window: with no
	// focus yet, the first control takes it.
	if (isActive && fInput.Focus() == NULL && accessibility_hooks() != NULL)
		fInput.MoveFocus(true);
	B_ACCESSIBILITY_NOTIFY(windowActivated, window, isActive);
	if (fInput.Focus() != NULL)
		B_ACCESSIBILITY_NOTIFY(focusChanged, window, NULL, fInput.Focus());
	window->WindowActivated(isActive);
	for (BView* view : ViewAccess::Tree(window->fTopView)) {
		if (view->Window() == window)
			call_view(view, [view, isActive] { view->WindowActivated(isActive); });
	}
}

void WindowData::DisplayCloseRequested()
{
	// Posted, not acted on here, so that closing waits until the display's event handling has
	// returned.
	window->PostMessage(B_QUIT_REQUESTED);
}

DisplayDropAnswer WindowData::DisplayDragOver(BPoint where, const std::string& bytes)
{
	return DragSession::AnswerAt(window, where, bytes);
}

bool WindowData::DisplayDropped(BPoint where, const std::string& bytes)
{
	return DragSession::Dropped(window, where, bytes);
}

void WindowData::DisplayLost(const char* name)
{
	// A dead connection would wake every poll.
	if (displayFD >= 0)
		LooperAccess::RemovePollSource(window, displayFD);
	displayFD = -1;
	// Each window finds it; the program says it once and ends the way a
	// quit does, saving what needs no display, with a status that tells.
	static std::atomic<bool> sTold(false);
	if (sTold.exchange(true))
		return;
	fprintf(stderr, "%s: lost the connection to display %s\n", program_invocation_short_name, name);
	end_application(1);
}

} // namespace BPrivate
