// On a screen of 1024 by 768: what a window places by the screen before its
// first Show() goes by that screen, as it does once shown.

#include <Window.h>

#include <Autolock.h>
#include <Screen.h>

#include "GuiSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class DisplayEnvironment : public testing::Environment {
public:
	void SetUp() override { ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture"; }
};

// Registered during static initialisation, so SetUp() runs before the first test, and a fatal
// failure there keeps the tests from running. GoogleTest owns and deletes the object.
testing::Environment* const sDisplay = testing::AddGlobalTestEnvironment(new DisplayEnvironment);

struct Placement {
	const char* name;
	std::function<void(BWindow*)> place;
	BRect expected;
};

TEST(ScreenSizeGui, AWindowPlacedBeforeItsFirstShowGoesByTheRealScreen)
{
	{
		BScreen screen;
		ASSERT_EQ(screen.Frame(), BRect(0, 0, 1023, 767)) << "the fixture's screen is not 1024 by 768";
	}
	// BRect edges are inclusive, so the 200 by 100 window centres at left (1024 - 200) / 2 = 412
	// and top (768 - 100) / 2 = 334, ending at 611 and 433.
	const Placement placements[] = {
		{"centred", [](BWindow* window) { window->CenterOnScreen(); }, BRect(412, 334, 611, 433)},
		{"zoomed", [](BWindow* window) { window->Zoom(); }, BRect(0, 0, 1023, 767)},
	};
	for (const Placement& placement : placements) {
		SCOPED_TRACE(placement.name);
		// A title per case keeps the lookup by title from matching the other case's window.
		std::string title = std::string("Screen size test ") + placement.name;
		BWindow* window = new BWindow(BRect(0, 0, 199, 99), title.c_str(), B_TITLED_WINDOW, 0);
		{
			BAutolock lock(window);
			placement.place(window);
			EXPECT_EQ(window->Frame(), placement.expected);
		}
		window->Show();
		uint32 id = gui::FindWindowByTitle(title);
		ASSERT_NE(id, 0u);
		gui::Geometry geometry = {};
		ASSERT_TRUE(gui::WaitUntil([&] {
			// IntegerWidth() is right minus left, one less than the pixel count: 611 - 412 + 1 =
			// 200.
			return gui::GetGeometry(id, &geometry) && geometry.width == placement.expected.IntegerWidth() + 1;
		}));
		EXPECT_EQ(geometry.height, placement.expected.IntegerHeight() + 1);
		// Only the centred case gets here; the zoomed one has left 0, so just its size is
		// compared.
		if (placement.expected.left > 0) {
			EXPECT_EQ(geometry.x, int(placement.expected.left));
			EXPECT_EQ(geometry.y, int(placement.expected.top));
		}
		// Quit() must be called with the window locked, and it deletes the window.
		window->Lock();
		window->Quit();
	}
}

} // namespace
