#pragma once

#include <OS.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

class Connection;

// Idle connections to other teams' ports, by port path. A sender takes one
// for the length of one send or request and gives it back if it is still
// sound, so a reply waited for on a connection is never read by another.
class ConnectionCache {
public:
	static ConnectionCache& Default();

	// An idle connection to the port, or a new one. *reused tells which, so
	// a send that fails on a reused one can be retried on a fresh one.
	status_t Acquire(
		const std::string& path, bigtime_t deadline, std::unique_ptr<Connection>* connection, bool* reused);
	void Release(const std::string& path, std::unique_ptr<Connection> connection);
	void Clear();

private:
	ConnectionCache() = default;

	mutable std::mutex fLock;
	std::map<std::string, std::vector<std::unique_ptr<Connection>>> fIdle;
	size_t fIdleCount = 0;
};

} // namespace BPrivate
