/*
 * Carries messages and replies to loopers, most of them in other teams. A message is flattened
 * behind a FrameHeader into one frame, which Transport delivers; the header tells whether it is a
 * reply, wants one, or names a messenger to reply to. Requests carry a channel number, and the
 * bytes that come back for it are unflattened into the caller's reply. Replies and batches for a
 * local target skip the frames and go through LooperList or BMessenger.
 */
#include "app/MessageTransport.h"

#include <Errors.h>
#include <Message.h>
#include <Messenger.h>

#include "app/LooperList.h"
#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"
#include "ipc/Frame.h"
#include "ipc/Transport.h"

namespace BPrivate {

// A frame holds any message that can be flattened, and no more.
static_assert(kFrameMaxBody == B_MESSAGE_MAX_FLATTENED_SIZE);

namespace {

status_t send_frame(
	team_id team, int32 looperToken, const FrameHeader& header, const BMessage* message, bigtime_t timeout)
{
	// Tested before the message is flattened, so a bad target costs no work.
	if (team < 0 || looperToken < 0)
		return B_BAD_PORT_ID;
	std::vector<char> frame;
	status_t status = BuildFrame(header, message, &frame);
	if (status != B_OK)
		return status;
	return Transport::Send(team, looperToken, frame, timeout);
}

// How many requests may wait for their replies at once: their frames and
// their replies fit the sockets' buffers on both sides.
constexpr size_t kPipelineWindow = 64;

// Unflatten rebuilds only what the flattened form holds; the reply path and the delivered mark are
// no part of it and are set here.
void mark_reply(BMessage* reply)
{
	MessageAccess::SetReplyPath(reply, NULL);
	MessageAccess::SetIsReply(reply, true);
	MessageAccess::SetDelivered(reply, true);
}

void set_reply_to(FrameHeader* header, const BMessenger& replyTo)
{
	// Without a usable messenger the flag stays off, and the reply fields mean nothing.
	if (replyTo.Team() < 0 || MessengerAccess::LooperToken(replyTo) < 0)
		return;
	header->flags |= B_FRAME_HAS_REPLY_TO;
	header->replyTeam = replyTo.Team();
	header->replyLooper = MessengerAccess::LooperToken(replyTo);
	header->replyHandler = MessengerAccess::HandlerToken(replyTo);
}

} // namespace

// Only a status-only frame may come without a message. The other BuildFrame makes the frame for a
// body of the given size, then Flatten fills in the body right behind the prefix.
status_t BuildFrame(const FrameHeader& header, const BMessage* message, std::vector<char>* out)
{
	if (out == NULL || (message == NULL && (header.flags & B_FRAME_STATUS_ONLY) == 0))
		return B_BAD_VALUE;
	ssize_t bodySize = message != NULL ? message->FlattenedSize() : 0;
	// The sign is tested first, as a negative error code cast to size_t would look like a huge
	// size.
	if (bodySize < 0 || size_t(bodySize) > B_MESSAGE_MAX_FLATTENED_SIZE)
		return B_BAD_VALUE;
	status_t status = BuildFrame(header, size_t(bodySize), out);
	if (status != B_OK || message == NULL)
		return status;
	return message->Flatten(out->data() + kFramePrefixSize, bodySize);
}

status_t send_reply_message(const BMessenger& to, const BMessage* reply, bigtime_t timeout)
{
	if (reply == NULL)
		return B_BAD_VALUE;
	int32 looperToken = MessengerAccess::LooperToken(to);
	int32 handlerToken = MessengerAccess::HandlerToken(to);
	if (to.IsTargetLocal())
		return LooperList::Default().Post(looperToken, handlerToken, reply, NULL, true);
	FrameHeader header;
	header.flags = B_FRAME_IS_REPLY;
	header.looperToken = looperToken;
	header.handlerToken = handlerToken;
	return send_frame(to.Team(), looperToken, header, reply, timeout);
}

status_t MessageTransport::Send(team_id team, int32 looperToken, int32 handlerToken, const BMessage* message,
	const BMessenger& replyTo, bigtime_t timeout)
{
	if (message == NULL)
		return B_BAD_VALUE;
	FrameHeader header;
	header.looperToken = looperToken;
	header.handlerToken = handlerToken;
	set_reply_to(&header, replyTo);
	return send_frame(team, looperToken, header, message, timeout);
}

status_t MessageTransport::SendRequest(team_id team, int32 looperToken, int32 handlerToken, const BMessage* message,
	BMessage* reply, bigtime_t deliveryTimeout, bigtime_t replyTimeout)
{
	if (message == NULL || reply == NULL)
		return B_BAD_VALUE;
	if (team < 0 || looperToken < 0)
		return B_BAD_PORT_ID;

	FrameHeader header;
	header.flags = B_FRAME_WANTS_REPLY;
	header.looperToken = looperToken;
	header.handlerToken = handlerToken;
	header.channel = Transport::NextChannel();
	std::vector<char> frame;
	status_t status = BuildFrame(header, message, &frame);
	if (status != B_OK)
		return status;

	// The lambda writes through the caller's pointer, so reply must stay alive until this call
	// returns. A body that does not unflatten makes the lambda return that error, and the reply is
	// not marked.
	return Transport::SendRequest(team, looperToken, frame, header.channel, deliveryTimeout, replyTimeout,
		[reply](const char* body, size_t bodySize) {
			status_t unflattened = reply->Unflatten(body, bodySize);
			if (unflattened == B_OK)
				mark_reply(reply);
			return unflattened;
		});
}

void send_requests(const BMessenger& target, const std::vector<BMessage>& requests, std::vector<BMessage>* replies,
	std::vector<status_t>* statuses, bigtime_t deadline, size_t maxReplySize)
{
	size_t count = requests.size();
	replies->assign(count, BMessage());
	// Whatever gets no answer before the deadline keeps this status.
	statuses->assign(count, B_TIMED_OUT);
	if (count == 0)
		return;
	if (target.IsTargetLocal() || !target.IsValid()) {
		for (size_t i = 0; i < count; i++) {
			// One deadline covers the whole batch: if the first request uses 400 of 1000
			// microseconds, the second gets the 600 left, both for delivery and for its reply.
			bigtime_t left = deadline - system_time();
			if (left <= 0)
				return;
			(*statuses)[i] = target.SendMessage(const_cast<BMessage*>(&requests[i]), &(*replies)[i], left, left);
		}
		return;
	}

	int32 looperToken = MessengerAccess::LooperToken(target);
	std::vector<std::vector<char>> frames(count);
	std::vector<uint64> channels(count);
	for (size_t i = 0; i < count; i++) {
		FrameHeader header;
		header.flags = B_FRAME_WANTS_REPLY;
		header.looperToken = looperToken;
		header.handlerToken = MessengerAccess::HandlerToken(target);
		// The same number goes into the frame and the list, at the same index as the request.
		header.channel = channels[i] = Transport::NextChannel();
		status_t status = BuildFrame(header, &requests[i], &frames[i]);
		if (status != B_OK) {
			// Nothing past a request that cannot go out is sent, so the
			// target still gets them in order.
			(*statuses)[i] = status;
			// If the third of five requests fails, two frames go out, its own status tells why,
			// and the last two keep B_TIMED_OUT.
			frames.resize(i);
			channels.resize(i);
			break;
		}
	}
	Transport::SendRequests(target.Team(), looperToken, frames, channels, deadline, maxReplySize, kPipelineWindow,
		[&](size_t index, status_t status, const char* body, size_t bodySize) {
			BMessage* reply = &(*replies)[index];
			// With a body, the outcome of unflattening replaces the status passed in; without one,
			// that status stands. The index is the request's own, since frames were only cut off
			// at the end.
			if (body != NULL) {
				status = reply->Unflatten(body, bodySize);
				if (status == B_OK)
					mark_reply(reply);
			}
			(*statuses)[index] = status;
		});
}

} // namespace BPrivate
