/*
 * Turns the reply to a scripting request into an error code and into text for a terminal.
 * reply_error settles whether the request succeeded, while format_reply lays out the values,
 * either the "result" field alone or the other fields by name. Both layouts get each value from
 * format_value, which picks a form by type code and ends in a hex dump for types it does not know.
 * Nested messages and property tables can span lines, so their final newlines are cut and the
 * layout code adds its own. Nothing is kept between calls.
 */
#include "ReplyFormat.h"

#include <AppDefs.h>
#include <Errors.h>
#include <Messenger.h>
#include <PropertyInfo.h>

#include "app/MessengerPrivate.h"

#include <cstdio>
#include <cstring>

namespace {

const char kResultField[] = "result";
const char kErrorField[] = "error";
// Bytes of a value of unknown type shown before "...".
constexpr ssize_t kShownBytes = 32;

// The code's highest byte comes first, so 0x61626364 shows as 'abcd'.
std::string type_text(type_code type)
{
	char text[16];
	snprintf(text, sizeof(text), "'%c%c%c%c'", char(type >> 24), char(type >> 16), char(type >> 8), char(type));
	return text;
}

std::string float_text(double value)
{
	// %g keeps six significant digits, which hides the noise of a float widened to double: 0.1f
	// shows as 0.1, not 0.10000000149. Large values lose digits, so 1234567 shows as 1.23457e+06.
	char text[64];
	snprintf(text, sizeof(text), "%g", value);
	return text;
}

std::string without_final_newlines(std::string text)
{
	while (!text.empty() && text.back() == '\n')
		text.pop_back();
	return text;
}

// A value of several lines goes below its name, each line one tab in.
std::string named_value(const char* name, const std::string& value)
{
	if (value.find('\n') == std::string::npos)
		return std::string(name) + " = " + value + "\n";
	// The value "a\nb" under the name "x" becomes "x =", then "a" and "b" on lines of their own,
	// each after a tab.
	std::string out = std::string(name) + " =\n\t";
	for (size_t i = 0; i < value.size(); i++) {
		out += value[i];
		if (value[i] == '\n')
			out += '\t';
	}
	return out + "\n";
}

} // namespace

status_t reply_error(const BMessage& reply, std::string* text)
{
	int32 error = B_OK;
	bool hasError = reply.FindInt32(kErrorField, &error) == B_OK;
	const char* message = NULL;
	reply.FindString("message", &message);
	// The platform answers B_NO_REPLY for a request its target dropped.
	if (reply.what == B_NO_REPLY)
		error = B_BAD_REPLY;
	else if (!hasError && reply.what == B_MESSAGE_NOT_UNDERSTOOD)
		error = B_BAD_SCRIPT_SYNTAX;
	// The caller may pass NULL when only the code matters. The reply's own "message" wins over the
	// stock sentences, and without either the text is emptied so that no old content stays.
	if (text != NULL) {
		if (message != NULL)
			*text = message;
		else if (reply.what == B_NO_REPLY)
			*text = "The target ended without answering";
		else if (reply.what == B_MESSAGE_NOT_UNDERSTOOD)
			*text = "The target did not understand the request";
		else
			text->clear();
	}
	return error;
}

std::string format_value(const BMessage& message, const char* name, type_code type, int32 index)
{
	const void* data = NULL;
	ssize_t size = 0;
	// Settles that the value exists with this type, so the getters below need not report a missing
	// one. The raw bytes found here also feed the property table and the hex dump.
	if (message.FindData(name, type, index, &data, &size) != B_OK)
		return "(missing)";

	switch (type) {
		case B_STRING_TYPE: {
			const char* string = NULL;
			message.FindString(name, index, &string);
			return string != NULL ? string : "";
		}
		case B_BOOL_TYPE:
			return message.FindBool(name, index) ? "true" : "false";
		case B_INT8_TYPE:
			// std::to_string promotes the small integer types to int, so 65 prints as "65" and not
			// as the letter it would be in a char.
			return std::to_string(message.FindInt8(name, index));
		case B_INT16_TYPE:
			return std::to_string(message.FindInt16(name, index));
		case B_INT32_TYPE:
			return std::to_string(message.FindInt32(name, index));
		case B_INT64_TYPE:
			return std::to_string(message.FindInt64(name, index));
		case B_UINT8_TYPE: {
			uint8 value = 0;
			message.FindUInt8(name, index, &value);
			return std::to_string(value);
		}
		case B_UINT16_TYPE: {
			uint16 value = 0;
			message.FindUInt16(name, index, &value);
			return std::to_string(value);
		}
		case B_UINT32_TYPE: {
			uint32 value = 0;
			message.FindUInt32(name, index, &value);
			return std::to_string(value);
		}
		case B_UINT64_TYPE: {
			uint64 value = 0;
			message.FindUInt64(name, index, &value);
			return std::to_string(value);
		}
		case B_FLOAT_TYPE:
			return float_text(message.FindFloat(name, index));
		case B_DOUBLE_TYPE:
			return float_text(message.FindDouble(name, index));
		case B_POINT_TYPE: {
			BPoint point = message.FindPoint(name, index);
			return "BPoint(" + float_text(point.x) + ", " + float_text(point.y) + ")";
		}
		case B_RECT_TYPE: {
			BRect rect = message.FindRect(name, index);
			return "BRect(" + float_text(rect.left) + ", " + float_text(rect.top) + ", " + float_text(rect.right) +
				", " + float_text(rect.bottom) + ")";
		}
		case B_MESSENGER_TYPE: {
			BMessenger messenger;
			if (message.FindMessenger(name, index, &messenger) != B_OK)
				return "(bad messenger)";
			return "BMessenger(team " + std::to_string(messenger.Team()) + ", looper " +
				std::to_string(BPrivate::MessengerAccess::LooperToken(messenger)) + ", handler " +
				std::to_string(BPrivate::MessengerAccess::HandlerToken(messenger)) + ")";
		}
		case B_MESSAGE_TYPE: {
			BMessage nested;
			if (message.FindMessage(name, index, &nested) != B_OK)
				return "(bad message)";
			return without_final_newlines(nested.ToString());
		}
		case B_PROPERTY_INFO_TYPE: {
			BPropertyInfo info;
			// A property table has no getter of its own here, so it is rebuilt from the raw bytes
			// found above.
			if (info.Unflatten(type, data, size) != B_OK)
				return "(bad property table)";
			return without_final_newlines(info.ToString());
		}
		default: {
			std::string out = type_text(type) + " " + std::to_string(size) + " bytes:";
			const uint8* bytes = static_cast<const uint8*>(data);
			// A value of 40 bytes shows its full size, the first 32 bytes and then "...", while
			// one of exactly 32 bytes is shown whole.
			for (ssize_t i = 0; i < size && i < kShownBytes; i++) {
				// Room for a space, two hex digits and the terminating zero.
				char hex[4];
				snprintf(hex, sizeof(hex), " %02x", bytes[i]);
				out += hex;
			}
			if (size > kShownBytes)
				out += " ...";
			return out;
		}
	}
}

std::string format_reply(const BMessage& reply)
{
	std::string out;
	type_code type;
	int32 count = 0;
	// Once there is a "result", the other fields are not shown.
	if (reply.GetInfo(kResultField, &type, &count) == B_OK) {
		for (int32 i = 0; i < count; i++)
			out += format_value(reply, kResultField, type, i) + "\n";
		return out;
	}
	char* name;
	// Walks the fields by position until GetInfo fails past the last one, with name, type and
	// count set anew for each.
	for (int32 field = 0; reply.GetInfo(B_ANY_TYPE, field, &name, &type, &count) == B_OK; field++) {
		if (strcmp(name, kErrorField) == 0)
			continue;
		// A field with several values repeats its name for each of them.
		for (int32 i = 0; i < count; i++)
			out += named_value(name, format_value(reply, name, type, i));
	}
	return out;
}
