#pragma once

#include <SupportDefs.h>

class BMessage;

namespace BPrivate {
class MessageQueue;
}

// The messages waiting in a looper's queue, as BLooper::MessageQueue()
// shows them. Only the looper takes messages out; a message found here stays
// in the queue, and its pointer stays valid, while the queue is locked.
class B_EXPORT BMessageQueue {
public:
	int32 CountMessages() const;
	bool IsEmpty() const;
	// The message at that place from the oldest, or NULL.
	BMessage* FindMessage(int32 index) const;
	// The index-th waiting message with that code, or NULL.
	BMessage* FindMessage(uint32 what, int32 index = 0) const;

	bool Lock();
	void Unlock();

private:
	friend class BLooper;
	explicit BMessageQueue(BPrivate::MessageQueue* queue) : fQueue(queue) {}
	BMessageQueue(const BMessageQueue&) = delete;
	BMessageQueue& operator=(const BMessageQueue&) = delete;

	BPrivate::MessageQueue* fQueue;
};
