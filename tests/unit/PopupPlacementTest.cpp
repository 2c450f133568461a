// Where the back ends that know the screen place a pop-up: against what it
// opens from, flipped, slid or made shorter where it would leave the
// screen.

#include "display/PopupPlacement.h"

#include <gtest/gtest.h>

using BPrivate::DisplayPopupPlacement;
using BPrivate::place_popup;

namespace {

// Both edges belong to the screen: 1280 by 1024 pixels.
const BRect kScreen(0, 0, 1279, 1023);

DisplayPopupPlacement Below(uint32 adjustments)
{
	DisplayPopupPlacement rules;
	rules.adjustments = adjustments;
	return rules;
}

// Opens from the anchor's upper right corner: for an anchor from 100 to 199 with its top at 50,
// the left is 199 + 1 - 3 = 197 and the top 50 - 4 = 46.
DisplayPopupPlacement Beside()
{
	DisplayPopupPlacement rules;
	rules.fromRight = true;
	rules.fromBottom = false;
	rules.offset = BPoint(-3, -4);
	rules.adjustments = DisplayPopupPlacement::kFlipX | DisplayPopupPlacement::kSlideX |
		DisplayPopupPlacement::kSlideY | DisplayPopupPlacement::kResizeY;
	return rules;
}

// Unlike Beside(), this may flip up but not sideways.
constexpr uint32 kMenu = DisplayPopupPlacement::kFlipY | DisplayPopupPlacement::kSlideX |
	DisplayPopupPlacement::kSlideY | DisplayPopupPlacement::kResizeY;

} // namespace

TEST(PopupPlacement, APopUpKeepsToTheScreenAsItsRulesAllow)
{
	// Edges are inclusive, so a pop-up starts one past its anchor and a width of 99 covers 100
	// pixels. Below the title at 950 to 969 it would end at 970 + 199 = 1169, past 1023, so it
	// flips to end at 949 and start at 750. At the right edge 1250 + 99 = 1349 is 70 too far, so
	// it slides to 1180. A point is an anchor whose bottom is one less than its top, which makes
	// the pop-up start right at it.
	const struct {
		const char* what;
		DisplayPopupPlacement rules;
		BRect anchor;
		float width, height;
		BRect placed;
	} cases[] = {
		{"below a title", Below(kMenu), BRect(10, 0, 49, 19), 99, 199, BRect(10, 20, 109, 219)},
		{"above a title near the bottom", Below(kMenu), BRect(10, 950, 49, 969), 99, 199, BRect(10, 750, 109, 949)},
		{"slid left from the right edge", Below(kMenu), BRect(1250, 0, 1279, 19), 99, 199, BRect(1180, 20, 1279, 219)},
		{"taller than the screen, from where it opens", Below(kMenu), BRect(10, 0, 49, 19), 99, 4000,
			BRect(10, 20, 109, 1023)},
		{"taller than the screen, over all of it", Below(kMenu), BRect(10, 700, 49, 719), 99, 4000,
			BRect(10, 0, 109, 1023)},
		{"beside an item", Beside(), BRect(100, 50, 199, 69), 79, 99, BRect(197, 46, 276, 145)},
		{"beside, on the other side at the right edge", Beside(), BRect(1150, 50, 1249, 69), 79, 99,
			BRect(1073, 46, 1152, 145)},
		{"at a point", Below(kMenu), BRect(300, 400, 300, 399), 99, 199, BRect(300, 400, 399, 599)},
		{"above a point near the bottom", Below(kMenu), BRect(300, 900, 300, 899), 99, 199, BRect(300, 700, 399, 899)},
		{"unconstrained, off the screen", Below(0), BRect(1250, 1010, 1279, 1019), 99, 199,
			BRect(1250, 1020, 1349, 1219)},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.what);
		EXPECT_EQ(place_popup(test.rules, test.anchor, test.width, test.height, kScreen), test.placed);
	}
}
