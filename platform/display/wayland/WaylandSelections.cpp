/*
 * Shares text with other programs through the clipboard and the primary selection, in both
 * directions. Set() keeps our text in fHeld and announces it with a source; the compositor's later
 * requests reach _Send(), which writes at once what the pipe takes and leaves the rest in
 * fOutgoing for the reader's rounds of AddWaits(), poll and Write(). In the other direction,
 * offers are collected in fOffer as they are announced, and Get() asks the current one for its
 * bytes. fLock guards the held text, sources, offers and outgoing answers, and isn't held while
 * Get() waits.
 */
#include "display/wayland/WaylandSelections.h"

#include "display/SelectionText.h"
#include "display/wayland/WaylandConnection.h"
#include "display/wayland/WaylandDataDevice.h"

#include "primary-selection-unstable-v1-client.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// The types our text goes as, the first the one we read first; STRING is
// Latin-1, the others UTF-8.
const char* const kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING"};
constexpr const char* kLatin1Type = "STRING";
// A receiver that takes nothing for this long has gone away.
constexpr bigtime_t kOutgoingTimeout = 10000000;

// The data is the type list of the newest announced offer. It is set to NULL once the offer
// becomes the selection, and a type that arrives after that is dropped.
const zwp_primary_selection_offer_v1_listener kPrimaryOfferListener = {
	// offer: one of its types
	[](void* data, zwp_primary_selection_offer_v1*, const char* type) {
		if (data != NULL)
			static_cast<std::vector<std::string>*>(data)->push_back(type);
	},
};

} // namespace

const wl_data_source_listener WaylandSelections::kSourceListener = {
	// target
	[](void*, wl_data_source*, const char*) {},
	// send
	[](void* data, wl_data_source*, const char* type, int32 fd) {
		static_cast<WaylandSelections*>(data)->_Send(kClipboard, type, fd);
	},
	// cancelled: another holds the clipboard now
	[](void* data, wl_data_source* source) { static_cast<WaylandSelections*>(data)->_Cancelled(kClipboard, source); },
	// dnd_drop_performed, dnd_finished, action: never a drag's
	[](void*, wl_data_source*) {},
	[](void*, wl_data_source*) {},
	[](void*, wl_data_source*, uint32) {},
};

const zwp_primary_selection_source_v1_listener WaylandSelections::kPrimarySourceListener = {
	// send
	[](void* data, zwp_primary_selection_source_v1*, const char* type, int32 fd) {
		static_cast<WaylandSelections*>(data)->_Send(kPrimary, type, fd);
	},
	// cancelled
	[](void* data, zwp_primary_selection_source_v1* source) {
		static_cast<WaylandSelections*>(data)->_Cancelled(kPrimary, source);
	},
};

const zwp_primary_selection_device_v1_listener WaylandSelections::kPrimaryDeviceListener = {
	// data_offer: its types follow, then the selection
	[](void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
		auto* self = static_cast<WaylandSelections*>(data);
		self->_NewPrimaryOffer(offer);
	},
	// selection
	[](void* data, zwp_primary_selection_device_v1*, zwp_primary_selection_offer_v1* offer) {
		static_cast<WaylandSelections*>(data)->_PrimaryOffered(offer);
	},
};

WaylandSelections::WaylandSelections(WaylandConnection* connection, zwp_primary_selection_device_manager_v1* primary)
	: fConnection(connection), fPrimaryManager(primary), fPrimaryDevice(NULL), fNewPrimary(NULL), fSource{NULL, NULL}
{
	// Without the protocol or a seat the device stays NULL, and Set() then keeps primary text
	// within the process.
	if (fPrimaryManager != NULL && fConnection->Seat() != NULL) {
		fPrimaryDevice = zwp_primary_selection_device_manager_v1_get_device(fPrimaryManager, fConnection->Seat());
		zwp_primary_selection_device_v1_add_listener(fPrimaryDevice, &kPrimaryDeviceListener, this);
	}
}

WaylandSelections::~WaylandSelections()
{
	std::lock_guard<std::mutex> lock(fLock);
	for (int which = 0; which < kCount; which++) {
		_Forget(Which(which));
		_DestroyOffer(Which(which), fOffer[which].offer);
		fOffer[which] = Offer();
	}
	if (fNewPrimary != NULL)
		zwp_primary_selection_offer_v1_destroy(fNewPrimary);
	// Answers not yet finished are cut short: the receiver reads what was sent so far and then the
	// end of the pipe.
	for (Outgoing& outgoing : fOutgoing)
		close(outgoing.fd);
	if (fPrimaryDevice != NULL)
		zwp_primary_selection_device_v1_destroy(fPrimaryDevice);
}

status_t WaylandSelections::Set(Which which, const std::string& text)
{
	if (fConnection->Broken())
		return B_ERROR;
	std::lock_guard<std::mutex> lock(fLock);
	// Our previous source goes before the next is made, so fSource never holds more than one for a
	// selection.
	_Forget(which);
	// Held even when no source can be made below, so that Get() still finds the text in this
	// process.
	fHeld[which] = text;
	WaylandDataDevice* device = fConnection->DataDevice();
	// The compositor takes a selection from the client with the seat's
	// latest event.
	uint32 serial = fConnection->LatestSerial();
	if (which == kClipboard && device != NULL) {
		wl_data_source* source = wl_data_device_manager_create_data_source(fConnection->DataDeviceManager());
		wl_data_source_add_listener(source, &kSourceListener, this);
		for (const char* type : kTextTypes)
			wl_data_source_offer(source, type);
		// Remembered so that _Cancelled() can tell this source from an earlier one.
		fSource[which] = source;
		device->SetSelection(source, serial);
	} else if (which == kPrimary && fPrimaryDevice != NULL) {
		zwp_primary_selection_source_v1* source =
			zwp_primary_selection_device_manager_v1_create_source(fPrimaryManager);
		zwp_primary_selection_source_v1_add_listener(source, &kPrimarySourceListener, this);
		for (const char* type : kTextTypes)
			zwp_primary_selection_source_v1_offer(source, type);
		fSource[which] = source;
		zwp_primary_selection_device_v1_set_selection(fPrimaryDevice, source, serial);
	}
	fConnection->Flush();
	return B_OK;
}

status_t WaylandSelections::Get(Which which, std::string* text, bigtime_t timeout)
{
	if (fConnection->Broken())
		return B_ERROR;
	int fds[2];
	bool latin1 = false;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Our own text needs no pipe. This is also the one way to read a selection that was never
		// shared with the compositor.
		if (fHeld[which].has_value()) {
			*text = *fHeld[which];
			return B_OK;
		}
		const Offer& offer = fOffer[which];
		if (offer.offer == NULL)
			return B_ENTRY_NOT_FOUND;
		const char* type = NULL;
		// Our order of preference decides, not the offer's: one listing STRING and then
		// UTF8_STRING is read as UTF8_STRING.
		for (const char* known : kTextTypes) {
			if (std::find(offer.types.begin(), offer.types.end(), known) != offer.types.end()) {
				type = known;
				break;
			}
		}
		if (type == NULL)
			return B_ENTRY_NOT_FOUND;
		// Close-on-exec keeps the write end out of child processes, where a copy would hold the
		// pipe open and hide its end from us.
		if (pipe2(fds, O_CLOEXEC) != 0)
			return B_ERROR;
		latin1 = strcmp(type, kLatin1Type) == 0;
		// Asked for with fLock still held, because the reader may destroy this offer as soon as a
		// new selection comes.
		if (which == kClipboard)
			wl_data_offer_receive(static_cast<wl_data_offer*>(offer.offer), type, fds[1]);
		else
			zwp_primary_selection_offer_v1_receive(
				static_cast<zwp_primary_selection_offer_v1*>(offer.offer), type, fds[1]);
	}
	fConnection->Flush();
	// Our copy of the write end has to go, or read() would never report the end after the holder
	// closed its own.
	close(fds[1]);
	// The holder writes until it closes its end, which may be our own
	// reader's work.
	bigtime_t deadline = system_time() + timeout;
	std::string bytes;
	status_t status = B_OK;
	char buffer[64 * 1024];
	while (true) {
		bigtime_t left = deadline - system_time();
		// A broken connection ends the wait as a time-out too; in both cases the caller's text is
		// left untouched.
		if (left <= 0 || fConnection->Broken()) {
			status = B_TIMED_OUT;
			break;
		}
		struct pollfd wait = {fds[0], POLLIN, 0};
		// Microseconds are rounded up to milliseconds, so 1500 left waits 2 and not 1, and a small
		// rest doesn't spin with 0. The cap of 100 ms lets the loop notice a broken connection
		// during a long time-out.
		int ready = poll(&wait, 1, int(std::min<bigtime_t>((left + 999) / 1000, 100)));
		if (ready < 0 && errno != EINTR) {
			status = B_ERROR;
			break;
		}
		if (ready <= 0)
			continue;
		ssize_t count = read(fds[0], buffer, sizeof(buffer));
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0) {
			status = B_ERROR;
			break;
		}
		// The holder closed its end: the text is complete, and may be empty.
		if (count == 0)
			break;
		bytes.append(buffer, size_t(count));
	}
	close(fds[0]);
	if (status != B_OK)
		return status;
	*text = latin1 ? utf8_from_latin1(bytes) : std::move(bytes);
	return B_OK;
}

void WaylandSelections::ClipboardOffered(wl_data_offer* offer, std::vector<std::string> types)
{
	std::lock_guard<std::mutex> lock(fLock);
	_Offered(kClipboard, offer, std::move(types));
}

void WaylandSelections::_NewPrimaryOffer(zwp_primary_selection_offer_v1* offer)
{
	// An offer announced earlier that never became the selection is still ours to destroy.
	if (fNewPrimary != NULL)
		zwp_primary_selection_offer_v1_destroy(fNewPrimary);
	fNewPrimary = offer;
	fNewPrimaryTypes.clear();
	// The types arrive as later events and are gathered in fNewPrimaryTypes until
	// _PrimaryOffered() takes them.
	zwp_primary_selection_offer_v1_add_listener(offer, &kPrimaryOfferListener, &fNewPrimaryTypes);
}

void WaylandSelections::_PrimaryOffered(zwp_primary_selection_offer_v1* offer)
{
	std::vector<std::string> types;
	if (offer != NULL && offer == fNewPrimary)
		types.swap(fNewPrimaryTypes);
	// Ownership moves to fOffer below; were the pointer kept, the next announcement would destroy
	// an offer still in use.
	if (offer == fNewPrimary)
		fNewPrimary = NULL;
	// Cuts the listener off from fNewPrimaryTypes, which will belong to the next offer.
	if (offer != NULL)
		zwp_primary_selection_offer_v1_set_user_data(offer, NULL);
	std::lock_guard<std::mutex> lock(fLock);
	_Offered(kPrimary, offer, std::move(types));
}

void WaylandSelections::_Offered(Which which, void* offer, std::vector<std::string> types)
{
	// The same offer selected again is kept; a different one, or NULL for an empty selection,
	// replaces and destroys the old.
	if (fOffer[which].offer != offer)
		_DestroyOffer(which, fOffer[which].offer);
	fOffer[which].offer = offer;
	fOffer[which].types = std::move(types);
}

void WaylandSelections::_DestroyOffer(Which which, void* offer)
{
	if (offer == NULL)
		return;
	if (which == kClipboard)
		wl_data_offer_destroy(static_cast<wl_data_offer*>(offer));
	else
		zwp_primary_selection_offer_v1_destroy(static_cast<zwp_primary_selection_offer_v1*>(offer));
}

void WaylandSelections::_Forget(Which which)
{
	// Text and source go together, so after a cancellation Get() turns to the other program's
	// offer.
	fHeld[which].reset();
	if (fSource[which] == NULL)
		return;
	if (which == kClipboard)
		wl_data_source_destroy(static_cast<wl_data_source*>(fSource[which]));
	else
		zwp_primary_selection_source_v1_destroy(static_cast<zwp_primary_selection_source_v1*>(fSource[which]));
	fSource[which] = NULL;
}

void WaylandSelections::_Cancelled(Which which, void* source)
{
	std::lock_guard<std::mutex> lock(fLock);
	// A source replaced by our own next one was destroyed already.
	if (fSource[which] == source)
		_Forget(which);
}

void WaylandSelections::_Send(Which which, const char* type, int32 fd)
{
	// The time of the last progress starts at the request. Where no text is held the bytes stay
	// empty, and the receiver gets an empty answer as the pipe is closed.
	Outgoing outgoing{fd, std::string(), 0, system_time()};
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fHeld[which].has_value())
			outgoing.bytes = strcmp(type, kLatin1Type) == 0 ? latin1_from_utf8(*fHeld[which]) : *fHeld[which];
	}
	// The pipe must not block: this runs on the reader, which would otherwise stand still for a
	// slow receiver.
	int flags = fcntl(fd, F_GETFL);
	// False from _WriteSome() means finished as well as failed, and the descriptor is closed
	// either way. Only an answer with bytes left is queued.
	if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || !_WriteSome(&outgoing)) {
		close(fd);
		return;
	}
	std::lock_guard<std::mutex> lock(fLock);
	fOutgoing.push_back(std::move(outgoing));
}

bool WaylandSelections::_WriteSome(Outgoing* outgoing)
{
	// Goes on from where the last call stopped. With 100000 bytes and room for 65536, the first
	// write brings sent to 65536, the next one meets EAGAIN, and the remaining 34464 wait for the
	// poll.
	while (outgoing->sent < outgoing->bytes.size()) {
		ssize_t count =
			write(outgoing->fd, outgoing->bytes.data() + outgoing->sent, outgoing->bytes.size() - outgoing->sent);
		if (count < 0 && errno == EINTR)
			continue;
		if (count < 0 && errno == EAGAIN)
			return true;
		if (count <= 0) {
			// A receiver that went away: the reader blocks the signal,
			// which is taken back here.
			if (errno == EPIPE) {
				sigset_t pipe;
				sigemptyset(&pipe);
				sigaddset(&pipe, SIGPIPE);
				// A zero time-out collects a signal already pending and never waits for one.
				struct timespec now = {0, 0};
				sigtimedwait(&pipe, NULL, &now);
			}
			return false;
		}
		outgoing->sent += size_t(count);
		// Renewed with each piece taken, so the time-out measures silence and not the length of
		// the whole transfer.
		outgoing->last = system_time();
	}
	return false;
}

void WaylandSelections::AddWaits(std::vector<pollfd>* waits)
{
	std::lock_guard<std::mutex> lock(fLock);
	for (const Outgoing& outgoing : fOutgoing)
		waits->push_back(pollfd{outgoing.fd, POLLOUT, 0});
}

int WaylandSelections::WaitTimeout()
{
	std::lock_guard<std::mutex> lock(fLock);
	// While answers are open the poll ends at least once a second, which gives Write() the chance
	// to drop a receiver that shows no activity.
	return fOutgoing.empty() ? -1 : 1000;
}

void WaylandSelections::Write(const pollfd* waits, size_t count)
{
	std::lock_guard<std::mutex> lock(fLock);
	bigtime_t now = system_time();
	for (auto it = fOutgoing.begin(); it != fOutgoing.end();) {
		// Matched by descriptor and not by position, as the array may hold other descriptors, and
		// an answer may have been queued after it was filled. Such an answer is just checked for
		// its time-out.
		const pollfd* wait = std::find_if(waits, waits + count, [&](const pollfd& w) { return w.fd == it->fd; });
		bool going = true;
		// Any event counts, errors too: the write then fails and the answer is dropped.
		if (wait != waits + count && wait->revents != 0)
			going = _WriteSome(&*it);
		else if (now - it->last > kOutgoingTimeout)
			going = false;
		if (!going) {
			close(it->fd);
			it = fOutgoing.erase(it);
		} else
			++it;
	}
}

} // namespace BPrivate
