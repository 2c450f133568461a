// The container on a desktop, used as a person uses it: a replicant dragged
// in by its handle, its menus, shortcuts and buttons, its window resized.
// The inspector is stood in for by a small application that registers
// under its signature, so the container keeps running and its buttons are
// enabled.

#include <AppDefs.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <Resources.h>

#include "GuiSupport.h"
#include "ShelfClient.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
const char* const kSkevo = "application/x-vnd.tamo-Skevo";
constexpr bigtime_t kReplyTimeout = 2000000;

// The clock's handle in the demo window's content, and where in the clock
// it is pressed.
const int kHandleX = 125;
const int kHandleY = 55;
const BPoint kGrabOffset(115, 45);
// The note's handle, and where in the note it is pressed.
const BPoint kNoteHandle(265, 85);
const BPoint kNoteGrabOffset(115, 75);
// The drop zone's left top in the container window's content: "MainView"
// at (0, 20), "MainBox" at (9, 11) in it, "ContainerView" at (2, 2) in that.
const BPoint kDropZoneOrigin(11, 33);

BMessenger ShelfMessenger()
{
	return test::ShelfMessenger(BMessenger(kHoldra), "ContainerView");
}

// The archives of the shelf's replicants, as saved now.
std::vector<BMessage> Replicants()
{
	std::vector<BMessage> archives;
	BMessenger shelf = ShelfMessenger();
	for (int32 index = 0; shelf.IsValid() && index < 100; index++) {
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("Replicant", index);
		BMessage reply;
		BMessage archive;
		if (shelf.SendMessage(&request, &reply, kReplyTimeout, kReplyTimeout) != B_OK ||
			reply.FindMessage("result", &archive) != B_OK)
			break;
		archives.push_back(archive);
	}
	return archives;
}

bool Ended(pid_t pid, int* status)
{
	return gui::WaitUntil([&] { return waitpid(pid, status, WNOHANG) == pid; }, 10000000);
}

class HoldraGuiTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture";
		BPath settings;
		find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true);
		std::filesystem::remove_all(std::string(settings.Path()) + "/Holdra");
		fInspector = gui::Spawn({test::BinFolder() + "/AppStandIn", kSkevo});
		ASSERT_GT(fInspector, 0);
	}

	void TearDown() override { gui::EndProgram(fInspector, 0); }

	// Starts the container and waits for its window and its shelf.
	pid_t StartContainer(uint32* window)
	{
		pid_t pid = gui::Spawn({test::BinFolder() + "/Holdra"});
		*window = gui::FindWindowByTitle("Holdra");
		EXPECT_NE(*window, 0u) << "the container's window did not appear";
		EXPECT_TRUE(gui::WaitUntil([] { return ShelfMessenger().IsValid(); }));
		return pid;
	}

	struct Programs {
		pid_t demo = -1;
		uint32 demoWindow = 0;
		pid_t container = -1;
		uint32 window = 0;
	};

	// Starts the demo and the container and drags the demo's clock by its
	// handle into the container's window, to the point drop of its content;
	// *landed is where the clock then stands in the drop zone.
	void StartWithTheClockIn(BPoint drop, Programs* started, BPoint* landed, BPoint handle = BPoint(kHandleX, kHandleY),
		BPoint grabOffset = kGrabOffset)
	{
		started->demo = gui::Spawn({test::BinFolder() + "/DemoReplicants"});
		started->demoWindow = gui::FindWindowByTitle("Demo Replicants");
		started->container = StartContainer(&started->window);
		uint32 demoWindow = started->demoWindow, window = started->window;
		ASSERT_NE(demoWindow, 0u);
		ASSERT_NE(window, 0u);
		gui::Run("xdotool windowmove --sync " + std::to_string(window) + " 600 300");
		gui::Geometry demoGeometry = {}, geometry = {};
		ASSERT_TRUE(gui::GetGeometry(demoWindow, &demoGeometry));
		ASSERT_TRUE(gui::GetGeometry(window, &geometry));
		EXPECT_TRUE(gui::WaitUntil([&] { return !gui::GetProperty(window, "_REPLICANTS_MESSENGER").empty(); }));
		gui::DragPointer(demoGeometry.x + int(handle.x), demoGeometry.y + int(handle.y), geometry.x + int(drop.x),
			geometry.y + int(drop.y), "holdra-dragging-clock");
		ASSERT_TRUE(gui::WaitUntil([] { return Replicants().size() == 1; })) << "the replicant reached the drop zone";
		*landed = drop - kDropZoneOrigin - grabOffset;
	}

	// The clock dragged in as above, and the demo ended: the container is
	// left with it.
	void StartWithTheClockAlone(Programs* started, BPoint* landed)
	{
		ASSERT_NO_FATAL_FAILURE(StartWithTheClockIn(BPoint(150, 110), started, landed));
		gui::EndProgram(started->demo, started->demoWindow);
	}

	// The clock ticks: its face changes.
	void ExpectTicking(uint32 window, BPoint where, const char* name)
	{
		gui::Geometry geometry = {};
		ASSERT_TRUE(gui::GetGeometry(window, &geometry));
		int x = int(kDropZoneOrigin.x + where.x);
		int y = int(kDropZoneOrigin.y + where.y);
		std::string after;
		EXPECT_TRUE(gui::RegionChanges(window, x, y, 120, 50, name, &after)) << "the clock did not tick: " << after;
		// And it is the clock, black digits on the drop zone.
		EXPECT_LT(gui::DarkestIn(after, x, y, 120, 50), 40) << after;
	}

	pid_t fInspector = -1;
};

// Dragged in by its handle, the demo clock lands where it was dropped and
// ticks; "Test Replicants" ends the run and the next start brings it back,
// ticking.
TEST_F(HoldraGuiTest, ADraggedClockLandsWhereItWasDroppedAndComesBack)
{
	Programs started;
	const BPoint drop(150, 110);
	BPoint landed;
	ASSERT_NO_FATAL_FAILURE(StartWithTheClockIn(drop, &started, &landed));
	pid_t demo = started.demo, container = started.container;
	uint32 demoWindow = started.demoWindow, window = started.window;
	BRect frame = Replicants()[0].FindRect("_frame");
	EXPECT_NEAR(frame.left, landed.x, 1);
	EXPECT_NEAR(frame.top, landed.y, 1);
	EXPECT_STREQ(Replicants()[0].GetString("class", ""), "DemoClock");
	ExpectTicking(window, landed, "holdra-with-clock");

	// The default button, pressed as a person presses it: (260, 226)-(360,
	// 256) in "MainView", which starts 20 down.
	ASSERT_TRUE(gui::ClickAt(window, 310, 261));
	int status = -1;
	EXPECT_TRUE(Ended(container, &status)) << "Test Replicants did not end the run";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	gui::EndProgram(demo, demoWindow);

	container = StartContainer(&window);
	ASSERT_EQ(Replicants().size(), 1u) << "the store kept the clock";
	EXPECT_EQ(Replicants()[0].FindRect("_frame"), frame);
	ExpectTicking(window, landed, "holdra-clock-restored");
	gui::EndProgram(container, window);
}

// A note typed into on the container's shelf asks to be saved: the
// container killed 1.5 s after the last key, with no quit to write its
// store, brings the words back at its next start.
TEST_F(HoldraGuiTest, WordsTypedIntoANoteSurviveAKillOfTheContainer)
{
	Programs started;
	BPoint landed;
	ASSERT_NO_FATAL_FAILURE(StartWithTheClockIn(BPoint(200, 140), &started, &landed, kNoteHandle, kNoteGrabOffset));
	gui::EndProgram(started.demo, started.demoWindow);
	ASSERT_STREQ(Replicants()[0].GetString("class", ""), "DemoNote");
	const std::string before = Replicants()[0].GetString("_text", "");
	ASSERT_EQ(before, "Drag me by my corner");

	BPoint inside = kDropZoneOrigin + landed + BPoint(40, 30);
	// The container in front and active again once the demo went, as a
	// person brings it back before typing: the keys go where the focus is.
	gui::Run("xdotool windowraise " + std::to_string(started.window) + " windowactivate --sync " +
		std::to_string(started.window));
	ASSERT_TRUE(gui::ClickAt(started.window, int(inside.x), int(inside.y)));
	gui::Run("xdotool key --delay 100 ctrl+End");
	gui::Run("xdotool type --delay 100 ' and words typed'");
	const std::string typed = before + " and words typed";
	auto text = [] {
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("Text");
		request.AddSpecifier("View", "DemoNote");
		request.AddSpecifier("Window", int32(0));
		BMessage reply;
		if (BMessenger(kHoldra).SendMessage(&request, &reply, kReplyTimeout, kReplyTimeout) != B_OK)
			return std::string("(no answer)");
		return std::string(reply.GetString("result", "(no text)"));
	};
	ASSERT_TRUE(gui::WaitUntil([&] { return text() == typed; })) << text();
	snooze(1500000);
	kill(started.container, SIGKILL);
	int status = 0;
	ASSERT_TRUE(Ended(started.container, &status));

	uint32 window = 0;
	pid_t container = StartContainer(&window);
	ASSERT_EQ(Replicants().size(), 1u);
	EXPECT_EQ(Replicants()[0].GetString("_text", ""), typed);
	EXPECT_EQ(text(), typed);
	gui::EndProgram(container, window);
}

// Only About and Quit are offered once a menu has opened; the shortcuts of
// the others do nothing; About opens an alert that leaves the window
// responsive; Quit ends the run.
TEST_F(HoldraGuiTest, MenusAboutAndQuit)
{
	uint32 window = 0;
	pid_t container = StartContainer(&window);
	ASSERT_NE(window, 0u);
	gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers ctrl+n");
	gui::Run("sleep 0.3");
	EXPECT_EQ(gui::WindowsOf(container).size(), 1u) << "Ctrl+N did something";
	EXPECT_TRUE(ShelfMessenger().IsValid());

	// Open File; its items sit below the bar, 21 pixels each, separators 9.
	ASSERT_TRUE(gui::ClickAt(window, 14, 9));
	gui::Run("sleep 0.4");
	std::string shot = gui::Screenshot(0, "holdra-file-menu");
	gui::Geometry geometry = {};
	ASSERT_TRUE(gui::GetGeometry(window, &geometry));
	int left = geometry.x + 24;
	int top = geometry.y + 20;
	const struct {
		const char* label;
		int y;
		bool enabled;
	} items[] = {{"New", 4, false}, {"Open…", 25, false}, {"Save", 55, false}, {"Save As…", 76, false},
		{"About…", 106, true}, {"Quit", 136, true}};
	for (const auto& item : items) {
		int darkest = gui::DarkestIn(shot, left, top + item.y + 3, 40, 15);
		if (item.enabled)
			EXPECT_LT(darkest, 60) << item.label << " looks disabled in " << shot;
		else
			EXPECT_GT(darkest, 90) << item.label << " looks enabled in " << shot;
	}
	gui::Run("xdotool key Escape");
	gui::Run("sleep 0.2");
	ASSERT_TRUE(gui::ClickAt(window, 100, 100));

	gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers ctrl+a");
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::WindowsOf(container).size() == 2; })) << "no About alert";
	gui::Screenshot(0, "holdra-about");
	// The window goes on answering while the alert is open.
	EXPECT_TRUE(ShelfMessenger().IsValid());
	gui::Run("xdotool key Return");
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::WindowsOf(container).size() == 1; })) << "the alert stayed";

	gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers ctrl+q");
	int status = -1;
	EXPECT_TRUE(Ended(container, &status)) << "Quit did not end the run";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// From the keyboard alone: F10 and the arrows through the menus, About and
// its alert, Escape out of the bar; Tab to "Test Replicants" and Space end
// the run.
TEST_F(HoldraGuiTest, KeysAlone)
{
	uint32 window = 0;
	pid_t container = StartContainer(&window);
	ASSERT_NE(window, 0u);
	ASSERT_EQ(gui::AboutFromTheKeyboard(container, window, "holdra-keyboard-file-menu"), "");
	gui::PressKeys("F10 Right");
	EXPECT_NE(gui::OpenMenuOf(container), 0u) << "no Edit menu";
	gui::PressKeys("Escape Escape");
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::OpenMenuOf(container, 0) == 0; }));

	gui::PressKeys("Tab");
	gui::Screenshot(window, "holdra-keyboard-focus");
	gui::PressKeys("space");
	int status = -1;
	EXPECT_TRUE(Ended(container, &status)) << "Space on Test Replicants did not end the run";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Alt pressed and released alone opens the menus and closes them again, as
// F10 does; Alt as part of a chord opens nothing.
TEST_F(HoldraGuiTest, AltAloneOpensTheMenus)
{
	uint32 window = 0;
	pid_t container = StartContainer(&window);
	ASSERT_NE(window, 0u);
	gui::Run("xdotool windowactivate --sync " + std::to_string(window));
	gui::PressKeys("alt");
	EXPECT_NE(gui::OpenMenuOf(container), 0u) << "Alt opened no menu";
	gui::PressKeys("alt");
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::OpenMenuOf(container, 0) == 0; })) << "Alt did not close it";
	for (const char* chord : {"alt+Down", "shift+alt", "alt+shift"}) {
		gui::PressKeys(chord);
		EXPECT_EQ(gui::OpenMenuOf(container, 500000), 0u) << chord << " opened a menu";
	}
	gui::PressKeys("Escape");
}

// A bigger window grows the drop zone, which the picture tiles to its
// corner; the buttons stay at the bottom.
TEST_F(HoldraGuiTest, AGrownWindowGrowsTheDropZone)
{
	uint32 window = 0;
	pid_t container = StartContainer(&window);
	ASSERT_NE(window, 0u);
	gui::Run("xdotool windowsize --sync " + std::to_string(window) + " 600 450");
	gui::Run("sleep 0.4");
	gui::Geometry geometry = {};
	ASSERT_TRUE(gui::GetGeometry(window, &geometry));
	EXPECT_EQ(geometry.width, 600);
	EXPECT_EQ(geometry.height, 450);
	std::string shot = gui::Screenshot(window, "holdra-grown");
	// The picture's drops are deep blue; the plain view would be gray.
	auto blue = [&](int x, int y) {
		std::string pixel = gui::PixelOf(shot, x, y);
		int r = 0, g = 0, b = 0;
		sscanf(pixel.c_str(), "%d,%d,%d", &r, &g, &b);
		return b > r + 10;
	};
	int picturePixels = 0;
	for (int y = 400 - 60; y < 400; y += 3)
		for (int x = 590 - 60; x < 590; x += 3)
			picturePixels += blue(x, y);
	EXPECT_GT(picturePixels, 100) << "no picture at the grown drop zone's corner: " << shot;
	// The buttons moved down with the bottom edge, 170 pixels, and the drop
	// zone took their old place.
	EXPECT_LT(gui::DarkestIn(shot, 275, 246 + 170 + 8, 70, 14), 80) << "no label on the moved button: " << shot;
	int oldPlace = 0;
	for (int x = 270; x < 350; x += 4)
		oldPlace += blue(x, 260);
	EXPECT_GT(oldPlace, 5) << shot;
	gui::EndProgram(container, window);
}

// Where its picture cannot be decoded, the drop zone shows its plain colour.
// The program is a copy of the real one whose picture bytes were wiped.
TEST_F(HoldraGuiTest, WithoutItsPictureTheDropZoneIsPlain)
{
	std::string original = test::BinFolder() + "/Holdra";
	BResources resources(original.c_str());
	ASSERT_EQ(resources.InitCheck(), B_OK);
	size_t size = 0;
	const char* picture = static_cast<const char*>(resources.LoadResource('JPEG', "DropZone.jpeg", &size));
	ASSERT_NE(picture, nullptr);
	std::string pictureBytes(picture, size);
	std::ifstream in(original, std::ios::binary);
	std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	size_t at = program.find(pictureBytes);
	ASSERT_NE(at, std::string::npos);
	program.replace(at, size, std::string(size, '\0'));
	std::string copy = std::string(getenv("HOME")) + "/Holdra";
	{
		std::ofstream out(copy, std::ios::binary | std::ios::trunc);
		out.write(program.data(), std::streamsize(program.size()));
	}
	ASSERT_EQ(chmod(copy.c_str(), 0755), 0);

	pid_t container = gui::Spawn({copy});
	uint32 window = gui::FindWindowByTitle("Holdra");
	ASSERT_NE(window, 0u);
	ASSERT_TRUE(gui::WaitUntil([] { return ShelfMessenger().IsValid(); }));
	gui::Run("sleep 0.3");
	std::string shot = gui::Screenshot(window, "holdra-without-picture");
	for (BPoint point : {BPoint(40, 60), BPoint(200, 130), BPoint(360, 220)})
		EXPECT_EQ(gui::PixelOf(shot, int(point.x), int(point.y)), "216,216,216") << shot;
	gui::EndProgram(container, window);
}

// The clock's handle in the container: dragged within the drop zone it moves
// the clock there; a right click, or a press held still, opens the
// dragger's menu, whose "About DemoClock…" asks the clock and whose "Remove
// replicant" takes it off the shelf.
TEST_F(HoldraGuiTest, TheHandleMovesTheReplicantAndOffersItsMenu)
{
	Programs started;
	BPoint landed;
	ASSERT_NO_FATAL_FAILURE(StartWithTheClockAlone(&started, &landed));
	pid_t container = started.container;
	uint32 window = started.window;
	gui::Geometry geometry = {};
	ASSERT_TRUE(gui::GetGeometry(window, &geometry));
	auto handle = [&](BPoint at) { return kDropZoneOrigin + at + kGrabOffset; };

	// Moved within its own shelf: still one clock, now where it was let go.
	BPoint from = handle(landed);
	const BPoint to = from + BPoint(60, 40);
	gui::DragPointer(
		geometry.x + int(from.x), geometry.y + int(from.y), geometry.x + int(to.x), geometry.y + int(to.y));
	BPoint moved = landed + BPoint(60, 40);
	EXPECT_TRUE(gui::WaitUntil([&] {
		std::vector<BMessage> now = Replicants();
		return now.size() == 1 && std::abs(now[0].FindRect("_frame").left - moved.x) <= 1 &&
			std::abs(now[0].FindRect("_frame").top - moved.y) <= 1;
	})) << "the clock was not moved";
	EXPECT_EQ(Replicants().size(), 1u) << "moved, not copied";

	// The menu's items sit 21 pixels each, with a separator of 9 between.
	// Held still on the handle, the press opens it; it stays open once let
	// go, for a click on its items.
	const int kAboutY = 10, kRemoveY = 40;
	BPoint at = handle(moved);
	gui::Run("xdotool mousemove " + std::to_string(geometry.x + int(at.x)) + " " +
		std::to_string(geometry.y + int(at.y)) + " mousedown 1");
	uint32 menu = gui::OpenMenuOf(container);
	gui::Run("xdotool mouseup 1");
	ASSERT_NE(menu, 0u) << "a press held still opened no menu";
	gui::Screenshot(0, "holdra-dragger-menu");
	ASSERT_TRUE(gui::ClickAt(menu, 20, kAboutY));
	EXPECT_NE(gui::FindWindowByTitle("About"), 0u) << "no About alert";
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::WindowsOf(container).size() == 2; }));
	gui::Screenshot(0, "holdra-dragger-about");
	gui::Run("xdotool key Return");
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::WindowsOf(container).size() == 1; })) << "the alert stayed";

	ASSERT_TRUE(gui::ClickAt(window, int(at.x), int(at.y), 3));
	menu = gui::OpenMenuOf(container);
	ASSERT_NE(menu, 0u) << "a right click opened no menu";
	ASSERT_TRUE(gui::ClickAt(menu, 20, kRemoveY));
	EXPECT_TRUE(gui::WaitUntil([] { return Replicants().empty(); })) << "Remove replicant left it on the shelf";
	gui::EndProgram(container, window);
}

// From the keyboard: Tab goes first to the clock's handle, above the
// buttons, and marks it in the focus colour; Shift+F10 opens its menu, and
// so does the menu key, where Down and Return choose "Remove replicant".
TEST_F(HoldraGuiTest, TabReachesTheHandleWhoseMenuOpensFromTheKeyboard)
{
	Programs started;
	BPoint landed;
	ASSERT_NO_FATAL_FAILURE(StartWithTheClockAlone(&started, &landed));
	pid_t container = started.container;
	uint32 window = started.window;
	BPoint handle = kDropZoneOrigin + landed + kGrabOffset;
	gui::Run("xdotool windowactivate --sync " + std::to_string(window));
	gui::PressKeys("Tab");
	const rgb_color focus = keyboard_navigation_color();
	std::string shot;
	EXPECT_TRUE(gui::WaitUntil([&] {
		shot = gui::Screenshot(window, "holdra-handle-focused");
		return gui::CountOfColor(
				   shot, int(handle.x) - 6, int(handle.y) - 6, 12, 12, focus.red, focus.green, focus.blue) > 0;
	})) << "the handle shows no focus: "
		<< shot;
	gui::PressKeys("shift+F10");
	ASSERT_NE(gui::OpenMenuOf(container), 0u) << "Shift+F10 opened no menu";
	gui::PressKeys("Escape");
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::OpenMenuOf(container, 0) == 0; }));
	EXPECT_EQ(Replicants().size(), 1u);
	gui::PressKeys("Menu");
	ASSERT_NE(gui::OpenMenuOf(container), 0u) << "the menu key opened no menu";
	gui::PressKeys("Down Down Return");
	EXPECT_TRUE(gui::WaitUntil([] { return Replicants().empty(); })) << "Remove replicant left it on the shelf";
	gui::EndProgram(container, window);
}

// A press held on the handle opens its menu while the window goes on
// drawing (the clock ticks); moved onto "Remove replicant" and let go there,
// it chooses it, as in a menu of the menu bar.
TEST_F(HoldraGuiTest, AHeldPressMovedOntoAnItemAndReleasedChoosesIt)
{
	Programs started;
	BPoint landed;
	ASSERT_NO_FATAL_FAILURE(StartWithTheClockAlone(&started, &landed));
	pid_t container = started.container;
	uint32 window = started.window;
	gui::Geometry geometry = {};
	ASSERT_TRUE(gui::GetGeometry(window, &geometry));
	BPoint at = kDropZoneOrigin + landed + kGrabOffset;
	// Let go however the test ends: a button held on the shared display
	// would stay down for the tests that follow.
	struct HeldButton {
		~HeldButton() { gui::Run("xdotool mouseup 1"); }
	} held;
	gui::Run("xdotool mousemove " + std::to_string(geometry.x + int(at.x)) + " " +
		std::to_string(geometry.y + int(at.y)) + " mousedown 1");
	uint32 menu = gui::OpenMenuOf(container);
	ASSERT_NE(menu, 0u) << "a press held still opened no menu";
	ExpectTicking(window, landed, "holdra-ticking-under-menu");
	gui::Geometry menuGeometry = {};
	ASSERT_TRUE(gui::GetGeometry(menu, &menuGeometry));
	const int kRemoveY = 40;
	gui::Run("xdotool mousemove " + std::to_string(menuGeometry.x + 20) + " " + std::to_string(menuGeometry.y + 25) +
		" sleep 0.1 mousemove " + std::to_string(menuGeometry.x + 20) + " " +
		std::to_string(menuGeometry.y + kRemoveY) + " sleep 0.2 mouseup 1");
	EXPECT_TRUE(gui::WaitUntil([] { return Replicants().empty(); })) << "the release on Remove replicant chose nothing";
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::OpenMenuOf(container, 0) == 0; })) << "the menu stayed open";
	gui::EndProgram(container, window);
}

// Enter held in the container's window: "Test Replicants" ends the run once;
// the next run's window, taking the focus with Enter still held, takes the
// held key's repeats and its release for nothing.
TEST_F(HoldraGuiTest, AHeldEnterEndsOneRunOnly)
{
	uint32 window = 0;
	pid_t container = StartContainer(&window);
	ASSERT_NE(window, 0u);
	gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " keydown Return");
	// Let go however the test ends: a key held on the shared display would
	// repeat into the tests that follow.
	struct HeldKey {
		bool held = true;
		void Release()
		{
			if (held)
				gui::Run("xdotool keyup Return");
			held = false;
		}
		~HeldKey() { Release(); }
	} enter;
	int status = -1;
	EXPECT_TRUE(Ended(container, &status)) << "Enter did not end the run";

	container = StartContainer(&window);
	ASSERT_NE(window, 0u);
	gui::Run("xdotool windowactivate --sync " + std::to_string(window));
	// The server repeats the held key a while before it is let go.
	snooze(1500000);
	enter.Release();
	snooze(500000);
	EXPECT_EQ(waitpid(container, &status, WNOHANG), 0) << "the held Enter ended the next run too";
	gui::EndProgram(container, window);
}

} // namespace
