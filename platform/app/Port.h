#pragma once

#include <OS.h>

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
// looper's queue. It keeps at most a few hundred connections, and stops
// listening, without spinning, while the team is out of descriptors.
// Deleting the port (on the same thread) closes every connection and
// removes the socket file.
class Port {
public:
	// NULL when the runtime folder is refused or the socket cannot be made;
	// the looper then runs without a port and only its own team reaches it.
	static std::unique_ptr<Port> Open(BLooper* looper);
	~Port();

	const std::string& Path() const { return fPath; }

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
	// B_BAD_DATA when the frame is a fault of the connection.
	status_t _Deliver(
		const std::shared_ptr<Connection>& connection, const FrameHeader& header, const char* body, size_t bodySize);
	void _Drop(int fd);

	BLooper* fLooper;
	int32 fToken;
	int fListenFD;
	std::string fPath;
	std::map<int, std::shared_ptr<PeerConnection>> fConnections;
	bool fListening;
	bool fRetrying;
};

} // namespace BPrivate
