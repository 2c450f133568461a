#pragma once

#include <OS.h>

#include "kernel/FileDescriptor.h"

#include <deque>
#include <map>
#include <memory>
#include <string>

class BLooper;

namespace BPrivate {

class Connection;
class PeerConnection;
struct FrameHeader;

// A looper's port: the socket where other teams connect to reach it. It is
// opened on the looper's thread when the loop starts and watched by that
// loop, with every accepted connection, through the looper's poll sources;
// no thread of its own. Each complete frame becomes a message in the
// looper's queue.
//
// The port has the looper's capacity: while the queue holds that many
// messages it reads from no peer, whose writes then wait in its socket
// (and its sender's time-out runs). A connection that found the queue full
// waits in line, unwatched, and the ones in line take their turn, in
// order, before any other is read again. A connection is read only once
// every whole frame read of it is queued, and each turn reads a bounded
// amount; all together, the connections in line hold a bounded amount of
// whole frames, and beyond it a connection is read only to finish the frame
// it began. So one sender cannot starve the others, and what the port holds
// is bounded in bytes and in messages, however small: the capacity, the
// read-ahead, and a frame begun per connection. What a peer that closed
// left goes into the queue as room comes.
//
// It keeps at most a few hundred connections; at that bound a new one
// closes the one idle the longest (none with a request in flight or bytes
// unread). A frame begun that gets no byte for longer than a request waits
// is given up: its connection counts as idle at the bound, and is closed.
// It stops listening, without spinning, while the team is out of
// descriptors. Deleting the port (on the same thread) closes every
// connection and removes the socket file.
class Port {
public:
	// NULL when the runtime folder is refused or the socket cannot be made;
	// the looper then runs without a port and only its own team reaches it.
	static std::unique_ptr<Port> Open(BLooper* looper);
	~Port();

	const std::string& Path() const { return fPath; }

	// Gives the connections waiting for room their turn while there is
	// room; on the looper's thread, locked, before it waits.
	void TakeWaiting();
	bool HasWaiting() const { return !fWaiting.empty(); }

private:
	Port(BLooper* looper, int32 token, int fd, std::string path);
	Port(const Port&) = delete;
	Port& operator=(const Port&) = delete;

	// Watches the listening socket, or stops.
	bool _Listen(bool listen);
	void _Accept();
	// Out of descriptors: listens again a little later.
	void _PauseListening();
	void _Read(int fd);
	// Reads a turn's worth and queues the frames that came whole; puts the
	// connection in line when the queue is full. False once it is dropped.
	bool _Serve(int fd, const std::shared_ptr<PeerConnection>& peer);
	// Queues what the connection holds whole, while there is room, or all
	// of it: false once it is dropped.
	bool _DeliverHeld(int fd, const std::shared_ptr<PeerConnection>& peer, bool all);
	// B_BAD_DATA when the frame is a fault of the connection.
	status_t _Deliver(
		const std::shared_ptr<Connection>& connection, const FrameHeader& header, const char* body, size_t bodySize);
	bool _HasRoom() const;
	// What a turn may read of the connection.
	size_t _ReadAllowance(const PeerConnection& peer) const;
	void _Wait(int fd, PeerConnection& peer);
	// Counts what the connection holds in the read-ahead while it waits.
	void _CountAhead(PeerConnection& peer);
	// A frame begun that got no byte for too long, while it was read.
	static bool _IsOverdue(const PeerConnection& peer, bigtime_t now);
	// Closes the connections whose frames are overdue, at that time.
	void _SweepAt(bigtime_t when);
	void _Sweep();
	// The connection idle the longest, -1 when each has something going.
	int _Idlest() const;
	// Closes an idle connection; what its peer wrote before is still queued.
	void _Evict(int fd);
	void _Drop(int fd);

	BLooper* fLooper;
	int32 fToken;
	FileDescriptor fListenFD;
	std::string fPath;
	std::map<int, std::shared_ptr<PeerConnection>> fConnections;
	// Connections that found the queue full, in the order they did.
	std::deque<int> fWaiting;
	size_t fCapacity;
	// What the connections in line hold of whole frames.
	size_t fReadAhead = 0;
	// When the sweep for overdue frames is due, 0 when none is.
	bigtime_t fSweepAt = 0;
	bool fListening;
	bool fRetrying;
};

} // namespace BPrivate
