#pragma once

class BBitmap;

typedef struct _cairo_surface cairo_surface_t;

namespace BPrivate {

// A copy of a bitmap's pixels as a cairo image surface, premultiplied where
// the bitmap has alpha, so the bitmap may go. NULL for colour spaces cairo
// is not given here (B_RGB32 and B_RGBA32 are). The caller destroys it.
cairo_surface_t* create_cairo_image(const BBitmap* bitmap);

} // namespace BPrivate
