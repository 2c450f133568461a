#pragma once

#include <OS.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

class FrameReader;
struct FrameHeader;

// One end of a stream socket to another team, close-on-exec. Nothing but a
// reply waited for without a deadline ever blocks in a call on it. Writes are whole: a frame is never left half-written
// to a live connection except when it fails, and then the connection is closed. Several threads may write (replies);
// Close(), called by the owner only, ends the waits of the others at once.
class B_PRIVATE_EXPORT Connection : public std::enable_shared_from_this<Connection> {
public:
	// Takes the descriptor.
	explicit Connection(int fd);
	~Connection();

	// Connects to a port, within the deadline (an absolute system_time(), or
	// B_INFINITE_TIMEOUT), and checks that the peer runs as this user.
	// B_BAD_PORT_ID when nobody listens there, B_NOT_ALLOWED for another
	// user, B_TIMED_OUT.
	static status_t Connect(const std::string& path, bigtime_t deadline, std::unique_ptr<Connection>* connection);

	// The listening socket of a port (non-blocking, close-on-exec) in *fd,
	// in place of a file of that name a dead team left. B_NAME_TOO_LONG,
	// or the error of making it, told on stderr.
	static status_t Listen(const std::string& path, int* fd);
	// Takes the next peer waiting on a listening socket, non-blocking, in
	// *fd: B_OK; B_NOT_ALLOWED for one of another user, which is closed, and
	// B_INTERRUPTED: either way the next may be taken at once;
	// B_NO_MORE_FDS while the team is out of descriptors (the socket stays
	// readable); B_WOULD_BLOCK when nobody waits.
	static status_t Accept(int listenFD, int* fd);

	// B_BAD_PORT_ID when the peer is gone, the connection closed then.
	// B_TIMED_OUT while the peer takes nothing (its port is full): the
	// connection stays open when nothing of the frame went out, and is
	// closed when part of it did.
	status_t Write(const void* data, size_t size, bigtime_t deadline);

	// Sends a whole frame without ever waiting: what the peer cannot take
	// now is queued and written as it reads (by the ReplyWriter). A peer
	// that lets its queue grow past a bound is dropped: B_BAD_PORT_ID, and
	// the connection is closed. The receiving side answers this way, so a
	// peer that never reads holds up nobody. Only for a connection owned by
	// a shared_ptr.
	status_t Post(std::vector<char> frame);
	// Writes what is queued, as far as the peer takes it: false once the
	// connection failed (it is closed then).
	bool Flush();
	bool HasQueued() const;

	// Waits for the next frame. B_BAD_PORT_ID when the peer closes,
	// B_BAD_DATA for a malformed frame, B_TIMED_OUT; B_BAD_VALUE, with its
	// header, for one whose body is longer than maxBody or than the largest
	// message (kFrameMaxBody), before the body is read (it is left unread).
	status_t ReadFrame(FrameReader* reader, FrameHeader* header, const char** body, size_t* bodySize,
		bigtime_t deadline, size_t maxBody = SIZE_MAX);

	// Reads what is there without waiting, most bytes at the most: B_OK
	// (maybe nothing), or B_BAD_PORT_ID once the peer closed or failed.
	status_t ReadAvailable(FrameReader* reader, size_t most = SIZE_MAX);
	// Nothing more is taken from the peer, whose writes fail from now on;
	// what it wrote before is still read, then the end.
	void StopReading();

	void Close();
	bool IsOpen() const;
	int FD() const { return fFD; }

	// True once the peer has read every byte written here (or the
	// connection is gone): closing it then cannot let a later message on
	// another connection overtake one still on its way.
	bool IsDrained() const;

	// What the sender keeps of the replies that came on this connection,
	// from one request to the next: a reply whose wait timed out is still
	// read, and skipped, by the next request.
	FrameReader* Replies();

private:
	Connection(const Connection&) = delete;
	Connection& operator=(const Connection&) = delete;

	bool _WriteQueued();
	void _Fail();

	mutable std::mutex fWriteLock;
	std::atomic<int> fFD;
	std::atomic<bool> fClosed;
	std::unique_ptr<FrameReader> fReplies;
	std::deque<std::vector<char>> fQueued;
	// How much of the first queued frame is out already.
	size_t fQueuedOffset = 0;
	size_t fQueuedBytes = 0;
};

// Deadlines from time-outs, saturating at B_INFINITE_TIMEOUT.
bigtime_t deadline_after(bigtime_t timeout);

} // namespace BPrivate
