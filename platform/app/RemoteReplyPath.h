#pragma once

#include "app/MessagePrivate.h"

#include <atomic>
#include <memory>

namespace BPrivate {

class Connection;

// How a message from another team is answered. A sender that waits gets its
// reply on the connection its request came by, with the request's channel;
// the last copy of an unanswered request sends B_NO_REPLY there, so the
// sender never waits past the receiver. Other replies go as messages to the
// sender's reply messenger.
class RemoteReplyPath : public ReplyPath {
public:
	// connection is NULL unless the sender waits.
	RemoteReplyPath(std::shared_ptr<Connection> connection, uint64 channel, const BMessenger& returnAddress);
	~RemoteReplyPath() override;

	status_t Deliver(BMessage* reply, bigtime_t timeout) override;
	bool IsSourceWaiting() const override { return fConnection != NULL && !fReplied; }
	bool IsRemote() const override { return true; }
	BMessenger ReturnAddress() const override { return fReturnAddress; }

	// Answers a waiting sender with a bare status (the request was not
	// delivered), instead of B_NO_REPLY later.
	void Refuse(status_t status);

private:
	std::shared_ptr<Connection> fConnection;
	uint64 fChannel;
	BMessenger fReturnAddress;
	std::atomic<bool> fReplied;
};

} // namespace BPrivate
