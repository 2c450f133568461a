/*
 * Decodes a JPEG picture held in memory into a 32 bit bitmap using libjpeg. Decode sets up the
 * library's object and error hooks, and DecodeInto reads the header, checks the size and fetches
 * the rows. The hooks leave the library by longjmp to whichever setjmp ran last. Decode owns the
 * bitmap and the row buffer, so both are released normally after such a jump.
 */
#include "translation/JpegDecoder.h"

#include <Bitmap.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

namespace BPrivate {

namespace {

const JDIMENSION kMaxDimension = 16384;
// The side limit alone would admit 16384 x 16384 x 4 bytes, which is 1 GiB; this one stops at 8192
// x 8192 pixels or the same area in another shape.
const uint64 kMaxPixelBytes = uint64(256) << 20;
// The decoder's own buffers (a progressive picture keeps all coefficients).
const long kMaxDecoderMemory = 512L << 20;
// A progressive picture rarely has more than a dozen scans; thousands of
// tiny ones are a way to spend our time.
const int kMaxScans = 500;

// The manager must stay the first member: the library only knows its address, and the hooks cast
// that back to ErrorManager.
struct ErrorManager {
	jpeg_error_mgr manager;
	jmp_buf jump;
};

struct ProgressMonitor {
	jpeg_progress_mgr manager;
	j_decompress_ptr info;
};

// The library's own handler calls exit(): jump back to Decode instead.
[[noreturn]] void ErrorExit(j_common_ptr info)
{
	longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings mean damaged data (a truncated file is one); treat them as errors.
void EmitMessage(j_common_ptr info, int level)
{
	// Warnings have level -1; levels from 0 up are trace messages and are ignored.
	if (level < 0)
		longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Keeps the library from printing to stderr.
void OutputMessage(j_common_ptr)
{}

void Progress(j_common_ptr info)
{
	j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
	if (decompress->input_scan_number > kMaxScans)
		longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Adobe's CMYK pictures store their inks inverted.
void CmykRowToBgra(const uint8* in, uint8* out, JDIMENSION width)
{
	for (JDIMENSION x = 0; x < width; x++, in += 4, out += 4) {
		uint32 k = in[3];
		// Being inverted, 255 means no ink, so the product is directly the light left: cyan 200
		// with black 128 gives red 200 * 128 / 255 = 100.
		out[0] = uint8(in[2] * k / 255);
		out[1] = uint8(in[1] * k / 255);
		out[2] = uint8(in[0] * k / 255);
		out[3] = 255;
	}
}

// Kept apart from Decode so that no local of the caller lives across the
// longjmp.
status_t DecodeInto(
	jpeg_decompress_struct& info, ErrorManager& errors, std::unique_ptr<BBitmap>& bitmap, std::unique_ptr<uint8[]>& row)
{
	// Takes over from the setjmp in Decode, so that errors while reading count as bad data and not
	// as lack of memory.
	if (setjmp(errors.jump) != 0)
		return B_BAD_DATA;

	if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
		return B_BAD_DATA;
	// Checked before jpeg_start_decompress and the bitmap allocate anything by these sizes; the 64
	// bit product cannot wrap.
	if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxDimension ||
		info.image_height > kMaxDimension || uint64(info.image_width) * info.image_height * 4 > kMaxPixelBytes)
		return B_BAD_DATA;

	bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
	// The library converts YCCK to CMYK but not CMYK to RGB, so that last step is left to
	// CmykRowToBgra.
	info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
	info.dct_method = JDCT_ISLOW;
	if (!jpeg_start_decompress(&info))
		return B_BAD_DATA;
	if (info.output_width != info.image_width || info.output_height != info.image_height || info.output_components != 4)
		return B_BAD_DATA;

	// BRect includes its right and bottom edges, hence the minus one.
	bitmap.reset(
		new (std::nothrow) BBitmap(BRect(0, 0, float(info.output_width - 1), float(info.output_height - 1)), B_RGB32));
	if (bitmap == NULL || bitmap->InitCheck() != B_OK)
		return B_NO_MEMORY;
	if (cmyk) {
		row.reset(new (std::nothrow) uint8[size_t(info.output_width) * 4]);
		if (row == NULL)
			return B_NO_MEMORY;
	}
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	size_t bytesPerRow = size_t(bitmap->BytesPerRow());
	while (info.output_scanline < info.output_height) {
		// Computed before the read, which advances output_scanline.
		uint8* target = bits + info.output_scanline * bytesPerRow;
		// Other pictures are decoded straight into the bitmap; only CMYK needs the detour through
		// a row buffer.
		JSAMPROW rows[1] = {cmyk ? row.get() : target};
		if (jpeg_read_scanlines(&info, rows, 1) != 1)
			return B_BAD_DATA;
		if (cmyk)
			CmykRowToBgra(row.get(), target, info.output_width);
	}
	jpeg_finish_decompress(&info);
	return B_OK;
}

} // namespace

bool JpegDecoder::Identify(const void* data, size_t size)
{
	const uint8* bytes = static_cast<const uint8*>(data);
	return data != NULL && size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

status_t JpegDecoder::Decode(const void* data, size_t size, BBitmap** _bitmap)
{
	if (_bitmap == NULL)
		return B_BAD_VALUE;
	*_bitmap = NULL;
	if (!Identify(data, size) || size > ULONG_MAX)
		return B_BAD_DATA;

	jpeg_decompress_struct info;
	ErrorManager errors;
	ProgressMonitor progress;
	// Zeroed so that jpeg_destroy_decompress can cope if creation fails halfway. The error manager
	// is set before creation, which already reports through it.
	memset(&info, 0, sizeof(info));
	info.err = jpeg_std_error(&errors.manager);
	errors.manager.error_exit = ErrorExit;
	errors.manager.emit_message = EmitMessage;
	errors.manager.output_message = OutputMessage;
	if (setjmp(errors.jump) != 0) {
		jpeg_destroy_decompress(&info);
		return B_NO_MEMORY;
	}
	jpeg_create_decompress(&info);
	info.mem->max_memory_to_use = kMaxDecoderMemory;
	progress.manager.progress_monitor = Progress;
	progress.info = &info;
	info.progress = &progress.manager;
	// The source reads the caller's bytes in place, so data must stay valid until decoding ends.
	jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));

	std::unique_ptr<BBitmap> bitmap;
	std::unique_ptr<uint8[]> row;
	status_t status = DecodeInto(info, errors, bitmap, row);
	jpeg_destroy_decompress(&info);
	if (status != B_OK)
		return status;
	*_bitmap = bitmap.release();
	return B_OK;
}

} // namespace BPrivate
