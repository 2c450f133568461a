#include "app/EndingWrites.h"

#include <Handler.h>
#include <Messenger.h>

#include "app/LooperList.h"
#include "app/MessengerPrivate.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace BPrivate {

namespace {

struct EndingWrite {
	BMessenger target;
	std::function<void()> write;
	// Tells this write from a later one of the same handler.
	uint64 serial = 0;
};

std::mutex sLock;
std::map<BHandler*, EndingWrite> sWrites;
uint64 sNextSerial = 1;

} // namespace

void set_ending_write(BHandler* handler, std::function<void()> write)
{
	if (handler == NULL || handler->Looper() == NULL || !write)
		return;
	BMessenger target(handler);
	std::lock_guard<std::mutex> guard(sLock);
	sWrites[handler] = EndingWrite{target, std::move(write), sNextSerial++};
}

void clear_ending_write(BHandler* handler)
{
	std::lock_guard<std::mutex> guard(sLock);
	sWrites.erase(handler);
}

void run_ending_writes(bigtime_t lockTimeout)
{
	std::vector<std::pair<BHandler*, EndingWrite>> writes;
	{
		std::lock_guard<std::mutex> guard(sLock);
		writes.assign(sWrites.begin(), sWrites.end());
	}
	for (auto& [handler, entry] : writes) {
		if (entry.target.LockTargetWithTimeout(lockTimeout) != B_OK)
			continue;
		// With its looper locked a handler still set is alive: it clears
		// its write before it goes, on its looper's thread.
		std::function<void()> write;
		{
			std::lock_guard<std::mutex> guard(sLock);
			auto found = sWrites.find(handler);
			if (found != sWrites.end() && found->second.serial == entry.serial) {
				write = std::move(found->second.write);
				sWrites.erase(found);
			}
		}
		if (write)
			write();
		std::shared_ptr<LooperControl> control = LooperList::Default().Find(MessengerAccess::LooperToken(entry.target));
		if (control != NULL)
			control->lock.Unlock();
	}
}

} // namespace BPrivate
