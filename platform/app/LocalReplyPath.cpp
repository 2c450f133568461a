/*
 * Carries at most one answer back to a local messenger by posting it to that messenger's looper.
 */
#include "app/LocalReplyPath.h"

#include "app/LooperList.h"
#include "app/MessengerPrivate.h"

namespace BPrivate {

LocalReplyPath::LocalReplyPath(const BMessenger& replyTo) : fReplyTo(replyTo), fReplied(false)
{}

LocalReplyPath::~LocalReplyPath()
{}

std::shared_ptr<ReplyPath> LocalReplyPath::For(const BMessenger& replyTo)
{
	if (!replyTo.IsValid())
		return NULL;
	return std::make_shared<LocalReplyPath>(replyTo);
}

status_t LocalReplyPath::Deliver(BMessage* reply, bigtime_t)
{
	if (reply == NULL)
		return B_BAD_VALUE;
	// The exchange claims the only reply atomically, so one of two racing replies fails. A
	// delivery that fails below still uses up the claim.
	if (fReplied.exchange(true))
		return B_DUPLICATE_REPLY;
	if (!fReplyTo.IsTargetLocal())
		return B_BAD_PORT_ID;
	return LooperList::Default().Post(
		MessengerAccess::LooperToken(fReplyTo), MessengerAccess::HandlerToken(fReplyTo), reply, NULL, true);
}

} // namespace BPrivate
