/*
 * Turns the words of a scripting command into a BMessage request, a target signature and optional
 * archive file names. Parse reads the verb, then property specifiers joined by "of" until a word
 * with a slash gives the signature, then the trailing value, field and file clauses. _AddSpecifier
 * decides how each property is addressed, and AddValue types the values from a prefix or their
 * form. Errors found here are put into fError by _Fail; the archive files are only noted, not
 * opened.
 */
#include "ScriptingCommand.h"

#include <AppDefs.h>
#include <Errors.h>

#include "app/Scripting.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Pairs a word of the command line with the what code of the request it starts.
struct Verb {
	const char* word;
	uint32 what;
};

const Verb kVerbs[] = {
	{"get", B_GET_PROPERTY},
	{"set", B_SET_PROPERTY},
	{"count", B_COUNT_PROPERTIES},
	{"create", B_CREATE_PROPERTY},
	{"delete", B_DELETE_PROPERTY},
	{"execute", B_EXECUTE_PROPERTY},
	{"getsuites", B_GET_SUPPORTED_SUITES},
};

// Ignores case, so GET, Of and True are accepted like their lower-case forms.
bool is_word(const char* text, const char* word)
{
	return strcasecmp(text, word) == 0;
}

// A signature is a MIME type; no property name has a slash.
bool is_signature(const char* text)
{
	return strchr(text, '/') != NULL;
}

// The whole text must be a number that fits 64 bits. Base 0 means that 0x10 is 16 and, with a
// leading zero, 010 is 8. errno is cleared first because strtoll sets it on overflow but does not
// reset it.
bool parse_integer(const char* text, int64* value)
{
	if (text[0] == '\0')
		return false;
	char* end;
	errno = 0;
	long long number = strtoll(text, &end, 0);
	if (errno != 0 || *end != '\0')
		return false;
	*value = number;
	return true;
}

// Fails for values beyond 32 bits instead of cutting them, so callers can try another reading of
// the word.
bool parse_int32(const char* text, int32* value)
{
	int64 number;
	if (!parse_integer(text, &number) || number < INT32_MIN || number > INT32_MAX)
		return false;
	*value = int32(number);
	return true;
}

// Refuses the infinities and NaN that strtod itself accepts; an untyped "nan" therefore ends up as
// a string in AddValue. The value may be overwritten even when the result is false.
bool parse_double(const char* text, double* value)
{
	if (text[0] == '\0')
		return false;
	char* end;
	errno = 0;
	*value = strtod(text, &end);
	return errno == 0 && *end == '\0' && std::isfinite(*value);
}

// "x,y" or "l,t,r,b", with or without the BPoint(...) / BRect(...) around.
bool parse_floats(const char* text, const char* wrapper, float* values, int count)
{
	std::string inner = text;
	size_t wrapperLength = strlen(wrapper);
	// The length test leaves room for both parentheses. For BPoint(1,2), 11 characters long with a
	// wrapper of 6, substr(7, 3) leaves 1,2.
	if (inner.size() > wrapperLength + 1 && strncasecmp(inner.c_str(), wrapper, wrapperLength) == 0 &&
		inner[wrapperLength] == '(' && inner.back() == ')') {
		inner = inner.substr(wrapperLength + 1, inner.size() - wrapperLength - 2);
	}
	const char* cursor = inner.c_str();
	for (int i = 0; i < count; i++) {
		char* end;
		errno = 0;
		double value = strtod(cursor, &end);
		// An unmoved end pointer means there was no number, as in "1," or an empty text.
		if (end == cursor || errno != 0 || !std::isfinite(value))
			return false;
		values[i] = float(value);
		cursor = end;
		while (*cursor == ' ')
			cursor++;
		if (i + 1 < count) {
			if (*cursor != ',')
				return false;
			cursor++;
		}
	}
	// Text after the last number is an error, so a rect's four numbers do not pass as a point.
	return *cursor == '\0';
}

// Tells whether untyped text claims to be a point or rect; a bare 1,2 does not, and stays a
// string. When the prefix matches, text[length] is at worst the terminator, so the read stays in
// bounds.
bool looks_wrapped(const char* text, const char* wrapper)
{
	size_t length = strlen(wrapper);
	return strncasecmp(text, wrapper, length) == 0 && text[length] == '(';
}

} // namespace

ScriptingCommand::ScriptingCommand()
{}

status_t ScriptingCommand::_Fail(const std::string& text)
{
	fError = text;
	return B_BAD_VALUE;
}

// Reads VERB PROPERTY SPECIFIER of ... SIGNATURE and then the clauses to, with, from and into in
// any order. In "get Frame of Window 0 of application/x-demo", Frame becomes a direct specifier
// and Window one with index 0, added in the order spoken.
status_t ScriptingCommand::Parse(int count, const char* const* words)
{
	// Everything from an earlier command is cleared, so one object can parse several in turn.
	fRequest = BMessage();
	fSignature.clear();
	fError.clear();
	fArchiveIn.clear();
	fArchiveOut.clear();
	if (count < 1 || words == NULL)
		return _Fail("no verb: say get, set, count, create, delete, execute or getsuites");

	const Verb* verb = NULL;
	for (const Verb& candidate : kVerbs) {
		if (is_word(words[0], candidate.word))
			verb = &candidate;
	}
	if (verb == NULL)
		return _Fail(std::string("unknown verb \"") + words[0] + "\"");
	fRequest.what = verb->what;

	int at = 1;
	// Suites may be asked of the application itself: "getsuites of SIGNATURE".
	if (verb->what == B_GET_SUPPORTED_SUITES && at < count && is_word(words[at], "of"))
		at++;
	while (fSignature.empty()) {
		if (at >= count)
			return _Fail("no signature: end the command with \"of application/...\"");
		const char* word = words[at++];
		if (is_signature(word)) {
			fSignature = word;
			break;
		}
		int used = 0;
		// The position has already moved past the property, so the callee sees only the words
		// after it and reports how many it used.
		status_t status = _AddSpecifier(word, count - at, words + at, &used);
		if (status != B_OK)
			return status;
		at += used;
		if (at >= count || !is_word(words[at], "of"))
			return _Fail(std::string("expected \"of\" after \"") + word + "\"");
		at++;
	}
	// A signature straight after the verb adds no specifier, which only getsuites allows.
	if (verb->what != B_GET_SUPPORTED_SUITES && !fRequest.HasSpecifiers())
		return _Fail(std::string("\"") + verb->word + "\" needs a property");

	bool hasValue = false;
	while (at < count) {
		const char* word = words[at++];
		if (is_word(word, "to")) {
			if (at >= count)
				return _Fail("\"to\" needs a value");
			// A value and an input file exclude each other: "from" sets hasValue as well, and its
			// own branch checks for an earlier "to".
			if (hasValue)
				return _Fail("only one value may be given, by \"to\" or \"from\"");
			status_t status = AddValue(&fRequest, "data", words[at++]);
			if (status != B_OK)
				return _Fail(std::string("bad value \"") + words[at - 1] + "\"");
			hasValue = true;
		} else if (is_word(word, "with")) {
			if (at >= count || strchr(words[at], '=') == NULL)
				return _Fail("\"with\" needs NAME=VALUE");
			// Takes fields as long as the words contain an equals sign; the first one without it
			// starts the next clause.
			while (at < count && strchr(words[at], '=') != NULL) {
				std::string field = words[at++];
				// Splits at the first equals sign, so a value may contain more: a=b=c gives field
				// a the text b=c.
				size_t equals = field.find('=');
				std::string name = field.substr(0, equals);
				if (name.empty())
					return _Fail("a field after \"with\" needs a name");
				if (AddValue(&fRequest, name.c_str(), field.c_str() + equals + 1) != B_OK)
					return _Fail("bad value for field \"" + name + "\"");
			}
		} else if (is_word(word, "from") || is_word(word, "into")) {
			bool in = is_word(word, "from");
			std::string* file = in ? &fArchiveIn : &fArchiveOut;
			if (at >= count || words[at][0] == '\0')
				return _Fail(std::string("\"") + word + "\" needs a file");
			if (!file->empty() || (in && hasValue))
				return _Fail(
					std::string("only one file may follow \"") + word + "\"" + (in ? ", and no value besides it" : ""));
			*file = words[at++];
			hasValue = hasValue || in;
		} else
			return _Fail(std::string("unexpected \"") + word + "\" after the signature");
	}
	// An input file satisfies this too, since "from" counts as a value.
	if (verb->what == B_SET_PROPERTY && !hasValue)
		return _Fail("\"set\" needs a value: end the command with \"to VALUE\"");
	return B_OK;
}

// The specifier after a property: nothing (direct), a number (index), -N
// (reverse index), A..B (range), "id N", "name TEXT" or any other word (name).
status_t ScriptingCommand::_AddSpecifier(const char* property, int count, const char* const* words, int* used)
{
	*used = 0;
	// A signature here means that "of" was forgotten. Leaving it unused lets Parse report that
	// instead of taking the signature for a name.
	if (count == 0 || is_word(words[0], "of") || is_signature(words[0]))
		return fRequest.AddSpecifier(property);

	const char* word = words[0];
	*used = 1;
	int32 number;
	// The keywords are tested before numbers, so "name 7" can address something called 7, which a
	// bare 7 would treat as an index.
	if (is_word(word, "id") || is_word(word, "name")) {
		if (count < 2)
			return _Fail(std::string("\"") + word + "\" after \"" + property + "\" needs a value");
		*used = 2;
		if (is_word(word, "name"))
			return fRequest.AddSpecifier(property, words[1]);
		if (!parse_int32(words[1], &number))
			return _Fail(std::string("bad id \"") + words[1] + "\"");
		return BPrivate::add_id_specifier(&fRequest, property, number);
	}
	if (parse_int32(word, &number)) {
		if (number >= 0)
			return fRequest.AddSpecifier(property, number);
		// The negation below would overflow for this one value.
		if (number == INT32_MIN)
			return _Fail(std::string("bad index \"") + word + "\"");
		// The index is stored without its sign, -2 as 2; the what code of the specifier carries
		// the direction.
		BMessage specifier(B_REVERSE_INDEX_SPECIFIER);
		specifier.AddString("property", property);
		specifier.AddInt32("index", -number);
		return fRequest.AddSpecifier(&specifier);
	}
	const char* dots = strstr(word, "..");
	if (dots != NULL) {
		std::string first(word, dots - word);
		int32 from;
		int32 to;
		// Both ends are inclusive and the specifier takes a count: 2..5 becomes index 2 with 4
		// items. If either side is no number, the word is treated as a name.
		if (parse_int32(first.c_str(), &from) && parse_int32(dots + 2, &to)) {
			if (from < 0 || to < from)
				return _Fail(std::string("bad range \"") + word + "\"");
			return fRequest.AddSpecifier(property, from, to - from + 1);
		}
	}
	return fRequest.AddSpecifier(property, word);
}

// Adds text under the name as the type before its first colon says, or as the type it looks like.
// string:5 stays text while 5 becomes an int32. A known type with a malformed value is an error,
// but an unknown prefix is simply part of a string.
status_t ScriptingCommand::AddValue(BMessage* message, const char* name, const char* text)
{
	if (message == NULL || name == NULL || text == NULL)
		return B_BAD_VALUE;

	const char* colon = strchr(text, ':');
	std::string type = colon != NULL ? std::string(text, colon - text) : std::string();
	const char* value = colon != NULL ? colon + 1 : text;
	int64 integer;
	double real;
	float floats[4];

	if (type == "string")
		return message->AddString(name, value);
	if (type == "bool") {
		if (is_word(value, "true") || strcmp(value, "1") == 0)
			return message->AddBool(name, true);
		if (is_word(value, "false") || strcmp(value, "0") == 0)
			return message->AddBool(name, false);
		return B_BAD_VALUE;
	}
	struct IntegerType {
		const char* name;
		int64 low;
		int64 high;
	};
	// The uint64 range ends at INT64_MAX because parse_integer delivers an int64.
	const IntegerType kIntegers[] = {
		{"int8", INT8_MIN, INT8_MAX},
		{"uint8", 0, UINT8_MAX},
		{"int16", INT16_MIN, INT16_MAX},
		{"uint16", 0, UINT16_MAX},
		{"int32", INT32_MIN, INT32_MAX},
		{"uint32", 0, UINT32_MAX},
		{"int64", INT64_MIN, INT64_MAX},
		{"uint64", 0, INT64_MAX},
	};
	for (const IntegerType& integerType : kIntegers) {
		if (type != integerType.name)
			continue;
		// The range is checked before the casts below, so uint8:256 is refused instead of wrapping
		// to 0.
		if (!parse_integer(value, &integer) || integer < integerType.low || integer > integerType.high)
			return B_BAD_VALUE;
		if (type == "int8")
			return message->AddInt8(name, int8(integer));
		if (type == "uint8")
			return message->AddUInt8(name, uint8(integer));
		if (type == "int16")
			return message->AddInt16(name, int16(integer));
		if (type == "uint16")
			return message->AddUInt16(name, uint16(integer));
		if (type == "int32")
			return message->AddInt32(name, int32(integer));
		if (type == "uint32")
			return message->AddUInt32(name, uint32(integer));
		if (type == "int64")
			return message->AddInt64(name, integer);
		return message->AddUInt64(name, uint64(integer));
	}
	if (type == "float" || type == "double") {
		if (!parse_double(value, &real))
			return B_BAD_VALUE;
		return type == "float" ? message->AddFloat(name, float(real)) : message->AddDouble(name, real);
	}
	if (type == "point") {
		if (!parse_floats(value, "BPoint", floats, 2))
			return B_BAD_VALUE;
		return message->AddPoint(name, BPoint(floats[0], floats[1]));
	}
	if (type == "rect") {
		if (!parse_floats(value, "BRect", floats, 4))
			return B_BAD_VALUE;
		return message->AddRect(name, BRect(floats[0], floats[1], floats[2], floats[3]));
	}

	// No known type before a colon: the whole text is the value.
	if (is_word(text, "true") || is_word(text, "false"))
		return message->AddBool(name, is_word(text, "true"));
	// Integers are tried before floating point, since 5 would pass as both. The size picks the
	// type: 3000000000 does not fit an int32 and is added as an int64.
	if (parse_integer(text, &integer)) {
		if (integer >= INT32_MIN && integer <= INT32_MAX)
			return message->AddInt32(name, int32(integer));
		return message->AddInt64(name, integer);
	}
	// Untyped fractions become floats; the double: prefix is needed for full precision.
	if (parse_double(text, &real))
		return message->AddFloat(name, float(real));
	// If the numbers inside do not parse, the text falls through and is added as a string.
	if (looks_wrapped(text, "BPoint") && parse_floats(text, "BPoint", floats, 2))
		return message->AddPoint(name, BPoint(floats[0], floats[1]));
	if (looks_wrapped(text, "BRect") && parse_floats(text, "BRect", floats, 4))
		return message->AddRect(name, BRect(floats[0], floats[1], floats[2], floats[3]));
	return message->AddString(name, text);
}
