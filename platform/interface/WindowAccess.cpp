/*
 * Lets the rest of the interface kit and the tests reach into a window: read its drawn image and
 * display state, post input events, set how it opens, and grab or capture input. RenderToPNG() and
 * PixelAt() take the window's lock themselves. Injected events go through the window's message
 * queue, so a Sync() after them tells when they were handled. The setters for pop-up, placement
 * and role just store into WindowData, which hands them to the display in Open().
 */
#include "interface/WindowPrivate.h"

#include <Message.h>
#include <Messenger.h>
#include <View.h>

#include "app/LooperList.h"
#include "display/DisplayDriver.h"
#include "interface/WindowData.h"

#include <cairo.h>

#include <memory>

namespace BPrivate {

namespace {

// How long the search for a dialog's owner waits for each window.
constexpr bigtime_t kDialogOwnerLockTimeout = 100000;

} // namespace

void SetDisplayBackend(const char* name)
{
	DisplayDriver::ForceBackend(name);
}

status_t WindowAccess::RenderToPNG(BWindow* window, const char* path)
{
	if (window == NULL || path == NULL || !window->Lock())
		return B_BAD_VALUE;
	// Draws what is still invalid at once, so the file shows the views as they are now and not as
	// of the last frame.
	window->fData->Update(true);
	cairo_surface_t* image = window->fData->Backing().Image();
	cairo_surface_flush(image);
	cairo_status_t status = cairo_surface_write_to_png(image, path);
	window->Unlock();
	return status == CAIRO_STATUS_SUCCESS ? B_OK : B_ERROR;
}

rgb_color WindowAccess::PixelAt(BWindow* window, BPoint where)
{
	// Alpha 0 in the result means no pixel was read: no window, no lock, or a point outside the
	// image. A pixel found has alpha 255. Nothing is drawn first, so an invalid area reads as it
	// was last drawn.
	rgb_color color = {0, 0, 0, 0};
	if (window == NULL || !window->Lock())
		return color;
	BackingStore& store = window->fData->Backing();
	cairo_surface_t* backing = store.Image();
	// Cairo may hold drawing back; it must be flushed before the pixels are read directly.
	cairo_surface_flush(backing);
	// At scale 2 the point (10.5, 4) is device pixel (21, 8).
	int x = int(where.x * store.Scale());
	int y = int(where.y * store.Scale());
	if (x >= 0 && y >= 0 && x < cairo_image_surface_get_width(backing) && y < cairo_image_surface_get_height(backing)) {
		const uint8* data = cairo_image_surface_get_data(backing);
		// The stride counts bytes, so the row is found before the cast to 32-bit pixels. The pixel
		// 0xffc86432 gives red 200, green 100, blue 50.
		uint32 pixel = reinterpret_cast<const uint32*>(data + y * cairo_image_surface_get_stride(backing))[x];
		color = make_color((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff, 255);
	}
	window->Unlock();
	return color;
}

float WindowAccess::Scale(BWindow* window)
{
	return window != NULL ? window->fData->Backing().Scale() : 1;
}

int32 WindowAccess::FramesShown(BWindow* window)
{
	return window != NULL ? window->fData->Backing().Frames() : 0;
}

BView* WindowAccess::TopView(BWindow* window)
{
	return window != NULL ? window->fTopView : NULL;
}

bool WindowAccess::IsOffscreen(BWindow* window)
{
	if (window == NULL)
		return true;
	if (window->fData->display != NULL)
		return window->fData->display->IsOffscreen();
	return DisplayDriver::OffscreenForced();
}

bool WindowAccess::KnowsPosition(BWindow* window)
{
	return window == NULL || window->fData->display == NULL || window->fData->display->KnowsPosition();
}

DisplayHandle WindowAccess::NativeWindow(BWindow* window)
{
	return window != NULL ? DisplayHandle(window->fData->handle) : kNoWindow;
}

namespace {

// Builds the same fields as WindowData::DisplayMouse(), but takes the click count from the caller
// instead of counting. B_OK means the message was delivered, not that the window has handled it.
status_t PostMouse(BWindow* window, uint32 what, BPoint where, uint32 buttons, int32 clicks, uint32 modifiers)
{
	if (window == NULL)
		return B_BAD_VALUE;
	BMessage message(what);
	message.AddInt64("when", system_time());
	message.AddPoint("where", where);
	message.AddInt32("buttons", int32(buttons));
	message.AddInt32("modifiers", int32(modifiers));
	if (what == B_MOUSE_DOWN)
		message.AddInt32("clicks", clicks);
	return BMessenger(window).SendMessage(&message);
}

} // namespace

status_t WindowAccess::InjectMouseDown(BWindow* window, BPoint where, uint32 buttons, int32 clicks, uint32 modifiers)
{
	return PostMouse(window, B_MOUSE_DOWN, where, buttons, clicks, modifiers);
}

status_t WindowAccess::InjectMouseUp(BWindow* window, BPoint where, uint32 modifiers)
{
	return PostMouse(window, B_MOUSE_UP, where, 0, 0, modifiers);
}

status_t WindowAccess::InjectMouseMoved(BWindow* window, BPoint where, uint32 buttons)
{
	return PostMouse(window, B_MOUSE_MOVED, where, buttons, 0, 0);
}

// Posts without going through DisplayKey(), so a screen reader's offerKey hook is not asked.
status_t WindowAccess::InjectKeyDown(BWindow* window, const char* bytes, uint32 modifiers, int32 key, bigtime_t when)
{
	if (window == NULL || bytes == NULL || bytes[0] == '\0')
		return B_BAD_VALUE;
	BMessage message(B_KEY_DOWN);
	message.AddInt64("when", when != 0 ? when : system_time());
	message.AddString("bytes", bytes);
	for (const char* byte = bytes; *byte != '\0'; byte++)
		message.AddInt8("byte", int8(*byte));
	// A UTF-8 "é" makes two "byte" entries, and raw_char is its first byte, 195; the cast to uint8
	// keeps that from turning negative.
	message.AddInt32("raw_char", uint8(bytes[0]));
	message.AddInt32("modifiers", int32(modifiers));
	if (key != 0)
		message.AddInt32("key", key);
	return BMessenger(window).SendMessage(&message);
}

status_t WindowAccess::Sync(BWindow* window, bigtime_t timeout)
{
	if (window == NULL)
		return B_BAD_VALUE;
	BMessage request(B_WINDOW_SYNC);
	BMessage reply;
	// The time-out counts for the delivery and again for the reply.
	status_t status = BMessenger(window).SendMessage(&request, &reply, timeout, timeout);
	if (status != B_OK)
		return status;
	return reply.what == B_REPLY ? B_OK : B_ERROR;
}

void WindowAccess::SetPopup(BWindow* window, bool popup)
{
	if (window != NULL)
		window->fData->popup = popup;
}

void WindowAccess::SetPopupPlacement(BWindow* window, const DisplayPopupPlacement& placement)
{
	if (window != NULL)
		window->fData->placement = placement;
}

BRect WindowAccess::PlacePopup(const DisplayPopupPlacement& placement, BPoint parentOrigin, float width, float height)
{
	return DisplayDriver::Current()->PlacePopup(placement, parentOrigin, width, height);
}

void WindowAccess::SetRole(BWindow* window, window_role role)
{
	if (window != NULL)
		window->fData->role = role;
}

void WindowAccess::SetTransientFor(BWindow* window, BWindow* owner)
{
	if (window == NULL)
		return;
	// Map() reads these later: an owner set here comes first, then transientHandle, and only then
	// does a NULL owner lead to DialogOwner(). The owner is kept as a bare pointer, so it must
	// still exist when the window is mapped.
	window->fData->transientOwner = owner;
	window->fData->transientForFirst = owner == NULL;
	if (window->fData->display != NULL && owner != NULL && owner->fData->handle != kNoWindow)
		window->fData->display->SetTransientFor(owner->fData->handle);
}

DisplayHandle WindowAccess::DialogOwner(BWindow* dialog, BRect* frame)
{
	DisplayHandle first = kNoWindow;
	BRect firstFrame;
	// An active window ends the search at once; otherwise the first candidate in token order is
	// taken. With A shown and B active after it, B is returned. A busy window can cost 0.1
	// seconds, so three can cost 0.3.
	for (int32 token : LooperList::Default().WindowTokens()) {
		BLooper* looper = NULL;
		std::shared_ptr<LooperControl> control = LooperList::Default().Find(token, &looper);
		BWindow* window = dynamic_cast<BWindow*>(looper);
		if (control == NULL || window == NULL || window == dialog)
			continue;
		// A window busy elsewhere, or waiting for the dialog, is passed by.
		if (control->Lock(kDialogOwnerLockTimeout) != B_OK)
			continue;
		WindowData* data = window->fData;
		bool candidate = data->mapped && !data->popup && data->handle != kNoWindow;
		bool active = candidate && data->active;
		DisplayHandle native = data->handle;
		BRect shown = data->frame;
		control->lock.Unlock();
		if (!candidate)
			continue;
		if (active) {
			if (frame != NULL)
				*frame = shown;
			return native;
		}
		if (first == kNoWindow) {
			first = native;
			firstFrame = shown;
		}
	}
	// Without a candidate the caller's frame is left untouched.
	if (frame != NULL && first != kNoWindow)
		*frame = firstFrame;
	return first;
}

status_t WindowAccess::GrabPointer(BWindow* window, bool grab)
{
	if (window == NULL)
		return B_BAD_VALUE;
	if (window->fData->display == NULL)
		return B_NOT_ALLOWED;
	return window->fData->display->GrabPointer(grab);
}

status_t WindowAccess::GrabKeyboard(BWindow* window, bool grab)
{
	if (window == NULL)
		return B_BAD_VALUE;
	if (window->fData->display == NULL)
		return B_NOT_ALLOWED;
	return window->fData->display->GrabKeyboard(grab);
}

void WindowAccess::SetCapture(BWindow* window, BView* view, bool untilMouseUp)
{
	if (window == NULL)
		return;
	// A view outside this window leaves the present capture as it is; NULL passes and ends it.
	if (view != NULL && view->Window() != window)
		return;
	window->fData->Input().SetCapture(view, untilMouseUp);
}

} // namespace BPrivate
