#pragma once

#include <SupportDefs.h>

#include <cairo.h>

#include <string>
#include <vector>

// Writes an opaque surface as a progressive JFIF of three components.
bool WriteJpeg(cairo_surface_t* surface, const std::string& path, int quality);
bool WritePng(cairo_surface_t* surface, const std::string& path);
bool WriteBytes(const std::string& path, const std::string& bytes);

// One palette index a pixel, row by row: a pixel at least half opaque takes
// the nearest palette entry, any other is transparent.
std::vector<uint8> QuantizeIcon(cairo_surface_t* surface);

// The icon as the platform will show it, each pixel a square of magnify
// pixels, on a checkerboard where it is transparent.
cairo_surface_t* PalettePreview(const std::vector<uint8>& icon, int size, int magnify);
