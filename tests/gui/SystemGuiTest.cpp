// The whole system on a desktop, as a person uses it: the inspector keeps
// the container running through every way a container run ends, and the
// container's store carries its replicants from one run to the next.

#include "Programs.h"

#include <View.h>

#include <algorithm>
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
	void ExpectClockTicking(uint32 window, const char* name, BPoint place = kClockPlace)
	{
		int x = int(kDropZoneOrigin.x + place.x);
		int y = int(kDropZoneOrigin.y + place.y);
		std::string after;
		EXPECT_TRUE(gui::RegionChanges(window, x, y, 120, 50, name, &after)) << "the clock does not tick: " << after;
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

// A peer's shelf and how the inspector reaches it.
struct Peer {
	const char* name;
	const char* program;
	const char* signature;
	const char* window;
	const char* view;
	int32 popUpItem;
	const char* replicant;
};

const Peer kPeers[] = {
	{"Deskbar", "Tray", "application/x-vnd.Be-TSKB", "Deskbar", "Status", 1, "DemoClock"},
	{"Desktop", "Desktop", "application/x-vnd.Be-TRAK", "/boot/home/Desktop", "PoseView", 2, "DemoNote"},
};

// Points in the inspector window's content, from its layout.
const int kPopUpX = 146, kPopUpY = 40;
const int kPopUpItem = 18;
const int kFirstReplicantX = 60, kFirstReplicantY = 76;
const int kFirstLibraryX = 60, kFirstLibraryY = 266;
const int kDeleteX = 58, kDeleteY = 214;
const int kCopyX = 180, kCopyY = 214;
const int kUnloadX = 60, kUnloadY = 404;

class PeerRoadGuiTest : public SystemGuiTest, public testing::WithParamInterface<Peer> {
protected:
	BMessenger PeerShelf() const
	{
		return test::ShelfMessenger(BMessenger(GetParam().signature), GetParam().view, GetParam().window);
	}

	// Presses a button of the inspector's window and answers the warning
	// it opens with its default button.
	void PressAndConfirm(pid_t inspector, uint32 window, int x, int y, const char* shot)
	{
		ASSERT_TRUE(gui::ClickAt(window, x, y));
		ASSERT_TRUE(gui::WaitUntil([&] { return gui::WindowsOf(inspector).size() == 2; })) << "no warning";
		gui::Screenshot(0, shot);
		gui::Run("xdotool key Return");
		ASSERT_TRUE(gui::WaitUntil([&] { return gui::WindowsOf(inspector).size() == 1; }));
	}

	// Selects a library as a person does: a click into the list, then the
	// arrow keys.
	void SelectLibrary(uint32 window, const std::string& path)
	{
		std::vector<std::string> libraries = InspectorItems("LibraryList");
		auto found = std::find(libraries.begin(), libraries.end(), path);
		ASSERT_NE(found, libraries.end()) << path;
		int32 wanted = int32(found - libraries.begin());
		BMessage selection(B_GET_PROPERTY);
		selection.AddSpecifier("Selection");
		int32 selected = -1;
		ASSERT_TRUE(gui::ClickAt(window, kFirstLibraryX, kFirstLibraryY));
		ASSERT_TRUE(gui::WaitUntil([&] {
			selected = AskInspector(selection, "LibraryList").GetInt32("result", -1);
			return selected >= 0;
		})) << "the click selected nothing";
		for (int32 i = selected; i < wanted; i++)
			gui::Run("xdotool key Down");
		for (int32 i = selected; i > wanted; i--)
			gui::Run("xdotool key Up");
		ASSERT_TRUE(gui::WaitUntil([&] {
			selected = AskInspector(selection, "LibraryList").GetInt32("result", -1);
			return selected == wanted;
		})) << "selected "
			<< selected << " of " << libraries.size() << ", not " << wanted;
	}
};

// The road of a replicant from a peer's shelf into the container: picked
// in the pop-up, listed with the peer's executable and libraries, copied
// to (10, 15) where it works; its library cannot be unloaded from the peer
// while it lives there and can once it is deleted. From the desk bar, the
// container's test cycle follows: it comes back with the copy restored, and
// the inspector looks into it again.
TEST_P(PeerRoadGuiTest, AReplicantTravelsFromAPeerIntoTheContainer)
{
	const Peer& peer = GetParam();
	std::filesystem::remove_all(SettingsPath(peer.program));
	Start({test::BinFolder() + "/" + peer.program});
	ASSERT_TRUE(gui::WaitUntil([&] { return PeerShelf().IsValid(); }, kTimeout));
	ASSERT_EQ(test::Names(PeerShelf()), std::vector<std::string>{peer.replicant});
	pid_t inspector = Start({test::BinFolder() + "/Skevo"});
	uint32 inspectorWindow = gui::FindWindowByTitle("Skevo", kTimeout);
	ASSERT_NE(inspectorWindow, 0u);
	team_id team = -1;
	uint32 window = 0;
	ASSERT_TRUE(WaitForContainer(-1, &team, &window));
	gui::Run("xdotool windowmove --sync " + std::to_string(inspectorWindow) + " 20 80");
	gui::Run("xdotool windowmove --sync " + std::to_string(window) + " 480 300");
	gui::Run("xdotool windowactivate --sync " + std::to_string(inspectorWindow));

	ASSERT_TRUE(gui::ClickAt(inspectorWindow, kPopUpX, kPopUpY));
	uint32 menu = gui::OpenMenuOf(inspector);
	ASSERT_NE(menu, 0u) << "the pop-up did not open";
	ASSERT_TRUE(gui::ClickAt(menu, 30, 4 + peer.popUpItem * kPopUpItem + kPopUpItem / 2));
	ASSERT_TRUE(InspectorListsBecome({peer.replicant})) << "the peer's replicant is not listed";
	std::vector<std::string> libraries = InspectorItems("LibraryList");
	ASSERT_FALSE(libraries.empty());
	EXPECT_EQ(libraries[0], test::BinFolder() + "/" + peer.program) << "the peer's executable comes first";
	std::string library = test::BinFolder() + "/libdemo_replicants.so";
	EXPECT_NE(std::find(libraries.begin(), libraries.end(), library), libraries.end());

	ASSERT_TRUE(gui::ClickAt(inspectorWindow, kFirstReplicantX, kFirstReplicantY));
	ASSERT_TRUE(gui::WaitUntil([] { return ButtonEnabled(kSkevo, "CopyButton") == 1; }));
	PressAndConfirm(
		inspector, inspectorWindow, kCopyX, kCopyY, (std::string("system-import-from-") + peer.name).c_str());
	ASSERT_TRUE(gui::WaitUntil([] { return test::Ids(ContainerShelf()).size() == 1; })) << "nothing was imported";
	BMessage archive;
	test::Send(ContainerShelf(), test::ByID(B_GET_PROPERTY, NULL, test::Ids(ContainerShelf())[0]))
		.FindMessage("result", &archive);
	EXPECT_STREQ(archive.GetString("class", ""), peer.replicant);
	EXPECT_EQ(archive.FindRect("_frame").LeftTop(), BPoint(10, 15));
	gui::Screenshot(0, std::string("system-copied-from-") + peer.name);

	// Its library is busy in the peer while the replicant lives there.
	SelectLibrary(inspectorWindow, library);
	PressAndConfirm(inspector, inspectorWindow, kUnloadX, kUnloadY, "system-unload-warning");
	gui::Run("sleep 1.5");
	libraries = InspectorItems("LibraryList");
	EXPECT_NE(std::find(libraries.begin(), libraries.end(), library), libraries.end()) << "unloaded while in use";

	ASSERT_TRUE(gui::ClickAt(inspectorWindow, kFirstReplicantX, kFirstReplicantY));
	ASSERT_TRUE(gui::WaitUntil([] { return ButtonEnabled(kSkevo, "DeleteButton") == 1; }));
	ASSERT_TRUE(gui::ClickAt(inspectorWindow, kDeleteX, kDeleteY));
	ASSERT_TRUE(gui::WaitUntil([&] { return test::Ids(PeerShelf()).empty(); })) << "Delete left it on the peer";
	ASSERT_TRUE(InspectorListsBecome({}));
	SelectLibrary(inspectorWindow, library);
	PressAndConfirm(inspector, inspectorWindow, kUnloadX, kUnloadY, "system-unload-again");
	EXPECT_TRUE(gui::WaitUntil([&] {
		std::vector<std::string> now = InspectorItems("LibraryList");
		return !now.empty() && std::find(now.begin(), now.end(), library) == now.end();
	})) << "the library is still listed once unloaded";

	if (std::string(peer.name) == "Deskbar") {
		ExpectClockTicking(window, "system-imported-clock", BPoint(10, 15));
		ASSERT_TRUE(gui::ClickAt(window, kTestX, kTestY));
		team_id first = team;
		ASSERT_TRUE(WaitForContainer(first, &team, &window)) << "the container did not come back";
		ExpectClockTicking(window, "system-imported-clock-restored", BPoint(10, 15));
		EXPECT_TRUE(InspectorListsBecome({peer.replicant})) << "the inspector does not look into the container";
		libraries = InspectorItems("LibraryList");
		ASSERT_FALSE(libraries.empty());
		EXPECT_EQ(libraries[0], test::BinFolder() + "/Holdra");
		gui::Screenshot(0, "system-after-the-road");
	}
	gui::Run("xdotool windowactivate --sync " + std::to_string(inspectorWindow) + " key --clearmodifiers ctrl+q");
	EXPECT_TRUE(Ended(inspector));
	std::ifstream settings(SettingsPath("Skevo/preferences"), std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
	BMessage saved;
	ASSERT_EQ(saved.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
	EXPECT_EQ(saved.GetInt32("TargetShelf", -1), std::string(peer.name) == "Deskbar" ? 17 : 19 + 2);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerRoadGuiTest, testing::ValuesIn(kPeers),
	[](const testing::TestParamInfo<Peer>& test) { return std::string(test.param.name); });

} // namespace
