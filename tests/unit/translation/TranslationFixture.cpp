// Looks its own resources up with BTranslationUtils and prints what came
// back, for TranslationUtilsTest: "<lookup> <width>x<height> <sum>" where sum
// adds the B, G and R bytes of every pixel, or "<lookup> NULL". With
// "--write <folder>" it writes the pictures its resources are made from.

#include <Bitmap.h>
#include <TranslationUtils.h>
#include <TranslatorFormats.h>
#include <TypeConstants.h>

#include "JpegTestPicture.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

void report(const char* lookup, BBitmap* result)
{
	std::unique_ptr<BBitmap> bitmap(result);
	if (bitmap == NULL) {
		printf("%s NULL\n", lookup);
		return;
	}
	const uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	uint64 sum = 0;
	int32 width = bitmap->Bounds().IntegerWidth() + 1;
	int32 height = bitmap->Bounds().IntegerHeight() + 1;
	for (int32 y = 0; y < height; y++) {
		const uint8* row = bits + y * bitmap->BytesPerRow();
		for (int32 x = 0; x < width * 4; x++)
			sum += x % 4 != 3 ? row[x] : 0;
	}
	printf("%s %dx%d %llu\n", lookup, int(width), int(height), static_cast<unsigned long long>(sum));
}

bool write(const std::string& path, const std::vector<uint8>& bytes)
{
	FILE* file = fopen(path.c_str(), "wb");
	if (file == NULL)
		return false;
	bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	return fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc == 3 && strcmp(argv[1], "--write") == 0) {
		std::string folder = argv[2];
		bool ok = write(folder + "/picture.jpg", test::encode_picture(3, false)) &&
			write(folder + "/progressive.jpg", test::encode_picture(3, true));
		return ok ? 0 : 1;
	}
	report("type-name", BTranslationUtils::GetBitmap(B_JPEG_FORMAT, "picture"));
	report("type-id", BTranslationUtils::GetBitmap(B_JPEG_FORMAT, 2));
	// As programs call it, with no translator roster of their own.
	report("type-name-roster", BTranslationUtils::GetBitmap(B_JPEG_FORMAT, "picture", NULL));
	report("name", BTranslationUtils::GetBitmap("progressive"));
	report("damaged", BTranslationUtils::GetBitmap(B_RAW_TYPE, "damaged"));
	report("missing", BTranslationUtils::GetBitmap(B_JPEG_FORMAT, "nothing"));
	return 0;
}
