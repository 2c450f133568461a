/*
 * Holds a message, a target, a reply handler and a timeout, and sends the message to the target
 * when invoked. The invoker owns its message and deletes it, while the reply handler is only
 * pointed to. A notification kind is set just for the span between BeginInvokeNotify() and
 * EndInvokeNotify(), so code called during the send can ask for it with InvokeKind().
 */
#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

BInvoker::BInvoker() : fMessage(NULL), fReplyTo(NULL), fTimeout(B_INFINITE_TIMEOUT), fNotifyKind(0), fNotifying(false)
{}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper) : BInvoker()
{
	fMessage = message;
	SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target) : BInvoker()
{
	fMessage = message;
	fMessenger = target;
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

// Setting the message already held must change nothing; otherwise it would be deleted and then
// kept.
status_t BInvoker::SetMessage(BMessage* message)
{
	if (message == fMessage)
		return B_OK;
	delete fMessage;
	fMessage = message;
	return B_OK;
}

uint32 BInvoker::Command() const
{
	return fMessage != NULL ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	status_t status = B_OK;
	fMessenger = BMessenger(handler, looper, &status);
	// No target at all is allowed: it clears the target.
	if (handler == NULL && looper == NULL)
		return B_OK;
	return status;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
	fMessenger = messenger;
	return B_OK;
}

bool BInvoker::IsTargetLocal() const
{
	return fMessenger.IsTargetLocal();
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	return fMessenger.Target(looper);
}

status_t BInvoker::SetHandlerForReply(BHandler* handler)
{
	fReplyTo = handler;
	return B_OK;
}

status_t BInvoker::Invoke(BMessage* message)
{
	if (message == NULL)
		message = fMessage;
	if (message == NULL)
		return B_BAD_VALUE;
	return fMessenger.SendMessage(message, fReplyTo, fTimeout);
}

status_t BInvoker::InvokeNotify(BMessage* message, uint32 kind)
{
	// A nested call is refused, since its end would clear the kind of the outer one.
	if (fNotifying)
		return B_WOULD_BLOCK;
	BeginInvokeNotify(kind);
	// NULL is an error here, whereas Invoke(NULL) falls back to the invoker's own message.
	status_t status = message != NULL ? Invoke(message) : B_BAD_VALUE;
	EndInvokeNotify();
	return status;
}

status_t BInvoker::SetTimeout(bigtime_t timeout)
{
	fTimeout = timeout;
	return B_OK;
}

uint32 BInvoker::InvokeKind(bool* notify)
{
	if (notify != NULL)
		*notify = fNotifying;
	// Outside a notification the kind is B_CONTROL_INVOKED, whatever was set before.
	return fNotifying ? fNotifyKind : uint32(B_CONTROL_INVOKED);
}

void BInvoker::BeginInvokeNotify(uint32 kind)
{
	fNotifyKind = kind;
	fNotifying = true;
}

void BInvoker::EndInvokeNotify()
{
	fNotifying = false;
	fNotifyKind = 0;
}

// Room for a later minor version.
void BInvoker::_ReservedInvoker1()
{}
void BInvoker::_ReservedInvoker2()
{}
void BInvoker::_ReservedInvoker3()
{}
