#pragma once

#include <cairo.h>

// Each draws its icon into a transparent square of size pixels, in full
// colour; the artwork is laid out on a 32-unit grid and scaled.

// The inspector: a window-like panel with a dark lens over its top-left
// corner.
void DrawSkevoIcon(cairo_t* cr, int size);

// The container: an open cardboard box, seen from above at three quarters.
void DrawHoldraIcon(cairo_t* cr, int size);

// The desk bar: a bar with two small tray items and a clock face on it.
void DrawTrayIcon(cairo_t* cr, int size);

// The desktop: a blue screen with a note on it, its handle in the corner.
void DrawDesktopIcon(cairo_t* cr, int size);

// The demo program: a clock face in front of a note with its handle.
void DrawDemoIcon(cairo_t* cr, int size);
