/*
 * Keeps a tree of rectangles inside a window and does what follows from it: placing, scrolling,
 * repainting, hit testing, focus, and answers to scripts. A view stores its frame in its parent's
 * coordinates plus a scroll offset, and conversions and clipping are worked out from those two on
 * a walk up the parents. A change of frame, offset or visibility marks damage in the window's
 * backing store; the pixels come from _Draw(), which walks down the tree with a damaged region.
 * Joining a window takes _Attach() and then _CallAllAttached(), leaving it _Detach() and then
 * _CallAllDetached(), and fWindow stays set from the first to the end of the last. A parent
 * deletes the children it still has, while RemoveChild() hands one back alive.
 */
#include <View.h>

#include <Alert.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Shelf.h>
#include <Window.h>

#include "app/LooperPrivate.h"
#include "app/MessageQueue.h"
#include "app/PropertyTable.h"
#include "app/Scripting.h"
#include "interface/Accessibility.h"
#include "interface/ArchivableClasses.h"
#include "interface/DragSession.h"
#include "interface/FontPrivate.h"
#include "interface/ReplicantScope.h"
#include "interface/ScrollBarPrivate.h"
#include "interface/ShelfPrivate.h"
#include "interface/ViewPrivate.h"
#include "interface/WindowData.h"
#include "interface/WindowPrivate.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using BPrivate::ViewState;
using BPrivate::WindowData;

namespace {

const rgb_color kDefaultViewColor = {255, 255, 255, 255};

using BPrivate::PropertyRequest;

// A child by index, or any view below by name.
BHandler* find_view(BView* view, PropertyRequest& request)
{
	// On success the specifier is popped, so the child goes on with the next one. On failure the
	// error reply has already been sent when NULL is returned, and the specifier stays.
	BView* child = NULL;
	int32 value;
	const char* name;
	if (request.form == B_NAME_SPECIFIER) {
		if (request.specifier.FindString("name", &name) != B_OK) {
			BPrivate::reply_scripting_error(request.message, B_BAD_SCRIPT_SYNTAX, "A name specifier needs a \"name\"");
			return NULL;
		}
		// FindView() tests a view's own name first, so starting at the children keeps this view
		// out of its own search. The first match in depth-first order wins when names repeat.
		for (int32 i = 0; child == NULL && i < view->CountChildren(); i++)
			child = view->ChildAt(i)->FindView(name);
	} else if (request.specifier.FindInt32("index", &value) == B_OK)
		child = view->ChildAt(request.form == B_REVERSE_INDEX_SPECIFIER ? view->CountChildren() - value : value);
	else {
		BPrivate::reply_scripting_error(request.message, B_BAD_SCRIPT_SYNTAX, "An index specifier needs an \"index\"");
		return NULL;
	}
	if (child == NULL) {
		BPrivate::reply_scripting_error(request.message, B_BAD_INDEX, "No such view");
		return NULL;
	}
	request.message->PopSpecifier();
	return child;
}

// What scripts can reach in a view. Entries with a first function answer get and set themselves;
// "Shelf" and "View" have NULL there and a second function that names the handler the rest of the
// message goes to.
const BPrivate::PropertyTable<BView> kViewProperties = {
	{{"Frame", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER},
		 "The view's frame in its parent; setting it moves and resizes the view.", 0, {B_RECT_TYPE}, {}, {}},
		[](BView* view, PropertyRequest& request) {
			BRect frame;
			if (request.message->what == B_GET_PROPERTY)
				return request.reply.AddRect("result", view->Frame());
			status_t status = request.message->FindRect("data", &frame);
			if (status != B_OK)
				return status;
			// A script can send any floats. Left and top are tested directly, and the width and
			// height tests catch a right or bottom that is infinite, before any of it reaches the
			// layout.
			if (!std::isfinite(frame.left) || !std::isfinite(frame.top) || !frame.IsValid() ||
				!std::isfinite(frame.Width()) || !std::isfinite(frame.Height()))
				return status_t(B_BAD_VALUE);
			// Two separate steps, so a view with B_FRAME_EVENTS hears of the move first, while it
			// still has its old size, and then of the resize.
			view->MoveTo(frame.LeftTop());
			view->ResizeTo(frame.Width(), frame.Height());
			return status_t(B_OK);
		}},
	{{"Hidden", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "Whether the view is hidden.", 0, {B_BOOL_TYPE},
		 {}, {}},
		[](BView* view, PropertyRequest& request) {
			bool hidden;
			if (request.message->what == B_GET_PROPERTY)
				return request.reply.AddBool("result", view->IsHidden());
			status_t status = request.message->FindBool("data", &hidden);
			// Hide() and Show() count, so setting the value the view already has must not call
			// them: a second Hide() would need a second Show() to undo.
			if (status == B_OK && hidden != view->IsHidden()) {
				if (hidden)
					view->Hide();
				else
					view->Show();
			}
			return status;
		}},
	// The shelf attached to the view answers for itself.
	{{"Shelf", {}, {B_DIRECT_SPECIFIER}, "The shelf attached to the view.", 0, {}, {}, {}}, NULL,
		[](BView* view, PropertyRequest& request) -> BHandler* {
			BShelf* shelf = BPrivate::ViewAccess::Shelf(view);
			if (shelf == NULL) {
				BPrivate::reply_scripting_error(request.message, B_NAME_NOT_FOUND, "The view has no shelf");
				return NULL;
			}
			request.message->PopSpecifier();
			return shelf;
		}},
	{{"View", {}, {B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER},
		 "A child view, by index, or any view below by name.", 0, {}, {}, {}},
		NULL, &find_view},
};

// Where the oldest mouse message waiting for the window has the pointer
// (window coordinates), and its buttons. A move is taken out, as the caller
// has seen it now; a press or a release stays for the window, which must
// see it to know the buttons.
bool waiting_mouse(BWindow* window, BPoint* where, uint32* buttons)
{
	BPrivate::MessageQueue& queue = BPrivate::LooperAccess::Queue(window);
	// The lock covers finding, reading and removing, as the window's own thread may take the
	// message out of the queue meanwhile. With no mouse message waiting, where and buttons are
	// left as they were.
	queue.Lock();
	BMessage* message = queue.FindFirstLocked({B_MOUSE_MOVED, B_MOUSE_UP, B_MOUSE_DOWN});
	if (message != NULL) {
		*where = message->GetPoint("where", BPoint(0, 0));
		*buttons = uint32(message->GetInt32("buttons", 0));
		if (message->what == B_MOUSE_MOVED && queue.RemoveLocked(message))
			delete message;
	}
	queue.Unlock();
	return message != NULL;
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags) : BHandler(name)
{
	_InitView(frame, resizingMode, flags);
}

// Restores what Archive() writes. Fields that are absent or malformed keep the defaults set by
// _InitView(), and a NULL archive gives an empty view at (0, 0) that follows the left and top.
BView::BView(BMessage* archive) : BHandler(archive)
{
	// Whatever the archive names must be linked in.
	(void)BPrivate::archivable_interface_classes();
	BRect frame(0, 0, 0, 0);
	int32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP;
	int32 flags = 0;
	if (archive != NULL) {
		BRect archived;
		if (archive->FindRect("_frame", &archived) == B_OK && std::isfinite(archived.left) &&
			std::isfinite(archived.top) && std::isfinite(archived.right) && std::isfinite(archived.bottom)) {
			frame = archived;
		}
		archive->FindInt32("_resize_mode", &mode);
		archive->FindInt32("_flags", &flags);
	}
	// This must come before the colors, font and children are read, as it allocates fState and
	// fData, which they are stored in.
	_InitView(frame, uint32(mode), uint32(flags));
	if (archive == NULL)
		return;

	const void* data;
	ssize_t size;
	// Colors are copied as raw bytes, so data of any other size is refused rather than read past
	// its end or half filled in.
	if (archive->FindData("_color", B_RGB_COLOR_TYPE, &data, &size) == B_OK && size == sizeof(rgb_color))
		memcpy(&fViewColor, data, sizeof(rgb_color));
	if (archive->FindData("_lcolor", B_RGB_COLOR_TYPE, &data, &size) == B_OK && size == sizeof(rgb_color))
		memcpy(&fState->lowColor, data, sizeof(rgb_color));
	if (archive->FindData("_hcolor", B_RGB_COLOR_TYPE, &data, &size) == B_OK && size == sizeof(rgb_color))
		memcpy(&fState->highColor, data, sizeof(rgb_color));

	const char* family;
	const char* style;
	if (archive->FindString("_fname", 0, &family) == B_OK && archive->FindString("_fname", 1, &style) == B_OK)
		fState->font.SetFamilyAndStyle(family, style);
	float fontSize;
	// Archives hold the size without the font scale: at a scale of 2, a font of 24 is written as
	// 12 and read back as 24. The range test is on the unscaled number.
	if (archive->FindFloat("_fflt", &fontSize) == B_OK && fontSize > 0 && fontSize < 1000)
		fState->font.SetSize(fontSize * BPrivate::font_scale());
	bool hidden;
	// The archive tells hidden from shown but not how deep, so a view hidden three times comes
	// back needing one Show().
	if (archive->FindBool("_hidden", &hidden) == B_OK && hidden)
		fHideLevel = 1;

	BPrivate::add_archived_children(archive, [this](BView* view) { AddChild(view); });
}

// Shared by both constructors, and run once per view as it allocates fState and fData without
// freeing earlier ones. Sides are rounded to whole pixels, halves away from zero: 10.5 becomes 11.
void BView::_InitView(BRect frame, uint32 resizingMode, uint32 flags)
{
	fWindow = NULL;
	fParent = NULL;
	fFrame = BRect(roundf(frame.left), roundf(frame.top), roundf(frame.right), roundf(frame.bottom));
	fScrollOffset = BPoint(0, 0);
	fResizingMode = resizingMode;
	fFlags = flags;
	fHideLevel = 0;
	fEventMask = 0;
	fEventOptions = 0;
	fViewColor = kDefaultViewColor;
	fState = new ViewState;
	fData = new BPrivate::ViewData;
	fViewBitmap = NULL;
	fViewBitmapOptions = 0;
	fHorizontalScrollBar = NULL;
	fVerticalScrollBar = NULL;
}

// The order matters: the view leaves its window and parent while fData still exists, then deletes
// its children, then its own state. As this is the base destructor, the detach hooks called for
// this view are BView's empty ones; a subclass that needs its own must be removed before it is
// deleted.
BView::~BView()
{
	// Bars that outlive their target must not keep pointing at it.
	if (fHorizontalScrollBar != NULL)
		fHorizontalScrollBar->SetTarget(static_cast<BView*>(NULL));
	if (fVerticalScrollBar != NULL)
		fVerticalScrollBar->SetTarget(static_cast<BView*>(NULL));
	if (fWindow != NULL || fParent != NULL)
		RemoveSelf();
	// The child is taken out of the list and its parent cleared first. Otherwise its destructor
	// would call RemoveSelf() and change this list while it is being emptied.
	while (!fData->children.empty()) {
		BView* child = fData->children.back();
		fData->children.pop_back();
		child->fParent = NULL;
		delete child;
	}
	delete fState;
	// States still on the stack, apart from the current one in fState, are owned here too.
	for (ViewState* state : fData->stateStack)
		delete state;
	delete fData;
	if (fViewBitmap != NULL)
		cairo_surface_destroy(static_cast<cairo_surface_t*>(fViewBitmap));
}

BArchivable* BView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BView"))
		return NULL;
	return new BView(archive);
}

// Writes the fields the archive constructor reads. A child that fails to archive is left out and
// the call still succeeds, so B_OK does not mean that the whole tree was stored.
status_t BView::Archive(BMessage* into, bool deep) const
{
	status_t status = BHandler::Archive(into, deep);
	if (status != B_OK)
		return status;
	into->AddRect("_frame", fFrame);
	into->AddInt32("_resize_mode", int32(fResizingMode));
	into->AddInt32("_flags", int32(fFlags));
	font_family family;
	font_style style;
	fState->font.GetFamilyAndStyle(&family, &style);
	into->AddString("_fname", family);
	into->AddString("_fname", style);
	into->AddFloat("_fflt", fState->font.Size() / BPrivate::font_scale());
	into->AddData("_color", B_RGB_COLOR_TYPE, &fViewColor, sizeof(rgb_color));
	into->AddData("_lcolor", B_RGB_COLOR_TYPE, &fState->lowColor, sizeof(rgb_color));
	into->AddData("_hcolor", B_RGB_COLOR_TYPE, &fState->highColor, sizeof(rgb_color));
	if (fHideLevel > 0)
		into->AddBool("_hidden", true);
	if (!deep)
		return B_OK;
	for (BView* child : fData->children) {
		BMessage archive;
		if (child->Archive(&archive, true) == B_OK)
			into->AddMessage("_views", &archive);
	}
	return B_OK;
}

void BView::AttachedToWindow()
{}

void BView::AllAttached()
{}

void BView::DetachedFromWindow()
{}

void BView::AllDetached()
{}

void BView::Draw(BRect)
{}

void BView::DrawAfterChildren(BRect)
{}

void BView::AboutRequested()
{
	std::string text = std::string(Name() != NULL ? Name() : "This replicant") + " tells nothing about itself.";
	// With a NULL invoker Go() returns at once and the alert deletes itself when closed, so the
	// pointer must not be used afterwards.
	BAlert* alert = new BAlert("About", text.c_str(), "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go(NULL);
}

// The order decides who gets a message: a dropped archive goes to the attached shelf, then come
// the two replicant messages, then the scripting table. What is left, a NULL message included,
// goes to BHandler.
void BView::MessageReceived(BMessage* message)
{
	if (BPrivate::ViewAccess::OfferToShelf(this, message))
		return;
	if (message != NULL && message->what == B_REPLICANT_CHANGED) {
		// Asked of a view that is no replicant, it goes no further.
		BPrivate::ShelfAccess::ReplicantChanged(this);
		return;
	}
	if (message != NULL && message->what == B_ABOUT_REQUESTED) {
		AboutRequested();
		return;
	}
	if (message == NULL || !kViewProperties.Answer(this, message))
		BHandler::MessageReceived(message);
}

void BView::MouseDown(BPoint)
{}

void BView::MouseUp(BPoint)
{}

void BView::MouseMoved(BPoint, uint32, const BMessage*)
{}

void BView::KeyDown(const char* bytes, int32 numBytes)
{
	// Tab moves the focus on, unless the view takes the key itself.
	if (fWindow == NULL || bytes == NULL || numBytes < 1 || bytes[0] != B_TAB)
		return;
	// The bytes alone do not tell which modifiers were down, so the message being handled is
	// asked. Tab moves the focus forward, and with Shift backward.
	BMessage* current = fWindow->CurrentMessage();
	if (BPrivate::InputRouter::IsNavigationKey(current))
		fWindow->fData->Input().MoveFocus((uint32(current->GetInt32("modifiers", 0)) & B_SHIFT_KEY) == 0);
}

void BView::KeyUp(const char*, int32)
{}

void BView::FrameMoved(BPoint)
{}

void BView::FrameResized(float, float)
{}

void BView::WindowActivated(bool)
{}

void BView::Pulse()
{}

void BView::TargetedByScrollView(BScrollView*)
{}

// By default the preferred size is the present one, so ResizeToPreferred() changes nothing until a
// subclass overrides this. Either pointer may be NULL.
void BView::GetPreferredSize(float* width, float* height)
{
	if (width != NULL)
		*width = fFrame.Width();
	if (height != NULL)
		*height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
	float width, height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

void BView::MakeFocus(bool focus)
{
	if (fWindow == NULL)
		return;
	BPrivate::InputRouter& input = fWindow->fData->Input();
	if (focus) {
		if (input.Focus() == this)
			return;
		// The view that had the focus hears that it lost it.
		BView* old = input.SetFocus(this);
		if (old != NULL)
			BPrivate::call_view(old, [old] { old->MakeFocus(false); });
	} else if (input.Focus() == this) {
		input.SetFocus(NULL);
	}
}

bool BView::IsFocus() const
{
	return fWindow != NULL && fWindow->fData->Input().Focus() == this;
}

// Setting B_PULSE_NEEDED on an attached view makes sure that the window pulses. For a view not yet
// attached, _Attach() does this.
void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
	if (fWindow != NULL && (flags & B_PULSE_NEEDED) != 0)
		fWindow->fData->EnsurePulse();
}

void BView::SetResizingMode(uint32 mode)
{
	fResizingMode = mode;
}

// Undoes one Hide(). After two Hide() calls the level goes 2, 1, 0, and only the step to 0 marks
// the view's place for repainting.
void BView::Show()
{
	fHideLevel--;
	if (fHideLevel == 0)
		_InvalidateInParent(fFrame);
}

void BView::Hide()
{
	fHideLevel++;
	if (fHideLevel == 1) {
		_InvalidateInParent(fFrame);
		if (fWindow != NULL) {
			// A hidden view takes no input.
			BView* focus = fWindow->fData->Input().Focus();
			// The focus may sit on a view further down, which goes out of sight with this one, so
			// descendants are checked as well.
			if (focus != NULL && (focus == this || _IsAncestorOf(focus)))
				BPrivate::call_view(focus, [focus] { focus->MakeFocus(false); });
		}
	}
}

bool BView::IsHidden() const
{
	return IsHidden(NULL);
}

// Walks up to looking, which is itself not tested, so the answer is whether the view is hidden as
// seen from there. With NULL the walk takes in all parents and then the window.
bool BView::IsHidden(const BView* looking) const
{
	for (const BView* view = this; view != NULL && view != looking; view = view->fParent) {
		if (view->fHideLevel > 0)
			return true;
	}
	if (fWindow != NULL && looking == NULL)
		return fWindow->IsHidden();
	return false;
}

void BView::AddChild(BView* child, BView* before)
{
	// A view can be in one place at a time, and a view put below itself would make endless loops
	// of the walks up and down. A refused child is left untouched and still belongs to the caller.
	if (child == NULL || child == this || child->fParent != NULL || child->fWindow != NULL ||
		child->_IsAncestorOf(this)) {
		return;
	}
	// A before that is NULL or no child of this view is not found, which gives the end of the
	// list: the child is appended and lies on top of the others.
	auto position = std::find(fData->children.begin(), fData->children.end(), before);
	fData->children.insert(position, child);
	child->fParent = this;
	if (fWindow != NULL) {
		// AttachedToWindow() runs from the top down, then AllAttached() from the bottom up, so in
		// AllAttached() a view can count on its whole subtree being attached.
		child->_Attach(fWindow);
		child->_CallAllAttached();
		child->_InvalidateInParent(child->fFrame);
		B_ACCESSIBILITY_NOTIFY(childrenChanged, fWindow, this);
	}
}

// The child is not deleted; the caller owns it from here on. False means that it was not a child
// of this view.
bool BView::RemoveChild(BView* child)
{
	if (child == NULL || child->fParent != this)
		return false;
	if (fWindow != NULL) {
		// The place is marked while the child still has its window and parent, as both are needed
		// to work out where it is.
		child->_InvalidateInParent(child->fFrame);
		child->_Detach();
		child->_CallAllDetached();
	}
	fData->children.erase(std::find(fData->children.begin(), fData->children.end(), child));
	child->fParent = NULL;
	if (fWindow != NULL)
		B_ACCESSIBILITY_NOTIFY(childrenChanged, fWindow, this);
	return true;
}

bool BView::RemoveSelf()
{
	if (fParent != NULL)
		return fParent->RemoveChild(this);
	// A view with a window but no parent is the top of the window's tree, so there is no child
	// list to take it out of.
	if (fWindow != NULL) {
		_Detach();
		_CallAllDetached();
		return true;
	}
	return false;
}

int32 BView::CountChildren() const
{
	return int32(fData->children.size());
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= int32(fData->children.size()))
		return NULL;
	return fData->children[index];
}

BView* BView::NextSibling() const
{
	if (fParent == NULL)
		return NULL;
	auto& siblings = fParent->fData->children;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	return it == siblings.end() || it + 1 == siblings.end() ? NULL : *(it + 1);
}

BView* BView::PreviousSibling() const
{
	if (fParent == NULL)
		return NULL;
	auto& siblings = fParent->fData->children;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	return it == siblings.end() || it == siblings.begin() ? NULL : *(it - 1);
}

// Searches this view first and then each child's whole subtree in order, so of two views with the
// same name the one met first is returned. A view without a name is passed over, but not its
// children.
BView* BView::FindView(const char* name) const
{
	if (name == NULL)
		return NULL;
	if (Name() != NULL && strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fData->children) {
		BView* found = child->FindView(name);
		if (found != NULL)
			return found;
	}
	return NULL;
}

// Strict: a view is not its own ancestor, and NULL has none. Callers that mean "this or below"
// test for equality themselves.
bool BView::_IsAncestorOf(const BView* view) const
{
	for (const BView* parent = view != NULL ? view->fParent : NULL; parent != NULL; parent = parent->fParent) {
		if (parent == this)
			return true;
	}
	return false;
}

void BView::_Attach(BWindow* window)
{
	// Set before AttachedToWindow(), so that the hook can already use the window, convert to the
	// screen or take the focus.
	fWindow = window;
	window->AddHandler(this);
	// The window's views pass what they do not handle to the window.
	SetNextHandler(fParent != NULL ? static_cast<BHandler*>(fParent) : static_cast<BHandler*>(window));
	BPrivate::call_view(this, [this] { AttachedToWindow(); });
	for (size_t i = 0; i < fData->children.size(); i++)
		fData->children[i]->_Attach(window);
	if ((fFlags & B_PULSE_NEEDED) != 0)
		window->fData->EnsurePulse();
}

void BView::_CallAllAttached()
{
	for (size_t i = 0; i < fData->children.size(); i++)
		fData->children[i]->_CallAllAttached();
	BPrivate::call_view(this, [this] { AllAttached(); });
}

void BView::_Detach()
{
	if (fWindow == NULL)
		return;
	// The hook runs first, while the view is still a handler of the window and known to its input.
	// After that the window must drop its references, as the view may be deleted soon.
	BPrivate::call_view(this, [this] { DetachedFromWindow(); });
	for (size_t i = 0; i < fData->children.size(); i++)
		fData->children[i]->_Detach();
	B_ACCESSIBILITY_NOTIFY(forgetView, this);
	fWindow->fData->ForgetView(this);
	fWindow->RemoveHandler(this);
}

void BView::_CallAllDetached()
{
	for (size_t i = 0; i < fData->children.size(); i++)
		fData->children[i]->_CallAllDetached();
	BPrivate::call_view(this, [this] { AllDetached(); });
	// Cleared last, and children come before parents, so AllDetached() can still reach the window.
	// From here the view may be added elsewhere; AddChild() refuses one whose window is set.
	fWindow = NULL;
}

BRect BView::Frame() const
{
	return fFrame;
}

// The size comes from the frame and the corner from the scroll offset. A frame from 10 to 109
// scrolled by 30 has bounds from 30 to 129.
BRect BView::Bounds() const
{
	return BRect(fScrollOffset.x, fScrollOffset.y, fScrollOffset.x + fFrame.Width(), fScrollOffset.y + fFrame.Height());
}

void BView::MoveTo(BPoint where)
{
	where = BPoint(roundf(where.x), roundf(where.y));
	if (where == fFrame.LeftTop())
		return;
	_MoveResize(fFrame.OffsetToCopy(where));
}

void BView::MoveTo(float x, float y)
{
	MoveTo(BPoint(x, y));
}

void BView::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.LeftTop() + BPoint(dx, dy));
}

void BView::ResizeTo(float width, float height)
{
	// Width is right minus left, so 0 is still one pixel wide and 9 covers ten. Negative sizes
	// become 0, and so does a NaN, since std::max() returns its first argument when the comparison
	// fails.
	width = std::max(0.0f, roundf(width));
	height = std::max(0.0f, roundf(height));
	if (width == fFrame.Width() && height == fFrame.Height())
		return;
	_MoveResize(BRect(fFrame.left, fFrame.top, fFrame.left + width, fFrame.top + height));
}

void BView::ResizeBy(float dw, float dh)
{
	ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

// The one way a frame changes after construction. It expects sides already rounded or computed by
// the caller, and calls itself down the tree through _ParentResized() when the size differs.
void BView::_MoveResize(BRect newFrame)
{
	BRect old = fFrame;
	if (old == newFrame)
		return;
	// Both the old and the new place are marked, the first before fFrame changes: the old one
	// shows what was behind the view, the new one the view itself.
	_InvalidateInParent(old);
	fFrame = newFrame;
	_InvalidateInParent(newFrame);
	float dw = newFrame.Width() - old.Width();
	float dh = newFrame.Height() - old.Height();
	if (dw != 0 || dh != 0) {
		// Children are laid out before FrameResized() is called, so the hook sees them in their
		// new places and may move them again.
		for (size_t i = 0; i < fData->children.size(); i++)
			fData->children[i]->_ParentResized(dw, dh);
	}
	if (fParent != NULL && old.LeftTop() != newFrame.LeftTop())
		BPrivate::ShelfAccess::ViewMoved(BPrivate::ViewAccess::Shelf(fParent), this);
	if (fWindow == NULL || (fFlags & B_FRAME_EVENTS) == 0)
		return;
	// Covers the two hooks below, which are called directly here and not through call_view().
	BPrivate::ReplicantScope scope(this);
	if (old.LeftTop() != newFrame.LeftTop())
		FrameMoved(newFrame.LeftTop());
	if (dw != 0 || dh != 0)
		FrameResized(newFrame.Width(), newFrame.Height());
}

void BView::_ParentResized(float dw, float dh)
{
	// Each side follows the side of the parent its nibble names; a zero
	// nibble follows the top or the left.
	auto follow = [](uint32 rule, float delta) -> float {
		switch (rule) {
			case _VIEW_RIGHT_:
			case _VIEW_BOTTOM_:
				return delta;
			case _VIEW_CENTER_:
				return delta / 2;
			default:
				return 0;
		}
	};
	// From the high nibble down: top, left, bottom, right. If the parent grows 20 wider, a child
	// with its left side on the left and its right side on the right gets 20 wider; with both
	// sides on the right it moves by 20, and with both in the center by 10.
	uint32 mode = fResizingMode;
	BRect frame = fFrame;
	frame.top += follow((mode >> 12) & 0xf, dh);
	frame.left += follow((mode >> 8) & 0xf, dw);
	frame.bottom += follow((mode >> 4) & 0xf, dh);
	frame.right += follow(mode & 0xf, dw);
	// A parent that shrinks by more than the child's size would turn the frame inside out. The
	// child collapses to zero size at its left or top side instead.
	if (frame.right < frame.left)
		frame.right = frame.left;
	if (frame.bottom < frame.top)
		frame.bottom = frame.top;
	_MoveResize(frame);
}

void BView::ScrollTo(BPoint where)
{
	if (!std::isfinite(where.x) || !std::isfinite(where.y))
		return;
	where = BPoint(roundf(where.x), roundf(where.y));
	if (where == fScrollOffset)
		return;
	BPoint old = fScrollOffset;
	// Stored before Invalidate() and before the bars are told: Bounds() must give the newly shown
	// part, and a bar that scrolls its target back to the same value ends at the test above.
	fScrollOffset = where;
	Invalidate();
	if (fHorizontalScrollBar != NULL && old.x != where.x)
		BPrivate::ScrollBarAccess::TargetScrolled(fHorizontalScrollBar, where.x);
	if (fVerticalScrollBar != NULL && old.y != where.y)
		BPrivate::ScrollBarAccess::TargetScrolled(fVerticalScrollBar, where.y);
}

void BView::ScrollBy(float dx, float dy)
{
	ScrollTo(fScrollOffset + BPoint(dx, dy));
}

BScrollBar* BView::ScrollBar(orientation direction) const
{
	return direction == B_HORIZONTAL ? fHorizontalScrollBar : fVerticalScrollBar;
}

// Where the point (0, 0) of the view's own coordinates lies in the window. With a frame at 10 and
// a scroll offset of 30 in a top view, that is -20, and the visible point 30 lands on 10.
BPoint BView::_OriginInWindow() const
{
	BPoint origin(0, 0);
	for (const BView* view = this; view != NULL; view = view->fParent)
		origin += view->fFrame.LeftTop() - view->fScrollOffset;
	// The scroll offset of the view itself moves its content, not its place.
	return origin;
}

BPoint BView::_ConvertFromWindow(BPoint where) const
{
	return where - _OriginInWindow();
}

// What shows of the view, ignoring siblings on top and hidden views. A child from 10 to 30 in a
// parent with bounds 0 to 20 and its frame at 5 is cut to 10 to 20, which is 15 to 25 in the
// window. If nothing shows the result is not valid, which callers must test.
BRect BView::_VisibleInWindow() const
{
	// One walk up, cut by each parent's bounds in its own coordinates.
	BRect visible = Bounds();
	const BView* view = this;
	for (; view->fParent != NULL; view = view->fParent)
		visible = view->ConvertToParent(visible) & view->fParent->Bounds();
	return view->ConvertToParent(visible);
}

// The deepest view under the point, or NULL. A hidden view hides its whole subtree from the
// search, and a part of a child that its parents cut off cannot be hit.
BView* BView::_ViewAt(BPoint windowWhere)
{
	if (fHideLevel > 0 || !_VisibleInWindow().Contains(windowWhere))
		return NULL;
	// Later children lie on top.
	for (auto it = fData->children.rbegin(); it != fData->children.rend(); ++it) {
		BView* found = (*it)->_ViewAt(windowWhere);
		if (found != NULL)
			return found;
	}
	return this;
}

void BView::ConvertToParent(BPoint* point) const
{
	*point = ConvertToParent(*point);
}

// With a frame at 10 and a scroll offset of 30, the view's 35 is the parent's 15.
// ConvertFromParent() does the exact opposite, and the two must stay each other's inverse.
BPoint BView::ConvertToParent(BPoint point) const
{
	return point - fScrollOffset + fFrame.LeftTop();
}

void BView::ConvertFromParent(BPoint* point) const
{
	*point = ConvertFromParent(*point);
}

BPoint BView::ConvertFromParent(BPoint point) const
{
	return point - fFrame.LeftTop() + fScrollOffset;
}

void BView::ConvertToParent(BRect* rect) const
{
	*rect = ConvertToParent(*rect);
}

BRect BView::ConvertToParent(BRect rect) const
{
	BPoint by = fFrame.LeftTop() - fScrollOffset;
	return rect.OffsetByCopy(by.x, by.y);
}

void BView::ConvertFromParent(BRect* rect) const
{
	*rect = ConvertFromParent(*rect);
}

BRect BView::ConvertFromParent(BRect rect) const
{
	BPoint by = fScrollOffset - fFrame.LeftTop();
	return rect.OffsetByCopy(by.x, by.y);
}

void BView::ConvertToScreen(BPoint* point) const
{
	*point = ConvertToScreen(*point);
}

BPoint BView::ConvertToScreen(BPoint point) const
{
	BPoint inWindow = point + _OriginInWindow();
	return fWindow != NULL ? fWindow->ConvertToScreen(inWindow) : inWindow;
}

void BView::ConvertFromScreen(BPoint* point) const
{
	*point = ConvertFromScreen(*point);
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
	BPoint inWindow = fWindow != NULL ? fWindow->ConvertFromScreen(point) : point;
	return inWindow - _OriginInWindow();
}

void BView::ConvertToScreen(BRect* rect) const
{
	*rect = ConvertToScreen(*rect);
}

// Views and windows are shifted against the screen but not scaled, so moving the rect by the
// converted origin is enough and keeps its size. ConvertFromScreen() relies on the same.
BRect BView::ConvertToScreen(BRect rect) const
{
	BPoint by = ConvertToScreen(BPoint(0, 0));
	return rect.OffsetByCopy(by.x, by.y);
}

void BView::ConvertFromScreen(BRect* rect) const
{
	*rect = ConvertFromScreen(*rect);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
	BPoint by = ConvertFromScreen(BPoint(0, 0));
	return rect.OffsetByCopy(by.x, by.y);
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkHistory)
{
	BPoint where(0, 0);
	uint32 pressed = 0;
	if (fWindow != NULL) {
		WindowData* data = fWindow->fData;
		// With checkHistory a waiting message wins, so a caller polling in a loop sees the moves
		// one after another. Otherwise the display is asked for the present state, with the
		// router's last known values as a fallback.
		if (!checkHistory || !waiting_mouse(fWindow, &where, &pressed)) {
			where = data->Input().LastMouse();
			pressed = data->Input().Buttons();
			// The display answers in the window's coordinates.
			BPoint now;
			if (data->display != NULL && data->display->QueryPointer(&now, &pressed))
				where = now;
		}
		where = _ConvertFromWindow(where);
	}
	if (location != NULL)
		*location = where;
	if (buttons != NULL)
		*buttons = pressed;
}

// The mask is kept in the view, and without B_POINTER_EVENTS a capture held by this view is given
// up. Before the view has a window the values are just stored.
status_t BView::SetEventMask(uint32 mask, uint32 options)
{
	fEventMask = mask;
	fEventOptions = options;
	if (fWindow == NULL)
		return B_OK;
	BPrivate::InputRouter& input = fWindow->fData->Input();
	if ((mask & B_POINTER_EVENTS) != 0)
		input.SetCapture(this, false);
	else
		input.ReleaseCapture(this);
	return B_OK;
}

// Needs a window, and adds a capture without touching fEventMask, so what SetEventMask() asked for
// is not lost. The options do replace the earlier ones.
status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
	if (fWindow == NULL)
		return B_ERROR;
	if ((mask & B_POINTER_EVENTS) != 0)
		fWindow->fData->Input().SetCapture(this, true);
	fEventOptions = options;
	return B_OK;
}

void BView::Invalidate()
{
	Invalidate(Bounds());
}

void BView::Invalidate(BRect rect)
{
	if (fWindow == NULL || !rect.IsValid())
		return;
	BPoint origin = _OriginInWindow();
	// Cut to what shows, so scrolled-out content costs no repaint, and a rect wholly outside
	// leaves nothing valid to mark.
	BRect inWindow = rect.OffsetByCopy(origin.x, origin.y) & _VisibleInWindow();
	if (inWindow.IsValid())
		fWindow->fData->Backing().Invalidate(inWindow);
}

void BView::_InvalidateInParent(BRect frame)
{
	if (fWindow == NULL)
		return;
	if (fParent == NULL) {
		fWindow->fData->Backing().Invalidate(frame);
		return;
	}
	fParent->Invalidate(
		fParent->ConvertFromParent(fParent->ConvertToParent(frame)).OffsetByCopy(0, 0) & fParent->Bounds());
}

void BView::Flush() const
{
	if (fWindow != NULL)
		fWindow->Flush();
}

void BView::Sync() const
{
	Flush();
}

// Entry for drawing from any view in the tree: it works out the parent's place once, and the
// recursion below passes it on. The region is in window coordinates and remains the caller's.
void BView::_Draw(cairo_region_t* region)
{
	if (fParent == NULL) {
		_Draw(region, BPoint(0, 0), NULL);
		return;
	}
	BRect parentVisible = fParent->_VisibleInWindow();
	_Draw(region, fParent->_OriginInWindow(), &parentVisible);
}

void BView::_Draw(cairo_region_t* region, BPoint parentOrigin, const BRect* parentVisible)
{
	if (fHideLevel > 0 || fWindow == NULL)
		return;
	// Each child's place and what shows of it come from its parent's, so
	// drawing the tree costs no more than a walk over it.
	auto place = [&](BPoint* inWindow) {
		*inWindow = parentOrigin + fFrame.LeftTop() - fScrollOffset;
		BRect shown = Bounds().OffsetByCopy(inWindow->x, inWindow->y);
		return parentVisible != NULL ? shown & *parentVisible : shown;
	};
	BPoint origin;
	BRect visible = place(&origin);
	if (!visible.IsValid())
		return;
	// Rects include their right and bottom sides and cairo's do not, hence the + 1: a view from 0
	// to 9 is 10 pixels wide.
	cairo_rectangle_int_t clip = {int(floorf(visible.left)), int(floorf(visible.top)),
		int(floorf(visible.right) - floorf(visible.left)) + 1, int(floorf(visible.bottom) - floorf(visible.top)) + 1};
	cairo_region_t* part = cairo_region_copy(region);
	cairo_region_intersect_rectangle(part, &clip);
	if (cairo_region_is_empty(part)) {
		cairo_region_destroy(part);
		return;
	}
	BPrivate::BackingStore& store = fWindow->fData->Backing();
	cairo_rectangle_int_t extents;
	cairo_region_get_extents(part, &extents);
	// The way back, from cairo's extents to an inclusive rect in the view's coordinates: x 12 and
	// width 5 with the origin at 10 give 2 to 6. It is the box around the damage, while the clip
	// keeps to its separate rectangles.
	BRect updateRect(extents.x - origin.x, extents.y - origin.y, extents.x + extents.width - 1 - origin.x,
		extents.y + extents.height - 1 - origin.y);

	// The clip is set before the translation because the region is in window coordinates; the
	// other way round it would be shifted by the origin. Each context made here is destroyed by
	// the code that asked for it.
	auto makeContext = [&]() {
		cairo_t* cr = cairo_create(store.Image());
		int count = cairo_region_num_rectangles(part);
		for (int i = 0; i < count; i++) {
			cairo_rectangle_int_t r;
			cairo_region_get_rectangle(part, i, &r);
			cairo_rectangle(cr, r.x, r.y, r.width, r.height);
		}
		cairo_clip(cr);
		cairo_translate(cr, origin.x, origin.y);
		return cr;
	};

	cairo_t* cr = makeContext();
	// The background is painted even for views without B_WILL_DRAW, which get no Draw() call.
	_DrawBackground(cr, updateRect);
	BPrivate::BackingStore::Drawing previous = store.BeginDrawing(this, cr);
	// For a screen reader: the text of a Draw() of all the view shows.
	BRect shown = visible.OffsetByCopy(-origin.x, -origin.y);
	// A partial repaint may give just some of the text and would replace the full text with a
	// fragment. So text is gathered when the update covers all that shows, give or take a pixel
	// for rounding, and when a screen reader's hooks are there.
	bool collect = (fFlags & B_WILL_DRAW) != 0 && BPrivate::accessibility_hooks() != NULL &&
		updateRect.left <= shown.left + 1 && updateRect.top <= shown.top + 1 && updateRect.right >= shown.right - 1 &&
		updateRect.bottom >= shown.bottom - 1;
	if (collect) {
		fState->drawingText.clear();
		fState->collectingText = true;
	}
	if ((fFlags & B_WILL_DRAW) != 0)
		BPrivate::call_view(this, [&] { Draw(updateRect); });
	if (collect) {
		fState->collectingText = false;
		// Repainting the same text, as a blinking or scrolling neighbor may cause, sends no
		// notice.
		if (fState->drawingText != fState->drawnText) {
			fState->drawnText.swap(fState->drawingText);
			B_ACCESSIBILITY_NOTIFY(textDrawn, this);
		}
	}
	cairo_destroy(cr);
	store.EndDrawing(previous);

	// A Draw() may remove children: count again on every step. It may move
	// the view too, which its children follow.
	BPoint childrenOrigin;
	BRect childrenVisible = place(&childrenOrigin);
	// Children get the part already cut to this view, so they cannot paint outside it, and come in
	// list order, so later ones cover earlier ones.
	for (size_t i = 0; i < fData->children.size(); i++)
		fData->children[i]->_Draw(part, childrenOrigin, &childrenVisible);

	// The window is tested again because a hook above may have removed the view. A fresh context
	// is needed, as the first is destroyed and the children have drawn with their own since.
	if ((fFlags & B_DRAW_ON_CHILDREN) != 0 && fWindow != NULL) {
		cr = makeContext();
		previous = store.BeginDrawing(this, cr);
		BPrivate::call_view(this, [&] { DrawAfterChildren(updateRect); });
		cairo_destroy(cr);
		store.EndDrawing(previous);
	}
	cairo_region_destroy(part);
}

// The table is tried first, and target is read just when it says that it dealt with the specifier.
// Other properties go to BHandler.
BHandler* BView::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	BHandler* target;
	if (kViewProperties.Resolve(this, message, index, specifier, what, property, &target))
		return target;
	return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BView::GetSupportedSuites(BMessage* data)
{
	status_t status = kViewProperties.AddSuite(data, "suite/vnd.Be-view");
	return status == B_OK ? BHandler::GetSupportedSuites(data) : status;
}

void BView::DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo)
{
	BPrivate::DragSession::Start(this, message, dragRect, NULL, BPoint(0, 0), replyTo);
}

void BView::DragMessage(BMessage* message, BBitmap* bitmap, BPoint offset, BHandler* replyTo)
{
	BPrivate::DragSession::Start(this, message, BRect(), bitmap, offset, replyTo);
}

namespace BPrivate {

void ViewAccess::SetReplicant(BView* view, RunningReplicant* replicant)
{
	view->fState->replicant = replicant;
}

RunningReplicant* replicant_of(const BView* view)
{
	return ViewAccess::ReplicantOf(view);
}

// The nearest one wins, starting at the view itself, so a view deep inside a replicant finds it
// although it is set on one view, and a nested replicant is found before the outer one.
RunningReplicant* ViewAccess::ReplicantOf(const BView* view)
{
	for (; view != NULL; view = view->fParent) {
		if (view->fState->replicant != NULL)
			return view->fState->replicant;
	}
	return NULL;
}

void ViewAccess::SetShelf(BView* view, BShelf* shelf)
{
	if (view != NULL)
		view->fState->shelf = shelf;
}

BShelf* ViewAccess::Shelf(const BView* view)
{
	return view != NULL ? view->fState->shelf : NULL;
}

// True means that the shelf got the message and the caller must do no more with it. An archive
// that was sent rather than dropped is not offered.
bool ViewAccess::OfferToShelf(BView* view, BMessage* message)
{
	if (message == NULL || message->what != B_ARCHIVED_OBJECT || !message->WasDropped())
		return false;
	BShelf* shelf = Shelf(view);
	if (shelf == NULL)
		return false;
	shelf->MessageReceived(message);
	return true;
}

// The view does not own its bars: it tells them where it scrolled to, and clears their target when
// it is destroyed.
void ViewAccess::SetScrollBar(BView* target, orientation direction, BScrollBar* bar)
{
	if (target == NULL)
		return;
	if (direction == B_HORIZONTAL)
		target->fHorizontalScrollBar = bar;
	else
		target->fVerticalScrollBar = bar;
}

void ViewAccess::Draw(BView* view, cairo_region_t* region)
{
	view->_Draw(region);
}

BView* ViewAccess::ViewAt(BView* view, BPoint where)
{
	return view->_ViewAt(where);
}

BPoint ViewAccess::ConvertFromWindow(const BView* view, BPoint where)
{
	return view->_ConvertFromWindow(where);
}

bool ViewAccess::IsAncestorOf(const BView* ancestor, const BView* view)
{
	return ancestor->_IsAncestorOf(view);
}

namespace {

void CollectViews(BView* view, std::vector<BView*>& views)
{
	views.push_back(view);
	for (int32 i = 0; i < view->CountChildren(); i++)
		CollectViews(view->ChildAt(i), views);
}

} // namespace

// The text of the last complete Draw() that gathered any change, as a reference into the view's
// state: it changes with later drawing and ends with the view.
const std::string& ViewAccess::DrawnText(const BView* view)
{
	return view->fState->drawnText;
}

std::vector<BView*> ViewAccess::Tree(BView* view)
{
	// In the order Tab goes: each view, then its children's trees.
	std::vector<BView*> views;
	// For a view A with children B and C, where B has a child D, the order is A, B, D, C. Hidden
	// views are included, so callers that care must test for them.
	CollectViews(view, views);
	return views;
}

} // namespace BPrivate

// Room for a later minor version.
void BView::_ReservedView1()
{}
void BView::_ReservedView2()
{}
void BView::_ReservedView3()
{}
