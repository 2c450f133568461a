#pragma once

#include <SupportDefs.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace BPrivate {

// A descriptor closed with its owner.
class UniqueDescriptor {
public:
	explicit UniqueDescriptor(int fd = -1) : fFD(fd) {}
	~UniqueDescriptor() { Reset(); }
	UniqueDescriptor(const UniqueDescriptor&) = delete;
	UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

	int Get() const { return fFD; }
	void Reset(int fd = -1)
	{
		if (fFD >= 0)
			close(fFD);
		fFD = fd;
	}

private:
	int fFD;
};

// What a back end has for one window, handed over from the thread that
// reads the display to the window's own: the window's loop polls FD(),
// readable while anything waits. Push() is safe from any thread, Take()
// is the window's.
template <typename Event>
class EventQueue {
public:
	EventQueue() : fEventFD(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

	int FD() const { return fEventFD.Get(); }

	void Push(Event event)
	{
		std::lock_guard<std::mutex> lock(fLock);
		bool wake = fEvents.empty();
		fEvents.push_back(std::move(event));
		if (wake) {
			uint64_t one = 1;
			ssize_t written = write(fEventFD.Get(), &one, sizeof(one));
			(void)written;
		}
	}

	// Everything that waits, in the order it came; the descriptor is quiet
	// until the next Push().
	std::deque<Event> Take()
	{
		std::deque<Event> events;
		std::lock_guard<std::mutex> lock(fLock);
		uint64_t count;
		ssize_t read = ::read(fEventFD.Get(), &count, sizeof(count));
		(void)read;
		events.swap(fEvents);
		return events;
	}

private:
	std::mutex fLock;
	std::deque<Event> fEvents;
	UniqueDescriptor fEventFD;
};

} // namespace BPrivate
