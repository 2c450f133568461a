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

} // namespace

class PeerConnection {
public:
	explicit PeerConnection(int fd) : connection(std::make_shared<Connection>(fd)), lastActive(system_time()) {}

	std::shared_ptr<Connection> connection;
	FrameReader reader;
	bigtime_t lastActive;
	// In line for room, and not watched meanwhile.
	bool waiting = false;
};

std::unique_ptr<Port> Port::Open(BLooper* looper)
{
	if (looper == NULL)
		return NULL;
	int folder;
	if (RuntimeFolder::Open(&folder) != B_OK)
		return NULL;
	close(folder);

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
		LooperAccess::RemovePollSource(fLooper, fListenFD);
		fListening = false;
		return true;
	}
	fListening = LooperAccess::AddPollSource(fLooper, fListenFD, POLLIN, [this](short) { _Accept(); }) == B_OK;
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
	close(fListenFD);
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
		status_t status = Connection::Accept(fListenFD, &fd);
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
	if (!_HasRoom()) {
		// What it holds may still fit, if room came since.
		if (!_DeliverHeld(fd, peer, false))
			return false;
		_Wait(fd, *peer);
		return true;
	}
	status_t readStatus = peer->connection->ReadAvailable(&peer->reader, kReadTurn);
	peer->lastActive = system_time();
	// Frames that came whole are delivered even when the peer has closed
	// after them, room or not: a team may send and exit at once.
	if (!_DeliverHeld(fd, peer, readStatus != B_OK))
		return false;
	if (readStatus != B_OK) {
		_Drop(fd);
		return false;
	}
	if (!peer->reader.IsEmpty() && !_HasRoom())
		_Wait(fd, *peer);
	else
		peer->reader.Trim();
	return true;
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
	if (peer.waiting)
		return;
	LooperAccess::RemovePollSource(fLooper, fd);
	peer.waiting = true;
	fWaiting.push_back(fd);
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
		if (!_Serve(fd, peer) || peer->waiting)
			continue;
		if (LooperAccess::AddPollSource(fLooper, fd, POLLIN, [this, fd](short) { _Read(fd); }) != B_OK)
			_Drop(fd);
	}
}

int Port::_Idlest() const
{
	int idlest = -1;
	bigtime_t since = 0;
	for (const auto& [fd, peer] : fConnections) {
		// Anyone else holding the connection is a reply still to come, or
		// one being written.
		if (peer->waiting || !peer->reader.IsEmpty() || peer->connection.use_count() > 1)
			continue;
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

void Port::_Drop(int fd)
{
	auto found = fConnections.find(fd);
	if (found == fConnections.end())
		return;
	if (found->second->waiting)
		std::erase(fWaiting, fd);
	else
		LooperAccess::RemovePollSource(fLooper, fd);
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
