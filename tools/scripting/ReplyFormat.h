#pragma once

#include <Message.h>

#include <string>

// How the scripting tool reads and shows a reply.

// The error a reply reports, B_OK for a success; text gets a sentence for
// a person: the reply's "message", or what the reply's code means.
status_t reply_error(const BMessage& reply, std::string* text);

// The "result" values, one a line; a reply without one (suites, say) shows
// every field but "error" as "name = value".
std::string format_reply(const BMessage& reply);

// One value, by its type: strings as they are, numbers, rects, points,
// messengers, messages and property tables readably, anything else as its
// type and bytes.
std::string format_value(const BMessage& message, const char* name, type_code type, int32 index);
