// The desk bar and the desktop as programs: started as a user starts them
// (on the offscreen display back end, so no X server is needed), scripted as
// the inspector scripts them, started twice, and quit.

#include <AppDefs.h>
#include <FindDirectory.h>
#include <List.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <Roster.h>
#include <image.h>

#include "PeerProcess.h"
#include "ShelfClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

using test::ByID;
using test::Create;
using test::Ids;
using test::Names;
using test::PlainArchive;
using test::Send;
using test::WaitFor;

namespace {

constexpr bigtime_t kStartTimeout = 10000000;
const char* const kDemoLibrary = "libdemo_replicants.so";
const char* const kDemoSignature = "application/x-vnd.tamo-DemoReplicants";

// A peer as the inspector knows it, and what its first run holds.
struct Peer {
	const char* program;
	const char* signature;
	const char* window;
	const char* view;
	// Its store, under the settings folder.
	const char* store;
	const char* firstReplicant;
	// Where a replicant created at (10, 15) stands: there, or the first
	// place of the desk bar's row.
	BPoint created;
};

// Names the case in the test's output.
void PrintTo(const Peer& peer, std::ostream* stream)
{
	*stream << peer.program;
}

const Peer kPeers[] = {
	{"Tray", "application/x-vnd.Be-TSKB", "Deskbar", "Status", "Tray/Tray_data", "DemoClock", BPoint(4, 4)},
	{"Desktop", "application/x-vnd.Be-TRAK", "/boot/home/Desktop", "PoseView", "Desktop/Desktop_data", "DemoNote",
		BPoint(10, 15)},
};

std::string SettingsPath(const char* relative)
{
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path, true);
	path.Append(relative);
	return path.Path();
}

off_t FileSize(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Whether the team has loaded the demo replicants' code.
bool HasDemoLibrary(team_id team)
{
	int32 cookie = 0;
	image_info info;
	while (get_next_image_info(team, &cookie, &info) == B_OK) {
		const char* slash = strrchr(info.name, '/');
		if (strcmp(slash != NULL ? slash + 1 : info.name, kDemoLibrary) == 0)
			return true;
	}
	return false;
}

// One run of a peer program.
class PeerRun {
public:
	explicit PeerRun(const Peer& peer) : fPeer(peer), fProcess(peer.program) {}

	team_id Team() const { return fProcess.Team(); }
	BMessenger Application() const { return BMessenger(fPeer.signature, Team()); }
	// As the inspector asks: by the window's name.
	BMessenger Shelf() const { return test::ShelfMessenger(Application(), fPeer.view, fPeer.window); }

	bool WaitUntilUp()
	{
		return WaitFor([this] { return Shelf().IsValid(); });
	}

	// Ended by itself, with exit status 0.
	bool EndsCleanly(bigtime_t timeout = kStartTimeout) { return fProcess.EndsCleanly(timeout); }

	void Quit()
	{
		ASSERT_EQ(Application().SendMessage(B_QUIT_REQUESTED), B_OK);
		EXPECT_TRUE(EndsCleanly());
	}

	void Kill() { fProcess.Kill(); }

private:
	const Peer& fPeer;
	test::PeerProcess fProcess;
};

class PeersTest : public testing::TestWithParam<Peer> {
protected:
	// Each test starts as a first run.
	void SetUp() override
	{
		setenv("REPLICANTS_DISPLAY", "offscreen", 1);
		std::filesystem::remove_all(std::filesystem::path(SettingsPath(GetParam().store)).parent_path());
	}

	std::string StorePath() const { return SettingsPath(GetParam().store); }

	// What a new run restores; a demo replicant among it comes alive, with
	// its code loaded.
	std::vector<std::string> StoredNames()
	{
		PeerRun run(GetParam());
		EXPECT_TRUE(run.WaitUntilUp());
		std::vector<std::string> names = Names(run.Shelf());
		bool demo = std::find(names.begin(), names.end(), GetParam().firstReplicant) != names.end();
		EXPECT_EQ(HasDemoLibrary(run.Team()), demo);
		run.Quit();
		return names;
	}
};

// The first run holds the demo replicant, alive: its code is loaded and the
// inspector's every request works on it: its id, name and archive, delete
// and create again from that archive where the inspector would put it.
TEST_P(PeersTest, TheFirstRunHoldsTheLiveDemoReplicantAndAnswersTheInspector)
{
	const Peer& peer = GetParam();
	ASSERT_EQ(FileSize(StorePath()), -1);
	PeerRun run(peer);
	ASSERT_TRUE(run.WaitUntilUp());
	BMessenger shelf = run.Shelf();
	EXPECT_EQ(shelf.Team(), run.Team());
	ASSERT_EQ(Names(shelf), std::vector<std::string>{peer.firstReplicant});
	EXPECT_TRUE(HasDemoLibrary(run.Team()));

	std::vector<int32> ids = Ids(shelf);
	ASSERT_EQ(ids.size(), 1u);
	BMessage reply = Send(shelf, ByID(B_GET_PROPERTY, NULL, ids[0]));
	ASSERT_EQ(reply.GetInt32("error", -1), B_OK);
	BMessage archive;
	ASSERT_EQ(reply.FindMessage("result", &archive), B_OK);
	EXPECT_STREQ(archive.GetString("class", ""), peer.firstReplicant);
	EXPECT_STREQ(archive.GetString("add_on", ""), kDemoSignature);
	// Its handle is part of it.
	BMessage handle;
	ASSERT_EQ(archive.FindMessage("_views", &handle), B_OK);
	EXPECT_STREQ(handle.GetString("class", ""), "BDragger");

	EXPECT_EQ(Send(shelf, ByID(B_DELETE_PROPERTY, NULL, ids[0])).GetInt32("error", -1), B_OK);
	EXPECT_TRUE(Names(shelf).empty());
	EXPECT_NE(Send(shelf, ByID(B_GET_PROPERTY, "Name", ids[0])).GetInt32("error", B_OK), B_OK);

	ASSERT_EQ(Create(shelf, archive, BPoint(10, 15)), B_OK);
	EXPECT_EQ(Names(shelf), std::vector<std::string>{peer.firstReplicant});
	std::vector<int32> again = Ids(shelf);
	ASSERT_EQ(again.size(), 1u);
	EXPECT_NE(again[0], ids[0]);
	BMessage moved;
	ASSERT_EQ(Send(shelf, ByID(B_GET_PROPERTY, NULL, again[0])).FindMessage("result", &moved), B_OK);
	EXPECT_EQ(moved.GetRect("_frame", BRect()).LeftTop(), peer.created);
	run.Quit();
}

// B_QUIT_REQUESTED ends the peer cleanly with its store written; a later
// run restores what the store held, and a store emptied of replicants
// stays empty: the demo replicant comes only with a first run.
TEST_P(PeersTest, AQuitWritesTheStoreThatTheNextRunRestores)
{
	const Peer& peer = GetParam();
	const struct {
		const char* name;
		bool deleteFirst;
		std::vector<const char*> added;
		std::vector<std::string> restored;
	} cases[] = {
		{"kept and added", false, {"Added"}, {peer.firstReplicant, "Added"}},
		{"replaced", true, {"Added", "Another"}, {"Added", "Another"}},
		{"emptied", true, {}, {}},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		std::filesystem::remove_all(std::filesystem::path(StorePath()).parent_path());
		{
			PeerRun run(peer);
			ASSERT_TRUE(run.WaitUntilUp());
			BMessenger shelf = run.Shelf();
			if (testCase.deleteFirst) {
				ASSERT_EQ(Send(shelf, ByID(B_DELETE_PROPERTY, NULL, Ids(shelf).at(0))).GetInt32("error", -1), B_OK);
			}
			float y = 60;
			for (const char* name : testCase.added) {
				ASSERT_EQ(Create(shelf, PlainArchive(name), BPoint(10, y)), B_OK);
				y += 20;
			}
			run.Quit();
		}
		EXPECT_GT(FileSize(StorePath()), 0);
		EXPECT_EQ(StoredNames(), testCase.restored);
		// Restored and quit again, it keeps the same.
		EXPECT_EQ(StoredNames(), testCase.restored);
	}
}

// Before, SIGTERM lost the run's changes, and ended at once on a first run
// left an empty store that was never seeded again. Now SIGTERM quits as the
// user does, kill -9 loses at most the last second, and the demo replicant
// is in the store from the first moment of a first run.
TEST_P(PeersTest, ASignalOrAKillKeepsWhatTheStoreHeld)
{
	const Peer& peer = GetParam();
	const struct {
		const char* name;
		bool added;
		int signal;
		bigtime_t wait;
		std::vector<std::string> restored;
	} cases[] = {
		{"SIGTERM", true, SIGTERM, 0, {peer.firstReplicant, "Added"}},
		{"kill -9 a second and a half later", true, SIGKILL, 1500000, {peer.firstReplicant, "Added"}},
		{"kill -9 at once on a first run", false, SIGKILL, 0, {peer.firstReplicant}},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		std::filesystem::remove_all(std::filesystem::path(StorePath()).parent_path());
		{
			PeerRun run(peer);
			ASSERT_TRUE(run.WaitUntilUp());
			if (testCase.added) {
				ASSERT_EQ(Create(run.Shelf(), PlainArchive("Added"), BPoint(10, 60)), B_OK);
			}
			snooze(testCase.wait);
			if (testCase.signal == SIGKILL) {
				run.Kill();
			} else {
				ASSERT_EQ(kill(run.Team(), testCase.signal), 0);
				EXPECT_TRUE(run.EndsCleanly(5000000));
			}
		}
		EXPECT_EQ(StoredNames(), testCase.restored);
	}
}

// A second start finds the peer running: it hands over and ends, and the
// first goes on as the only one.
TEST_P(PeersTest, ASecondStartMakesNoSecondInstance)
{
	const Peer& peer = GetParam();
	PeerRun first(peer);
	ASSERT_TRUE(first.WaitUntilUp());
	{
		PeerRun second(peer);
		EXPECT_TRUE(second.EndsCleanly());
	}
	BList teams;
	be_roster->GetAppList(peer.signature, &teams);
	ASSERT_EQ(teams.CountItems(), 1);
	EXPECT_EQ(team_id(reinterpret_cast<intptr_t>(teams.ItemAt(0))), first.Team());
	EXPECT_EQ(first.Shelf().Team(), first.Team());
	EXPECT_EQ(Names(first.Shelf()), std::vector<std::string>{peer.firstReplicant});
	first.Quit();
}

INSTANTIATE_TEST_SUITE_P(Peers, PeersTest, testing::ValuesIn(kPeers),
	[](const testing::TestParamInfo<Peer>& test) { return std::string(test.param.program); });

} // namespace
