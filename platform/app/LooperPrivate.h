#pragma once

#include <Looper.h>

#include "app/LooperList.h"

namespace BPrivate {

// What the rest of the platform may do to a looper: the interface kit marks
// windows and watches their display connections, the looper's Port watches
// its socket and connections. Poll sources are added from the looper's
// thread or before Run(); their callbacks run on that thread with the looper
// locked. The caller keeps owning the descriptor.
struct LooperAccess {
	static status_t AddPollSource(BLooper* looper, int fd, short events, std::function<void(short revents)> callback)
	{
		return looper->_AddPollSource(fd, events, std::move(callback));
	}
	static status_t RemovePollSource(BLooper* looper, int fd) { return looper->_RemovePollSource(fd); }
	// Calls back once, on the looper's thread with the looper locked, at
	// the system_time() given or soon after; added like a poll source.
	static status_t AddPollTimer(BLooper* looper, bigtime_t when, std::function<void()> callback)
	{
		return looper->_AddPollTimer(when, std::move(callback));
	}
	// What the looper's thread does first, before any message: no virtual
	// call, so a thread started in a base class's constructor cannot meet a
	// derived class half made.
	static void SetStartHook(BLooper* looper, std::function<void()> hook)
	{
		looper->fControl->onStart = std::move(hook);
	}
	static void SetWaitHook(BLooper* looper, std::function<void()> hook)
	{
		looper->fControl->beforeWait = std::move(hook);
	}
	static void SetWindow(BLooper* looper, BWindow* window) { LooperList::Default().SetWindow(looper, window); }
	static int32 Token(const BLooper* looper) { return looper->_LooperToken(); }
	static MessageQueue& Queue(BLooper* looper) { return looper->fControl->queue; }
	static int32 PortCapacity(const BLooper* looper) { return looper->fControl->portCapacity; }
};

} // namespace BPrivate
