#include <Handler.h>

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>

#include "app/LooperList.h"
#include "app/MessagePrivate.h"
#include "app/TokenSpace.h"

#include <cstdlib>
#include <cstring>

using BPrivate::LooperList;
using BPrivate::TokenSpace;

namespace {

bool is_scripting_message(uint32 what)
{
	switch (what) {
		case B_GET_PROPERTY:
		case B_SET_PROPERTY:
		case B_CREATE_PROPERTY:
		case B_DELETE_PROPERTY:
		case B_COUNT_PROPERTIES:
		case B_EXECUTE_PROPERTY:
		case B_GET_SUPPORTED_SUITES:
			return true;
		default:
			return false;
	}
}

void reply_not_understood(BMessage* message, status_t error, const char* text)
{
	if (!message->IsSourceWaiting())
		return;
	BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", error);
	if (text != NULL)
		reply.AddString("message", text);
	message->SendReply(&reply);
}

} // namespace

BHandler::BHandler(const char* name) : BArchivable()
{
	_Init(name);
}

BHandler::BHandler(BMessage* archive) : BArchivable(archive)
{
	const char* name = NULL;
	if (archive != NULL)
		archive->FindString("_name", &name);
	_Init(name);
}

void BHandler::_Init(const char* name)
{
	fName = NULL;
	fLooper = NULL;
	fNextHandler = NULL;
	SetName(name);
	fToken = TokenSpace::Default().NewToken(this);
}

BHandler::~BHandler()
{
	// A handler deleted while it still belongs to a looper leaves it first,
	// so the looper never dispatches to freed memory.
	if (fLooper != NULL && static_cast<BHandler*>(fLooper) != this)
		fLooper->RemoveHandler(this);
	TokenSpace::Default().RemoveToken(fToken);
	free(fName);
}

BArchivable* BHandler::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BHandler"))
		return NULL;
	return new BHandler(archive);
}

status_t BHandler::Archive(BMessage* into, bool deep) const
{
	status_t status = BArchivable::Archive(into, deep);
	if (status != B_OK)
		return status;
	if (fName != NULL)
		status = into->AddString("_name", fName);
	return status;
}

void BHandler::MessageReceived(BMessage* message)
{
	if (message == NULL)
		return;
	if (fNextHandler != NULL) {
		fNextHandler->MessageReceived(message);
		return;
	}
	if (is_scripting_message(message->what))
		reply_not_understood(message, B_BAD_SCRIPT_SYNTAX, "Didn't understand the specifier(s)");
	else
		reply_not_understood(message, B_MESSAGE_NOT_UNDERSTOOD, NULL);
}

void BHandler::SetName(const char* name)
{
	free(fName);
	fName = name != NULL ? strdup(name) : NULL;
}

void BHandler::SetNextHandler(BHandler* handler)
{
	if (handler == this)
		return;
	fNextHandler = handler;
}

void BHandler::_SetLooper(BLooper* looper, int32 looperToken)
{
	fLooper = looper;
	TokenSpace::Default().SetLooper(fToken, looperToken);
}

namespace {

// Nothing of the handler is read, not even through a call of another member,
// before the token table vouches for it: a pointer kept past the handler's
// end fails here.
status_t lock_looper_of(const BHandler* handler, bigtime_t timeout)
{
	int32 token;
	int32 looperToken;
	if (!TokenSpace::Default().Find(handler, &token, &looperToken) || looperToken < 0)
		return B_BAD_VALUE;
	std::shared_ptr<BPrivate::LooperControl> control = LooperList::Default().Find(looperToken);
	if (control == NULL)
		return B_BAD_VALUE;
	status_t status = control->Lock(timeout);
	if (status != B_OK)
		return status;
	// It may have moved to another looper while this thread waited.
	if (!TokenSpace::Default().Belongs(token, looperToken)) {
		control->lock.Unlock();
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}

} // namespace

bool BHandler::LockLooper()
{
	return lock_looper_of(this, B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	return lock_looper_of(this, timeout);
}

void BHandler::UnlockLooper()
{
	if (fLooper != NULL)
		fLooper->Unlock();
}

BHandler* BHandler::ResolveSpecifier(BMessage* message, int32, BMessage*, int32, const char* property)
{
	if (property == NULL || property[0] == '\0' || strcmp(property, "Messenger") == 0 ||
		strcmp(property, "Suites") == 0 || strcmp(property, "InternalName") == 0) {
		return this;
	}
	if (message != NULL)
		reply_not_understood(message, B_BAD_SCRIPT_SYNTAX, "Didn't understand the specifier(s)");
	return NULL;
}

status_t BHandler::GetSupportedSuites(BMessage* data)
{
	return data != NULL ? B_OK : B_BAD_VALUE;
}
