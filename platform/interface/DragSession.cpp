#include "interface/DragSession.h"

#include <Bitmap.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>
#include <Window.h>

#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"
#include "display/Display.h"
#include "display/DisplayDriver.h"
#include "interface/WindowData.h"
#include "interface/WindowPrivate.h"

#include <cinttypes>
#include <cstdio>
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

// The bitmap's pixels, when it has a 32-bit space and covers the rect.
void ImageOf(BBitmap* bitmap, BRect rect, std::vector<uint32>* pixels)
{
	int32 width = int32(rect.Width()) + 1;
	int32 height = int32(rect.Height()) + 1;
	if (bitmap == NULL)
		return;
	color_space space = bitmap->ColorSpace();
	if (space != B_RGB32 && space != B_RGBA32)
		return;
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	int32 bytesPerRow = bitmap->BytesPerRow();
	if (bits == NULL || bitmap->BitsLength() < bytesPerRow * height)
		return;
	pixels->resize(size_t(width) * height);
	for (int32 y = 0; y < height; y++) {
		const uint32* row = reinterpret_cast<const uint32*>(bits + size_t(y) * bytesPerRow);
		for (int32 x = 0; x < width; x++) {
			uint32 pixel = row[x];
			if (space == B_RGB32)
				pixel |= 0xff000000;
			(*pixels)[size_t(y) * width + x] = pixel;
		}
	}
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
	BMessenger reply(replyTo != NULL ? replyTo : source, window);
	// The driver runs the drag on a thread of its own, so the source window
	// keeps running.
	return DriverOf(window)->StartDrag(
		std::move(drag), [reply](const DisplayDrag& drag, const DisplayDrop& drop) { Deliver(drag, drop, reply); });
}

void DragSession::Publish(BWindow* window)
{
	if (window == NULL || WindowAccess::Data(window)->popup)
		return;
	uint32 native = WindowAccess::NativeWindow(window);
	if (native == 0)
		return;
	DriverOf(window)->PublishDropTarget(native, FormatAddress(BMessenger(window, window)));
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

} // namespace BPrivate
