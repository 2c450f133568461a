#pragma once

#include <OS.h>

#include <memory>
#include <mutex>
#include <vector>

namespace BPrivate {

class Connection;

// Writes out what peers could not take at once (Connection::Post), on one
// thread of its own for the team, started when first needed: a looper that
// answers never waits for a peer to read. A connection is watched while it
// has something queued and let go once that is out or the peer is gone.
class ReplyWriter {
public:
	static ReplyWriter& Default();

	void Watch(std::shared_ptr<Connection> connection);

private:
	ReplyWriter() = default;
	void _Run();

	std::mutex fLock;
	std::vector<std::shared_ptr<Connection>> fWatched;
	int fWakeFD = -1;
	// The team the thread runs in: a child after fork() starts its own.
	pid_t fTeam = -1;
};

} // namespace BPrivate
