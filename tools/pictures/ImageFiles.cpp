/*
 * Moves pictures between cairo surfaces and bytes: two writers encode a surface as JPEG or PNG,
 * one stores raw bytes, and a quantizing pair turns a surface into palette indices and back into a
 * magnified picture. The JPEG writer and the quantizer both read pixels through PixelAt, which
 * undoes cairo's premultiplied alpha, and both flush the surface before they touch its memory. The
 * writers report failure as false and leave the surface to the caller.
 */
#include "ImageFiles.h"

#include "interface/SystemPalette.h"

#include <cstdio>
#include <jpeglib.h>

namespace {

// A pixel of an ARGB32 or RGB24 surface, its colour no longer premultiplied.
rgb_color PixelAt(cairo_surface_t* surface, const unsigned char* row, int x)
{
	// Cairo keeps a pixel as one 32-bit word in host byte order, so the shifts below pick the
	// right channel on any host.
	uint32 value = reinterpret_cast<const uint32*>(row)[x];
	// RGB24 leaves the top byte undefined.
	bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
	uint8 alpha = opaque ? 255 : value >> 24;
	// A fully transparent pixel has no colour to recover, and the division below would be by zero.
	if (alpha == 0)
		return make_color(0, 0, 0, 0);
	// Half of alpha is added so that the division rounds to nearest: 64 at alpha 128 gives (16320
	// + 64) / 128 = 128.
	auto channel = [alpha](uint32 premultiplied) { return uint8((premultiplied * 255 + alpha / 2) / alpha); };
	return make_color(channel((value >> 16) & 0xff), channel((value >> 8) & 0xff), channel(value & 0xff), alpha);
}

} // namespace

// Alpha is dropped when rows are copied, so a translucent pixel would come out in its full,
// unblended colour.
bool WriteJpeg(cairo_surface_t* surface, const std::string& path, int quality)
{
	cairo_surface_flush(surface);
	int width = cairo_image_surface_get_width(surface);
	int height = cairo_image_surface_get_height(surface);
	int stride = cairo_image_surface_get_stride(surface);
	const unsigned char* pixels = cairo_image_surface_get_data(surface);

	FILE* file = fopen(path.c_str(), "wb");
	if (file == NULL)
		return false;

	jpeg_compress_struct info;
	jpeg_error_mgr errors;
	info.err = jpeg_std_error(&errors);
	jpeg_create_compress(&info);
	jpeg_stdio_dest(&info, file);
	info.image_width = width;
	info.image_height = height;
	info.input_components = 3;
	info.in_color_space = JCS_RGB;
	jpeg_set_defaults(&info);
	// The quality and the settings below have to follow jpeg_set_defaults, which would overwrite
	// them.
	jpeg_set_quality(&info, quality, TRUE);
	// The header says JFIF 1.01 at 72 dots per inch.
	info.write_JFIF_header = TRUE;
	info.JFIF_major_version = 1;
	info.JFIF_minor_version = 1;
	info.density_unit = 1;
	info.X_density = 72;
	info.Y_density = 72;
	// Full colour resolution: the drops' edges are thin and bluish.
	for (int i = 0; i < info.num_components; i++) {
		info.comp_info[i].h_samp_factor = 1;
		info.comp_info[i].v_samp_factor = 1;
	}
	jpeg_simple_progression(&info);
	jpeg_start_compress(&info, TRUE);

	std::vector<JSAMPLE> row(width * 3);
	// jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
	while (info.next_scanline < info.image_height) {
		const unsigned char* source = pixels + info.next_scanline * stride;
		for (int x = 0; x < width; x++) {
			rgb_color color = PixelAt(surface, source, x);
			row[x * 3] = color.red;
			row[x * 3 + 1] = color.green;
			row[x * 3 + 2] = color.blue;
		}
		JSAMPROW rows[1] = {row.data()};
		jpeg_write_scanlines(&info, rows, 1);
	}
	jpeg_finish_compress(&info);
	jpeg_destroy_compress(&info);
	// Buffered bytes may reach the disk only on closing, so a full disk can show up here first.
	return fclose(file) == 0;
}

bool WritePng(cairo_surface_t* surface, const std::string& path)
{
	return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
	FILE* file = fopen(path.c_str(), "wb");
	if (file == NULL)
		return false;
	bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	// fclose stands first so that the file is closed even after a short write.
	return fclose(file) == 0 && written;
}

std::vector<uint8> QuantizeIcon(cairo_surface_t* surface)
{
	cairo_surface_flush(surface);
	int width = cairo_image_surface_get_width(surface);
	int height = cairo_image_surface_get_height(surface);
	int stride = cairo_image_surface_get_stride(surface);
	const unsigned char* pixels = cairo_image_surface_get_data(surface);

	std::vector<uint8> icon;
	icon.reserve(width * height);
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			rgb_color color = PixelAt(surface, pixels + y * stride, x);
			icon.push_back(BPrivate::index_for_color(color));
		}
	}
	return icon;
}

// The icon must hold at least size * size indices. The caller owns the returned surface, whose
// sides are size * magnify: 32 at 12 gives 384 pixels.
cairo_surface_t* PalettePreview(const std::vector<uint8>& icon, int size, int magnify)
{
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size * magnify, size * magnify);
	cairo_t* cr = cairo_create(surface);
	const rgb_color* palette = BPrivate::system_palette();
	for (int y = 0; y < size; y++) {
		for (int x = 0; x < size; x++) {
			uint8 index = icon[y * size + x];
			if (index == BPrivate::kTransparentIndex) {
				double gray = (x + y) % 2 == 0 ? 0.85 : 0.65;
				cairo_set_source_rgb(cr, gray, gray, gray);
			} else {
				rgb_color color = palette[index];
				cairo_set_source_rgb(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
			}
			cairo_rectangle(cr, x * magnify, y * magnify, magnify, magnify);
			cairo_fill(cr);
		}
	}
	cairo_destroy(cr);
	return surface;
}
