/*
 * Checks the message container from the outside: typed fields, raw data, nesting, scripting
 * specifiers, replies, comparison and printing. Most tests build a message, change it through the
 * public calls and read it back, often probing the same field with a wrong type, name or index to
 * pin down the exact error. Delivery state that a looper would normally set is written through the
 * private access classes, so no looper or second team is needed. Two helper classes stand in at
 * the edges: one is a flattenable object, the other a reply path that stores what it is given.
 */
#include <Message.h>

#include <Entry.h>
#include <Flattenable.h>
#include <Messenger.h>

#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes the team and tokens straight into the messenger. They need not belong to a running
// looper, as the tests just store, copy and compare them.
BMessenger MakeMessenger(team_id team, int32 looper, int32 handler)
{
	BMessenger messenger;
	BPrivate::MessengerAccess::Set(&messenger, team, looper, handler);
	return messenger;
}

// A flattenable with a type code of its own, that also accepts strings.
class Tag : public BFlattenable {
public:
	// The default argument lets an empty object be made as the destination for FindFlat.
	explicit Tag(std::string text = "") : fText(std::move(text)) {}

	bool IsFixedSize() const override { return false; }
	type_code TypeCode() const override { return 'TAG_'; }
	// Counts the characters without a terminating NUL, so "label" flattens to 5 bytes.
	ssize_t FlattenedSize() const override { return ssize_t(fText.size()); }
	status_t Flatten(void* buffer, ssize_t size) const override
	{
		if (size < FlattenedSize())
			return B_BAD_VALUE;
		memcpy(buffer, fText.data(), fText.size());
		return B_OK;
	}
	// Wider than TypeCode on purpose of the tests below: FindFlat can read a string field into
	// this object, though HasFlat does not count one as a match.
	bool AllowsTypeCode(type_code code) const override { return code == 'TAG_' || code == B_STRING_TYPE; }
	status_t Unflatten(type_code, const void* buffer, ssize_t size) override
	{
		// The length comes from the size given and not from a NUL, so a NUL within the data ends
		// up in the text.
		fText.assign(static_cast<const char*>(buffer), size);
		return B_OK;
	}

	std::string fText;
};

// Takes the place of a real sender. Each reply is copied into a vector, so tests can examine it
// after the caller's message has changed or gone. The fixed answers for waiting, remote and return
// address differ from those of a message with no path, which shows that the message asks its path.
class RecordingPath : public BPrivate::ReplyPath {
public:
	status_t Deliver(BMessage* reply, bigtime_t) override
	{
		replies.push_back(*reply);
		return B_OK;
	}
	bool IsSourceWaiting() const override { return true; }
	bool IsRemote() const override { return true; }
	BMessenger ReturnAddress() const override { return MakeMessenger(7, 8, 9); }

	std::vector<BMessage> replies;
};

} // namespace

// Takes each type through add, find, replace and find again. The replacements differ from the
// first values, so a replace that reports success but writes nothing is caught.
TEST(MessageTest, EveryTypeIsAddedFoundAndReplaced)
{
	BMessage message('TEST');
	int anchor = 0;
	ASSERT_EQ(message.AddInt8("int8", -8), B_OK);
	// The unsigned values do not fit the signed type of the same width: 200 is above 127, 60000
	// above 32767. A mix-up of signedness would change them.
	ASSERT_EQ(message.AddUInt8("uint8", 200), B_OK);
	ASSERT_EQ(message.AddInt16("int16", -1600), B_OK);
	ASSERT_EQ(message.AddUInt16("uint16", 60000), B_OK);
	ASSERT_EQ(message.AddInt32("int32", -320000), B_OK);
	ASSERT_EQ(message.AddUInt32("uint32", 4000000000u), B_OK);
	ASSERT_EQ(message.AddInt64("int64", -(int64(1) << 40)), B_OK);
	ASSERT_EQ(message.AddUInt64("uint64", uint64(1) << 63), B_OK);
	ASSERT_EQ(message.AddBool("bool", true), B_OK);
	ASSERT_EQ(message.AddFloat("float", 1.5f), B_OK);
	ASSERT_EQ(message.AddDouble("double", 2.25), B_OK);
	ASSERT_EQ(message.AddString("string", "hello"), B_OK);
	// A second add under the same name appends to the field: "hello" is index 0 and "world" index
	// 1.
	ASSERT_EQ(message.AddString("string", std::string("world")), B_OK);
	ASSERT_EQ(message.AddPoint("point", BPoint(3, 4)), B_OK);
	ASSERT_EQ(message.AddRect("rect", BRect(1, 2, 3, 4)), B_OK);
	// What is stored is the address itself, so the same pointer must come back, not a copy of the
	// integer.
	ASSERT_EQ(message.AddPointer("pointer", &anchor), B_OK);
	ASSERT_EQ(message.AddMessenger("messenger", MakeMessenger(11, 12, 13)), B_OK);

	int8 i8;
	uint8 u8;
	int16 i16;
	uint16 u16;
	int32 i32;
	uint32 u32;
	int64 i64;
	uint64 u64;
	bool b;
	float f;
	double d;
	const char* s;
	std::string str;
	BPoint p;
	BRect r;
	void* ptr;
	BMessenger messenger;
	EXPECT_EQ(message.FindInt8("int8", &i8), B_OK);
	EXPECT_EQ(i8, -8);
	EXPECT_EQ(message.FindUInt8("uint8", &u8), B_OK);
	EXPECT_EQ(u8, 200);
	EXPECT_EQ(message.FindInt16("int16", &i16), B_OK);
	EXPECT_EQ(i16, -1600);
	EXPECT_EQ(message.FindUInt16("uint16", &u16), B_OK);
	EXPECT_EQ(u16, 60000);
	EXPECT_EQ(message.FindInt32("int32", &i32), B_OK);
	EXPECT_EQ(i32, -320000);
	EXPECT_EQ(message.FindUInt32("uint32", &u32), B_OK);
	EXPECT_EQ(u32, 4000000000u);
	EXPECT_EQ(message.FindInt64("int64", &i64), B_OK);
	EXPECT_EQ(i64, -(int64(1) << 40));
	EXPECT_EQ(message.FindUInt64("uint64", &u64), B_OK);
	EXPECT_EQ(u64, uint64(1) << 63);
	EXPECT_EQ(message.FindBool("bool", &b), B_OK);
	EXPECT_TRUE(b);
	EXPECT_EQ(message.FindFloat("float", &f), B_OK);
	EXPECT_EQ(f, 1.5f);
	EXPECT_EQ(message.FindDouble("double", &d), B_OK);
	EXPECT_EQ(d, 2.25);
	EXPECT_EQ(message.FindString("string", &s), B_OK);
	EXPECT_STREQ(s, "hello");
	EXPECT_EQ(message.FindString("string", 1, &str), B_OK);
	EXPECT_EQ(str, "world");
	EXPECT_EQ(message.FindPoint("point", &p), B_OK);
	EXPECT_EQ(p, BPoint(3, 4));
	EXPECT_EQ(message.FindRect("rect", &r), B_OK);
	EXPECT_EQ(r, BRect(1, 2, 3, 4));
	EXPECT_EQ(message.FindPointer("pointer", &ptr), B_OK);
	EXPECT_EQ(ptr, &anchor);
	EXPECT_EQ(message.FindMessenger("messenger", &messenger), B_OK);
	EXPECT_EQ(messenger.Team(), 11);
	EXPECT_EQ(BPrivate::MessengerAccess::LooperToken(messenger), 12);
	EXPECT_EQ(BPrivate::MessengerAccess::HandlerToken(messenger), 13);

	// Without an index, a replace acts on the first value.
	EXPECT_EQ(message.ReplaceInt8("int8", 9), B_OK);
	EXPECT_EQ(message.ReplaceUInt8("uint8", 1), B_OK);
	EXPECT_EQ(message.ReplaceInt16("int16", 2), B_OK);
	EXPECT_EQ(message.ReplaceUInt16("uint16", 3), B_OK);
	EXPECT_EQ(message.ReplaceInt32("int32", 4), B_OK);
	EXPECT_EQ(message.ReplaceUInt32("uint32", 5), B_OK);
	EXPECT_EQ(message.ReplaceInt64("int64", 6), B_OK);
	EXPECT_EQ(message.ReplaceUInt64("uint64", 7), B_OK);
	EXPECT_EQ(message.ReplaceBool("bool", false), B_OK);
	EXPECT_EQ(message.ReplaceFloat("float", 8), B_OK);
	EXPECT_EQ(message.ReplaceDouble("double", 9), B_OK);
	// The new string is longer than the one it replaces. Its neighbour at index 0 is read again
	// below to show that it was not overwritten.
	EXPECT_EQ(message.ReplaceString("string", 1, "a much longer string than before"), B_OK);
	EXPECT_EQ(message.ReplacePoint("point", BPoint(-1, -2)), B_OK);
	EXPECT_EQ(message.ReplaceRect("rect", BRect(5, 6, 7, 8)), B_OK);
	EXPECT_EQ(message.ReplacePointer("pointer", NULL), B_OK);
	EXPECT_EQ(message.ReplaceMessenger("messenger", MakeMessenger(1, 2, 3)), B_OK);

	EXPECT_EQ(message.FindInt8("int8"), 9);
	EXPECT_EQ(message.GetUInt8("uint8", 0), 1);
	EXPECT_EQ(message.FindInt16("int16"), 2);
	EXPECT_EQ(message.GetUInt16("uint16", 0), 3);
	EXPECT_EQ(message.FindInt32("int32"), 4);
	EXPECT_EQ(message.GetUInt32("uint32", 0), 5u);
	EXPECT_EQ(message.FindInt64("int64"), 6);
	EXPECT_EQ(message.GetUInt64("uint64", 0), 7u);
	// The default is the opposite of the stored value, so a false result must come from the field.
	// The zero defaults above work the same way.
	EXPECT_FALSE(message.GetBool("bool", true));
	EXPECT_EQ(message.FindFloat("float"), 8);
	EXPECT_EQ(message.FindDouble("double"), 9);
	EXPECT_STREQ(message.FindString("string", 1), "a much longer string than before");
	EXPECT_STREQ(message.FindString("string", 0), "hello");
	EXPECT_EQ(message.FindPoint("point"), BPoint(-1, -2));
	EXPECT_EQ(message.GetRect("rect", BRect()), BRect(5, 6, 7, 8));
	EXPECT_EQ(message.FindPointer("pointer", &ptr), B_OK);
	EXPECT_EQ(ptr, nullptr);
	EXPECT_EQ(message.FindMessenger("messenger", &messenger), B_OK);
	EXPECT_EQ(messenger.Team(), 1);

	EXPECT_TRUE(message.HasInt8("int8"));
	EXPECT_TRUE(message.HasString("string", 1));
	EXPECT_FALSE(message.HasString("string", 2));
	// The field exists but holds an int8: a Has call needs the type to match as well as the name.
	EXPECT_FALSE(message.HasInt32("int8"));
	EXPECT_TRUE(message.HasRect("rect"));
	EXPECT_TRUE(message.HasPoint("point"));
	EXPECT_TRUE(message.HasPointer("pointer"));
	EXPECT_TRUE(message.HasMessenger("messenger"));
	EXPECT_TRUE(message.HasBool("bool"));
	EXPECT_TRUE(message.HasDouble("double"));
}

// The short Find calls cannot report an error, so a missing name, a wrong type and an index past
// the end all read as zero, null or an empty value. The Get calls give the caller's default
// instead.
TEST(MessageTest, MissingValuesGiveZeroOrTheDefault)
{
	BMessage message;
	// One string value serves both for the wrong type, when read as a number, and for the index
	// past the end.
	message.AddString("text", "x");
	EXPECT_EQ(message.FindInt32("none"), 0);
	EXPECT_EQ(message.FindInt32("text"), 0);
	EXPECT_EQ(message.FindString("none"), nullptr);
	EXPECT_EQ(message.FindString("text", 1), nullptr);
	EXPECT_FALSE(message.FindBool("none"));
	EXPECT_EQ(message.FindRect("none"), BRect());
	EXPECT_EQ(message.FindPoint("none"), B_ORIGIN);
	EXPECT_EQ(message.FindDouble("none"), 0.0);
	EXPECT_EQ(message.GetInt32("none", 42), 42);
	EXPECT_STREQ(message.GetString("none", "fallback"), "fallback");
	EXPECT_STREQ(message.GetString("text", "fallback"), "x");
	EXPECT_EQ(message.GetFloat("text", 2.5f), 2.5f);
	EXPECT_EQ(message.GetPoint("none", BPoint(1, 1)), BPoint(1, 1));
}

TEST(MessageTest, ErrorsNameTheFault)
{
	BMessage message;
	ASSERT_EQ(message.AddInt32("value", 1), B_OK);
	int32 value = 0;
	const char* string;

	struct Case {
		const char* what;
		status_t got;
		status_t expected;
	};
	// The calls run in order while this array is filled, all on the same message, so the loop
	// below merely compares results. A refused call must leave no trace, or later cases would see
	// another message.
	const Case cases[] = {
		{"find missing", message.FindInt32("missing", &value), B_NAME_NOT_FOUND},
		{"find wrong type", message.FindString("value", &string), B_BAD_TYPE},
		{"find past end", message.FindInt32("value", 1, &value), B_BAD_INDEX},
		{"find negative index", message.FindInt32("value", -1, &value), B_BAD_INDEX},
		{"add other type", message.AddString("value", "text"), B_BAD_TYPE},
		{"replace missing", message.ReplaceInt32("missing", 2), B_NAME_NOT_FOUND},
		{"replace wrong type", message.ReplaceInt64("value", 2), B_BAD_TYPE},
		{"replace past end", message.ReplaceInt32("value", 1, 2), B_BAD_INDEX},
		{"remove missing", message.RemoveData("missing"), B_NAME_NOT_FOUND},
		{"remove past end", message.RemoveData("value", 1), B_BAD_INDEX},
		{"remove name missing", message.RemoveName("missing"), B_NAME_NOT_FOUND},
		{"null name", message.AddInt32(NULL, 1), B_BAD_VALUE},
		{"null string", message.AddString("s", static_cast<const char*>(NULL)), B_BAD_VALUE},
		{"null message", message.AddMessage("m", NULL), B_BAD_VALUE},
		{"string without NUL", message.AddData("s", B_STRING_TYPE, "abc", 3), B_BAD_VALUE},
		{"int32 of 2 bytes", message.AddData("i", B_INT32_TYPE, "ab", 2), B_BAD_VALUE},
		{"message of junk", message.AddData("m", B_MESSAGE_TYPE, "junk", 4, false), B_BAD_VALUE},
		{"pop without specifier", message.PopSpecifier(), B_BAD_VALUE},
		{"set specifier without one", message.SetCurrentSpecifier(0), B_BAD_INDEX},
	};
	// Uses EXPECT, so one wrong code does not hide the others.
	for (const Case& test : cases)
		EXPECT_EQ(test.got, test.expected) << test.what;

	// The failed add of another type changed nothing.
	type_code type;
	int32 count;
	EXPECT_EQ(message.GetInfo("value", &type, &count), B_OK);
	EXPECT_EQ(type, uint32(B_INT32_TYPE));
	EXPECT_EQ(count, 1);
	// Just "value" is left: the refused adds to "s", "i" and "m" did not leave empty fields
	// behind.
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1);
	// The failed finds did not write to their output; the stored 1 was never read.
	EXPECT_EQ(value, 0);
}

TEST(MessageTest, RawDataKeepsItsSizeRules)
{
	BMessage message;
	const char data[] = "0123456789";
	// The first add settles the rule for the field: fixed size, 4 bytes. From then on a value of 5
	// or 3 bytes is refused, for replace as well as add.
	ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, data, 4, true, 1), B_OK);
	EXPECT_TRUE(message.HasData("raw", B_RAW_TYPE, 0));
	EXPECT_FALSE(message.HasData("raw", B_INT32_TYPE, 0));
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, data, 5), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, data + 4, 4), B_OK);
	EXPECT_EQ(message.ReplaceData("raw", B_RAW_TYPE, 0, "abcd", 4), B_OK);
	EXPECT_EQ(message.ReplaceData("raw", B_RAW_TYPE, 0, "abc", 3), B_BAD_VALUE);

	const void* found;
	ssize_t size;
	ASSERT_EQ(message.FindData("raw", B_RAW_TYPE, 1, &found, &size), B_OK);
	EXPECT_EQ(size, 4);
	// The second value was added from data + 4, so it holds the characters 4 to 7.
	EXPECT_EQ(memcmp(found, "4567", 4), 0);
	bool fixedSize = false;
	EXPECT_EQ(message.GetInfo("raw", NULL, &fixedSize), B_OK);
	EXPECT_TRUE(fixedSize);

	// Variable-size values each keep their own size.
	ASSERT_EQ(message.AddData("blob", 'BLOB', data, 3, false), B_OK);
	ASSERT_EQ(message.AddData("blob", 'BLOB', data, 10, false), B_OK);
	// With no index this replaces value 0, which shrinks from 3 bytes to 1. Value 1 must still
	// have its 10 bytes.
	ASSERT_EQ(message.ReplaceData("blob", 'BLOB', data, 1), B_OK);
	ASSERT_EQ(message.FindData("blob", 'BLOB', 0, &found, &size), B_OK);
	EXPECT_EQ(size, 1);
	ASSERT_EQ(message.FindData("blob", 'BLOB', 1, &found, &size), B_OK);
	EXPECT_EQ(size, 10);
	EXPECT_EQ(message.FindData("blob", B_ANY_TYPE, 1, &found, &size), B_OK);
}

// Callers keep the pointers that a find hands out. Enough fields are added here to make the
// message's storage grow, and half are removed again, without touching the field that the pointer
// belongs to.
TEST(MessageTest, FoundDataStaysPutWhileOtherFieldsChange)
{
	BMessage message;
	ASSERT_EQ(message.AddString("name", "stable"), B_OK);
	const char* name;
	ASSERT_EQ(message.FindString("name", &name), B_OK);
	for (int32 i = 0; i < 500; i++)
		message.AddInt32(("field" + std::to_string(i)).c_str(), i);
	for (int32 i = 0; i < 500; i += 2)
		message.RemoveName(("field" + std::to_string(i)).c_str());
	// The loop removed the even numbers, so "field1" is still there to be renamed.
	message.Rename("field1", "renamed");
	EXPECT_STREQ(name, "stable");
	// Compares addresses, not text: the string must not have moved at all.
	EXPECT_EQ(message.FindString("name"), name);
}

TEST(MessageTest, FieldsAreListedRemovedAndRenamed)
{
	BMessage message;
	message.AddInt32("a", 1);
	message.AddString("b", "x");
	message.AddInt32("c", 2);
	message.AddInt32("c", 3);
	message.AddString("d", "y");

	// Names are counted, not values: "c" holds two values but counts once.
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 4);
	EXPECT_EQ(message.CountNames(B_INT32_TYPE), 2);
	EXPECT_EQ(message.CountNames(B_RECT_TYPE), 0);

	char* name;
	type_code type;
	int32 count;
	// The index runs over the fields of the requested type alone. Among the int32 fields "a" is 0
	// and "c" is 1, although "b" lies between them.
	ASSERT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "c");
	EXPECT_EQ(count, 2);
	ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 3, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "d");
	EXPECT_EQ(type, uint32(B_STRING_TYPE));
	// There are two string fields, so index 2 is past the end. A type that no field has gives a
	// different error, as the next line shows.
	EXPECT_EQ(message.GetInfo(B_STRING_TYPE, 2, &name, &type), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_RECT_TYPE, 0, &name, &type), B_BAD_TYPE);
	bool fixedSize;
	EXPECT_EQ(message.GetInfo("b", &type, &count, &fixedSize), B_OK);
	EXPECT_FALSE(fixedSize);
	EXPECT_EQ(message.GetInfo("missing", &type, &count), B_NAME_NOT_FOUND);

	// Removing a value moves the later ones down, so 3 becomes index 0. Removing the last value
	// takes the name away too, which leaves three names.
	EXPECT_EQ(message.RemoveData("c", 0), B_OK);
	EXPECT_EQ(message.FindInt32("c"), 3);
	EXPECT_EQ(message.RemoveData("c", 0), B_OK);
	EXPECT_FALSE(message.HasInt32("c"));
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 3);

	// A rename never overwrites: a name already taken is refused and both fields stay as they
	// were.
	EXPECT_EQ(message.Rename("a", "b"), B_NAME_IN_USE);
	EXPECT_EQ(message.Rename("missing", "z"), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.Rename("a", "z"), B_OK);
	EXPECT_EQ(message.FindInt32("z"), 1);
	EXPECT_FALSE(message.HasInt32("a"));
	// Order is kept through a rename.
	ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 0, &name, &type), B_OK);
	EXPECT_STREQ(name, "z");

	EXPECT_EQ(message.RemoveName("b"), B_OK);
	EXPECT_FALSE(message.IsEmpty());
	message.what = 'KEEP';
	// Clears the fields but keeps the what code.
	EXPECT_EQ(message.MakeEmpty(), B_OK);
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(message.what, uint32('KEEP'));
	// "z" held an int32 before. Once emptied, the name is free to take a string.
	EXPECT_EQ(message.AddString("z", "a new type for an old name"), B_OK);
}

TEST(MessageTest, MessagesNestAsValues)
{
	BMessage inner('INNR');
	inner.AddString("text", "deep");
	BMessage middle('MIDL');
	middle.AddMessage("inner", &inner);
	BMessage outer('OUTR');
	ASSERT_EQ(outer.AddMessage("middle", &middle), B_OK);
	// Values under one name share the message type, but each may have its own code and fields.
	ASSERT_EQ(outer.AddMessage("middle", &inner), B_OK);

	BMessage found;
	ASSERT_EQ(outer.FindMessage("middle", &found), B_OK);
	EXPECT_EQ(found.what, uint32('MIDL'));
	BMessage deeper;
	ASSERT_EQ(found.FindMessage("inner", &deeper), B_OK);
	EXPECT_STREQ(deeper.FindString("text"), "deep");
	ASSERT_EQ(outer.FindMessage("middle", 1, &found), B_OK);
	EXPECT_EQ(found.what, uint32('INNR'));
	EXPECT_TRUE(outer.HasMessage("middle", 1));

	ASSERT_EQ(outer.ReplaceMessage("middle", 1, &middle), B_OK);
	ASSERT_EQ(outer.FindMessage("middle", 1, &found), B_OK);
	EXPECT_EQ(found.what, uint32('MIDL'));

	// A message found into itself.
	ASSERT_EQ(found.FindMessage("inner", &found), B_OK);
	EXPECT_EQ(found.what, uint32('INNR'));

	// Nesting is bounded so every message can be unflattened again.
	BMessage chain('LINK');
	// Each round wraps the chain once more, so it ends up at exactly the limit. One further wrap
	// must fail, while the chain itself must still survive a trip through bytes.
	for (int32 level = 0; level < B_MESSAGE_MAX_NESTING; level++) {
		BMessage holder('LINK');
		ASSERT_EQ(holder.AddMessage("next", &chain), B_OK) << level;
		chain = holder;
	}
	BMessage tooDeep;
	EXPECT_EQ(tooDeep.AddMessage("next", &chain), B_BAD_VALUE);
	std::vector<char> bytes(chain.FlattenedSize());
	ASSERT_EQ(chain.Flatten(bytes.data(), bytes.size()), B_OK);
	BMessage copy;
	EXPECT_EQ(copy.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_TRUE(copy.HasSameData(chain));
}

TEST(MessageTest, RefsAndFlattenablesTravelAsBytes)
{
	std::string folder = test::MakeTemporaryFolder();
	entry_ref ref;
	// The test creates neither of the two files. A ref names an entry in a folder, and the entry
	// itself need not exist.
	ASSERT_EQ(get_ref_for_path((folder + "/file.txt").c_str(), &ref), B_OK);
	BMessage message;
	ASSERT_EQ(message.AddRef("refs", &ref), B_OK);
	EXPECT_TRUE(message.HasRef("refs"));
	entry_ref found;
	ASSERT_EQ(message.FindRef("refs", &found), B_OK);
	EXPECT_EQ(found, ref);
	// Compares the paths as well as the refs, so a ref that equals the first but has lost its
	// location would be noticed.
	EXPECT_EQ(BPrivate::ref_path(found), BPrivate::ref_path(ref));
	entry_ref other;
	ASSERT_EQ(get_ref_for_path((folder + "/other").c_str(), &other), B_OK);
	ASSERT_EQ(message.ReplaceRef("refs", &other), B_OK);
	ASSERT_EQ(message.FindRef("refs", 0, &found), B_OK);
	EXPECT_EQ(found, other);

	Tag tag("label");
	ASSERT_EQ(message.AddFlat("tag", &tag), B_OK);
	// The object supplies just its type code here; its text plays no part in the match.
	EXPECT_TRUE(message.HasFlat("tag", &tag));
	EXPECT_TRUE(message.HasData("tag", 'TAG_'));
	Tag result;
	ASSERT_EQ(message.FindFlat("tag", &result), B_OK);
	EXPECT_EQ(result.fText, "label");
	Tag replacement("new label");
	ASSERT_EQ(message.ReplaceFlat("tag", &replacement), B_OK);
	ASSERT_EQ(message.FindFlat("tag", 0, &result), B_OK);
	EXPECT_EQ(result.fText, "new label");
	EXPECT_EQ(message.FindFlat("tag", 1, &result), B_BAD_INDEX);

	// An object takes any type it allows, and refuses the others.
	message.AddString("text", "plain");
	ASSERT_EQ(message.FindFlat("text", &result), B_OK);
	// The stored string includes its NUL, and all of it reaches Unflatten: five letters and the
	// terminator make 6 bytes.
	EXPECT_EQ(result.fText, std::string("plain", 6));
	EXPECT_EQ(message.FindFlat("refs", &result), B_BAD_TYPE);
	// HasFlat goes by the object's own type code, so it says no to a string field that FindFlat
	// has just read.
	EXPECT_FALSE(message.HasFlat("text", &tag));
}

// Scripting specifiers are added outermost last, and the most recent one is current. Popping moves
// the current position down without removing anything, so the fields stay readable and the
// position can be set again.
TEST(MessageTest, SpecifiersFormAStack)
{
	BMessage message(B_GET_PROPERTY);
	EXPECT_FALSE(message.HasSpecifiers());
	int32 index = 99;
	EXPECT_EQ(message.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
	// The starting value of 99 shows that the failed call did write -1.
	EXPECT_EQ(index, -1);

	ASSERT_EQ(message.AddSpecifier("Replicant", "Clock"), B_OK);
	ASSERT_EQ(message.AddSpecifier("View", int32(2)), B_OK);
	ASSERT_EQ(message.AddSpecifier("Item", 3, 4), B_OK);
	ASSERT_EQ(message.AddSpecifier("Window"), B_OK);
	EXPECT_TRUE(message.HasSpecifiers());

	struct Expected {
		int32 what;
		const char* property;
	};
	// Listed in the order they are popped, the reverse of the order they were added.
	const Expected stack[] = {
		{B_DIRECT_SPECIFIER, "Window"},
		{B_RANGE_SPECIFIER, "Item"},
		{B_INDEX_SPECIFIER, "View"},
		{B_NAME_SPECIFIER, "Replicant"},
	};
	std::vector<const char*> properties;
	for (int32 i = 0; i < 4; i++) {
		BMessage specifier;
		int32 what;
		const char* property;
		ASSERT_EQ(message.GetCurrentSpecifier(&index, &specifier, &what, &property), B_OK);
		// Positions count from the first one added: the first round sees 3, the last 0.
		EXPECT_EQ(index, 3 - i);
		EXPECT_EQ(what, stack[i].what);
		EXPECT_EQ(int32(specifier.what), stack[i].what);
		EXPECT_STREQ(property, stack[i].property);
		properties.push_back(property);
		if (what == B_RANGE_SPECIFIER) {
			EXPECT_EQ(specifier.FindInt32("index"), 3);
			EXPECT_EQ(specifier.FindInt32("range"), 4);
		} else if (what == B_INDEX_SPECIFIER) {
			EXPECT_EQ(specifier.FindInt32("index"), 2);
		} else if (what == B_NAME_SPECIFIER) {
			EXPECT_STREQ(specifier.FindString("name"), "Clock");
		}
		ASSERT_EQ(message.PopSpecifier(), B_OK);
	}
	// After four pops the current position is before the first specifier, so there is nothing left
	// to pop.
	EXPECT_EQ(message.PopSpecifier(), B_BAD_VALUE);
	EXPECT_EQ(message.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
	// Properties handed out earlier stay valid while the specifiers do.
	for (int32 i = 0; i < 4; i++)
		EXPECT_STREQ(properties[i], stack[i].property);

	// Possible because the popped specifiers are still stored. Position 1 is the second one added,
	// "View", and with four in all the highest valid position is 3.
	ASSERT_EQ(message.SetCurrentSpecifier(1), B_OK);
	EXPECT_EQ(message.SetCurrentSpecifier(4), B_BAD_INDEX);
	const char* property;
	ASSERT_EQ(message.GetCurrentSpecifier(&index, NULL, NULL, &property), B_OK);
	EXPECT_STREQ(property, "View");

	// Removing specifiers keeps the current one in range.
	ASSERT_EQ(message.SetCurrentSpecifier(3), B_OK);
	// Removes the very specifier that is current. The position drops from 3 to 2, the new last
	// one.
	ASSERT_EQ(message.RemoveData("specifiers", 3), B_OK);
	ASSERT_EQ(message.GetCurrentSpecifier(&index, NULL, NULL, &property), B_OK);
	EXPECT_EQ(index, 2);
	EXPECT_STREQ(property, "Item");
	ASSERT_EQ(message.RemoveName("specifiers"), B_OK);
	EXPECT_EQ(message.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
	EXPECT_FALSE(message.HasSpecifiers());

	// A specifier built by hand may use a form the other calls do not offer. It needs its own
	// "property" field. As the stack was just emptied, it takes position 0.
	BMessage custom(B_ID_SPECIFIER);
	custom.AddString("property", "Replicant");
	custom.AddInt32("id", 17);
	ASSERT_EQ(message.AddSpecifier(&custom), B_OK);
	int32 what;
	ASSERT_EQ(message.GetCurrentSpecifier(&index, NULL, &what), B_OK);
	EXPECT_EQ(index, 0);
	EXPECT_EQ(what, B_ID_SPECIFIER);

	// The current position is copied with the fields; without it the copy would report a syntax
	// error.
	BMessage copy(message);
	ASSERT_EQ(copy.GetCurrentSpecifier(&index, NULL, &what), B_OK);
	EXPECT_EQ(what, B_ID_SPECIFIER);
}

// A message and its copies share one reply path, so a reply sent on any of them reaches the same
// place. Without a path, replying fails and the questions about the source get neutral answers.
TEST(MessageTest, RepliesGoOnTheSharedPath)
{
	BMessage undelivered('ASK?');
	BMessage reply('ANSR');
	EXPECT_EQ(undelivered.SendReply(&reply), B_BAD_REPLY);
	EXPECT_EQ(undelivered.SendReply('ANSR'), B_BAD_REPLY);
	EXPECT_FALSE(undelivered.IsSourceWaiting());
	EXPECT_FALSE(undelivered.IsSourceRemote());
	EXPECT_EQ(undelivered.ReturnAddress().Team(), BMessenger().Team());
	EXPECT_FALSE(undelivered.WasDelivered());

	auto path = std::make_shared<RecordingPath>();
	BMessage request('ASK?');
	BPrivate::MessageAccess::SetReplyPath(&request, path);
	BPrivate::MessageAccess::SetDelivered(&request, true);
	BPrivate::MessageAccess::SetTarget(&request, 5);
	// The second point is the offset, which DropPoint returns through its argument and not as its
	// result.
	BPrivate::MessageAccess::SetDropped(&request, BPoint(10, 20), BPoint(1, 2));
	EXPECT_EQ(BPrivate::MessageAccess::GetReplyPath(&request), path);

	// Assignment and copy construction are separate routes, so both are checked for carrying the
	// delivery state along.
	BMessage copy;
	copy = request;
	BMessage constructed(request);
	for (const BMessage* message : {&request, &copy, &constructed}) {
		EXPECT_TRUE(message->WasDelivered());
		EXPECT_TRUE(message->IsSourceWaiting());
		EXPECT_TRUE(message->IsSourceRemote());
		EXPECT_EQ(message->ReturnAddress().Team(), 7);
		EXPECT_TRUE(message->WasDropped());
		BPoint offset;
		EXPECT_EQ(message->DropPoint(&offset), BPoint(10, 20));
		EXPECT_EQ(offset, BPoint(1, 2));
		EXPECT_EQ(BPrivate::MessageAccess::Target(message), 5);
	}

	EXPECT_EQ(copy.SendReply('ANSR'), B_OK);
	reply.AddInt32("result", 3);
	EXPECT_EQ(constructed.SendReply(&reply, BMessenger()), B_OK);
	// The cast picks the overload that takes a message for the answer. A null one means that no
	// answer is awaited, so the reply goes out; a real one is refused as unsupported.
	EXPECT_EQ(request.SendReply(&reply, static_cast<BMessage*>(NULL)), B_OK);
	BMessage replyToReply;
	EXPECT_EQ(request.SendReply(&reply, &replyToReply), B_UNSUPPORTED);
	// One reply from each of the three messages. The refused fourth attempt was not delivered.
	ASSERT_EQ(path->replies.size(), 3u);
	EXPECT_EQ(path->replies[0].what, uint32('ANSR'));
	EXPECT_TRUE(path->replies[0].IsReply());
	EXPECT_EQ(path->replies[1].FindInt32("result"), 3);
	// Sending marks the caller's own reply as well as the delivered copy. The request that was
	// answered is not marked.
	EXPECT_TRUE(reply.IsReply());
	EXPECT_FALSE(request.IsReply());
}

TEST(MessageTest, SameDataIgnoresFieldOrderAndDelivery)
{
	BMessage inner('INNR');
	inner.AddInt32("x", 1);
	inner.AddString("y", "two");
	// The inner messages differ in order too, so the comparison has to ignore order at every
	// level, not just the outer one.
	BMessage innerReordered('INNR');
	innerReordered.AddString("y", "two");
	innerReordered.AddInt32("x", 1);

	BMessage a('SAME');
	a.AddMessage("inner", &inner);
	a.AddFloat("f", 1);
	BMessage b('SAME');
	b.AddFloat("f", 1);
	b.AddMessage("inner", &innerReordered);
	// Delivery state is not data and must not make the two differ.
	BPrivate::MessageAccess::SetDelivered(&b, true);
	EXPECT_TRUE(a.HasSameData(b));
	EXPECT_TRUE(b.HasSameData(a));

	BMessage c(b);
	c.ReplaceFloat("f", 2);
	EXPECT_FALSE(a.HasSameData(c));
	BMessage d(b);
	d.what = 'DIFF';
	EXPECT_FALSE(a.HasSameData(d));
	BMessage e(b);
	// The same value again under the same name: "f" now has two values against one, which is
	// enough to differ.
	e.AddFloat("f", 1);
	EXPECT_FALSE(a.HasSameData(e));
	BMessage f(b);
	// Adding and then removing a specifier must leave nothing that the comparison can see. One
	// that is still there does count.
	f.AddSpecifier("Window");
	f.RemoveName("specifiers");
	EXPECT_TRUE(a.HasSameData(f));
	f.AddSpecifier("Window");
	EXPECT_FALSE(a.HasSameData(f));
}

TEST(MessageTest, PrintsReadably)
{
	BMessage inner('INNR');
	inner.AddString("label", "say \"hi\"");
	BMessage message('PRNT');
	message.AddInt32("count", 42);
	message.AddBool("flag", true);
	message.AddRect("frame", BRect(0, 0, 10, 20));
	message.AddString("names", "a");
	message.AddString("names", "b");
	message.AddMessage("child", &inner);
	// The size is given as 2, which leaves out the NUL that ends the literal. Text is printed as
	// bytes when its type is not a known one.
	message.AddData("raw", 'RAWD', "\x01\x02", 2);

	std::string text = message.ToString();
	// The parts are searched for one by one, so their order is not checked. They show that a value
	// gets an index when its name holds several, that quotes are escaped and that a nested message
	// is indented one tab further.
	const char* expected[] = {
		"BMessage('PRNT') {",
		"\t\"count\" int32 = 42\n",
		"\t\"flag\" bool = true\n",
		"\t\"frame\" rect = BRect(0, 0, 10, 20)\n",
		"\t\"names\"[1] string = \"b\"\n",
		"\t\"child\" message = BMessage('INNR') {\n\t\t\"label\" string = \"say \\\"hi\\\"\"\n\t}\n",
		"\t\"raw\" 'RAWD' = 2 bytes 01 02\n",
	};
	for (const char* part : expected)
		EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
	EXPECT_EQ(text.back(), '}');
}

TEST(MessageTest, SystemCodesStartWithAnUnderscore)
{
	struct Case {
		uint32 what;
		bool system;
	};
	// The underscore alone is not enough: '_AB1' counts as a system code, but '_abc', with its
	// lowercase letters, does not.
	const Case cases[] = {
		{B_QUIT_REQUESTED, true},
		{B_MOUSE_DOWN, true},
		{'_AB1', true},
		{'_abc', false},
		{'ABCD', false},
		{B_GET_PROPERTY, false},
		{0, false},
	};
	// The code is printed in hexadecimal on failure, as it is a number made of packed characters.
	for (const Case& test : cases)
		EXPECT_EQ(BMessage(test.what).IsSystem(), test.system) << std::hex << test.what;
}
