#include "interface/SystemPalette.h"

namespace BPrivate {

namespace {

const int32 kGrayCount = 25;
const int32 kGraysBetween = 5;
const int32 kCubeSide = 6;
const int32 kCubeStep = 51;

// Colours the cube misses that icons and the panel look need: cardboard from
// its light flaps to its outline, the panel gray, pale lavenders, a pale
// and a deep yellow, a steel blue and a near black blue.
const rgb_color kTints[] = {
	{238, 200, 146, 255},
	{222, 184, 135, 255},
	{204, 160, 104, 255},
	{181, 130, 80, 255},
	{150, 104, 58, 255},
	{128, 84, 44, 255},
	{92, 58, 24, 255},
	{216, 216, 216, 255},
	{232, 232, 248, 255},
	{208, 208, 240, 255},
	{255, 236, 160, 255},
	{240, 184, 16, 255},
	{96, 128, 192, 255},
	{24, 24, 40, 255},
};

struct Palette {
	rgb_color colors[kSystemPaletteSize];

	Palette()
	{
		int32 index = 0;
		// Between the cube's six grays, none of them again.
		for (int32 i = 0; i < kGrayCount; i++) {
			int32 step = i % kGraysBetween + 1;
			uint8 level = uint8(kCubeStep * (i / kGraysBetween) + kCubeStep * step / (kGraysBetween + 1));
			colors[index++] = make_color(level, level, level);
		}
		for (int32 red = 0; red < kCubeSide; red++) {
			for (int32 green = 0; green < kCubeSide; green++) {
				for (int32 blue = 0; blue < kCubeSide; blue++)
					colors[index++] = make_color(red * kCubeStep, green * kCubeStep, blue * kCubeStep);
			}
		}
		for (const rgb_color& tint : kTints)
			colors[index++] = tint;
		colors[kTransparentIndex] = B_TRANSPARENT_COLOR;
	}
};

static_assert(kGrayCount + kCubeSide * kCubeSide * kCubeSide + sizeof(kTints) / sizeof(kTints[0]) == kTransparentIndex,
	"the palette fills every entry before the transparent one");

// Green weighs most and blue least, as the eye sees them.
int32 distance(rgb_color a, rgb_color b)
{
	int32 red = int32(a.red) - b.red;
	int32 green = int32(a.green) - b.green;
	int32 blue = int32(a.blue) - b.blue;
	return 3 * red * red + 4 * green * green + 2 * blue * blue;
}

} // namespace

const rgb_color* system_palette()
{
	static const Palette palette;
	return palette.colors;
}

uint8 index_for_color(rgb_color color)
{
	if (color.alpha < 128)
		return kTransparentIndex;
	const rgb_color* palette = system_palette();
	uint8 best = 0;
	int32 bestDistance = distance(color, palette[0]);
	for (int32 i = 1; i < kTransparentIndex && bestDistance > 0; i++) {
		int32 d = distance(color, palette[i]);
		if (d < bestDistance) {
			bestDistance = d;
			best = uint8(i);
		}
	}
	return best;
}

} // namespace BPrivate
