// Both programs on a high-density screen (Xft.dpi 192, twice the pixels each
// way), as a person with a 4K laptop gets them: windows twice their layout
// size, text drawn at that size and pictures smoothed, clicks, menus and
// alerts where they are seen, and a replicant dragged from one program to
// another landing where it was let go. Points are the layouts' (logical)
// ones; on the screen they are twice as far.

#include "Programs.h"

#include <InterfaceDefs.h>

#include <algorithm>

using namespace programs;

namespace {

constexpr int kScale = 2;

// In the inspector's window: the pop-up's bar, the first row of the
// replicant list, the "Copy to Container ..." button, "Loaded Replicants:".
const int kPopUpX = 146, kPopUpY = 40;
const int kPopUpItem = 18;
const int kFirstReplicantX = 60, kFirstReplicantY = 76;
const int kCopyX = 180, kCopyY = 214;
const BRect kLabel(17, 53, 110, 67);
// Across the pop-up's label "Target Shelf:", and the replicant list's top
// edge.
const int kLabelX = 30;
const int kListX = 100, kListTop = 68;
// The up arrow of the library list's scroll bar.
const BRect kArrowButton(269, 257, 283, 271);
// In the container's window: the drop zone's left top, and a part of it.
const BPoint kDropZoneOrigin(11, 33);
const BRect kDropZonePart(20, 40, 179, 139);
// In the demo window: the clock's handle, and where in the clock it is.
const int kHandleX = 125, kHandleY = 55;
const BPoint kGrabOffset(115, 45);

// The panel's gray is 216: darker is ink, and below this, full ink.
const int kInk = 200;
const int kFullInk = 48;

bool Click(uint32 window, int x, int y)
{
	return gui::ClickAt(window, x * kScale, y * kScale);
}

std::vector<uint8> Levels(const std::string& png, BRect rect, int scale)
{
	return gui::GrayLevels(png, int(rect.left) * scale, int(rect.top) * scale, (rect.IntegerWidth() + 1) * scale,
		(rect.IntegerHeight() + 1) * scale);
}

// Of a label's pixels: how many carry ink, and how many of those full ink.
struct Ink {
	int all;
	int full;

	double PartialShare() const { return all > 0 ? double(all - full) / all : 1; }
};

Ink InkOf(const std::vector<uint8>& levels)
{
	Ink ink = {0, 0};
	for (uint8 level : levels) {
		ink.all += level < kInk;
		ink.full += level < kFullInk;
	}
	return ink;
}

// The share of device pixel pairs, each a logical pixel's two across, that
// are the same: all of them where a picture is drawn in blocks.
double SamePairs(const std::vector<uint8>& levels)
{
	size_t same = 0;
	for (size_t i = 0; i + 1 < levels.size(); i += 2)
		same += levels[i] == levels[i + 1];
	return levels.empty() ? 1 : double(same) / double(levels.size() / 2);
}

// Of the rows of an arrow, each a device row's count of ink, the share of
// logical rows whose two device rows hold the same count: all of them where
// the arrow is drawn a logical row at a time, as steps.
double SameInkRowPairs(const std::vector<uint8>& levels, int width)
{
	std::vector<int> rows;
	for (size_t at = 0; at + size_t(width) <= levels.size(); at += size_t(width)) {
		int ink = int(std::count_if(
			levels.begin() + long(at), levels.begin() + long(at) + width, [](uint8 level) { return level < 160; }));
		if (ink > 0)
			rows.push_back(ink);
	}
	size_t same = 0;
	for (size_t i = 0; i + 1 < rows.size(); i += 2)
		same += rows[i] == rows[i + 1];
	return rows.size() < 4 ? 1 : double(same) / double(rows.size() / 2);
}

std::string Hints(uint32 window)
{
	return gui::GetProperty(window, "WM_NORMAL_HINTS");
}

class HighDensityGuiTest : public ProgramsTest {
protected:
	// Starts the inspector and waits for its window and the container's,
	// and puts them side by side.
	pid_t StartInspector(uint32* window, uint32* container)
	{
		pid_t inspector = Start({test::BinFolder() + "/Skevo"});
		*window = gui::FindWindowByTitle("Skevo", kTimeout);
		*container = gui::FindWindowByTitle("Holdra", kTimeout);
		EXPECT_TRUE(gui::WaitUntil([] { return ContainerShelf().IsValid(); }, kTimeout));
		gui::Run("xdotool windowmove --sync " + std::to_string(*window) + " 80 120");
		gui::Run("xdotool windowmove --sync " + std::to_string(*container) + " 960 600");
		return inspector;
	}

	void Quit(pid_t inspector, uint32 window)
	{
		gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers ctrl+q");
		EXPECT_TRUE(Ended(inspector));
		EXPECT_TRUE(gui::WaitUntil([] { return CountRunning(kHoldra) == 0; }, kTimeout));
	}
};

// Both windows come up at twice their layout size, and say so to the window
// manager. Their text is drawn at 20 pixels, as sharp as text at 10: more of
// it full ink and less of it gray than a plain 2x upscale of the same label
// at scale 1 (the override gives that rendering on this screen). The drop
// zone's picture is smoothed, not drawn in blocks of four.
TEST_F(HighDensityGuiTest, BothWindowsAreTwiceTheirLayoutSizeWithSharpTextAndSmoothPictures)
{
	setenv("REPLICANTS_SCALE", "1", 1);
	uint32 window = 0, container = 0;
	pid_t inspector = StartInspector(&window, &container);
	unsetenv("REPLICANTS_SCALE");
	ASSERT_NE(window, 0u);
	ASSERT_NE(container, 0u);
	gui::Geometry geometry = {};
	ASSERT_TRUE(gui::GetGeometry(window, &geometry));
	EXPECT_EQ(geometry.width, 303) << "the override does not hold";
	std::string plain = gui::Screenshot(window, "dense-inspector-at-scale-1");
	Quit(inspector, window);

	inspector = StartInspector(&window, &container);
	ASSERT_NE(window, 0u);
	ASSERT_NE(container, 0u);
	// The layouts: the inspector (0, 0, 302, 447), fixed; the container
	// (0, 0, 380, 280) at the least.
	ASSERT_TRUE(gui::GetGeometry(window, &geometry));
	EXPECT_EQ(geometry.width, 606);
	EXPECT_EQ(geometry.height, 896);
	EXPECT_NE(Hints(window).find("program specified size: 606 by 896"), std::string::npos) << Hints(window);
	EXPECT_NE(Hints(window).find("program specified minimum size: 606 by 896"), std::string::npos);
	EXPECT_NE(Hints(window).find("program specified maximum size: 606 by 896"), std::string::npos);
	ASSERT_TRUE(gui::GetGeometry(container, &geometry));
	EXPECT_EQ(geometry.width, 762);
	EXPECT_EQ(geometry.height, 562);
	EXPECT_NE(Hints(container).find("program specified size: 762 by 562"), std::string::npos) << Hints(container);
	EXPECT_NE(Hints(container).find("program specified minimum size: 762 by 562"), std::string::npos);

	std::string dense = gui::Screenshot(window, "dense-inspector");
	// A plain upscale has the shares of what it enlarges, in four times the
	// pixels.
	Ink reference = InkOf(Levels(plain, kLabel, 1));
	Ink sharp = InkOf(Levels(dense, kLabel, kScale));
	ASSERT_GT(reference.all, 100) << "no label in " << plain;
	EXPECT_GT(sharp.all, 2 * reference.all) << "no label at twice the size in " << dense;
	EXPECT_LT(sharp.all, 6 * reference.all) << dense;
	EXPECT_GT(sharp.full, 1.5 * 4 * reference.full) << "thin strokes: " << dense;
	EXPECT_LT(sharp.PartialShare(), 0.8 * reference.PartialShare()) << "blurred text: " << dense;

	// The arrow's frame is ink too: only the face inside it is looked at.
	BRect arrowFace = kArrowButton.InsetByCopy(2, 2);
	EXPECT_LT(SameInkRowPairs(Levels(dense, arrowFace, kScale), (arrowFace.IntegerWidth() + 1) * kScale), 0.5)
		<< "a stepped scroll-bar arrow: " << dense;

	std::string picture = gui::Screenshot(container, "dense-container");
	EXPECT_LT(SamePairs(Levels(picture, kDropZonePart, kScale)), 0.5) << "a blocky picture: " << picture;
	gui::Screenshot(0, "dense-screen");
	Quit(inspector, window);
}

// A click at a device point reaches the view a person sees there: an item
// of the pop-up menu (a window of its own), a list row, a button; the alert
// the button opens is centred on the screen, whose frame is in logical
// pixels.
TEST_F(HighDensityGuiTest, AClickAtADevicePointReachesTheViewUnderIt)
{
	StartDeskbar();
	uint32 window = 0, container = 0;
	pid_t inspector = StartInspector(&window, &container);
	ASSERT_NE(window, 0u);
	ASSERT_NE(container, 0u);

	ASSERT_TRUE(Click(window, kPopUpX, kPopUpY));
	uint32 menu = gui::OpenMenuOf(inspector);
	ASSERT_NE(menu, 0u) << "the pop-up did not open";
	gui::Screenshot(0, "dense-pop-up");
	ASSERT_TRUE(Click(menu, 30, 4 + kPopUpItem + kPopUpItem / 2));
	ASSERT_TRUE(InspectorListsBecome({"Bar clock"})) << "the click did not pick the desk bar";

	BMessage selection(B_GET_PROPERTY);
	selection.AddSpecifier("Selection");
	EXPECT_NE(AskInspector(selection, "ReplicantList").GetInt32("result", -1), 0) << "selected before the click";
	ASSERT_TRUE(Click(window, kFirstReplicantX, kFirstReplicantY));
	EXPECT_TRUE(gui::WaitUntil([&] { return AskInspector(selection, "ReplicantList").GetInt32("result", -1) == 0; }))
		<< "the click did not select the row";
	ASSERT_TRUE(gui::WaitUntil([] { return ButtonEnabled(kSkevo, "CopyButton") == 1; }));

	ASSERT_TRUE(Click(window, kCopyX, kCopyY));
	ASSERT_TRUE(gui::WaitUntil([&] { return gui::WindowsOf(inspector).size() == 2; })) << "no import warning";
	uint32 alert = 0;
	for (uint32 shown : gui::WindowsOf(inspector))
		alert = shown != window ? shown : alert;
	gui::Geometry geometry = {};
	ASSERT_TRUE(gui::GetGeometry(alert, &geometry));
	gui::Geometry owner = {};
	ASSERT_TRUE(gui::GetGeometry(window, &owner));
	gui::Screenshot(0, "dense-import-warning");
	EXPECT_NEAR(geometry.x + geometry.width / 2, owner.x + owner.width / 2, 4)
		<< "the alert is not centred over the inspector";
	EXPECT_EQ(geometry.width % kScale, 0);
	gui::Run("xdotool key Return");
	EXPECT_TRUE(gui::WaitUntil([] { return test::Names(ContainerShelf()) == std::vector<std::string>{"Bar clock"}; }));
	Quit(inspector, window);
}

// A replicant dragged by its handle from the demo program onto the
// container's drop zone lands where it was let go, in logical pixels.
TEST_F(HighDensityGuiTest, ADragFromOneProgramToAnotherLandsWhereItWasDropped)
{
	Start({test::BinFolder() + "/DemoReplicants"});
	uint32 demo = gui::FindWindowByTitle("Demo Replicants", kTimeout);
	Start({test::BinFolder() + "/Holdra"});
	uint32 container = gui::FindWindowByTitle("Holdra", kTimeout);
	ASSERT_NE(demo, 0u);
	ASSERT_NE(container, 0u);
	ASSERT_TRUE(gui::WaitUntil([] { return ContainerShelf().IsValid(); }, kTimeout));
	gui::Run("xdotool windowmove --sync " + std::to_string(demo) + " 100 100");
	gui::Run("xdotool windowmove --sync " + std::to_string(container) + " 1200 600");
	EXPECT_TRUE(gui::WaitUntil([&] { return !gui::GetProperty(container, "_REPLICANTS_MESSENGER").empty(); }));
	gui::Geometry from = {}, to = {};
	ASSERT_TRUE(gui::GetGeometry(demo, &from));
	ASSERT_TRUE(gui::GetGeometry(container, &to));

	const BPoint drop(150, 110);
	gui::DragPointer(from.x + kHandleX * kScale, from.y + kHandleY * kScale, to.x + int(drop.x) * kScale,
		to.y + int(drop.y) * kScale, "dense-dragging-clock");
	ASSERT_TRUE(gui::WaitUntil([] { return test::Ids(ContainerShelf()).size() == 1; })) << "nothing was dropped";
	BMessage archive;
	test::Send(ContainerShelf(), test::ByID(B_GET_PROPERTY, NULL, test::Ids(ContainerShelf())[0]))
		.FindMessage("result", &archive);
	EXPECT_STREQ(archive.GetString("class", ""), "DemoClock");
	BPoint landed = drop - kDropZoneOrigin - kGrabOffset;
	BRect frame = archive.FindRect("_frame");
	// A window's content may sit at an odd device pixel: half a logical one.
	EXPECT_NEAR(frame.left, landed.x, 1);
	EXPECT_NEAR(frame.top, landed.y, 1);
	EXPECT_EQ(frame.Width(), 119) << "the clock changed its size";
	gui::Run("sleep 0.3");
	gui::Screenshot(0, "dense-dropped-clock");
}

// The desktop, started beside the desk bar, draws all of itself at its first
// map, start after start: no band of the screen's black stays at its top
// until something passes over it.
TEST_F(HighDensityGuiTest, TheDesktopDrawsAllOfItselfAtItsFirstMap)
{
	Start({test::BinFolder() + "/Tray"});
	ASSERT_NE(gui::FindWindowByTitle("Deskbar", kTimeout), 0u);
	// A desktop with nothing on it is drawn soonest, while the window
	// manager still maps it.
	std::filesystem::create_directories(SettingsPath("Desktop"));
	std::ofstream(SettingsPath("Desktop/Desktop_data"), std::ios::trunc).close();
	for (int run = 0; run < 3; run++) {
		SCOPED_TRACE(run);
		pid_t desktop = Start({test::BinFolder() + "/Desktop"});
		uint32 window = gui::FindWindowByTitle("/boot/home/Desktop", kTimeout);
		ASSERT_NE(window, 0u);
		// Between the note at the left and the desk bar at the right, the
		// top of the screen: the desktop's colour only, nothing near black.
		EXPECT_TRUE(gui::WaitUntil(
			[&] {
				std::string shot = gui::Screenshot(0, "desktop-first-map");
				return gui::DarkestIn(shot, 400, 0, 1700, 800) > 40;
			},
			3000000))
			<< "build/tests/gui/screenshots/desktop-first-map.png";
		kill(desktop, SIGTERM);
		EXPECT_TRUE(Ended(desktop));
	}
}

// The focus mark is two logical pixels thick in the system's focus colour,
// four device pixels here: under the pop-up's label, and round the list.
TEST_F(HighDensityGuiTest, TheFocusMarkIsTwoPixelsInTheSystemsFocusColour)
{
	uint32 window = 0, container = 0;
	pid_t inspector = StartInspector(&window, &container);
	ASSERT_NE(window, 0u);
	gui::Run("xdotool windowactivate --sync " + std::to_string(window));
	const rgb_color focus = keyboard_navigation_color();
	// Device rows of the focus colour down one column of the window.
	auto rows = [&](const std::string& shot, int x, int top, int bottom) {
		return gui::CountOfColor(
			shot, x * kScale, top * kScale, 1, (bottom - top) * kScale, focus.red, focus.green, focus.blue);
	};
	gui::PressKeys("Tab");
	std::string shot;
	EXPECT_TRUE(gui::WaitUntil([&] {
		shot = gui::Screenshot(window, "dense-focus-pop-up");
		return rows(shot, kLabelX, 30, 50) > 0;
	})) << shot;
	EXPECT_EQ(rows(shot, kLabelX, 30, 50), 2 * kScale) << "the mark under the label: " << shot;
	gui::PressKeys("Tab");
	EXPECT_TRUE(gui::WaitUntil([&] {
		shot = gui::Screenshot(window, "dense-focus-list");
		return rows(shot, kLabelX, 30, 50) == 0;
	})) << "the label kept its mark: "
		<< shot;
	EXPECT_EQ(rows(shot, kListX, kListTop - 4, kListTop + 8), 2 * kScale) << "the mark round the list: " << shot;
	Quit(inspector, window);
}

} // namespace
