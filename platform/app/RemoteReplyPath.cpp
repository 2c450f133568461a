/*
 * Answers a request from another team at most once. Deliver, Refuse and the destructor share
 * fReplied as their gate: the first to exchange it to true gives the answer and the others stand
 * back. With a connection the answer is a frame posted under the request's channel; without one
 * Deliver sends an ordinary message to the return address, while Refuse and the destructor do
 * nothing.
 */
#include "app/RemoteReplyPath.h"

#include <AppDefs.h>

#include "app/LooperList.h"
#include "app/MessageTransport.h"
#include "app/MessengerPrivate.h"
#include "ipc/Connection.h"
#include "ipc/Frame.h"

#include <algorithm>

namespace BPrivate {

namespace {

// Replies are posted: queued when the sender does not read them at once,
// never waited for (Connection::Post).
void post_reply(Connection* connection, const FrameHeader& header, const BMessage* reply)
{
	std::vector<char> frame;
	if (BuildFrame(header, reply, &frame) == B_OK)
		connection->Post(std::move(frame));
}

} // namespace

RemoteReplyPath::RemoteReplyPath(
	std::shared_ptr<Connection> connection, uint64 channel, const BMessenger& returnAddress)
	: fConnection(std::move(connection)), fChannel(channel), fReturnAddress(returnAddress), fReplied(false)
{}

RemoteReplyPath::~RemoteReplyPath()
{
	if (fConnection == NULL || fReplied.exchange(true))
		return;
	BMessage noReply(B_NO_REPLY);
	FrameHeader header;
	header.flags = B_FRAME_IS_REPLY;
	header.channel = fChannel;
	post_reply(fConnection.get(), header, &noReply);
}

status_t RemoteReplyPath::Deliver(BMessage* reply, bigtime_t timeout)
{
	// Checked before fReplied is touched, so a NULL reply leaves the request open and a later call
	// can still answer it.
	if (reply == NULL)
		return B_BAD_VALUE;
	if (fConnection == NULL) {
		// Not waited for: the reply is a message to the sender's reply
		// messenger, like any other.
		if (fReplied.exchange(true))
			return B_DUPLICATE_REPLY;
		if (MessengerAccess::LooperToken(fReturnAddress) < 0)
			return B_BAD_PORT_ID;
		return send_reply_message(fReturnAddress, reply, timeout);
	}
	if (fReplied.exchange(true))
		return B_DUPLICATE_REPLY;

	FrameHeader header;
	header.flags = B_FRAME_IS_REPLY;
	header.channel = fChannel;
	std::vector<char> frame;
	status_t status = BuildFrame(header, reply, &frame);
	if (status != B_OK)
		return status;
	return fConnection->Post(std::move(frame));
}

void RemoteReplyPath::Refuse(status_t status)
{
	if (fConnection == NULL || fReplied.exchange(true))
		return;
	FrameHeader header;
	// The status travels in the header alone, so the frame is built with NULL in place of a
	// message.
	header.flags = B_FRAME_IS_REPLY | B_FRAME_STATUS_ONLY;
	header.channel = fChannel;
	header.status = status;
	post_reply(fConnection.get(), header, NULL);
}

} // namespace BPrivate
