#include "interface/DragSession.h"

#include <AppDefs.h>
#include <Bitmap.h>
#include <Handler.h>
#include <Message.h>
#include <Messenger.h>
#include <Shelf.h>
#include <View.h>
#include <Window.h>

#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"
#include "display/Display.h"
#include "display/DisplayDriver.h"
#include "interface/CairoImage.h"
#include "interface/ShelfPrivate.h"
#include "interface/ViewPrivate.h"
#include "interface/WindowData.h"
#include "interface/WindowPrivate.h"

#include <cairo.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace BPrivate {

namespace {

// A drop that the target cannot take in this time is given up.
const bigtime_t kDropTimeout = 2000000;

std::string FormatAddress(const BMessenger& messenger)
{
	char text[64];
	snprintf(text, sizeof(text), "%" PRId32 " %" PRId32 " %" PRId32, int32(messenger.Team()),
		MessengerAccess::LooperToken(messenger), MessengerAccess::HandlerToken(messenger));
	return text;
}

bool ParseAddress(const std::string& text, BMessenger* messenger)
{
	int32 team, looper, handler;
	if (sscanf(text.c_str(), "%" SCNd32 " %" SCNd32 " %" SCNd32, &team, &looper, &handler) != 3 || team <= 0)
		return false;
	MessengerAccess::Set(messenger, team, looper, handler);
	return true;
}

// The window's back end, or the one it will get before it opens. With the
// window locked or on its thread.
DisplayDriver* DriverOf(BWindow* window)
{
	DisplayWindow* display = WindowAccess::Data(window)->display.get();
	return display != NULL ? display->Driver() : DisplayDriver::Current();
}

// The bitmap's pixels as the driver takes them (premultiplied), when it has
// a 32-bit space and covers the rect.
void ImageOf(const BBitmap* bitmap, BRect rect, std::vector<uint32>* pixels)
{
	cairo_surface_t* image = create_cairo_image(bitmap);
	if (image == NULL)
		return;
	int32 width = cairo_image_surface_get_width(image);
	int32 height = cairo_image_surface_get_height(image);
	if (width == int32(rect.Width()) + 1 && height == int32(rect.Height()) + 1) {
		const uint8* data = cairo_image_surface_get_data(image);
		int stride = cairo_image_surface_get_stride(image);
		pixels->resize(size_t(width) * height);
		for (int32 y = 0; y < height; y++)
			memcpy(pixels->data() + size_t(y) * width, data + size_t(y) * stride, size_t(width) * 4);
	}
	cairo_surface_destroy(image);
}

// On the drag's thread: the message goes to the drop target, if one of ours
// is under the drop point.
void Deliver(const DisplayDrag& drag, const DisplayDrop& drop, const BMessenger& replyTo)
{
	BMessenger target;
	if (drop.target.empty() || !ParseAddress(drop.target, &target))
		return;
	BMessage message;
	if (message.Unflatten(drag.message.data(), ssize_t(drag.message.size())) != B_OK)
		return;
	MessageAccess::SetDropped(&message, drop.where, drag.offset);
	target.SendMessage(&message, replyTo, kDropTimeout);
}

// What a window answers a drag's question of where it takes the drag.
enum { B_DROP_ZONES_REQUESTED = '_DZQ' };
// A target busy longer than this takes nothing of the drag for now.
const bigtime_t kZonesTimeout = 500000;

// On the drag's thread: where the window at the address takes a drag of a
// message of that kind, dragged from that shelf (or none).
std::vector<DisplayDropZone> ZonesOf(const std::string& address, uint32 what, const BMessenger& fromShelf)
{
	std::vector<DisplayDropZone> zones;
	BMessenger target;
	if (!ParseAddress(address, &target))
		return zones;
	BMessage request(B_DROP_ZONES_REQUESTED);
	request.AddInt32("be:what", int32(what));
	if (fromShelf.IsValid())
		request.AddMessenger("be:from_shelf", fromShelf);
	BMessage reply;
	if (target.SendMessage(&request, &reply, kZonesTimeout, kZonesTimeout) != B_OK)
		return zones;
	BRect frame;
	for (int32 i = 0; reply.FindRect("zone", i, &frame) == B_OK; i++) {
		bool move = false;
		reply.FindBool("move", i, &move);
		zones.push_back({frame, move});
	}
	return zones;
}

// The view of the window that a replicant dropped there goes to: the
// nearest that carries a shelf, from the deepest view under the point.
BView* ShelfViewAt(BWindow* window, BPoint where)
{
	for (BView* view = window->FindView(where); view != NULL; view = view->Parent()) {
		if (ViewAccess::Shelf(view) != NULL)
			return view;
	}
	return NULL;
}

// On the window's thread: every shelf's view takes a dragged replicant, a
// move where it came from and a copy elsewhere; any other message the whole
// window takes.
void AnswerZones(BWindow* window, BMessage* request)
{
	BMessage reply(B_REPLY);
	BRect frame = window->Frame();
	if (request->GetInt32("be:what", 0) != int32(B_ARCHIVED_OBJECT)) {
		reply.AddRect("zone", frame);
		reply.AddBool("move", false);
	} else {
		BMessenger fromShelf;
		request->FindMessenger("be:from_shelf", &fromShelf);
		for (BView* view : ViewAccess::Tree(WindowAccess::TopView(window))) {
			BShelf* shelf = ViewAccess::Shelf(view);
			if (shelf == NULL || view->IsHidden())
				continue;
			BRect zone = view->ConvertToScreen(view->Bounds()) & frame;
			if (!zone.IsValid())
				continue;
			reply.AddRect("zone", zone);
			reply.AddBool("move", fromShelf.IsValid() && fromShelf == BMessenger(shelf));
		}
	}
	request->SendReply(&reply);
}

} // namespace

status_t DragSession::Start(
	BView* source, const BMessage* message, BRect dragRect, BBitmap* bitmap, BPoint offset, BHandler* replyTo)
{
	std::unique_ptr<BBitmap> ownedBitmap(bitmap);
	if (source == NULL || message == NULL)
		return B_BAD_VALUE;
	BWindow* window = source->Window();
	if (window == NULL)
		return B_ERROR;
	if (bitmap != NULL) {
		BRect bounds = bitmap->Bounds();
		dragRect = BRect(0, 0, bounds.Width(), bounds.Height());
	} else {
		BPoint pointer =
			source->ConvertFromScreen(window->ConvertToScreen(WindowAccess::Data(window)->Input().LastMouse()));
		offset = pointer - dragRect.LeftTop();
	}
	if (!dragRect.IsValid())
		return B_BAD_VALUE;

	DisplayDrag drag;
	drag.rect = dragRect;
	drag.offset = offset;
	ImageOf(bitmap, dragRect, &drag.pixels);
	ssize_t size = message->FlattenedSize();
	if (size <= 0)
		return B_BAD_VALUE;
	drag.message.resize(size_t(size));
	status_t status = message->Flatten(drag.message.data(), size);
	if (status != B_OK)
		return status;
	drag.sourceWindow = WindowAccess::NativeWindow(window);
	// Where it may land is asked of each window it passes over.
	uint32 what = message->what;
	BMessenger fromShelf;
	message->FindMessenger(kDraggedFromShelfField, &fromShelf);
	drag.zonesOf = [what, fromShelf](const std::string& address) { return ZonesOf(address, what, fromShelf); };
	BMessenger reply(replyTo != NULL ? replyTo : source, window);
	// The driver runs the drag on a thread of its own, so the source window
	// keeps running.
	return DriverOf(window)->StartDrag(std::move(drag),
		[reply](const DisplayDrag& dragged, const DisplayDrop& drop) { Deliver(dragged, drop, reply); });
}

void DragSession::Publish(BWindow* window)
{
	if (window == NULL || WindowAccess::Data(window)->popup)
		return;
	DisplayHandle native = WindowAccess::NativeWindow(window);
	if (native == kNoWindow)
		return;
	DriverOf(window)->PublishDropTarget(native, FormatAddress(BMessenger(window, window)));
}

bool DragSession::RouteDrop(BWindow* window, BMessage* message, BHandler** handler)
{
	if (message->what == B_DROP_ZONES_REQUESTED && !message->WasDropped()) {
		AnswerZones(window, message);
		return false;
	}
	if (!message->WasDropped())
		return true;
	if (*handler != window && *handler != WindowAccess::TopView(window))
		return true;
	BPoint where = window->ConvertFromScreen(message->DropPoint());
	if (!window->Bounds().Contains(where))
		return false;
	// A replicant goes to the shelf it was let go over, over one of the
	// shelf's replicants too.
	BView* view = message->what == B_ARCHIVED_OBJECT ? ShelfViewAt(window, where) : NULL;
	if (view == NULL)
		view = window->FindView(where);
	if (view == NULL)
		return false;
	*handler = view;
	return true;
}

status_t DragSession::DropAt(BWindow* window, const BMessage* message, BPoint where, BPoint offset)
{
	if (window == NULL || message == NULL)
		return B_BAD_VALUE;
	if (!window->Lock())
		return B_ERROR;
	BPoint screenWhere = window->ConvertToScreen(where);
	window->Unlock();
	BMessage drop(*message);
	MessageAccess::SetDropped(&drop, screenWhere, offset);
	return window->PostMessage(&drop);
}

} // namespace BPrivate
