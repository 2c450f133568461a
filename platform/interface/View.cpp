#include <View.h>

#include <Bitmap.h>
#include <Font.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Shelf.h>
#include <Window.h>

#include "app/Scripting.h"
#include "interface/ArchivableClasses.h"
#include "interface/DragSession.h"
#include "interface/FontPrivate.h"
#include "interface/ViewPrivate.h"
#include "interface/WindowData.h"
#include "interface/WindowPrivate.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

using BPrivate::ViewState;
using BPrivate::WindowData;

namespace {

const rgb_color kDefaultViewColor = {255, 255, 255, 255};
const rgb_color kDefaultHighColor = {0, 0, 0, 255};
const rgb_color kDefaultLowColor = {255, 255, 255, 255};
constexpr float kArcSegments = 360.0f;

BPrivate::scroll_bar_sync_func sScrollBarSync = NULL;

ViewState* NewState()
{
	ViewState* state = new ViewState;
	state->highColor = kDefaultHighColor;
	state->lowColor = kDefaultLowColor;
	state->drawingMode = B_OP_COPY;
	state->penSize = 1.0f;
	state->penLocation = BPoint(0, 0);
	state->lineCap = B_BUTT_CAP;
	state->lineJoin = B_MITER_JOIN;
	state->miterLimit = B_DEFAULT_MITER_LIMIT;
	state->font = new BFont(*be_plain_font);
	return state;
}

ViewState* CopyState(const ViewState* from)
{
	ViewState* state = new ViewState(*from);
	state->font = new BFont(*from->font);
	return state;
}

void DeleteState(ViewState* state)
{
	if (state == NULL)
		return;
	delete state->font;
	delete state;
}

bool SamePattern(const pattern& a, const pattern& b)
{
	return memcmp(a.data, b.data, sizeof(a.data)) == 0;
}

void SetColor(cairo_t* cr, rgb_color color, bool useAlpha)
{
	cairo_set_source_rgba(
		cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, useAlpha ? color.alpha / 255.0 : 1.0);
}

// A copy of a bitmap's pixels in a surface cairo can draw, premultiplied
// where the bitmap has alpha. NULL for colour spaces not drawn here.
cairo_surface_t* SurfaceFromBitmap(const BBitmap* bitmap)
{
	if (bitmap == NULL || bitmap->Bits() == NULL)
		return NULL;
	BRect bounds = bitmap->Bounds();
	int width = bounds.IntegerWidth() + 1;
	int height = bounds.IntegerHeight() + 1;
	color_space space = bitmap->ColorSpace();
	if (width <= 0 || height <= 0 || (space != B_RGB32 && space != B_RGBA32))
		return NULL;
	bool alpha = space == B_RGBA32;
	cairo_surface_t* surface =
		cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
	if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
		cairo_surface_destroy(surface);
		return NULL;
	}
	cairo_surface_flush(surface);
	const uint8* source = static_cast<const uint8*>(bitmap->Bits());
	int32 sourceStride = bitmap->BytesPerRow();
	uint8* target = cairo_image_surface_get_data(surface);
	int targetStride = cairo_image_surface_get_stride(surface);
	for (int y = 0; y < height; y++) {
		const uint32* in = reinterpret_cast<const uint32*>(source + y * sourceStride);
		uint32* out = reinterpret_cast<uint32*>(target + y * targetStride);
		for (int x = 0; x < width; x++) {
			uint32 pixel = in[x];
			if (!alpha) {
				out[x] = pixel | 0xff000000u;
				continue;
			}
			uint32 a = pixel >> 24;
			uint32 r = ((pixel >> 16) & 0xff) * a / 255;
			uint32 g = ((pixel >> 8) & 0xff) * a / 255;
			uint32 b = (pixel & 0xff) * a / 255;
			out[x] = (a << 24) | (r << 16) | (g << 8) | b;
		}
	}
	cairo_surface_mark_dirty(surface);
	return surface;
}

// A view's picture shows its own pixels where the backing image has the
// API's; on a high-density screen it is smoothed instead of drawn in blocks.
cairo_filter_t PictureFilter(cairo_t* cr)
{
	double x, y;
	cairo_surface_get_device_scale(cairo_get_target(cr), &x, &y);
	return x == 1 && y == 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR;
}

// The context a drawing call draws with: the one of the update in progress
// when the view is being drawn, else one of its own that marks what it
// touched for the screen.
class DrawContext {
public:
	DrawContext(const BView* view) : fContext(NULL), fOwn(false)
	{
		BWindow* window = view->Window();
		if (window == NULL)
			return;
		WindowData* data = BPrivate::WindowAccess::Data(window);
		if (data->drawingView == view && data->drawingContext != NULL) {
			fContext = data->drawingContext;
			cairo_save(fContext);
			return;
		}
		fContext = BPrivate::ViewAccess::CreateContext(const_cast<BView*>(view));
		fOwn = fContext != NULL;
	}
	~DrawContext()
	{
		if (fOwn)
			cairo_destroy(fContext);
		else if (fContext != NULL)
			cairo_restore(fContext);
	}
	cairo_t* operator*() const { return fContext; }
	explicit operator bool() const { return fContext != NULL; }

private:
	cairo_t* fContext;
	bool fOwn;
};

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags) : BHandler(name)
{
	_InitView(frame, resizingMode, flags);
}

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
	_InitView(frame, uint32(mode), uint32(flags));
	if (archive == NULL)
		return;

	const void* data;
	ssize_t size;
	if (archive->FindData("_color", B_RGB_COLOR_TYPE, &data, &size) == B_OK && size == sizeof(rgb_color))
		memcpy(&fViewColor, data, sizeof(rgb_color));
	if (archive->FindData("_lcolor", B_RGB_COLOR_TYPE, &data, &size) == B_OK && size == sizeof(rgb_color))
		memcpy(&fState->lowColor, data, sizeof(rgb_color));
	if (archive->FindData("_hcolor", B_RGB_COLOR_TYPE, &data, &size) == B_OK && size == sizeof(rgb_color))
		memcpy(&fState->highColor, data, sizeof(rgb_color));

	const char* family;
	const char* style;
	if (archive->FindString("_fname", 0, &family) == B_OK && archive->FindString("_fname", 1, &style) == B_OK)
		fState->font->SetFamilyAndStyle(family, style);
	float fontSize;
	if (archive->FindFloat("_fflt", &fontSize) == B_OK && fontSize > 0 && fontSize < 1000)
		fState->font->SetSize(fontSize);
	bool hidden;
	if (archive->FindBool("_hidden", &hidden) == B_OK && hidden)
		fHideLevel = 1;

	BMessage child;
	for (int32 i = 0; archive->FindMessage("_views", i, &child) == B_OK; i++) {
		BArchivable* object = instantiate_object(&child);
		BView* view = dynamic_cast<BView*>(object);
		if (view == NULL) {
			delete object;
			continue;
		}
		AddChild(view);
	}
}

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
	fState = NewState();
	fViewBitmap = NULL;
	fViewBitmapOptions = 0;
	fHorizontalScrollBar = NULL;
	fVerticalScrollBar = NULL;
}

BView::~BView()
{
	// Bars that outlive their target must not keep pointing at it.
	if (fHorizontalScrollBar != NULL)
		fHorizontalScrollBar->SetTarget(static_cast<BView*>(NULL));
	if (fVerticalScrollBar != NULL)
		fVerticalScrollBar->SetTarget(static_cast<BView*>(NULL));
	if (fWindow != NULL || fParent != NULL)
		RemoveSelf();
	while (!fChildren.empty()) {
		BView* child = fChildren.back();
		fChildren.pop_back();
		child->fParent = NULL;
		delete child;
	}
	DeleteState(fState);
	for (ViewState* state : fStateStack)
		DeleteState(state);
	if (fViewBitmap != NULL)
		cairo_surface_destroy(static_cast<cairo_surface_t*>(fViewBitmap));
}

BArchivable* BView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BView"))
		return NULL;
	return new BView(archive);
}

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
	fState->font->GetFamilyAndStyle(&family, &style);
	into->AddString("_fname", family);
	into->AddString("_fname", style);
	into->AddFloat("_fflt", fState->font->Size());
	into->AddData("_color", B_RGB_COLOR_TYPE, &fViewColor, sizeof(rgb_color));
	into->AddData("_lcolor", B_RGB_COLOR_TYPE, &fState->lowColor, sizeof(rgb_color));
	into->AddData("_hcolor", B_RGB_COLOR_TYPE, &fState->highColor, sizeof(rgb_color));
	if (fHideLevel > 0)
		into->AddBool("_hidden", true);
	if (!deep)
		return B_OK;
	for (BView* child : fChildren) {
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

void BView::MessageReceived(BMessage* message)
{
	if (BPrivate::ViewAccess::OfferToShelf(this, message))
		return;
	BHandler::MessageReceived(message);
}

void BView::MouseDown(BPoint)
{}

void BView::MouseUp(BPoint)
{}

void BView::MouseMoved(BPoint, uint32, const BMessage*)
{}

void BView::KeyDown(const char*, int32)
{}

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
	WindowData* data = fWindow->fData;
	if (focus) {
		if (data->focus == this)
			return;
		BView* old = data->focus;
		data->focus = this;
		fWindow->SetPreferredHandler(this);
		if (old != NULL)
			old->MakeFocus(false);
	} else if (data->focus == this) {
		data->focus = NULL;
		fWindow->SetPreferredHandler(NULL);
	}
}

bool BView::IsFocus() const
{
	return fWindow != NULL && fWindow->fData->focus == this;
}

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
			WindowData* data = fWindow->fData;
			if (data->focus != NULL && (data->focus == this || _IsAncestorOf(data->focus)))
				data->focus->MakeFocus(false);
		}
	}
}

bool BView::IsHidden() const
{
	return IsHidden(NULL);
}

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
	if (child == NULL || child == this || child->fParent != NULL || child->fWindow != NULL ||
		child->_IsAncestorOf(this)) {
		return;
	}
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(position, child);
	child->fParent = this;
	if (fWindow != NULL) {
		child->_Attach(fWindow);
		child->_CallAllAttached();
		child->_InvalidateInParent(child->fFrame);
	}
}

bool BView::RemoveChild(BView* child)
{
	if (child == NULL || child->fParent != this)
		return false;
	if (fWindow != NULL) {
		child->_InvalidateInParent(child->fFrame);
		child->_Detach();
		child->_CallAllDetached();
	}
	fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
	child->fParent = NULL;
	return true;
}

bool BView::RemoveSelf()
{
	if (fParent != NULL)
		return fParent->RemoveChild(this);
	if (fWindow != NULL) {
		_Detach();
		_CallAllDetached();
		return true;
	}
	return false;
}

int32 BView::CountChildren() const
{
	return int32(fChildren.size());
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= int32(fChildren.size()))
		return NULL;
	return fChildren[index];
}

BView* BView::NextSibling() const
{
	if (fParent == NULL)
		return NULL;
	auto& siblings = fParent->fChildren;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	return it == siblings.end() || it + 1 == siblings.end() ? NULL : *(it + 1);
}

BView* BView::PreviousSibling() const
{
	if (fParent == NULL)
		return NULL;
	auto& siblings = fParent->fChildren;
	auto it = std::find(siblings.begin(), siblings.end(), this);
	return it == siblings.end() || it == siblings.begin() ? NULL : *(it - 1);
}

BView* BView::FindView(const char* name) const
{
	if (name == NULL)
		return NULL;
	if (Name() != NULL && strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		BView* found = child->FindView(name);
		if (found != NULL)
			return found;
	}
	return NULL;
}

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
	fWindow = window;
	window->AddHandler(this);
	// The window's views pass what they do not handle to the window.
	SetNextHandler(fParent != NULL ? static_cast<BHandler*>(fParent) : static_cast<BHandler*>(window));
	AttachedToWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_Attach(window);
	if ((fFlags & B_PULSE_NEEDED) != 0)
		window->fData->EnsurePulse();
}

void BView::_CallAllAttached()
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_CallAllAttached();
	AllAttached();
}

void BView::_Detach()
{
	if (fWindow == NULL)
		return;
	DetachedFromWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_Detach();
	fWindow->fData->ForgetView(this);
	fWindow->RemoveHandler(this);
}

void BView::_CallAllDetached()
{
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_CallAllDetached();
	AllDetached();
	fWindow = NULL;
}

BRect BView::Frame() const
{
	return fFrame;
}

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

void BView::_MoveResize(BRect newFrame)
{
	BRect old = fFrame;
	if (old == newFrame)
		return;
	_InvalidateInParent(old);
	fFrame = newFrame;
	_InvalidateInParent(newFrame);
	float dw = newFrame.Width() - old.Width();
	float dh = newFrame.Height() - old.Height();
	if (dw != 0 || dh != 0) {
		for (size_t i = 0; i < fChildren.size(); i++)
			fChildren[i]->_ParentResized(dw, dh);
	}
	if (fWindow == NULL || (fFlags & B_FRAME_EVENTS) == 0)
		return;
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
	uint32 mode = fResizingMode;
	BRect frame = fFrame;
	frame.top += follow((mode >> 12) & 0xf, dh);
	frame.left += follow((mode >> 8) & 0xf, dw);
	frame.bottom += follow((mode >> 4) & 0xf, dh);
	frame.right += follow(mode & 0xf, dw);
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
	fScrollOffset = where;
	Invalidate();
	if (sScrollBarSync != NULL) {
		if (fHorizontalScrollBar != NULL && old.x != where.x)
			sScrollBarSync(fHorizontalScrollBar, where.x);
		if (fVerticalScrollBar != NULL && old.y != where.y)
			sScrollBarSync(fVerticalScrollBar, where.y);
	}
}

void BView::ScrollBy(float dx, float dy)
{
	ScrollTo(fScrollOffset + BPoint(dx, dy));
}

BScrollBar* BView::ScrollBar(orientation direction) const
{
	return direction == B_HORIZONTAL ? fHorizontalScrollBar : fVerticalScrollBar;
}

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

BRect BView::_VisibleInWindow() const
{
	BPoint origin = _OriginInWindow();
	BRect visible = Bounds().OffsetByCopy(origin.x, origin.y);
	for (const BView* parent = fParent; parent != NULL; parent = parent->fParent) {
		BPoint parentOrigin = parent->_OriginInWindow();
		visible = visible & parent->Bounds().OffsetByCopy(parentOrigin.x, parentOrigin.y);
	}
	return visible;
}

BView* BView::_ViewAt(BPoint windowWhere)
{
	if (fHideLevel > 0 || !_VisibleInWindow().Contains(windowWhere))
		return NULL;
	// Later children lie on top.
	for (auto it = fChildren.rbegin(); it != fChildren.rend(); ++it) {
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

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
	BPoint where(0, 0);
	uint32 pressed = 0;
	if (fWindow != NULL) {
		WindowData* data = fWindow->fData;
		where = data->lastMouse;
		pressed = data->buttons;
		BPoint screen;
		if (data->display != NULL && data->display->QueryPointer(&screen, &pressed))
			where = fWindow->ConvertFromScreen(screen);
		where = _ConvertFromWindow(where);
	}
	if (location != NULL)
		*location = where;
	if (buttons != NULL)
		*buttons = pressed;
}

status_t BView::SetEventMask(uint32 mask, uint32 options)
{
	fEventMask = mask;
	fEventOptions = options;
	if (fWindow == NULL)
		return B_OK;
	WindowData* data = fWindow->fData;
	if ((mask & B_POINTER_EVENTS) != 0) {
		data->capture = this;
		data->captureUntilUp = false;
		data->captureInside = true;
	} else if (data->capture == this) {
		data->capture = NULL;
	}
	return B_OK;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
	if (fWindow == NULL)
		return B_ERROR;
	WindowData* data = fWindow->fData;
	if ((mask & B_POINTER_EVENTS) != 0) {
		data->capture = this;
		data->captureUntilUp = true;
		data->captureInside = true;
	}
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
	BRect inWindow = rect.OffsetByCopy(origin.x, origin.y) & _VisibleInWindow();
	if (inWindow.IsValid())
		fWindow->fData->InvalidateWindowRect(inWindow);
}

void BView::_InvalidateInParent(BRect frame)
{
	if (fWindow == NULL)
		return;
	if (fParent == NULL) {
		fWindow->fData->InvalidateWindowRect(frame);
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

void BView::_Draw(cairo_region_t* region)
{
	if (fHideLevel > 0 || fWindow == NULL)
		return;
	BRect visible = _VisibleInWindow();
	if (!visible.IsValid())
		return;
	cairo_rectangle_int_t clip = {int(floorf(visible.left)), int(floorf(visible.top)),
		int(floorf(visible.right) - floorf(visible.left)) + 1, int(floorf(visible.bottom) - floorf(visible.top)) + 1};
	cairo_region_t* part = cairo_region_copy(region);
	cairo_region_intersect_rectangle(part, &clip);
	if (cairo_region_is_empty(part)) {
		cairo_region_destroy(part);
		return;
	}
	WindowData* data = fWindow->fData;
	cairo_rectangle_int_t extents;
	cairo_region_get_extents(part, &extents);
	BPoint origin = _OriginInWindow();
	BRect updateRect(extents.x - origin.x, extents.y - origin.y, extents.x + extents.width - 1 - origin.x,
		extents.y + extents.height - 1 - origin.y);

	auto makeContext = [&]() {
		cairo_t* cr = cairo_create(data->backing);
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

	BView* previousView = data->drawingView;
	cairo_t* previousContext = data->drawingContext;
	cairo_t* cr = makeContext();
	_DrawBackground(cr, updateRect);
	data->drawingView = this;
	data->drawingContext = cr;
	if ((fFlags & B_WILL_DRAW) != 0)
		Draw(updateRect);
	cairo_destroy(cr);
	data->drawingView = previousView;
	data->drawingContext = previousContext;

	// A Draw() may remove children: count again on every step.
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_Draw(part);

	if ((fFlags & B_DRAW_ON_CHILDREN) != 0 && fWindow != NULL) {
		cr = makeContext();
		data->drawingView = this;
		data->drawingContext = cr;
		DrawAfterChildren(updateRect);
		cairo_destroy(cr);
		data->drawingView = previousView;
		data->drawingContext = previousContext;
	}
	cairo_region_destroy(part);
}

void BView::_DrawBackground(cairo_t* cr, BRect updateRect)
{
	cairo_save(cr);
	cairo_rectangle(cr, updateRect.left, updateRect.top, updateRect.Width() + 1, updateRect.Height() + 1);
	cairo_clip(cr);
	if (fViewColor != B_TRANSPARENT_COLOR) {
		SetColor(cr, fViewColor, false);
		cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
		cairo_paint(cr);
	}
	cairo_surface_t* bitmap = static_cast<cairo_surface_t*>(fViewBitmap);
	if (bitmap != NULL) {
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		BRect source = fViewBitmapSource;
		BRect target = fViewBitmapDestination;
		double scaleX = (target.Width() + 1) / std::max(1.0f, source.Width() + 1);
		double scaleY = (target.Height() + 1) / std::max(1.0f, source.Height() + 1);
		cairo_translate(cr, target.left, target.top);
		cairo_scale(cr, scaleX, scaleY);
		cairo_set_source_surface(cr, bitmap, -source.left, -source.top);
		cairo_pattern_t* pattern = cairo_get_source(cr);
		cairo_pattern_set_filter(pattern, PictureFilter(cr));
		if ((fViewBitmapOptions & B_TILE_BITMAP) != 0) {
			cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
			cairo_paint(cr);
		} else {
			cairo_rectangle(cr, source.left, source.top, source.Width() + 1, source.Height() + 1);
			cairo_fill(cr);
		}
	}
	cairo_restore(cr);
}

void BView::SetViewColor(rgb_color color)
{
	if (fViewColor == color)
		return;
	fViewColor = color;
	Invalidate();
}

void BView::SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	SetViewColor(make_color(r, g, b, a));
}

void BView::SetHighColor(rgb_color color)
{
	fState->highColor = color;
}

void BView::SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	SetHighColor(make_color(r, g, b, a));
}

rgb_color BView::HighColor() const
{
	return fState->highColor;
}

void BView::SetLowColor(rgb_color color)
{
	fState->lowColor = color;
}

void BView::SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	SetLowColor(make_color(r, g, b, a));
}

rgb_color BView::LowColor() const
{
	return fState->lowColor;
}

void BView::SetDrawingMode(drawing_mode mode)
{
	fState->drawingMode = mode;
}

drawing_mode BView::DrawingMode() const
{
	return fState->drawingMode;
}

void BView::SetPenSize(float size)
{
	if (std::isfinite(size) && size >= 0)
		fState->penSize = size;
}

float BView::PenSize() const
{
	return fState->penSize;
}

void BView::SetLineMode(cap_mode lineCap, join_mode lineJoin, float miterLimit)
{
	fState->lineCap = lineCap;
	fState->lineJoin = lineJoin;
	fState->miterLimit = miterLimit;
}

join_mode BView::LineJoinMode() const
{
	return fState->lineJoin;
}

cap_mode BView::LineCapMode() const
{
	return fState->lineCap;
}

void BView::MovePenTo(BPoint point)
{
	fState->penLocation = point;
}

void BView::MovePenTo(float x, float y)
{
	MovePenTo(BPoint(x, y));
}

void BView::MovePenBy(float x, float y)
{
	fState->penLocation += BPoint(x, y);
}

BPoint BView::PenLocation() const
{
	return fState->penLocation;
}

void BView::PushState()
{
	fStateStack.push_back(CopyState(fState));
}

void BView::PopState()
{
	if (fStateStack.empty())
		return;
	DeleteState(fState);
	fState = fStateStack.back();
	fStateStack.pop_back();
}

void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == NULL)
		return;
	if ((mask & B_FONT_ALL) == B_FONT_ALL) {
		*fState->font = *font;
		return;
	}
	if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
		font_family family;
		font_style style;
		font->GetFamilyAndStyle(&family, &style);
		fState->font->SetFamilyAndStyle(family, style);
	}
	if ((mask & B_FONT_SIZE) != 0)
		fState->font->SetSize(font->Size());
}

void BView::GetFont(BFont* font) const
{
	if (font != NULL)
		*font = *fState->font;
}

void BView::SetFontSize(float size)
{
	if (std::isfinite(size) && size > 0)
		fState->font->SetSize(size);
}

void BView::GetFontHeight(font_height* height) const
{
	if (height != NULL)
		fState->font->GetHeight(height);
}

float BView::StringWidth(const char* string) const
{
	return string != NULL ? fState->font->StringWidth(string) : 0;
}

float BView::StringWidth(const char* string, int32 length) const
{
	return string != NULL ? fState->font->StringWidth(string, length) : 0;
}

// Drawing.

namespace {

// Sets the source for a pattern in the view's drawing mode. B_OP_OVER leaves
// the low colour of a pattern out; B_OP_ALPHA uses the colours' alpha.
void ApplySource(cairo_t* cr, const ViewState* state, const pattern& p)
{
	drawing_mode mode = state->drawingMode;
	bool useAlpha = mode == B_OP_ALPHA;
	switch (mode) {
		case B_OP_INVERT:
			cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
			cairo_set_source_rgb(cr, 1, 1, 1);
			return;
		case B_OP_ERASE:
			cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
			SetColor(cr, state->lowColor, false);
			return;
		case B_OP_ADD:
			cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
			break;
		case B_OP_MIN:
			cairo_set_operator(cr, CAIRO_OPERATOR_DARKEN);
			break;
		case B_OP_MAX:
			cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN);
			break;
		default:
			cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
			break;
	}
	if (SamePattern(p, B_SOLID_HIGH)) {
		SetColor(cr, state->highColor, useAlpha);
		if (mode == B_OP_BLEND)
			cairo_set_source_rgba(
				cr, state->highColor.red / 255.0, state->highColor.green / 255.0, state->highColor.blue / 255.0, 0.5);
		return;
	}
	if (SamePattern(p, B_SOLID_LOW)) {
		SetColor(cr, state->lowColor, useAlpha);
		return;
	}
	cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
	cairo_surface_flush(tile);
	uint8* data = cairo_image_surface_get_data(tile);
	int stride = cairo_image_surface_get_stride(tile);
	auto pixel = [useAlpha](rgb_color c, bool transparent) -> uint32 {
		if (transparent)
			return 0;
		uint32 a = useAlpha ? c.alpha : 255;
		return (a << 24) | ((c.red * a / 255) << 16) | ((c.green * a / 255) << 8) | (c.blue * a / 255);
	};
	for (int y = 0; y < 8; y++) {
		uint32* row = reinterpret_cast<uint32*>(data + y * stride);
		for (int x = 0; x < 8; x++) {
			bool high = (p.data[y] & (0x80 >> x)) != 0;
			row[x] = high ? pixel(state->highColor, false) : pixel(state->lowColor, mode == B_OP_OVER);
		}
	}
	cairo_surface_mark_dirty(tile);
	cairo_pattern_t* source = cairo_pattern_create_for_surface(tile);
	cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
	cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
	// Patterns line up with the window's pixels, not the view's.
	cairo_matrix_t matrix;
	cairo_get_matrix(cr, &matrix);
	cairo_pattern_set_matrix(source, &matrix);
	cairo_set_source(cr, source);
	cairo_pattern_destroy(source);
	cairo_surface_destroy(tile);
}

void ApplyLine(cairo_t* cr, const ViewState* state)
{
	cairo_set_line_width(cr, std::max(state->penSize, 1.0f));
	switch (state->lineJoin) {
		case B_ROUND_JOIN:
			cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
			break;
		case B_BEVEL_JOIN:
			cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
			break;
		default:
			cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
			break;
	}
	cairo_set_miter_limit(cr, state->miterLimit);
	// A line covers its end pixels: a butt end is drawn square, as the
	// pixel centres are the line's ends.
	cairo_set_line_cap(cr, state->lineCap == B_ROUND_CAP ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_SQUARE);
}

// Pixel centres for strokes of odd width, pixel edges for even ones.
float StrokeOffset(const ViewState* state)
{
	int width = int(std::max(1.0f, roundf(state->penSize)));
	return width % 2 == 1 ? 0.5f : 0.0f;
}

} // namespace

void BView::StrokeLine(BPoint toPoint, pattern p)
{
	StrokeLine(fState->penLocation, toPoint, p);
}

void BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
	fState->penLocation = end;
	DrawContext cr(this);
	if (!cr)
		return;
	float offset = StrokeOffset(fState);
	ApplySource(*cr, fState, p);
	ApplyLine(*cr, fState);
	cairo_move_to(*cr, start.x + offset, start.y + offset);
	cairo_line_to(*cr, end.x + offset, end.y + offset);
	if (start == end)
		cairo_close_path(*cr);
	cairo_stroke(*cr);
}

void BView::BeginLineArray(int32 count)
{
	fLineArray.clear();
	fLineColors.clear();
	if (count > 0 && count < 65536) {
		fLineArray.reserve(count);
		fLineColors.reserve(count);
	}
}

void BView::AddLine(BPoint start, BPoint end, rgb_color color)
{
	fLineArray.emplace_back(start, end);
	fLineColors.push_back(color);
}

void BView::EndLineArray()
{
	rgb_color saved = fState->highColor;
	for (size_t i = 0; i < fLineArray.size(); i++) {
		fState->highColor = fLineColors[i];
		StrokeLine(fLineArray[i].first, fLineArray[i].second);
	}
	fState->highColor = saved;
	fLineArray.clear();
	fLineColors.clear();
}

void BView::StrokeRect(BRect rect, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	float pen = std::max(1.0f, roundf(fState->penSize));
	if (pen <= 1.0f) {
		// Four single-pixel edges, so a rect one pixel wide is still filled.
		cairo_rectangle(*cr, rect.left, rect.top, rect.Width() + 1, 1);
		cairo_rectangle(*cr, rect.left, rect.bottom, rect.Width() + 1, 1);
		cairo_rectangle(*cr, rect.left, rect.top, 1, rect.Height() + 1);
		cairo_rectangle(*cr, rect.right, rect.top, 1, rect.Height() + 1);
		cairo_fill(*cr);
		return;
	}
	ApplyLine(*cr, fState);
	cairo_set_line_join(*cr, CAIRO_LINE_JOIN_MITER);
	float offset = StrokeOffset(fState);
	cairo_rectangle(*cr, rect.left + offset, rect.top + offset, rect.Width(), rect.Height());
	cairo_stroke(*cr);
}

void BView::FillRect(BRect rect, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	cairo_rectangle(*cr, rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
	cairo_fill(*cr);
}

namespace {

void RoundRectPath(cairo_t* cr, double x, double y, double width, double height, double rx, double ry)
{
	rx = std::min(rx, width / 2);
	ry = std::min(ry, height / 2);
	if (rx <= 0 || ry <= 0) {
		cairo_rectangle(cr, x, y, width, height);
		return;
	}
	cairo_new_sub_path(cr);
	cairo_save(cr);
	cairo_translate(cr, x, y);
	cairo_scale(cr, rx, ry);
	double w = width / rx;
	double h = height / ry;
	cairo_arc(cr, w - 1, 1, 1, -M_PI / 2, 0);
	cairo_arc(cr, w - 1, h - 1, 1, 0, M_PI / 2);
	cairo_arc(cr, 1, h - 1, 1, M_PI / 2, M_PI);
	cairo_arc(cr, 1, 1, 1, M_PI, 3 * M_PI / 2);
	cairo_close_path(cr);
	cairo_restore(cr);
}

void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry)
{
	if (rx <= 0 || ry <= 0)
		return;
	cairo_new_sub_path(cr);
	cairo_save(cr);
	cairo_translate(cr, cx, cy);
	cairo_scale(cr, rx, ry);
	cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
	cairo_close_path(cr);
	cairo_restore(cr);
}

// Angles in degrees, counter-clockwise on the screen, so negative in
// cairo's y-down space.
void ArcPath(cairo_t* cr, double cx, double cy, double rx, double ry, float start, float arc, bool pie)
{
	if (rx <= 0 || ry <= 0 || !std::isfinite(start) || !std::isfinite(arc))
		return;
	arc = std::clamp(arc, -kArcSegments, kArcSegments);
	cairo_save(cr);
	cairo_translate(cr, cx, cy);
	cairo_scale(cr, rx, ry);
	double from = -start * M_PI / 180;
	double to = -(start + arc) * M_PI / 180;
	if (pie)
		cairo_move_to(cr, 0, 0);
	if (arc >= 0)
		cairo_arc_negative(cr, 0, 0, 1, from, to);
	else
		cairo_arc(cr, 0, 0, 1, from, to);
	if (pie)
		cairo_close_path(cr);
	cairo_restore(cr);
}

} // namespace

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	ApplyLine(*cr, fState);
	float offset = StrokeOffset(fState);
	RoundRectPath(*cr, rect.left + offset, rect.top + offset, rect.Width(), rect.Height(), xRadius, yRadius);
	cairo_stroke(*cr);
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	RoundRectPath(*cr, rect.left, rect.top, rect.Width() + 1, rect.Height() + 1, xRadius, yRadius);
	cairo_fill(*cr);
}

void BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
	StrokeEllipse(BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::StrokeEllipse(BRect rect, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	ApplyLine(*cr, fState);
	float offset = StrokeOffset(fState);
	EllipsePath(*cr, (rect.left + rect.right) / 2 + offset, (rect.top + rect.bottom) / 2 + offset, rect.Width() / 2,
		rect.Height() / 2);
	cairo_stroke(*cr);
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
	FillEllipse(BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::FillEllipse(BRect rect, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	EllipsePath(*cr, (rect.left + rect.right + 1) / 2, (rect.top + rect.bottom + 1) / 2, (rect.Width() + 1) / 2,
		(rect.Height() + 1) / 2);
	cairo_fill(*cr);
}

void BView::StrokeArc(BRect rect, float startAngle, float arcAngle, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	ApplyLine(*cr, fState);
	float offset = StrokeOffset(fState);
	ArcPath(*cr, (rect.left + rect.right) / 2 + offset, (rect.top + rect.bottom) / 2 + offset, rect.Width() / 2,
		rect.Height() / 2, startAngle, arcAngle, false);
	cairo_stroke(*cr);
}

void BView::FillArc(BRect rect, float startAngle, float arcAngle, pattern p)
{
	if (!rect.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	ArcPath(*cr, (rect.left + rect.right + 1) / 2, (rect.top + rect.bottom + 1) / 2, (rect.Width() + 1) / 2,
		(rect.Height() + 1) / 2, startAngle, arcAngle, true);
	cairo_fill(*cr);
}

void BView::StrokeTriangle(BPoint p1, BPoint p2, BPoint p3, pattern p)
{
	BPoint points[3] = {p1, p2, p3};
	StrokePolygon(points, 3, true, p);
}

void BView::FillTriangle(BPoint p1, BPoint p2, BPoint p3, pattern p)
{
	BPoint points[3] = {p1, p2, p3};
	FillPolygon(points, 3, p);
}

void BView::StrokePolygon(const BPoint* points, int32 count, bool closed, pattern p)
{
	if (points == NULL || count < 2)
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	ApplyLine(*cr, fState);
	float offset = StrokeOffset(fState);
	cairo_move_to(*cr, points[0].x + offset, points[0].y + offset);
	for (int32 i = 1; i < count; i++)
		cairo_line_to(*cr, points[i].x + offset, points[i].y + offset);
	if (closed)
		cairo_close_path(*cr);
	cairo_stroke(*cr);
}

void BView::FillPolygon(const BPoint* points, int32 count, pattern p)
{
	if (points == NULL || count < 3)
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, p);
	// Through the pixel centres, widened by half a pixel, so the corner
	// pixels are covered as a stroke would cover them.
	cairo_move_to(*cr, points[0].x + 0.5, points[0].y + 0.5);
	for (int32 i = 1; i < count; i++)
		cairo_line_to(*cr, points[i].x + 0.5, points[i].y + 0.5);
	cairo_close_path(*cr);
	cairo_fill_preserve(*cr);
	cairo_set_line_width(*cr, 1.0);
	cairo_stroke(*cr);
}

void BView::DrawString(const char* string, BPoint location)
{
	if (string != NULL)
		DrawString(string, int32(strlen(string)), location);
}

void BView::DrawString(const char* string, int32 length, BPoint location)
{
	if (string == NULL || length <= 0)
		return;
	fState->penLocation = location + BPoint(StringWidth(string, length), 0);
	DrawContext cr(this);
	if (!cr)
		return;
	ApplySource(*cr, fState, B_SOLID_HIGH);
	cairo_move_to(*cr, location.x, location.y);
	BPrivate::show_string(*cr, *fState->font, string, length);
}

void BView::DrawString(const char* string)
{
	DrawString(string, fState->penLocation);
}

void BView::DrawString(const char* string, int32 length)
{
	DrawString(string, length, fState->penLocation);
}

void BView::DrawChar(char c)
{
	DrawString(&c, 1, fState->penLocation);
}

void BView::DrawChar(char c, BPoint location)
{
	DrawString(&c, 1, location);
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fState->penLocation);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == NULL)
		return;
	BRect bounds = bitmap->Bounds();
	DrawBitmap(bitmap, bounds.OffsetToCopy(0, 0), bounds.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
	if (bitmap == NULL)
		return;
	DrawBitmap(bitmap, bitmap->Bounds().OffsetToCopy(0, 0), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	if (bitmap == NULL || !source.IsValid() || !destination.IsValid())
		return;
	DrawContext cr(this);
	if (!cr)
		return;
	cairo_surface_t* surface = SurfaceFromBitmap(bitmap);
	if (surface == NULL)
		return;
	cairo_save(*cr);
	cairo_rectangle(*cr, destination.left, destination.top, destination.Width() + 1, destination.Height() + 1);
	cairo_clip(*cr);
	cairo_translate(*cr, destination.left, destination.top);
	cairo_scale(
		*cr, (destination.Width() + 1) / (source.Width() + 1), (destination.Height() + 1) / (source.Height() + 1));
	cairo_set_source_surface(*cr, surface, -source.left, -source.top);
	cairo_pattern_set_filter(cairo_get_source(*cr), CAIRO_FILTER_BILINEAR);
	cairo_set_operator(*cr, CAIRO_OPERATOR_OVER);
	cairo_paint(*cr);
	cairo_restore(*cr);
	cairo_surface_destroy(surface);
}

void BView::SetViewBitmap(const BBitmap* bitmap, BRect source, BRect destination, uint32, uint32 options)
{
	ClearViewBitmap();
	cairo_surface_t* surface = SurfaceFromBitmap(bitmap);
	if (surface == NULL)
		return;
	fViewBitmap = surface;
	fViewBitmapSource = source;
	fViewBitmapDestination = destination;
	fViewBitmapOptions = options;
	Invalidate();
}

void BView::SetViewBitmap(const BBitmap* bitmap, uint32 followFlags, uint32 options)
{
	if (bitmap == NULL) {
		ClearViewBitmap();
		return;
	}
	BRect bounds = bitmap->Bounds().OffsetToCopy(0, 0);
	SetViewBitmap(bitmap, bounds, bounds, followFlags, options);
}

void BView::ClearViewBitmap()
{
	if (fViewBitmap == NULL)
		return;
	cairo_surface_destroy(static_cast<cairo_surface_t*>(fViewBitmap));
	fViewBitmap = NULL;
	Invalidate();
}

BHandler* BView::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	// "Shelf": the shelf attached to this view answers for itself.
	BShelf* shelf = BPrivate::ViewAccess::Shelf(this);
	if (message != NULL && property != NULL && strcmp(property, "Shelf") == 0 && what == B_DIRECT_SPECIFIER) {
		if (shelf == NULL) {
			BPrivate::reply_scripting_error(message, B_NAME_NOT_FOUND, "The view has no shelf");
			return NULL;
		}
		message->PopSpecifier();
		return shelf;
	}
	return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BView::GetSupportedSuites(BMessage* data)
{
	return BHandler::GetSupportedSuites(data);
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

namespace {

// The shelves attached to views. A shelf is rare and lives shorter than its
// view, so a table beside the views costs them nothing.
std::mutex sShelvesLock;
std::unordered_map<const BView*, BShelf*> sShelves;

} // namespace

void ViewAccess::SetShelf(BView* view, BShelf* shelf)
{
	std::lock_guard<std::mutex> guard(sShelvesLock);
	if (shelf == NULL)
		sShelves.erase(view);
	else
		sShelves[view] = shelf;
}

BShelf* ViewAccess::Shelf(const BView* view)
{
	std::lock_guard<std::mutex> guard(sShelvesLock);
	auto found = sShelves.find(view);
	return found != sShelves.end() ? found->second : NULL;
}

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

void ViewAccess::SetScrollBar(BView* target, orientation direction, BScrollBar* bar)
{
	if (target == NULL)
		return;
	if (direction == B_HORIZONTAL)
		target->fHorizontalScrollBar = bar;
	else
		target->fVerticalScrollBar = bar;
}

void ViewAccess::SetScrollBarSync(scroll_bar_sync_func sync)
{
	sScrollBarSync = sync;
}

scroll_bar_sync_func ViewAccess::ScrollBarSync()
{
	return sScrollBarSync;
}

cairo_t* ViewAccess::CreateContext(BView* view)
{
	if (view == NULL || view->fWindow == NULL || view->IsHidden(NULL))
		return NULL;
	WindowData* data = BPrivate::WindowAccess::Data(view->fWindow);
	if (data->backing == NULL)
		return NULL;
	BRect visible = view->_VisibleInWindow();
	if (!visible.IsValid())
		return NULL;
	BPoint origin = view->_OriginInWindow();
	if (data->drawingView == view && data->drawingContext != NULL) {
		// Within the view's Draw(): the update's clip, fresh state.
		cairo_t* own = cairo_create(data->backing);
		cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(data->drawingContext);
		if (clip->status == CAIRO_STATUS_SUCCESS) {
			cairo_matrix_t matrix;
			cairo_get_matrix(data->drawingContext, &matrix);
			cairo_set_matrix(own, &matrix);
			for (int i = 0; i < clip->num_rectangles; i++) {
				const cairo_rectangle_t& r = clip->rectangles[i];
				cairo_rectangle(own, r.x, r.y, r.width, r.height);
			}
			cairo_clip(own);
		}
		cairo_rectangle_list_destroy(clip);
		return own;
	}
	cairo_t* cr = cairo_create(data->backing);
	cairo_rectangle(cr, floorf(visible.left), floorf(visible.top), floorf(visible.right) - floorf(visible.left) + 1,
		floorf(visible.bottom) - floorf(visible.top) + 1);
	cairo_clip(cr);
	cairo_translate(cr, origin.x, origin.y);
	data->Touched(visible);
	return cr;
}

} // namespace BPrivate
