#pragma once

#include <Message.h>
#include <Messenger.h>

#include <memory>
#include <vector>

namespace BPrivate {

// Handler tokens: a message for B_NULL_TOKEN goes to the looper itself,
// one for B_PREFERRED_TOKEN to the looper's preferred handler.
enum { B_NULL_TOKEN = -1, B_PREFERRED_TOKEN = -2 };

// How a delivered message is answered. Copies of a message share their path;
// a path whose sender waits and that dies unanswered sends B_NO_REPLY.
class B_PRIVATE_EXPORT ReplyPath {
public:
	virtual ~ReplyPath();

	// B_DUPLICATE_REPLY for a second reply on a path that takes one.
	virtual status_t Deliver(BMessage* reply, bigtime_t timeout) = 0;
	virtual bool IsSourceWaiting() const = 0;
	virtual bool IsRemote() const = 0;
	virtual BMessenger ReturnAddress() const = 0;
};

// The state of a message that only the platform sets.
struct B_PRIVATE_EXPORT MessageAccess {
	static void SetReplyPath(BMessage* message, std::shared_ptr<ReplyPath> path);
	static std::shared_ptr<ReplyPath> GetReplyPath(const BMessage* message);

	static void SetTarget(BMessage* message, int32 handlerToken);
	static int32 Target(const BMessage* message);

	static void SetDelivered(BMessage* message, bool delivered);
	static void SetIsReply(BMessage* message, bool isReply);
	static void SetDropped(BMessage* message, BPoint dropPoint, BPoint offset);
};

// The message's flattened form: B_BAD_VALUE for one past
// B_MESSAGE_MAX_FLATTENED_SIZE, which nothing would read back, B_NO_MEMORY
// when there is no room for it.
B_PRIVATE_EXPORT status_t flatten_message(const BMessage& message, std::vector<char>* bytes);

} // namespace BPrivate
