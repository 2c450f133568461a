#pragma once

#include <SupportDefs.h>

class BBitmap;

namespace BPrivate {

// Decodes JPEG bytes (baseline or progressive; grayscale, YCbCr or Adobe
// CMYK) into B_RGB32 bitmaps. Any error or warning from the decoder, a
// picture wider or taller than 16384 pixels or one needing more than 256 MiB
// of pixels fails: a damaged picture is refused rather than shown half grey.
// Safe to call from any thread.
class B_PRIVATE_EXPORT JpegDecoder {
public:
	// Starts with the JPEG start-of-image marker.
	static bool Identify(const void* data, size_t size);

	// B_BAD_DATA for damaged or oversized pictures, B_NO_MEMORY, or B_OK
	// with *bitmap the caller's.
	static status_t Decode(const void* data, size_t size, BBitmap** bitmap);

private:
	JpegDecoder() = delete;
};

} // namespace BPrivate
