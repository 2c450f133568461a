/*
 * Gives each handler its name and a token in the process's token table, and handles the messages
 * that reach it. A message is first tried against the handler's own properties, then passed along
 * the chain of next handlers, and at the chain's end a waiting sender is told that it was not
 * understood. Locking starts from the token table rather than from the object, so the table and
 * the handler's own looper pointer have to change together.
 */
#include <Handler.h>

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <PropertyInfo.h>

#include "app/LooperList.h"
#include "app/MessagePrivate.h"
#include "app/PropertyTable.h"
#include "app/Scripting.h"
#include "app/TokenSpace.h"

#include <cstdlib>
#include <cstring>
#include <string>

using BPrivate::LooperList;
using BPrivate::TokenSpace;

namespace {

// Without a waiting sender the message is dropped silently.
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

// Answering requests, resolving specifiers and listing the suite all use this one table, so a
// property is described and implemented in a single place.
const BPrivate::PropertyTable<BHandler> kHandlerProperties = {
	{{"Suites", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The suites and property tables of the handler.", 0, {}, {},
		 {}},
		[](BHandler* handler, BPrivate::PropertyRequest& request) {
			handler->GetSupportedSuites(&request.reply);
			return status_t(B_OK);
		}},
	{{"Messenger", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "A messenger to the handler.", 0, {B_MESSENGER_TYPE}, {},
		 {}},
		[](BHandler* handler, BPrivate::PropertyRequest& request) {
			return request.reply.AddMessenger("result", BMessenger(handler));
		}},
	{{"InternalName", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The name of the handler.", 0, {B_STRING_TYPE}, {}, {}},
		[](BHandler* handler, BPrivate::PropertyRequest& request) {
			return request.reply.AddString("result", handler->Name() != NULL ? handler->Name() : "");
		}},
};

// What every handler answers for itself, before the message goes on along
// the chain: its suites, a messenger to it and its name.
bool answer_handler_request(BHandler* handler, BMessage* message)
{
	// This command is a plain request only while no property is current; with one it goes to the
	// property table like other requests.
	if (message->what == B_GET_SUPPORTED_SUITES && BPrivate::current_property(message) == NULL) {
		BMessage reply(B_REPLY);
		status_t status = handler->GetSupportedSuites(&reply);
		if (status != B_OK)
			BPrivate::reply_scripting_error(message, status, "The suites could not be listed");
		else
			BPrivate::send_scripting_reply(message, &reply);
		return true;
	}
	return kHandlerProperties.Answer(handler, message);
}

} // namespace

BHandler::BHandler(const char* name) : BArchivable()
{
	_Init(name);
}

// A NULL archive, or one without "_name", makes a handler without a name.
BHandler::BHandler(BMessage* archive) : BArchivable(archive)
{
	const char* name = NULL;
	if (archive != NULL)
		archive->FindString("_name", &name);
	_Init(name);
}

void BHandler::_Init(const char* name)
{
	// Cleared before SetName(), which frees whatever fName holds.
	fName = NULL;
	fLooper = NULL;
	fNextHandler = NULL;
	SetName(name);
	fToken = TokenSpace::Default().NewToken(this);
}

// A looper is its own handler and its own looper. When its base part is destroyed here, the looper
// part is already gone, so RemoveHandler() must not be called on it.
BHandler::~BHandler()
{
	// A handler deleted while it still belongs to a looper leaves it first,
	// so the looper never dispatches to freed memory.
	if (fLooper != NULL && static_cast<BHandler*>(fLooper) != this)
		fLooper->RemoveHandler(this);
	// From here on a lookup of this handler in the token table fails, which is what makes
	// LockLooper() on an old pointer return false.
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
	// A handler without a name writes no field, and the archive constructor reads the missing
	// field back as no name.
	if (fName != NULL)
		status = into->AddString("_name", fName);
	return status;
}

void BHandler::MessageReceived(BMessage* message)
{
	if (message == NULL)
		return;
	if (answer_handler_request(this, message))
		return;
	// The call recurses along the chain, so the chain has to end in NULL. BLooper::AddHandler()
	// makes the looper the next handler, which gives it what its handlers leave.
	if (fNextHandler != NULL) {
		fNextHandler->MessageReceived(message);
		return;
	}
	if (BPrivate::is_scripting_request(message))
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

// lock_looper_of() goes by the table while UnlockLooper() goes by fLooper; changing only one would
// let a thread lock one looper and unlock another.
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
	// A negative looper token means that the handler belongs to no looper.
	if (!TokenSpace::Default().Find(handler, &token, &looperToken) || looperToken < 0)
		return B_BAD_VALUE;
	// The shared pointer keeps the lock's memory alive while this thread waits, even if the looper
	// is deleted meanwhile.
	std::shared_ptr<BPrivate::LooperControl> control = LooperList::Default().Find(looperToken);
	if (control == NULL)
		return B_BAD_VALUE;
	status_t status = control->Lock(timeout);
	if (status != B_OK)
		return status;
	// It may have moved to another looper while this thread waited.
	if (!TokenSpace::Default().Belongs(token, looperToken)) {
		// If the handler went from looper A to looper B during the wait, this thread now holds A's
		// lock, which does not protect the handler. It is given back and the caller may try again.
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
	// Unlike locking, this reads the object itself, so it is for a thread that still holds the
	// lock from a successful LockLooper().
	if (fLooper != NULL)
		fLooper->Unlock();
}

// scripting

BHandler* BHandler::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	// With no property left to resolve, the request is meant for this handler.
	if (property == NULL || property[0] == '\0')
		return this;
	BHandler* target;
	if (kHandlerProperties.Resolve(this, message, index, specifier, what, property, &target))
		return target;
	// The error reply goes out from here; the NULL then says that there is no handler to go on
	// with.
	if (message != NULL) {
		std::string text = std::string("Didn't understand the specifier(s): no property \"") + property +
			"\" of handler \"" + (fName != NULL ? fName : "") + "\" takes this request";
		BPrivate::reply_scripting_error(message, B_BAD_SCRIPT_SYNTAX, text.c_str());
	}
	return NULL;
}

status_t BHandler::GetSupportedSuites(BMessage* data)
{
	return kHandlerProperties.AddSuite(data, "suite/vnd.Be-handler");
}

// Room for a later minor version.
void BHandler::_ReservedHandler1()
{}
void BHandler::_ReservedHandler2()
{}
void BHandler::_ReservedHandler3()
{}
