#include "ipc/Connection.h"

#include <Errors.h>

#include "ipc/Frame.h"
#include "ipc/ReplyWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// A connect refused for a full backlog is tried again after this.
constexpr bigtime_t kConnectRetry = 1000;
// What a peer may leave unread before it is dropped. One frame is always
// taken whole when nothing waits before it, so a large reply still goes.
constexpr size_t kMaxQueuedBytes = 16 * 1024 * 1024;

// Milliseconds for poll() until the deadline; -1 waits without end.
int poll_timeout(bigtime_t deadline)
{
	if (deadline == B_INFINITE_TIMEOUT)
		return -1;
	bigtime_t left = deadline - system_time();
	if (left <= 0)
		return 0;
	// Rounded up, so a wait never ends just short of its deadline.
	bigtime_t milliseconds = (left + 999) / 1000;
	return milliseconds > 1000000000 ? 1000000000 : int(milliseconds);
}

// B_OK when ready, B_TIMED_OUT, or B_BAD_PORT_ID when the peer hung up or
// failed and nothing more can be read or written.
status_t wait_for(int fd, short events, bigtime_t deadline)
{
	while (true) {
		pollfd entry = {fd, events, 0};
		int ready = poll(&entry, 1, poll_timeout(deadline));
		if (ready < 0) {
			if (errno == EINTR)
				continue;
			return B_BAD_PORT_ID;
		}
		if (ready == 0) {
			if (deadline != B_INFINITE_TIMEOUT && system_time() >= deadline)
				return B_TIMED_OUT;
			continue;
		}
		if ((entry.revents & events) != 0)
			return B_OK;
		return B_BAD_PORT_ID;
	}
}

} // namespace

bigtime_t deadline_after(bigtime_t timeout)
{
	if (timeout == B_INFINITE_TIMEOUT)
		return B_INFINITE_TIMEOUT;
	if (timeout < 0)
		timeout = 0;
	bigtime_t now = system_time();
	if (timeout >= B_INFINITE_TIMEOUT - now)
		return B_INFINITE_TIMEOUT;
	return now + timeout;
}

Connection::Connection(int fd) : fFD(fd), fClosed(fd < 0)
{}

Connection::~Connection()
{
	Close();
}

status_t Connection::Connect(const std::string& path, bigtime_t deadline, std::unique_ptr<Connection>* connection)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	if (path.size() >= sizeof(address.sun_path))
		return B_NAME_TOO_LONG;
	memcpy(address.sun_path, path.c_str(), path.size() + 1);

	// connect() follows a symbolic link: the name is checked first, each
	// time, since it can be swapped after the messenger was made.
	struct stat info;
	if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
		return B_BAD_PORT_ID;
	if (info.st_uid != getuid())
		return B_NOT_ALLOWED;

	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return B_NO_MORE_FDS;
	std::unique_ptr<Connection> made(new Connection(fd));

	// A Unix socket connects at once or not at all; only a full backlog
	// says "again", and then there is nothing to poll for but time.
	while (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
		if (errno == EINTR)
			continue;
		if (errno != EAGAIN)
			return errno == EACCES ? status_t(B_NOT_ALLOWED) : status_t(B_BAD_PORT_ID);
		if (deadline != B_INFINITE_TIMEOUT && system_time() >= deadline)
			return B_TIMED_OUT;
		snooze(kConnectRetry);
	}

	// Blocking from here on: every call that must not wait says so, and a
	// reply waited for without a deadline then takes one recv().
	int flags = fcntl(fd, F_GETFL);
	if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
		return B_ERROR;

	// Nothing goes to a port that another user could have put there.
	ucred peer;
	socklen_t size = sizeof(peer);
	if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid())
		return B_NOT_ALLOWED;
	*connection = std::move(made);
	return B_OK;
}

status_t Connection::Listen(const std::string& path, int* fd)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	if (path.size() >= sizeof(address.sun_path)) {
		fprintf(stderr, "port %s: the path is too long for a socket\n", path.c_str());
		return B_NAME_TOO_LONG;
	}
	memcpy(address.sun_path, path.c_str(), path.size() + 1);

	int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (listening < 0)
		return status_from_errno(errno);
	// A file of this name is left from a dead team that had our pid.
	unlink(path.c_str());
	if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
		listen(listening, SOMAXCONN) != 0) {
		status_t status = status_from_errno(errno);
		fprintf(stderr, "port %s: %s\n", path.c_str(), strerror(errno));
		close(listening);
		return status;
	}
	*fd = listening;
	return B_OK;
}

status_t Connection::Accept(int listenFD, int* fd)
{
	int accepted = accept4(listenFD, NULL, NULL, SOCK_NONBLOCK | SOCK_CLOEXEC);
	if (accepted < 0) {
		if (errno == EINTR || errno == ECONNABORTED)
			return B_INTERRUPTED;
		if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
			return B_NO_MORE_FDS;
		return B_WOULD_BLOCK;
	}
	ucred peer;
	socklen_t size = sizeof(peer);
	if (getsockopt(accepted, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
		close(accepted);
		return B_NOT_ALLOWED;
	}
	*fd = accepted;
	return B_OK;
}

status_t Connection::Write(const void* data, size_t size, bigtime_t deadline)
{
	std::lock_guard<std::mutex> guard(fWriteLock);
	if (fClosed)
		return B_BAD_PORT_ID;
	const char* at = static_cast<const char*>(data);
	while (size > 0) {
		ssize_t written = send(fFD, at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (written > 0) {
			at += written;
			size -= written;
			continue;
		}
		status_t status = B_BAD_PORT_ID;
		if (written < 0 && errno == EINTR)
			continue;
		if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			status = wait_for(fFD, POLLOUT, deadline);
			if (status == B_OK)
				continue;
			// Nothing of the frame is out (one below half the socket's
			// buffer goes all at once or not at all): the connection
			// carries on as it was.
			if (status == B_TIMED_OUT && at == data)
				return status;
		}
		// Part of a frame may be out: the connection can carry nothing more.
		_Fail();
		return status;
	}
	return B_OK;
}

status_t Connection::Post(std::vector<char> frame)
{
	bool watch = false;
	{
		std::lock_guard<std::mutex> guard(fWriteLock);
		if (fClosed)
			return B_BAD_PORT_ID;
		if (!fQueued.empty() && fQueuedBytes + frame.size() > kMaxQueuedBytes) {
			_Fail();
			return B_BAD_PORT_ID;
		}
		watch = fQueued.empty();
		fQueuedBytes += frame.size();
		fQueued.push_back(std::move(frame));
		if (!_WriteQueued())
			return B_BAD_PORT_ID;
		watch = watch && !fQueued.empty();
	}
	if (watch)
		ReplyWriter::Default().Watch(shared_from_this());
	return B_OK;
}

bool Connection::Flush()
{
	std::lock_guard<std::mutex> guard(fWriteLock);
	return !fClosed && _WriteQueued();
}

bool Connection::HasQueued() const
{
	std::lock_guard<std::mutex> guard(fWriteLock);
	return !fClosed && !fQueued.empty();
}

// Called with the write lock held.
bool Connection::_WriteQueued()
{
	while (!fQueued.empty()) {
		const std::vector<char>& frame = fQueued.front();
		ssize_t written =
			send(fFD, frame.data() + fQueuedOffset, frame.size() - fQueuedOffset, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (written < 0 && errno == EINTR)
			continue;
		if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			return true;
		if (written <= 0) {
			_Fail();
			return false;
		}
		fQueuedOffset += size_t(written);
		if (fQueuedOffset == frame.size()) {
			fQueuedBytes -= frame.size();
			fQueued.pop_front();
			fQueuedOffset = 0;
		}
	}
	return true;
}

// Called with the write lock held. The descriptor stays until Close(), so
// its number is never reused under a thread that still holds it.
void Connection::_Fail()
{
	shutdown(fFD, SHUT_RDWR);
	fClosed = true;
	fQueued.clear();
	fQueuedOffset = 0;
	fQueuedBytes = 0;
}

status_t Connection::ReadFrame(
	FrameReader* reader, FrameHeader* header, const char** body, size_t* bodySize, bigtime_t deadline, size_t maxBody)
{
	maxBody = std::min(maxBody, kFrameMaxBody);
	while (true) {
		// Every frame is at least its header long, and one longer than the
		// reader takes is refused from its header, before its body is read.
		status_t status = reader->PeekHeader(header, bodySize);
		if (status == B_OK && *bodySize > maxBody)
			return B_BAD_VALUE;
		if (status == B_OK)
			status = reader->Next(header, body, bodySize);
		if (status != B_WOULD_BLOCK)
			return status;
		if (fClosed)
			return B_BAD_PORT_ID;
		// Without a deadline the wait is in recv() itself, one call fewer;
		// a peer that dies still ends it.
		int flags = 0;
		if (deadline != B_INFINITE_TIMEOUT) {
			status = wait_for(fFD, POLLIN, deadline);
			if (status != B_OK)
				return status;
			flags = MSG_DONTWAIT;
		}
		size_t room;
		char* space = reader->Space(&room);
		ssize_t got = recv(fFD, space, room, flags);
		if (got > 0) {
			reader->Commit(got);
			continue;
		}
		if (got == 0)
			return B_BAD_PORT_ID;
		if (errno == EINTR)
			continue;
		if (errno != EAGAIN && errno != EWOULDBLOCK)
			return B_BAD_PORT_ID;
		status = wait_for(fFD, POLLIN, deadline);
		if (status != B_OK)
			return status;
	}
}

status_t Connection::ReadAvailable(FrameReader* reader, size_t most)
{
	if (fClosed)
		return B_BAD_PORT_ID;
	if (most == 0)
		return B_OK;
	size_t taken = 0;
	while (true) {
		size_t room;
		char* space = reader->Space(&room);
		room = std::min(room, most - taken);
		ssize_t got = recv(fFD, space, room, MSG_DONTWAIT);
		if (got > 0) {
			reader->Commit(got);
			taken += size_t(got);
			// A short read took all there was: no second call to learn so.
			if (size_t(got) < room || taken >= most)
				return B_OK;
			continue;
		}
		if (got == 0)
			return B_BAD_PORT_ID;
		if (errno == EINTR)
			continue;
		if (errno == EAGAIN || errno == EWOULDBLOCK)
			return B_OK;
		return B_BAD_PORT_ID;
	}
}

void Connection::StopReading()
{
	int fd = fFD.load();
	if (fd >= 0)
		shutdown(fd, SHUT_RD);
}

void Connection::Close()
{
	// shutdown() first and without the lock: a writer waiting under it for
	// room wakes at once and fails.
	int fd = fFD.load();
	if (fd >= 0)
		shutdown(fd, SHUT_RDWR);
	std::lock_guard<std::mutex> guard(fWriteLock);
	fd = fFD.exchange(-1);
	if (fd >= 0)
		close(fd);
	fClosed = true;
	fQueued.clear();
	fQueuedBytes = 0;
	fQueuedOffset = 0;
}

bool Connection::IsDrained() const
{
	int pending = 0;
	int fd = fFD.load();
	return fd < 0 || fClosed || ioctl(fd, SIOCOUTQ, &pending) != 0 || pending == 0;
}

FrameReader* Connection::Replies()
{
	if (fReplies == NULL)
		fReplies = std::make_unique<FrameReader>();
	return fReplies.get();
}

bool Connection::IsOpen() const
{
	std::lock_guard<std::mutex> guard(fWriteLock);
	return !fClosed;
}

} // namespace BPrivate
