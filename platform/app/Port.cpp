#include "app/Port.h"

#include <Errors.h>
#include <Looper.h>
#include <Message.h>

#include "app/LooperList.h"
#include "app/LooperPrivate.h"
#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"
#include "app/RemoteReplyPath.h"
#include "app/TokenSpace.h"
#include "ipc/Connection.h"
#include "ipc/Frame.h"
#include "ipc/RuntimeFolder.h"

#include <algorithm>
#include <new>
#include <poll.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Connections taken per wake-up of the listening socket, so a crowd of
// connecting peers cannot keep the looper from its messages.
constexpr int kAcceptBatch = 16;
// Connections one port keeps at most. Beyond it new ones wait in the
// backlog, and are refused once that is full, until one of these closes.
constexpr size_t kMaxConnections = 256;
// Out of descriptors, or at the bound with every connection busy, the port
// stops listening for this long: the listening socket stays readable, and
// polling it would only spin.
constexpr bigtime_t kAcceptRetry = 100000;
// What one turn of a connection reads at the most: a few frames of a
// sender that never stops, and then the next connection's turn.
constexpr size_t kReadTurn = 256 * 1024;
// What all connections together may hold of whole frames read ahead of the
// queue. Beyond it a connection is read only to finish a frame it began.
constexpr size_t kMaxReadAhead = 2 * 1024 * 1024;
// A frame begun that gets no byte for this long is given up and its
// connection closed: whoever sent it waits no longer (the inspector gives a
// request 2 s), and it takes a place among the connections.
constexpr bigtime_t kFrameTimeout = 5000000;

} // namespace

class PeerConnection {
public:
	explicit PeerConnection(int fd)
		: connection(std::make_shared<Connection>(fd)), lastActive(system_time()), lastBytes(lastActive)
	{}

	std::shared_ptr<Connection> connection;
	FrameReader reader;
	bigtime_t lastActive;
	// When the last bytes came.
	bigtime_t lastBytes;
	// What it holds of whole frames while it waits, counted in the port's
	// read-ahead.
	size_t ahead = 0;
	// In line for room, and not watched meanwhile.
	bool waiting = false;
	// The peer closed: what it left goes into the queue as room comes.
	bool ended = false;
};

std::unique_ptr<Port> Port::Open(BLooper* looper)
{
	if (looper == NULL)
		return NULL;
	if (RuntimeFolder::Check() != B_OK)
		return NULL;

	int32 token = LooperAccess::Token(looper);
	std::string path = RuntimeFolder::PortPath(current_team(), token);
	int fd;
	if (Connection::Listen(path, &fd) != B_OK)
		return NULL;

	std::unique_ptr<Port> port(new (std::nothrow) Port(looper, token, fd, path));
	if (port == NULL) {
		close(fd);
		unlink(path.c_str());
		return NULL;
	}
	if (!port->_Listen(true))
		return NULL;
	return port;
}

Port::Port(BLooper* looper, int32 token, int fd, std::string path)
	: fLooper(looper),
	  fToken(token),
	  fListenFD(fd),
	  fPath(std::move(path)),
	  fCapacity(size_t(std::max<int32>(1, LooperAccess::PortCapacity(looper)))),
	  fListening(false),
	  fRetrying(false)
{}

bool Port::_Listen(bool listen)
{
	if (listen == fListening)
		return true;
	if (!listen) {
		LooperAccess::RemovePollSource(fLooper, fListenFD.Get());
		fListening = false;
		return true;
	}
	fListening = LooperAccess::AddPollSource(fLooper, fListenFD.Get(), POLLIN, [this](short) { _Accept(); }) == B_OK;
	return fListening;
}

Port::~Port()
{
	// The file goes first, so nobody new finds the port while it closes.
	unlink(fPath.c_str());
	for (auto& entry : fConnections) {
		LooperAccess::RemovePollSource(fLooper, entry.first);
		entry.second->connection->Close();
	}
	fConnections.clear();
	_Listen(false);
	fListenFD.Reset();
}

void Port::_Accept()
{
	for (int i = 0; i < kAcceptBatch; i++) {
		// At the bound, a new peer takes the place of the one idle the
		// longest; with none idle it waits in the backlog.
		int idlest = -1;
		if (fConnections.size() >= kMaxConnections && (idlest = _Idlest()) < 0) {
			_PauseListening();
			return;
		}
		int fd;
		status_t status = Connection::Accept(fListenFD.Get(), &fd);
		if (status == B_INTERRUPTED || status == B_NOT_ALLOWED)
			continue;
		if (status == B_NO_MORE_FDS)
			_PauseListening();
		if (status != B_OK)
			return;
		if (idlest >= 0)
			_Evict(idlest);
		std::shared_ptr<PeerConnection> connection(new (std::nothrow) PeerConnection(fd));
		if (connection == NULL) {
			close(fd);
			continue;
		}
		fConnections[fd] = connection;
		if (LooperAccess::AddPollSource(fLooper, fd, POLLIN, [this, fd](short) { _Read(fd); }) != B_OK)
			fConnections.erase(fd);
	}
}

void Port::_Read(int fd)
{
	auto found = fConnections.find(fd);
	if (found == fConnections.end() || found->second->waiting)
		return;
	// Held here: delivering may drop the connection from the table.
	std::shared_ptr<PeerConnection> peer = found->second;
	_Serve(fd, peer);
}

bool Port::_Serve(int fd, const std::shared_ptr<PeerConnection>& peer)
{
	// What it holds goes first: nothing more is read of a connection while a
	// whole frame of it waits for room, so what the port holds is bounded in
	// bytes and in messages however small they are.
	if (!_DeliverHeld(fd, peer, false))
		return false;
	if (peer->reader.HasNext() || !_HasRoom()) {
		_Wait(fd, *peer);
		return true;
	}
	if (peer->ended) {
		_Drop(fd);
		return false;
	}
	size_t most = _ReadAllowance(*peer);
	if (most == 0) {
		_Wait(fd, *peer);
		return true;
	}
	size_t held = peer->reader.Size();
	status_t readStatus = peer->connection->ReadAvailable(&peer->reader, most);
	peer->lastActive = system_time();
	if (peer->reader.Size() > held)
		peer->lastBytes = peer->lastActive;
	if (!_DeliverHeld(fd, peer, false))
		return false;
	// A team may send and exit at once: the frames that came whole before
	// the end are still delivered, as room comes.
	if (readStatus != B_OK) {
		peer->ended = true;
		if (!peer->reader.HasNext()) {
			_Drop(fd);
			return false;
		}
	}
	if (peer->reader.HasNext()) {
		_Wait(fd, *peer);
		return true;
	}
	peer->reader.Trim();
	if (!peer->reader.IsEmpty())
		_SweepAt(peer->lastBytes + kFrameTimeout);
	return true;
}

size_t Port::_ReadAllowance(const PeerConnection& peer) const
{
	size_t left = fReadAhead < kMaxReadAhead ? kMaxReadAhead - fReadAhead : 0;
	// A frame begun is read on whatever the others hold, a turn at a time,
	// so a large one still comes whole.
	return std::min(kReadTurn, std::max(left, peer.reader.Missing()));
}

bool Port::_DeliverHeld(int fd, const std::shared_ptr<PeerConnection>& peer, bool all)
{
	while (all || _HasRoom()) {
		FrameHeader header;
		const char* body;
		size_t bodySize;
		status_t status = peer->reader.Next(&header, &body, &bodySize);
		if (status == B_WOULD_BLOCK)
			break;
		if (status != B_OK || _Deliver(peer->connection, header, body, bodySize) != B_OK) {
			_Drop(fd);
			return false;
		}
	}
	return true;
}

bool Port::_HasRoom() const
{
	return size_t(LooperAccess::Queue(fLooper).CountMessages()) < fCapacity;
}

void Port::_Wait(int fd, PeerConnection& peer)
{
	if (!peer.waiting) {
		LooperAccess::RemovePollSource(fLooper, fd);
		peer.waiting = true;
		fWaiting.push_back(fd);
	}
	_CountAhead(peer);
}

void Port::_CountAhead(PeerConnection& peer)
{
	size_t ahead = peer.waiting && peer.reader.HasNext() ? peer.reader.Size() : 0;
	fReadAhead = fReadAhead - peer.ahead + ahead;
	peer.ahead = ahead;
}

void Port::TakeWaiting()
{
	// Each in line once at the most: one that finds the queue full again
	// goes to the back, behind those that waited longer.
	size_t turns = fWaiting.size();
	while (turns-- > 0 && !fWaiting.empty() && _HasRoom()) {
		int fd = fWaiting.front();
		fWaiting.pop_front();
		auto found = fConnections.find(fd);
		if (found == fConnections.end())
			continue;
		std::shared_ptr<PeerConnection> peer = found->second;
		peer->waiting = false;
		_CountAhead(*peer);
		if (!_Serve(fd, peer) || peer->waiting)
			continue;
		if (LooperAccess::AddPollSource(fLooper, fd, POLLIN, [this, fd](short) { _Read(fd); }) != B_OK)
			_Drop(fd);
	}
}

bool Port::_IsOverdue(const PeerConnection& peer, bigtime_t now)
{
	return !peer.waiting && !peer.reader.IsEmpty() && !peer.reader.HasNext() && now - peer.lastBytes >= kFrameTimeout;
}

int Port::_Idlest() const
{
	int idlest = -1;
	bigtime_t since = 0;
	bigtime_t now = system_time();
	for (const auto& [fd, peer] : fConnections) {
		// Anyone else holding the connection is a reply still to come, or
		// one being written. A frame begun and overdue is no frame.
		if (peer->waiting || (!peer->reader.IsEmpty() && !_IsOverdue(*peer, now)) || peer->connection.use_count() > 1) {
			continue;
		}
		if (idlest < 0 || peer->lastActive < since) {
			idlest = fd;
			since = peer->lastActive;
		}
	}
	return idlest;
}

void Port::_Evict(int fd)
{
	auto found = fConnections.find(fd);
	if (found == fConnections.end())
		return;
	std::shared_ptr<PeerConnection> peer = found->second;
	// The peer's writes fail from here on, so it sends again on a new
	// connection; what it wrote before comes first. A request among it
	// keeps the connection, out of the table, until it is answered.
	peer->connection->StopReading();
	while (peer->connection->ReadAvailable(&peer->reader) == B_OK) {
		if (peer->reader.IsEmpty())
			break;
		if (!_DeliverHeld(fd, peer, true))
			return;
	}
	if (!_DeliverHeld(fd, peer, true))
		return;
	LooperAccess::RemovePollSource(fLooper, fd);
	fConnections.erase(found);
}

status_t Port::_Deliver(
	const std::shared_ptr<Connection>& connection, const FrameHeader& header, const char* body, size_t bodySize)
{
	// Only a looper's own tokens and the two that name it are valid: the
	// loop's private tokens cannot be reached from outside.
	if (header.looperToken != fToken || (header.flags & B_FRAME_STATUS_ONLY) != 0 ||
		(header.handlerToken < 0 && header.handlerToken != B_NULL_TOKEN && header.handlerToken != B_PREFERRED_TOKEN)) {
		return B_BAD_DATA;
	}
	BMessage* message = new (std::nothrow) BMessage;
	if (message == NULL)
		return B_NO_MEMORY;
	if (message->Unflatten(body, bodySize) != B_OK) {
		delete message;
		return B_BAD_DATA;
	}

	BMessenger returnAddress;
	if ((header.flags & B_FRAME_HAS_REPLY_TO) != 0)
		MessengerAccess::Set(&returnAddress, header.replyTeam, header.replyLooper, header.replyHandler);
	bool waiting = (header.flags & B_FRAME_WANTS_REPLY) != 0;
	std::shared_ptr<RemoteReplyPath> path =
		std::make_shared<RemoteReplyPath>(waiting ? connection : NULL, header.channel, returnAddress);

	// Queued as it is, without the copy LooperList::Post makes.
	status_t status = B_OK;
	std::shared_ptr<LooperControl> control = LooperList::Default().Find(fToken);
	if (control == NULL || control->dead)
		status = B_BAD_PORT_ID;
	else if (header.handlerToken >= 0 && !TokenSpace::Default().Belongs(header.handlerToken, fToken))
		status = B_BAD_HANDLER;
	if (status == B_OK) {
		MessageAccess::SetTarget(message, header.handlerToken);
		MessageAccess::SetReplyPath(message, path);
		MessageAccess::SetDelivered(message, false);
		MessageAccess::SetIsReply(message, (header.flags & B_FRAME_IS_REPLY) != 0);
		// Frames are read on the looper's own thread.
		if (!control->queue.PushFromLoop(message))
			status = B_BAD_PORT_ID;
	}
	if (status != B_OK) {
		delete message;
		// A handler that is gone is not a fault of the connection.
		path->Refuse(status);
	}
	return B_OK;
}

void Port::_SweepAt(bigtime_t when)
{
	if (fSweepAt != 0 && fSweepAt <= when)
		return;
	if (LooperAccess::AddPollTimer(fLooper, when, [this] {
			fSweepAt = 0;
			_Sweep();
		}) == B_OK) {
		fSweepAt = when;
	}
}

void Port::_Sweep()
{
	bigtime_t now = system_time();
	std::vector<int> overdue;
	for (const auto& [fd, peer] : fConnections) {
		if (_IsOverdue(*peer, now))
			overdue.push_back(fd);
	}
	for (int fd : overdue) {
		auto found = fConnections.find(fd);
		if (found == fConnections.end())
			continue;
		std::shared_ptr<PeerConnection> peer = found->second;
		// What came while the loop was busy elsewhere counts.
		if (_Serve(fd, peer) && _IsOverdue(*peer, system_time()))
			_Drop(fd);
	}
	for (const auto& [fd, peer] : fConnections) {
		if (!peer->waiting && !peer->reader.IsEmpty() && !peer->reader.HasNext())
			_SweepAt(peer->lastBytes + kFrameTimeout);
	}
}

void Port::_Drop(int fd)
{
	auto found = fConnections.find(fd);
	if (found == fConnections.end())
		return;
	if (found->second->waiting)
		std::erase(fWaiting, fd);
	else
		LooperAccess::RemovePollSource(fLooper, fd);
	fReadAhead -= found->second->ahead;
	found->second->ahead = 0;
	found->second->connection->Close();
	fConnections.erase(found);
	// A descriptor is free again, and there is room.
	if (!fRetrying)
		_Listen(true);
}

void Port::_PauseListening()
{
	_Listen(false);
	if (fRetrying)
		return;
	fRetrying = LooperAccess::AddPollTimer(fLooper, system_time() + kAcceptRetry, [this] {
		fRetrying = false;
		_Listen(true);
	}) == B_OK;
}

} // namespace BPrivate
