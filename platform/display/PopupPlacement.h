#pragma once

#include "display/Display.h"

#include <Point.h>
#include <Rect.h>

namespace BPrivate {

// The frame (left, top, left + width, top + height, as a view's frame is)
// of a pop-up of that size placed by the rules against an anchor already
// in the coordinates of bounds, the screen it must keep to.
B_PRIVATE_EXPORT BRect place_popup(
	const DisplayPopupPlacement& placement, BRect anchor, float width, float height, BRect bounds);

} // namespace BPrivate
