#pragma once

#include <OS.h>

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
// order, before any other is read again; each turn reads a bounded amount.
// So one sender cannot starve the others, and what the port holds is
// bounded by the capacity, plus a turn and a frame begun per connection.
//
// It keeps at most a few hundred connections; at that bound a new one
// closes the one idle the longest (none with a request in flight or bytes
// unread). It stops listening, without spinning, while the team is out of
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
	void _Wait(int fd, PeerConnection& peer);
	// The connection idle the longest, -1 when each has something going.
	int _Idlest() const;
	// Closes an idle connection; what its peer wrote before is still queued.
	void _Evict(int fd);
	void _Drop(int fd);

	BLooper* fLooper;
	int32 fToken;
	int fListenFD;
	std::string fPath;
	std::map<int, std::shared_ptr<PeerConnection>> fConnections;
	// Connections that found the queue full, in the order they did.
	std::deque<int> fWaiting;
	size_t fCapacity;
	bool fListening;
	bool fRetrying;
};

} // namespace BPrivate
