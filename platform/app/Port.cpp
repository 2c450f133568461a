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
// Out of descriptors, the port stops listening for this long: the
// listening socket stays readable, and polling it would only spin.
constexpr bigtime_t kAcceptRetry = 100000;

} // namespace

class PeerConnection {
public:
	explicit PeerConnection(int fd) : connection(std::make_shared<Connection>(fd)) {}

	std::shared_ptr<Connection> connection;
	FrameReader reader;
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
	: fLooper(looper), fToken(token), fListenFD(fd), fPath(std::move(path)), fListening(false), fRetrying(false)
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
		if (fConnections.size() >= kMaxConnections) {
			// Taken up again when one of them closes.
			_Listen(false);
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
	if (found == fConnections.end())
		return;
	// Held here: delivering may drop the connection from the table.
	std::shared_ptr<PeerConnection> peer = found->second;
	status_t readStatus = peer->connection->ReadAvailable(&peer->reader);

	// Frames that came whole are delivered even when the peer has closed
	// after them: a team may send and exit at once.
	while (true) {
		FrameHeader header;
		const char* body;
		size_t bodySize;
		status_t status = peer->reader.Next(&header, &body, &bodySize);
		if (status == B_WOULD_BLOCK)
			break;
		if (status != B_OK || _Deliver(peer->connection, header, body, bodySize) != B_OK) {
			_Drop(fd);
			return;
		}
	}
	if (readStatus != B_OK)
		_Drop(fd);
	else
		peer->reader.Trim();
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
		if (fConnections.size() < kMaxConnections)
			_Listen(true);
	}) == B_OK;
}

} // namespace BPrivate
