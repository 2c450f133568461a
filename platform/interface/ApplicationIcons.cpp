/*
 * Reads the square palette icons out of the running executable's resources and turns them into
 * 32-bit pixels. The first call to application_icons starts the read; each resource is converted
 * on its own, and the results are then ordered by size and thinned to one per size. Later calls
 * return the same vector.
 */
#include "interface/ApplicationIcons.h"

#include <Resources.h>
#include <TypeConstants.h>

#include "interface/SystemPalette.h"
#include "kernel/ImageList.h"

#include <algorithm>
#include <cmath>

namespace {

// Larger than any icon a program carries; a resource past it is no icon.
constexpr size_t kLargestIconSide = 256;

// One square icon of palette indices in full colour; false when the bytes
// are no square.
bool icon_from_palette(const uint8* indices, size_t size, BPrivate::DisplayIcon* icon)
{
	// The root is rounded and then squared again to prove the size: 1024 bytes give side 32 and
	// pass, 1000 bytes also round to 32 but fail because 32 * 32 is 1024.
	size_t side = size_t(std::lround(std::sqrt(double(size))));
	if (side == 0 || side > kLargestIconSide || side * side != size)
		return false;
	const rgb_color* palette = BPrivate::system_palette();
	icon->width = int32(side);
	icon->height = int32(side);
	icon->pixels.resize(size);
	for (size_t i = 0; i < size; i++) {
		// Transparent pixels become 0, with no alpha; the others get alpha 0xff above red, green
		// and blue.
		if (indices[i] == BPrivate::kTransparentIndex) {
			icon->pixels[i] = 0;
			continue;
		}
		rgb_color color = palette[indices[i]];
		icon->pixels[i] = 0xff000000u | uint32(color.red) << 16 | uint32(color.green) << 8 | uint32(color.blue);
	}
	return true;
}

std::vector<BPrivate::DisplayIcon> read_icons()
{
	std::vector<BPrivate::DisplayIcon> icons;
	std::string executable = BPrivate::own_executable();
	if (executable.empty())
		return icons;
	BResources resources(executable.c_str());
	if (resources.InitCheck() != B_OK)
		return icons;
	for (type_code type : {B_LARGE_ICON_TYPE, B_MINI_ICON_TYPE}) {
		int32 id;
		const char* name;
		size_t size;
		for (int32 i = 0; resources.GetResourceInfo(type, i, &id, &name, &size); i++) {
			const void* data = resources.LoadResource(type, id, &size);
			BPrivate::DisplayIcon icon;
			if (data != NULL && icon_from_palette(static_cast<const uint8*>(data), size, &icon))
				icons.push_back(std::move(icon));
		}
	}
	std::stable_sort(icons.begin(), icons.end(),
		[](const BPrivate::DisplayIcon& a, const BPrivate::DisplayIcon& b) { return a.width > b.width; });
	// unique only drops neighbours, so the sort must come first. It keeps the first of each width,
	// and as the sort is stable, a B_LARGE_ICON_TYPE icon wins over a B_MINI_ICON_TYPE one of
	// equal size.
	icons.erase(std::unique(icons.begin(), icons.end(),
					[](const BPrivate::DisplayIcon& a, const BPrivate::DisplayIcon& b) { return a.width == b.width; }),
		icons.end());
	return icons;
}

} // namespace

namespace BPrivate {

const std::vector<DisplayIcon>& application_icons()
{
	static const std::vector<DisplayIcon> sIcons = read_icons();
	return sIcons;
}

} // namespace BPrivate
