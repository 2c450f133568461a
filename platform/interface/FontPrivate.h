#pragma once

#include <Font.h>

#include <cairo.h>

// What the drawing code needs from fonts. Faces and scaled fonts are shared
// by the whole program and live until it exits: callers never destroy what
// these return. All of it is safe to call from any thread.
namespace BPrivate {

// The face of the font's family and style; never NULL (a stand-in face when
// no font is installed at all).
cairo_font_face_t* font_face(const BFont& font);

// The face at the font's size, shear and rotation, with the unhinted,
// fractional options below. A new reference: release it with
// cairo_scaled_font_destroy. Never NULL.
cairo_scaled_font_t* scaled_font(const BFont& font);

// Unhinted outlines and metrics with gray antialiasing: what every font of
// the platform is drawn and measured with. Fills options in.
void get_font_options(cairo_font_options_t* options);

// Sets face, matrix (size, shear, rotation) and options on cr, so that
// cairo_show_text draws what StringWidth measured.
void apply_font(cairo_t* cr, const BFont& font);

// Draws length bytes of UTF-8 (stopping at a NUL) with the font, its
// baseline starting at the current point, which it then advances by the
// string's width. Bytes that are not UTF-8 show as U+FFFD instead of putting
// cr into an error state, as cairo_show_text would.
B_PRIVATE_EXPORT void show_string(cairo_t* cr, const BFont& font, const char* string, int32 length);

// Metrics in logical pixels, as BFont's own calls give them.
void font_height_of(const BFont& font, font_height* height);
float string_width(const BFont& font, const char* string, int32 length);

// The plain font's size over the one it has by default (10): 1 unless the
// user set REPLICANTS_PLAIN_FONT_SIZE. Every size the platform chose for
// that default, and every font size an archive holds, is taken times this,
// so all text follows the setting; an archive is written with sizes divided
// by it, and so reads back the same.
B_PRIVATE_EXPORT float font_scale();

// The file and face index the font resolved to ("" when none), for tests.
B_PRIVATE_EXPORT const char* font_file(const BFont& font, int32* index = NULL);

} // namespace BPrivate
