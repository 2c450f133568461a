/*
 * Sends repeated messages for the runners of the process from one detached thread. Add stores an
 * entry under a token and puts its next time into fSchedule; _Run sleeps until the earliest time,
 * books the following one and sends the message without the lock. fLock guards the entries, the
 * schedule and the flags. fWakeUp tells the thread that the schedule changed, while fSent tells
 * Remove and the destructor that a send or the thread itself is over.
 */
#include "app/TimerThread.h"

#include <OS.h>

#include "app/MessagePrivate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Shorter intervals would only flood the target's queue.
constexpr bigtime_t kMinimumInterval = 1000;
// How long exit waits for the thread to finish a send in progress.
constexpr bigtime_t kEndTimeout = 1000000;

std::atomic<bool> sTimerGone(false);

} // namespace

TimerThread* TimerThread::Default()
{
	static TimerThread timer;
	if (sTimerGone)
		return NULL;
	return &timer;
}

TimerThread::TimerThread()
	: fNextToken(1), fSending(-1), fStarted(false), fQuitting(false), fEnded(false), fTeam(getpid())
{}

TimerThread::~TimerThread()
{
	sTimerGone = true;
	std::unique_lock<std::mutex> guard(fLock);
	fQuitting = true;
	fEntries.clear();
	fSchedule.clear();
	// A forked child has the object but not the thread.
	if (!fStarted || getpid() != fTeam)
		return;
	fWakeUp.notify_all();
	fSent.wait_for(guard, std::chrono::microseconds(kEndTimeout), [this] { return fEnded; });
}

// Needs fLock held. The new thread waits for that lock in _Run, so it first looks at the schedule
// once Add has filled it in.
status_t TimerThread::_StartLocked()
{
	if (fStarted)
		return B_OK;
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	pthread_t thread;
	int error = pthread_create(&thread, &attributes, _ThreadEntry, this);
	pthread_attr_destroy(&attributes);
	if (error != 0)
		return B_NO_MORE_THREADS;
	fStarted = true;
	return B_OK;
}

int32 TimerThread::Add(
	const BMessenger& target, const BMessage& message, bigtime_t interval, int32 count, const BMessenger& replyTo)
{
	if (interval <= 0 || count == 0 || !target.IsValid())
		return B_BAD_VALUE;
	interval = std::max(interval, kMinimumInterval);

	std::shared_ptr<Entry> entry = std::make_shared<Entry>();
	entry->target = target;
	entry->message = message;
	// A runner's copies are new messages, never answers to the original's sender.
	MessageAccess::SetReplyPath(&entry->message, NULL);
	entry->replyTo = replyTo;
	entry->interval = interval;
	entry->count = count < 0 ? -1 : count;
	bigtime_t next = system_time() + interval;

	std::lock_guard<std::mutex> guard(fLock);
	if (fQuitting)
		return B_NO_INIT;
	status_t status = _StartLocked();
	if (status != B_OK)
		return status;
	int32 token = fNextToken++;
	fEntries[token] = entry;
	_Schedule(token, *entry, next);
	fWakeUp.notify_all();
	return token;
}

void TimerThread::_Schedule(int32 token, Entry& entry, bigtime_t next)
{
	// Must match the pair in fSchedule, by which _Unschedule finds it; the token there keeps
	// runners due at the same moment apart.
	entry.next = next;
	fSchedule.emplace(next, token);
}

void TimerThread::_Unschedule(int32 token, const Entry& entry)
{
	fSchedule.erase(std::make_pair(entry.next, token));
}

void TimerThread::Remove(int32 token)
{
	std::unique_lock<std::mutex> guard(fLock);
	auto found = fEntries.find(token);
	if (found != fEntries.end()) {
		_Unschedule(token, *found->second);
		fEntries.erase(found);
	}
	// Waits even when no entry was found: a runner's entry is erased before its last send goes
	// out. The caller must not hold a lock that this send needs.
	fSent.wait(guard, [this, token] { return fSending != token || fEnded; });
}

status_t TimerThread::SetInterval(int32 token, bigtime_t interval)
{
	if (interval <= 0)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fEntries.find(token);
	if (found == fEntries.end())
		return B_BAD_VALUE;
	Entry& entry = *found->second;
	entry.interval = std::max(interval, kMinimumInterval);
	// Comes before _Schedule, which overwrites the old time. The wait begins anew: a change to 5
	// seconds after 8 of 10 have passed fires 5 seconds from now.
	_Unschedule(token, entry);
	_Schedule(token, entry, system_time() + entry.interval);
	fWakeUp.notify_all();
	return B_OK;
}

status_t TimerThread::SetCount(int32 token, int32 count)
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fEntries.find(token);
	if (found == fEntries.end())
		return B_BAD_VALUE;
	// Ends the runner like Remove, but without waiting for a send in progress.
	if (count == 0) {
		_Unschedule(token, *found->second);
		fEntries.erase(found);
	} else
		found->second->count = count < 0 ? -1 : count;
	return B_OK;
}

status_t TimerThread::GetInfo(int32 token, bigtime_t* interval, int32* count) const
{
	std::lock_guard<std::mutex> guard(fLock);
	auto found = fEntries.find(token);
	if (found == fEntries.end())
		return B_BAD_VALUE;
	if (interval != NULL)
		*interval = found->second->interval;
	if (count != NULL)
		*count = found->second->count;
	return B_OK;
}

void* TimerThread::_ThreadEntry(void* timer)
{
	pthread_setname_np(pthread_self(), "message runner");
	static_cast<TimerThread*>(timer)->_Run();
	return NULL;
}

void TimerThread::_Run()
{
	std::unique_lock<std::mutex> guard(fLock);
	while (!fQuitting) {
		if (fSchedule.empty()) {
			fWakeUp.wait(guard);
			continue;
		}
		auto [when, dueToken] = *fSchedule.begin();
		bigtime_t now = system_time();
		if (when > now) {
			fWakeUp.wait_for(guard, std::chrono::microseconds(when - now));
			continue;
		}
		fSchedule.erase(fSchedule.begin());
		auto found = fEntries.find(dueToken);
		if (found == fEntries.end())
			continue;
		// A second reference, as Remove may erase the entry during the send.
		std::shared_ptr<Entry> due = found->second;
		// A count of 1 drops to 0 and erases the entry before its last send; -1 is never counted
		// down.
		if (due->count > 0 && --due->count == 0) {
			fEntries.erase(found);
		} else {
			// Keeps the cadence, but a runner that fell behind does not burst.
			bigtime_t next = due->next + due->interval;
			// Due at 5000000 with an interval of 1000000: at 5200000 the next is 6000000, at
			// 7500000 it is 8500000, skipping the missed ones.
			_Schedule(dueToken, *due, next > now ? next : now + due->interval);
		}

		// Sent without the lock; Remove() waits for this send to finish.
		fSending = dueToken;
		// fSending is set before this, or Remove could return just ahead of the send.
		guard.unlock();
		due->target.SendMessage(&due->message, due->replyTo);
		guard.lock();
		fSending = -1;
		fSent.notify_all();
	}
	fEnded = true;
	fSent.notify_all();
}

} // namespace BPrivate
