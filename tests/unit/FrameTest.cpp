// The frame reader, fed as a peer's connection feeds it.

#include <Errors.h>

#include "ipc/Frame.h"

#include <gtest/gtest.h>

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
