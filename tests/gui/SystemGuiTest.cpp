// The whole system on a desktop, as a person uses it: the inspector keeps
// the container running through every way a container run ends, and the
// container's store carries its replicants from one run to the next.

#include "Programs.h"

#include <View.h>

#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace programs;

namespace {

// The container window's buttons, in its content: "MainView" starts 20
// down; "TestButton" (260, 226)-(360, 256) and "RemoveButton" (15, 229)-(247,
// 253) in it. The drop zone's left top: (11, 33).
const int kTestX = 310, kTestY = 261;
const int kRemoveX = 131, kRemoveY = 261;
const BPoint kDropZoneOrigin(11, 33);
const BPoint kClockPlace(40, 30);

BMessage ClockArchive()
{
	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", "DemoClock");
	archive.AddString("_name", "Clock");
	archive.AddRect("_frame", BRect(0, 0, 119, 49));
	archive.AddInt32("_flags", int32(B_WILL_DRAW));
	archive.AddString("add_on", "application/x-vnd.tamo-DemoReplicants");
	return archive;
}

std::string StorePath()
{
	return SettingsPath("Holdra/Holdra_data");
}

off_t StoreSize()
{
	struct stat info;
	return stat(StorePath().c_str(), &info) == 0 ? info.st_size : -1;
}

class SystemGuiTest : public ProgramsTest {
protected:
	// The container's team and window once a new one runs.
	bool WaitForContainer(team_id other, team_id* team, uint32* window)
	{
		bool up = gui::WaitUntil(
			[&] {
				BMessenger shelf = ContainerShelf();
				*team = shelf.IsValid() ? shelf.Team() : -1;
				return *team >= 0 && *team != other;
			},
			kTimeout);
		*window = up ? gui::FindWindowByTitle("Holdra", kTimeout) : 0;
		return up && *window != 0;
	}

	// The clock on the container's drop zone ticks: its face changes.
	void ExpectClockTicking(uint32 window, const char* name)
	{
		int x = int(kDropZoneOrigin.x + kClockPlace.x);
		int y = int(kDropZoneOrigin.y + kClockPlace.y);
		std::string before = gui::Screenshot(window, std::string(name) + "-before");
		std::string first = gui::RegionDigest(before, x, y, 120, 50);
		gui::Run("sleep 1.2");
		std::string after = gui::Screenshot(window, name);
		EXPECT_NE(gui::RegionDigest(after, x, y, 120, 50), first) << "the clock does not tick: " << after;
		EXPECT_LT(gui::DarkestIn(after, x, y, 120, 50), 40) << "no clock face: " << after;
	}
};

// "Test Replicants" ends the container's run keeping the clock; the
// inspector launches it again, it restores the clock, and the inspector
// lists it. "Remove all ..." brings it back empty with a store of zero
// length; a container killed comes back with what its store held; the
// inspector quitting takes the container with it, keeping its store.
TEST_F(SystemGuiTest, TheInspectorKeepsTheContainerThroughEveryEnd)
{
	pid_t inspector = Start({test::BinFolder() + "/Skevo"});
	uint32 inspectorWindow = gui::FindWindowByTitle("Skevo", kTimeout);
	ASSERT_NE(inspectorWindow, 0u);
	team_id team = -1;
	uint32 window = 0;
	ASSERT_TRUE(WaitForContainer(-1, &team, &window));
	gui::Run("xdotool windowmove --sync " + std::to_string(inspectorWindow) + " 20 40");
	gui::Run("xdotool windowmove --sync " + std::to_string(window) + " 480 300");
	ASSERT_EQ(test::Create(ContainerShelf(), ClockArchive(), kClockPlace), B_OK);
	ASSERT_TRUE(InspectorListsBecome({"Clock"}));

	// The test cycle, by the button.
	ASSERT_TRUE(gui::ClickAt(window, kTestX, kTestY));
	team_id first = team;
	ASSERT_TRUE(WaitForContainer(first, &team, &window)) << "the container did not come back";
	EXPECT_EQ(test::Names(ContainerShelf()), std::vector<std::string>{"Clock"});
	ExpectClockTicking(window, "system-clock-restored");
	EXPECT_TRUE(InspectorListsBecome({"Clock"})) << "the inspector does not list the restored clock";
	gui::Screenshot(0, "system-after-test-cycle");

	// Remove all: back empty, the store still there with nothing in it.
	ASSERT_TRUE(gui::ClickAt(window, kRemoveX, kRemoveY));
	first = team;
	ASSERT_TRUE(WaitForContainer(first, &team, &window));
	EXPECT_TRUE(test::Ids(ContainerShelf()).empty());
	EXPECT_EQ(StoreSize(), 0);
	EXPECT_TRUE(InspectorListsBecome({}));

	// Killed: back with what the store held at the last clean end.
	ASSERT_EQ(test::Create(ContainerShelf(), test::PlainArchive("Kept"), BPoint(10, 15)), B_OK);
	ASSERT_TRUE(gui::ClickAt(window, kTestX, kTestY));
	first = team;
	ASSERT_TRUE(WaitForContainer(first, &team, &window));
	ASSERT_EQ(test::Create(ContainerShelf(), test::PlainArchive("Lost"), BPoint(10, 55)), B_OK);
	kill(team, SIGKILL);
	first = team;
	ASSERT_TRUE(WaitForContainer(first, &team, &window)) << "a killed container did not come back";
	EXPECT_EQ(test::Names(ContainerShelf()), std::vector<std::string>{"Kept"});
	EXPECT_TRUE(InspectorListsBecome({"Kept"}));

	// The inspector quits; the container follows, keeping its store.
	gui::Run("xdotool windowactivate --sync " + std::to_string(inspectorWindow) + " key --clearmodifiers ctrl+q");
	EXPECT_TRUE(Ended(inspector));
	EXPECT_TRUE(gui::WaitUntil([] { return CountRunning(kHoldra) == 0; }, kTimeout));
	EXPECT_GT(StoreSize(), 0);
	std::ifstream store(StorePath(), std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(store)), std::istreambuf_iterator<char>());
	EXPECT_NE(bytes.find("Kept"), std::string::npos);
}

} // namespace
