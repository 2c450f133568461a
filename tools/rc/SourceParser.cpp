/*
 * Compiles a resource source into byte blobs and hands each to a ResourceWriter. Parse reads the
 * file, has SourceLexer split it into fTokens, then runs a recursive descent in which fNext is the
 * shared cursor. _Resource reads one definition and _Value picks the layout by its kind word;
 * message bodies recurse through _Field into BMessages that are flattened at the end. Errors
 * travel as a ParseError up to Parse, which adds path and line. fIds, fNames and fDependencies
 * outlive a Parse call, so duplicates between sources are found only if one parser handles them
 * all.
 */
#include "SourceParser.h"

#include <GraphicsDefs.h>
#include <Message.h>

#include "app/MessagePrivate.h"
#include "storage/ReadFile.h"
#include "storage/ResourceFormat.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>

// Values are laid out as the host holds them, which is the blob's order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the resource format is little-endian");

namespace {

// Thrown inside the parser only; Parse turns it into its error text.
struct ParseError {
	// The line to blame. Callers often save it before reading a value, because the cursor has
	// moved on by the time the value proves wrong.
	int line;
	std::string message;
};

// Maps the kind words of the source to SourceParser::Kind. That enum is private, so the table
// holds plain ints which _FindKind casts back; the numbers must follow the enum's order, and
// inserting a kind in the middle means renumbering here.
const struct {
	const char* word;
	int kind;
} kKinds[] = {
	{"int8", 0},
	{"uint8", 1},
	{"int16", 2},
	{"uint16", 3},
	{"int32", 4},
	{"uint32", 5},
	{"int64", 6},
	{"uint64", 7},
	{"bool", 8},
	{"float", 9},
	{"double", 10},
	{"string", 11},
	{"point", 12},
	{"rect", 13},
	{"rgb", 14},
	{"message", 15},
	{"raw", 16},
	{"hex", 17},
	{"file", 18},
	{"version", 19},
};

// Words accepted for the variety field of a version record; _VersionRecord also takes a plain
// number there.
const struct {
	const char* word;
	uint32 value;
} kVarieties[] = {
	{"development", 0},
	{"alpha", 1},
	{"beta", 2},
	{"gamma", 3},
	{"golden_master", 4},
	{"final", 5},
};

// Both lengths include the terminating NUL, so the texts themselves may have at most 63 and 255
// bytes.
const size_t kVersionShortLength = 64;
const size_t kVersionLongLength = 256;
// Five uint32 numbers and the two padded texts: 20 + 64 + 256 = 340 bytes. _Version uses this size
// to zero-fill an absent system record, so it has to match what _VersionRecord appends.
const size_t kVersionRecordSize = 5 * 4 + kVersionShortLength + kVersionLongLength;

// Names a type in error messages, the high byte first: 0x41424344 gives 'ABCD'. One byte outside
// printable ASCII switches the whole code to hex, so type 1 gives 0x00000001.
std::string describe_type(type_code type)
{
	char text[16];
	bool printable = true;
	for (int shift = 24; shift >= 0; shift -= 8) {
		unsigned char c = (type >> shift) & 0xff;
		printable = printable && c >= 0x20 && c < 0x7f;
	}
	if (printable) {
		snprintf(text, sizeof(text), "'%c%c%c%c'", char(type >> 24), char(type >> 16), char(type >> 8), char(type));
	} else
		snprintf(text, sizeof(text), "0x%08x", unsigned(type));
	return text;
}

// Words for the status of a failed BMessage add or flatten. B_BAD_TYPE arises when a source
// repeats a field name with another kind, such as int32 "a" followed by string "a".
std::string describe_status(status_t status)
{
	switch (status) {
		case B_BAD_TYPE:
			return "the field already holds values of another type";
		case B_BAD_VALUE:
			return "bad value";
		case B_NO_MEMORY:
			return "out of memory";
		default:
			return "error " + std::to_string(status);
	}
}

// Adds the value's bytes in host order and without padding, so consecutive calls build a packed
// record: int16 1 and then int16 2 give 01 00 02 00.
template <typename T>
void append(std::vector<uint8>* data, T value)
{
	uint8 bytes[sizeof(T)];
	memcpy(bytes, &value, sizeof(T));
	data->insert(data->end(), bytes, bytes + sizeof(T));
}

// Reads back what append wrote. The index counts values of T, not bytes, so take<float>(data, 1)
// reads bytes 4 to 7. There is no bounds check; the caller must know that the data is long enough.
// The memcpy avoids a misaligned read.
template <typename T>
T take(const std::vector<uint8>& data, size_t index = 0)
{
	T value;
	memcpy(&value, data.data() + index * sizeof(T), sizeof(T));
	return value;
}

// Why a file given to the compiler was not read, after its name.
std::string why_unread(status_t status)
{
	return ": " + BPrivate::unread_reason(status, "a resource");
}

} // namespace

// Keeps only the pointer, so the writer must outlive the parser's Parse calls.
SourceParser::SourceParser(BPrivate::ResourceWriter* writer) : fWriter(writer), fNext(0)
{}

// Stops at the first error. Resources defined before it have already gone to the writer, so after
// a false return the writer holds a partial set.
bool SourceParser::Parse(const std::string& path, std::string* error)
{
	fPath = path;
	// Relative paths in file "..." values are resolved against this folder, not the working
	// directory.
	fFolder = std::filesystem::path(path).parent_path().string();
	fTokens.clear();
	fNext = 0;

	std::string text;
	status_t status = BPrivate::read_file(path.c_str(), BPrivate::kMaxResourceBlobSize, &text);
	if (status != B_OK) {
		*error = path + ": cannot read the file" + why_unread(status);
		return false;
	}
	// The overload with an error_code reports a failure there instead of throwing; the catch below
	// handles ParseError only.
	std::error_code ignored;
	fDependencies.push_back(std::filesystem::absolute(path, ignored).string());

	// The lexer holds a reference to text, which must stay alive until Tokenize is done. The
	// tokens own their strings and may outlive it.
	SourceLexer lexer(text);
	int line = 0;
	std::string message;
	if (!lexer.Tokenize(&fTokens, &message, &line)) {
		*error = path + ":" + std::to_string(line) + ": " + message;
		return false;
	}

	// The loop and _Peek rely on the token list ending in kEndToken: nothing else stops fNext from
	// running past the end.
	try {
		while (_Peek().kind != kEndToken)
			_Resource();
	} catch (const ParseError& failure) {
		*error = path + ":" + std::to_string(failure.line) + ": " + failure.message;
		return false;
	}
	return true;
}

// Blames the token under the cursor, so it suits checks made before that token is taken;
// afterwards _FailAt with a saved line is needed.
void SourceParser::_Fail(const std::string& message) const
{
	_FailAt(_Peek().line, message);
}

void SourceParser::_FailAt(int line, const std::string& message) const
{
	throw ParseError{line, message};
}

const Token& SourceParser::_Peek() const
{
	return fTokens[fNext];
}

// Consumes a token but never steps past the end token, so repeated calls at the end keep returning
// it. The reference points into fTokens and stays valid until the next Parse refills them.
const Token& SourceParser::_Take()
{
	const Token& token = fTokens[fNext];
	if (token.kind != kEndToken)
		fNext++;
	return token;
}

bool SourceParser::_IsPunctuation(char c) const
{
	return _Peek().kind == kPunctuationToken && _Peek().text[0] == c;
}

bool SourceParser::_IsWord(const char* word) const
{
	return _Peek().kind == kWordToken && _Peek().text == word;
}

// Checks and consumes one punctuation character. The end token is described in words because it
// has no text worth quoting.
void SourceParser::_Expect(char c)
{
	if (!_IsPunctuation(c)) {
		const Token& token = _Peek();
		std::string found = token.kind == kEndToken ? "the end of the file" : "'" + token.text + "'";
		_Fail(std::string("expected '") + c + "' but found " + found);
	}
	_Take();
}

std::string SourceParser::_Word()
{
	if (_Peek().kind != kWordToken)
		_Fail("expected a word");
	return _Take().text;
}

std::string SourceParser::_String()
{
	if (_Peek().kind != kStringToken)
		_Fail("expected a string in double quotes");
	return _Take().text;
}

// Joins adjacent string literals, as C does: "ab" "cd" reads as abcd. At least one literal is
// required. Names and file paths use _String instead and take a single literal.
std::string SourceParser::_Text()
{
	std::string text = _String();
	while (_Peek().kind == kStringToken)
		text += _Take().text;
	return text;
}

bool SourceParser::_FindKind(const std::string& word, Kind* kind) const
{
	for (const auto& entry : kKinds) {
		if (word == entry.word) {
			*kind = Kind(entry.kind);
			return true;
		}
	}
	return false;
}

// Reads an integer that must fit in the given number of bits and returns its two's complement
// pattern in the low bits, the rest zero. Callers cast to the width they need, so signed and
// unsigned kinds share this path.
uint64 SourceParser::_Integer(int bits, bool isSigned)
{
	if (_Peek().kind != kNumberToken)
		_Fail("expected a number");
	const Token& token = _Take();
	const std::string& text = token.text;

	size_t at = 0;
	bool negative = false;
	// from_chars accepts no plus sign, and no minus for an unsigned type, so the sign is removed
	// here and applied to the magnitude later.
	if (text[at] == '-' || text[at] == '+')
		negative = text[at++] == '-';
	int base = 10;
	if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
		base = 16;
		at += 2;
	}
	uint64 magnitude = 0;
	const char* end = text.data() + text.size();
	auto result = std::from_chars(text.data() + at, end, magnitude, base);
	// On overflow from_chars still moves its pointer past all the digits, so a number that is
	// merely too large passes this check and gets the range message below. The size test catches a
	// bare sign or a bare 0x.
	if (at == text.size() || result.ptr != end || result.ec == std::errc::invalid_argument)
		_FailAt(token.line, "'" + text + "' is not an integer");
	if (result.ec == std::errc::result_out_of_range)
		_FailAt(token.line, text + " is out of range");

	// Shifting a 64-bit value by 64 is undefined, hence the separate case. For 8 bits the mask is
	// 0xff and signedMax 0x7f.
	uint64 mask = bits == 64 ? ~uint64(0) : (uint64(1) << bits) - 1;
	uint64 signedMax = mask >> 1;
	if (negative) {
		if (!isSigned)
			_FailAt(token.line, text + " is negative, but the value is unsigned");
		// The negative side reaches one further than the positive: int8 allows -128 but not 128.
		if (magnitude > signedMax + 1)
			_FailAt(token.line, text + " is out of range");
		// Negates in unsigned arithmetic, which cannot overflow, then cuts to the width: -1 in 8
		// bits becomes 0xff.
		return (~magnitude + 1) & mask;
	}
	// Hex may spell out the bits of a negative value: int32 0xffffffff.
	if (magnitude > (isSigned && base == 10 ? signedMax : mask))
		_FailAt(token.line, text + " is out of range");
	return magnitude;
}

// Converts the whole token or fails; a leftover character or a value outside T's range is an
// error. from_chars ignores the locale, so the decimal separator is a point on every host.
template <typename T>
T SourceParser::_FloatingPoint()
{
	if (_Peek().kind != kNumberToken)
		_Fail("expected a number");
	const Token& token = _Take();
	const char* start = token.text.data();
	const char* end = start + token.text.size();
	// from_chars takes a minus sign but not a plus.
	if (*start == '+')
		start++;
	T value = 0;
	auto result = std::from_chars(start, end, value);
	if (result.ptr != end || result.ec != std::errc())
		_FailAt(token.line, "'" + token.text + "' is not a number that fits");
	return value;
}

double SourceParser::_Double()
{
	return _FloatingPoint<double>();
}

float SourceParser::_Float()
{
	// Parsed as a float directly: going through double could round twice.
	return _FloatingPoint<float>();
}

bool SourceParser::_Bool()
{
	if (_IsWord("true") || _IsWord("false"))
		return _Take().text == "true";
	// No return follows because _Fail is declared noreturn; the compiler relies on that here and
	// in the other methods that end this way.
	_Fail("expected true or false");
}

uint32 SourceParser::_TypeCode()
{
	if (_Peek().kind == kTypeCodeToken) {
		const std::string& code = _Take().text;
		return B_FOUR_CHAR(code[0], code[1], code[2], code[3]);
	}
	if (_Peek().kind == kNumberToken)
		return uint32(_Integer(32, false));
	_Fail("expected a type code such as 'ABCD', or a number");
}

// Reads one value of a fixed-size kind and appends its bytes. Both _Value and _AddScalar go
// through it, so plain resources and message fields share the same syntax and range checks.
void SourceParser::_AppendScalar(Kind kind, std::vector<uint8>* data)
{
	switch (kind) {
		case kInt8:
			// Signed kinds are stored through the unsigned type of the same width, which keeps the
			// bit pattern _Integer returned.
			append(data, uint8(_Integer(8, true)));
			break;
		case kUInt8:
			append(data, uint8(_Integer(8, false)));
			break;
		case kInt16:
			append(data, uint16(_Integer(16, true)));
			break;
		case kUInt16:
			append(data, uint16(_Integer(16, false)));
			break;
		case kInt32:
			append(data, uint32(_Integer(32, true)));
			break;
		case kUInt32:
			append(data, uint32(_Integer(32, false)));
			break;
		case kInt64:
			append(data, _Integer(64, true));
			break;
		case kUInt64:
			append(data, _Integer(64, false));
			break;
		case kBool:
			append(data, uint8(_Bool() ? 1 : 0));
			break;
		case kFloat:
			append(data, _Float());
			break;
		case kDouble:
			append(data, _Double());
			break;
		case kPoint:
		// Written as (x, y) or (left, top, right, bottom), stored as two or four packed floats, 8
		// or 16 bytes.
		case kRect: {
			_Expect('(');
			int count = kind == kPoint ? 2 : 4;
			for (int i = 0; i < count; i++) {
				if (i > 0)
					_Expect(',');
				append(data, _Float());
			}
			_Expect(')');
			break;
		}
		// Three components and an optional fourth; (255, 0, 0) is stored as ff 00 00 ff, opaque by
		// default. The result is four bytes either way, which _AddScalar counts on.
		case kColor: {
			_Expect('(');
			for (int i = 0; i < 3; i++) {
				if (i > 0)
					_Expect(',');
				append(data, uint8(_Integer(8, false)));
			}
			uint8 alpha = 255;
			if (_IsPunctuation(',')) {
				_Take();
				alpha = uint8(_Integer(8, false));
			}
			append(data, alpha);
			_Expect(')');
			break;
		}
		default:
			_Fail("not a plain value");
	}
}

// Turns pairs of digits into bytes, ignoring white space: "0A 1b" gives 10 and 27. The literals
// are joined first, so a pair may even be split between two of them. An empty string gives no
// bytes.
std::vector<uint8> SourceParser::_Hex()
{
	int line = _Peek().line;
	std::string text = _Text();
	std::vector<uint8> data;
	// The first digit of an unfinished pair, or -1 between pairs.
	int high = -1;
	for (char c : text) {
		// isspace is undefined for negative values, which a plain char above 0x7f may have.
		if (isspace(static_cast<unsigned char>(c)))
			continue;
		int digit = -1;
		if (c >= '0' && c <= '9')
			digit = c - '0';
		else if (c >= 'a' && c <= 'f')
			digit = c - 'a' + 10;
		else if (c >= 'A' && c <= 'F')
			digit = c - 'A' + 10;
		if (digit < 0)
			_FailAt(line, std::string("'") + c + "' is not a hex digit");
		if (high < 0)
			high = digit;
		else {
			data.push_back(uint8(high * 16 + digit));
			high = -1;
		}
	}
	// A digit left without a partner would otherwise be dropped silently.
	if (high >= 0)
		_FailAt(line, "hex bytes need an even number of digits");
	return data;
}

std::vector<uint8> SourceParser::_File()
{
	int line = _Peek().line;
	std::filesystem::path path = _String();
	if (path.is_relative())
		path = std::filesystem::path(fFolder) / path;
	std::error_code ignored;
	// Recorded as an absolute path, so the dependency list does not depend on the folder the tool
	// was started in.
	fDependencies.push_back(std::filesystem::absolute(path, ignored).string());

	// Never a FIFO, a device or a file without end: a regular file, within
	// what a resource blob can hold.
	std::string contents;
	status_t status = BPrivate::read_file(path.c_str(), BPrivate::kMaxResourceBlobSize, &contents);
	if (status != B_OK)
		_FailAt(line, "cannot read " + path.string() + why_unread(status));
	return std::vector<uint8>(contents.begin(), contents.end());
}

std::vector<uint8> SourceParser::_RawValue()
{
	if (_IsWord("hex")) {
		_Take();
		return _Hex();
	}
	if (_IsWord("file")) {
		_Take();
		return _File();
	}
	_Fail("expected hex \"...\" or file \"...\"");
}

// Parses: resource TYPE ID "NAME" = VALUE; where the name is optional. The duplicate checks come
// after the value has been read but before the writer sees it.
void SourceParser::_Resource()
{
	int line = _Peek().line;
	if (!_IsWord("resource"))
		_Fail("expected 'resource'");
	_Take();
	type_code type = _TypeCode();
	// The low 32 bits become the id, so -1 and 0xffffffff name the same resource.
	int32 id = int32(uint32(_Integer(32, true)));
	std::string name;
	if (_Peek().kind == kStringToken) {
		name = _String();
		// The name is later passed as a C string, which would end at the first NUL.
		if (name.find('\0') != std::string::npos)
			_FailAt(line, "a resource name cannot hold a NUL");
	}
	_Expect('=');
	std::vector<uint8> data;
	_Value(&data);
	_Expect(';');

	std::string here = fPath + ":" + std::to_string(line);
	std::string what = describe_type(type) + " " + std::to_string(id);
	// The map holds where each resource was first defined, so that the message can point to both
	// places.
	auto idFound = fIds.find({type, id});
	if (idFound != fIds.end())
		_FailAt(line, "resource " + what + " is defined twice (first at " + idFound->second + ")");
	// Unnamed resources are exempt: many of one type may exist as long as their ids differ.
	if (!name.empty()) {
		auto nameFound = fNames.find({type, name});
		if (nameFound != fNames.end()) {
			_FailAt(line,
				"resource " + describe_type(type) + " \"" + name + "\" is defined twice (first at " +
					nameFound->second + ")");
		}
		fNames[{type, name}] = here;
	}
	fIds[{type, id}] = here;

	if (fWriter->AddResource(type, id, name.c_str(), data.data(), data.size()) != B_OK)
		_FailAt(line, "cannot add resource " + what);
}

// Reads the kind word and fills data with the resource's bytes. Only the plain kinds take a
// comma-separated list; the others consume one value, after which _Resource expects the semicolon.
void SourceParser::_Value(std::vector<uint8>* data)
{
	int line = _Peek().line;
	std::string word = _Word();
	Kind kind;
	if (!_FindKind(word, &kind))
		_FailAt(line, "unknown kind of value '" + word + "'");

	switch (kind) {
		case kString: {
			// The stored string gets one terminating NUL, so "ab" takes three bytes; a NUL inside
			// would make readers stop early.
			std::string text = _Text();
			if (text.find('\0') != std::string::npos)
				_FailAt(line, "a string cannot hold a NUL; use hex for binary data");
			data->assign(text.begin(), text.end());
			data->push_back(0);
			break;
		}
		case kHex:
			*data = _Hex();
			break;
		case kFile:
			*data = _File();
			break;
		case kVersion:
			_Version(data);
			break;
		case kMessage: {
			// The what code in parentheses is optional and zero if left out.
			uint32 what = 0;
			if (_IsPunctuation('(')) {
				_Take();
				what = _TypeCode();
				_Expect(')');
			}
			BMessage message(what);
			_MessageBody(&message, 1);
			std::vector<char> bytes;
			status_t status = BPrivate::flatten_message(message, &bytes);
			if (status != B_OK)
				_FailAt(line, "cannot flatten the message: " + describe_status(status));
			data->assign(bytes.begin(), bytes.end());
			break;
		}
		case kRaw:
			_FailAt(line, "raw is a kind of message field; a resource takes hex or file");
		default:
			// Values are packed in order without a count, so int16 1, 2 is four bytes and a reader
			// derives the number from the size.
			_AppendScalar(kind, data);
			while (_IsPunctuation(',')) {
				_Take();
				_AppendScalar(kind, data);
			}
			break;
	}
}

void SourceParser::_Version(std::vector<uint8>* data)
{
	// The application's version, then the system's, which is zero unless given.
	_VersionRecord(data);
	if (_IsWord("system")) {
		_Take();
		_VersionRecord(data);
	} else
		data->insert(data->end(), kVersionRecordSize, 0);
}

// Appends one record of kVersionRecordSize bytes. Fields may come in any order and may be left
// out, since they are collected first and written in fixed order afterwards. A repeated field
// replaces the earlier one.
void SourceParser::_VersionRecord(std::vector<uint8>* data)
{
	_Expect('{');
	uint32 numbers[5] = {};
	const char* numberNames[5] = {"major", "middle", "minor", "variety", "internal"};
	std::string texts[2];
	while (!_IsPunctuation('}')) {
		int line = _Peek().line;
		std::string key = _Word();
		_Expect('=');
		bool known = false;
		for (int i = 0; i < 5; i++) {
			if (key != numberNames[i])
				continue;
			known = true;
			// Index 3 is the variety, the one number that may be given as a word: beta stores 2.
			if (i == 3 && _Peek().kind == kWordToken) {
				std::string variety = _Take().text;
				bool found = false;
				for (const auto& entry : kVarieties) {
					if (variety == entry.word) {
						numbers[i] = entry.value;
						found = true;
					}
				}
				if (!found)
					_FailAt(line, "unknown variety '" + variety + "'");
			} else
				numbers[i] = uint32(_Integer(32, false));
		}
		if (key == "short" || key == "long") {
			known = true;
			size_t room = key == "short" ? kVersionShortLength : kVersionLongLength;
			std::string& text = texts[key == "short" ? 0 : 1];
			text = _Text();
			// One byte must remain for the NUL, so a short text of 63 bytes fits and one of 64
			// does not. This check also keeps the memcpy below within its buffer.
			if (text.size() >= room)
				_FailAt(line, "the " + key + " text is longer than " + std::to_string(room - 1) + " bytes");
			if (text.find('\0') != std::string::npos)
				_FailAt(line, "the " + key + " text cannot hold a NUL");
		}
		if (!known)
			_FailAt(line, "unknown version field '" + key + "'");
		_Expect(';');
	}
	_Expect('}');

	for (uint32 number : numbers)
		append(data, number);
	for (int i = 0; i < 2; i++) {
		size_t room = i == 0 ? kVersionShortLength : kVersionLongLength;
		// Zero-filled to the full room, which supplies the terminator and keeps the record's size
		// constant.
		std::vector<uint8> padded(room, 0);
		memcpy(padded.data(), texts[i].data(), texts[i].size());
		data->insert(data->end(), padded.begin(), padded.end());
	}
}

// Fills the message from the fields between braces. The outermost body has depth 1 and each child
// one more; checking before anything is read bounds the recursion through _Field.
void SourceParser::_MessageBody(BMessage* message, int depth)
{
	if (depth > B_MESSAGE_MAX_NESTING)
		_Fail("messages nest at most " + std::to_string(B_MESSAGE_MAX_NESTING) + " levels deep");
	_Expect('{');
	while (!_IsPunctuation('}')) {
		// Without this, a missing brace would be reported by _Field as a missing word.
		if (_Peek().kind == kEndToken)
			_Fail("the message is not closed with '}'");
		_Field(message, depth);
	}
	_Expect('}');
}

// Parses one field, KIND "NAME" = VALUE, VALUE...; in which each further value adds another item
// under the same name. For raw, the type code stands between kind and name.
void SourceParser::_Field(BMessage* message, int depth)
{
	int line = _Peek().line;
	std::string word = _Word();
	Kind kind;
	// The hex, file and version words describe whole resources; in a message, hex and file follow
	// the = of a raw field.
	if (!_FindKind(word, &kind) || kind == kHex || kind == kFile || kind == kVersion)
		_FailAt(line, "unknown kind of field '" + word + "'");

	type_code rawType = 0;
	if (kind == kRaw)
		rawType = _TypeCode();
	std::string name = _String();
	if (name.empty() || name.find('\0') != std::string::npos)
		_FailAt(line, "a field needs a name without NUL");
	_Expect('=');

	do {
		// Taken per value, so an error in a long list points to the line of the item at fault.
		int valueLine = _Peek().line;
		status_t status = B_OK;
		switch (kind) {
			case kString: {
				std::string text = _Text();
				if (text.find('\0') != std::string::npos)
					_FailAt(valueLine, "a string cannot hold a NUL");
				status = message->AddString(name.c_str(), text.c_str());
				break;
			}
			case kMessage: {
				uint32 what = 0;
				if (_IsPunctuation('(')) {
					_Take();
					what = _TypeCode();
					_Expect(')');
				}
				// The child is completed before it is added, so the parent receives all of its
				// fields.
				BMessage child(what);
				_MessageBody(&child, depth + 1);
				status = message->AddMessage(name.c_str(), &child);
				break;
			}
			case kRaw: {
				std::vector<uint8> bytes = _RawValue();
				// The false says the items are not of fixed size, so values of one raw field may
				// differ in length.
				status = message->AddData(name.c_str(), rawType, bytes.data(), ssize_t(bytes.size()), false);
				break;
			}
			default:
				_AddScalar(message, name, kind, valueLine);
				break;
		}
		if (status != B_OK)
			_FailAt(valueLine, "cannot add field \"" + name + "\": " + describe_status(status));
		if (!_IsPunctuation(','))
			break;
		_Take();
	} while (true);
	_Expect(';');
}

// Parses through _AppendScalar, then reads the bytes back as the type the matching Add method
// wants. Both switches work on the same kind, which guarantees take enough bytes. An int8 of -1
// travels as 0xff and comes back as -1.
void SourceParser::_AddScalar(BMessage* message, const std::string& name, Kind kind, int line)
{
	std::vector<uint8> bytes;
	_AppendScalar(kind, &bytes);
	const char* field = name.c_str();
	status_t status;
	switch (kind) {
		case kInt8:
			status = message->AddInt8(field, take<int8>(bytes));
			break;
		case kUInt8:
			status = message->AddUInt8(field, take<uint8>(bytes));
			break;
		case kInt16:
			status = message->AddInt16(field, take<int16>(bytes));
			break;
		case kUInt16:
			status = message->AddUInt16(field, take<uint16>(bytes));
			break;
		case kInt32:
			status = message->AddInt32(field, take<int32>(bytes));
			break;
		case kUInt32:
			status = message->AddUInt32(field, take<uint32>(bytes));
			break;
		case kInt64:
			status = message->AddInt64(field, take<int64>(bytes));
			break;
		case kUInt64:
			status = message->AddUInt64(field, take<uint64>(bytes));
			break;
		case kBool:
			status = message->AddBool(field, take<uint8>(bytes) != 0);
			break;
		case kFloat:
			status = message->AddFloat(field, take<float>(bytes));
			break;
		case kDouble:
			status = message->AddDouble(field, take<double>(bytes));
			break;
		case kPoint:
			status = message->AddPoint(field, BPoint(take<float>(bytes, 0), take<float>(bytes, 1)));
			break;
		case kRect:
			status = message->AddRect(field,
				BRect(take<float>(bytes, 0), take<float>(bytes, 1), take<float>(bytes, 2), take<float>(bytes, 3)));
			break;
		case kColor: {
			rgb_color color = {bytes[0], bytes[1], bytes[2], bytes[3]};
			// Added as typed data of fixed size: each color is sizeof(rgb_color) bytes.
			status = message->AddData(field, B_RGB_COLOR_TYPE, &color, sizeof(color), true);
			break;
		}
		default:
			status = B_BAD_VALUE;
			break;
	}
	if (status != B_OK)
		_FailAt(line, "cannot add field \"" + name + "\": " + describe_status(status));
}
