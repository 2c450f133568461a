#pragma once

#include "app/MessagePrivate.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace BPrivate {

// Where a sender in this team waits for its reply. The path that the
// message carries fills it; the sender only ever holds the slot, so the path
// dies with the last copy of the message and then answers B_NO_REPLY.
class ReplySlot {
public:
	ReplySlot();
	~ReplySlot();

	// B_OK with the reply moved into *reply, or B_TIMED_OUT; a reply that
	// comes after the time-out is dropped.
	status_t Wait(BMessage* reply, bigtime_t timeout);

	// B_DUPLICATE_REPLY for a second reply, B_BAD_PORT_ID when the sender
	// no longer waits.
	status_t Fill(BMessage* reply);
	bool IsFilled() const;

private:
	mutable std::mutex fLock;
	std::condition_variable fCondition;
	BMessage* fReply;
	bool fFilled;
	bool fAbandoned;
};

class SlotReplyPath : public ReplyPath {
public:
	SlotReplyPath(std::shared_ptr<ReplySlot> slot);
	~SlotReplyPath() override;

	status_t Deliver(BMessage* reply, bigtime_t timeout) override;
	bool IsSourceWaiting() const override { return !fSlot->IsFilled(); }
	bool IsRemote() const override { return false; }
	BMessenger ReturnAddress() const override { return BMessenger(); }

private:
	std::shared_ptr<ReplySlot> fSlot;
};

} // namespace BPrivate
