#pragma once

#include "app/MessagePrivate.h"

#include <atomic>
#include <memory>

namespace BPrivate {

// Answers a message of this team by posting the reply to a messenger: the
// reply handler the sender named, or the application.
class LocalReplyPath : public ReplyPath {
public:
	LocalReplyPath(const BMessenger& replyTo);
	// The path of a message sent with that reply target; NULL when the
	// target is not valid, so such a message cannot be answered.
	static std::shared_ptr<ReplyPath> For(const BMessenger& replyTo);
	~LocalReplyPath() override;

	status_t Deliver(BMessage* reply, bigtime_t timeout) override;
	bool IsSourceWaiting() const override { return false; }
	bool IsRemote() const override { return false; }
	BMessenger ReturnAddress() const override { return fReplyTo; }

private:
	BMessenger fReplyTo;
	std::atomic<bool> fReplied;
};

} // namespace BPrivate
