/*
 * Passes text between this process and other X clients through the primary selection and the
 * clipboard. Set() keeps the text in fHeld and claims ownership; HandleEvent() then answers
 * requests from it until another client takes over. Get() returns held text directly, or asks the
 * owner and sleeps on fRead while HandleEvent(), on another thread, moves fReading along and fills
 * fIncoming. Long texts travel in pieces both ways, each deletion of the property calling for the
 * next. fLock guards this shared state, and fGetLock, taken first, admits one reader at a time.
 */
#include "display/x11/X11Selections.h"

#include "display/SelectionText.h"
#include "display/x11/X11Connection.h"
#include "display/x11/XcbReply.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace BPrivate {

namespace {

// Larger answers go in pieces of this size: well within any server's
// request length.
constexpr size_t kPieceSize = 64 * 1024;
// A reader that takes no piece for this long has gone away.
constexpr bigtime_t kOutgoingTimeout = 10000000;
// What one property read may take, in 32-bit units: the whole of one
// piece, and of any answer a program gives whole.
constexpr uint32 kLongestRead = 64 * 1024 * 1024 / 4;

} // namespace

X11Selections::X11Selections(X11Connection* connection)
	: fConnection(connection), fReading(kIdle), fIncomingType(XCB_NONE)
{}

xcb_atom_t X11Selections::_AtomOf(Which which) const
{
	return which == kPrimary ? xcb_atom_t(XCB_ATOM_PRIMARY) : fConnection->AtomOf(X11Connection::kClipboard);
}

status_t X11Selections::Set(Which which, const std::string& text)
{
	xcb_connection_t* xcb = fConnection->Get();
	if (fConnection->Broken())
		return B_ERROR;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Stored before ownership is claimed, so a request that follows at once finds the text.
		fHeld[which] = text;
	}
	xcb_set_selection_owner(xcb, fConnection->OwnWindow(), _AtomOf(which), XCB_CURRENT_TIME);
	// Claiming a selection has no reply of its own, so the owner is asked for to learn whether the
	// claim held.
	XcbPointer<xcb_get_selection_owner_reply_t> owner =
		x11_reply(xcb, xcb_get_selection_owner_reply, xcb_get_selection_owner(xcb, _AtomOf(which)));
	if (owner == NULL || owner->owner != fConnection->OwnWindow()) {
		std::lock_guard<std::mutex> lock(fLock);
		// Without ownership the text must go, or Get() would keep returning it in place of the
		// real owner's.
		fHeld[which].reset();
		return B_ERROR;
	}
	return B_OK;
}

status_t X11Selections::Get(Which which, std::string* text, bigtime_t timeout)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		// While we hold the selection the answer needs no server and no waiting.
		if (fHeld[which].has_value()) {
			*text = *fHeld[which];
			return B_OK;
		}
	}
	xcb_connection_t* xcb = fConnection->Get();
	if (fConnection->Broken())
		return B_ERROR;
	XcbPointer<xcb_get_selection_owner_reply_t> owner =
		x11_reply(xcb, xcb_get_selection_owner_reply, xcb_get_selection_owner(xcb, _AtomOf(which)));
	if (owner == NULL || owner->owner == XCB_NONE)
		return B_ENTRY_NOT_FOUND;

	// Readers share one property, one fReading and one fIncoming, so their requests must not
	// overlap. Calling this on the thread that delivers events would only time out, as nobody
	// would then handle the answer.
	std::lock_guard<std::mutex> reading(fGetLock);
	// One deadline covers all the targets together; time spent waiting for another reader is not
	// counted.
	bigtime_t deadline = system_time() + timeout;
	// In order of preference: Latin-1 comes last because it cannot hold every character.
	const xcb_atom_t targets[] = {fConnection->AtomOf(X11Connection::kUtf8String),
		fConnection->AtomOf(X11Connection::kTextPlainUtf8), XCB_ATOM_STRING};
	for (xcb_atom_t target : targets) {
		std::string bytes;
		status_t status = _Ask(which, target, &bytes, deadline);
		if (status == B_OK) {
			*text = target == XCB_ATOM_STRING ? utf8_from_latin1(bytes) : bytes;
			return B_OK;
		}
		// Only a refusal leads to the next target; a timeout ends the search.
		if (status != B_ENTRY_NOT_FOUND)
			return status;
	}
	return B_ENTRY_NOT_FOUND;
}

status_t X11Selections::_Ask(Which which, xcb_atom_t target, std::string* bytes, bigtime_t deadline)
{
	xcb_connection_t* xcb = fConnection->Get();
	std::unique_lock<std::mutex> lock(fLock);
	// Set before the request goes out, and fLock stays held until the wait below, so the answer
	// cannot be handled while the state is still idle.
	fReading = kAsked;
	fIncoming.clear();
	xcb_convert_selection(xcb, fConnection->OwnWindow(), _AtomOf(which), target,
		fConnection->AtomOf(X11Connection::kSelectionData), XCB_CURRENT_TIME);
	xcb_flush(xcb);
	// kInPieces keeps the loop waiting until the last piece has come.
	while (fReading != kRead && fReading != kRefused) {
		bigtime_t left = deadline - system_time();
		if (left <= 0 || fConnection->Broken()) {
			// Back to idle, so an answer that arrives late is ignored.
			fReading = kIdle;
			return B_TIMED_OUT;
		}
		// Sleeps at most 100 ms at a time, so a broken connection is noticed although no event
		// will come to wake it.
		fRead.wait_for(lock, std::chrono::microseconds(std::min<bigtime_t>(left, 100000)));
	}
	bool read = fReading == kRead;
	fReading = kIdle;
	if (!read)
		return B_ENTRY_NOT_FOUND;
	bytes->swap(fIncoming);
	fIncoming.clear();
	return B_OK;
}

bool X11Selections::_TakeProperty(std::string* bytes, xcb_atom_t* type)
{
	xcb_connection_t* xcb = fConnection->Get();
	// The 1 deletes the property once it is read to its end, which in a transfer by pieces asks
	// the sender for the next one.
	XcbPointer<xcb_get_property_reply_t> reply = x11_reply(xcb, xcb_get_property_reply,
		xcb_get_property(xcb, 1, fConnection->OwnWindow(), fConnection->AtomOf(X11Connection::kSelectionData),
			XCB_GET_PROPERTY_TYPE_ANY, 0, kLongestRead));
	if (reply == NULL)
		return false;
	*type = reply->type;
	int length = xcb_get_property_value_length(reply.get());
	bytes->assign(static_cast<const char*>(xcb_get_property_value(reply.get())), size_t(std::max(length, 0)));
	return true;
}

bool X11Selections::HandleEvent(xcb_generic_event_t* event)
{
	xcb_window_t own = fConnection->OwnWindow();
	// The top bit marks events sent by another client, as selection answers are, and is masked off
	// to compare the type.
	switch (event->response_type & 0x7f) {
		case XCB_SELECTION_CLEAR: {
			auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(event);
			if (clear->owner != own)
				return false;
			std::lock_guard<std::mutex> lock(fLock);
			for (int which = 0; which < kCount; which++) {
				// Another client took the selection; from here on Get() asks it instead.
				if (clear->selection == _AtomOf(Which(which)))
					fHeld[which].reset();
			}
			return true;
		}
		case XCB_SELECTION_REQUEST: {
			auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
			if (request->owner != own)
				return false;
			_Answer(request);
			return true;
		}
		case XCB_SELECTION_NOTIFY: {
			auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
			if (notify->requestor != own)
				return false;
			std::lock_guard<std::mutex> lock(fLock);
			// Nobody is waiting: the request timed out or was already answered.
			if (fReading != kAsked)
				return true;
			std::string bytes;
			xcb_atom_t type = XCB_NONE;
			// An answer naming no property is the owner's refusal of this target.
			if (notify->property == XCB_NONE || !_TakeProperty(&bytes, &type)) {
				fReading = kRefused;
			} else if (type == fConnection->AtomOf(X11Connection::kIncr)) {
				// Deleting the property asked for the first piece.
				fReading = kInPieces;
			} else {
				fIncoming = std::move(bytes);
				fReading = kRead;
			}
			fRead.notify_all();
			return true;
		}
		case XCB_PROPERTY_NOTIFY: {
			auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
			// A change on our own window is a piece coming in; one on another window may be a
			// reader ready for its next piece.
			if (property->window == own) {
				if (property->atom != fConnection->AtomOf(X11Connection::kSelectionData) ||
					property->state != XCB_PROPERTY_NEW_VALUE)
					return true;
				std::lock_guard<std::mutex> lock(fLock);
				if (fReading != kInPieces)
					return true;
				std::string bytes;
				xcb_atom_t type;
				if (!_TakeProperty(&bytes, &type)) {
					fReading = kRefused;
				} else if (bytes.empty()) {
					// An empty piece ends the transfer. Others are appended without waking the
					// reader, whose deadline keeps running.
					fReading = kRead;
				} else {
					fIncoming += bytes;
					return true;
				}
				fRead.notify_all();
				return true;
			}
			if (property->state != XCB_PROPERTY_DELETE)
				return false;
			std::lock_guard<std::mutex> lock(fLock);
			bigtime_t now = system_time();
			for (auto it = fOutgoing.begin(); it != fOutgoing.end();) {
				if (it->requestor == property->window && it->property == property->atom) {
					it->last = now;
					_SendPiece(&*it);
					// Past the size, not at it: sent equal to the size means the closing empty
					// piece is still owed.
					if (it->sent > it->bytes.size()) {
						it = fOutgoing.erase(it);
						continue;
					}
				} else if (now - it->last > kOutgoingTimeout) {
					// Abandoned transfers are dropped in passing, when a deletion arrives for
					// another one.
					it = fOutgoing.erase(it);
					continue;
				}
				++it;
			}
			return false;
		}
		default:
			return false;
	}
}

bool X11Selections::_Convert(Which which, xcb_atom_t target, std::string* bytes, xcb_atom_t* type)
{
	// Copies the text out under the lock, so the answer is sent without holding it. A request for
	// the general text target is answered as UTF-8 and labelled so.
	std::lock_guard<std::mutex> lock(fLock);
	if (!fHeld[which].has_value())
		return false;
	xcb_atom_t utf8 = fConnection->AtomOf(X11Connection::kUtf8String);
	if (target == utf8 || target == fConnection->AtomOf(X11Connection::kTextPlainUtf8)) {
		*bytes = *fHeld[which];
		*type = target;
	} else if (target == fConnection->AtomOf(X11Connection::kText)) {
		*bytes = *fHeld[which];
		*type = utf8;
	} else if (target == XCB_ATOM_STRING) {
		*bytes = latin1_from_utf8(*fHeld[which]);
		*type = XCB_ATOM_STRING;
	} else {
		return false;
	}
	return true;
}

void X11Selections::_Answer(const xcb_selection_request_event_t* request)
{
	xcb_connection_t* xcb = fConnection->Get();
	// A client of the oldest kind names no property: the target stands in.
	xcb_atom_t property = request->property != XCB_NONE ? request->property : request->target;
	Which which = request->selection == _AtomOf(kPrimary) ? kPrimary : kClipboard;
	// The choice above falls back to the clipboard for any other selection, so those are refused
	// here before it is used.
	if (request->selection != _AtomOf(kPrimary) && request->selection != _AtomOf(kClipboard)) {
		_Notify(request, XCB_NONE);
		return;
	}
	if (request->target == fConnection->AtomOf(X11Connection::kTargets)) {
		bool held;
		{
			std::lock_guard<std::mutex> lock(fLock);
			held = fHeld[which].has_value();
		}
		// With nothing held, offering targets would promise text that cannot follow.
		if (!held) {
			_Notify(request, XCB_NONE);
			return;
		}
		xcb_atom_t targets[] = {fConnection->AtomOf(X11Connection::kTargets),
			fConnection->AtomOf(X11Connection::kUtf8String), fConnection->AtomOf(X11Connection::kTextPlainUtf8),
			fConnection->AtomOf(X11Connection::kText), XCB_ATOM_STRING};
		xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
			uint32(std::size(targets)), targets);
		_Notify(request, property);
		return;
	}
	std::string bytes;
	xcb_atom_t type;
	if (!_Convert(which, request->target, &bytes, &type)) {
		_Notify(request, XCB_NONE);
		return;
	}
	if (bytes.size() <= kPieceSize) {
		xcb_change_property(
			xcb, XCB_PROP_MODE_REPLACE, request->requestor, property, type, 8, uint32(bytes.size()), bytes.data());
		_Notify(request, property);
		return;
	}
	// In pieces: the reader deletes the property for each next one, which
	// we hear of on its window.
	uint32 events[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
	// Asked for before the reader is notified, so its first deletion is not missed.
	xcb_change_window_attributes(xcb, request->requestor, XCB_CW_EVENT_MASK, events);
	uint32 size = uint32(bytes.size());
	// This first property carries only the total size; its type tells the reader that pieces
	// follow.
	xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, request->requestor, property,
		fConnection->AtomOf(X11Connection::kIncr), 32, 1, &size);
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Queued before the notification, so the transfer is on record when the reader deletes the
		// property.
		fOutgoing.push_back(Outgoing{request->requestor, property, type, std::move(bytes), 0, system_time()});
	}
	_Notify(request, property);
}

// For 150000 bytes the pieces are 65536, 65536, 18928 and 0 long, and sent goes 65536, 131072,
// 150000, 150001. The inner minimum keeps the unsigned subtraction from wrapping.
void X11Selections::_SendPiece(Outgoing* outgoing)
{
	// The last piece is an empty one, which ends the transfer.
	size_t length = std::min(kPieceSize, outgoing->bytes.size() - std::min(outgoing->sent, outgoing->bytes.size()));
	xcb_connection_t* xcb = fConnection->Get();
	xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, outgoing->requestor, outgoing->property, outgoing->type, 8,
		uint32(length), outgoing->bytes.data() + std::min(outgoing->sent, outgoing->bytes.size()));
	xcb_flush(xcb);
	outgoing->sent += length > 0 ? length : 1;
	if (length == 0)
		outgoing->sent = outgoing->bytes.size() + 1;
}

// Repeats the request's own fields so the requestor can match the answer to it; XCB_NONE as the
// property means refused.
void X11Selections::_Notify(const xcb_selection_request_event_t* request, xcb_atom_t property)
{
	xcb_selection_notify_event_t notify = {};
	notify.response_type = XCB_SELECTION_NOTIFY;
	notify.time = request->time;
	notify.requestor = request->requestor;
	notify.selection = request->selection;
	notify.target = request->target;
	notify.property = property;
	xcb_connection_t* xcb = fConnection->Get();
	xcb_send_event(xcb, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
	// Flushed here so that the answer, and any property written before it, leaves at once.
	xcb_flush(xcb);
}

} // namespace BPrivate
