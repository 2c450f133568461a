// The frame reader, fed as a peer's connection feeds it.

#include <Errors.h>

#include "ipc/Frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Builds a whole frame with a body of that many bytes.
std::vector<char> frame_with_body(size_t bodySize)
{
	std::vector<char> frame;
	EXPECT_EQ(BPrivate::BuildFrame(BPrivate::FrameHeader(), bodySize, &frame), B_OK);
	for (size_t i = 0; i < bodySize; i++)
		frame[BPrivate::kFramePrefixSize + i] = char(i * 7);
	return frame;
}

} // namespace

// A peer that trickles a large frame in a byte at a time makes the buffer
// grow a few times, doubling, not at every byte: each growth copies all it
// holds, so growing at every byte costs the reader time in the square of
// the frame.
TEST(FrameTest, AFrameThatTricklesInGrowsTheBufferByDoubling)
{
	std::vector<char> frame = frame_with_body(512 * 1024);
	BPrivate::FrameReader reader;
	size_t lastRoom = 0;
	int growths = 0;
	for (size_t fed = 0; fed < frame.size(); fed++) {
		size_t room;
		char* space = reader.Space(&room);
		ASSERT_GE(room, 1u);
		if (room > lastRoom)
			growths++;
		*space = frame[fed];
		reader.Commit(1);
		lastRoom = room - 1;
		if (growths > 16)
			FAIL() << "the buffer grew " << growths << " times by " << fed << " bytes";
	}
	BPrivate::FrameHeader header;
	const char* body;
	size_t bodySize;
	ASSERT_EQ(reader.Next(&header, &body, &bodySize), B_OK);
	ASSERT_EQ(bodySize, frame.size() - BPrivate::kFramePrefixSize);
	EXPECT_EQ(memcmp(body, frame.data() + BPrivate::kFramePrefixSize, bodySize), 0);
	EXPECT_EQ(reader.Next(&header, &body, &bodySize), B_WOULD_BLOCK);
}

// Frames that come together are cut apart, and one that has not come whole
// waits for the rest.
TEST(FrameTest, FramesAreCutWhereTheirLengthsSay)
{
	std::vector<char> stream = frame_with_body(10);
	std::vector<char> second = frame_with_body(0);
	std::vector<char> third = frame_with_body(100);
	stream.insert(stream.end(), second.begin(), second.end());
	stream.insert(stream.end(), third.begin(), third.end() - 1);

	BPrivate::FrameReader reader;
	size_t room;
	char* space = reader.Space(&room);
	ASSERT_GE(room, stream.size());
	memcpy(space, stream.data(), stream.size());
	reader.Commit(stream.size());

	BPrivate::FrameHeader header;
	const char* body;
	size_t bodySize;
	ASSERT_EQ(reader.Next(&header, &body, &bodySize), B_OK);
	EXPECT_EQ(bodySize, 10u);
	ASSERT_EQ(reader.Next(&header, &body, &bodySize), B_OK);
	EXPECT_EQ(bodySize, 0u);
	EXPECT_EQ(reader.Next(&header, &body, &bodySize), B_WOULD_BLOCK);
	space = reader.Space(&room);
	*space = third.back();
	reader.Commit(1);
	ASSERT_EQ(reader.Next(&header, &body, &bodySize), B_OK);
	EXPECT_EQ(bodySize, 100u);
	EXPECT_TRUE(reader.IsEmpty());
}

// What a port asks of the reader before it reads more: whether a frame is
// there to be taken, and how much the frame begun still lacks.
TEST(FrameTest, TheReaderTellsWhatItHoldsOfAFrame)
{
	std::vector<char> frame = frame_with_body(100);
	std::vector<char> badMagic = frame;
	badMagic[4] ^= 0x55;
	std::vector<char> huge = frame;
	huge[3] = char(0x7f);
	const struct {
		const char* name;
		std::vector<char> bytes;
		bool hasNext;
		size_t missing;
		status_t header;
	} cases[] = {
		{"nothing", {}, false, 0, B_WOULD_BLOCK},
		{"a byte of the length", {frame.begin(), frame.begin() + 1}, false, BPrivate::kFramePrefixSize - 1,
			B_WOULD_BLOCK},
		{"the header alone", {frame.begin(), frame.begin() + BPrivate::kFramePrefixSize}, false, 100, B_OK},
		{"all but a byte", {frame.begin(), frame.end() - 1}, false, 1, B_OK},
		{"a whole frame", frame, true, 0, B_OK},
		{"a whole frame and a byte of the next",
			[&] {
				std::vector<char> bytes = frame;
				bytes.push_back(frame[0]);
				return bytes;
			}(),
			true, 0, B_OK},
		{"a bad magic", badMagic, true, 0, B_BAD_DATA},
		{"a length past the bound", {huge.begin(), huge.begin() + 4}, true, BPrivate::kFramePrefixSize - 4,
			B_WOULD_BLOCK},
		{"a length shorter than a header", {4, 0, 0, 0}, true, BPrivate::kFramePrefixSize - 4, B_BAD_DATA},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.name);
		BPrivate::FrameReader reader;
		size_t room;
		char* space = reader.Space(&room);
		ASSERT_GE(room, entry.bytes.size());
		std::copy(entry.bytes.begin(), entry.bytes.end(), space);
		reader.Commit(entry.bytes.size());
		EXPECT_EQ(reader.Size(), entry.bytes.size());
		EXPECT_EQ(reader.HasNext(), entry.hasNext);
		EXPECT_EQ(reader.Missing(), entry.missing);
		BPrivate::FrameHeader header;
		size_t bodySize = 0;
		EXPECT_EQ(reader.PeekHeader(&header, &bodySize), entry.header);
		if (entry.header == B_OK) {
			EXPECT_EQ(bodySize, 100u);
		}
	}
}
