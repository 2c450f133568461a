/*
 * Runs a window as a message loop over a tree of views that hang under one internal top view, with
 * frame, title, kind, limits and flags kept in fData. The constructors fill fData through
 * _InitWindow(), which has to come before any setter; the first Show() calls Run(), whose start
 * hook opens the display. Messages then enter through DispatchMessage(), which hands input meant
 * for the window to the input router and other messages to their handler, and afterwards updates
 * and processes the display. Setters such as SetTitle() store the value first and tell the display
 * if it is open, so they also work before the first Show(). Quit() unmaps the window, and the
 * destructor takes the views down before fData.
 */
#include <Window.h>

#include <Application.h>
#include <Button.h>
#include <Message.h>
#include <Messenger.h>
#include <Screen.h>
#include <View.h>

#include "app/LooperPrivate.h"
#include "app/Scripting.h"
#include "interface/Accessibility.h"
#include "interface/ArchivableClasses.h"
#include "interface/DragSession.h"
#include "interface/MenuTracker.h"
#include "interface/MenuWindow.h"
#include "interface/ReplicantScope.h"
#include "interface/ViewPrivate.h"
#include "interface/WindowData.h"
#include "interface/WindowPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>

using BPrivate::WindowData;

namespace {

using BPrivate::kUnlimited;

window_look LookOf(window_type type)
{
	switch (type) {
		case B_MODAL_WINDOW:
			return B_MODAL_WINDOW_LOOK;
		case B_DOCUMENT_WINDOW:
			return B_DOCUMENT_WINDOW_LOOK;
		case B_BORDERED_WINDOW:
			return B_BORDERED_WINDOW_LOOK;
		case B_FLOATING_WINDOW:
			return B_FLOATING_WINDOW_LOOK;
		// B_UNTYPED_WINDOW and unknown values end here too, so a titled look does not prove that
		// the type was B_TITLED_WINDOW.
		default:
			return B_TITLED_WINDOW_LOOK;
	}
}

window_feel FeelOf(window_type type)
{
	switch (type) {
		case B_MODAL_WINDOW:
			return B_MODAL_APP_WINDOW_FEEL;
		case B_FLOATING_WINDOW:
			return B_FLOATING_APP_WINDOW_FEEL;
		default:
			return B_NORMAL_WINDOW_FEEL;
	}
}

// Goes back from a look and feel to the type that LookOf() and FeelOf() would turn into that pair.
// A pair that no type makes is untyped: a titled look with a modal feel stops at the feel check,
// and a modal look with a normal feel falls to the switch's default.
window_type TypeOf(window_look look, window_feel feel)
{
	if (look == B_MODAL_WINDOW_LOOK && feel == B_MODAL_APP_WINDOW_FEEL)
		return B_MODAL_WINDOW;
	if (look == B_FLOATING_WINDOW_LOOK && feel == B_FLOATING_APP_WINDOW_FEEL)
		return B_FLOATING_WINDOW;
	if (feel != B_NORMAL_WINDOW_FEEL)
		return B_UNTYPED_WINDOW;
	switch (look) {
		case B_TITLED_WINDOW_LOOK:
			return B_TITLED_WINDOW;
		case B_DOCUMENT_WINDOW_LOOK:
			return B_DOCUMENT_WINDOW;
		case B_BORDERED_WINDOW_LOOK:
			return B_BORDERED_WINDOW;
		default:
			return B_UNTYPED_WINDOW;
	}
}

bool ValidLook(int32 look)
{
	switch (look) {
		case B_BORDERED_WINDOW_LOOK:
		case B_NO_BORDER_WINDOW_LOOK:
		case B_TITLED_WINDOW_LOOK:
		case B_DOCUMENT_WINDOW_LOOK:
		case B_MODAL_WINDOW_LOOK:
		case B_FLOATING_WINDOW_LOOK:
			return true;
		default:
			return false;
	}
}

bool ValidFeel(int32 feel)
{
	return feel >= B_NORMAL_WINDOW_FEEL && feel <= B_FLOATING_ALL_WINDOW_FEEL;
}

// The low bound wins when the bounds cross: Clamp(5, 10, 3) takes min(5, 3) = 3, then max(10, 3) =
// 10. A NaN value comes out as low, because both comparisons with it are false.
float Clamp(float value, float low, float high)
{
	return std::max(low, std::min(value, high));
}

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace) : BLooper(title)
{
	_InitWindow(frame, title, LookOf(type), FeelOf(type), flags, workspace);
	// _InitWindow() derives the type from look and feel, which loses B_UNTYPED_WINDOW: it becomes
	// a titled look with a normal feel, and that reads back as B_TITLED_WINDOW. Storing the given
	// type again keeps it.
	fData->type = type;
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags, uint32 workspace)
	: BLooper(title)
{
	_InitWindow(frame, title, look, feel, flags, workspace);
}

BWindow::BWindow(BMessage* archive) : BLooper(archive)
{
	// Whatever the archive names must be linked in.
	(void)BPrivate::archivable_interface_classes();
	// Each value has a default that stands when the archive lacks the field or is NULL. This frame
	// is 300 by 200 pixels, since a BRect includes both its edges.
	BRect frame(100, 100, 399, 299);
	const char* title = NULL;
	int32 look = B_TITLED_WINDOW_LOOK;
	int32 feel = B_NORMAL_WINDOW_FEEL;
	// Negative stands for no type in the archive; the checks below then leave look and feel alone.
	int32 type = -1;
	int32 flags = 0;
	int32 workspace = B_CURRENT_WORKSPACE;
	if (archive != NULL) {
		BRect archived;
		if (archive->FindRect("_frame", &archived) == B_OK && archived.IsValid())
			frame = archived;
		archive->FindString("_title", &title);
		archive->FindInt32("_wlook", &look);
		archive->FindInt32("_wfeel", &feel);
		archive->FindInt32("_type", &type);
		archive->FindInt32("_flags", &flags);
		archive->FindInt32("_wspace", &workspace);
	}
	// A type with a look of its own overrides the archived look and feel. A titled or unknown type
	// does not, since LookOf() gives the titled look for both and the archived pair may say more.
	if (type >= 0 && LookOf(window_type(type)) != B_TITLED_WINDOW_LOOK) {
		look = LookOf(window_type(type));
		feel = FeelOf(window_type(type));
	}
	// An archive may hold any integer, so look and feel are checked before they are cast to their
	// enums.
	if (!ValidLook(look))
		look = B_TITLED_WINDOW_LOOK;
	if (!ValidFeel(feel))
		feel = B_NORMAL_WINDOW_FEEL;
	// The name that BLooper took from the archive serves as the title when none was stored.
	if (title == NULL)
		title = Name();
	_InitWindow(frame, title, window_look(look), window_feel(feel), uint32(flags), uint32(workspace));
	// The archived type is kept if it agrees with the final pair. With a titled type but a
	// document look, TypeOf() gives B_DOCUMENT_WINDOW, and the type _InitWindow() derived stays.
	if (type >= 0 && TypeOf(window_look(look), window_feel(feel)) == window_type(type))
		fData->type = window_type(type);
	if (archive == NULL)
		return;

	// Four values under one name, told apart by index: minimum width, maximum width, minimum
	// height, maximum height, in the order Archive() adds them. If one is missing, none is
	// applied.
	float limits[4];
	bool haveLimits = true;
	for (int32 i = 0; i < 4 && haveLimits; i++)
		haveLimits = archive->FindFloat("_sizel", i, &limits[i]) == B_OK;
	if (haveLimits)
		SetSizeLimits(limits[0], limits[1], limits[2], limits[3]);
	// The rectangle carries two limits as its width and height; its position has no meaning.
	BRect zoom;
	if (archive->FindRect("_zoom", &zoom) == B_OK)
		SetZoomLimits(zoom.Width(), zoom.Height());

	BPrivate::add_archived_children(archive, [this](BView* view) { AddChild(view); });
}

void BWindow::_InitWindow(
	BRect frame, const char* title, window_look look, window_feel feel, uint32 flags, uint32 workspace)
{
	fData = new WindowData(this);
	// An invalid frame shrinks to its left top point, with width and height 0, so the backing
	// store below still gets one pixel each way.
	if (!frame.IsValid())
		frame = BRect(frame.left, frame.top, frame.left, frame.top);
	fData->frame = frame;
	fData->title = title != NULL ? title : "";
	fData->look = look;
	fData->feel = feel;
	fData->type = TypeOf(look, feel);
	fData->flags = flags;
	// B_CURRENT_WORKSPACE is replaced by the mask of the first workspace, so Workspaces() returns
	// a mask and not the constant. SetWorkspaces() does the same.
	fData->workspaces = workspace == B_CURRENT_WORKSPACE ? 1 : workspace;
	// Width is the distance between the edge pixels, one less than their count: a frame from 100
	// to 399 has width 299 and needs 300 pixels.
	fData->Backing().Resize(frame.IntegerWidth() + 1, frame.IntegerHeight() + 1);

	// Bounds() reads fData->frame, so the frame has to be set before this. The window's own
	// children are the children of this view.
	fTopView = new BView(Bounds(), "_top_view_", B_FOLLOW_ALL, B_WILL_DRAW);
	AddHandler(fTopView);
	fTopView->_Attach(this);
	BPrivate::LooperAccess::SetWindow(this, this);

	// As on the platform: Control+W closes a closable window and Control+Q
	// asks the application to quit; programs may remove either.
	if ((flags & B_NOT_CLOSABLE) == 0)
		AddShortcut('w', 0, new BMessage(B_QUIT_REQUESTED));
	// A window made without an application gets no quit shortcut, as there is no target for it.
	if (be_app != NULL)
		AddShortcut('q', 0, new BMessage(B_QUIT_REQUESTED), be_app);
}

BWindow::~BWindow()
{
	BPrivate::LooperAccess::SetWindow(this, NULL);
	// Views first: their DetachedFromWindow hooks may still use the window.
	fTopView->_Detach();
	fTopView->_CallAllDetached();
	// Index 0 is taken each time because removing a child moves the others down. The child is
	// unlinked before it is deleted, so the top view never holds a dangling pointer.
	while (fTopView->CountChildren() > 0) {
		BView* child = fTopView->ChildAt(0);
		fTopView->RemoveChild(child);
		delete child;
	}
	// The looper lets go of the top view before it is deleted, or its handler list would point at
	// freed memory.
	RemoveHandler(fTopView);
	delete fTopView;
	fTopView = NULL;
	// The looper stops polling these descriptors while fData, which holds their numbers, still
	// exists. A negative number means there is nothing to remove.
	if (fData->displayFD >= 0)
		BPrivate::LooperAccess::RemovePollSource(this, fData->displayFD);
	if (fData->pulseFD >= 0)
		BPrivate::LooperAccess::RemovePollSource(this, fData->pulseFD);
	delete fData;
}

BArchivable* BWindow::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BWindow"))
		return NULL;
	return new BWindow(archive);
}

status_t BWindow::Archive(BMessage* into, bool deep) const
{
	status_t status = BLooper::Archive(into, deep);
	if (status != B_OK)
		return status;
	into->AddRect("_frame", fData->frame);
	into->AddString("_title", fData->title.c_str());
	into->AddInt32("_wlook", fData->look);
	into->AddInt32("_wfeel", fData->feel);
	// An untyped window stores no type, so the archive constructor keeps its -1 and goes by look
	// and feel alone.
	if (fData->type != B_UNTYPED_WINDOW)
		into->AddInt32("_type", fData->type);
	into->AddInt32("_flags", int32(fData->flags));
	into->AddInt32("_wspace", int32(fData->workspaces));
	// The order of these four is what the archive constructor reads by index; changing it here
	// would swap limits there.
	into->AddFloat("_sizel", fData->minWidth);
	into->AddFloat("_sizel", fData->maxWidth);
	into->AddFloat("_sizel", fData->minHeight);
	into->AddFloat("_sizel", fData->maxHeight);
	// Written once either limit is below kUnlimited; without the field the constructor leaves the
	// zoom limits as they start.
	if (fData->zoomWidth < kUnlimited || fData->zoomHeight < kUnlimited)
		into->AddRect("_zoom", BRect(0, 0, fData->zoomWidth, fData->zoomHeight));
	if (!deep)
		return B_OK;
	// Goes through the top view's children, not the top view, which _InitWindow() makes anew. Each
	// child archives its own children, and one that fails is left out without failing the window.
	for (BView* child : fTopView->fData->children) {
		BMessage archive;
		if (child->Archive(&archive, true) == B_OK)
			into->AddMessage("_views", &archive);
	}
	return B_OK;
}

thread_id BWindow::Run()
{
	// The display is opened by the window's own thread before any message.
	if (!fData->running) {
		// The hooks are set before BLooper::Run() starts the thread, or the loop could handle
		// messages with no display open.
		BPrivate::LooperAccess::SetStartHook(this, [this] {
			if (!fData->opened)
				fData->Open();
		});
		// What came for the window while it opened or drew is handled before
		// it waits.
		BPrivate::LooperAccess::SetWaitHook(this, [this] { fData->ProcessDisplay(); });
	}
	// Marked as running before the thread starts, so code on that thread sees it set; taken back
	// below if the start fails.
	fData->SetRunning(true);
	thread_id thread = BLooper::Run();
	if (thread < 0)
		fData->SetRunning(false);
	return thread;
}

void BWindow::Quit()
{
	if (!IsLocked() && !Lock())
		return;
	fData->Unmap();
	// A hidden window was already reported as gone by Hide(), so it is not reported twice.
	if (fData->hideLevel <= 0)
		B_ACCESSIBILITY_NOTIFY(windowShown, this, false);
	bool quitApplication = (fData->flags & B_QUIT_ON_WINDOW_CLOSE) != 0;
	// The application is told before BLooper::Quit(), which destroys the window; nothing may use
	// the window after that call.
	if (quitApplication && be_app != NULL)
		be_app_messenger.SendMessage(B_QUIT_REQUESTED);
	BLooper::Quit();
}

namespace {

// A message for one of the window's views runs that view's code.
void dispatch_to_handler(BWindow* window, BMessage* message, BHandler* handler)
{
	// A handler that is not a view makes the cast give NULL, so the scope names no view.
	BPrivate::ReplicantScope scope(dynamic_cast<BView*>(handler));
	// The call is qualified because a plain DispatchMessage() would go back to BWindow's override
	// and recurse without end.
	window->BLooper::DispatchMessage(message, handler);
}

} // namespace

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	// RouteDrop() gets the handler's address and may put another in its place, so this comes
	// before the handler is looked at. On false the message ends here, without the update below.
	if (!BPrivate::DragSession::RouteDrop(this, message, &handler))
		return;
	// Input addressed to the window or its top view has no particular view yet and goes to the
	// router; input already addressed to another handler skips the router.
	bool forWindow = handler == this || handler == fTopView;
	switch (message->what) {
		case BPrivate::B_WINDOW_UPDATE:
			fData->Backing().UpdateReceived();
			break;
		case BPrivate::B_WINDOW_PREPARE_MENUS:
			// Runs the two menu hooks as a pair without opening a menu, so a program can bring its
			// items up to date. It is left out while the bar is being tracked.
			if (KeyMenuBar() != NULL && !BPrivate::MenuTracker::IsTracking(KeyMenuBar())) {
				MenusBeginning();
				MenusEnded();
			}
			break;
		case BPrivate::B_WINDOW_SYNC:
			// Whoever syncs sees all that was asked before drawn and shown.
			fData->Update(true);
			// A reply goes out after the forced update, and just to a sender that is blocked
			// waiting for it.
			if (message->IsSourceWaiting()) {
				BMessage reply(B_REPLY);
				message->SendReply(&reply);
			}
			break;
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
			if (forWindow)
				fData->Input().RouteMouse(message);
			else
				dispatch_to_handler(this, message, handler);
			break;
		case B_MOUSE_WHEEL_CHANGED:
			if (forWindow)
				fData->Input().RouteWheel(message);
			else
				dispatch_to_handler(this, message, handler);
			break;
		case B_KEY_DOWN:
		case B_KEY_UP:
		case B_UNMAPPED_KEY_DOWN:
		case B_UNMAPPED_KEY_UP:
			if (forWindow)
				fData->Input().RouteKey(message);
			else
				dispatch_to_handler(this, message, handler);
			break;
		case B_PULSE:
			if (forWindow)
				fData->Pulse();
			else
				dispatch_to_handler(this, message, handler);
			break;
		default:
			dispatch_to_handler(this, message, handler);
			break;
	}
	// Runs after each case above, so what a handler changed is updated before the loop takes the
	// next message.
	fData->Update();
	fData->ProcessDisplay();
}

void BWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_WINDOW_MOVE_TO: {
			BPoint where;
			// A message without the point is dropped and the window stays where it is.
			if (message->FindPoint("data", &where) == B_OK)
				MoveTo(where);
			break;
		}
		case B_WINDOW_MOVE_BY: {
			BPoint by;
			if (message->FindPoint("data", &by) == B_OK)
				MoveBy(by.x, by.y);
			break;
		}
		case B_MINIMIZE:
			Minimize(true);
			break;
		case B_ZOOM:
			Zoom();
			break;
		case B_CUT:
		case B_COPY:
		case B_PASTE:
		case B_SELECT_ALL:
		case B_UNDO:
		case B_REDO: {
			// An edit menu's items, sent to the window: the focus does them.
			// A focus that does not passes them up its parents to here,
			// where they end.
			static thread_local bool sForwarding = false;
			BView* focus = CurrentFocus();
			// The flag breaks a loop: a focus that does not know the command passes it up to this
			// window, which would send it to the focus again. On that second arrival the flag is
			// set and BLooper gets the message. Being thread_local, it does not hold up windows on
			// other threads.
			if (focus != NULL && !sForwarding) {
				sForwarding = true;
				BPrivate::call_view(focus, [focus, message] { focus->MessageReceived(message); });
				sForwarding = false;
				break;
			}
			BLooper::MessageReceived(message);
			break;
		}
		default:
			BLooper::MessageReceived(message);
			break;
	}
}

void BWindow::FrameMoved(BPoint)
{}

void BWindow::FrameResized(float, float)
{}

void BWindow::WindowActivated(bool)
{}

void BWindow::WorkspacesChanged(uint32, uint32)
{}

void BWindow::WorkspaceActivated(int32, bool)
{}

void BWindow::ScreenChanged(BRect, color_space)
{}

void BWindow::MenusBeginning()
{}

void BWindow::MenusEnded()
{}

void BWindow::Zoom(BPoint origin, float width, float height)
{
	// ResizeTo() applies the size limits, so a larger size passed here is still cut down.
	MoveTo(origin);
	ResizeTo(width, height);
}

void BWindow::Zoom()
{
	// Before the first Show() there is no display window yet: the driver knows the screen.
	BRect screen = BScreen(this).Frame();
	// The smallest of the three wins: with a zoom limit of 800, no maximum and a screen 1920
	// pixels wide, whose Width() is 1919, the result is 800.
	float width = std::min(fData->zoomWidth, std::min(fData->maxWidth, screen.Width()));
	float height = std::min(fData->zoomHeight, std::min(fData->maxHeight, screen.Height()));
	Zoom(screen.LeftTop(), width, height);
}

void BWindow::Minimize(bool minimize)
{
	if (fData->minimized == minimize)
		return;
	// The state is kept even with no open display, so IsMinimized() answers right away.
	fData->minimized = minimize;
	if (fData->display != NULL && fData->opened)
		fData->display->Minimize(minimize);
}

void BWindow::Show()
{
	if (!Lock())
		return;
	// Show() and Hide() count: after two Hide() calls it takes two Show() calls to bring the
	// window back. The level may fall below 0, and then one Hide() does not hide it.
	fData->hideLevel--;
	BPrivate::start_accessibility();
	// The first Show() starts the loop whatever the level is; later ones map the window when the
	// level comes to exactly 0, so an extra Show() maps nothing.
	if (!fData->running) {
		// The constructor's lock is given up by Run(); ours stays.
		Run();
	} else if (fData->hideLevel == 0) {
		fData->Map();
	}
	if (fData->hideLevel == 0)
		B_ACCESSIBILITY_NOTIFY(windowShown, this, true);
	Unlock();
}

void BWindow::Hide()
{
	if (!Lock())
		return;
	fData->hideLevel++;
	// The step from 0 to 1 is the one that unmaps; deeper calls just raise the count.
	if (fData->hideLevel == 1) {
		fData->Unmap();
		B_ACCESSIBILITY_NOTIFY(windowShown, this, false);
	}
	Unlock();
}

bool BWindow::IsHidden() const
{
	return fData->hideLevel > 0;
}

bool BWindow::IsMinimized() const
{
	return fData->minimized;
}

void BWindow::Activate(bool active)
{
	if (!active || IsHidden())
		return;
	if (fData->display != NULL && fData->opened)
		fData->display->Activate();
}

bool BWindow::IsActive() const
{
	return fData->active;
}

bool BWindow::IsFront() const
{
	return fData->display != NULL && fData->opened && fData->mapped && !fData->minimized && fData->display->IsFront();
}

void BWindow::SetTitle(const char* title)
{
	fData->title = title != NULL ? title : "";
	// The looper's name follows the title. A NULL title has become an empty string by now, so
	// c_str() is valid for both calls.
	SetName(fData->title.c_str());
	if (fData->display != NULL && fData->opened)
		fData->display->SetTitle(fData->title.c_str());
	B_ACCESSIBILITY_NOTIFY(nameChanged, this, NULL);
}

const char* BWindow::Title() const
{
	// Points into the window's own string, so it is no longer valid after the next SetTitle() or
	// once the window is gone.
	return fData->title.c_str();
}

BRect BWindow::Frame() const
{
	return fData->frame;
}

BRect BWindow::Bounds() const
{
	return BRect(0, 0, fData->frame.Width(), fData->frame.Height());
}

void BWindow::MoveTo(BPoint where)
{
	BRect frame = fData->frame;
	// Positions are whole pixels, with halves rounded away from zero: 10.5 becomes 11 and -10.5
	// becomes -11. The size does not change.
	frame.OffsetTo(roundf(where.x), roundf(where.y));
	fData->SetFrame(frame, true);
}

void BWindow::MoveTo(float x, float y)
{
	MoveTo(BPoint(x, y));
}

void BWindow::MoveBy(float dx, float dy)
{
	MoveTo(fData->frame.LeftTop() + BPoint(dx, dy));
}

void BWindow::ResizeTo(float width, float height)
{
	// Limits apply to program calls too: with a minimum width of 100, ResizeTo(50, h) gives 100.
	// ResizeBy(), Zoom() and SetSizeLimits() rely on this by ending here.
	width = roundf(Clamp(width, fData->minWidth, fData->maxWidth));
	height = roundf(Clamp(height, fData->minHeight, fData->maxHeight));
	BRect frame = fData->frame;
	frame.right = frame.left + width;
	frame.bottom = frame.top + height;
	fData->SetFrame(frame, true);
}

void BWindow::ResizeBy(float dw, float dh)
{
	ResizeTo(fData->frame.Width() + dw, fData->frame.Height() + dh);
}

void BWindow::CenterOnScreen()
{
	BRect screen = BScreen(this).Frame();
	// Half the spare room goes on each side: on a screen from 0 to 1919, a window of width 299
	// starts at (1919 - 299) / 2 = 810 and ends at 1109, leaving 810 pixels on both sides.
	MoveTo(screen.left + (screen.Width() - fData->frame.Width()) / 2,
		screen.top + (screen.Height() - fData->frame.Height()) / 2);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	// One NaN rejects the whole call, since Clamp() would otherwise quietly turn it into the lower
	// bound.
	if (std::isnan(minWidth) || std::isnan(maxWidth) || std::isnan(minHeight) || std::isnan(maxHeight))
		return;
	fData->minWidth = Clamp(minWidth, 0, kUnlimited);
	// The minimum is settled first and bounds the maximum from below: limits of 200 and 100 both
	// end as 200, so the range is never empty.
	fData->maxWidth = Clamp(maxWidth, fData->minWidth, kUnlimited);
	fData->minHeight = Clamp(minHeight, 0, kUnlimited);
	fData->maxHeight = Clamp(maxHeight, fData->minHeight, kUnlimited);
	fData->ApplySizeLimits();
	BRect frame = fData->frame;
	// A frame already inside the new limits is left alone; otherwise ResizeTo() with the present
	// size pulls it in.
	if (frame.Width() < fData->minWidth || frame.Width() > fData->maxWidth || frame.Height() < fData->minHeight ||
		frame.Height() > fData->maxHeight) {
		ResizeTo(frame.Width(), frame.Height());
	}
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const
{
	if (minWidth != NULL)
		*minWidth = fData->minWidth;
	if (maxWidth != NULL)
		*maxWidth = fData->maxWidth;
	if (minHeight != NULL)
		*minHeight = fData->minHeight;
	if (maxHeight != NULL)
		*maxHeight = fData->maxHeight;
}

void BWindow::SetZoomLimits(float maxWidth, float maxHeight)
{
	fData->zoomWidth = Clamp(maxWidth, 0, kUnlimited);
	fData->zoomHeight = Clamp(maxHeight, 0, kUnlimited);
}

// Window coordinates start at the frame's left top corner: in a window at (100, 50), point (10,
// 10) is (110, 60) on the screen. The other conversions add or subtract the same corner.
void BWindow::ConvertToScreen(BPoint* point) const
{
	*point += fData->frame.LeftTop();
}

BPoint BWindow::ConvertToScreen(BPoint point) const
{
	return point + fData->frame.LeftTop();
}

void BWindow::ConvertFromScreen(BPoint* point) const
{
	*point -= fData->frame.LeftTop();
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
	return point - fData->frame.LeftTop();
}

void BWindow::ConvertToScreen(BRect* rect) const
{
	rect->OffsetBy(fData->frame.LeftTop());
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(fData->frame.left, fData->frame.top);
}

void BWindow::ConvertFromScreen(BRect* rect) const
{
	rect->OffsetBy(-fData->frame.left, -fData->frame.top);
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
	return rect.OffsetByCopy(-fData->frame.left, -fData->frame.top);
}

void BWindow::AddChild(BView* child, BView* before)
{
	fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
	if (name == NULL)
		return NULL;
	// The search starts at the top view's children, so its internal name is never found. The first
	// match in child order is returned when names repeat.
	for (BView* child : fTopView->fData->children) {
		BView* found = child->FindView(name);
		if (found != NULL)
			return found;
	}
	return NULL;
}

BView* BWindow::FindView(BPoint point) const
{
	BView* view = fData->Input().ViewAt(point);
	// Callers never see the top view: a point that hits no view of theirs gives NULL.
	return view == fTopView ? NULL : view;
}

BView* BWindow::CurrentFocus() const
{
	return fData->Input().Focus();
}

BView* BWindow::LastMouseMovedView() const
{
	return fData->Input().LastMouseView();
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
	AddShortcut(key, modifiers, message, this);
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	if (message != NULL)
		fData->Input().AddShortcut(key, modifiers, message, target);
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
	fData->Input().RemoveShortcut(key, modifiers);
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers)
{
	return fData->Input().HasShortcut(key, modifiers);
}

void BWindow::SetDefaultButton(BButton* button)
{
	BButton* old = fData->Input().DefaultButton();
	if (old == button)
		return;
	// The router holds the new button before either button is told, because the check above ends
	// just those calls that name the button it already holds.
	fData->Input().SetDefaultButton(button);
	// The buttons draw their default frame; they call back here, which the
	// check above ends.
	if (old != NULL)
		old->MakeDefault(false);
	if (button != NULL)
		button->MakeDefault(true);
}

BButton* BWindow::DefaultButton() const
{
	return fData->Input().DefaultButton();
}

void BWindow::SetKeyMenuBar(BMenuBar* bar)
{
	fData->Input().SetKeyMenuBar(bar);
}

BMenuBar* BWindow::KeyMenuBar() const
{
	return fData->Input().KeyMenuBar();
}

bool BWindow::NeedsUpdate() const
{
	return fData->Backing().NeedsUpdate();
}

void BWindow::UpdateIfNeeded()
{
	// Once the loop runs, a call from another thread does nothing. Before Run() there is no
	// thread, and the caller may update.
	if (find_thread(NULL) != Thread() && Thread() >= 0)
		return;
	fData->Update(true);
}

void BWindow::DisableUpdates()
{
	fData->Backing().DisableUpdates();
}

void BWindow::EnableUpdates()
{
	fData->Backing().EnableUpdates();
}

void BWindow::BeginViewTransaction()
{
	DisableUpdates();
}

void BWindow::EndViewTransaction()
{
	EnableUpdates();
}

void BWindow::Flush() const
{
	// What was drawn outside Draw() is shown now, not with the next frame.
	fData->Present();
	if (fData->display != NULL && fData->opened)
		fData->display->Flush();
}

void BWindow::Sync() const
{
	Flush();
}

void BWindow::SetPulseRate(bigtime_t rate)
{
	// A negative rate counts as 0. The rate is kept even when there is no timer yet to set.
	fData->pulseRate = std::max<bigtime_t>(rate, 0);
	if (fData->pulseFD < 0)
		return;
	itimerspec spec = {};
	// Splits microseconds into seconds and nanoseconds: 2500000 gives 2 s and 500000 * 1000 =
	// 500000000 ns, which keeps the second part below one second as timerfd_settime() requires.
	spec.it_interval.tv_sec = fData->pulseRate / 1000000;
	spec.it_interval.tv_nsec = (fData->pulseRate % 1000000) * 1000;
	// The first pulse comes one full interval from now. With rate 0 this value is zero too, which
	// disarms the timer.
	spec.it_value = spec.it_interval;
	timerfd_settime(fData->pulseFD, 0, &spec, NULL);
}

bigtime_t BWindow::PulseRate() const
{
	return fData->pulseRate;
}

window_type BWindow::Type() const
{
	return fData->type;
}

status_t BWindow::SetType(window_type type)
{
	// The type is stored as given and not derived, so B_UNTYPED_WINDOW stays untyped although it
	// gets the titled look and normal feel.
	fData->type = type;
	fData->look = LookOf(type);
	fData->feel = FeelOf(type);
	fData->ApplyKind();
	return B_OK;
}

window_look BWindow::Look() const
{
	return fData->look;
}

status_t BWindow::SetLook(window_look look)
{
	if (!ValidLook(look))
		return B_BAD_VALUE;
	fData->look = look;
	// The type follows the new pair, here and in SetFeel(): a titled window given a modal feel
	// becomes B_UNTYPED_WINDOW.
	fData->type = TypeOf(fData->look, fData->feel);
	fData->ApplyKind();
	return B_OK;
}

window_feel BWindow::Feel() const
{
	return fData->feel;
}

status_t BWindow::SetFeel(window_feel feel)
{
	if (!ValidFeel(feel))
		return B_BAD_VALUE;
	fData->feel = feel;
	fData->type = TypeOf(fData->look, fData->feel);
	fData->ApplyKind();
	return B_OK;
}

uint32 BWindow::Flags() const
{
	return fData->flags;
}

status_t BWindow::SetFlags(uint32 flags)
{
	fData->flags = flags;
	fData->ApplySizeLimits();
	fData->ApplyKind();
	return B_OK;
}

uint32 BWindow::Workspaces() const
{
	return fData->workspaces;
}

void BWindow::SetWorkspaces(uint32 workspaces)
{
	fData->workspaces = workspaces == B_CURRENT_WORKSPACE ? 1 : workspaces;
}

BHandler* BWindow::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	// "View" by name: any view of the window's tree.
	if (message != NULL && property != NULL && specifier != NULL && strcmp(property, "View") == 0 &&
		what == B_NAME_SPECIFIER) {
		const char* name = NULL;
		// On both failures the sender gets its error reply here, and NULL tells the looper that
		// there is no handler left to deliver to.
		if (specifier->FindString("name", &name) != B_OK) {
			BPrivate::reply_scripting_error(message, B_BAD_SCRIPT_SYNTAX, "A name specifier needs a \"name\"");
			return NULL;
		}
		BView* view = FindView(name);
		if (view == NULL) {
			std::string text = std::string("No view is named \"") + name + "\"";
			BPrivate::reply_scripting_error(message, B_NAME_NOT_FOUND, text.c_str());
			return NULL;
		}
		// This specifier is used up, so the view found resolves the next one and not "View" again.
		message->PopSpecifier();
		return view;
	}
	// Other properties, and "View" with another kind of specifier, are left to BLooper.
	return BLooper::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BWindow::GetSupportedSuites(BMessage* data)
{
	return BLooper::GetSupportedSuites(data);
}

// Room for a later minor version.
void BWindow::_ReservedWindow1()
{}
void BWindow::_ReservedWindow2()
{}
void BWindow::_ReservedWindow3()
{}
