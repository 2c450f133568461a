#pragma once

#include <OS.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace BPrivate {

class Connection;

// Idle connections to other teams' ports, by port path and by the thread
// that used each. A thread always gets its own connection to a port back,
// so everything one thread sends to one port travels on one socket and
// arrives in the order sent, whatever other threads do meanwhile; a sender
// takes it for the length of one send or request, so a reply waited for on
// a connection is never read by another.
class ConnectionCache {
public:
	static ConnectionCache& Default();

	// This thread's idle connection to the port, or a new one. *reused
	// tells which, so a send that fails on a reused one can be retried on a
	// fresh one.
	status_t Acquire(
		const std::string& path, bigtime_t deadline, std::unique_ptr<Connection>* connection, bool* reused);
	void Release(const std::string& path, std::unique_ptr<Connection> connection);
	void Clear();

private:
	ConnectionCache() = default;

	struct Idle {
		std::unique_ptr<Connection> connection;
		uint64 lastUse = 0;
	};

	mutable std::mutex fLock;
	std::map<std::pair<std::string, thread_id>, Idle> fIdle;
	uint64 fClock = 0;
};

} // namespace BPrivate
