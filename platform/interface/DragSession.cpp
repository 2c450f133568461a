#include "interface/DragSession.h"

#include <Bitmap.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>
#include <Window.h>

#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"
#include "display/x11/X11Drag.h"
#include "interface/WindowData.h"
#include "interface/WindowPrivate.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace BPrivate {

namespace {

// A drop that the target cannot take in this time is given up.
const bigtime_t kDropTimeout = 2000000;

std::mutex sLastDragLock;
std::unique_ptr<BMessage> sLastDrag;
BRect sLastDragRect;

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

void ImageOf(BBitmap* bitmap, BRect rect, X11DragImage* image)
{
	image->width = int32(rect.Width()) + 1;
	image->height = int32(rect.Height()) + 1;
	if (bitmap == NULL)
		return;
	color_space space = bitmap->ColorSpace();
	if (space != B_RGB32 && space != B_RGBA32)
		return;
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	int32 bytesPerRow = bitmap->BytesPerRow();
	if (bits == NULL || bitmap->BitsLength() < bytesPerRow * image->height)
		return;
	image->pixels.resize(size_t(image->width) * image->height);
	for (int32 y = 0; y < image->height; y++) {
		const uint32* row = reinterpret_cast<const uint32*>(bits + size_t(y) * bytesPerRow);
		for (int32 x = 0; x < image->width; x++) {
			uint32 pixel = row[x];
			if (space == B_RGB32)
				pixel |= 0xff000000;
			image->pixels[size_t(y) * image->width + x] = pixel;
		}
	}
}

void RunDrag(X11DragImage image, BPoint offset, std::unique_ptr<BMessage> message, BMessenger replyTo)
{
	BPoint where;
	std::string address;
	if (X11Drag::Track(image, offset, &where, &address) != B_OK || address.empty())
		return;
	BMessenger target;
	if (!ParseAddress(address, &target))
		return;
	MessageAccess::SetDropped(message.get(), where, offset);
	target.SendMessage(message.get(), replyTo, kDropTimeout);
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
		BPoint pointer = source->ConvertFromScreen(window->ConvertToScreen(WindowAccess::Data(window)->lastMouse));
		offset = pointer - dragRect.LeftTop();
	}
	if (!dragRect.IsValid())
		return B_BAD_VALUE;

	if (WindowAccess::IsOffscreen(window)) {
		std::lock_guard<std::mutex> lock(sLastDragLock);
		sLastDrag = std::make_unique<BMessage>(*message);
		sLastDragRect = dragRect;
		return B_OK;
	}

	X11DragImage image;
	ImageOf(bitmap, dragRect, &image);
	BMessenger reply(replyTo != NULL ? replyTo : source, window);
	// Its own thread, so the source window keeps running during the drag.
	std::thread(RunDrag, std::move(image), offset, std::make_unique<BMessage>(*message), reply).detach();
	return B_OK;
}

void DragSession::Publish(BWindow* window)
{
	if (window == NULL || WindowAccess::IsOffscreen(window) || WindowAccess::Data(window)->popup)
		return;
	uint32 native = WindowAccess::NativeWindow(window);
	if (native == 0)
		return;
	X11Drag::Publish(native, FormatAddress(BMessenger(window, window)));
}

bool DragSession::RouteDrop(BWindow* window, BMessage* message, BHandler** handler)
{
	if (!message->WasDropped())
		return true;
	if (*handler != window && *handler != WindowAccess::TopView(window))
		return true;
	BPoint where = window->ConvertFromScreen(message->DropPoint());
	if (!window->Bounds().Contains(where))
		return false;
	BView* view = window->FindView(where);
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

bool DragSession::TakeLastDrag(BMessage* message, BRect* dragRect)
{
	std::lock_guard<std::mutex> lock(sLastDragLock);
	if (sLastDrag == NULL)
		return false;
	*message = *sLastDrag;
	if (dragRect != NULL)
		*dragRect = sLastDragRect;
	sLastDrag.reset();
	return true;
}

} // namespace BPrivate
