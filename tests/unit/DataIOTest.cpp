/*
 * Checks reading, writing and seeking on BMallocIO, which grows as needed, and on BMemoryIO, which
 * is bound to a fixed buffer.
 */
#include <DataIO.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

TEST(DataIOTest, MallocIOGrowsSeeksAndFillsGaps)
{
	BMallocIO io;
	io.SetBlockSize(3);
	EXPECT_EQ(io.Write("hello", 5), 5);
	EXPECT_EQ(io.Position(), 5);
	// Writing at 8 after 5 bytes leaves a gap at 5 to 7, which has to read as zeros.
	EXPECT_EQ(io.WriteAt(8, "!", 1), 1);
	ASSERT_EQ(io.BufferLength(), 9u);
	EXPECT_EQ(memcmp(io.Buffer(), "hello\0\0\0!", 9), 0);

	char buffer[16] = {};
	EXPECT_EQ(io.Seek(1, SEEK_SET), 1);
	EXPECT_EQ(io.Read(buffer, 4), 4);
	EXPECT_STREQ(buffer, "ello");
	EXPECT_EQ(io.Seek(-1, SEEK_END), 8);
	EXPECT_EQ(io.Seek(-100, SEEK_CUR), B_BAD_VALUE);
	// Reading past the end yields no bytes, not an error.
	EXPECT_EQ(io.ReadAt(100, buffer, 4), 0);

	off_t size = 0;
	EXPECT_EQ(io.GetSize(&size), B_OK);
	EXPECT_EQ(size, 9);
	EXPECT_EQ(io.SetSize(2), B_OK);
	EXPECT_EQ(io.BufferLength(), 2u);
}

TEST(DataIOTest, MemoryIOStaysInsideItsBuffer)
{
	char storage[4] = {};
	BMemoryIO io(storage, sizeof(storage));
	EXPECT_EQ(io.Write("abcdef", 6), 4);
	EXPECT_EQ(memcmp(storage, "abcd", 4), 0);
	EXPECT_EQ(io.Write("x", 1), 0);
	EXPECT_EQ(io.SetSize(5), B_BAD_VALUE);

	const char text[] = "read only";
	// The const pointer selects the read-only constructor.
	BMemoryIO reader(static_cast<const void*>(text), sizeof(text));
	EXPECT_EQ(reader.Write("x", 1), B_NOT_ALLOWED);
	char buffer[sizeof(text)];
	EXPECT_EQ(reader.ReadExactly(buffer, sizeof(text)), B_OK);
	EXPECT_STREQ(buffer, text);
	// Everything has been read, so even one more byte is missing.
	EXPECT_EQ(reader.ReadExactly(buffer, 1), B_PARTIAL_READ);
}
