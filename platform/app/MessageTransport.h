#pragma once

#include <OS.h>

#include <vector>

class BMessage;
class BMessenger;

namespace BPrivate {

struct FrameHeader;

// Builds a whole frame with the message flattened as its body (none for a
// bare status): B_BAD_VALUE when the message cannot be flattened within the
// bound.
B_PRIVATE_EXPORT status_t BuildFrame(const FrameHeader& header, const BMessage* message, std::vector<char>* out);

// Messages to loopers of other teams, each as one frame on the wire
// (ipc/Transport.h), taken in on the other side by the looper's Port.
// BMessenger uses this for every target that is not in this team.
//
// Replies: a request that waits for its reply gets it on the connection it
// was sent on. A message sent without waiting names a reply messenger (the
// reply handler, or the sender's application), and its replies travel as
// ordinary messages to that messenger's port.
//
// All of it is safe to call from any thread.
class MessageTransport {
public:
	// Sends a copy of the message to a looper of another team and returns
	// once it is written, without waiting for it to be handled. A handler
	// token of B_PREFERRED_TOKEN addresses the looper's preferred handler,
	// B_NULL_TOKEN the looper itself. replyTo (may be invalid) is where the
	// receiver's replies go and what its ReturnAddress() tells.
	//
	// B_OK; B_BAD_VALUE for a message that cannot be flattened; the errors
	// of Transport::Send(). A handler token that is gone on the other side
	// is found there: the message is dropped.
	static status_t Send(team_id team, int32 looperToken, int32 handlerToken, const BMessage* message,
		const BMessenger& replyTo, bigtime_t timeout = B_INFINITE_TIMEOUT);

	// Sends a copy of the message and waits for the reply. deliveryTimeout
	// bounds the connect and the write, replyTimeout the wait for the reply
	// after that. B_OK with the reply in *reply (a B_NO_REPLY message when
	// the receiver let the request go unanswered); B_BAD_HANDLER when the
	// handler token is gone on the other side; the errors of Send() and
	// Transport::SendRequest().
	static status_t SendRequest(team_id team, int32 looperToken, int32 handlerToken, const BMessage* message,
		BMessage* reply, bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT, bigtime_t replyTimeout = B_INFINITE_TIMEOUT);
};

// Requests to one messenger's target without waiting for each reply before
// the next (Transport::SendRequests): (*statuses)[i] and (*replies)[i] answer
// requests[i]. B_TIMED_OUT for a request unanswered by the deadline (an
// absolute system_time()), B_BAD_VALUE for a reply longer than maxReplySize,
// which is never unflattened, and the errors of SendRequest(). A target in
// this team gets them one by one.
B_PRIVATE_EXPORT void send_requests(const BMessenger& target, const std::vector<BMessage>& requests,
	std::vector<BMessage>* replies, std::vector<status_t>* statuses, bigtime_t deadline, size_t maxReplySize);

// Posts a reply to a messenger in this team or another, marked as a reply,
// without a way to answer it in turn.
status_t send_reply_message(const BMessenger& to, const BMessage* reply, bigtime_t timeout);

} // namespace BPrivate
