#pragma once

#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

namespace BPrivate {

// A property request: one of the scripting commands, or any message that
// carries specifiers.
bool is_scripting_request(const BMessage* message);

// Walks the specifier stack of a request delivered to handler in looper,
// which is locked. Returns the handler that takes the request in this
// looper, or NULL when the request needs nothing more here: it has been
// answered with an error or sent on to the looper of the handler found.
BHandler* resolve_scripting_target(BLooper* looper, BMessage* request, BHandler* handler);

// Answers a request: "error" is set to B_OK unless the reply has one. A
// request that is itself a reply is never answered, so two handlers cannot
// answer each other forever.
status_t send_scripting_reply(BMessage* request, BMessage* reply);
// B_MESSAGE_NOT_UNDERSTOOD with "error" and, when given, "message".
B_PRIVATE_EXPORT status_t reply_scripting_error(BMessage* request, status_t error, const char* text);

// The property of the request's current specifier, or NULL when none is left.
const char* current_property(BMessage* request, int32* form = NULL, BMessage* specifier = NULL);

// B_ID_SPECIFIER: "property" and "id".
B_PRIVATE_EXPORT status_t add_id_specifier(BMessage* message, const char* property, int32 id);

// Short names for tables and tools: "get", "count" ...; "index", "name" ...
// Unknown codes come back as their four characters or their number.
B_PRIVATE_EXPORT const char* scripting_command_name(uint32 command);
B_PRIVATE_EXPORT const char* specifier_form_name(uint32 form);

} // namespace BPrivate
