#include "display/PopupPlacement.h"

#include <algorithm>

namespace BPrivate {

namespace {

// One axis of a pop-up: where it starts and how long it is, as a frame's
// width is (its last pixel at start + length).
struct Span {
	float start;
	float length;
};

// The pop-up along one axis: from the anchor's near edge [first] or its
// far one [last + 1], growing on or back.
float StartFrom(float first, float last, bool fromFar, bool growsBack, float offset, float length)
{
	float edge = fromFar ? last + 1 : first;
	return growsBack ? edge + offset - length - 1 : edge + offset;
}

Span Place(float first, float last, bool fromFar, bool growsBack, float offset, float length, float low, float high,
	bool flip, bool slide, bool resize)
{
	auto fits = [&](float start) { return start >= low && start + length <= high; };
	Span span = {StartFrom(first, last, fromFar, growsBack, offset, length), length};
	if (fits(span.start))
		return span;
	if (flip) {
		float flipped = StartFrom(first, last, !fromFar, !growsBack, -offset, length);
		if (fits(flipped))
			return Span{flipped, length};
	}
	if (resize && length > high - low) {
		if (span.start >= low && high - span.start >= (high - low) / 2)
			return Span{span.start, high - span.start};
		return Span{low, high - low};
	}
	if (slide)
		span.start = std::max(low, std::min(span.start, high - length));
	if (resize && span.start + span.length > high)
		span.length = std::max(0.0f, high - span.start);
	return span;
}

} // namespace

BRect place_popup(const DisplayPopupPlacement& placement, BRect anchor, float width, float height, BRect bounds)
{
	uint32 adjust = placement.adjustments;
	Span x = Place(anchor.left, anchor.right, placement.fromRight, placement.growsLeft, placement.offset.x, width,
		bounds.left, bounds.right, (adjust & DisplayPopupPlacement::kFlipX) != 0,
		(adjust & DisplayPopupPlacement::kSlideX) != 0, false);
	Span y = Place(anchor.top, anchor.bottom, placement.fromBottom, placement.growsUp, placement.offset.y, height,
		bounds.top, bounds.bottom, (adjust & DisplayPopupPlacement::kFlipY) != 0,
		(adjust & DisplayPopupPlacement::kSlideY) != 0, (adjust & DisplayPopupPlacement::kResizeY) != 0);
	return BRect(x.start, y.start, x.start + x.length, y.start + y.length);
}

} // namespace BPrivate
