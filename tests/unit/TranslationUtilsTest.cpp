/*
 * Tests the decoding of JPEG pictures into 32-bit bitmaps, from streams, files and a program's
 * resources. A generated test picture is encoded and decoded, and the result is compared with the
 * known colour of each pixel, within a tolerance because JPEG loses detail. The damaged inputs are
 * made from the same encoded bytes by cutting them or rewriting the size in their frame header,
 * and have to give no bitmap at all.
 */
#include <TranslationUtils.h>

#include <Bitmap.h>
#include <DataIO.h>
#include <TranslatorFormats.h>

#include "TestEnvironment.h"
#include "translation/JpegDecoder.h"
#include "translation/JpegTestPicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The mean catches a shift of the whole picture, the maximum a few pixels that are far off.
struct Difference {
	double mean;
	int maximum;
};

// How far the bitmap is from the test picture, over every channel.
Difference compare_to_picture(const BBitmap& bitmap, bool gray)
{
	Difference difference = {0, 0};
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	uint64 total = 0;
	for (int32 y = 0; y < test::kPictureHeight; y++) {
		for (int32 x = 0; x < test::kPictureWidth; x++) {
			// Steps by BytesPerRow() and not by the width, so padding at the end of a row would
			// not shift the pixels.
			const uint8* pixel = bits + y * bitmap.BytesPerRow() + x * 4;
			test::PictureColor color = test::picture_color(x, y);
			uint8 g = test::picture_gray(x, y);
			// B_RGB32 stores blue first in memory, then green and red. A gray picture must have
			// the same value in all three.
			int expected[3] = {gray ? g : color.blue, gray ? g : color.green, gray ? g : color.red};
			for (int c = 0; c < 3; c++) {
				int delta = abs(pixel[c] - expected[c]);
				total += uint64(delta);
				difference.maximum = std::max(difference.maximum, delta);
			}
			EXPECT_EQ(pixel[3], 255);
		}
	}
	difference.mean = double(total) / (test::kPictureWidth * test::kPictureHeight * 3);
	return difference;
}

// The stream reads straight from the vector, which has to stay alive during the call. The caller
// owns the bitmap, and NULL means that decoding failed.
std::unique_ptr<BBitmap> decode(const std::vector<uint8>& bytes)
{
	BMemoryIO stream(bytes.data(), bytes.size());
	return std::unique_ptr<BBitmap>(BTranslationUtils::GetBitmap(&stream));
}

// The offset of the first start-of-frame marker's length field.
size_t frame_offset(const std::vector<uint8>& bytes)
{
	// Starts after the two bytes of the start-of-image marker; 0xc0 marks a baseline frame and
	// 0xc2 a progressive one. The bound leaves room for what with_size() changes: a marker at i
	// gives the offset i + 2, and the last byte written is i + 8. Without a match the result is 0.
	for (size_t i = 2; i + 9 < bytes.size(); i++) {
		if (bytes[i] == 0xff && (bytes[i + 1] == 0xc0 || bytes[i + 1] == 0xc2))
			return i + 2;
	}
	return 0;
}

// Rewrites the picture size in a copy and leaves the compressed data alone. After the length (two
// bytes) and the precision (one) come height and width, high byte first: a width of 16385 is
// stored as 0x40, 0x01.
std::vector<uint8> with_size(std::vector<uint8> bytes, uint16 width, uint16 height)
{
	size_t frame = frame_offset(bytes);
	bytes[frame + 3] = uint8(height >> 8);
	bytes[frame + 4] = uint8(height);
	bytes[frame + 5] = uint8(width >> 8);
	bytes[frame + 6] = uint8(width);
	return bytes;
}

TEST(TranslationUtilsTest, DecodesBaselineProgressiveAndGray)
{
	struct {
		int components;
		bool progressive;
	} cases[] = {{3, false}, {3, true}, {1, false}, {1, true}};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testing::Message() << testCase.components << " components, progressive " << testCase.progressive);
		std::unique_ptr<BBitmap> bitmap = decode(test::encode_picture(testCase.components, testCase.progressive));
		ASSERT_NE(bitmap, nullptr);
		// Gray input has one component but must still arrive as a 32-bit bitmap.
		EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
		EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, test::kPictureWidth - 1, test::kPictureHeight - 1));
		EXPECT_EQ(bitmap->BytesPerRow(), test::kPictureWidth * 4);
		Difference difference = compare_to_picture(*bitmap, testCase.components == 1);
		EXPECT_LT(difference.mean, 2.5);
		EXPECT_LT(difference.maximum, 32);
	}
}

TEST(TranslationUtilsTest, ReadsFilesByPath)
{
	std::string folder = test::MakeTemporaryFolder("pictures");
	std::vector<uint8> bytes = test::encode_picture(3, true);
	std::string path = folder + "/picture.jpg";
	ASSERT_TRUE(test::WriteFile(path, bytes.data(), bytes.size()));
	std::unique_ptr<BBitmap> byFile(BTranslationUtils::GetBitmapFile(path.c_str()));
	std::unique_ptr<BBitmap> byName(BTranslationUtils::GetBitmap(path.c_str()));
	ASSERT_NE(byFile, nullptr);
	ASSERT_NE(byName, nullptr);
	EXPECT_LT(compare_to_picture(*byFile, false).mean, 2.5);
	// Both lookups read the same file, so their pixels have to match exactly, without the
	// tolerance for JPEG loss.
	EXPECT_EQ(memcmp(byFile->Bits(), byName->Bits(), size_t(byFile->BitsLength())), 0);

	EXPECT_EQ(BTranslationUtils::GetBitmapFile((folder + "/none.jpg").c_str()), nullptr);
	EXPECT_EQ(BTranslationUtils::GetBitmapFile(folder.c_str()), nullptr);
	EXPECT_EQ(BTranslationUtils::GetBitmapFile(NULL), nullptr);
	// The cast picks the overload that takes a path; a bare NULL would fit the one for streams as
	// well.
	EXPECT_EQ(BTranslationUtils::GetBitmap(static_cast<const char*>(NULL)), nullptr);
	EXPECT_EQ(BTranslationUtils::GetBitmap(""), nullptr);
	// The test program carries no pictures.
	EXPECT_EQ(BTranslationUtils::GetBitmap(B_JPEG_FORMAT, "picture"), nullptr);
	EXPECT_EQ(BTranslationUtils::GetBitmap(B_JPEG_FORMAT, 1), nullptr);
}

TEST(TranslationUtilsTest, DamagedOrHostileBytesGiveNull)
{
	std::vector<uint8> good = test::encode_picture(3, false);
	std::vector<uint8> progressive = test::encode_picture(3, true);
	size_t frame = frame_offset(good);
	ASSERT_NE(frame, 0u);
	std::vector<uint8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
	std::vector<uint8> text(good.size(), 'x');
	// Drops the last two bytes, the end-of-image marker; the picture data before it is complete.
	std::vector<uint8> noEnd(good.begin(), good.end() - 2);
	struct {
		const char* what;
		std::vector<uint8> bytes;
	} cases[] = {
		{"empty", {}},
		{"start marker only", {0xff, 0xd8, 0xff}},
		{"text", text},
		{"png", png},
		{"header only", std::vector<uint8>(good.begin(), good.begin() + ptrdiff_t(frame + 20))},
		{"half", std::vector<uint8>(good.begin(), good.begin() + ptrdiff_t(good.size() / 2))},
		{"half progressive",
			std::vector<uint8>(progressive.begin(), progressive.begin() + ptrdiff_t(progressive.size() / 2))},
		{"zero width", with_size(good, 0, 121)},
		{"too wide", with_size(good, 16385, 1)},
		{"too many pixels", with_size(good, 16384, 16384)},
		{"huge progressive", with_size(progressive, 16000, 16000)},
		{"larger than its data", with_size(good, 4000, 4000)},
		{"without its end marker", noEnd},
	};
	for (const auto& testCase : cases) {
		EXPECT_EQ(decode(testCase.bytes), nullptr) << testCase.what;
		// Starts as a pointer that is not NULL, so the check below proves that Decode() cleared it
		// on failure.
		BBitmap* bitmap = reinterpret_cast<BBitmap*>(1);
		EXPECT_NE(BPrivate::JpegDecoder::Decode(testCase.bytes.data(), testCase.bytes.size(), &bitmap), B_OK)
			<< testCase.what;
		EXPECT_EQ(bitmap, nullptr);
	}
}

TEST(TranslationUtilsTest, ReadsTheProgramsOwnResources)
{
	std::string output;
	ASSERT_EQ(test::RunCommand("'" + test::BinFolder() + "/TranslationFixture'", &output), 0) << output;
	// The sum of all colour channels stands in for a comparison by pixel, because the fixture is a
	// separate program and prints text, not bitmaps.
	uint64 expected = 0;
	for (int32 y = 0; y < test::kPictureHeight; y++) {
		for (int32 x = 0; x < test::kPictureWidth; x++) {
			test::PictureColor color = test::picture_color(x, y);
			expected += uint64(color.red) + color.green + color.blue;
		}
	}
	std::istringstream lines(output);
	std::string lookup;
	std::string size;
	int found = 0;
	// Each line is a lookup and "NULL", or a lookup, a size and a channel sum. A NULL line has no
	// sum, so the loop goes on before reading one.
	while (lines >> lookup >> size) {
		if (size == "NULL") {
			EXPECT_TRUE(lookup == "damaged" || lookup == "missing") << lookup;
			found++;
			continue;
		}
		unsigned long long sum = 0;
		lines >> sum;
		EXPECT_EQ(size, "128x121") << lookup;
		EXPECT_NEAR(double(sum), double(expected), double(expected) * 0.01) << lookup;
		found++;
	}
	// Counts the lines, so a fixture that stops early or prints nothing fails here.
	EXPECT_EQ(found, 6) << output;
}

} // namespace
