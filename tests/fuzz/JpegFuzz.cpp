// Feeds bytes to the JPEG decoder. A decoded picture is read end to end, so
// that a bitmap holding fewer bytes than its rows claim shows up under the
// sanitizer.

#include <Bitmap.h>

#include "translation/JpegDecoder.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, size_t size)
{
	BBitmap* result = NULL;
	status_t status = BPrivate::JpegDecoder::Decode(data, size, &result);
	std::unique_ptr<BBitmap> bitmap(result);
	if (status != B_OK) {
		if (bitmap != NULL)
			__builtin_trap();
		return 0;
	}
	int32 rows = bitmap->Bounds().IntegerHeight() + 1;
	int32 rowLength = (bitmap->Bounds().IntegerWidth() + 1) * 4;
	if (bitmap->ColorSpace() != B_RGB32 || bitmap->BytesPerRow() < rowLength ||
		bitmap->BitsLength() < bitmap->BytesPerRow() * rows)
		__builtin_trap();
	const volatile uint8* bits = static_cast<const uint8*>(bitmap->Bits());
	uint8 last = bits[bitmap->BitsLength() - 1];
	(void)last;
	return 0;
}
