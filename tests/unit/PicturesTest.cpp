// The committed pictures beside the programs' resource sources, as the
// picture generator left them.

#include "interface/SystemPalette.h"

#include "TestEnvironment.h"

#include <Bitmap.h>
#include <TranslationUtils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The repository, from where this file was compiled.
std::string SourceFolder()
{
	// Takes off the file name, then "unit", then "tests", which leaves the top folder.
	return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

std::string Resource(const std::string& relative)
{
	return SourceFolder() + "/" + relative;
}

// The bytes go through uint8 because char may be signed: ff d8 has to give 0xffd8, without a sign
// extended into the upper bits. Keeping at + 1 inside the string is up to the caller.
uint32 BigEndian16(const std::string& bytes, size_t at)
{
	return uint32(uint8(bytes[at])) << 8 | uint8(bytes[at + 1]);
}

uint32 BigEndian32(const std::string& bytes, size_t at)
{
	return BigEndian16(bytes, at) << 16 | BigEndian16(bytes, at + 2);
}

TEST(PicturesTest, TheDropZoneIsAProgressiveJfifOf128By121InThreeComponents)
{
	std::string jpeg = test::ReadFile(Resource("Holdra/resources/DropZone.jpeg"));
	ASSERT_GT(jpeg.size(), 1000u);
	ASSERT_EQ(BigEndian16(jpeg, 0), 0xffd8u) << "no start of image";

	// The JFIF header comes first.
	ASSERT_EQ(BigEndian16(jpeg, 2), 0xffe0u);
	// A segment's length counts its own two bytes: 2 for itself, 5 for the name, 2 for the
	// version, 1 for units, 4 for densities and 2 for the thumbnail's size make 16 at least.
	ASSERT_GE(BigEndian16(jpeg, 4), 16u);
	EXPECT_EQ(jpeg.substr(6, 5), std::string("JFIF\0", 5));
	EXPECT_EQ(uint8(jpeg[11]), 1);
	EXPECT_EQ(uint8(jpeg[12]), 1);

	// The frame header, found by walking the segments up to the first scan.
	size_t at = 2;
	uint32 frame = 0;
	// Needs four readable bytes for marker and length, and moves on by both: a first segment at 2
	// with a length of 16 leads to 2 + 2 + 16 = 20.
	while (at + 4 <= jpeg.size() && frame == 0) {
		ASSERT_EQ(uint8(jpeg[at]), 0xff) << "segment at " << at;
		uint8 marker = uint8(jpeg[at + 1]);
		ASSERT_NE(marker, 0xda) << "a scan before any frame header";
		// The codes c0 to cf are frame headers except for three: c4 holds Huffman tables, c8 is
		// reserved and cc sets up arithmetic coding.
		if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
			frame = marker;
		else
			at += 2 + BigEndian16(jpeg, at + 2);
	}
	ASSERT_EQ(frame, 0xc2u) << "not a progressive frame";
	// The walk leaves "at" on the frame's 0xff, so the last field read from it is the byte at + 9.
	ASSERT_LE(at + 10, jpeg.size());
	EXPECT_EQ(uint8(jpeg[at + 4]), 8) << "sample precision";
	EXPECT_EQ(BigEndian16(jpeg, at + 5), 121u) << "height";
	EXPECT_EQ(BigEndian16(jpeg, at + 7), 128u) << "width";
	EXPECT_EQ(uint8(jpeg[at + 9]), 3) << "components";
	EXPECT_EQ(BigEndian16(jpeg, jpeg.size() - 2), 0xffd9u) << "no end of image";
}

TEST(PicturesTest, TheDropZoneDecodesToAPaleLavenderBlueGround)
{
	std::unique_ptr<BBitmap> bitmap(
		BTranslationUtils::GetBitmapFile(Resource("Holdra/resources/DropZone.jpeg").c_str()));
	ASSERT_NE(bitmap, nullptr);
	// Bounds include their last pixel, so 127 and 120 mean 128 by 121.
	ASSERT_EQ(bitmap->Bounds(), BRect(0, 0, 127, 120));
	ASSERT_EQ(bitmap->ColorSpace(), B_RGB32);

	// Most of the picture is ground: the median pixel is light and bluish.
	std::vector<int> reds, greens, blues;
	for (int32 y = 0; y < 121; y++) {
		// Rows are found by BytesPerRow(), as a row may be padded. A B_RGB32 pixel lies in memory
		// as blue, green, red and a fourth byte.
		const uint8* row = static_cast<const uint8*>(bitmap->Bits()) + y * bitmap->BytesPerRow();
		for (int32 x = 0; x < 128; x++) {
			blues.push_back(row[x * 4]);
			greens.push_back(row[x * 4 + 1]);
			reds.push_back(row[x * 4 + 2]);
		}
	}
	// Each channel is sorted only far enough to put its middle value in place: of 128 * 121 =
	// 15488 values, the one at 7744.
	for (std::vector<int>* channel : {&reds, &greens, &blues})
		std::nth_element(channel->begin(), channel->begin() + channel->size() / 2, channel->end());
	int red = reds[reds.size() / 2], green = greens[greens.size() / 2], blue = blues[blues.size() / 2];
	EXPECT_GT(red, 170);
	EXPECT_GT(green, 170);
	EXPECT_GT(blue, red + 15);
	EXPECT_GT(blue, green + 15);
}

TEST(PicturesTest, ThePaletteIconsHaveTheirSizeAndAreNeitherBlankNorFull)
{
	struct Icon {
		const char* path;
		size_t bytes;
	} icons[] = {
		{"Skevo/resources/skevo-icon-32.raw", 1024},
		{"Skevo/resources/skevo-icon-16.raw", 256},
		{"Holdra/resources/holdra-icon-32.raw", 1024},
		{"Holdra/resources/holdra-icon-16.raw", 256},
	};
	for (const Icon& icon : icons) {
		SCOPED_TRACE(icon.path);
		std::string pixels = test::ReadFile(Resource(icon.path));
		ASSERT_EQ(pixels.size(), icon.bytes);
		// The index is compared as a char, the type of the string's elements; as a larger number
		// it could miss where char is signed.
		size_t transparent = std::count(pixels.begin(), pixels.end(), char(BPrivate::kTransparentIndex));
		// For 1024 pixels this asks for at least 103 transparent ones and at least 342 others; for
		// 256, for 26 and 86.
		EXPECT_GT(transparent, icon.bytes / 10);
		EXPECT_GT(icon.bytes - transparent, icon.bytes / 3);
	}
}

TEST(PicturesTest, TheDesktopIconsArePngsOfTheThemeSizes)
{
	const std::string signature("\x89PNG\r\n\x1a\n", 8);
	for (const char* program : {"Skevo", "Holdra"}) {
		for (uint32 size : {16, 32, 48, 128}) {
			std::string name = program;
			std::transform(name.begin(), name.end(), name.begin(), ::tolower);
			std::string path = std::string(program) + "/resources/" + name + "-" + std::to_string(size) + ".png";
			SCOPED_TRACE(path);
			std::string png = test::ReadFile(Resource(path));
			// The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13,
			// checksum 4. Width and height start the data, at 16 and 20.
			ASSERT_GT(png.size(), 33u);
			EXPECT_EQ(png.substr(0, 8), signature);
			EXPECT_EQ(png.substr(12, 4), "IHDR");
			EXPECT_EQ(BigEndian32(png, 16), size);
			EXPECT_EQ(BigEndian32(png, 20), size);
		}
	}
}

TEST(PicturesTest, TheDesktopEntriesStartTheProgramWithItsIcon)
{
	for (const char* program : {"Skevo", "Holdra"}) {
		SCOPED_TRACE(program);
		std::string entry = test::ReadFile(Resource(std::string(program) + "/resources/" + program + ".desktop"));
		std::string icon = program;
		std::transform(icon.begin(), icon.end(), icon.begin(), ::tolower);
		EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
		std::string lines[] = {
			"Type=Application", "Name=" + std::string(program), "Exec=" + std::string(program), "Icon=" + icon};
		// The line breaks on both sides ask for a whole line, so that "Name=" cannot match inside
		// "GenericName=".
		for (const std::string& line : lines)
			EXPECT_NE(entry.find("\n" + line + "\n"), std::string::npos) << line;
	}
}

// A menu lists a program under each main category it names: each entry
// names one, and says what the program is beside its name.
TEST(PicturesTest, EachDesktopEntryHasOneMainCategoryAndAGenericName)
{
	const char* const mainCategories[] = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game",
		"Graphics", "Network", "Office", "Science", "Settings", "System", "Utility"};
	const struct {
		const char* path;
		const char* genericName;
	} entries[] = {{"Skevo/resources/Skevo.desktop", "Replicant Inspector"},
		{"Holdra/resources/Holdra.desktop", "Replicant Container"}, {"demo/tray/resources/Tray.desktop", "Desk Bar"},
		{"demo/desktop/resources/Desktop.desktop", "Replicant Desktop"},
		{"demo/replicants/resources/DemoReplicants.desktop", "Replicant Examples"}};
	for (const auto& entry : entries) {
		SCOPED_TRACE(entry.path);
		std::string text = test::ReadFile(Resource(entry.path));
		EXPECT_NE(text.find(std::string("\nGenericName=") + entry.genericName + "\n"), std::string::npos);
		size_t at = text.find("\nCategories=");
		ASSERT_NE(at, std::string::npos);
		// The key with its leading line break is 12 characters long; the search for the line's end
		// starts after that break.
		std::string categories = text.substr(at + 12, text.find('\n', at + 1) - at - 12);
		int main = 0;
		// "A;B;" gives A and B: after the second one start is 4, the size, so a closing semicolon
		// adds no empty name.
		for (size_t start = 0; start < categories.size();) {
			size_t end = categories.find(';', start);
			if (end == std::string::npos)
				end = categories.size();
			std::string category = categories.substr(start, end - start);
			// Whole names are compared, so "AudioVideo" counts once and not for "Audio" and
			// "Video" as well.
			for (const char* known : mainCategories)
				main += category == known ? 1 : 0;
			start = end + 1;
		}
		EXPECT_EQ(main, 1) << categories;
	}
}

TEST(PicturesTest, TheSystemPaletteFindsEachOfItsColoursAndEndsInTheTransparentOne)
{
	const rgb_color* palette = BPrivate::system_palette();
	EXPECT_EQ(palette[BPrivate::kTransparentIndex], B_TRANSPARENT_COLOR);
	// Each entry is its own nearest: no colour is in it twice.
	for (int32 i = 0; i < BPrivate::kTransparentIndex; i++) {
		EXPECT_EQ(palette[i].alpha, 255) << i;
		EXPECT_EQ(BPrivate::index_for_color(palette[i]), i) << i;
	}
	// Alpha 0 alone decides; the red in this colour does not matter.
	EXPECT_EQ(BPrivate::index_for_color(make_color(200, 10, 10, 0)), BPrivate::kTransparentIndex);
	EXPECT_EQ(BPrivate::index_for_color(B_TRANSPARENT_COLOR), BPrivate::kTransparentIndex);
	// A colour between entries takes the nearer one.
	rgb_color nearlyRed = make_color(250, 6, 3);
	// (250, 6, 3) is only 5, 6 and 3 away from pure red.
	EXPECT_EQ(palette[BPrivate::index_for_color(nearlyRed)], make_color(255, 0, 0));
}

} // namespace
