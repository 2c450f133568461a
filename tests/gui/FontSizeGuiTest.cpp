// The inspector and the container with the plain font the user sets
// (REPLICANTS_PLAIN_FONT_SIZE): each window grows with the font as its
// views do, every view of its layout stays inside it and the window inside
// the screen, and the labels and menus are written at the user's size.

#include "Programs.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

using namespace programs;

namespace {

struct ViewBox {
	std::string path;
	BRect frame;
	// Whether it holds other views: a layout's container, not a control.
	bool parent;
};

// The specifiers of one view, deepest first: the children by index below a
// view of the window found by name, then the window.
BMessage ViewRequest(uint32 what, const char* property, const char* top, const std::vector<int32>& path)
{
	BMessage request(what);
	request.AddSpecifier(property);
	for (auto index = path.rbegin(); index != path.rend(); ++index)
		request.AddSpecifier("View", *index);
	request.AddSpecifier("View", top);
	request.AddSpecifier("Window", 0);
	return request;
}

// The shown views below one, in window coordinates, read by scripting as
// the inspector reads a shelf; each is named by its path of indices.
void CollectViews(
	const BMessenger& application, const char* top, std::vector<int32> path, BPoint origin, std::vector<ViewBox>* views)
{
	for (int32 index = 0; index < 200; index++) {
		path.push_back(index);
		BMessage reply = test::Send(application, ViewRequest(B_GET_PROPERTY, "Frame", top, path));
		BRect frame;
		if (reply.FindRect("result", &frame) != B_OK)
			return;
		bool hidden =
			test::Send(application, ViewRequest(B_GET_PROPERTY, "Hidden", top, path)).GetBool("result", false);
		if (!hidden) {
			frame.OffsetBy(origin);
			std::string name = top;
			for (int32 step : path)
				name += "/" + std::to_string(step);
			size_t at = views->size();
			views->push_back({name, frame, false});
			CollectViews(application, top, path, frame.LeftTop(), views);
			(*views)[at].parent = views->size() > at + 1;
		}
		path.pop_back();
	}
}

// Every shown view of the application's first window: its views at the top
// (found by name) and all below them.
std::vector<ViewBox> ViewsOf(const char* signature, const std::vector<const char*>& tops)
{
	BMessenger application(signature);
	std::vector<ViewBox> views;
	for (const char* top : tops) {
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("Frame");
		request.AddSpecifier("View", top);
		request.AddSpecifier("Window", 0);
		BRect frame;
		if (test::Send(application, request).FindRect("result", &frame) != B_OK) {
			ADD_FAILURE() << "no view " << top << " in " << signature;
			continue;
		}
		views.push_back({top, frame, true});
		CollectViews(application, top, {}, frame.LeftTop(), &views);
	}
	return views;
}

// How many rows of the region hold ink: the height of the text written
// there.
int InkHeight(const std::string& png, BRect region)
{
	region.left = std::max(region.left, 0.0f);
	region.top = std::max(region.top, 0.0f);
	int width = region.IntegerWidth() + 1;
	int height = region.IntegerHeight() + 1;
	std::vector<uint8> levels = gui::GrayLevels(png, int(region.left), int(region.top), width, height);
	int first = -1, last = -1;
	for (int y = 0; y < height && size_t((y + 1) * width) <= levels.size(); y++) {
		for (int x = 0; x < width; x++) {
			if (levels[size_t(y * width + x)] < 100) {
				if (first < 0)
					first = y;
				last = y;
				break;
			}
		}
	}
	return first < 0 ? 0 : last - first + 1;
}

class FontSizeGuiTest : public ProgramsTest {
protected:
	void TearDown() override
	{
		ProgramsTest::TearDown();
		unsetenv("REPLICANTS_PLAIN_FONT_SIZE");
	}
};

TEST_F(FontSizeGuiTest, TheWindowsGrowWithTheFontAndKeepEveryControlInside)
{
	int screenWidth = 0, screenHeight = 0;
	std::istringstream screen(gui::Run("xdotool getdisplaygeometry"));
	screen >> screenWidth >> screenHeight;
	ASSERT_GT(screenWidth, 0);
	const struct {
		const char* size;
		float points;
	} sizes[] = {{"10", 10}, {"13", 13}, {"16", 16}};
	for (const auto& size : sizes) {
		SCOPED_TRACE(std::string("font size ") + size.size);
		setenv("REPLICANTS_PLAIN_FONT_SIZE", size.size, 1);
		pid_t inspector = Start({test::BinFolder() + "/Skevo"});
		uint32 windows[] = {gui::FindWindowByTitle("Skevo", kTimeout), gui::FindWindowByTitle("Holdra", kTimeout)};
		ASSERT_NE(windows[0], 0u) << "the inspector's window was not shown";
		ASSERT_NE(windows[1], 0u) << "the container was not launched";
		ASSERT_TRUE(gui::WaitUntil([] { return ContainerShelf().IsValid(); }, kTimeout));
		gui::Run("sleep 0.5");
		const char* const signatures[] = {kSkevo, kHoldra};
		const std::vector<const char*> tops[] = {{"InfoView"}, {"MainMenu", "MainView"}};
		for (int i = 0; i < 2; i++) {
			SCOPED_TRACE(signatures[i]);
			gui::Geometry window = {};
			ASSERT_TRUE(gui::GetGeometry(windows[i], &window));
			EXPECT_GE(window.x, 0);
			EXPECT_GE(window.y, 0);
			EXPECT_LE(window.x + window.width, screenWidth);
			EXPECT_LE(window.y + window.height, screenHeight);

			std::vector<ViewBox> views = ViewsOf(signatures[i], tops[i]);
			EXPECT_GT(views.size(), 5u);
			// Every control: the layouts' containers, and the inspector's
			// menu bar, reach a pixel or two past the window's edges as they
			// were drawn, and that grows with the layout.
			float slack = 0.5f + 3 * size.points / 10;
			for (const ViewBox& view : views) {
				if (view.parent)
					continue;
				EXPECT_GE(view.frame.left, -slack) << view.path;
				EXPECT_GE(view.frame.top, -slack) << view.path;
				EXPECT_LE(view.frame.right, window.width - 1 + slack) << view.path;
				EXPECT_LE(view.frame.bottom, window.height - 1 + slack) << view.path;
			}
		}

		// The labels and the menus are written at the user's size: the ink
		// of "Loaded Replicants:" (the box's view after the pop-up) and of
		// the menu bar's "File" is about as tall as the font.
		std::vector<ViewBox> views = ViewsOf(kSkevo, tops[0]);
		std::string shot = gui::Screenshot(windows[0], std::string("font-size-") + size.size + "-skevo");
		gui::Screenshot(0, std::string("font-size-") + size.size);
		const char* const texts[] = {"InfoView/0/1", "InfoView/1"};
		for (const char* text : texts) {
			SCOPED_TRACE(text);
			BRect frame;
			for (const ViewBox& view : views) {
				if (view.path == text)
					frame = view.frame;
			}
			ASSERT_TRUE(frame.IsValid());
			frame.right = std::min(frame.right, frame.left + 40);
			int ink = InkHeight(shot, frame);
			EXPECT_GE(ink, int(size.points * 0.65f)) << frame.left << ", " << frame.top << " in " << shot;
			EXPECT_LE(ink, int(size.points * 1.3f) + 1) << frame.left << ", " << frame.top << " in " << shot;
		}

		gui::Run("xdotool windowactivate --sync " + std::to_string(windows[0]) + " key --clearmodifiers ctrl+q");
		EXPECT_TRUE(Ended(inspector)) << "Quit did not end the inspector";
		EXPECT_TRUE(gui::WaitUntil([] { return CountRunning(kHoldra) == 0; }, kTimeout)) << "the container stayed";
		// The next start opens where this one left its windows otherwise.
		std::filesystem::remove_all(SettingsPath("Skevo"));
		std::filesystem::remove_all(SettingsPath("Holdra"));
	}
}

} // namespace
