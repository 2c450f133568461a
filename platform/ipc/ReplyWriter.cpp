/*
 * Finishes writing queued connection data on a detached background thread. Watch adds a connection
 * to a shared list under the lock and signals an eventfd. The loop copies that list, polls the
 * descriptors for room to write, flushes connections that report an event and drops those with
 * nothing left queued.
 */
#include "ipc/ReplyWriter.h"

#include "ipc/Connection.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace BPrivate {

ReplyWriter& ReplyWriter::Default()
{
	static ReplyWriter* writer = new ReplyWriter;
	return *writer;
}

void ReplyWriter::Watch(std::shared_ptr<Connection> connection)
{
	if (connection == NULL)
		return;
	std::lock_guard<std::mutex> guard(fLock);
	// Threads do not survive fork(), so a child sees a different pid here, drops the inherited
	// list and starts afresh.
	if (fTeam != getpid()) {
		fWatched.clear();
		fWakeFD = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
		if (fWakeFD < 0)
			return;
		fTeam = getpid();
		std::thread([this] { _Run(); }).detach();
	}
	fWatched.push_back(std::move(connection));
	uint64_t one = 1;
	ssize_t written = write(fWakeFD, &one, sizeof(one));
	(void)written;
}

void ReplyWriter::_Run()
{
	pthread_setname_np(pthread_self(), "reply writer");
	std::vector<pollfd> pollFDs;
	std::vector<std::shared_ptr<Connection>> watched;
	while (true) {
		{
			std::lock_guard<std::mutex> guard(fLock);
			watched = fWatched;
		}
		// Slot 0 is the wake descriptor, so watched[i] belongs to pollFDs[i + 1].
		pollFDs.assign(1, pollfd{fWakeFD, POLLIN, 0});
		for (const std::shared_ptr<Connection>& connection : watched)
			pollFDs.push_back(pollfd{connection->FD(), POLLOUT, 0});
		if (poll(pollFDs.data(), pollFDs.size(), -1) < 0 && errno != EINTR)
			return;
		if ((pollFDs[0].revents & POLLIN) != 0) {
			uint64_t count;
			ssize_t got = read(fWakeFD, &count, sizeof(count));
			(void)got;
		}
		std::vector<Connection*> done;
		for (size_t i = 0; i < watched.size(); i++) {
			if (pollFDs[i + 1].revents != 0)
				watched[i]->Flush();
			if (!watched[i]->HasQueued())
				done.push_back(watched[i].get());
		}
		if (done.empty())
			continue;
		std::lock_guard<std::mutex> guard(fLock);
		// Each finished snapshot entry removes one list entry, so a connection added again since
		// the snapshot stays listed.
		for (Connection* connection : done) {
			for (auto entry = fWatched.begin(); entry != fWatched.end(); ++entry) {
				if (entry->get() == connection) {
					fWatched.erase(entry);
					break;
				}
			}
		}
	}
}

} // namespace BPrivate
