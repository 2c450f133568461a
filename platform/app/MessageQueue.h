#pragma once

#include <SupportDefs.h>

#include <deque>
#include <initializer_list>
#include <mutex>

class BMessage;

namespace BPrivate {

// A looper's queue. Its eventfd is readable while messages may be waiting,
// so the looper's poll() wakes for the queue as for any other descriptor.
// The descriptor is written only when the queue goes from drained to not,
// so a burst of posts costs one wake-up.
class MessageQueue {
public:
	MessageQueue();
	~MessageQueue();

	status_t InitCheck() const { return fEventFD >= 0 ? status_t(B_OK) : status_t(B_NO_MORE_FDS); }
	int EventFD() const { return fEventFD; }

	// Takes the message on success; refuses it (false) once closed.
	bool Push(BMessage* message);
	// For the looper's own thread, which drains the queue before it polls
	// again and so needs no wake-up.
	bool PushFromLoop(BMessage* message);
	// The oldest message, or NULL when the queue is drained.
	BMessage* Pop();
	// Consumes the wake-up; called before draining, never after.
	void ClearSignal();

	// Refuses further messages and deletes the waiting ones.
	void Close();
	bool IsClosed() const;
	int32 CountMessages() const;

	// What BMessageQueue shows: the index-th waiting message, of any code
	// when what is 0; the caller holds the queue's lock.
	BMessage* FindLocked(uint32 what, int32 index) const;
	// The oldest waiting message of one of the codes, or NULL; the caller
	// holds the queue's lock.
	BMessage* FindFirstLocked(std::initializer_list<uint32> codes) const;
	// Takes a waiting message out, which the caller then deletes; the
	// caller holds the queue's lock.
	bool RemoveLocked(BMessage* message);
	void Lock() const { fLock.lock(); }
	void Unlock() const { fLock.unlock(); }

private:
	MessageQueue(const MessageQueue&) = delete;
	MessageQueue& operator=(const MessageQueue&) = delete;

	// Recursive: a BMessageQueue user looks messages up while holding it.
	mutable std::recursive_mutex fLock;
	std::deque<BMessage*> fMessages;
	int fEventFD;
	bool fSignaled;
	bool fClosed;
};

} // namespace BPrivate
