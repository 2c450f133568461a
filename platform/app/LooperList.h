#pragma once

#include <Locker.h>
#include <Looper.h>
#include <OS.h>

#include "app/MessageQueue.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class BLooper;
class BMessage;
class BWindow;

namespace BPrivate {

class ReplyPath;

// The target of the message that tells a loop to end: no handler has it, so
// no message from outside can pass for it.
enum { B_QUIT_LOOP_TOKEN = -100 };
#define B_QUIT_LOOP_MESSAGE '_QIT'

// What of a looper may outlive it: its lock, its queue and the news of its
// end. Whoever found the looper in the list holds this, so a lock or a post
// that races the looper's deletion fails instead of touching freed memory.
struct B_PRIVATE_EXPORT LooperControl {
	LooperControl(const char* name);

	// B_BAD_VALUE once the looper is gone or going.
	status_t Lock(bigtime_t timeout);
	void MarkEnded();
	void WaitForEnd();
	// False when the looper had not ended by then.
	bool WaitForEnd(bigtime_t timeout);
	bool HasEnded();

	BLocker lock;
	MessageQueue queue;
	std::atomic<bool> dead;
	std::atomic<thread_id> thread;
	// Messages the queue holds before the port stops reading from other
	// teams (the constructor's portCapacity); set before Run().
	int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY;
	// Called by the looper's own thread before it takes any message, with
	// the looper locked; set before Run().
	std::function<void()> onStart;
	// Called by the looper's own thread, locked, each time before it waits:
	// what another library read and kept in a queue of its own wakes no
	// poll; set before Run().
	std::function<void()> beforeWait;

private:
	std::mutex fEndLock;
	std::condition_variable fEndCondition;
	bool fEnded;
};

// The process-wide table of live loopers, by token, in the order they were
// made. A looper leaves it before it is destroyed.
class B_PRIVATE_EXPORT LooperList {
public:
	static LooperList& Default();

	void Add(int32 token, BLooper* looper, std::shared_ptr<LooperControl> control);
	void Remove(int32 token);

	std::shared_ptr<LooperControl> Find(int32 token, BLooper** looper = NULL) const;
	std::shared_ptr<LooperControl> Find(const BLooper* looper, int32* token = NULL) const;
	BLooper* LooperForThread(thread_id thread) const;
	std::vector<int32> Tokens() const;

	// Windows are marked by the interface kit.
	void SetWindow(const BLooper* looper, BWindow* window);
	int32 CountWindows() const;
	BWindow* WindowAt(int32 index) const;
	std::vector<int32> WindowTokens() const;
	// Waits, at most that long, for the windows that have left the table to
	// be destroyed: a window that quit by itself may still be saving its
	// state while the application ends.
	void WaitForEndingWindows(bigtime_t timeout);

	// Queues a copy of the message for a handler of a looper of this team.
	// B_BAD_PORT_ID when the looper is gone, B_BAD_HANDLER when the handler
	// is gone or no longer belongs to it.
	status_t Post(int32 looperToken, int32 handlerToken, const BMessage* message, std::shared_ptr<ReplyPath> path,
		bool isReply = false);

private:
	LooperList() = default;

	struct Entry {
		int32 token;
		BLooper* looper;
		BWindow* window;
		std::shared_ptr<LooperControl> control;
	};

	mutable std::mutex fLock;
	std::vector<Entry> fLoopers;
	// Windows removed from the table whose destruction may not be over.
	std::vector<std::shared_ptr<LooperControl>> fEndingWindows;
};

} // namespace BPrivate
