// The programs on a Wayland compositor without Xwayland, each test with a
// compositor of its own, used as a person uses them.
#include <FindDirectory.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>

#include "GuiSupport.h"
#include "PeerProcess.h"
#include "ShelfClient.h"
#include "TestEnvironment.h"
#include "WaylandSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <vector>

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
constexpr bigtime_t kReplyTimeout = 2000000;
// The clock's handle in the demo window's content, and where in the clock
// it is pressed.
const BPoint kHandle(125, 55);
// The drop zone's left top in the container window's content, and its
// picture's part that every test sees whole.
const BPoint kDropZoneOrigin(11, 33);
const BRect kPicture(20, 40, 300, 180);
// The container window's content width, as its layout has it.
constexpr int kContainerWidth = 381;

int CountReplicants()
{
	BMessenger shelf = test::ShelfMessenger(BMessenger(kHoldra), "ContainerView");
	if (!shelf.IsValid())
		return -1;
	BMessage request(B_COUNT_PROPERTIES);
	request.AddSpecifier("Replicant");
	BMessage reply;
	int32 count = -1;
	if (shelf.SendMessage(&request, &reply, kReplyTimeout, kReplyTimeout) != B_OK ||
		reply.FindInt32("result", &count) != B_OK)
		return -1;
	return count;
}

// The red, green and blue of a pixel as PixelOf writes them.
struct Color {
	int red = -1, green = -1, blue = -1;
};

Color ColorOf(const std::string& png, int x, int y)
{
	Color color;
	sscanf(gui::PixelOf(png, x, y).c_str(), "%d,%d,%d", &color.red, &color.green, &color.blue);
	return color;
}

// The mean colour of a region of a screenshot, scaled by scale.
Color MeanOf(const std::string& png, BRect region, int scale = 1)
{
	Color color;
	std::string crop = std::to_string(scale * (region.IntegerWidth() + 1)) + "x" +
		std::to_string(scale * (region.IntegerHeight() + 1)) + "+" + std::to_string(scale * int(region.left)) + "+" +
		std::to_string(scale * int(region.top));
	sscanf(gui::Run("convert " + png + " -crop " + crop +
			   " +repage -resize '1x1!' -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:")
			   .c_str(),
		"%d,%d,%d", &color.red, &color.green, &color.blue);
	return color;
}

// The drop zone's picture: bluish, never the window's grey nor the
// compositor's background.
bool ShowsThePicture(const std::string& png, BPoint origin = BPoint(0, 0), int scale = 1)
{
	Color mean = MeanOf(png, kPicture.OffsetByCopy(origin.x, origin.y), scale);
	return mean.blue > mean.red + 10 && mean.red > 120;
}

// Whether a screenshot at scale 2 of the container was drawn at it: its
// menu bar's text has edges a single device pixel apart, where one drawn
// at scale 1 and stretched has them every second.
bool DrawnAtTwice(const std::string& png)
{
	std::vector<uint8> row = gui::GrayLevels(png, 0, 2 * 10, 2 * 60, 1);
	int changes = 0;
	for (size_t i = 1; i < row.size(); i++)
		changes += row[i] != row[i - 1] && (i % 2) == 1 ? 1 : 0;
	return changes > 0;
}

class WaylandProgramsTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::string why;
		if (!wayland::Compositor::Installed(&why))
			GTEST_SKIP() << "no compositor can run here: " << why;
		// Each test's container starts with an empty store.
		BPath settings;
		find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true);
		std::filesystem::remove_all(std::string(settings.Path()) + "/Holdra");
	}

	// A compositor of the test's own, which the programs it starts use.
	void StartCompositor(int scale = 1)
	{
		ASSERT_TRUE(fCompositor.Start(scale)) << fCompositor.Failure();
		fCompositor.UseForPrograms();
	}

	wayland::Compositor fCompositor;
};

} // namespace

TEST_F(WaylandProgramsTest, TheContainersWindowIsMappedAsHoldraAndDrawn)
{
	ASSERT_NO_FATAL_FAILURE(StartCompositor());
	test::PeerProcess holdra("Holdra", {}, true);
	wayland::Toplevel toplevel;
	ASSERT_TRUE(fCompositor.FindToplevel("Holdra", &toplevel, true));
	EXPECT_EQ(toplevel.title, "Holdra");
	EXPECT_EQ(toplevel.pid, holdra.Team());
	std::string path;
	ASSERT_TRUE(gui::WaitUntil([&] {
		path = fCompositor.Screenshot("wayland-holdra", toplevel.content);
		return ShowsThePicture(path);
	})) << path;
	EXPECT_EQ(toplevel.content.IntegerWidth() + 1, kContainerWidth);
	// The menu bar is drawn in the controls' grey.
	Color bar = ColorOf(path, toplevel.content.IntegerWidth() - 5, 5);
	EXPECT_NEAR(bar.red, bar.blue, 10);
	EXPECT_GT(bar.red, 180);
}

// With no back end named, a compositor that answers wins over DISPLAY.
TEST_F(WaylandProgramsTest, WithNoBackEndNamedACompositorThatAnswersIsChosen)
{
	ASSERT_NO_FATAL_FAILURE(StartCompositor());
	unsetenv("REPLICANTS_DISPLAY");
	setenv("DISPLAY", ":97", 1);
	test::PeerProcess holdra("Holdra", {}, true);
	wayland::Toplevel toplevel;
	EXPECT_TRUE(fCompositor.FindToplevel("Holdra", &toplevel, true)) << holdra.ReadLine(1000000);
	fCompositor.UseForPrograms();
}

TEST_F(WaylandProgramsTest, AClockDraggedFromTheDemoLivesInTheContainer)
{
	ASSERT_NO_FATAL_FAILURE(StartCompositor());
	test::PeerProcess demo("DemoReplicants", {}, true);
	test::PeerProcess holdra("Holdra", {}, true);
	wayland::Toplevel demoWindow, container;
	ASSERT_TRUE(fCompositor.FindToplevel("DemoReplicants", &demoWindow, true));
	ASSERT_TRUE(fCompositor.FindToplevel("Holdra", &container, true));
	// Side by side, as a person would put them.
	fCompositor.Message("'[app_id=\"DemoReplicants\"] move position 20 100'");
	fCompositor.Message("'[app_id=\"Holdra\"] move position 500 300'");
	ASSERT_TRUE(gui::WaitUntil([&] {
		return fCompositor.FindToplevel("DemoReplicants", &demoWindow, true, 0) && demoWindow.content.left < 100 &&
			fCompositor.FindToplevel("Holdra", &container, true, 0) && container.content.left >= 500;
	}));
	ASSERT_TRUE(gui::WaitUntil([] { return CountReplicants() == 0; }));

	wayland::Pointer pointer(fCompositor.Socket());
	ASSERT_TRUE(pointer.IsValid());
	BPoint drop = container.content.LeftTop() + kDropZoneOrigin + BPoint(150, 80);
	pointer.Drag(demoWindow.content.LeftTop() + kHandle, drop);
	ASSERT_TRUE(gui::WaitUntil([] { return CountReplicants() == 1; })) << "the clock reached the drop zone";

	// It is alive there: its face changes as it ticks.
	BRect face(drop.x - 110, drop.y - 40, drop.x - 20, drop.y);
	std::string first = fCompositor.Screenshot("wayland-clock-dropped", face);
	ASSERT_FALSE(first.empty());
	EXPECT_TRUE(gui::WaitUntil(
		[&] {
			std::string now = fCompositor.Screenshot("wayland-clock-ticking", face);
			return gui::RegionDigest(now, 0, 0, 90, 40) != gui::RegionDigest(first, 0, 0, 90, 40);
		},
		4000000));

	// A drag let go where no window of ours is lands nowhere, nor on a
	// window of another program's, which knows nothing of our drags.
	pointer.Drag(demoWindow.content.LeftTop() + kHandle, BPoint(1200, 1000));
	snooze(500000);
	EXPECT_EQ(CountReplicants(), 1);
	// weston's drag and drop demo takes drags of its own kinds.
	const char* const kForeign = "org.freedesktop.weston.wayland-drag-and-drop-demo";
	pid_t other = wayland::Compositor::WestonInstalled() ? gui::Spawn({"/usr/bin/weston-dnd"}) : -1;
	wayland::Toplevel foreign;
	if (other > 0 && fCompositor.FindToplevel(kForeign, &foreign, true)) {
		fCompositor.Message(std::string("'[app_id=\"") + kForeign + "\"] move position 800 500'");
		ASSERT_TRUE(gui::WaitUntil(
			[&] { return fCompositor.FindToplevel(kForeign, &foreign, true, 0) && foreign.content.left >= 800; }));
		pointer.Drag(demoWindow.content.LeftTop() + kHandle, foreign.content.LeftTop() + BPoint(150, 150));
		snooze(500000);
		EXPECT_EQ(CountReplicants(), 1);
	} else if (other > 0)
		ADD_FAILURE() << "weston-dnd did not show a window";
	if (other > 0) {
		kill(other, SIGTERM);
		waitpid(other, NULL, 0);
	}

	// The refused drags ended in the demo program as they should: its clock
	// is dragged again, and lands.
	pointer.Drag(demoWindow.content.LeftTop() + kHandle, drop + BPoint(0, 60));
	EXPECT_TRUE(gui::WaitUntil([] { return CountReplicants() == 2; }));
}

TEST_F(WaylandProgramsTest, AtScaleTwoTheContainerIsDrawnAtTwiceThePixels)
{
	ASSERT_NO_FATAL_FAILURE(StartCompositor(2));
	test::PeerProcess holdra("Holdra", {}, true);
	wayland::Toplevel toplevel;
	ASSERT_TRUE(fCompositor.FindToplevel("Holdra", &toplevel, true));
	// The same logical size as at scale 1.
	EXPECT_EQ(toplevel.content.IntegerWidth() + 1, kContainerWidth);
	std::string path;
	ASSERT_TRUE(gui::WaitUntil([&] {
		path = fCompositor.Screenshot("wayland-holdra-scale-2", toplevel.content);
		return ShowsThePicture(path, BPoint(0, 0), 2);
	})) << path;
	// The screenshot has the output's pixels, two to a logical one, and the
	// window drew every one of them.
	EXPECT_EQ(gui::Run("identify -format '%w' " + path), std::to_string(2 * (toplevel.content.IntegerWidth() + 1)));
	EXPECT_TRUE(DrawnAtTwice(path)) << "edges only every second device pixel: drawn at scale 1 and stretched";
}

// The output's scale changed while the program runs: its window is drawn
// again at the new one, keeping its logical size.
TEST_F(WaylandProgramsTest, AScaleChangedWhileItRunsRedrawsTheWindow)
{
	ASSERT_NO_FATAL_FAILURE(StartCompositor());
	test::PeerProcess holdra("Holdra", {}, true);
	wayland::Toplevel toplevel;
	ASSERT_TRUE(fCompositor.FindToplevel("Holdra", &toplevel, true));
	ASSERT_TRUE(gui::WaitUntil(
		[&] { return ShowsThePicture(fCompositor.Screenshot("wayland-holdra-before-scale", toplevel.content)); }));
	fCompositor.Message("output HEADLESS-1 scale 2");
	std::string path;
	EXPECT_TRUE(gui::WaitUntil([&] {
		if (!fCompositor.FindToplevel("Holdra", &toplevel, true, 0))
			return false;
		path = fCompositor.Screenshot("wayland-holdra-scale-changed", toplevel.content);
		return ShowsThePicture(path, BPoint(0, 0), 2) && DrawnAtTwice(path);
	})) << path;
	EXPECT_EQ(toplevel.content.IntegerWidth() + 1, kContainerWidth);
}

TEST_F(WaylandProgramsTest, TheDeskBarKeepsTheTopEdgeAndTheDesktopLiesUnderTheWindows)
{
	ASSERT_NO_FATAL_FAILURE(StartCompositor());
	BRect whole = fCompositor.UsableArea();
	ASSERT_EQ(whole.top, 0);
	test::PeerProcess desktop("Desktop", {}, true);
	test::PeerProcess tray("Tray", {}, true);
	test::PeerProcess holdra("Holdra", {}, true);
	wayland::Toplevel container;
	ASSERT_TRUE(fCompositor.FindToplevel("Holdra", &container, true));
	// The bar is a layer surface across the top, which keeps its height
	// from the windows; neither it nor the desktop is a window.
	ASSERT_TRUE(gui::WaitUntil([&] { return fCompositor.UsableArea().top > 20; }));
	for (const wayland::Toplevel& toplevel : fCompositor.Toplevels())
		EXPECT_EQ(toplevel.appId, "Holdra");
	std::string path;
	ASSERT_TRUE(gui::WaitUntil([&] {
		path = fCompositor.Screenshot("wayland-desk");
		// The desktop's colour, not the compositor's background (#304050),
		// where no window is.
		Color color = ColorOf(path, 640, 1000);
		return color.red >= 0 && !(color.red == 0x30 && color.green == 0x40 && color.blue == 0x50);
	})) << path;
	// The container is drawn above it.
	EXPECT_TRUE(ShowsThePicture(path, container.content.LeftTop()));
}

TEST_F(WaylandProgramsTest, TheCompositorGoingAwayEndsTheProgramWithOneLine)
{
	ASSERT_NO_FATAL_FAILURE(StartCompositor());
	test::PeerProcess holdra("Holdra", {}, true);
	wayland::Toplevel toplevel;
	ASSERT_TRUE(fCompositor.FindToplevel("Holdra", &toplevel, true));
	std::string socket = fCompositor.Socket();
	fCompositor.Kill();
	int status = -1;
	ASSERT_TRUE(holdra.WaitForExit(10000000, &status));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << holdra.Fate();
	EXPECT_EQ(holdra.ReadLine(1000000), "Holdra: lost the connection to display " + socket);
	EXPECT_EQ(holdra.ReadLine(200000), "");
}

// Where the compositor draws no title bars and has no layer shell (weston),
// the window has a title bar of ours, and the desk bar is a window, said
// once.
TEST_F(WaylandProgramsTest, WithoutDecorationsOrLayersTheyDrawTheirOwnTitleBar)
{
	if (!wayland::Compositor::WestonInstalled())
		GTEST_SKIP() << "weston is not installed (scripts/install-deps installs it)";
	ASSERT_TRUE(fCompositor.StartWeston()) << fCompositor.Failure();
	fCompositor.UseForPrograms();
	test::PeerProcess holdra("Holdra", {}, true);
	test::PeerProcess tray("Tray", {}, true);
	EXPECT_EQ(tray.ReadLine(10000000),
		"Tray: the compositor has no layer shell: the desk bar and the desktop are ordinary windows");
	// The bar's grey, with or without the focus, rows of the window wide
	// (weston may place the window with the top of its bar off the
	// output).
	std::string path;
	EXPECT_TRUE(gui::WaitUntil([&] {
		path = fCompositor.Screenshot("weston-title-bar");
		int bar = gui::CountOfColor(path, 0, 0, 1024, 768, 204, 204, 200) +
			gui::CountOfColor(path, 0, 0, 1024, 768, 230, 230, 225);
		return bar > 300 * 5;
	})) << path;
	EXPECT_EQ(tray.ReadLine(200000), "");
}
