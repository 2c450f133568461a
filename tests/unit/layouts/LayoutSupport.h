#pragma once

#include <Menu.h>
#include <Rect.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

class BMessage;

namespace layouts {

constexpr bigtime_t kTimeout = 5000000;

// The 'ARCV' resource of that name from this program's own resources, or
// NULL.
std::unique_ptr<BMessage> ReadLayout(const char* name);

// Where the rendered windows go: screenshots/ beside bin/ in the build tree.
std::string ScreenshotPath(const char* name);

// Every view of the window, depth first in child order.
std::vector<BView*> AllViews(BWindow* window);

// Its frame in window coordinates.
BRect FrameInWindow(BView* view);

// What one row of a view table expects. Unnamed views are given by their
// parent and index among its children.
struct ViewRow {
	const char* name;
	const char* parent;
	int32 index;
	const char* className;
	BRect frame;
	uint32 resizingMode;
	uint32 flags;
};

// Checks each row: the view exists under its parent at its index, with its
// class (its Instantiate's class name), frame, resizing mode and flags.
void ExpectViews(BWindow* window, const ViewRow* rows, size_t count);

// One row of a menu table; a NULL label is a separator.
struct MenuRow {
	const char* menu;
	const char* label;
	char shortcut;
	uint32 command;
};

void ExpectMenus(BMenu* bar, const MenuRow* rows, size_t count);

// The names of the views Tab gives the focus to, pressed that many times in
// the shown window from no focus; with backward, Shift+Tab.
std::vector<std::string> TabOrder(BWindow* window, int presses, bool backward = false);

// Every view's frame lies inside its parent's bounds, and every text a view
// draws (labels, strings, menu titles) fits its frame in the view's font.
void ExpectNothingClipped(BWindow* window);

// A window built from the layout of that name on the offscreen back end,
// quit after each test.
class LayoutWindowTest : public testing::Test {
protected:
	LayoutWindowTest(const char* layout) : fLayout(layout) {}

	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;

	const char* fLayout;
	std::unique_ptr<BMessage> fArchive;
	BWindow* fWindow = NULL;
};

// Builds the window as its program builds it: through the framework, from
// the layout of that name in this program's own resources, rescaled to the
// plain font. Checks that it opens at the layout's frame with its views
// reaching every edge (no rescale left a bare strip at the right or the
// bottom) and nothing clipped, and renders it to the screenshot of that name.
void ExpectFrameworkWindowAsLaidOut(const char* layout, const char* screenshot);

// The view's font is "Swis721 BT" in that style and size.
void ExpectFont(BView* view, const char* style, float size);

// The named view, of that class.
template <typename T>
T* Find(BWindow* window, const char* name)
{
	T* view = dynamic_cast<T*>(window->FindView(name));
	EXPECT_NE(view, nullptr) << name;
	return view;
}

} // namespace layouts

// Readable values in the failure messages.
inline void PrintTo(const BRect& rect, std::ostream* out)
{
	*out << "(" << rect.left << ", " << rect.top << ")-(" << rect.right << ", " << rect.bottom << ")";
}

inline void PrintTo(const rgb_color& color, std::ostream* out)
{
	*out << "(" << int(color.red) << ", " << int(color.green) << ", " << int(color.blue) << ", " << int(color.alpha)
		 << ")";
}
