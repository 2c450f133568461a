/*
 * Checks how BBitmap lays out its rows, which bounds and colour spaces it refuses, and how pixels
 * get in and out of it. Table-driven tests cover construction. The last test fills one small
 * bitmap, copies and archives it, then feeds Instantiate() archives whose fields do not fit
 * together.
 */
#include <Bitmap.h>

#include <Message.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

TEST(BitmapTest, GeometryAndRows)
{
	struct {
		BRect bounds;
		color_space space;
		// Bounds include both edges and rows are padded to four bytes: 0 to 9 is 10 pixels, so
		// B_RGB24 needs 30 bytes and gets 32, and B_GRAY8 needs 10 and gets 12.
		int32 bytesPerRow;
	} cases[] = {
		{BRect(0, 0, 127, 120), B_RGB32, 512},
		{BRect(0, 0, 0, 0), B_RGBA32, 4},
		{BRect(10, 20, 19, 24), B_RGB32, 40},
		{BRect(0, 0, 9, 1), B_RGB24, 32},
		{BRect(0, 0, 9, 1), B_GRAY8, 12},
		{BRect(0, 0, 16383, 0), B_RGB32, 65536},
	};
	for (const auto& testCase : cases) {
		BBitmap bitmap(testCase.bounds, testCase.space);
		ASSERT_EQ(bitmap.InitCheck(), B_OK);
		EXPECT_TRUE(bitmap.IsValid());
		EXPECT_EQ(bitmap.Bounds(), testCase.bounds);
		EXPECT_EQ(bitmap.ColorSpace(), testCase.space);
		EXPECT_EQ(bitmap.BytesPerRow(), testCase.bytesPerRow);
		int32 rows = testCase.bounds.IntegerHeight() + 1;
		EXPECT_EQ(bitmap.BitsLength(), testCase.bytesPerRow * rows);
		ASSERT_NE(bitmap.Bits(), nullptr);
		const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
		EXPECT_EQ(bits[0], 0);
		EXPECT_EQ(bits[bitmap.BitsLength() - 1], 0);
	}
}

TEST(BitmapTest, RefusesBadBounds)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// 16384 as the right edge means 16385 pixels, one more than the widest row accepted above.
	// With 16383 on both axes the sides fit, but the pixels would take 1 GiB.
	struct {
		BRect bounds;
		color_space space;
	} cases[] = {
		{BRect(0, 0, -1, -1), B_RGB32},
		{BRect(0, 0, nan, 10), B_RGB32},
		{BRect(0, 0, 16384, 0), B_RGB32},
		{BRect(0, 0, 16383, 16383), B_RGB32},
		{BRect(0, 0, 1e30f, 1e30f), B_RGB32},
		{BRect(0, 0, 9, 9), B_NO_COLOR_SPACE},
		{BRect(0, 0, 9, 9), color_space(0x0077)},
	};
	for (const auto& testCase : cases) {
		BBitmap bitmap(testCase.bounds, testCase.space);
		EXPECT_EQ(bitmap.InitCheck(), B_BAD_VALUE);
		EXPECT_FALSE(bitmap.IsValid());
		EXPECT_EQ(bitmap.Bits(), nullptr);
		EXPECT_EQ(bitmap.BitsLength(), 0);
	}
	// Ten 32-bit pixels need 40 bytes, so 39 is refused, while a longer row such as 64 is kept as
	// given.
	BBitmap narrow(BRect(0, 0, 9, 9), 0, B_RGB32, 39);
	EXPECT_EQ(narrow.InitCheck(), B_BAD_VALUE);
	BBitmap wide(BRect(0, 0, 9, 9), 0, B_RGB32, 64);
	ASSERT_EQ(wide.InitCheck(), B_OK);
	EXPECT_EQ(wide.BytesPerRow(), 64);
}

TEST(BitmapTest, SetBitsCopiesAndArchiveRoundTrips)
{
	BBitmap bitmap(BRect(0, 0, 2, 1), B_RGB32);
	const uint8 rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
	bitmap.SetBits(rgb, sizeof(rgb), 0, B_RGB24);
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	// The source rows are packed: the second row starts at byte 10, right after the 9 bytes of the
	// first.
	const uint8 expected[] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
	EXPECT_EQ(memcmp(bits, expected, sizeof(expected)), 0);
	// Only 4 of the bitmap's 24 bytes lie behind offset 20, so the length of 1000 must be cut to
	// 4, which also keeps the read inside rgb.
	bitmap.SetBits(rgb, 1000, 20, B_RGB32);
	EXPECT_EQ(bits[20], 1);
	EXPECT_EQ(bits[23], 4);
	bitmap.SetBits(rgb, 4, bitmap.BitsLength(), B_RGB32);
	bitmap.SetBits(NULL, 4, 0, B_RGB32);

	BBitmap copy(&bitmap);
	ASSERT_EQ(copy.InitCheck(), B_OK);
	EXPECT_EQ(memcmp(copy.Bits(), bitmap.Bits(), size_t(bitmap.BitsLength())), 0);

	BMessage archive;
	ASSERT_EQ(bitmap.Archive(&archive), B_OK);
	std::unique_ptr<BBitmap> restored(dynamic_cast<BBitmap*>(BBitmap::Instantiate(&archive)));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->Bounds(), bitmap.Bounds());
	EXPECT_EQ(memcmp(restored->Bits(), bitmap.Bits(), size_t(bitmap.BitsLength())), 0);

	BMessage hostile;
	hostile.AddString("class", "BBitmap");
	hostile.AddRect("_frame", BRect(0, 0, 16383, 16383));
	hostile.AddInt32("_cspace", B_RGB32);
	EXPECT_EQ(BBitmap::Instantiate(&hostile), nullptr);
	hostile.ReplaceRect("_frame", BRect(0, 0, 99, 99));
	// Two bytes for a 40000-byte bitmap: short data must not prevent the object from being made.
	hostile.AddData("_data", B_RAW_TYPE, "xy", 2);
	std::unique_ptr<BArchivable> small(BBitmap::Instantiate(&hostile));
	EXPECT_NE(small, nullptr);
	hostile.ReplaceInt32("_cspace", 0x7777);
	EXPECT_EQ(BBitmap::Instantiate(&hostile), nullptr);
}

} // namespace
