/*
 * Hands one reply from the receiver to a sender waiting in the same team. The sender blocks in
 * Wait while SlotReplyPath copies the reply and gives the copy to Fill, which owns it from then on
 * whatever it returns. Under fLock, fFilled lets in one reply only, and fAbandoned, set by a Wait
 * that timed out, makes Fill delete a late one.
 */
#include "app/ReplySlot.h"

#include <AppDefs.h>

#include <chrono>
#include <new>

namespace BPrivate {

ReplySlot::ReplySlot() : fReply(NULL), fFilled(false), fAbandoned(false)
{}

ReplySlot::~ReplySlot()
{
	delete fReply;
}

status_t ReplySlot::Wait(BMessage* reply, bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(fLock);
	auto filled = [this] { return fFilled; };
	if (timeout == B_INFINITE_TIMEOUT)
		fCondition.wait(guard, filled);
	else if (!fCondition.wait_for(guard, std::chrono::microseconds(timeout > 0 ? timeout : 0), filled)) {
		fAbandoned = true;
		return B_TIMED_OUT;
	}
	// Filled yet empty: ~SlotReplyPath had no memory for its B_NO_REPLY and filled the slot with
	// NULL, so that the sender wakes all the same.
	if (fReply == NULL)
		return B_NO_MEMORY;
	if (reply != NULL) {
		*reply = *fReply;
		MessageAccess::SetIsReply(reply, true);
	}
	delete fReply;
	fReply = NULL;
	return B_OK;
}

status_t ReplySlot::Fill(BMessage* reply)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fFilled) {
		delete reply;
		return B_DUPLICATE_REPLY;
	}
	fFilled = true;
	if (fAbandoned) {
		delete reply;
		return B_BAD_PORT_ID;
	}
	fReply = reply;
	fCondition.notify_all();
	return B_OK;
}

bool ReplySlot::IsFilled() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fFilled;
}

SlotReplyPath::SlotReplyPath(std::shared_ptr<ReplySlot> slot) : fSlot(std::move(slot))
{}

SlotReplyPath::~SlotReplyPath()
{
	// The receiver is done with every copy of the message and never answered.
	if (!fSlot->IsFilled()) {
		BMessage* noReply = new (std::nothrow) BMessage(B_NO_REPLY);
		if (noReply != NULL)
			MessageAccess::SetIsReply(noReply, true);
		fSlot->Fill(noReply);
	}
}

status_t SlotReplyPath::Deliver(BMessage* reply, bigtime_t)
{
	if (reply == NULL)
		return B_BAD_VALUE;
	// This only saves a needless copy; between two replies that both get past it, Fill decides
	// under the lock.
	if (fSlot->IsFilled())
		return B_DUPLICATE_REPLY;
	BMessage* copy = new (std::nothrow) BMessage(*reply);
	if (copy == NULL)
		return B_NO_MEMORY;
	// A reply to a waiting sender cannot itself be answered.
	MessageAccess::SetReplyPath(copy, NULL);
	MessageAccess::SetIsReply(copy, true);
	MessageAccess::SetDelivered(copy, true);
	return fSlot->Fill(copy);
}

} // namespace BPrivate
