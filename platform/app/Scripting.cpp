/*
 * Carries scripting requests through handlers, answers them and names their codes.
 * resolve_scripting_target hands the current specifier to a handler's ResolveSpecifier, round
 * after round, until a handler keeps the request, an error is answered or the request is posted to
 * another looper. Its errors go through reply_scripting_error into send_scripting_reply, which
 * refuses to answer a reply and fills in a missing "error".
 */
#include "app/Scripting.h"

#include <AppDefs.h>
#include <Errors.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include "app/LooperList.h"
#include "app/LooperPrivate.h"
#include "app/MessagePrivate.h"
#include "app/TokenSpace.h"

#include <cstdio>

namespace BPrivate {

namespace {

// A chain of handlers that hand a specifier on without using it could go
// round forever; past this many steps the request is refused.
constexpr int kMaxResolveSteps = 256;

} // namespace

bool is_scripting_request(const BMessage* message)
{
	if (message == NULL)
		return false;
	switch (message->what) {
		case B_GET_PROPERTY:
		case B_SET_PROPERTY:
		case B_CREATE_PROPERTY:
		case B_DELETE_PROPERTY:
		case B_COUNT_PROPERTIES:
		case B_EXECUTE_PROPERTY:
		case B_GET_SUPPORTED_SUITES:
			return true;
		// Any other command counts only through the specifiers it carries.
		default:
			return message->HasSpecifiers();
	}
}

BHandler* resolve_scripting_target(BLooper* looper, BMessage* request, BHandler* handler)
{
	if (request == NULL || handler == NULL || !request->HasSpecifiers())
		return handler;

	for (int step = 0; step < kMaxResolveSteps; step++) {
		int32 index;
		int32 form;
		BMessage specifier;
		status_t status = request->GetCurrentSpecifier(&index, &specifier, &form);
		// Every specifier used: the handler reached takes the request.
		if (index < 0)
			return handler;
		const char* property = NULL;
		if (status == B_OK)
			status = specifier.FindString("property", &property);
		if (status != B_OK) {
			reply_scripting_error(request, B_BAD_SCRIPT_SYNTAX, "A specifier has no property name");
			return NULL;
		}

		BHandler* next = handler->ResolveSpecifier(request, index, &specifier, form, property);
		// NULL: the handler has answered with the error.
		if (next == NULL)
			return NULL;
		int32 nextIndex;
		// The same handler with the index unmoved has claimed this specifier. If the index has
		// moved, say from 2 to 1, the handler is asked again about the next one.
		request->GetCurrentSpecifier(&nextIndex);
		if (next == handler && nextIndex == index)
			return handler;

		// The tokens, not the handler, say where it lives: its looper may be
		// another thread's, and not locked by this one.
		int32 token;
		int32 looperToken;
		if (!TokenSpace::Default().Find(next, &token, &looperToken) || looperToken < 0) {
			reply_scripting_error(request, B_BAD_HANDLER, "The handler found belongs to no looper");
			return NULL;
		}
		// A handler of another looper is not called from this thread. The request is posted there
		// by token, along with its reply path, and NULL is returned whether or not the post
		// succeeds, so the caller must not dispatch it.
		if (looperToken != LooperAccess::Token(looper)) {
			status = LooperList::Default().Post(looperToken, token, request, MessageAccess::GetReplyPath(request));
			if (status != B_OK)
				reply_scripting_error(request, status, "The handler found cannot be reached");
			return NULL;
		}
		handler = next;
	}
	reply_scripting_error(request, B_BAD_SCRIPT_SYNTAX, "The specifiers lead round in a circle");
	return NULL;
}

status_t send_scripting_reply(BMessage* request, BMessage* reply)
{
	if (request == NULL || reply == NULL)
		return B_BAD_VALUE;
	if (request->IsReply())
		return B_NOT_ALLOWED;
	// An error the handler set itself is kept; the default is added to the caller's own reply
	// message.
	if (!reply->HasInt32("error")) {
		status_t status = reply->AddInt32("error", B_OK);
		if (status != B_OK)
			return status;
	}
	return request->SendReply(reply);
}

// The error is in place before send_scripting_reply runs, so B_OK is not added. The result is the
// status of the send, not the error passed in.
status_t reply_scripting_error(BMessage* request, status_t error, const char* text)
{
	BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", error);
	if (text != NULL)
		reply.AddString("message", text);
	return send_scripting_reply(request, &reply);
}

const char* current_property(BMessage* request, int32* form, BMessage* specifier)
{
	if (request == NULL)
		return NULL;
	int32 index;
	const char* property = NULL;
	if (request->GetCurrentSpecifier(&index, specifier, form, &property) != B_OK)
		return NULL;
	return property;
}

// The specifier is complete before message is touched, so a failure while building it leaves the
// message as it was.
status_t add_id_specifier(BMessage* message, const char* property, int32 id)
{
	if (message == NULL || property == NULL)
		return B_BAD_VALUE;
	BMessage specifier(B_ID_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	if (status == B_OK)
		status = specifier.AddInt32("id", id);
	return status == B_OK ? message->AddSpecifier(&specifier) : status;
}

const char* scripting_command_name(uint32 command)
{
	switch (command) {
		case B_GET_PROPERTY:
			return "get";
		case B_SET_PROPERTY:
			return "set";
		case B_CREATE_PROPERTY:
			return "create";
		case B_DELETE_PROPERTY:
			return "delete";
		case B_COUNT_PROPERTIES:
			return "count";
		case B_EXECUTE_PROPERTY:
			return "execute";
		case B_GET_SUPPORTED_SUITES:
			return "getsuites";
		default: {
			// Each thread has one buffer: a second unknown command overwrites the text of the
			// first, so copy it to keep it. 0x41424344 gives 'ABCD' with its quotes, six
			// characters and a terminator.
			static thread_local char text[16];
			snprintf(text, sizeof(text), "'%c%c%c%c'", char(command >> 24), char(command >> 16), char(command >> 8),
				char(command));
			return text;
		}
	}
}

const char* specifier_form_name(uint32 form)
{
	switch (form) {
		case B_DIRECT_SPECIFIER:
			return "direct";
		case B_INDEX_SPECIFIER:
			return "index";
		case B_REVERSE_INDEX_SPECIFIER:
			return "reverse index";
		case B_RANGE_SPECIFIER:
			return "range";
		case B_REVERSE_RANGE_SPECIFIER:
			return "reverse range";
		case B_NAME_SPECIFIER:
			return "name";
		case B_ID_SPECIFIER:
			return "id";
		default: {
			// Also overwritten by the next unknown form on this thread. The longest text for a
			// 32-bit number, "form 4294967295", takes 16 bytes with its terminator.
			static thread_local char text[24];
			snprintf(text, sizeof(text), "form %u", unsigned(form));
			return text;
		}
	}
}

} // namespace BPrivate
