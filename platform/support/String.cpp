/*
 * Implements a byte string that owns one heap block: an int32 length, the bytes, then a NUL.
 * fPrivateData points at the bytes, so the length lies kHeader before it, and it is NULL for an
 * empty string. _Resize sets the length and _Splice, built on it, inserts and cuts bytes, while
 * case changes and single-character replacement write in place. Substring searches share _Find and
 * _FindLast and give B_ERROR for no match, which callers test as a negative number. Offsets and
 * lengths count bytes, not characters.
 */
#include <String.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr size_t kHeader = sizeof(int32);

int32 safe_length(const char* string)
{
	return string != NULL ? int32(strlen(string)) : 0;
}

// strnlen reads no further than maxLength, so string needs no NUL within that range; a negative
// maxLength counts as 0.
int32 bounded_length(const char* string, int32 maxLength)
{
	if (string == NULL || maxLength <= 0)
		return 0;
	return int32(strnlen(string, size_t(maxLength)));
}

// Bytes of the form 10xxxxxx follow the first byte of a UTF-8 character: 0xA9 & 0xc0 is 0x80,
// while the lead byte 0xC3 gives 0xc0.
bool is_continuation(char byte)
{
	return (uint8(byte) & 0xc0) == 0x80;
}

int compare_ignoring_case(const char* a, const char* b, size_t length)
{
	for (size_t i = 0; i < length; i++) {
		// tolower is defined only for EOF and the values of an unsigned char, so a char above 0x7f
		// must not reach it as a negative number.
		int left = tolower(uint8(a[i]));
		int right = tolower(uint8(b[i]));
		if (left != right)
			return left - right;
		if (left == 0)
			return 0;
	}
	return 0;
}

// strchr also finds the terminator, so without the test for NUL a zero byte would count as part of
// any set.
bool in_set(const char* set, char c)
{
	return set != NULL && c != '\0' && strchr(set, c) != NULL;
}

} // namespace

BString::BString() : fPrivateData(NULL)
{}

// fPrivateData must be NULL before SetTo, since _Splice reads the old length through it.
BString::BString(const char* string) : fPrivateData(NULL)
{
	SetTo(string);
}

BString::BString(const char* string, int32 maxLength) : fPrivateData(NULL)
{
	SetTo(string, maxLength);
}

BString::BString(const BString& string) : fPrivateData(NULL)
{
	SetTo(string);
}

// Takes the block over; the source becomes an empty string whose destructor frees nothing.
BString::BString(BString&& string) noexcept : fPrivateData(string.fPrivateData)
{
	string.fPrivateData = NULL;
}

BString::~BString()
{
	if (fPrivateData != NULL)
		free(fPrivateData - kHeader);
}

int32 BString::Length() const
{
	if (fPrivateData == NULL)
		return 0;
	int32 length;
	memcpy(&length, fPrivateData - kHeader, sizeof(length));
	return length;
}

int32 BString::CountChars() const
{
	int32 count = 0;
	const char* bytes = String();
	for (int32 i = 0; i < Length(); i++) {
		if (!is_continuation(bytes[i]))
			count++;
	}
	return count;
}

// Sets length and terminator together and keeps the bytes that still fit. Bytes gained by growing
// are not initialised, so the caller must fill them. A failed realloc leaves the string as it was
// and gives false. Pointers into the old buffer must not be used afterwards, as realloc may move
// it.
bool BString::_Resize(int32 length)
{
	if (length < 0)
		return false;
	if (length == 0) {
		if (fPrivateData != NULL)
			free(fPrivateData - kHeader);
		fPrivateData = NULL;
		return true;
	}
	char* base = fPrivateData != NULL ? fPrivateData - kHeader : NULL;
	char* grown = static_cast<char*>(realloc(base, kHeader + size_t(length) + 1));
	if (grown == NULL)
		return false;
	fPrivateData = grown + kHeader;
	memcpy(grown, &length, sizeof(length));
	fPrivateData[length] = '\0';
	return true;
}

// Replaces length bytes at offset by withLength bytes of with. Offset and length are cut to the
// string, but withLength is taken as given, so with must have that many readable bytes; NULL
// inserts nothing. In "hello" with offset 1, length 3 and "a", the new length is 5 - 3 + 1 = 3,
// the tail "o" moves from 4 to 2, and "hao" remains. When there is no memory to grow, the string
// is unchanged and the result is false.
bool BString::_Splice(int32 offset, int32 length, const char* with, int32 withLength)
{
	int32 old = Length();
	offset = std::clamp(offset, int32(0), old);
	length = std::clamp(length, int32(0), old - offset);
	withLength = std::max(withLength, int32(0));
	// The bytes may be this string's own: they are copied first.
	std::string copy(with != NULL ? with : "", with != NULL ? size_t(withLength) : 0);
	int32 newLength = old - length + int32(copy.size());
	// Growing has to come before the moves, to make room, and shrinking after them, or realloc
	// could drop the tail before it is moved.
	if (newLength > old) {
		if (!_Resize(newLength))
			return false;
	}
	char* data = fPrivateData;
	if (data != NULL) {
		memmove(data + offset + copy.size(), data + offset + length, size_t(old - offset - length));
		memcpy(data + offset, copy.data(), copy.size());
	}
	if (newLength <= old)
		_Resize(newLength);
	return true;
}

BString& BString::operator=(const BString& string)
{
	return SetTo(string);
}

BString& BString::operator=(BString&& string) noexcept
{
	// The swap gives this string's old block to the source, where it is freed; without this test a
	// self-move would empty the string.
	if (this != &string) {
		std::swap(fPrivateData, string.fPrivateData);
		string._Resize(0);
	}
	return *this;
}

BString& BString::operator=(const char* string)
{
	return SetTo(string);
}

BString& BString::operator=(char c)
{
	return SetTo(c, 1);
}

BString& BString::SetTo(const char* string)
{
	return SetTo(string, safe_length(string));
}

BString& BString::SetTo(const char* string, int32 maxLength)
{
	int32 length = bounded_length(string, maxLength);
	_Splice(0, Length(), string, length);
	return *this;
}

BString& BString::SetTo(const BString& string)
{
	// The whole length is passed, so zero bytes inside the string are copied too, unlike with the
	// char pointer overloads, which stop at the first one.
	if (&string != this)
		_Splice(0, Length(), string.String(), string.Length());
	return *this;
}

BString& BString::SetTo(const BString& string, int32 maxLength)
{
	if (&string != this)
		_Splice(0, Length(), string.String(), std::clamp(maxLength, int32(0), string.Length()));
	else
		Truncate(maxLength);
	return *this;
}

BString& BString::SetTo(char c, int32 count)
{
	std::string bytes(size_t(std::max(count, int32(0))), c);
	_Splice(0, Length(), bytes.data(), int32(bytes.size()));
	return *this;
}

// Hands the block over without copying; from is left empty, since this string was emptied before
// the swap. Adopting itself does nothing.
BString& BString::Adopt(BString& from)
{
	if (&from != this) {
		_Resize(0);
		std::swap(fPrivateData, from.fPrivateData);
	}
	return *this;
}

BString& BString::Adopt(BString& from, int32 maxLength)
{
	Adopt(from);
	return Truncate(maxLength);
}

BString& BString::SetToFormat(const char* format, ...)
{
	if (format == NULL)
		return SetTo("");
	va_list arguments;
	va_start(arguments, format);
	va_list again;
	// The first vsnprintf only measures and uses up arguments, so the second needs this copy.
	va_copy(again, arguments);
	int length = vsnprintf(NULL, 0, format, arguments);
	va_end(arguments);
	// A negative length is a formatting error and leaves the string as it was. The text is built
	// in bytes first, so the arguments may point into this string.
	if (length >= 0) {
		std::string bytes(size_t(length) + 1, '\0');
		vsnprintf(bytes.data(), bytes.size(), format, again);
		SetTo(bytes.data(), length);
	}
	va_end(again);
	return *this;
}

BString& BString::CopyInto(BString& into, int32 fromOffset, int32 length) const
{
	if (&into == this) {
		BString copy(*this);
		return copy.CopyInto(into, fromOffset, length);
	}
	fromOffset = std::clamp(fromOffset, int32(0), Length());
	length = std::clamp(length, int32(0), Length() - fromOffset);
	into.SetTo(String() + fromOffset, length);
	return into;
}

// Writes no terminator, and into must have room for the bytes left after clamping: offset 3 and
// length 10 on a string of 5 copy 2.
void BString::CopyInto(char* into, int32 fromOffset, int32 length) const
{
	if (into == NULL)
		return;
	fromOffset = std::clamp(fromOffset, int32(0), Length());
	length = std::clamp(length, int32(0), Length() - fromOffset);
	memcpy(into, String() + fromOffset, size_t(length));
}

BString& BString::MoveInto(BString& into, int32 from, int32 length)
{
	if (&into == this)
		return into;
	CopyInto(into, from, length);
	Remove(from, length);
	return into;
}

BString& BString::operator+=(const BString& string)
{
	return Append(string);
}

BString& BString::operator+=(const char* string)
{
	return Append(string);
}

BString& BString::operator+=(char c)
{
	return Append(c, 1);
}

// Appending a string to itself works, as _Splice copies the bytes before it resizes.
BString& BString::Append(const BString& string)
{
	_Splice(Length(), 0, string.String(), string.Length());
	return *this;
}

BString& BString::Append(const char* string)
{
	_Splice(Length(), 0, string, safe_length(string));
	return *this;
}

BString& BString::Append(const BString& string, int32 length)
{
	_Splice(Length(), 0, string.String(), std::clamp(length, int32(0), string.Length()));
	return *this;
}

BString& BString::Append(const char* string, int32 length)
{
	_Splice(Length(), 0, string, bounded_length(string, length));
	return *this;
}

BString& BString::Append(char c, int32 count)
{
	std::string bytes(size_t(std::max(count, int32(0))), c);
	_Splice(Length(), 0, bytes.data(), int32(bytes.size()));
	return *this;
}

BString& BString::Prepend(const char* string)
{
	_Splice(0, 0, string, safe_length(string));
	return *this;
}

BString& BString::Prepend(const BString& string)
{
	_Splice(0, 0, string.String(), string.Length());
	return *this;
}

BString& BString::Prepend(const char* string, int32 length)
{
	_Splice(0, 0, string, bounded_length(string, length));
	return *this;
}

BString& BString::Prepend(char c, int32 count)
{
	return Insert(c, count, 0);
}

// position may equal Length(), which appends; outside 0 to Length() nothing is inserted.
BString& BString::Insert(const char* string, int32 position)
{
	if (position >= 0 && position <= Length())
		_Splice(position, 0, string, safe_length(string));
	return *this;
}

BString& BString::Insert(const char* string, int32 length, int32 position)
{
	if (position >= 0 && position <= Length())
		_Splice(position, 0, string, bounded_length(string, length));
	return *this;
}

BString& BString::Insert(const BString& string, int32 position)
{
	if (position >= 0 && position <= Length())
		_Splice(position, 0, string.String(), string.Length());
	return *this;
}

BString& BString::Insert(char c, int32 count, int32 position)
{
	if (position < 0 || position > Length())
		return *this;
	std::string bytes(size_t(std::max(count, int32(0))), c);
	_Splice(position, 0, bytes.data(), int32(bytes.size()));
	return *this;
}

// Only shortens: a negative or larger newLength does nothing. The second argument is not used.
BString& BString::Truncate(int32 newLength, bool)
{
	if (newLength >= 0 && newLength < Length())
		_Resize(newLength);
	return *this;
}

// _Splice cuts length at the end of the string, so from 3 with length 100 removes the rest.
BString& BString::Remove(int32 from, int32 length)
{
	if (from >= 0 && length > 0 && from < Length())
		_Splice(from, length, NULL, 0);
	return *this;
}

BString& BString::RemoveFirst(const char* string)
{
	return ReplaceFirst(string, "");
}

BString& BString::RemoveLast(const char* string)
{
	return ReplaceLast(string, "");
}

BString& BString::RemoveAll(const char* string)
{
	return ReplaceAll(string, "");
}

BString& BString::RemoveSet(const char* set)
{
	std::string kept;
	for (int32 i = 0; i < Length(); i++) {
		if (!in_set(set, String()[i]))
			kept += String()[i];
	}
	_Splice(0, Length(), kept.data(), int32(kept.size()));
	return *this;
}

BString& BString::Trim()
{
	int32 start = 0;
	int32 end = Length();
	while (start < end && isspace(uint8(String()[start])))
		start++;
	while (end > start && isspace(uint8(String()[end - 1])))
		end--;
	std::string kept(String() + start, size_t(end - start));
	_Splice(0, Length(), kept.data(), int32(kept.size()));
	return *this;
}

BString& BString::ReplaceFirst(char replaceThis, char withThis)
{
	int32 found = FindFirst(replaceThis);
	if (found >= 0)
		fPrivateData[found] = withThis;
	return *this;
}

BString& BString::ReplaceLast(char replaceThis, char withThis)
{
	int32 found = FindLast(replaceThis);
	if (found >= 0)
		fPrivateData[found] = withThis;
	return *this;
}

BString& BString::ReplaceAll(char replaceThis, char withThis, int32 fromOffset)
{
	return Replace(replaceThis, withThis, INT32_MAX, fromOffset);
}

BString& BString::Replace(char replaceThis, char withThis, int32 maxReplaceCount, int32 fromOffset)
{
	for (int32 i = std::max(fromOffset, int32(0)); i < Length() && maxReplaceCount > 0; i++) {
		if (fPrivateData[i] == replaceThis) {
			fPrivateData[i] = withThis;
			maxReplaceCount--;
		}
	}
	return *this;
}

int32 BString::_ReplaceMany(
	const char* replaceThis, const char* withThis, int32 maxCount, int32 fromOffset, bool ignoreCase)
{
	int32 length = safe_length(replaceThis);
	// An empty pattern matches everywhere, and the loop would go on inserting up to maxCount
	// times.
	if (length == 0)
		return 0;
	int32 withLength = safe_length(withThis);
	int32 count = 0;
	int32 at = std::max(fromOffset, int32(0));
	while (count < maxCount) {
		int32 found = _Find(replaceThis, length, at, ignoreCase);
		if (found < 0 || !_Splice(found, length, withThis, withLength))
			break;
		// Goes on after the inserted text, so that is not searched again: replacing "a" by "aa" in
		// "aba" finds 0, goes on at 2, finds 3 and ends with "aabaa".
		at = found + withLength;
		count++;
	}
	return count;
}

BString& BString::ReplaceFirst(const char* replaceThis, const char* withThis)
{
	_ReplaceMany(replaceThis, withThis, 1, 0, false);
	return *this;
}

BString& BString::ReplaceLast(const char* replaceThis, const char* withThis)
{
	int32 length = safe_length(replaceThis);
	int32 found = length > 0 ? _FindLast(replaceThis, length, Length(), false) : -1;
	if (found >= 0)
		_Splice(found, length, withThis, safe_length(withThis));
	return *this;
}

BString& BString::ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset)
{
	_ReplaceMany(replaceThis, withThis, INT32_MAX, fromOffset, false);
	return *this;
}

BString& BString::Replace(const char* replaceThis, const char* withThis, int32 maxReplaceCount, int32 fromOffset)
{
	_ReplaceMany(replaceThis, withThis, maxReplaceCount, fromOffset, false);
	return *this;
}

BString& BString::IReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset)
{
	_ReplaceMany(replaceThis, withThis, INT32_MAX, fromOffset, true);
	return *this;
}

BString& BString::ReplaceSet(const char* setOfChars, char with)
{
	for (int32 i = 0; i < Length(); i++) {
		if (in_set(setOfChars, fPrivateData[i]))
			fPrivateData[i] = with;
	}
	return *this;
}

BString& BString::ToLower()
{
	for (int32 i = 0; i < Length(); i++)
		fPrivateData[i] = char(tolower(uint8(fPrivateData[i])));
	return *this;
}

BString& BString::ToUpper()
{
	for (int32 i = 0; i < Length(); i++)
		fPrivateData[i] = char(toupper(uint8(fPrivateData[i])));
	return *this;
}

BString& BString::Capitalize()
{
	// Must come first, or it would lower the first letter again.
	ToLower();
	if (Length() > 0)
		fPrivateData[0] = char(toupper(uint8(fPrivateData[0])));
	return *this;
}

// A byte that isalpha denies starts a new word, so "foo-bar BAZ" becomes "Foo-Bar Baz".
BString& BString::CapitalizeEachWord()
{
	bool start = true;
	for (int32 i = 0; i < Length(); i++) {
		uint8 byte = uint8(fPrivateData[i]);
		if (isalpha(byte)) {
			fPrivateData[i] = char(start ? toupper(byte) : tolower(byte));
			start = false;
		} else
			start = true;
	}
	return *this;
}

// With the set "%" and '!' as escape, "a%b" becomes "a!%b". escapeWith is itself escaped only if
// it is in the set; when it is left out, CharacterDeescape cannot restore a text that holds it.
BString& BString::CharacterEscape(const char* setOfCharsToEscape, char escapeWith)
{
	std::string escaped;
	for (int32 i = 0; i < Length(); i++) {
		if (in_set(setOfCharsToEscape, String()[i]))
			escaped += escapeWith;
		escaped += String()[i];
	}
	_Splice(0, Length(), escaped.data(), int32(escaped.size()));
	return *this;
}

BString& BString::CharacterDeescape(char escapeChar)
{
	std::string plain;
	for (int32 i = 0; i < Length(); i++) {
		// Drops the escape character and keeps the byte after it, even another escape character:
		// with '!', "a!!b" gives "a!b". One at the very end has nothing to escape and stays.
		if (String()[i] == escapeChar && i + 1 < Length())
			i++;
		plain += String()[i];
	}
	_Splice(0, Length(), plain.data(), int32(plain.size()));
	return *this;
}

// Returns the first match that starts at or after fromOffset. The bound i + length <= Length()
// keeps the comparison inside the string; an empty pattern matches at fromOffset itself, up to
// Length().
int32 BString::_Find(const char* string, int32 length, int32 fromOffset, bool ignoreCase) const
{
	if (string == NULL || fromOffset < 0)
		return B_ERROR;
	for (int32 i = fromOffset; i + length <= Length(); i++) {
		const char* here = String() + i;
		if (ignoreCase ? compare_ignoring_case(here, string, size_t(length)) == 0
					   : memcmp(here, string, size_t(length)) == 0) {
			return i;
		}
	}
	return B_ERROR;
}

// beforeOffset is the highest start tried, not the end of the match. A pattern longer than the
// string makes the first start negative, so the loop does not run.
int32 BString::_FindLast(const char* string, int32 length, int32 beforeOffset, bool ignoreCase) const
{
	if (string == NULL)
		return B_ERROR;
	for (int32 i = std::min(beforeOffset, Length() - length); i >= 0; i--) {
		const char* here = String() + i;
		if (ignoreCase ? compare_ignoring_case(here, string, size_t(length)) == 0
					   : memcmp(here, string, size_t(length)) == 0) {
			return i;
		}
	}
	return B_ERROR;
}

int32 BString::FindFirst(const BString& string) const
{
	return _Find(string.String(), string.Length(), 0, false);
}

int32 BString::FindFirst(const char* string) const
{
	return _Find(string, safe_length(string), 0, false);
}

int32 BString::FindFirst(const BString& string, int32 fromOffset) const
{
	return _Find(string.String(), string.Length(), fromOffset, false);
}

int32 BString::FindFirst(const char* string, int32 fromOffset) const
{
	return _Find(string, safe_length(string), fromOffset, false);
}

int32 BString::FindFirst(char c) const
{
	return FindFirst(c, 0);
}

int32 BString::FindFirst(char c, int32 fromOffset) const
{
	// Here a negative offset counts as 0, while _Find answers it with B_ERROR.
	for (int32 i = std::max(fromOffset, int32(0)); i < Length(); i++) {
		if (String()[i] == c)
			return i;
	}
	return B_ERROR;
}

int32 BString::FindLast(const BString& string) const
{
	return _FindLast(string.String(), string.Length(), Length(), false);
}

int32 BString::FindLast(const char* string) const
{
	return _FindLast(string, safe_length(string), Length(), false);
}

// A match must start before beforeOffset but may reach past it, hence the - 1: in "abcabc", "abc"
// before 4 is found at 3, before 3 at 0.
int32 BString::FindLast(const BString& string, int32 beforeOffset) const
{
	return _FindLast(string.String(), string.Length(), beforeOffset - 1, false);
}

int32 BString::FindLast(const char* string, int32 beforeOffset) const
{
	return _FindLast(string, safe_length(string), beforeOffset - 1, false);
}

int32 BString::FindLast(char c) const
{
	return FindLast(c, Length());
}

int32 BString::FindLast(char c, int32 beforeOffset) const
{
	for (int32 i = std::min(beforeOffset, Length()) - 1; i >= 0; i--) {
		if (String()[i] == c)
			return i;
	}
	return B_ERROR;
}

int32 BString::IFindFirst(const BString& string) const
{
	return _Find(string.String(), string.Length(), 0, true);
}

int32 BString::IFindFirst(const char* string) const
{
	return _Find(string, safe_length(string), 0, true);
}

int32 BString::IFindFirst(const char* string, int32 fromOffset) const
{
	return _Find(string, safe_length(string), fromOffset, true);
}

int32 BString::IFindLast(const char* string) const
{
	return _FindLast(string, safe_length(string), Length(), true);
}

int32 BString::IFindLast(const char* string, int32 beforeOffset) const
{
	return _FindLast(string, safe_length(string), beforeOffset - 1, true);
}

bool BString::StartsWith(const char* string) const
{
	int32 length = safe_length(string);
	return length <= Length() && memcmp(String(), string != NULL ? string : "", size_t(length)) == 0;
}

bool BString::StartsWith(const BString& string) const
{
	return StartsWith(string.String());
}

bool BString::EndsWith(const char* string) const
{
	int32 length = safe_length(string);
	return length <= Length() &&
		memcmp(String() + Length() - length, string != NULL ? string : "", size_t(length)) == 0;
}

bool BString::EndsWith(const BString& string) const
{
	return EndsWith(string.String());
}

bool BString::IStartsWith(const char* string) const
{
	int32 length = safe_length(string);
	// string may still be NULL here, but then length is 0 and it is not read.
	return length <= Length() && compare_ignoring_case(String(), string, size_t(length)) == 0;
}

bool BString::IEndsWith(const char* string) const
{
	int32 length = safe_length(string);
	return length <= Length() && compare_ignoring_case(String() + Length() - length, string, size_t(length)) == 0;
}

// strcmp stops at the first zero byte, so strings that differ only after one compare equal.
int BString::Compare(const BString& string) const
{
	return strcmp(String(), string.String());
}

int BString::Compare(const char* string) const
{
	return strcmp(String(), string != NULL ? string : "");
}

int BString::Compare(const BString& string, int32 length) const
{
	// A negative length counts as 0, and comparing no bytes gives 0, that is equal.
	return strncmp(String(), string.String(), size_t(std::max(length, int32(0))));
}

int BString::Compare(const char* string, int32 length) const
{
	return strncmp(String(), string != NULL ? string : "", size_t(std::max(length, int32(0))));
}

int BString::ICompare(const BString& string) const
{
	return strcasecmp(String(), string.String());
}

int BString::ICompare(const char* string) const
{
	return strcasecmp(String(), string != NULL ? string : "");
}

int BString::ICompare(const BString& string, int32 length) const
{
	return strncasecmp(String(), string.String(), size_t(std::max(length, int32(0))));
}

int BString::ICompare(const char* string, int32 length) const
{
	return strncasecmp(String(), string != NULL ? string : "", size_t(std::max(length, int32(0))));
}

char BString::ByteAt(int32 index) const
{
	return index >= 0 && index < Length() ? String()[index] : '\0';
}

// Steps over the rest of a UTF-8 character: in the bytes 61 C3 A9 62, offset 1 goes to 2 and then
// over the continuation byte to 3.
int32 BString::NextCharOffset(int32 offset) const
{
	if (offset < 0)
		return 0;
	if (offset >= Length())
		return Length();
	offset++;
	while (offset < Length() && is_continuation(String()[offset]))
		offset++;
	return offset;
}

// The way back in the same bytes: from 3 to 2, a continuation byte, then to the lead byte at 1.
int32 BString::PreviousCharOffset(int32 offset) const
{
	offset = std::min(offset, Length());
	if (offset <= 0)
		return 0;
	offset--;
	while (offset > 0 && is_continuation(String()[offset]))
		offset--;
	return offset;
}

char* BString::LockBuffer(int32 maxLength)
{
	int32 length = maxLength < 0 ? Length() : maxLength;
	if (length == 0) {
		// Room for the terminator alone still needs a buffer of its own.
		if (!_Resize(1))
			return NULL;
		fPrivateData[0] = '\0';
		return fPrivateData;
	}
	// A smaller maxLength leaves the content and its length alone. After growing, Length() already
	// gives the size asked for and the new bytes hold no defined value, so UnlockBuffer must
	// follow to set the real length.
	if (length > Length() && !_Resize(length))
		return NULL;
	return fPrivateData;
}

BString& BString::UnlockBuffer(int32 length)
{
	if (fPrivateData == NULL)
		return *this;
	// Looks for the terminator the caller wrote, no further than the buffer: after LockBuffer(100)
	// and writing "abc" with its NUL, -1 gives length 3.
	if (length < 0)
		length = int32(strnlen(fPrivateData, size_t(Length())));
	// A length beyond the buffer is cut, since _Resize would otherwise add bytes nobody has
	// written.
	length = std::min(length, Length());
	_Resize(length);
	return *this;
}

BString& BString::operator<<(const char* string)
{
	return Append(string);
}

BString& BString::operator<<(const BString& string)
{
	return Append(string);
}

BString& BString::operator<<(char c)
{
	return Append(c, 1);
}

BString& BString::operator<<(bool value)
{
	return Append(value ? "true" : "false");
}

BString& BString::operator<<(int value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(unsigned int value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(long value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(unsigned long value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(long long value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(unsigned long long value)
{
	return Append(std::to_string(value).c_str());
}

BString& BString::operator<<(float value)
{
	return *this << double(value);
}

BString& BString::operator<<(double value)
{
	char text[64];
	// Fixed at two decimals: 3.14159 gives "3.14". Floats come here as doubles.
	snprintf(text, sizeof(text), "%.2f", value);
	return Append(text);
}

BString operator+(const BString& a, const BString& b)
{
	BString sum(a);
	return sum.Append(b);
}

BString operator+(const BString& a, const char* b)
{
	BString sum(a);
	return sum.Append(b);
}

BString operator+(const char* a, const BString& b)
{
	BString sum(a);
	return sum.Append(b);
}

// Turns the operands round, which makes no difference to equality; a NULL pointer equals the empty
// string.
bool operator==(const char* a, const BString& b)
{
	return b.Compare(a) == 0;
}

bool operator!=(const char* a, const BString& b)
{
	return b.Compare(a) != 0;
}

int Compare(const BString& a, const BString& b)
{
	return a.Compare(b);
}

int ICompare(const BString& a, const BString& b)
{
	return a.ICompare(b);
}
