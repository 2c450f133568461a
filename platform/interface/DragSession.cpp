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

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <sys/random.h>
#include <vector>

namespace BPrivate {

namespace {

// What the window a drag was let go over asks of the drag's source: the
// dragged message, sent to it as a drop at a point.
enum { B_DROP_DELIVERY_REQUESTED = '_DDR' };
// A drop that the target cannot take in this time is given up.
const bigtime_t kDropTimeout = 2000000;
// Drags whose drop was never asked for are forgotten past this many.
constexpr size_t kMostPending = 16;

// A drag of this team whose message a drop target may still ask for.
struct PendingDrag {
	int32 id;
	int64 nonce;
	std::string message;
	BPoint offset;
	BMessenger replyTo;
};

// Never destroyed: a window's thread may still ask as the process ends.
struct PendingDrags {
	std::mutex lock;
	std::deque<PendingDrag> drags;
};

PendingDrags& Pending()
{
	static PendingDrags* sTable = new PendingDrags;
	return *sTable;
}

std::atomic<int32> sLastDrag(0);

// What the back end carries to the window under the drag: who to ask for
// the message, which drag it is, a number only that drag's windows see, and
// what a window must know to tell where it would land.
struct DragToken {
	BMessenger source;
	int32 id = 0;
	int64 nonce = 0;
	uint32 what = 0;
	BMessenger fromShelf;
};

std::string WriteToken(const DragToken& token)
{
	BMessage message('DRAG');
	message.AddMessenger("be:source", token.source);
	message.AddInt32("be:drag", token.id);
	message.AddInt64("be:nonce", token.nonce);
	message.AddInt32("be:what", int32(token.what));
	if (token.fromShelf.IsValid())
		message.AddMessenger("be:from_shelf", token.fromShelf);
	std::string bytes(size_t(std::max<ssize_t>(message.FlattenedSize(), 0)), '\0');
	if (bytes.empty() || message.Flatten(bytes.data(), ssize_t(bytes.size())) != B_OK)
		return std::string();
	return bytes;
}

// The bytes come from the display, which anyone may write to.
bool ReadToken(const std::string& bytes, DragToken* token)
{
	BMessage message;
	if (bytes.empty() || message.Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK || message.what != 'DRAG')
		return false;
	int32 what = 0;
	if (message.FindMessenger("be:source", &token->source) != B_OK ||
		message.FindInt32("be:drag", &token->id) != B_OK || message.FindInt64("be:nonce", &token->nonce) != B_OK ||
		message.FindInt32("be:what", &what) != B_OK)
		return false;
	token->what = uint32(what);
	message.FindMessenger("be:from_shelf", &token->fromShelf);
	return token->source.Team() > 0;
}

int64 NewNonce()
{
	int64 nonce = 0;
	while (getrandom(&nonce, sizeof(nonce), 0) != ssize_t(sizeof(nonce)) || nonce == 0) {
	}
	return nonce;
}

void Forget(int32 id)
{
	PendingDrags& table = Pending();
	std::lock_guard<std::mutex> lock(table.lock);
	for (auto it = table.drags.begin(); it != table.drags.end(); ++it) {
		if (it->id == id) {
			table.drags.erase(it);
			return;
		}
	}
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

// On the source's window thread: a drop target asks for the message of one
// of this team's drags, once.
void Deliver(const BMessage* request)
{
	int32 id = request->GetInt32("be:drag", 0);
	int64 nonce = request->GetInt64("be:nonce", 0);
	BMessenger to;
	BPoint where;
	if (request->FindMessenger("be:to", &to) != B_OK || request->FindPoint("be:where", &where) != B_OK)
		return;
	PendingDrag drag;
	{
		PendingDrags& table = Pending();
		std::lock_guard<std::mutex> lock(table.lock);
		auto found = table.drags.begin();
		while (found != table.drags.end() && !(found->id == id && found->nonce == nonce))
			++found;
		if (found == table.drags.end())
			return;
		drag = std::move(*found);
		table.drags.erase(found);
	}
	BMessage message;
	if (message.Unflatten(drag.message.data(), ssize_t(drag.message.size())) != B_OK)
		return;
	MessageAccess::SetDropped(&message, where, drag.offset);
	to.SendMessage(&message, drag.replyTo, kDropTimeout);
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

// Where the window takes a drag: every shelf's view takes a dragged
// replicant, a move where it came from and a copy elsewhere; any other
// message the whole window takes.
DisplayDropAnswer AnswerFor(BWindow* window, BPoint where, const DragToken& token)
{
	if (!window->Bounds().Contains(where))
		return kDropRefused;
	if (token.what != uint32(B_ARCHIVED_OBJECT))
		return kDropCopied;
	DisplayDropAnswer answer = kDropRefused;
	// The last that holds the point is the deepest.
	for (BView* view : ViewAccess::Tree(WindowAccess::TopView(window))) {
		BShelf* shelf = ViewAccess::Shelf(view);
		if (shelf == NULL || view->IsHidden())
			continue;
		BRect zone = view->ConvertToScreen(view->Bounds());
		zone = window->ConvertFromScreen(zone) & window->Bounds();
		if (!zone.IsValid() || !zone.Contains(where))
			continue;
		answer = token.fromShelf.IsValid() && token.fromShelf == BMessenger(shelf) ? kDropMoved : kDropCopied;
	}
	return answer;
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

	PendingDrag pending;
	ssize_t size = message->FlattenedSize();
	if (size <= 0)
		return B_BAD_VALUE;
	pending.message.resize(size_t(size));
	status_t status = message->Flatten(pending.message.data(), size);
	if (status != B_OK)
		return status;
	pending.id = ++sLastDrag;
	pending.nonce = NewNonce();
	pending.offset = offset;
	pending.replyTo = BMessenger(replyTo != NULL ? replyTo : source, window);

	DragToken token;
	token.source = BMessenger(window, window);
	token.id = pending.id;
	token.nonce = pending.nonce;
	token.what = message->what;
	message->FindMessenger(kDraggedFromShelfField, &token.fromShelf);

	DisplayDrag drag;
	drag.rect = dragRect;
	drag.offset = offset;
	ImageOf(bitmap, dragRect, &drag.pixels);
	drag.bytes = WriteToken(token);
	WindowData* data = WindowAccess::Data(window);
	drag.sourceWindow = data->handle;
	drag.press = data->display != NULL ? data->display->LastPress() : 0;
	DisplayDriver* driver = data->display != NULL ? data->display->Driver() : DisplayDriver::Current();
	{
		PendingDrags& table = Pending();
		std::lock_guard<std::mutex> lock(table.lock);
		table.drags.push_back(std::move(pending));
		if (table.drags.size() > kMostPending)
			table.drags.pop_front();
	}
	// The driver runs the drag on a thread of its own, so the source window
	// keeps running; what nobody took is forgotten.
	int32 id = token.id;
	status = driver->StartDrag(std::move(drag), [id](bool taken) {
		if (!taken)
			Forget(id);
	});
	if (status != B_OK)
		Forget(id);
	return status;
}

DisplayDropAnswer DragSession::AnswerAt(BWindow* window, BPoint where, const std::string& bytes)
{
	DragToken token;
	if (window == NULL || !ReadToken(bytes, &token))
		return kDropRefused;
	return AnswerFor(window, where, token);
}

bool DragSession::Dropped(BWindow* window, BPoint where, const std::string& bytes)
{
	DragToken token;
	if (window == NULL || !ReadToken(bytes, &token) || AnswerFor(window, where, token) == kDropRefused)
		return false;
	// The message comes from its team over the platform's own sockets, as a
	// drop at the point.
	BMessage request(B_DROP_DELIVERY_REQUESTED);
	request.AddInt32("be:drag", token.id);
	request.AddInt64("be:nonce", token.nonce);
	request.AddPoint("be:where", window->ConvertToScreen(where));
	request.AddMessenger("be:to", BMessenger(window, window));
	return token.source.SendMessage(&request, (BHandler*)NULL, kDropTimeout) == B_OK;
}

bool DragSession::RouteDrop(BWindow* window, BMessage* message, BHandler** handler)
{
	if (message->what == B_DROP_DELIVERY_REQUESTED && !message->WasDropped()) {
		Deliver(message);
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

bool DragSession::MessageOf(const std::string& bytes, BMessage* message)
{
	DragToken token;
	if (!ReadToken(bytes, &token) || token.source.Team() != getpid())
		return false;
	PendingDrags& table = Pending();
	std::lock_guard<std::mutex> lock(table.lock);
	for (const PendingDrag& drag : table.drags) {
		if (drag.id == token.id && drag.nonce == token.nonce)
			return message->Unflatten(drag.message.data(), ssize_t(drag.message.size())) == B_OK;
	}
	return false;
}

} // namespace BPrivate
