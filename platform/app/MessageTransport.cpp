/*
 * Turns messages into frames for loopers in other teams and hands them to Transport. Send() and
 * remote replies pass through send_frame(), which checks the address, builds the frame and writes
 * it. SendRequest() builds its own frame because it also needs a channel and a callback that fills
 * in the reply. Replies to a looper of this team skip framing and are posted straight to
 * LooperList.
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
	// Negative values mark an unset messenger, so an invalid target is refused before any
	// flattening is done.
	if (team < 0 || looperToken < 0)
		return B_BAD_PORT_ID;
	std::vector<char> frame;
	status_t status = BuildFrame(header, message, &frame);
	if (status != B_OK)
		return status;
	return Transport::Send(team, looperToken, frame, timeout);
}

void set_reply_to(FrameHeader* header, const BMessenger& replyTo)
{
	// An invalid reply messenger leaves the flag clear, and the receiver then ignores the reply
	// fields of the header.
	if (replyTo.Team() < 0 || MessengerAccess::LooperToken(replyTo) < 0)
		return;
	header->flags |= B_FRAME_HAS_REPLY_TO;
	header->replyTeam = replyTo.Team();
	header->replyLooper = MessengerAccess::LooperToken(replyTo);
	header->replyHandler = MessengerAccess::HandlerToken(replyTo);
}

} // namespace

status_t BuildFrame(const FrameHeader& header, const BMessage* message, std::vector<char>* out)
{
	// Only a frame flagged as a bare status may come without a message.
	if (out == NULL || (message == NULL && (header.flags & B_FRAME_STATUS_ONLY) == 0))
		return B_BAD_VALUE;
	ssize_t bodySize = message != NULL ? message->FlattenedSize() : 0;
	if (bodySize < 0 || size_t(bodySize) > B_MESSAGE_MAX_FLATTENED_SIZE)
		return B_BAD_VALUE;
	// The overload called here sizes the buffer and writes the header; the message is then
	// flattened directly behind the prefix, which spares a second copy of the body.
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
	// Within the team the reply is queued at once, so the timeout matters only on the remote path
	// below.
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
	// Repeats the check of send_frame(), which this path does not use, before a channel is taken.
	if (team < 0 || looperToken < 0)
		return B_BAD_PORT_ID;

	FrameHeader header;
	header.flags = B_FRAME_WANTS_REPLY;
	header.looperToken = looperToken;
	header.handlerToken = handlerToken;
	// The channel has to be set before BuildFrame(), because the header is written into the frame
	// there; the same number is passed to Transport below.
	header.channel = Transport::NextChannel();
	std::vector<char> frame;
	status_t status = BuildFrame(header, message, &frame);
	if (status != B_OK)
		return status;

	return Transport::SendRequest(team, looperToken, frame, header.channel, deliveryTimeout, replyTimeout,
		[reply](const char* body, size_t bodySize) {
			// The marks are set only once the body has been unflattened. They make the result a
			// delivered reply that has no path for answering it in turn. The lambda holds just the
			// caller's pointer, so the reply object must live until the request ends.
			status_t unflattened = reply->Unflatten(body, bodySize);
			if (unflattened == B_OK) {
				MessageAccess::SetReplyPath(reply, NULL);
				MessageAccess::SetIsReply(reply, true);
				MessageAccess::SetDelivered(reply, true);
			}
			return unflattened;
		});
}

} // namespace BPrivate
