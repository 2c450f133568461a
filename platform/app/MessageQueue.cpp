/*
 * Passes messages from posting threads to a looper, and gives BMessageQueue a locked view of those
 * waiting. Push appends a message and writes the eventfd if fSignaled was not yet set; the looper
 * then calls ClearSignal and pops until it gets NULL, which resets fSignaled. A recursive lock
 * guards the list and both flags. The queue owns what it holds until Pop or RemoveLocked hands it
 * out.
 */
#include "app/MessageQueue.h"

#include <Message.h>
#include <MessageQueue.h>

#include <Message.h>

#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace BPrivate {

MessageQueue::MessageQueue() : fEventFD(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), fSignaled(false), fClosed(false)
{}

MessageQueue::~MessageQueue()
{
	Close();
	if (fEventFD >= 0)
		close(fEventFD);
}

// On false the message still belongs to the caller.
bool MessageQueue::Push(BMessage* message)
{
	bool wake = false;
	{
		std::lock_guard<std::recursive_mutex> guard(fLock);
		if (fClosed || message == NULL)
			return false;
		fMessages.push_back(message);
		// Three pushes onto a drained queue make one write, as the second and third find the flag
		// set.
		if (!fSignaled) {
			fSignaled = true;
			wake = true;
		}
	}
	if (wake && fEventFD >= 0) {
		uint64_t one = 1;
		ssize_t written;
		do {
			written = write(fEventFD, &one, sizeof(one));
		} while (written < 0 && errno == EINTR);
	}
	return true;
}

bool MessageQueue::PushFromLoop(BMessage* message)
{
	std::lock_guard<std::recursive_mutex> guard(fLock);
	if (fClosed || message == NULL)
		return false;
	fMessages.push_back(message);
	return true;
}

BMessage* MessageQueue::Pop()
{
	std::lock_guard<std::recursive_mutex> guard(fLock);
	if (fMessages.empty()) {
		// Only this reset lets a later Push write the eventfd again, so a looper that polls before
		// it has seen NULL could sleep through new messages.
		fSignaled = false;
		return NULL;
	}
	BMessage* message = fMessages.front();
	fMessages.pop_front();
	return message;
}

void MessageQueue::ClearSignal()
{
	if (fEventFD < 0)
		return;
	uint64_t count;
	ssize_t result;
	do {
		// One read sets the counter back to zero, however many writes it held; on a zero counter
		// it fails at once instead of blocking. Were this done after draining, it could swallow
		// the wake-up of a message pushed in between.
		result = read(fEventFD, &count, sizeof(count));
	} while (result < 0 && errno == EINTR);
}

void MessageQueue::Close()
{
	std::deque<BMessage*> waiting;
	{
		std::lock_guard<std::recursive_mutex> guard(fLock);
		fClosed = true;
		waiting.swap(fMessages);
	}
	// Deleted outside the lock: a message's reply path may answer its
	// sender, which can post to this or another queue.
	for (BMessage* message : waiting)
		delete message;
}

bool MessageQueue::IsClosed() const
{
	std::lock_guard<std::recursive_mutex> guard(fLock);
	return fClosed;
}

int32 MessageQueue::CountMessages() const
{
	std::lock_guard<std::recursive_mutex> guard(fLock);
	return static_cast<int32>(fMessages.size());
}

BMessage* MessageQueue::FindLocked(uint32 what, int32 index) const
{
	if (index < 0)
		return NULL;
	for (BMessage* message : fMessages) {
		// The index goes down only on a match: for codes A, B, A, asking for A at index 1 skips
		// the first A and returns the last.
		if ((what == 0 || message->what == what) && index-- == 0)
			return message;
	}
	return NULL;
}

BMessage* MessageQueue::FindFirstLocked(std::initializer_list<uint32> codes) const
{
	// Age in the queue decides, not the order of the codes.
	for (BMessage* message : fMessages) {
		for (uint32 code : codes) {
			if (message->what == code)
				return message;
		}
	}
	return NULL;
}

bool MessageQueue::RemoveLocked(BMessage* message)
{
	auto found = std::find(fMessages.begin(), fMessages.end(), message);
	if (found == fMessages.end())
		return false;
	fMessages.erase(found);
	return true;
}

} // namespace BPrivate

int32 BMessageQueue::CountMessages() const
{
	return fQueue->CountMessages();
}

bool BMessageQueue::IsEmpty() const
{
	return CountMessages() == 0;
}

// The message stays in the queue, and the lock is released before the return, so a caller who goes
// on using the pointer should hold Lock() around both.
BMessage* BMessageQueue::FindMessage(int32 index) const
{
	fQueue->Lock();
	BMessage* message = fQueue->FindLocked(0, index);
	fQueue->Unlock();
	return message;
}

BMessage* BMessageQueue::FindMessage(uint32 what, int32 index) const
{
	fQueue->Lock();
	BMessage* message = fQueue->FindLocked(what, index);
	fQueue->Unlock();
	return message;
}

bool BMessageQueue::Lock()
{
	fQueue->Lock();
	return true;
}

void BMessageQueue::Unlock()
{
	fQueue->Unlock();
}
