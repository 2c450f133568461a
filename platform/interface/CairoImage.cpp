/*
 * Copies a 32 bit bitmap into a new cairo image, row by row. B_RGB32 pixels become opaque, while
 * the colours of B_RGBA32 pixels are multiplied by their alpha, the form CAIRO_FORMAT_ARGB32
 * requires.
 */
#include "interface/CairoImage.h"

#include <Bitmap.h>

#include <cairo.h>

namespace BPrivate {

cairo_surface_t* create_cairo_image(const BBitmap* bitmap)
{
	if (bitmap == NULL || bitmap->Bits() == NULL)
		return NULL;
	BRect bounds = bitmap->Bounds();
	int width = bounds.IntegerWidth() + 1;
	int height = bounds.IntegerHeight() + 1;
	color_space space = bitmap->ColorSpace();
	if (width <= 0 || height <= 0 || (space != B_RGB32 && space != B_RGBA32))
		return NULL;
	const uint8* source = static_cast<const uint8*>(bitmap->Bits());
	int32 sourceStride = bitmap->BytesPerRow();
	if (bitmap->BitsLength() < sourceStride * height)
		return NULL;
	bool alpha = space == B_RGBA32;
	cairo_surface_t* surface =
		cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
	// Cairo reports failure with an error surface, not NULL, and that too is given back.
	if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
		cairo_surface_destroy(surface);
		return NULL;
	}
	cairo_surface_flush(surface);
	uint8* target = cairo_image_surface_get_data(surface);
	int targetStride = cairo_image_surface_get_stride(surface);
	for (int y = 0; y < height; y++) {
		// Each side steps by its own stride, as the padding of the rows may differ.
		const uint32* in = reinterpret_cast<const uint32*>(source + y * sourceStride);
		uint32* out = reinterpret_cast<uint32*>(target + y * targetStride);
		for (int x = 0; x < width; x++) {
			uint32 pixel = in[x];
			if (!alpha) {
				out[x] = pixel | 0xff000000u;
				continue;
			}
			uint32 a = pixel >> 24;
			// Red 200 at alpha 128 becomes 25600 / 255 = 100; at alpha 0 all the colours become 0.
			uint32 r = ((pixel >> 16) & 0xff) * a / 255;
			uint32 g = ((pixel >> 8) & 0xff) * a / 255;
			uint32 b = (pixel & 0xff) * a / 255;
			out[x] = (a << 24) | (r << 16) | (g << 8) | b;
		}
	}
	// The pixels were written directly, so cairo must be told that they changed.
	cairo_surface_mark_dirty(surface);
	return surface;
}

} // namespace BPrivate
