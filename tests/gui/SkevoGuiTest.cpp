// The inspector on a desktop, started as a user starts it and driven by
// clicks and keys: the container it launches, the target pop-up, the lists,
// the buttons and their alerts, the menus; and its roster rule with a
// container that runs already, quits, or cannot be started. The desk bar's
// shelf is stood in for by a small program.

#include "Programs.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace programs;

namespace {

// Points in the inspector window's content, from its layout: "MainBox" at
// (5, 29) in the window, the pop-up's bar, the first row of each list, the
// buttons.
const int kPopUpX = 146, kPopUpY = 40;
const int kFirstReplicantX = 60, kFirstReplicantY = 76;
const int kDeleteX = 58, kDeleteY = 214;
const int kCopyX = 180, kCopyY = 214;
// Pop-up items are 18 pixels high below a 4-pixel border; File menu items
// 21, separators 9.
const int kPopUpItem = 18;

class SkevoGuiTest : public ProgramsTest {};

// Started with the container not running: it is launched once and the
// window shown. A person then picks the desk bar in the pop-up, copies its
// replicant into the container, deletes it, looks at the menus and the
// About alert, and quits; the container goes with the inspector.
TEST_F(SkevoGuiTest, APersonUsesTheInspector)
{
	StartDeskbar();
	pid_t inspector = Start({test::BinFolder() + "/Skevo"});
	uint32 window = gui::FindWindowByTitle("Skevo", kTimeout);
	uint32 container = gui::FindWindowByTitle("Holdra", kTimeout);
	ASSERT_NE(window, 0u) << "the inspector's window was not shown";
	ASSERT_NE(container, 0u) << "the container was not launched";
	ASSERT_TRUE(gui::WaitUntil([] { return ContainerShelf().IsValid(); }, kTimeout));
	EXPECT_EQ(CountRunning(kHoldra), 1);
	gui::Run("sleep 1");
	gui::Screenshot(0, "skevo-first-start");
	EXPECT_EQ(CountRunning(kHoldra), 1) << "launched once";
	gui::Run("xdotool windowmove --sync " + std::to_string(window) + " 40 60");
	gui::Run("xdotool windowmove --sync " + std::to_string(container) + " 480 300");

	// The pop-up: "Deskbar", its second item.
	ASSERT_TRUE(gui::ClickAt(window, kPopUpX, kPopUpY));
	uint32 menu = gui::OpenMenuOf(inspector);
	ASSERT_NE(menu, 0u) << "the pop-up did not open";
	gui::Screenshot(0, "skevo-target-pop-up");
	ASSERT_TRUE(gui::ClickAt(menu, 30, 4 + kPopUpItem + kPopUpItem / 2));
	ASSERT_TRUE(InspectorListsBecome({"Bar clock"})) << "the desk bar's replicants are listed";
	EXPECT_EQ(ButtonEnabled(kSkevo, "DeleteButton"), 0);

	ASSERT_TRUE(gui::ClickAt(window, kFirstReplicantX, kFirstReplicantY));
	EXPECT_TRUE(gui::WaitUntil([] { return ButtonEnabled(kSkevo, "CopyButton") == 1; }));
	EXPECT_EQ(ButtonEnabled(kSkevo, "DeleteButton"), 1);
	gui::Screenshot(window, "skevo-deskbar-selected");

	// Copy to Container ..., then "Import", the default button.
	ASSERT_TRUE(gui::ClickAt(window, kCopyX, kCopyY));
	ASSERT_TRUE(gui::WaitUntil([&] { return gui::WindowsOf(inspector).size() == 2; })) << "no import warning";
	gui::Screenshot(0, "skevo-import-warning");
	gui::Run("xdotool key Return");
	EXPECT_TRUE(gui::WaitUntil([] { return test::Ids(ContainerShelf()).size() == 1; }));
	EXPECT_EQ(test::Names(ContainerShelf()), std::vector<std::string>{"Bar clock"});
	std::vector<int32> ids = test::Ids(ContainerShelf());
	ASSERT_EQ(ids.size(), 1u);
	BMessage archive;
	test::Send(ContainerShelf(), test::ByID(B_GET_PROPERTY, NULL, ids[0])).FindMessage("result", &archive);
	EXPECT_EQ(archive.FindRect("_frame").LeftTop(), BPoint(10, 15));

	ASSERT_TRUE(gui::ClickAt(window, kDeleteX, kDeleteY));
	EXPECT_TRUE(gui::WaitUntil([] { return test::Ids(DeskbarShelf()).empty(); })) << "Delete left it on the shelf";
	EXPECT_TRUE(InspectorListsBecome({}));
	EXPECT_TRUE(gui::WaitUntil([] { return ButtonEnabled(kSkevo, "DeleteButton") == 0; }));

	// Only About and Quit are offered once a menu opens.
	ASSERT_TRUE(gui::ClickAt(window, 12, 8));
	menu = gui::OpenMenuOf(inspector);
	ASSERT_NE(menu, 0u);
	gui::Run("sleep 0.3");
	std::string shot = gui::Screenshot(menu, "skevo-file-menu");
	const struct {
		const char* label;
		int y;
		bool enabled;
	} items[] = {{"New", 4, false}, {"Open…", 25, false}, {"Save", 55, false}, {"Save As…", 76, false},
		{"About…", 106, true}, {"Quit", 136, true}};
	for (const auto& item : items) {
		int darkest = gui::DarkestIn(shot, 22, item.y + 3, 40, 15);
		if (item.enabled)
			EXPECT_LT(darkest, 60) << item.label << " looks disabled in " << shot;
		else
			EXPECT_GT(darkest, 90) << item.label << " looks enabled in " << shot;
	}
	gui::Run("xdotool key Escape");
	gui::Run("sleep 0.2");

	gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers ctrl+a");
	ASSERT_TRUE(gui::WaitUntil([&] { return gui::WindowsOf(inspector).size() == 2; })) << "no About alert";
	gui::Screenshot(0, "skevo-about");
	// A dialog of the inspector's window, titled with the program's name.
	for (uint32 alert : gui::WindowsOf(inspector)) {
		if (alert != window) {
			EXPECT_EQ(gui::DialogProblems(alert, window, "Skevo"), "");
		}
	}
	gui::Run("xdotool key Return");
	EXPECT_TRUE(gui::WaitUntil([&] { return gui::WindowsOf(inspector).size() == 1; }));

	gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers ctrl+q");
	EXPECT_TRUE(Ended(inspector)) << "Quit did not end the inspector";
	EXPECT_TRUE(gui::WaitUntil([] { return CountRunning(kHoldra) == 0; }, kTimeout)) << "the container stayed";
}

// A person who never touches the mouse: the menus from F10, the target
// pop-up and the lists reached with Tab, a replicant chosen by typing and
// with the arrows, and deleted with its button.
TEST_F(SkevoGuiTest, APersonWithTheKeyboardAlone)
{
	StartDeskbar();
	for (const char* name : {"Calendar", "Notes"})
		ASSERT_EQ(test::Create(DeskbarShelf(), test::PlainArchive(name), BPoint(2, 2)), B_OK);
	pid_t inspector = Start({test::BinFolder() + "/Skevo"});
	uint32 window = gui::FindWindowByTitle("Skevo", kTimeout);
	ASSERT_NE(window, 0u);
	ASSERT_TRUE(gui::WaitUntil([] { return ContainerShelf().IsValid(); }, kTimeout));
	gui::Run("xdotool windowmove --sync " + std::to_string(window) + " 40 60");
	auto noMenu = [&] { return gui::WaitUntil([&] { return gui::OpenMenuOf(inspector, 0) == 0; }); };

	// F10 opens File; Down goes over the disabled items to About.
	ASSERT_EQ(gui::AboutFromTheKeyboard(inspector, window, "skevo-keyboard-file-menu"), "");

	// Right to Edit; Escape closes it and leaves its title selected, a
	// second Escape the bar.
	std::string before = gui::Screenshot(window, "skevo-keyboard-bar");
	gui::PressKeys("F10 Right");
	EXPECT_NE(gui::OpenMenuOf(inspector), 0u) << "no Edit menu";
	gui::PressKeys("Escape");
	EXPECT_TRUE(noMenu());
	std::string titles = gui::Screenshot(window, "skevo-keyboard-edit-title");
	EXPECT_NE(gui::RegionDigest(titles, 30, 0, 40, 19), gui::RegionDigest(before, 30, 0, 40, 19))
		<< "the Edit title is not selected: " << titles;
	gui::PressKeys("Escape");
	std::string after = gui::Screenshot(window, "skevo-keyboard-bar-after");
	EXPECT_EQ(gui::RegionDigest(after, 30, 0, 40, 19), gui::RegionDigest(before, 30, 0, 40, 19));

	// Tab reaches the pop-up first; Space opens it with the marked item
	// over the field; Down and Return choose "Deskbar".
	gui::PressKeys("Tab space");
	uint32 menu = gui::OpenMenuOf(inspector);
	ASSERT_NE(menu, 0u) << "the pop-up did not open from the keyboard";
	gui::Screenshot(0, "skevo-keyboard-pop-up");
	gui::Geometry inspectorGeometry = {}, menuGeometry = {};
	ASSERT_TRUE(gui::GetGeometry(window, &inspectorGeometry));
	ASSERT_TRUE(gui::GetGeometry(menu, &menuGeometry));
	int fieldY = inspectorGeometry.y + kPopUpY;
	EXPECT_LE(menuGeometry.y, fieldY);
	EXPECT_GE(menuGeometry.y + 4 + kPopUpItem, fieldY) << "the marked item is not over the field";
	gui::PressKeys("Down Return");
	EXPECT_TRUE(noMenu());
	ASSERT_TRUE(InspectorListsBecome({"Bar clock", "Calendar", "Notes"})) << "the desk bar's replicants are listed";

	// Tab goes down the window to the replicant list; typing selects.
	auto selectionOf = [](const char* list) {
		BMessage get(B_GET_PROPERTY);
		get.AddSpecifier("Selection");
		return AskInspector(get, list).GetInt32("result", -1);
	};
	auto selection = [&] { return selectionOf("ReplicantList"); };
	gui::PressKeys("Tab");
	// The field's label no longer shows the focus.
	std::string listFocused = gui::Screenshot(window, "skevo-keyboard-list-focused");
	EXPECT_EQ(gui::RegionDigest(listFocused, 12, 30, 70, 22), gui::RegionDigest(before, 12, 30, 70, 22))
		<< "the pop-up's label still shows the focus: " << listFocused;
	gui::Run("xdotool type --delay 100 no");
	EXPECT_TRUE(gui::WaitUntil([&] { return selection() == 2; })) << "typing did not select Notes";
	EXPECT_TRUE(gui::WaitUntil([] { return ButtonEnabled(kSkevo, "DeleteButton") == 1; }));
	gui::PressKeys("Up");
	EXPECT_TRUE(gui::WaitUntil([&] { return selection() == 1; }));
	gui::PressKeys("Home");
	EXPECT_TRUE(gui::WaitUntil([&] { return selection() == 0; }));
	// Held down, the key repeats to the end.
	gui::Run("xdotool keydown Down sleep 1 keyup Down");
	EXPECT_TRUE(gui::WaitUntil([&] { return selection() == 2; })) << "the held key did not repeat";
	gui::Screenshot(window, "skevo-keyboard-lists");

	// On to Delete below, and Space: Notes leaves the desk bar.
	gui::PressKeys("Tab space");
	EXPECT_TRUE(InspectorListsBecome({"Bar clock", "Calendar"})) << "Delete did not remove Notes";
	EXPECT_EQ(test::Names(DeskbarShelf()), (std::vector<std::string>{"Bar clock", "Calendar"}));
	// Delete disabled itself with nothing selected, and handed the focus on
	// past Copy to the library list, where the arrows now go.
	EXPECT_TRUE(gui::WaitUntil([] { return ButtonEnabled(kSkevo, "DeleteButton") == 0; }));
	gui::PressKeys("Down");
	EXPECT_TRUE(gui::WaitUntil([&] { return selectionOf("LibraryList") == 0; }))
		<< "the focus went nowhere when Delete was disabled";

	gui::PressKeys("ctrl+q");
	EXPECT_TRUE(Ended(inspector)) << "Quit did not end the inspector";
}

// With the container running already, the window waits; when the container
// quits, it is launched again and the window shown.
TEST_F(SkevoGuiTest, WithTheContainerRunningTheWindowWaitsForItsQuit)
{
	Start({test::BinFolder() + "/Holdra"});
	ASSERT_NE(gui::FindWindowByTitle("Holdra", kTimeout), 0u);
	ASSERT_TRUE(gui::WaitUntil([] { return ContainerShelf().IsValid(); }, kTimeout));
	pid_t inspector = Start({test::BinFolder() + "/Skevo"});
	EXPECT_TRUE(gui::WaitUntil([] { return ButtonEnabled(kHoldra, "TestButton") == 1; }, kTimeout))
		<< "the container saw the inspector start";
	EXPECT_EQ(gui::FindWindowByTitle("Skevo", 1500000), 0u) << "shown while the container runs";

	ASSERT_EQ(BMessenger(kHoldra).SendMessage(B_QUIT_REQUESTED), B_OK);
	uint32 window = gui::FindWindowByTitle("Skevo", kTimeout);
	EXPECT_NE(window, 0u) << "not shown when the container quit";
	EXPECT_TRUE(gui::WaitUntil([] { return ContainerShelf().IsValid(); }, kTimeout)) << "not launched again";
	EXPECT_EQ(CountRunning(kHoldra), 1);
	gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers ctrl+q");
	EXPECT_TRUE(Ended(inspector));
}

// A container that quits comes back, and the inspector looks into its
// window again, whatever it was looking at.
TEST_F(SkevoGuiTest, AContainerThatQuitsIsTargetedAgain)
{
	StartDeskbar();
	StoreInspectorTarget(19);
	pid_t inspector = Start({test::BinFolder() + "/Skevo"});
	uint32 window = gui::FindWindowByTitle("Skevo", kTimeout);
	ASSERT_NE(window, 0u);
	ASSERT_TRUE(gui::WaitUntil([] { return ContainerShelf().IsValid(); }, kTimeout));
	ASSERT_TRUE(InspectorListsBecome({"Bar clock"}));
	ASSERT_EQ(test::Create(ContainerShelf(), test::PlainArchive("Kept"), BPoint(10, 15)), B_OK);

	// "Test Replicants", by message as the button sends it.
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Messenger");
	request.AddSpecifier("Window", int32(0));
	BMessenger containerWindow;
	ASSERT_EQ(test::Send(BMessenger(kHoldra), request).FindMessenger("result", &containerWindow), B_OK);
	team_id first = containerWindow.Team();
	ASSERT_EQ(containerWindow.SendMessage(73), B_OK);
	EXPECT_TRUE(
		gui::WaitUntil([&] { return ContainerShelf().IsValid() && ContainerShelf().Team() != first; }, kTimeout))
		<< "the container did not come back";
	EXPECT_TRUE(InspectorListsBecome({"Kept"})) << "the inspector did not look into the container again";
	gui::Screenshot(0, "skevo-container-back");
	gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers ctrl+q");
	EXPECT_TRUE(Ended(inspector));
}

// Where the container cannot be started, the window is shown all the same,
// and each later notice tries again and targets the container's window.
TEST_F(SkevoGuiTest, AContainerThatCannotStartStillShowsTheWindow)
{
	StartDeskbar();
	StoreInspectorTarget(19);
	std::string alone = std::string(getenv("HOME")) + "/alone";
	std::filesystem::create_directories(alone);
	std::filesystem::copy_file(test::BinFolder() + "/Skevo", alone + "/Skevo");
	ASSERT_EQ(chmod((alone + "/Skevo").c_str(), 0755), 0);
	pid_t inspector = Start({alone + "/Skevo"});
	uint32 window = gui::FindWindowByTitle("Skevo", kTimeout);
	ASSERT_NE(window, 0u) << "not shown without a container";
	ASSERT_TRUE(InspectorListsBecome({"Bar clock"}));
	EXPECT_EQ(CountRunning(kHoldra), 0);

	pid_t stranger = Start({test::BinFolder() + "/AppStandIn", kStranger});
	ASSERT_TRUE(gui::WaitUntil([] { return CountRunning(kStranger) == 1; }));
	kill(stranger, SIGTERM);
	EXPECT_TRUE(InspectorListsBecome({})) << "the notice did not target the container's window";
	EXPECT_EQ(CountRunning(kHoldra), 0);
	EXPECT_EQ(waitpid(inspector, NULL, WNOHANG), 0) << "the inspector ended";
	gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers ctrl+q");
	EXPECT_TRUE(Ended(inspector));
}

} // namespace
