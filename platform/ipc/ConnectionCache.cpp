#include "ipc/ConnectionCache.h"

#include <Errors.h>

#include "ipc/Connection.h"

namespace BPrivate {

namespace {

// Enough for a few threads talking to one port at once; more are made on
// demand and closed when given back.
constexpr size_t kIdlePerPort = 4;
// Ports of teams long gone would otherwise keep their descriptors.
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
		auto found = fIdle.find(path);
		if (found != fIdle.end() && !found->second.empty()) {
			*connection = std::move(found->second.back());
			found->second.pop_back();
			if (found->second.empty())
				fIdle.erase(found);
			fIdleCount--;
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
	std::vector<std::unique_ptr<Connection>>& idle = fIdle[path];
	if (idle.size() >= kIdlePerPort)
		return;
	if (fIdleCount >= kIdleTotal) {
		// Some other port's connection goes, the one at hand is kept.
		for (auto other = fIdle.begin(); other != fIdle.end(); ++other) {
			if (other->first != path && !other->second.empty()) {
				evicted = std::move(other->second.back());
				other->second.pop_back();
				if (other->second.empty())
					fIdle.erase(other);
				fIdleCount--;
				break;
			}
		}
		if (evicted == NULL)
			return;
	}
	idle.push_back(std::move(connection));
	fIdleCount++;
}

void ConnectionCache::Clear()
{
	std::map<std::string, std::vector<std::unique_ptr<Connection>>> idle;
	{
		std::lock_guard<std::mutex> guard(fLock);
		idle.swap(fIdle);
		fIdleCount = 0;
	}
}

} // namespace BPrivate
