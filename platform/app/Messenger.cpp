/*
 * Addresses a handler or looper by three numbers, team, looper token and handler token, so a
 * messenger can be copied freely and may outlive its target. SetTo() fills them from a signature
 * or from live objects. The other methods look the tokens up anew at each use and find out then
 * whether the target still exists. Sending splits on IsTargetLocal(): messages for this team go to
 * LooperList, others to MessageTransport.
 */
#include <Messenger.h>

#include <Application.h>
#include <Handler.h>
#include <Looper.h>
#include <Roster.h>

#include "app/LocalReplyPath.h"
#include "app/LooperList.h"
#include "app/MessagePrivate.h"
#include "app/MessageTransport.h"
#include "app/Registry.h"
#include "app/ReplySlot.h"
#include "app/TokenSpace.h"
#include "ipc/Transport.h"

#include <strings.h>
#include <tuple>

using BPrivate::LocalReplyPath;
using BPrivate::LooperControl;
using BPrivate::LooperList;
using BPrivate::TokenSpace;

// A team of -1 with null tokens is the invalid messenger. The delegating constructors start from
// it, and both SetTo() methods return to it first, so a failed SetTo() leaves no old target
// behind.
BMessenger::BMessenger() : fTeam(-1), fLooperToken(BPrivate::B_NULL_TOKEN), fHandlerToken(BPrivate::B_NULL_TOKEN)
{}

BMessenger::BMessenger(const char* signature, team_id team, status_t* result) : BMessenger()
{
	status_t status = SetTo(signature, team);
	if (result != NULL)
		*result = status;
}

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result) : BMessenger()
{
	status_t status = SetTo(handler, looper);
	if (result != NULL)
		*result = status;
}

BMessenger::BMessenger(const BMessenger& other)
	: fTeam(other.fTeam), fLooperToken(other.fLooperToken), fHandlerToken(other.fHandlerToken)
{}

BMessenger::~BMessenger()
{}

BMessenger& BMessenger::operator=(const BMessenger& other)
{
	fTeam = other.fTeam;
	fLooperToken = other.fLooperToken;
	fHandlerToken = other.fHandlerToken;
	return *this;
}

bool BMessenger::operator==(const BMessenger& other) const
{
	return fTeam == other.fTeam && fLooperToken == other.fLooperToken && fHandlerToken == other.fHandlerToken;
}

bool BMessenger::operator<(const BMessenger& other) const
{
	// Compares team first, then looper, then handler, so (1, 9, 9) sorts before (2, 0, 0). It uses
	// the same three fields as operator==, which keeps the two consistent for sorted containers.
	return std::tie(fTeam, fLooperToken, fHandlerToken) <
		std::tie(other.fTeam, other.fLooperToken, other.fHandlerToken);
}

status_t BMessenger::SetTo(const char* signature, team_id team)
{
	*this = BMessenger();
	// One of the two is enough for a search, but with neither there is nothing to look for.
	if (signature == NULL && team < 0)
		return B_BAD_VALUE;

	// This application answers for itself, also before it is registered.
	if (be_app != NULL && (team < 0 || team == current_team())) {
		app_info info;
		// With a signature that is not ours the code falls through to the registry, even if the
		// team given is this one.
		if (be_app->GetAppInfo(&info) == B_OK && (signature == NULL || strcasecmp(info.signature, signature) == 0)) {
			*this = be_app_messenger;
			return IsValid() ? B_OK : B_BAD_VALUE;
		}
	}

	team_id found;
	int32 looperToken;
	status_t status = BPrivate::Registry::FindApplication(signature, team, &found, &looperToken);
	if (status != B_OK)
		return status;
	fTeam = found;
	fLooperToken = looperToken;
	// An application is addressed through its preferred handler, since the registry yields only
	// the looper's token.
	fHandlerToken = BPrivate::B_PREFERRED_TOKEN;
	return B_OK;
}

status_t BMessenger::SetTo(const BHandler* handler, const BLooper* looper)
{
	*this = BMessenger();
	if (handler == NULL && looper == NULL)
		return B_BAD_VALUE;

	int32 looperToken;
	int32 handlerToken;
	if (handler != NULL) {
		// A negative looper token means the handler belongs to no looper, so nothing could deliver
		// to it.
		if (!TokenSpace::Default().Find(handler, &handlerToken, &looperToken) || looperToken < 0)
			return B_BAD_HANDLER;
		if (looper != NULL) {
			int32 givenLooper;
			// The looper argument only confirms the handler's own looper. If it is unknown or a
			// different one, the call fails rather than choosing between the two.
			if (LooperList::Default().Find(looper, &givenLooper) == NULL || givenLooper != looperToken)
				return B_MISMATCHED_VALUES;
		}
		// The token space may still name a looper that is no longer in the list, so the looper is
		// looked up as well.
		if (LooperList::Default().Find(looperToken) == NULL)
			return B_BAD_HANDLER;
	} else {
		if (LooperList::Default().Find(looper, &looperToken) == NULL)
			return B_BAD_VALUE;
		handlerToken = BPrivate::B_PREFERRED_TOKEN;
	}
	fTeam = current_team();
	fLooperToken = looperToken;
	fHandlerToken = handlerToken;
	return B_OK;
}

bool BMessenger::IsTargetLocal() const
{
	return fTeam >= 0 && fTeam == current_team();
}

bool BMessenger::IsValid() const
{
	if (fLooperToken < 0)
		return false;
	// For another team only the port can be tested from here; whether the handler still exists
	// shows up on the receiving side.
	if (!IsTargetLocal())
		return BPrivate::Transport::IsPortAlive(fTeam, fLooperToken);
	std::shared_ptr<LooperControl> control = LooperList::Default().Find(fLooperToken);
	if (control == NULL || control->dead)
		return false;
	// Tokens below zero stand for the looper itself or its preferred handler, so a living looper
	// is enough for them. A real handler must still belong to this looper, as it may have been
	// removed or moved since SetTo().
	if (fHandlerToken >= 0)
		return TokenSpace::Default().Belongs(fHandlerToken, fLooperToken);
	return true;
}

BHandler* BMessenger::Target(BLooper** looper) const
{
	if (looper != NULL)
		*looper = NULL;
	if (!IsTargetLocal())
		return NULL;
	BLooper* targetLooper;
	std::shared_ptr<LooperControl> control = LooperList::Default().Find(fLooperToken, &targetLooper);
	if (control == NULL || control->dead)
		return NULL;
	BHandler* handler = NULL;
	if (fHandlerToken >= 0) {
		int32 handlerLooper;
		// A handler that has moved to another looper counts as gone, because this messenger still
		// addresses the old looper.
		if (!TokenSpace::Default().Find(fHandlerToken, &handler, &handlerLooper) || handlerLooper != fLooperToken)
			return NULL;
	}
	// For the preferred handler the looper is told and the handler is NULL.
	if (looper != NULL)
		*looper = targetLooper;
	return handler;
}

bool BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	if (!IsTargetLocal())
		return B_BAD_VALUE;
	// The shared pointer keeps the control block, and with it the lock, alive while this thread
	// waits, even if the looper goes away meanwhile.
	std::shared_ptr<LooperControl> control = LooperList::Default().Find(fLooperToken);
	if (control == NULL)
		return B_BAD_VALUE;
	status_t status = control->Lock(timeout);
	if (status != B_OK)
		return status;
	// Checked only after the lock is held, because the handler may have left the looper during the
	// wait. The lock is given back on failure, so callers unlock only after B_OK.
	if (fHandlerToken >= 0 && !TokenSpace::Default().Belongs(fHandlerToken, fLooperToken)) {
		control->lock.Unlock();
		return B_BAD_VALUE;
	}
	return B_OK;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	// A message on the stack is enough, since both ways of sending work on a copy.
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	BMessenger replyMessenger;
	if (replyTo != NULL)
		replyMessenger = BMessenger(replyTo);
	else
		replyMessenger = be_app_messenger;
	return SendMessage(message, replyMessenger, timeout);
}

status_t BMessenger::SendMessage(BMessage* message, BMessenger replyTo, bigtime_t timeout) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	if (!IsTargetLocal())
		return BPrivate::MessageTransport::Send(fTeam, fLooperToken, fHandlerToken, message, replyTo, timeout);
	// Queues within the team never fill, so there is nothing to time out.
	return LooperList::Default().Post(fLooperToken, fHandlerToken, message, LocalReplyPath::For(replyTo));
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
	BMessage message(command);
	return SendMessage(&message, reply);
}

status_t BMessenger::SendMessage(
	BMessage* message, BMessage* reply, bigtime_t deliveryTimeout, bigtime_t replyTimeout) const
{
	if (message == NULL || reply == NULL)
		return B_BAD_VALUE;
	if (!IsTargetLocal()) {
		return BPrivate::MessageTransport::SendRequest(
			fTeam, fLooperToken, fHandlerToken, message, reply, deliveryTimeout, replyTimeout);
	}
	// deliveryTimeout has no part in the local case: posting does not block, and only the wait for
	// the reply is bounded, by replyTimeout.
	std::shared_ptr<LooperControl> control = LooperList::Default().Find(fLooperToken);
	if (control == NULL || control->dead)
		return B_BAD_PORT_ID;
	// The target's thread would wait for itself: refused, whatever the
	// time-out, rather than failing only after it.
	if (control->thread == find_thread(NULL))
		return B_MESSAGE_TO_SELF;

	// Only the message holds the path, so the path dies with the last copy
	// of the message and answers B_NO_REPLY if nobody else did.
	std::shared_ptr<BPrivate::ReplySlot> slot = std::make_shared<BPrivate::ReplySlot>();
	status_t status = LooperList::Default().Post(
		fLooperToken, fHandlerToken, message, std::make_shared<BPrivate::SlotReplyPath>(slot));
	if (status != B_OK)
		return status;
	// This function and the reply path share the slot, so a reply that comes after the time-out
	// still finds a live object to write to.
	return slot->Wait(reply, replyTimeout);
}
