#include "DropZone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

const int kGrainAmplitude = 4;
const size_t kMistCount = 110;
const double kWordsHalfHeight = 9;

struct Drop {
	double x;
	double y;
	double radius;
	// Drops on a surface are seldom round: a stretch along an angle.
	double stretch;
	double angle;
};

// Kept off the diagonal, where the words run, but for a few small ones.
const Drop kDrops[] = {
	{92, 22, 15, 1.12, 0.5},
	{116, 62, 8, 1.0, 0},
	{70, 8, 5, 1.2, -0.4},
	{28, 86, 14, 1.08, -0.3},
	{54, 110, 7, 1.15, 0.9},
	{10, 58, 6, 1.0, 0},
	{86, 112, 9, 1.1, 1.2},
	{34, 30, 4, 1.0, 0},
	{84, 70, 3.5, 1.0, 0},
	{14, 116, 4, 1.2, 0.2},
	{124, 6, 5, 1.1, 0.3},
	{60, 46, 2.5, 1.0, 0},
	{46, 76, 3, 1.0, 0},
};

// A small deterministic generator, so that the picture is the same on every
// run.
struct Random {
	uint32_t state;

	double Next()
	{
		state = state * 1664525u + 1013904223u;
		return (state >> 8) / double(1u << 24);
	}
};

void DrawGround(cairo_t* cr, int width, int height)
{
	cairo_set_source_rgb(cr, 0.84, 0.84, 0.95);
	cairo_paint(cr);

	// A faint mottle, like frosted glass, wrapped around as the drops are.
	Random random = {20240611u};
	for (int i = 0; i < 60; i++) {
		double x = random.Next() * width;
		double y = random.Next() * height;
		double radius = 4 + random.Next() * 14;
		bool light = random.Next() < 0.5;
		double shade = light ? 1.0 : 0.55;
		for (int dy = -1; dy <= 1; dy++) {
			for (int dx = -1; dx <= 1; dx++) {
				double cx = x + dx * width;
				double cy = y + dy * height;
				cairo_pattern_t* spot = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
				cairo_pattern_add_color_stop_rgba(spot, 0, shade, shade, light ? 1.0 : 0.8, 0.12);
				cairo_pattern_add_color_stop_rgba(spot, 1, shade, shade, light ? 1.0 : 0.8, 0);
				cairo_set_source(cr, spot);
				cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
				cairo_fill(cr);
				cairo_pattern_destroy(spot);
			}
		}
	}
}

void DrawWords(cairo_t* cr, int width, int height)
{
	const char* words = "THE DROP ZONE";
	double diagonal = std::hypot(width, height);
	cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
	cairo_set_font_size(cr, 20);
	cairo_text_extents_t extents;
	cairo_text_extents(cr, words, &extents);
	cairo_set_font_size(cr, 20 * diagonal * 0.84 / extents.x_advance);
	cairo_text_extents(cr, words, &extents);

	cairo_save(cr);
	cairo_translate(cr, width / 2.0, height / 2.0);
	cairo_rotate(cr, std::atan2(double(height), double(width)));
	double x = -extents.x_advance / 2;
	double y = -(extents.y_bearing + extents.height / 2);
	// Pressed into the ground: a light edge below, the letters above it.
	cairo_move_to(cr, x + 0.6, y + 0.9);
	cairo_text_path(cr, words);
	cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
	cairo_fill(cr);
	cairo_move_to(cr, x, y);
	cairo_text_path(cr, words);
	cairo_set_source_rgba(cr, 0.33, 0.30, 0.62, 0.9);
	cairo_fill(cr);
	cairo_restore(cr);
}

void DrawDrop(cairo_t* cr, const Drop& drop)
{
	double r = drop.radius;
	cairo_save(cr);
	cairo_translate(cr, drop.x, drop.y);
	cairo_rotate(cr, drop.angle);
	cairo_scale(cr, drop.stretch, 1 / drop.stretch);

	// Soft shadow, away from the light at the top left.
	double sx = 0.22 * r, sy = 0.28 * r;
	cairo_pattern_t* shadow = cairo_pattern_create_radial(sx, sy, r * 0.55, sx, sy, r * 1.3);
	cairo_pattern_add_color_stop_rgba(shadow, 0, 0.18, 0.18, 0.40, 0.42);
	cairo_pattern_add_color_stop_rgba(shadow, 1, 0.18, 0.18, 0.40, 0);
	cairo_set_source(cr, shadow);
	cairo_arc(cr, sx, sy, r * 1.3, 0, 2 * M_PI);
	cairo_fill(cr);
	cairo_pattern_destroy(shadow);

	// The water: dark at the lit edge, bright where light gathers on the
	// far side.
	cairo_pattern_t* water = cairo_pattern_create_radial(0.35 * r, 0.4 * r, 0, 0, 0, r);
	cairo_pattern_add_color_stop_rgba(water, 0, 0.86, 0.94, 1.0, 0.95);
	cairo_pattern_add_color_stop_rgba(water, 0.55, 0.55, 0.68, 0.93, 0.9);
	cairo_pattern_add_color_stop_rgba(water, 0.9, 0.26, 0.36, 0.72, 0.92);
	cairo_pattern_add_color_stop_rgba(water, 1, 0.18, 0.24, 0.55, 0.95);
	cairo_set_source(cr, water);
	cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
	cairo_fill(cr);
	cairo_pattern_destroy(water);

	// A rim of light on the shadow side.
	cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
	cairo_set_line_width(cr, std::max(0.6, r * 0.08));
	cairo_arc(cr, 0, 0, r * 0.82, M_PI * 0.05, M_PI * 0.55);
	cairo_stroke(cr);

	// The glint.
	cairo_save(cr);
	cairo_translate(cr, -0.38 * r, -0.42 * r);
	cairo_rotate(cr, -M_PI / 4);
	cairo_scale(cr, 1, 0.55);
	cairo_pattern_t* glint = cairo_pattern_create_radial(0, 0, 0, 0, 0, 0.32 * r);
	cairo_pattern_add_color_stop_rgba(glint, 0, 1, 1, 1, 1);
	cairo_pattern_add_color_stop_rgba(glint, 0.6, 1, 1, 1, 0.85);
	cairo_pattern_add_color_stop_rgba(glint, 1, 1, 1, 1, 0);
	cairo_set_source(cr, glint);
	cairo_arc(cr, 0, 0, 0.32 * r, 0, 2 * M_PI);
	cairo_fill(cr);
	cairo_pattern_destroy(glint);
	cairo_restore(cr);

	cairo_restore(cr);
}

// The fine droplets around the big ones, none on a big one.
std::vector<Drop> Mist(int width, int height)
{
	std::vector<Drop> mist;
	Random random = {7u};
	while (mist.size() < kMistCount) {
		Drop drop = {random.Next() * width, random.Next() * height, 0.9 + random.Next() * 1.8, 1.0, 0};
		// Off the words, which stay readable.
		double across = std::fabs(drop.x * height - drop.y * width) / std::hypot(width, height);
		bool free = across > kWordsHalfHeight + drop.radius;
		for (const Drop& big : kDrops) {
			double dx = std::remainder(drop.x - big.x, double(width));
			double dy = std::remainder(drop.y - big.y, double(height));
			if (std::hypot(dx, dy) < big.radius * 1.3 + drop.radius)
				free = false;
		}
		if (free)
			mist.push_back(drop);
	}
	return mist;
}

// A fine grain over everything, as in a photograph of the real thing.
void AddGrain(cairo_surface_t* surface, int amplitude)
{
	cairo_surface_flush(surface);
	int width = cairo_image_surface_get_width(surface);
	int height = cairo_image_surface_get_height(surface);
	int stride = cairo_image_surface_get_stride(surface);
	unsigned char* pixels = cairo_image_surface_get_data(surface);
	Random random = {1998u};
	for (int y = 0; y < height; y++) {
		uint32_t* row = reinterpret_cast<uint32_t*>(pixels + y * stride);
		for (int x = 0; x < width; x++) {
			int grain = int(std::lround((random.Next() - 0.5) * 2 * amplitude));
			uint32_t pixel = row[x];
			uint32_t result = pixel & 0xff000000;
			for (int shift = 0; shift <= 16; shift += 8) {
				int channel = std::clamp(int((pixel >> shift) & 0xff) + grain, 0, 255);
				result |= uint32_t(channel) << shift;
			}
			row[x] = result;
		}
	}
	cairo_surface_mark_dirty(surface);
}

} // namespace

cairo_surface_t* DrawDropZone(int width, int height)
{
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
	cairo_t* cr = cairo_create(surface);
	DrawGround(cr, width, height);
	DrawWords(cr, width, height);
	std::vector<Drop> drops = Mist(width, height);
	drops.insert(drops.end(), std::begin(kDrops), std::end(kDrops));
	// Every drop also at its copies one tile away, so the tiles meet.
	for (const Drop& drop : drops) {
		for (int dy = -1; dy <= 1; dy++) {
			for (int dx = -1; dx <= 1; dx++) {
				Drop copy = drop;
				copy.x += dx * width;
				copy.y += dy * height;
				DrawDrop(cr, copy);
			}
		}
	}
	cairo_destroy(cr);
	AddGrain(surface, kGrainAmplitude);
	return surface;
}
