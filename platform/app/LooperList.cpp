/*
 * Holds the process-wide table of live loopers and the LooperControl that each shares with those
 * who use it. Callers look a looper up under fLock, leave with a shared pointer to its control,
 * and lock or post through that without touching the looper. The destroyer marks the control dead,
 * removes the entry, deletes the looper and then calls MarkEnded(), in that order. Windows that
 * have left the table are remembered until they have ended.
 */
#include "app/LooperList.h"

#include <Message.h>
#include <OS.h>

#include "app/MessagePrivate.h"
#include "app/TokenSpace.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace BPrivate {

LooperControl::LooperControl(const char* name) : lock(name), dead(false), thread(-1), fEnded(false)
{}

status_t LooperControl::Lock(bigtime_t timeout)
{
	// Spares the wait when the looper is already going; the check after locking is the one that
	// decides.
	if (dead)
		return B_BAD_VALUE;
	status_t status = timeout == B_INFINITE_TIMEOUT ? (lock.Lock() ? B_OK : B_ERROR) : lock.LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	// The destroyer sets the mark while it holds the lock, so a waiter that
	// gets the lock after it sees the mark.
	if (dead) {
		lock.Unlock();
		return B_BAD_VALUE;
	}
	return B_OK;
}

void LooperControl::MarkEnded()
{
	// The flag is set under fEndLock, so a waiter either sees it or is already asleep and gets the
	// notification. Whoever comes later returns at once.
	std::lock_guard<std::mutex> guard(fEndLock);
	fEnded = true;
	fEndCondition.notify_all();
}

void LooperControl::WaitForEnd()
{
	std::unique_lock<std::mutex> guard(fEndLock);
	fEndCondition.wait(guard, [this] { return fEnded; });
}

bool LooperControl::WaitForEnd(bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(fEndLock);
	return fEndCondition.wait_for(guard, std::chrono::microseconds(timeout), [this] { return fEnded; });
}

bool LooperControl::HasEnded()
{
	std::lock_guard<std::mutex> guard(fEndLock);
	return fEnded;
}

LooperList& LooperList::Default()
{
	// Never destroyed: looper and timer threads may outlive static destruction.
	static LooperList* list = new LooperList;
	return *list;
}

void LooperList::Add(int32 token, BLooper* looper, std::shared_ptr<LooperControl> control)
{
	std::lock_guard<std::mutex> guard(fLock);
	fLoopers.push_back(Entry{token, looper, NULL, std::move(control)});
}

void LooperList::Remove(int32 token)
{
	// The control may die with the entry; it is released outside the lock,
	// since its queue's messages may answer their senders through this list.
	std::shared_ptr<LooperControl> control;
	std::vector<std::shared_ptr<LooperControl>> ended;
	// The guard has to stand after the two locals: they are destroyed in reverse order, so fLock
	// is free again before their references are dropped.
	std::lock_guard<std::mutex> guard(fLock);
	for (auto entry = fLoopers.begin(); entry != fLoopers.end(); ++entry) {
		if (entry->token == token) {
			if (entry->window != NULL)
				fEndingWindows.push_back(entry->control);
			control = std::move(entry->control);
			fLoopers.erase(entry);
			break;
		}
	}
	// Each removal also sweeps out windows that have ended since the last one, so the list does
	// not grow with every window closed.
	for (auto ending = fEndingWindows.begin(); ending != fEndingWindows.end();) {
		if ((*ending)->HasEnded()) {
			ended.push_back(std::move(*ending));
			ending = fEndingWindows.erase(ending);
		} else {
			++ending;
		}
	}
}

void LooperList::WaitForEndingWindows(bigtime_t timeout)
{
	std::vector<std::shared_ptr<LooperControl>> ending;
	{
		std::lock_guard<std::mutex> guard(fLock);
		// The list is taken out whole, so that fLock is not held during the waits and other
		// threads can use the table.
		ending.swap(fEndingWindows);
	}
	// One deadline serves all windows: with a timeout of 1000000 microseconds, if the first takes
	// 700000, the others share the remaining 300000.
	bigtime_t deadline = system_time() + timeout;
	for (const std::shared_ptr<LooperControl>& control : ending)
		control->WaitForEnd(std::max(bigtime_t(0), deadline - system_time()));
}

std::shared_ptr<LooperControl> LooperList::Find(int32 token, BLooper** looper) const
{
	std::lock_guard<std::mutex> guard(fLock);
	for (const Entry& entry : fLoopers) {
		if (entry.token == token) {
			if (looper != NULL)
				*looper = entry.looper;
			return entry.control;
		}
	}
	return NULL;
}

std::shared_ptr<LooperControl> LooperList::Find(const BLooper* looper, int32* token) const
{
	std::lock_guard<std::mutex> guard(fLock);
	for (const Entry& entry : fLoopers) {
		if (entry.looper == looper) {
			if (token != NULL)
				*token = entry.token;
			return entry.control;
		}
	}
	return NULL;
}

BLooper* LooperList::LooperForThread(thread_id thread) const
{
	std::lock_guard<std::mutex> guard(fLock);
	for (const Entry& entry : fLoopers) {
		if (entry.control->thread == thread && !entry.control->dead)
			return entry.looper;
	}
	return NULL;
}

std::vector<int32> LooperList::Tokens() const
{
	std::lock_guard<std::mutex> guard(fLock);
	std::vector<int32> tokens;
	for (const Entry& entry : fLoopers)
		tokens.push_back(entry.token);
	return tokens;
}

void LooperList::SetWindow(const BLooper* looper, BWindow* window)
{
	std::lock_guard<std::mutex> guard(fLock);
	for (Entry& entry : fLoopers) {
		if (entry.looper == looper)
			entry.window = window;
	}
}

int32 LooperList::CountWindows() const
{
	std::lock_guard<std::mutex> guard(fLock);
	int32 count = 0;
	for (const Entry& entry : fLoopers) {
		if (entry.window != NULL)
			count++;
	}
	return count;
}

BWindow* LooperList::WindowAt(int32 index) const
{
	std::lock_guard<std::mutex> guard(fLock);
	for (const Entry& entry : fLoopers) {
		// The index counts windows only, as it is decremented just for entries that have one. With
		// a plain looper followed by two windows, index 1 gives the second window.
		if (entry.window != NULL && index-- == 0)
			return entry.window;
	}
	return NULL;
}

std::vector<int32> LooperList::WindowTokens() const
{
	std::lock_guard<std::mutex> guard(fLock);
	std::vector<int32> tokens;
	for (const Entry& entry : fLoopers) {
		if (entry.window != NULL)
			tokens.push_back(entry.token);
	}
	return tokens;
}

status_t LooperList::Post(
	int32 looperToken, int32 handlerToken, const BMessage* message, std::shared_ptr<ReplyPath> path, bool isReply)
{
	if (message == NULL)
		return B_BAD_VALUE;
	std::shared_ptr<LooperControl> control = Find(looperToken);
	if (control == NULL || control->dead)
		return B_BAD_PORT_ID;
	// Negative tokens such as B_QUIT_LOOP_TOKEN stand for no registered handler, so there is
	// nothing to look up; the looper interprets them itself.
	if (handlerToken >= 0 && !TokenSpace::Default().Belongs(handlerToken, looperToken))
		return B_BAD_HANDLER;

	// The caller keeps its message, which may lie on the stack. Target, reply path and flags are
	// set on the copy before it is pushed, because the looper may take it at once.
	BMessage* copy = new (std::nothrow) BMessage(*message);
	if (copy == NULL)
		return B_NO_MEMORY;
	MessageAccess::SetTarget(copy, handlerToken);
	MessageAccess::SetReplyPath(copy, std::move(path));
	MessageAccess::SetDelivered(copy, false);
	MessageAccess::SetIsReply(copy, isReply);
	// The queue can have been closed since Find(). A refused copy still belongs to this method.
	if (!control->queue.Push(copy)) {
		delete copy;
		return B_BAD_PORT_ID;
	}
	return B_OK;
}

} // namespace BPrivate
