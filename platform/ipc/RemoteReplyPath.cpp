#include "ipc/RemoteReplyPath.h"

#include <AppDefs.h>

#include "app/LooperList.h"
#include "app/MessengerPrivate.h"
#include "ipc/Connection.h"
#include "ipc/Frame.h"
#include "ipc/TransportPrivate.h"

#include <algorithm>

namespace BPrivate {

namespace {

// A waiting sender reads its connection; one that stops reading must not
// hold the replying looper for ever, whatever time-out the reply names.
constexpr bigtime_t kReplyWriteBound = 5000000;
// The B_NO_REPLY of a dying path is sent from a destructor: short.
constexpr bigtime_t kNoReplyTimeout = 1000000;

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
	std::vector<char> frame;
	if (BuildFrame(header, &noReply, &frame) == B_OK)
		fConnection->Write(frame.data(), frame.size(), deadline_after(kNoReplyTimeout));
}

status_t RemoteReplyPath::Deliver(BMessage* reply, bigtime_t timeout)
{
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
	return fConnection->Write(frame.data(), frame.size(), deadline_after(std::min(timeout, kReplyWriteBound)));
}

void RemoteReplyPath::Refuse(status_t status)
{
	if (fConnection == NULL || fReplied.exchange(true))
		return;
	FrameHeader header;
	header.flags = B_FRAME_IS_REPLY | B_FRAME_STATUS_ONLY;
	header.channel = fChannel;
	header.status = status;
	std::vector<char> frame;
	if (BuildFrame(header, NULL, &frame) == B_OK)
		fConnection->Write(frame.data(), frame.size(), deadline_after(kNoReplyTimeout));
}

} // namespace BPrivate
