/*
 * Computes a test image from formulas and compresses it in memory with libjpeg. The gray value is
 * derived from the colour of the same pixel, and the encoder samples one or the other for each
 * output pixel, handing over one row at a time.
 */
#pragma once

#include <SupportDefs.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// The picture the translation tests encode, decode and compare: smooth
// gradients, so that JPEG keeps it within a few levels.
namespace test {

const int32 kPictureWidth = 128;
const int32 kPictureHeight = 121;

struct PictureColor {
	uint8 red;
	uint8 green;
	uint8 blue;
};

// Expects x in 0..127 and y in 0..120, which keeps each channel within a byte; at (127, 120) blue
// is 255 - 247 * 255 / 247 = 0.
inline PictureColor picture_color(int32 x, int32 y)
{
	PictureColor color;
	color.red = uint8(x * 255 / (kPictureWidth - 1));
	color.green = uint8(y * 255 / (kPictureHeight - 1));
	color.blue = uint8(255 - (x + y) * 255 / (kPictureWidth + kPictureHeight - 2));
	return color;
}

inline uint8 picture_gray(int32 x, int32 y)
{
	PictureColor color = picture_color(x, y);
	// The weights add up to 256, so white gives 255 * 256 >> 8 = 255.
	return uint8((color.red * 77 + color.green * 150 + color.blue * 29) >> 8);
}

// The picture as JPEG bytes: 3 components (or 1, gray), baseline or
// progressive.
inline std::vector<uint8> encode_picture(
	int components, bool progressive, int32 width = kPictureWidth, int32 height = kPictureHeight, int quality = 92)
{
	jpeg_compress_struct info;
	jpeg_error_mgr errors;
	info.err = jpeg_std_error(&errors);
	jpeg_create_compress(&info);
	unsigned char* buffer = NULL;
	unsigned long size = 0;
	jpeg_mem_dest(&info, &buffer, &size);
	info.image_width = JDIMENSION(width);
	info.image_height = JDIMENSION(height);
	info.input_components = components;
	info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
	// Reads in_color_space, so that is set first; it also resets quality and scan script, so those
	// follow.
	jpeg_set_defaults(&info);
	jpeg_set_quality(&info, quality, TRUE);
	if (progressive)
		jpeg_simple_progression(&info);
	jpeg_start_compress(&info, TRUE);
	std::vector<uint8> row(size_t(width) * size_t(components));
	while (info.next_scanline < info.image_height) {
		int32 y = int32(info.next_scanline);
		for (int32 x = 0; x < width; x++) {
			// Scales to the picture's own range: at width 64, x = 63 samples column 126.
			int32 px = x * kPictureWidth / width;
			int32 py = y * kPictureHeight / height;
			if (components == 1) {
				row[size_t(x)] = picture_gray(px, py);
			} else {
				PictureColor color = picture_color(px, py);
				row[size_t(x) * 3] = color.red;
				row[size_t(x) * 3 + 1] = color.green;
				row[size_t(x) * 3 + 2] = color.blue;
			}
		}
		JSAMPROW rows[1] = {row.data()};
		jpeg_write_scanlines(&info, rows, 1);
	}
	jpeg_finish_compress(&info);
	jpeg_destroy_compress(&info);
	// Finishing has set the final buffer and size; libjpeg leaves freeing the buffer to the
	// caller.
	std::vector<uint8> bytes(buffer, buffer + size);
	free(buffer);
	return bytes;
}

} // namespace test
