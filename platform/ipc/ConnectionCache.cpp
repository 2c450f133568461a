#include "ipc/ConnectionCache.h"

#include <Errors.h>

#include "ipc/Connection.h"

namespace BPrivate {

namespace {

// Ports of teams long gone, and threads that ended, would otherwise keep
// their descriptors. Only a connection whose bytes have all been read is
// closed to stay within it: one still on its way could be overtaken by the
// next message on a new one.
constexpr size_t kIdleTotal = 64;

} // namespace

ConnectionCache& ConnectionCache::Default()
{
	static ConnectionCache* cache = new ConnectionCache;
	return *cache;
}

status_t ConnectionCache::Acquire(
	const std::string& path, bigtime_t deadline, std::unique_ptr<Connection>* connection, bool* reused)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		auto found = fIdle.find(std::make_pair(path, find_thread(NULL)));
		if (found != fIdle.end()) {
			*connection = std::move(found->second.connection);
			fIdle.erase(found);
			*reused = true;
			return B_OK;
		}
	}
	*reused = false;
	return Connection::Connect(path, deadline, connection);
}

void ConnectionCache::Release(const std::string& path, std::unique_ptr<Connection> connection)
{
	if (connection == NULL || !connection->IsOpen())
		return;
	std::unique_ptr<Connection> evicted;
	std::lock_guard<std::mutex> guard(fLock);
	auto key = std::make_pair(path, find_thread(NULL));
	if (fIdle.size() >= kIdleTotal && fIdle.count(key) == 0) {
		auto oldest = fIdle.end();
		for (auto other = fIdle.begin(); other != fIdle.end(); ++other) {
			if ((oldest == fIdle.end() || other->second.lastUse < oldest->second.lastUse) &&
				other->second.connection->IsDrained())
				oldest = other;
		}
		if (oldest != fIdle.end()) {
			evicted = std::move(oldest->second.connection);
			fIdle.erase(oldest);
		}
	}
	Idle& idle = fIdle[key];
	idle.connection = std::move(connection);
	idle.lastUse = ++fClock;
}

void ConnectionCache::Clear()
{
	std::map<std::pair<std::string, thread_id>, Idle> idle;
	{
		std::lock_guard<std::mutex> guard(fLock);
		idle.swap(fIdle);
	}
}

} // namespace BPrivate
