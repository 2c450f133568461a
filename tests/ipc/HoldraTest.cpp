// The container as a program: started as a user starts it (on the offscreen
// display back end, so no X server is needed), scripted as the inspector
// scripts it, and ended every way a run ends. The inspector is stood in for
// by a small application that registers under its signature at run time.

#include <AppDefs.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <Roster.h>
#include <View.h>

#include "PeerProcess.h"
#include "ShelfClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using test::Create;
using test::Names;
using test::PlainArchive;
using test::Send;
using test::WaitFor;
using test::ZombieArchive;

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
const char* const kSkevo = "application/x-vnd.tamo-Skevo";
const char* const kStranger = "application/x-vnd.test-stranger";
constexpr bigtime_t kStartTimeout = 10000000;

// The window's command codes, as its layout sends them.
constexpr uint32 CMD_REMOVE_ALL = 12;
constexpr uint32 CMD_TEST_REPLICANTS = 73;

std::string SettingsPath(const char* relative)
{
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path, true);
	path.Append(relative);
	return path.Path();
}

std::string StorePath()
{
	return SettingsPath("Holdra/Holdra_data");
}

bool Exists(const std::string& path, off_t* size = NULL)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return false;
	if (size != NULL)
		*size = info.st_size;
	return true;
}

std::string ReadBytes(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
	std::ofstream file(path, std::ios::binary | std::ios::trunc);
	file.write(bytes.data(), std::streamsize(bytes.size()));
}

// What the scripting tool prints for one command, with its status; the
// words are split at spaces.
std::string Script(const std::string& command, int* status = NULL)
{
	std::vector<std::string> words = {"-t", "5"};
	size_t at = 0;
	while (at < command.size()) {
		size_t end = std::min(command.find(' ', at), command.size());
		if (end > at)
			words.push_back(command.substr(at, end - at));
		at = end + 1;
	}
	test::PeerProcess tool("scripting", words);
	std::string output;
	for (std::string line = tool.ReadLine(kStartTimeout); !line.empty(); line = tool.ReadLine(kStartTimeout))
		output += (output.empty() ? "" : "\n") + line;
	int result = -1;
	tool.WaitForExit(kStartTimeout, &result);
	if (status != NULL)
		*status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
	return output;
}

// One run of the real program.
class Container {
public:
	Container() : fProcess("Holdra") {}

	team_id Team() const { return fProcess.Team(); }
	BMessenger Application() const { return BMessenger(kHoldra, Team()); }
	BMessenger Shelf() const { return test::ShelfMessenger(Application(), "ContainerView"); }

	// Until its shelf answers.
	bool WaitUntilUp()
	{
		return WaitFor([this] { return Shelf().IsValid(); });
	}

	// A bare command to its window, as a button or menu item sends it.
	void Command(uint32 what)
	{
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("Messenger");
		request.AddSpecifier("Window", int32(0));
		BMessenger window;
		ASSERT_EQ(Send(Application(), request).FindMessenger("result", &window), B_OK);
		ASSERT_EQ(window.SendMessage(what), B_OK);
	}

	// -1 when the button cannot be asked.
	int ButtonEnabled(const char* name)
	{
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("Enabled");
		request.AddSpecifier("View", name);
		request.AddSpecifier("Window", int32(0));
		BMessage reply;
		if (Application().SendMessage(&request, &reply, kStartTimeout, kStartTimeout) != B_OK)
			return -1;
		bool enabled;
		return reply.FindBool("result", &enabled) == B_OK ? enabled : -1;
	}

	bool ButtonsBecome(bool enabled)
	{
		return WaitFor([&] {
			return ButtonEnabled("TestButton") == int(enabled) && ButtonEnabled("RemoveButton") == int(enabled);
		});
	}

	// Ended by itself, with exit status 0.
	bool EndsCleanly() { return fProcess.EndsCleanly(kStartTimeout); }

	void Quit()
	{
		ASSERT_EQ(Application().SendMessage(B_QUIT_REQUESTED), B_OK);
		EXPECT_TRUE(EndsCleanly());
	}

	void Kill() { fProcess.Kill(); }

private:
	test::PeerProcess fProcess;
};

// An application under a signature, started and stopped by the test.
class StandIn {
public:
	explicit StandIn(const char* signature) : fProcess("AppStandIn", {signature})
	{
		EXPECT_EQ(fProcess.ReadLine(kStartTimeout), "ready") << signature;
	}

	void Quit()
	{
		kill(fProcess.Team(), SIGTERM);
		EXPECT_TRUE(fProcess.WaitForExit(kStartTimeout));
	}

private:
	test::PeerProcess fProcess;
};

class HoldraTest : public testing::Test {
protected:
	// Each test starts as a first run.
	void SetUp() override
	{
		setenv("REPLICANTS_DISPLAY", "offscreen", 1);
		std::filesystem::remove_all(SettingsPath("Holdra"));
	}

	// A store that holds these replicants, written by a clean run.
	void StoreWith(const std::vector<BMessage>& archives)
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		BMessenger shelf = container.Shelf();
		float y = 15;
		for (const BMessage& archive : archives) {
			ASSERT_EQ(Create(shelf, archive, BPoint(10, y)), B_OK);
			y += 40;
		}
		container.Quit();
	}

	std::vector<std::string> StoredNames()
	{
		Container container;
		EXPECT_TRUE(container.WaitUntilUp());
		std::vector<std::string> names = Names(container.Shelf());
		container.Quit();
		return names;
	}
};

TEST_F(HoldraTest, FirstRunMakesAnEmptyStoreAndKeepsTheFrame)
{
	ASSERT_FALSE(Exists(SettingsPath("Holdra")));
	// Under the loosest umask the modes are the program's own: a folder,
	// and a data file nobody executes.
	mode_t umaskBefore = umask(0);
	Container container;
	umask(umaskBefore);
	ASSERT_TRUE(container.WaitUntilUp());
	off_t size = -1;
	EXPECT_TRUE(Exists(StorePath(), &size));
	EXPECT_EQ(size, 0);
	struct stat info;
	ASSERT_EQ(stat(StorePath().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0666u);
	ASSERT_EQ(stat(SettingsPath("Holdra").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0777u);
	EXPECT_TRUE(Names(container.Shelf()).empty());
	// Without the inspector the buttons are off.
	EXPECT_TRUE(container.ButtonsBecome(false));
	container.Quit();

	BMessage settings;
	std::string bytes = ReadBytes(SettingsPath("Holdra/preferences"));
	ASSERT_EQ(settings.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
	EXPECT_EQ(settings.FindRect("WindowFrame"), BRect(457, 288, 837, 568));
	EXPECT_TRUE(StoredNames().empty());
}

// "Test Replicants" keeps them for the next start; "Remove all Replicants
// and Backing Store  File" empties the store, which stays.
TEST_F(HoldraTest, TheButtonsEndTheRunKeepingOrEmptyingTheStore)
{
	StandIn inspector(kSkevo);
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		EXPECT_TRUE(container.ButtonsBecome(true));
		ASSERT_EQ(Create(container.Shelf(), PlainArchive("One"), BPoint(10, 15)), B_OK);
		ASSERT_EQ(Create(container.Shelf(), ZombieArchive("Ghost"), BPoint(10, 55)), B_OK);
		container.Command(CMD_TEST_REPLICANTS);
		EXPECT_TRUE(container.EndsCleanly());
	}
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		EXPECT_EQ(Names(container.Shelf()), (std::vector<std::string>{"One", "Ghost"}));
		container.Command(CMD_REMOVE_ALL);
		EXPECT_TRUE(container.EndsCleanly());
	}
	off_t size = -1;
	EXPECT_TRUE(Exists(StorePath(), &size));
	EXPECT_EQ(size, 0);
	EXPECT_TRUE(StoredNames().empty());
	inspector.Quit();
}

// What the flags sent before the quit leave in the store.
TEST_F(HoldraTest, TheFlagsDecideWhatTheStoreKeeps)
{
	auto flag = [](uint32 what, const char* name, bool value) {
		BMessage message(what);
		message.AddBool(name, value);
		return message;
	};
	const BMessage remove = flag('clfM', "Remove", true);
	const BMessage keep = flag('clfM', "Remove", false);
	const BMessage test = flag('terM', "Test", true);
	const struct {
		const char* name;
		std::vector<BMessage> flags;
		bool strangerQuits;
		bool kept;
	} cases[] = {
		{"no flag", {}, false, true},
		{"remove", {remove}, false, false},
		{"test", {test}, false, true},
		{"remove and test", {remove, test}, false, true},
		{"remove, then remove false", {remove, keep}, false, true},
		{"remove and test, then another application quits", {remove, test}, true, false},
	};

	StandIn inspector(kSkevo);
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		std::filesystem::remove_all(SettingsPath("Holdra"));
		StoreWith({PlainArchive("Kept")});
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		for (const BMessage& message : testCase.flags)
			ASSERT_EQ(container.Application().SendMessage(const_cast<BMessage*>(&message)), B_OK);
		if (testCase.strangerQuits) {
			// Its quit notice reaches the container before the quit does.
			StandIn stranger(kStranger);
			stranger.Quit();
			EXPECT_TRUE(WaitFor([] { return !be_roster->IsRunning(kStranger); }));
			snooze(300000);
		}
		container.Quit();
		off_t size = -1;
		EXPECT_TRUE(Exists(StorePath(), &size));
		EXPECT_EQ(size > 0, testCase.kept);
		// What it holds, read back as the next run reads it.
		EXPECT_EQ(StoredNames(), testCase.kept ? std::vector<std::string>{"Kept"} : std::vector<std::string>{});
	}
	inspector.Quit();
}

// The buttons follow the inspector; once it is gone the container follows
// it, keeping its store.
TEST_F(HoldraTest, TheContainerFollowsTheInspector)
{
	Container container;
	ASSERT_TRUE(container.WaitUntilUp());
	EXPECT_TRUE(container.ButtonsBecome(false));
	StandIn inspector(kSkevo);
	EXPECT_TRUE(container.ButtonsBecome(true));
	ASSERT_EQ(Create(container.Shelf(), PlainArchive("Stays"), BPoint(10, 15)), B_OK);
	// Another application quitting while the inspector runs changes nothing.
	StandIn stranger(kStranger);
	stranger.Quit();
	EXPECT_TRUE(container.ButtonsBecome(true));
	inspector.Quit();
	EXPECT_TRUE(container.EndsCleanly());
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Stays"}));
}

// Started without the inspector, the first application that quits anywhere
// ends the container.
TEST_F(HoldraTest, WithoutTheInspectorAnyQuitEndsTheContainer)
{
	Container container;
	ASSERT_TRUE(container.WaitUntilUp());
	ASSERT_EQ(Create(container.Shelf(), PlainArchive("Stays"), BPoint(10, 15)), B_OK);
	StandIn stranger(kStranger);
	stranger.Quit();
	EXPECT_TRUE(container.EndsCleanly());
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Stays"}));
}

// kill -9 leaves the store as the last clean exit wrote it.
TEST_F(HoldraTest, AKilledRunLeavesTheStoreAsTheLastCleanExitWroteIt)
{
	StandIn inspector(kSkevo);
	StoreWith({PlainArchive("Saved")});
	std::string saved = ReadBytes(StorePath());
	ASSERT_FALSE(saved.empty());
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		ASSERT_EQ(Create(container.Shelf(), PlainArchive("Lost"), BPoint(10, 55)), B_OK);
		container.Kill();
	}
	EXPECT_EQ(ReadBytes(StorePath()), saved);
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Saved"}));
	inspector.Quit();
}

// A damaged store starts an empty shelf; what could not be read is written
// back, and so is a zombie.
TEST_F(HoldraTest, ADamagedStoreKeepsWhatItCouldNotRead)
{
	StandIn inspector(kSkevo);
	ASSERT_EQ(mkdir(SettingsPath("Holdra").c_str(), 0700), 0);
	std::string damage = "not an archive at all, but bytes the user may still want";
	WriteBytes(StorePath(), damage);
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		EXPECT_TRUE(Names(container.Shelf()).empty());
		ASSERT_EQ(Create(container.Shelf(), ZombieArchive("Ghost"), BPoint(10, 15)), B_OK);
		container.Quit();
	}
	EXPECT_NE(ReadBytes(StorePath()).find(damage), std::string::npos);
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Ghost"}));
	EXPECT_NE(ReadBytes(StorePath()).find(damage), std::string::npos);
	inspector.Quit();
}

// Where the store cannot be made, the shelf lives in memory and the run
// still ends normally.
TEST_F(HoldraTest, WithoutAStoreTheShelfLivesInMemory)
{
	StandIn inspector(kSkevo);
	WriteBytes(SettingsPath("Holdra"), "a file where the folder should be");
	Container container;
	ASSERT_TRUE(container.WaitUntilUp());
	ASSERT_EQ(Create(container.Shelf(), PlainArchive("Fleeting"), BPoint(10, 15)), B_OK);
	EXPECT_EQ(Names(container.Shelf()), (std::vector<std::string>{"Fleeting"}));
	container.Command(CMD_TEST_REPLICANTS);
	EXPECT_TRUE(container.EndsCleanly());
	EXPECT_EQ(ReadBytes(SettingsPath("Holdra")), "a file where the folder should be");
	inspector.Quit();
}

// Two instances each work; the one that quits last decides what the next
// start restores.
TEST_F(HoldraTest, TheLastOfTwoInstancesToQuitDecides)
{
	StandIn inspector(kSkevo);
	Container first;
	ASSERT_TRUE(first.WaitUntilUp());
	Container second;
	ASSERT_TRUE(second.WaitUntilUp());
	ASSERT_NE(first.Shelf().Team(), second.Shelf().Team());
	ASSERT_EQ(Create(first.Shelf(), PlainArchive("First"), BPoint(10, 15)), B_OK);
	ASSERT_EQ(Create(second.Shelf(), PlainArchive("Second"), BPoint(10, 15)), B_OK);
	ASSERT_EQ(Create(second.Shelf(), PlainArchive("Third"), BPoint(10, 55)), B_OK);
	EXPECT_EQ(Names(first.Shelf()), (std::vector<std::string>{"First"}));
	second.Quit();
	first.Quit();
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"First"}));
	inspector.Quit();
}

// Roster notices that reach the application after its window has gone do
// nothing: the run still ends cleanly.
TEST_F(HoldraTest, NoticesAfterTheWindowIsGoneDoNothing)
{
	StandIn inspector(kSkevo);
	Container container;
	ASSERT_TRUE(container.WaitUntilUp());
	ASSERT_EQ(Create(container.Shelf(), PlainArchive("Kept"), BPoint(10, 15)), B_OK);
	BMessenger application = container.Application();
	// As the close box does: the window quits, then the application does.
	container.Command(B_QUIT_REQUESTED);
	bool delivered = true;
	for (int i = 0; i < 200 && delivered; i++) {
		for (uint32 notice : {B_SOME_APP_LAUNCHED, B_SOME_APP_ACTIVATED, B_SOME_APP_QUIT})
			delivered = delivered && application.SendMessage(notice) == B_OK;
	}
	EXPECT_TRUE(container.EndsCleanly());
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Kept"}));
	inspector.Quit();
}

// The views answer where they stand, and move, resize, hide and show when
// told, reached by index, reverse index or name; the scripting tool shows it.
TEST_F(HoldraTest, ViewsAnswerTheViewSuite)
{
	Container container;
	ASSERT_TRUE(container.WaitUntilUp());
	ASSERT_EQ(Create(container.Shelf(), PlainArchive("One"), BPoint(10, 15)), B_OK);
	ASSERT_EQ(Create(container.Shelf(), PlainArchive("Two"), BPoint(10, 55)), B_OK);
	const std::string zone = " of View ContainerView of Window 0 of " + std::string(kHoldra);
	const struct {
		const char* command;
		const char* value;
		const char* output;
	} cases[] = {
		{"get Frame of View 0", "", "BRect(10, 15, 39, 24)"},
		{"get Frame of View -1", "", "BRect(10, 55, 39, 64)"},
		{"get Frame of View Two", "", "BRect(10, 55, 39, 64)"},
		{"get Hidden of View One", "", "false"},
		{"set Frame of View One", " to BRect(100,120,159,139)", ""},
		{"get Frame of View 0", "", "BRect(100, 120, 159, 139)"},
		{"set Hidden of View 1", " to true", ""},
		{"get Hidden of View Two", "", "true"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.command);
		int status = -1;
		EXPECT_EQ(Script(testCase.command + zone + testCase.value, &status), testCase.output);
		EXPECT_EQ(status, 0);
	}
	int status = -1;
	EXPECT_EQ(Script("get Frame of View 2" + zone, &status), "");
	EXPECT_NE(status, 0) << "no third view";
	std::string suites = Script("getsuites of View ContainerView of Window 0 of " + std::string(kHoldra));
	EXPECT_NE(suites.find("suite/vnd.Be-view"), std::string::npos) << suites;
	EXPECT_NE(suites.find("Frame: get, set with direct"), std::string::npos) << suites;
	// Moved, it is kept where it now stands.
	container.Quit();
	Container again;
	ASSERT_TRUE(again.WaitUntilUp());
	EXPECT_EQ(Script("get Frame of View One" + zone), "BRect(100, 120, 159, 139)");
	again.Quit();
}

// A zombie stands where it was put, its archive as it came, and comes back
// there, also after being moved.
TEST_F(HoldraTest, ZombiesStandWhereTheyWerePut)
{
	const std::string zone = " of View ContainerView of Window 0 of " + std::string(kHoldra);
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		ASSERT_EQ(Create(container.Shelf(), ZombieArchive("Ghost"), BPoint(60, 70)), B_OK);
		ASSERT_EQ(Create(container.Shelf(), ZombieArchive("Moved"), BPoint(60, 120)), B_OK);
		// Its archive's frame, 60 by 30, at the location.
		EXPECT_EQ(Script("get Frame of View 0" + zone), "BRect(60, 70, 179, 99)");
		EXPECT_EQ(Script("get Frame of View 1" + zone), "BRect(60, 120, 179, 149)");
		Script("set Frame of View 1" + zone + " to BRect(200,30,319,59)");
		BMessage archive;
		std::vector<int32> ids = test::Ids(container.Shelf());
		ASSERT_EQ(ids.size(), 2u);
		ASSERT_EQ(
			Send(container.Shelf(), test::ByID(B_GET_PROPERTY, NULL, ids[0])).FindMessage("result", &archive), B_OK);
		EXPECT_TRUE(archive.HasSameData(ZombieArchive("Ghost"))) << "its archive is as it came";
		container.Quit();
	}
	Container container;
	ASSERT_TRUE(container.WaitUntilUp());
	EXPECT_EQ(Names(container.Shelf()), (std::vector<std::string>{"Ghost", "Moved"}));
	EXPECT_EQ(Script("get Frame of View 0" + zone), "BRect(60, 70, 179, 99)");
	EXPECT_EQ(Script("get Frame of View 1" + zone), "BRect(200, 30, 319, 59)");
	container.Quit();
}

// A saved frame on the screen is where the window opens; one that is no
// frame, or puts the title bar off the 1280 by 1024 screen, comes back onto
// it with its size.
TEST_F(HoldraTest, ASavedFrameOffTheScreenComesBackOnIt)
{
	const float nan = std::nanf("");
	const struct {
		const char* name;
		BRect stored;
		BRect opened;
	} cases[] = {
		{"on the screen", BRect(50, 60, 430, 340), BRect(50, 60, 430, 340)},
		{"far up and left", BRect(-5000, -5000, -4620, -4720), BRect(0, 24, 380, 304)},
		{"far down and right", BRect(3000, 3000, 3380, 3280), BRect(899, 743, 1279, 1023)},
		{"title bar above the top", BRect(100, 5, 480, 285), BRect(100, 24, 480, 304)},
		{"no number", BRect(nan, 10, 380, 290), BRect(457, 288, 837, 568)},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		BMessage stored('pref');
		stored.AddRect("WindowFrame", testCase.stored);
		std::filesystem::create_directories(SettingsPath("Holdra"));
		std::vector<char> bytes(size_t(stored.FlattenedSize()));
		stored.Flatten(bytes.data(), ssize_t(bytes.size()));
		WriteBytes(SettingsPath("Holdra/preferences"), std::string(bytes.data(), bytes.size()));
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		container.Quit();
		// Saved again as it stood.
		BMessage settings;
		std::string saved = ReadBytes(SettingsPath("Holdra/preferences"));
		ASSERT_EQ(settings.Unflatten(saved.data(), ssize_t(saved.size())), B_OK);
		EXPECT_EQ(settings.FindRect("WindowFrame"), testCase.opened);
	}
}

} // namespace
