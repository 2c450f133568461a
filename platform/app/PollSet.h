#pragma once

#include <OS.h>

#include <functional>
#include <poll.h>
#include <vector>

namespace BPrivate {

// What a looper's thread waits on beside its queue: descriptors, each with
// what it calls back when one wakes, and timers, each called back once when
// it is due. Changed only on the looper's thread or before the looper runs;
// the caller keeps owning the descriptors.
class PollSet {
public:
	PollSet();

	// B_NAME_IN_USE for a descriptor watched already.
	status_t Add(int fd, short events, std::function<void(short revents)> callback);
	status_t Remove(int fd);
	status_t AddTimer(bigtime_t when, std::function<void()> callback);

	// Waits for the queue's descriptor and the sources until the first timer
	// is due, or not at all without wait. The result of poll(); *queueWoke
	// tells whether the queue's descriptor was ready.
	int Wait(int queueFD, bool wait, bool* queueWoke);
	// Calls back, through call, every source that woke in the last Wait()
	// and then every timer due. A source closed under the set is removed.
	// call runs one callback (the looper locks itself around it) and
	// answers false when the loop ends there: then nothing more is called,
	// and Dispatch() answers false.
	bool Dispatch(const std::function<bool(const std::function<void()>&)>& call);

private:
	struct Source {
		int fd;
		short events;
		std::function<void(short)> callback;
	};
	struct Timer {
		bigtime_t when;
		std::function<void()> callback;
	};

	// Milliseconds for poll() until the first timer, -1 without one.
	int _Timeout() const;

	std::vector<Source> fSources;
	std::vector<Timer> fTimers;
	// What poll() is given: the queue's descriptor, then the sources'.
	std::vector<pollfd> fPollFDs;
	bool fChanged;
};

} // namespace BPrivate
