#pragma once

#include <cairo.h>

// The container's drop-zone picture: water drops on a pale lavender-blue
// ground, THE DROP ZONE written corner to corner. The drops wrap around
// the edges, since the picture is tiled.
cairo_surface_t* DrawDropZone(int width, int height);
