#pragma once

#include <SupportDefs.h>

// A colour: red, green, blue and its opacity (alpha, 255 opaque), 0 to 255
// each.
struct B_EXPORT rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	rgb_color& set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		red = r;
		green = g;
		blue = b;
		alpha = a;
		return *this;
	}
	bool operator==(const rgb_color& other) const
	{
		return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
	}
	bool operator!=(const rgb_color& other) const { return !(*this == other); }
};

inline rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255)
{
	rgb_color c = {r, g, b, a};
	return c;
}

extern B_EXPORT const rgb_color B_TRANSPARENT_COLOR;

// Eight rows of eight bits: where a fill takes the high colour (a bit set)
// and where the low one.
struct B_EXPORT pattern {
	uint8 data[8];
};

extern B_EXPORT const pattern B_SOLID_HIGH;
extern B_EXPORT const pattern B_MIXED_COLORS;
extern B_EXPORT const pattern B_SOLID_LOW;

enum color_space {
	B_NO_COLOR_SPACE = 0x0000,
	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008,
	B_RGB24 = 0x0003,
	B_RGB16 = 0x0005,
	B_RGB15 = 0x0010,
	B_CMAP8 = 0x0004,
	B_GRAY8 = 0x0002,
	B_GRAY1 = 0x0001
};

enum drawing_mode {
	B_OP_COPY,
	B_OP_OVER,
	B_OP_ERASE,
	B_OP_INVERT,
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND,
	B_OP_MIN,
	B_OP_MAX,
	B_OP_SELECT,
	B_OP_ALPHA
};
