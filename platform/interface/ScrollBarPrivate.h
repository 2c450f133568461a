#pragma once

class BScrollBar;

namespace BPrivate {

struct ScrollBarAccess {
	// The bar's target scrolled by itself to value on the bar's axis: the
	// bar follows without scrolling it again.
	static void TargetScrolled(BScrollBar* bar, float value);
};

} // namespace BPrivate
