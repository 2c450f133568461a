/*
 * Checks the flattened byte form of a BMessage from two sides: real messages are flattened and
 * read back, and messages assembled byte by byte from strings are fed to Unflatten to see which it
 * takes and with which error it refuses the rest. The builders stack up, from numbers through
 * field heads and fields to whole messages, with the header size and field count worked out from
 * the parts. A test that wants a wrong header calls Header itself or patches the finished bytes.
 * The tests share no state; a recurring check is that a failed Unflatten leaves the target message
 * empty, even if it held data before.
 */
#include <Message.h>

#include <DataIO.h>
#include <Messenger.h>

#include "TestEnvironment.h"
#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

// Builds flattened messages by hand, as FlattenedMessage.md describes them,
// to make what a BMessage never would.
std::string U8(uint8 value)
{
	return std::string(1, char(value));
}

// Copies the value's bytes in the host's order, as U32 does, so the hand-built messages have the
// byte order of the machine the test runs on.
std::string U16(uint16 value)
{
	return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

std::string U32(uint32 value)
{
	return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Lays out 24 bytes: magic at 0, version at 4, flags at 6, size at 8, what at 12, specifier at 16
// and field count at 20. The tests below cut and patch messages at these offsets, so a change here
// must be carried over to them. The size counts the header too, and a specifier of -1, meaning
// none, goes out as 0xffffffff.
std::string Header(uint32 what, uint32 fieldCount, uint32 size, int32 specifier = -1, uint16 flags = 0)
{
	return std::string("RMSG") + U16(1) + U16(flags) + U32(size) + U32(what) + U32(uint32(specifier)) + U32(fieldCount);
}

// Puts a truthful header before the fields: the count is the number of strings and the size is 24
// plus their bytes. A malformed field wrapped this way therefore gets past the header, and the
// refusal has to come from the field itself.
std::string Message(uint32 what, const std::vector<std::string>& fields, int32 specifier = -1)
{
	std::string body;
	for (const std::string& field : fields)
		body += field;
	return Header(what, uint32(fields.size()), uint32(24 + body.size()), specifier) + body;
}

// The head is 12 bytes plus the name, which has no NUL after it; its length is in the 16 bits at
// offset 6. The count is passed in rather than derived, so that a test can claim items that are
// not there.
std::string FieldHead(type_code type, uint8 flags, const std::string& name, uint32 count)
{
	return U32(type) + U8(flags) + U8(0) + U16(uint16(name.size())) + U32(count) + name;
}

// Flag 1 marks items of equal size: the item size is written once, then the items back to back.
// Neither count nor itemSize is checked against the length of items.
std::string FixedField(type_code type, const std::string& name, uint32 count, uint32 itemSize, const std::string& items)
{
	return FieldHead(type, 1, name, count) + U32(itemSize) + items;
}

// Flag 0 marks items of differing size, each with its own 32-bit length before it, so even an
// empty item takes four bytes.
std::string VariableField(type_code type, const std::string& name, const std::vector<std::string>& items)
{
	std::string field = FieldHead(type, 0, name, uint32(items.size()));
	for (const std::string& item : items)
		field += U32(uint32(item.size())) + item;
	return field;
}

// Wraps an empty message in the given number of further messages, from the inside out. Each level
// adds 44 bytes: 24 of header, 12 of field head, 4 for the name "next" and 4 for the item length.
// Chain(1) is 68 bytes and Chain(1000) is 44024.
std::string Chain(int32 levels)
{
	std::string message = Message('LINK', {});
	for (int32 i = 0; i < levels; i++)
		message = Message('LINK', {VariableField(B_MESSAGE_TYPE, "next", {message})});
	return message;
}

std::string Flatten(const BMessage& message)
{
	std::string bytes(message.FlattenedSize(), '\0');
	// EXPECT rather than ASSERT, since googletest's fatal assertions only work in functions that
	// return void.
	EXPECT_EQ(message.Flatten(bytes.data(), bytes.size()), B_OK);
	return bytes;
}

// Mixes single and repeated values, fixed and variable sizes, a nested message, a messenger, and a
// field with both an empty name and an empty value, so that one round trip passes through the
// different field forms.
BMessage RichMessage()
{
	BMessage inner('INNR');
	inner.AddString("label", "inside");
	inner.AddRect("frame", BRect(1, 2, 3, 4));

	BMessage message('RICH');
	message.AddInt8("int8", -1);
	message.AddUInt16("uint16", 2);
	message.AddInt32("int32", 3);
	message.AddInt32("int32", 4);
	message.AddInt64("int64", 5);
	message.AddBool("bool", true);
	message.AddFloat("float", 0.5f);
	message.AddDouble("double", 0.25);
	message.AddString("string", "one");
	message.AddString("string", "two");
	message.AddPoint("point", BPoint(6, 7));
	message.AddRect("rect", BRect(8, 9, 10, 11));
	message.AddMessage("message", &inner);
	BMessenger messenger;
	BPrivate::MessengerAccess::Set(&messenger, 12, 13, 14);
	message.AddMessenger("messenger", messenger);
	message.AddData("raw", 'RAWT', "\x00\x01\x02", 3, false);
	message.AddData("", 'EMPT', "", 0, false);
	message.AddSpecifier("Replicant", "Clock");
	message.AddSpecifier("Shelf");
	message.AddSpecifier("View", int32(1));
	// Three specifiers were added, so the current index goes from 2 back to 1, while the popped
	// one stays in the data. The round trip test relies on this when it expects index 1 and
	// "Shelf".
	message.PopSpecifier();
	return message;
}

} // namespace

TEST(MessageFlattenTest, RoundTripKeepsEverything)
{
	BMessage message = RichMessage();
	BPrivate::MessageAccess::SetIsReply(&message, true);
	BPrivate::MessageAccess::SetDropped(&message, BPoint(100, 200), BPoint(3, 4));
	// Set on purpose, so that the check below shows the flag being left behind by flattening and
	// not merely never set.
	BPrivate::MessageAccess::SetDelivered(&message, true);

	std::string bytes = Flatten(message);
	EXPECT_EQ(ssize_t(bytes.size()), message.FlattenedSize());

	BMessage copy;
	ASSERT_EQ(copy.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_TRUE(copy.HasSameData(message));
	EXPECT_EQ(copy.what, uint32('RICH'));
	EXPECT_TRUE(copy.IsReply());
	EXPECT_TRUE(copy.WasDropped());
	BPoint offset;
	EXPECT_EQ(copy.DropPoint(&offset), BPoint(100, 200));
	EXPECT_EQ(offset, BPoint(3, 4));
	// Delivery belongs to the receiving side.
	EXPECT_FALSE(copy.WasDelivered());

	int32 index;
	const char* property;
	ASSERT_EQ(copy.GetCurrentSpecifier(&index, NULL, NULL, &property), B_OK);
	EXPECT_EQ(index, 1);
	EXPECT_STREQ(property, "Shelf");
	BMessage inner;
	ASSERT_EQ(copy.FindMessage("message", &inner), B_OK);
	EXPECT_STREQ(inner.FindString("label"), "inside");
	BMessenger messenger;
	ASSERT_EQ(copy.FindMessenger("messenger", &messenger), B_OK);
	// 14 is the last argument RichMessage gave to MessengerAccess::Set.
	EXPECT_EQ(BPrivate::MessengerAccess::HandlerToken(messenger), 14);

	// The form is canonical: the same message gives the same bytes.
	EXPECT_EQ(Flatten(copy), bytes);
}

TEST(MessageFlattenTest, LayoutIsTheDocumentedOne)
{
	BMessage message('abcd');
	message.AddInt32("n", 42);
	message.AddString("s", "hi");
	// The string value is three bytes, as its NUL is part of the item. The whole message is 65
	// bytes: 24 of header, 21 for "n" and 20 for "s".
	std::string expected = Message('abcd',
		{FixedField(B_INT32_TYPE, "n", 1, 4, U32(42)), VariableField(B_STRING_TYPE, "s", {std::string("hi", 3)})});
	EXPECT_EQ(Flatten(message), expected);
}

TEST(MessageFlattenTest, StreamsReadOneMessageAndNoMore)
{
	BMessage first('ONE_');
	first.AddString("text", std::string(200000, 'x'));
	BMessage second('TWO_');
	second.AddInt32("n", 2);

	BMallocIO stream;
	ssize_t size = 0;
	ASSERT_EQ(first.Flatten(&stream, &size), B_OK);
	EXPECT_EQ(size, first.FlattenedSize());
	ASSERT_EQ(second.Flatten(&stream), B_OK);
	stream.Write("tail", 4);
	// Writing left the position at the end, so reading has to start over from the front.
	stream.Seek(0, SEEK_SET);

	BMessage read;
	ASSERT_EQ(read.Unflatten(&stream), B_OK);
	EXPECT_TRUE(read.HasSameData(first));
	// The position must stop exactly at the end of the first message, as a read that ran ahead
	// would swallow the start of the second.
	EXPECT_EQ(stream.Position(), first.FlattenedSize());
	ASSERT_EQ(read.Unflatten(&stream), B_OK);
	EXPECT_TRUE(read.HasSameData(second));
	// Only the four bytes of "tail" are left, less than a header. The failed read must also clear
	// what the message held from the read before.
	EXPECT_NE(read.Unflatten(&stream), B_OK);
	EXPECT_TRUE(read.IsEmpty());

	// Bytes after a message in memory are ignored too, and the form that
	// trusts its buffer reads the size from the header.
	std::string bytes = Flatten(second) + "trailing bytes";
	ASSERT_EQ(read.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_TRUE(read.HasSameData(second));
	ASSERT_EQ(read.Unflatten(bytes.data()), B_OK);
	EXPECT_TRUE(read.HasSameData(second));
}

TEST(MessageFlattenTest, SmallBufferIsRefusedUntouched)
{
	BMessage message = RichMessage();
	ssize_t needed = message.FlattenedSize();
	// The fill pattern makes any write visible, and the 16 spare bytes catch one past the end of
	// the message.
	std::vector<char> buffer(needed + 16, char(0xaa));
	EXPECT_EQ(message.Flatten(buffer.data(), needed - 1), B_BAD_VALUE);
	EXPECT_EQ(message.Flatten(NULL, needed), B_BAD_VALUE);
	for (char byte : buffer)
		ASSERT_EQ(byte, char(0xaa));
	// A buffer larger than needed is fine, but the bytes after the message must stay as they were.
	EXPECT_EQ(message.Flatten(buffer.data(), needed + 16), B_OK);
	EXPECT_EQ(buffer[needed], char(0xaa));
}

TEST(MessageFlattenTest, HostileInputIsRefusedCleanly)
{
	const std::string one = U32(1);
	const std::string good = Message('GOOD', {FixedField(B_INT32_TYPE, "n", 1, 4, one)});
	std::string trailing = good + "x";
	// Offset 8 is the header's size. Raising it from 45 to 46 puts the extra byte inside the
	// message, where it is an error; without this it would be trailing input, which is ignored.
	trailing.replace(8, 4, U32(uint32(trailing.size())));
	// The inner header says 24 bytes while the item holds 25. After an outermost message such a
	// tail is ignored, but a nested one must fill its item exactly.
	std::string nestedWithTail = Message('OUTR', {VariableField(B_MESSAGE_TYPE, "m", {Message('INNR', {}) + "x"})});

	// Here what is the label printed when a case fails, not the what of a message.
	struct Case {
		const char* what;
		std::string bytes;
		status_t expected;
	};
	// Several cases aim at arithmetic. In "huge item count", 0x80000000 items of 4 bytes come to
	// 0x200000000, which is 0 in 32 bits, so a product cut to that width would seem to fit. In
	// "int32 of 2 bytes" the total of 4 bytes is consistent and only the item size is wrong for
	// the type. "specifier past the stack" has one specifier, so index 0 would be the highest
	// valid one.
	const Case cases[] = {
		{"empty", "", B_NOT_A_MESSAGE},
		{"other magic", "XMSG" + good.substr(4), B_NOT_A_MESSAGE},
		{"other version", "RMSG" + U16(2) + good.substr(6), B_NOT_A_MESSAGE},
		{"short header", good.substr(0, 12), B_BAD_DATA},
		{"size below header", Header('BAD_', 0, 20), B_BAD_DATA},
		{"size past input", Header('BAD_', 0, 100), B_BAD_DATA},
		{"size past bound", Header('BAD_', 0, B_MESSAGE_MAX_FLATTENED_SIZE + 1), B_BAD_DATA},
		{"many fields, no bytes", Header('BAD_', 0x7fffffff, 24), B_BAD_DATA},
		{"huge item count", Message('BAD_', {FieldHead(B_INT32_TYPE, 1, "n", 0x80000000u) + U32(4) + "12"}),
			B_BAD_DATA},
		{"huge variable count", Message('BAD_', {FieldHead(B_RAW_TYPE, 0, "n", 0x7fffffffu) + U32(2) + "12"}),
			B_BAD_DATA},
		{"no items", Message('BAD_', {FieldHead(B_INT32_TYPE, 1, "n", 0) + U32(4)}), B_BAD_DATA},
		{"item size zero", Message('BAD_', {FixedField(B_RAW_TYPE, "n", 1, 0, "")}), B_BAD_DATA},
		{"int32 of 2 bytes", Message('BAD_', {FixedField(B_INT32_TYPE, "n", 2, 2, "1234")}), B_BAD_DATA},
		{"bool of 4 bytes", Message('BAD_', {FixedField(B_BOOL_TYPE, "b", 1, 4, one)}), B_BAD_DATA},
		{"rect of 8 bytes", Message('BAD_', {FixedField(B_RECT_TYPE, "r", 1, 8, one + one)}), B_BAD_DATA},
		{"variable int32 of 3 bytes", Message('BAD_', {VariableField(B_INT32_TYPE, "n", {"123"})}), B_BAD_DATA},
		{"string without NUL", Message('BAD_', {VariableField(B_STRING_TYPE, "s", {"abc"})}), B_BAD_DATA},
		{"empty string", Message('BAD_', {VariableField(B_STRING_TYPE, "s", {""})}), B_BAD_DATA},
		{"fixed string without NUL", Message('BAD_', {FixedField(B_STRING_TYPE, "s", 1, 2, "ab")}), B_BAD_DATA},
		{"item past end", Message('BAD_', {FieldHead(B_RAW_TYPE, 0, "n", 1) + U32(100) + "abc"}), B_BAD_DATA},
		{"name past end", Message('BAD_', {FieldHead(B_RAW_TYPE, 0, "", 1).substr(0, 6) + U16(500) + U32(1)}),
			B_BAD_DATA},
		{"repeated name",
			Message('BAD_', {FixedField(B_INT32_TYPE, "n", 1, 4, one), FixedField(B_INT32_TYPE, "n", 1, 4, one)}),
			B_BAD_DATA},
		{"NUL in name", Message('BAD_', {FixedField(B_INT32_TYPE, std::string("a\0b", 3), 1, 4, one)}), B_BAD_DATA},
		{"any type", Message('BAD_', {VariableField(B_ANY_TYPE, "a", {"x"})}), B_BAD_DATA},
		{"unknown message flag", Header('BAD_', 0, 24, -1, 0x80), B_BAD_DATA},
		{"unknown field flag", Message('BAD_', {FieldHead(B_INT32_TYPE, 3, "n", 1) + U32(4) + one}), B_BAD_DATA},
		{"specifier without specifiers", Message('BAD_', {}, 0), B_BAD_DATA},
		{"specifier below -1", Message('BAD_', {}, -2), B_BAD_DATA},
		{"specifier past the stack",
			Message('BAD_', {VariableField(B_MESSAGE_TYPE, "specifiers", {Message(B_DIRECT_SPECIFIER, {})})}, 1),
			B_BAD_DATA},
		{"specifiers of another type", Message('BAD_', {FixedField(B_INT32_TYPE, "specifiers", 1, 4, one)}, 0),
			B_BAD_DATA},
		{"fewer fields than counted", Header('BAD_', 1, 24 + 16) + std::string(16, '\0'), B_BAD_DATA},
		{"bytes left inside the size", trailing, B_BAD_DATA},
		{"nested junk", Message('OUTR', {VariableField(B_MESSAGE_TYPE, "m", {"junk"})}), B_BAD_DATA},
		{"nested with a tail", nestedWithTail, B_BAD_DATA},
		{"nested too deep", Chain(B_MESSAGE_MAX_NESTING + 1), B_BAD_DATA},
		{"far too deep", Chain(1000), B_BAD_DATA},
	};
	for (const Case& test : cases) {
		// Starts with old contents, so that the checks below prove a refusal empties the message
		// and sets its what to 0.
		BMessage message('OLD_');
		message.AddInt32("old", 1);
		EXPECT_EQ(message.Unflatten(test.bytes.data(), test.bytes.size()), test.expected) << test.what;
		EXPECT_TRUE(message.IsEmpty()) << test.what;
		EXPECT_EQ(message.what, 0u) << test.what;
	}

	BMessage message;
	EXPECT_EQ(message.Unflatten(good.data(), good.size()), B_OK);
	EXPECT_EQ(message.Unflatten(NULL, 10), B_BAD_VALUE);
	EXPECT_EQ(message.Unflatten(good.data(), -1), B_BAD_VALUE);
	std::string deepest = Chain(B_MESSAGE_MAX_NESTING);
	EXPECT_EQ(message.Unflatten(deepest.data(), deepest.size()), B_OK);
	// The deepest message there may be cannot go into another.
	BMessage holder;
	EXPECT_EQ(holder.AddMessage("m", &message), B_BAD_VALUE);
	EXPECT_EQ(holder.AddData("m", B_MESSAGE_TYPE, deepest.data(), deepest.size(), false), B_BAD_VALUE);
	// One level less leaves room for the holder itself, which brings the total to exactly the
	// permitted depth.
	std::string shallower = Chain(B_MESSAGE_MAX_NESTING - 1);
	EXPECT_EQ(holder.AddData("m", B_MESSAGE_TYPE, shallower.data(), shallower.size(), false), B_OK);
}

TEST(MessageFlattenTest, EveryTruncationAndFlippedByteIsHandled)
{
	const std::string bytes = Flatten(RichMessage());
	// Stops one short of the full length, so each prefix tried lacks at least one byte and has to
	// be refused.
	for (size_t length = 0; length < bytes.size(); length++) {
		BMessage message('OLD_');
		ASSERT_NE(message.Unflatten(bytes.data(), length), B_OK) << length;
		ASSERT_TRUE(message.IsEmpty());
	}

	int accepted = 0;
	for (size_t position = 0; position < bytes.size(); position++) {
		// Flips the lowest bit, the highest bit and then all bits of the byte, for small and large
		// changes to counts, sizes and flags alike.
		for (uint8 mask : {0x01, 0x80, 0xff}) {
			std::string mutated = bytes;
			mutated[position] = char(mutated[position] ^ mask);
			BMessage message;
			status_t status = message.Unflatten(mutated.data(), mutated.size());
			if (status != B_OK) {
				ASSERT_TRUE(message.IsEmpty());
				continue;
			}
			accepted++;
			std::string again = Flatten(message);
			// What was accepted must flatten to the very bytes it was read from, so no change is
			// silently repaired or dropped. The comparison covers only the message's own length,
			// because input after it is ignored.
			ASSERT_EQ(again, mutated.substr(0, again.size())) << position;
			// The result is not looked at; the call is there to run the printing code over odd but
			// accepted values.
			message.ToString();
		}
	}
	// Values are copied as they are, so a flip inside one is accepted.
	EXPECT_GT(accepted, 0);
}

TEST(MessageFlattenTest, LyingStreamCostsOnlyWhatItSends)
{
	// The header promises the largest permitted size, but only 100 bytes follow it, so the size
	// passes the bound and the stream runs dry.
	std::string bytes = Header('LIAR', 1, B_MESSAGE_MAX_FLATTENED_SIZE) + std::string(100, '\0');
	BMemoryIO stream(bytes.data(), bytes.size());
	BMessage message('OLD_');
	message.AddInt32("old", 1);
	EXPECT_NE(message.Unflatten(&stream), B_OK);
	EXPECT_TRUE(message.IsEmpty());

	// At 35 bytes the text is longer than a header, so it is refused for its magic and not for
	// being short.
	BMemoryIO notAMessage("hello, world, this is not a message", 35);
	EXPECT_EQ(message.Unflatten(&notAMessage), B_NOT_A_MESSAGE);
	// The cast selects the stream overload, as Unflatten can also take a lone pointer to a buffer.
	EXPECT_EQ(message.Unflatten(static_cast<BDataIO*>(NULL)), B_BAD_VALUE);
}

TEST(MessageFlattenTest, LargeValuesRoundTrip)
{
	std::string large(1 << 20, '\0');
	for (size_t i = 0; i < large.size(); i++)
		large[i] = char(i * 7);
	BMessage message('LARG');
	ASSERT_EQ(message.AddData("data", B_RAW_TYPE, large.data(), large.size()), B_OK);
	std::string bytes = Flatten(message);
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(bytes.data(), bytes.size()), B_OK);
	const void* data;
	ssize_t size;
	ASSERT_EQ(copy.FindData("data", B_RAW_TYPE, &data, &size), B_OK);
	ASSERT_EQ(size, ssize_t(large.size()));
	EXPECT_EQ(memcmp(data, large.data(), size), 0);

	// A value that no flattened message could hold is refused when added.
	std::string tooLarge(B_MESSAGE_MAX_FLATTENED_SIZE + 1, '\0');
	EXPECT_EQ(message.AddData("huge", B_RAW_TYPE, tooLarge.data(), tooLarge.size()), B_BAD_VALUE);
}

namespace {

// A message of fields named "0", "1", ... with one empty raw value each:
// the smallest a field can be on the wire.
std::string TinyFields(uint32 count)
{
	std::string body;
	for (uint32 i = 0; i < count; i++)
		body += FieldHead(B_RAW_TYPE, 0, std::to_string(i), 1) + U32(0);
	return Header('TINY', count, uint32(24 + body.size())) + body;
}

// One field of count empty raw values.
std::string TinyValues(uint32 count)
{
	std::string body = FieldHead(B_RAW_TYPE, 0, "v", count);
	// The count can come close to a quarter of the flattened size bound, so the space is taken
	// once instead of by repeated growth.
	body.reserve(body.size() + size_t(count) * 4);
	for (uint32 i = 0; i < count; i++)
		body += U32(0);
	return Header('TINY', 1, uint32(24 + body.size())) + body;
}

// Adds the blocks malloc mapped separately to those in its arenas, as large allocations are
// counted only in hblkhd.
size_t heap_in_use()
{
	struct mallinfo2 info = mallinfo2();
	return info.uordblks + info.hblkhd;
}

} // namespace

TEST(MessageFlattenTest, UnflattenedCostIsBounded)
{
	// Each empty value takes 4 bytes on the wire. With 37 bytes of header, field head and name,
	// and 64 values fewer than a quarter of the bound, the message stays at least 219 bytes below
	// the size limit. The refusal must then come from the memory the values would need, hence
	// B_NO_MEMORY and not B_BAD_DATA.
	constexpr uint32 kTooManyValues = B_MESSAGE_MAX_FLATTENED_SIZE / 4 - 64;
	struct {
		const char* name;
		std::string bytes;
		status_t expected;
	} cases[] = {
		{"as many fields as allowed", TinyFields(B_MESSAGE_MAX_FIELDS), B_OK},
		{"one field too many", TinyFields(B_MESSAGE_MAX_FIELDS + 1), B_BAD_DATA},
		{"a million empty values", TinyValues(1 << 20), B_OK},
		{"empty values costing more than the bound", TinyValues(kTooManyValues), B_NO_MEMORY},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		BMessage message;
		// Taken after the input and the empty message exist, so the difference is what Unflatten
		// left allocated. The message must still be alive at the second reading.
		size_t before = heap_in_use();
		EXPECT_EQ(message.Unflatten(test.bytes.data(), test.bytes.size()), test.expected);
		size_t cost = heap_in_use() - before;
		if (test.expected != B_OK) {
			EXPECT_TRUE(message.IsEmpty());
			continue;
		}
		EXPECT_EQ(message.FlattenedSize(), ssize_t(test.bytes.size()));
		// A field or a value costs a small constant over its bytes.
		if (!test::kMemoryIsMeasured)
			continue;
		EXPECT_LT(cost, 16 * test.bytes.size()) << cost;
		// Picks out the case with many values in a single field, which has no cost per field to
		// spread and so must meet a tighter limit: about 12.6 million bytes for an input of
		// 4194341.
		if (message.CountNames(B_ANY_TYPE) == 1) {
			EXPECT_LT(cost, 3 * test.bytes.size()) << cost;
		}
	}
}

// Before, a message could be given more fields, or more tiny values, than
// Unflatten takes: it flattened, and was refused wherever it went. Now the
// add that would pass the bound fails, and the message stays one that
// unflattens again.
TEST(MessageFlattenTest, WhatUnflattenRefusesIsRefusedAtTheAdd)
{
	BMessage fields('MANY');
	for (int32 i = 0; i < B_MESSAGE_MAX_FIELDS; i++)
		ASSERT_EQ(fields.AddInt8(std::to_string(i).c_str(), 1), B_OK) << i;
	EXPECT_EQ(fields.AddInt8("one too many", 1), B_NO_MEMORY);
	EXPECT_EQ(fields.AddInt8("0", 2), B_OK) << "a value of a field there is still added";

	BMessage values('MANY');
	int32 count = 0;
	status_t status;
	// Adds until the first refusal, so the limit is found by trying and no number for it is fixed
	// here.
	while ((status = values.AddData("v", B_RAW_TYPE, "", 0, false)) == B_OK)
		count++;
	EXPECT_EQ(status, B_NO_MEMORY);
	printf("%d empty values at the most\n", int(count));
	// Shows that the flattened size was not what stopped the loop: the message is still below that
	// bound when the add fails.
	EXPECT_LT(values.FlattenedSize(), B_MESSAGE_MAX_FLATTENED_SIZE) << "refused only past the flattened bound";
	ASSERT_EQ(values.RemoveData("v", 0), B_OK);
	EXPECT_EQ(values.AddData("v", B_RAW_TYPE, "", 0, false), B_OK) << "room again once one is gone";

	// Both messages are filled up to their limit here, which is where the add checks and Unflatten
	// would first disagree.
	for (BMessage* message : {&fields, &values}) {
		std::string bytes(size_t(message->FlattenedSize()), '\0');
		ASSERT_EQ(message->Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
		BMessage copy;
		EXPECT_EQ(copy.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
		EXPECT_EQ(copy.CountNames(B_ANY_TYPE), message->CountNames(B_ANY_TYPE));
	}
}
