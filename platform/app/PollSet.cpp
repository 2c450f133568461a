/*
 * Waits in one poll() for a looper's queue, its other descriptors and its first timer, then runs
 * what is due. Wait() leaves its results in fPollFDs and Dispatch() reads them from there, so each
 * Dispatch() belongs after a Wait(). Add() and Remove() touch only fSources and set fChanged; the
 * polled array is rebuilt at the next Wait(), so callbacks can change the set while it is
 * dispatched.
 */
#include "app/PollSet.h"

#include <Errors.h>

#include <algorithm>

namespace BPrivate {

PollSet::PollSet() : fChanged(true)
{}

status_t PollSet::Add(int fd, short events, std::function<void(short revents)> callback)
{
	if (fd < 0 || !callback)
		return B_BAD_VALUE;
	for (const Source& source : fSources) {
		if (source.fd == fd)
			return B_NAME_IN_USE;
	}
	fSources.push_back(Source{fd, events, std::move(callback)});
	fChanged = true;
	return B_OK;
}

status_t PollSet::Remove(int fd)
{
	for (auto source = fSources.begin(); source != fSources.end(); ++source) {
		if (source->fd == fd) {
			fSources.erase(source);
			fChanged = true;
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

status_t PollSet::AddTimer(bigtime_t when, std::function<void()> callback)
{
	if (!callback)
		return B_BAD_VALUE;
	fTimers.push_back(Timer{when, std::move(callback)});
	return B_OK;
}

// With 1500 µs left this gives (1500 + 999) / 1000 = 2 ms. The cap of 1000000 ms keeps the result
// within an int; a poll that ends there finds the timer not yet due, and the next Wait() counts
// again.
int PollSet::_Timeout() const
{
	if (fTimers.empty())
		return -1;
	bigtime_t first = fTimers.front().when;
	for (const Timer& timer : fTimers)
		first = std::min(first, timer.when);
	bigtime_t left = first - system_time();
	// Rounded up, so that the timer is due when poll() returns.
	return left <= 0 ? 0 : int(std::min<bigtime_t>((left + 999) / 1000, 1000000));
}

int PollSet::Wait(int queueFD, bool wait, bool* queueWoke)
{
	if (fChanged || fPollFDs.empty() || fPollFDs[0].fd != queueFD) {
		fPollFDs.clear();
		fPollFDs.push_back(pollfd{queueFD, POLLIN, 0});
		for (const Source& source : fSources)
			fPollFDs.push_back(pollfd{source.fd, source.events, 0});
		fChanged = false;
	}
	// Cleared first, so that a poll() that fails leaves no old events for Dispatch() to act on.
	for (pollfd& entry : fPollFDs)
		entry.revents = 0;
	int ready = poll(fPollFDs.data(), fPollFDs.size(), wait ? _Timeout() : 0);
	*queueWoke = ready > 0 && (fPollFDs[0].revents & POLLIN) != 0;
	return ready;
}

bool PollSet::Dispatch(const std::function<bool(const std::function<void()>&)>& call)
{
	// The sources as they were polled: a callback may change the set.
	std::vector<pollfd> woke;
	for (size_t i = 1; i < fPollFDs.size(); i++) {
		if (fPollFDs[i].revents != 0)
			woke.push_back(fPollFDs[i]);
	}
	for (const pollfd& entry : woke) {
		// A callback may remove sources, itself included: look each one up
		// again and call a copy.
		std::function<void(short)> callback;
		for (const Source& source : fSources) {
			if (source.fd == entry.fd)
				callback = source.callback;
		}
		if (!callback)
			continue;
		if (!call([&] { callback(entry.revents); }))
			return false;
		// A descriptor closed under the looper would wake every poll.
		if ((entry.revents & POLLNVAL) != 0)
			Remove(entry.fd);
	}

	if (fTimers.empty())
		return true;
	bigtime_t now = system_time();
	// Due timers leave fTimers before the first one runs, so a callback may call AddTimer()
	// without upsetting this walk. One it adds waits for the next Dispatch(), even if due at once.
	std::vector<std::function<void()>> due;
	for (auto timer = fTimers.begin(); timer != fTimers.end();) {
		if (timer->when <= now) {
			due.push_back(std::move(timer->callback));
			timer = fTimers.erase(timer);
		} else
			++timer;
	}
	for (std::function<void()>& callback : due) {
		if (!call(callback))
			return false;
	}
	return true;
}

} // namespace BPrivate
