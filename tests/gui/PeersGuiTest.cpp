// The desk bar and the desktop on a desktop with a window manager: what
// each window is to the manager (read back with xprop), where it sits and
// how it stacks against an ordinary window, and replicants dragged by their
// handles out of the demo window onto their shelves.

#include <AppDefs.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>

#include "GuiSupport.h"
#include "ShelfClient.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const char* const kTray = "application/x-vnd.Be-TSKB";
const char* const kDesktop = "application/x-vnd.Be-TRAK";
const char* const kDeskbarTitle = "Deskbar";
const char* const kDesktopTitle = "/boot/home/Desktop";
// The desk bar's size, as its layout gives it, and the gap between its
// replicants and round them.
const int kBarWidth = 200;
const int kBarHeight = 58;
const float kRowGap = 4;

BMessenger DeskbarShelf()
{
	return test::ShelfMessenger(BMessenger(kTray), "Status", kDeskbarTitle);
}

BMessenger DesktopShelf()
{
	return test::ShelfMessenger(BMessenger(kDesktop), "PoseView", kDesktopTitle);
}

// Asks the program to quit as the inspector's peers are asked, and waits;
// killed after ten seconds. Its exit status.
int Quit(pid_t pid, const char* signature)
{
	int status = -1;
	BMessenger(signature).SendMessage(B_QUIT_REQUESTED);
	if (!gui::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000000)) {
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
	}
	return status;
}

// The windows of the root's _NET_CLIENT_LIST_STACKING, bottom first.
std::vector<uint32> Stacking()
{
	std::string line = gui::Run("xprop -root _NET_CLIENT_LIST_STACKING");
	std::vector<uint32> windows;
	size_t at = line.find('#');
	if (at == std::string::npos)
		return windows;
	std::istringstream ids(line.substr(at + 1));
	std::string id;
	while (std::getline(ids, id, ','))
		windows.push_back(uint32(strtoul(id.c_str(), NULL, 16)));
	return windows;
}

int StackIndex(uint32 window)
{
	std::vector<uint32> windows = Stacking();
	for (size_t i = 0; i < windows.size(); i++) {
		if (windows[i] == window)
			return int(i);
	}
	return -1;
}

class PeersGuiTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture";
		BPath settings;
		find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true);
		std::filesystem::remove_all(std::string(settings.Path()) + "/Tray");
		std::filesystem::remove_all(std::string(settings.Path()) + "/Desktop");
		std::istringstream screen(gui::Run("xdotool getdisplaygeometry"));
		screen >> fScreenWidth >> fScreenHeight;
		ASSERT_GT(fScreenWidth, 0);

		fDesktop = gui::Spawn({test::BinFolder() + "/Desktop"});
		fTray = gui::Spawn({test::BinFolder() + "/Tray"});
		fDemo = gui::Spawn({test::BinFolder() + "/DemoReplicants"});
		fDesktopWindow = gui::FindWindowByTitle(kDesktopTitle);
		fDeskbarWindow = gui::FindWindowByTitle(kDeskbarTitle);
		fDemoWindow = gui::FindWindowByTitle("Demo Replicants");
		ASSERT_NE(fDesktopWindow, 0u) << "the desktop did not appear";
		ASSERT_NE(fDeskbarWindow, 0u) << "the desk bar did not appear";
		ASSERT_NE(fDemoWindow, 0u) << "the demo window did not appear";
		ASSERT_TRUE(gui::WaitUntil([] { return DeskbarShelf().IsValid() && DesktopShelf().IsValid(); }));
	}

	void TearDown() override
	{
		if (fDemo > 0)
			gui::EndProgram(fDemo, fDemoWindow);
		// Each ends by itself, with exit status 0.
		if (fTray > 0) {
			EXPECT_EQ(Quit(fTray, kTray), 0);
		}
		if (fDesktop > 0) {
			EXPECT_EQ(Quit(fDesktop, kDesktop), 0);
		}
	}

	int fScreenWidth = 0;
	int fScreenHeight = 0;
	pid_t fDesktop = -1;
	pid_t fTray = -1;
	pid_t fDemo = -1;
	uint32 fDesktopWindow = 0;
	uint32 fDeskbarWindow = 0;
	uint32 fDemoWindow = 0;
};

// The desk bar is a dock at the top right, above every window, whose strut
// keeps its height at the top free; the desktop covers the screen below
// every window.
TEST_F(PeersGuiTest, TheWindowManagerSeesADockAndADesktop)
{
	const struct {
		uint32 window;
		const char* type;
		const char* state;
		gui::Geometry geometry;
	} cases[] = {
		{fDeskbarWindow, "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_STATE_ABOVE",
			{fScreenWidth - kBarWidth, 0, kBarWidth, kBarHeight}},
		{fDesktopWindow, "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_STATE_BELOW", {0, 0, fScreenWidth, fScreenHeight}},
	};
	for (const auto& window : cases) {
		SCOPED_TRACE(window.type);
		EXPECT_NE(gui::GetProperty(window.window, "_NET_WM_WINDOW_TYPE").find(window.type), std::string::npos);
		EXPECT_NE(gui::GetProperty(window.window, "_NET_WM_STATE").find(window.state), std::string::npos);
		gui::Geometry geometry = {};
		ASSERT_TRUE(gui::GetGeometry(window.window, &geometry));
		EXPECT_EQ(geometry.x, window.geometry.x);
		EXPECT_EQ(geometry.y, window.geometry.y);
		EXPECT_EQ(geometry.width, window.geometry.width);
		EXPECT_EQ(geometry.height, window.geometry.height);
	}

	char strut[128];
	snprintf(strut, sizeof(strut), "= 0, 0, %d, 0, 0, 0, 0, 0, %d, %d, 0, 0", kBarHeight, fScreenWidth - kBarWidth,
		fScreenWidth - 1);
	EXPECT_NE(gui::GetProperty(fDeskbarWindow, "_NET_WM_STRUT_PARTIAL").find(strut), std::string::npos);
	snprintf(strut, sizeof(strut), "= 0, 0, %d, 0", kBarHeight);
	EXPECT_NE(gui::GetProperty(fDeskbarWindow, "_NET_WM_STRUT").find(strut), std::string::npos);
	EXPECT_EQ(gui::GetProperty(fDesktopWindow, "_NET_WM_STRUT"), "");
	// The manager keeps the strip free: the work area starts below the bar.
	char workArea[64];
	snprintf(workArea, sizeof(workArea), "= 0, %d, %d, %d", kBarHeight, fScreenWidth, fScreenHeight - kBarHeight);
	EXPECT_NE(gui::Run("xprop -root _NET_WORKAREA").find(workArea), std::string::npos);

	// An ordinary window brought to the front stays between the two.
	gui::Run("xdotool windowactivate --sync " + std::to_string(fDemoWindow));
	gui::Run("xdotool windowraise " + std::to_string(fDemoWindow));
	gui::Run("sleep 0.3");
	int desktop = StackIndex(fDesktopWindow);
	int demo = StackIndex(fDemoWindow);
	int deskbar = StackIndex(fDeskbarWindow);
	EXPECT_GE(desktop, 0);
	EXPECT_LT(desktop, demo);
	EXPECT_LT(demo, deskbar);
	gui::Screenshot(0, "peers-desktop");
}

// Each replicant dragged by its handle out of the demo window lands on a
// peer's shelf beside the one of the first run: the clock on the desk bar,
// next in its row, where it ticks, and the note on the desktop where the
// pointer let it go.
TEST_F(PeersGuiTest, DraggedReplicantsLandOnTheShelves)
{
	const struct {
		const char* name;
		// The handle in the demo window's content, and where in its
		// replicant it is pressed.
		BPoint handle;
		BPoint grab;
		uint32 window;
		BMessenger (*shelf)();
		// Where "Status" or "PoseView" starts in its window.
		BPoint viewOrigin;
		BPoint drop;
		const char* first;
		// Where it stands on the shelf's view.
		BPoint landed;
	} cases[] = {
		{"DemoClock", BPoint(125, 55), BPoint(115, 45), fDeskbarWindow, DeskbarShelf, BPoint(1, 0), BPoint(190, 50),
			"DemoClock", BPoint(kRowGap + 120 + kRowGap, kRowGap)},
		{"DemoNote", BPoint(265, 85), BPoint(115, 75), fDesktopWindow, DesktopShelf, BPoint(0, 0), BPoint(700, 500),
			"DemoNote", BPoint(700, 500) - BPoint(115, 75)},
	};
	gui::Geometry demo = {};
	ASSERT_TRUE(gui::GetGeometry(fDemoWindow, &demo));
	for (const auto& replicant : cases) {
		SCOPED_TRACE(replicant.name);
		ASSERT_EQ(test::Names(replicant.shelf()), std::vector<std::string>{replicant.first});
		EXPECT_TRUE(
			gui::WaitUntil([&] { return !gui::GetProperty(replicant.window, "_REPLICANTS_MESSENGER").empty(); }));
		gui::Geometry target = {};
		ASSERT_TRUE(gui::GetGeometry(replicant.window, &target));
		gui::DragPointer(demo.x + int(replicant.handle.x), demo.y + int(replicant.handle.y),
			target.x + int(replicant.drop.x), target.y + int(replicant.drop.y));
		ASSERT_TRUE(gui::WaitUntil([&] { return test::Ids(replicant.shelf()).size() == 2; }))
			<< "the replicant did not reach the shelf";
		EXPECT_EQ(test::Names(replicant.shelf()), (std::vector<std::string>{replicant.first, replicant.name}));
		BMessage archive;
		BMessage reply =
			test::Send(replicant.shelf(), test::ByID(B_GET_PROPERTY, NULL, test::Ids(replicant.shelf())[1]));
		ASSERT_EQ(reply.FindMessage("result", &archive), B_OK);
		BRect frame = archive.FindRect("_frame");
		EXPECT_NEAR(frame.left, replicant.landed.x, 1);
		EXPECT_NEAR(frame.top, replicant.landed.y, 1);
	}

	// The clock ticks on the desk bar, which grew to show it: the right
	// half of its face changes.
	gui::Geometry bar = {};
	ASSERT_TRUE(gui::WaitUntil([&] { return gui::GetGeometry(fDeskbarWindow, &bar) && bar.width > kBarWidth; }));
	EXPECT_EQ(bar.width, int(1 + kRowGap + 120 + kRowGap + 120 + kRowGap));
	EXPECT_EQ(bar.x + bar.width, fScreenWidth);
	int x = bar.width - 64;
	int y = 5;
	std::string after;
	EXPECT_TRUE(gui::RegionChanges(fDeskbarWindow, x, y, 56, 40, "peers-deskbar-with-clock", &after))
		<< "the dropped clock does not tick: " << after;
	EXPECT_LT(gui::DarkestIn(after, x, y, 56, 40), 40) << after;
	gui::Screenshot(0, "peers-with-dropped-replicants");
}

// Replicants created on the desk bar at one point stand in a row in the
// order they came, none over another, all inside the bar, which grows to
// the left to show them and stays at the screen's top right; one removed
// leaves no gap.
TEST_F(PeersGuiTest, TheDeskBarLaysOutItsReplicantsInARow)
{
	BMessenger shelf = DeskbarShelf();
	for (const char* name : {"First", "Second", "Third", "Fourth"})
		ASSERT_EQ(test::Create(shelf, test::ClockArchive(name), BPoint(10, 10)), B_OK) << name;
	auto frames = [&] {
		std::vector<BRect> all;
		for (int32 id : test::Ids(shelf)) {
			BMessage archive;
			test::Send(shelf, test::ByID(B_GET_PROPERTY, NULL, id)).FindMessage("result", &archive);
			all.push_back(archive.FindRect("_frame"));
		}
		return all;
	};
	// Where the view "Status" starts in the bar, inside its edge.
	const BPoint status(1, 0);
	auto check = [&](size_t count, const char* shot) {
		std::vector<BRect> all = frames();
		ASSERT_EQ(all.size(), count);
		gui::Geometry bar = {};
		// The bar is resized and then moved: two requests the window
		// manager takes one at a time.
		ASSERT_TRUE(gui::WaitUntil([&] {
			return gui::GetGeometry(fDeskbarWindow, &bar) &&
				bar.width == int(status.x + kRowGap + count * (120 + kRowGap)) && bar.x + bar.width == fScreenWidth;
		})) << "the bar is "
			<< bar.width << " wide";
		EXPECT_EQ(bar.x + bar.width, fScreenWidth);
		EXPECT_EQ(bar.y, 0);
		for (size_t i = 0; i < all.size(); i++) {
			SCOPED_TRACE(i);
			EXPECT_EQ(all[i].left, kRowGap + i * (120 + kRowGap));
			EXPECT_EQ(all[i].top, kRowGap);
			EXPECT_LE(status.x + all[i].right, bar.width - 1);
			EXPECT_LE(status.y + all[i].bottom, bar.height - 1);
			for (size_t k = 0; k < i; k++)
				EXPECT_FALSE(all[i].Intersects(all[k])) << k;
		}
		gui::Screenshot(0, shot);
	};
	check(5, "peers-deskbar-row");
	EXPECT_EQ(test::Names(shelf), (std::vector<std::string>{"DemoClock", "First", "Second", "Third", "Fourth"}));

	std::vector<int32> ids = test::Ids(shelf);
	ASSERT_EQ(test::Send(shelf, test::ByID(B_DELETE_PROPERTY, NULL, ids[2])).GetInt32("error", -1), B_OK);
	check(4, "peers-deskbar-row-closed");
	EXPECT_EQ(test::Names(shelf), (std::vector<std::string>{"DemoClock", "First", "Third", "Fourth"}));
}

// Clicked, the desk bar and the desktop take the keyboard; Tab then reaches
// the handle of the replicant on each, whose menu Shift+F10 and the menu key
// open.
TEST_F(PeersGuiTest, TabReachesEachShelfsHandleWhoseMenuOpensFromTheKeyboard)
{
	const struct {
		const char* name;
		uint32 window;
		pid_t process;
		// A point of the window where no replicant stands.
		int x, y;
	} cases[] = {
		{"desk bar", fDeskbarWindow, fTray, kBarWidth - 20, kBarHeight / 2},
		{"desktop", fDesktopWindow, fDesktop, 700, 500},
	};
	for (const auto& peer : cases) {
		SCOPED_TRACE(peer.name);
		ASSERT_TRUE(gui::ClickAt(peer.window, peer.x, peer.y));
		EXPECT_TRUE(gui::WaitUntil([&] {
			return gui::Run("xdotool getwindowfocus") == std::to_string(peer.window) + "\n";
		})) << "the click gave it no focus";
		gui::PressKeys("Tab shift+F10");
		EXPECT_NE(gui::OpenMenuOf(peer.process), 0u) << "Shift+F10 opened no menu";
		gui::Screenshot(0, std::string("peers-handle-menu-") + peer.name);
		gui::PressKeys("Escape");
		EXPECT_TRUE(gui::WaitUntil([&] { return gui::OpenMenuOf(peer.process, 0) == 0; }));
		gui::PressKeys("Menu");
		EXPECT_NE(gui::OpenMenuOf(peer.process), 0u) << "the menu key opened no menu";
		gui::PressKeys("Escape");
		EXPECT_TRUE(gui::WaitUntil([&] { return gui::OpenMenuOf(peer.process, 0) == 0; }));
	}
}

} // namespace
