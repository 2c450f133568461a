#pragma once

#include <GraphicsDefs.h>

namespace BPrivate {

// The 8-bit system palette that B_CMAP8 pixels and the programs' icons index
// into: a gray ramp, a 6 x 6 x 6 colour cube and a few tints. The last entry
// is B_TRANSPARENT_COLOR; a pixel of that index is not drawn.
const int32 kSystemPaletteSize = 256;
const uint8 kTransparentIndex = 255;

// kSystemPaletteSize entries, alive for the whole process.
B_PRIVATE_EXPORT const rgb_color* system_palette();

// The opaque entry nearest to color; kTransparentIndex for a color that is
// more transparent than opaque.
B_PRIVATE_EXPORT uint8 index_for_color(rgb_color color);

} // namespace BPrivate
