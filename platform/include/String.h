#pragma once

#include <SupportDefs.h>

// A string of bytes, UTF-8 by convention, that manages its own memory.
// Lengths and offsets count bytes; CountChars() counts UTF-8 characters.
// String() is never NULL: an empty string is "". Every call that takes a
// const char* takes NULL as the empty string. An operation that cannot get
// the memory it needs leaves the string as it was.
class B_EXPORT BString {
public:
	BString();
	BString(const char* string);
	// At most maxLength bytes of string, up to its end.
	BString(const char* string, int32 maxLength);
	BString(const BString& string);
	BString(BString&& string) noexcept;
	~BString();

	const char* String() const { return fPrivateData != NULL ? fPrivateData : ""; }
	int32 Length() const;
	int32 CountChars() const;
	bool IsEmpty() const { return Length() == 0; }

	BString& operator=(const BString& string);
	BString& operator=(BString&& string) noexcept;
	BString& operator=(const char* string);
	BString& operator=(char c);
	BString& SetTo(const char* string);
	BString& SetTo(const char* string, int32 maxLength);
	BString& SetTo(const BString& string);
	BString& SetTo(const BString& string, int32 maxLength);
	BString& SetTo(char c, int32 count);
	// Takes the other's bytes and leaves it empty.
	BString& Adopt(BString& from);
	BString& Adopt(BString& from, int32 maxLength);
	// printf's format.
	BString& SetToFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

	// Copies a range into another string or buffer (not terminated).
	BString& CopyInto(BString& into, int32 fromOffset, int32 length) const;
	void CopyInto(char* into, int32 fromOffset, int32 length) const;
	// Moves a range out of this string into another.
	BString& MoveInto(BString& into, int32 from, int32 length);

	BString& operator+=(const BString& string);
	BString& operator+=(const char* string);
	BString& operator+=(char c);
	BString& Append(const BString& string);
	BString& Append(const char* string);
	BString& Append(const BString& string, int32 length);
	BString& Append(const char* string, int32 length);
	BString& Append(char c, int32 count);
	BString& Prepend(const char* string);
	BString& Prepend(const BString& string);
	BString& Prepend(const char* string, int32 length);
	BString& Prepend(char c, int32 count);
	BString& Insert(const char* string, int32 position);
	BString& Insert(const char* string, int32 length, int32 position);
	BString& Insert(const BString& string, int32 position);
	BString& Insert(char c, int32 count, int32 position);

	// Keeps the first newLength bytes.
	BString& Truncate(int32 newLength, bool lazy = true);
	BString& Remove(int32 from, int32 length);
	BString& RemoveFirst(const char* string);
	BString& RemoveLast(const char* string);
	BString& RemoveAll(const char* string);
	// Every byte that is one of these.
	BString& RemoveSet(const char* setOfCharsToRemove);
	// White space at both ends.
	BString& Trim();

	BString& ReplaceFirst(char replaceThis, char withThis);
	BString& ReplaceLast(char replaceThis, char withThis);
	BString& ReplaceAll(char replaceThis, char withThis, int32 fromOffset = 0);
	BString& Replace(char replaceThis, char withThis, int32 maxReplaceCount, int32 fromOffset = 0);
	BString& ReplaceFirst(const char* replaceThis, const char* withThis);
	BString& ReplaceLast(const char* replaceThis, const char* withThis);
	BString& ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset = 0);
	BString& Replace(const char* replaceThis, const char* withThis, int32 maxReplaceCount, int32 fromOffset = 0);
	BString& IReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset = 0);
	// Every byte that is one of the set becomes the one byte given.
	BString& ReplaceSet(const char* setOfChars, char with);

	// ASCII letters only; other bytes stay as they are.
	BString& ToLower();
	BString& ToUpper();
	BString& Capitalize();
	BString& CapitalizeEachWord();

	// Puts escapeWith before every byte of the set, or takes it away.
	BString& CharacterEscape(const char* setOfCharsToEscape, char escapeWith);
	BString& CharacterDeescape(char escapeChar);

	// Offsets of the first or last occurrence, B_ERROR when none.
	int32 FindFirst(const BString& string) const;
	int32 FindFirst(const char* string) const;
	int32 FindFirst(const BString& string, int32 fromOffset) const;
	int32 FindFirst(const char* string, int32 fromOffset) const;
	int32 FindFirst(char c) const;
	int32 FindFirst(char c, int32 fromOffset) const;
	int32 FindLast(const BString& string) const;
	int32 FindLast(const char* string) const;
	// The last that starts before beforeOffset.
	int32 FindLast(const BString& string, int32 beforeOffset) const;
	int32 FindLast(const char* string, int32 beforeOffset) const;
	int32 FindLast(char c) const;
	int32 FindLast(char c, int32 beforeOffset) const;
	// The same, ignoring the case of ASCII letters.
	int32 IFindFirst(const BString& string) const;
	int32 IFindFirst(const char* string) const;
	int32 IFindFirst(const char* string, int32 fromOffset) const;
	int32 IFindLast(const char* string) const;
	int32 IFindLast(const char* string, int32 beforeOffset) const;

	bool StartsWith(const char* string) const;
	bool StartsWith(const BString& string) const;
	bool EndsWith(const char* string) const;
	bool EndsWith(const BString& string) const;
	bool IStartsWith(const char* string) const;
	bool IEndsWith(const char* string) const;

	// Byte order, as strcmp; negative, 0 or positive.
	int Compare(const BString& string) const;
	int Compare(const char* string) const;
	int Compare(const BString& string, int32 length) const;
	int Compare(const char* string, int32 length) const;
	int ICompare(const BString& string) const;
	int ICompare(const char* string) const;
	int ICompare(const BString& string, int32 length) const;
	int ICompare(const char* string, int32 length) const;

	bool operator==(const BString& string) const { return Compare(string) == 0; }
	bool operator!=(const BString& string) const { return Compare(string) != 0; }
	bool operator<(const BString& string) const { return Compare(string) < 0; }
	bool operator<=(const BString& string) const { return Compare(string) <= 0; }
	bool operator>(const BString& string) const { return Compare(string) > 0; }
	bool operator>=(const BString& string) const { return Compare(string) >= 0; }
	bool operator==(const char* string) const { return Compare(string) == 0; }
	bool operator!=(const char* string) const { return Compare(string) != 0; }
	bool operator<(const char* string) const { return Compare(string) < 0; }
	bool operator<=(const char* string) const { return Compare(string) <= 0; }
	bool operator>(const char* string) const { return Compare(string) > 0; }
	bool operator>=(const char* string) const { return Compare(string) >= 0; }
	operator const char*() const { return String(); }

	// The byte at an offset; 0 out of range for ByteAt.
	char operator[](int32 index) const { return String()[index]; }
	char ByteAt(int32 index) const;
	// The offset of the UTF-8 character that follows the one at offset, or
	// precedes it; the string's ends at its ends.
	int32 NextCharOffset(int32 offset) const;
	int32 PreviousCharOffset(int32 offset) const;

	// Direct access: room for maxLength bytes (-1: the current length) and
	// a terminator; UnlockBuffer(-1) takes the length from the terminator.
	// NULL when the memory cannot be had.
	char* LockBuffer(int32 maxLength);
	BString& UnlockBuffer(int32 length = -1);

	BString& operator<<(const char* string);
	BString& operator<<(const BString& string);
	BString& operator<<(char c);
	BString& operator<<(bool value);
	BString& operator<<(int value);
	BString& operator<<(unsigned int value);
	BString& operator<<(long value);
	BString& operator<<(unsigned long value);
	BString& operator<<(long long value);
	BString& operator<<(unsigned long long value);
	BString& operator<<(float value);
	BString& operator<<(double value);

private:
	// Makes room for length bytes and a terminator, keeping what fits;
	// false when it cannot.
	bool _Resize(int32 length);
	// Replaces the range with these bytes; false when it cannot.
	bool _Splice(int32 offset, int32 length, const char* with, int32 withLength);
	int32 _Find(const char* string, int32 length, int32 fromOffset, bool ignoreCase) const;
	int32 _FindLast(const char* string, int32 length, int32 beforeOffset, bool ignoreCase) const;
	int32 _ReplaceMany(
		const char* replaceThis, const char* withThis, int32 maxCount, int32 fromOffset, bool ignoreCase);

	// The bytes, terminated, after an int32 that holds their length; NULL
	// for the empty string.
	char* fPrivateData;
};

B_EXPORT BString operator+(const BString& a, const BString& b);
B_EXPORT BString operator+(const BString& a, const char* b);
B_EXPORT BString operator+(const char* a, const BString& b);
B_EXPORT bool operator==(const char* a, const BString& b);
B_EXPORT bool operator!=(const char* a, const BString& b);
B_EXPORT int Compare(const BString& a, const BString& b);
B_EXPORT int ICompare(const BString& a, const BString& b);
