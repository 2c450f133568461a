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
#include "TestEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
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

// The store a shelf writes, of these archives.
std::string StoreOf(const std::vector<BMessage>& archives)
{
	BMessage store('shlf');
	store.AddInt32("be:format", 1);
	for (const BMessage& archive : archives) {
		std::string flat(size_t(archive.FlattenedSize()), '\0');
		archive.Flatten(flat.data(), ssize_t(flat.size()));
		store.AddData("be:replicant", B_RAW_TYPE, flat.data(), ssize_t(flat.size()), false);
	}
	std::string bytes(size_t(store.FlattenedSize()), '\0');
	store.Flatten(bytes.data(), ssize_t(bytes.size()));
	return bytes;
}

// False when the bytes are no whole store.
bool NamesInStore(const std::string& bytes, std::vector<std::string>* names)
{
	BMessage store;
	if (store.Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK || store.what != 'shlf')
		return false;
	const void* data;
	ssize_t size;
	for (int32 i = 0; store.FindData("be:replicant", B_RAW_TYPE, i, &data, &size) == B_OK; i++) {
		BMessage archive;
		if (archive.Unflatten(static_cast<const char*>(data), size) != B_OK)
			return false;
		names->push_back(archive.GetString("_name", ""));
	}
	return true;
}

// What the program said on its standard error, with a sanitizer's report
// of its end left out.
std::vector<std::string> Said(test::PeerProcess& process)
{
	std::vector<std::string> said;
	for (std::string line; !(line = process.ReadLine(100000)).empty();) {
		if (line.rfind("Holdra: ", 0) == 0 || line.rfind("shelf: ", 0) == 0)
			said.push_back(line);
	}
	return said;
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
	bool EndsCleanly(bigtime_t timeout = kStartTimeout) { return fProcess.EndsCleanly(timeout); }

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

// Before, kill -9 lost everything added since the last clean exit: the
// store is now written within a second of a change.
TEST_F(HoldraTest, AKilledRunKeepsWhatWasAddedASecondBefore)
{
	StandIn inspector(kSkevo);
	StoreWith({PlainArchive("Saved")});
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		for (const char* name : {"One", "Two", "Three"})
			ASSERT_EQ(Create(container.Shelf(), PlainArchive(name), BPoint(10, 55)), B_OK);
		snooze(1500000);
		container.Kill();
	}
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Saved", "One", "Two", "Three"}));
	inspector.Quit();
}

// Before, the store was written over in place and a kill in the middle of
// a large write emptied the shelf for good. Killed at any moment of the
// write, the store now holds the set before it or the set after it.
TEST_F(HoldraTest, AKillAtAnyMomentOfAWriteLeavesACompleteStore)
{
	// A sanitizer's build is several times slower: a smaller store, and
	// fewer tries, keep it within its bound.
	constexpr int kReplicants = test::kMemoryIsMeasured ? 5000 : 1000;
	constexpr size_t kPayload = 8600;
	constexpr int kTries = test::kMemoryIsMeasured ? 50 : 15;
	StandIn inspector(kSkevo);
	std::vector<BMessage> archives;
	for (int i = 0; i < kReplicants; i++) {
		archives.push_back(ZombieArchive(("Ghost " + std::to_string(i)).c_str()));
		// No library to look for: the start stays short.
		archives.back().RemoveName("add_on");
		archives.back().AddData("payload", B_RAW_TYPE, std::string(kPayload, char('a' + i % 26)).data(), kPayload);
	}
	ASSERT_EQ(mkdir(SettingsPath("Holdra").c_str(), 0700), 0);
	WriteBytes(StorePath(), StoreOf(archives));
	ASSERT_GT(ReadBytes(StorePath()).size(), size_t(kReplicants) * kPayload);

	// The first goes, a new one comes: every byte of the store moves.
	auto change = [](Container& container, const std::string& name) {
		BMessage remove(B_DELETE_PROPERTY);
		remove.AddSpecifier("Replicant", int32(0));
		EXPECT_EQ(Send(container.Shelf(), remove).GetInt32("error", B_ERROR), B_OK);
		EXPECT_EQ(Create(container.Shelf(), PlainArchive(name.c_str()), BPoint(10, 15)), B_OK);
	};
	auto changed = [](const struct stat& a, const struct stat& b) {
		return a.st_ino != b.st_ino || a.st_size != b.st_size || a.st_mtim.tv_nsec != b.st_mtim.tv_nsec ||
			a.st_mtim.tv_sec != b.st_mtim.tv_sec;
	};
	// When, after the quit is asked for, the file starts to change: the
	// kills fall around it.
	bigtime_t writing = 0;
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		change(container, "Calibration");
		struct stat old, now;
		ASSERT_EQ(stat(StorePath().c_str(), &old), 0);
		bigtime_t start = system_time();
		kill(container.Team(), SIGTERM);
		while (stat(StorePath().c_str(), &now) == 0 && !changed(old, now) && system_time() - start < kStartTimeout) {
		}
		writing = system_time() - start;
		ASSERT_TRUE(container.EndsCleanly());
	}
	std::mt19937 random(19);
	std::vector<std::string> before;
	ASSERT_TRUE(NamesInStore(ReadBytes(StorePath()), &before));
	for (int i = 0; i < kTries; i++) {
		SCOPED_TRACE("try " + std::to_string(i));
		std::vector<std::string> after(before.begin() + 1, before.end());
		after.push_back("New " + std::to_string(i));
		{
			Container container;
			ASSERT_TRUE(container.WaitUntilUp());
			change(container, after.back());
			kill(container.Team(), SIGTERM);
			// Some within the first milliseconds, the others about the time
			// the file changes.
			bigtime_t from = i % 5 == 0 ? 0 : std::max<bigtime_t>(0, writing - 60000);
			bigtime_t to = i % 5 == 0 ? 3000 : writing + 20000;
			snooze(std::uniform_int_distribution<bigtime_t>(from, to)(random));
			container.Kill();
		}
		std::vector<std::string> names;
		ASSERT_TRUE(NamesInStore(ReadBytes(StorePath()), &names));
		// A write soon after the removal may come before the create does,
		// on a loaded machine: that set is a whole one too.
		std::vector<std::string> between(before.begin() + 1, before.end());
		ASSERT_TRUE(names == before || names == after || names == between) << names.size() << " replicants";
		before = names;
	}
	inspector.Quit();
}

// Makes the folder take no new file (an immutable folder: the files in it
// are still written) for the guard's life; false where that may not be done.
class ClosedFolder {
public:
	explicit ClosedFolder(const std::string& folder) : fFolder(folder)
	{
		fClosed = test::RunCommand("chattr +i '" + folder + "'") == 0;
	}
	~ClosedFolder()
	{
		if (fClosed)
			test::RunCommand("chattr -i '" + fFolder + "'");
	}
	bool Closed() const { return fClosed; }

private:
	std::string fFolder;
	bool fClosed;
};

// A store whose folder takes no new file: kills at any moment of the write
// at the quit, where the store is written in place, leave the old set or the
// new one, and so does a kill after the write soon after a change, which
// goes into a file of its own. Before, a kill early in the write in place
// left a store that restored nothing.
TEST_F(HoldraTest, AStoreWhoseFolderTakesNoNewFileKeepsTheOldSetOrTheNew)
{
	constexpr int kReplicants = test::kMemoryIsMeasured ? 2500 : 600;
	constexpr size_t kPayload = 8600;
	constexpr int kTries = test::kMemoryIsMeasured ? 16 : 8;
	StandIn inspector(kSkevo);
	std::vector<BMessage> archives;
	for (int i = 0; i < kReplicants; i++) {
		archives.push_back(ZombieArchive(("Ghost " + std::to_string(i)).c_str()));
		archives.back().RemoveName("add_on");
		archives.back().AddData("payload", B_RAW_TYPE, std::string(kPayload, char('a' + i % 26)).data(), kPayload);
	}
	ASSERT_EQ(mkdir(SettingsPath("Holdra").c_str(), 0700), 0);
	WriteBytes(StorePath(), StoreOf(archives));
	ClosedFolder closed(SettingsPath("Holdra"));
	if (!closed.Closed())
		GTEST_SKIP() << "a folder cannot be made to take no new file here";
	auto change = [](Container& container, const std::string& name) {
		BMessage remove(B_DELETE_PROPERTY);
		remove.AddSpecifier("Replicant", int32(0));
		EXPECT_EQ(Send(container.Shelf(), remove).GetInt32("error", B_ERROR), B_OK);
		EXPECT_EQ(Create(container.Shelf(), PlainArchive(name.c_str()), BPoint(10, 15)), B_OK);
	};
	// The set a start restores: its size and its first and last names,
	// which tell the old set from the new.
	auto restored = [](Container& container) {
		BMessage count(B_COUNT_PROPERTIES);
		count.AddSpecifier("Replicant");
		int32 replicants = Send(container.Shelf(), count).GetInt32("result", 0);
		std::vector<std::string> now = {std::to_string(replicants)};
		for (int32 index : {int32(0), replicants - 1}) {
			BMessage name(B_GET_PROPERTY);
			name.AddSpecifier("Name");
			name.AddSpecifier("Replicant", index);
			now.push_back(Send(container.Shelf(), name).GetString("result", ""));
		}
		return now;
	};
	auto setOf = [](const std::vector<std::string>& names) {
		return std::vector<std::string>{std::to_string(names.size()), names.front(), names.back()};
	};
	// When, after the quit is asked for, the store starts to change.
	bigtime_t writing = 0;
	std::vector<std::string> before;
	for (int i = 0; i < kReplicants; i++)
		before.push_back("Ghost " + std::to_string(i));
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		change(container, "Calibration");
		snooze(500000);
		struct stat old, now;
		ASSERT_EQ(stat(StorePath().c_str(), &old), 0);
		bigtime_t start = system_time();
		kill(container.Team(), SIGTERM);
		while (stat(StorePath().c_str(), &now) == 0 && now.st_mtim.tv_nsec == old.st_mtim.tv_nsec &&
			now.st_mtim.tv_sec == old.st_mtim.tv_sec && system_time() - start < kStartTimeout) {
		}
		writing = system_time() - start;
		ASSERT_TRUE(container.EndsCleanly());
	}
	before.erase(before.begin());
	before.push_back("Calibration");
	std::vector<std::string> after = before;
	std::mt19937 random(23);
	for (int i = 0; i <= kTries; i++) {
		SCOPED_TRACE("try " + std::to_string(i));
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		// What the try before left.
		std::vector<std::string> now = restored(container);
		// A write soon after the removal may come before the create does,
		// on a loaded machine: that set is a whole one too.
		std::vector<std::string> between(before.begin() + 1, before.end());
		ASSERT_TRUE(now == setOf(before) || now == setOf(after) || now == setOf(between)) << now[0] << " replicants";
		if (now == setOf(after))
			before = after;
		else if (now == setOf(between))
			before = between;
		if (i == kTries)
			break;
		after.assign(before.begin() + 1, before.end());
		after.push_back("New " + std::to_string(i));
		change(container, after.back());
		if (i % 4 == 3) {
			// After the write soon after the change.
			snooze(std::uniform_int_distribution<bigtime_t>(300000, 600000)(random));
		} else {
			snooze(500000);
			kill(container.Team(), SIGTERM);
			snooze(std::uniform_int_distribution<bigtime_t>(std::max<bigtime_t>(0, writing - 2000), writing + 10000)(
				random));
		}
		container.Kill();
	}
	inspector.Quit();
}

// The container's folder swapped for a link to another folder after it
// started: its writes still go into the folder it opened, and the file of
// the same name in the other folder is left alone.
TEST_F(HoldraTest, AFolderSwappedForALinkIsNotWrittenThrough)
{
	StandIn inspector(kSkevo);
	const std::string other = test::MakeTemporaryFolder("other");
	const std::string mine = "the user's own file, which must stay";
	WriteBytes(other + "/Holdra_data", mine);
	const std::string moved = SettingsPath("Holdra.moved");
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		ASSERT_EQ(std::rename(SettingsPath("Holdra").c_str(), moved.c_str()), 0);
		ASSERT_EQ(symlink(other.c_str(), SettingsPath("Holdra").c_str()), 0);
		ASSERT_EQ(Create(container.Shelf(), PlainArchive("Placed"), BPoint(10, 15)), B_OK);
		snooze(1000000);
		container.Quit();
	}
	EXPECT_EQ(ReadBytes(other + "/Holdra_data"), mine);
	std::vector<std::string> stored;
	ASSERT_TRUE(NamesInStore(ReadBytes(moved + "/Holdra_data"), &stored));
	EXPECT_EQ(stored, (std::vector<std::string>{"Placed"}));
	inspector.Quit();
}

// A store file that holds no store of ours, damaged or a note of the user's
// that the store is a link to: it goes aside whole, beside itself, before
// anything is written where it was, and a fresh store keeps what comes.
// Before, the note was replaced by a store that held its bytes.
TEST_F(HoldraTest, AFileThatHoldsNoStoreGoesAsideWhole)
{
	StandIn inspector(kSkevo);
	const std::string damage = "not an archive at all, but bytes the user may still want";
	const std::string note = test::TemporaryRoot() + "/home/note.txt";
	for (bool link : {false, true}) {
		SCOPED_TRACE(link ? "a link to a note" : "a damaged file");
		std::filesystem::remove_all(SettingsPath("Holdra"));
		ASSERT_EQ(mkdir(SettingsPath("Holdra").c_str(), 0700), 0);
		std::string where = link ? note : StorePath();
		WriteBytes(where, damage);
		if (link) {
			ASSERT_EQ(symlink(note.c_str(), StorePath().c_str()), 0);
		}
		{
			Container container;
			ASSERT_TRUE(container.WaitUntilUp());
			EXPECT_TRUE(Names(container.Shelf()).empty());
			ASSERT_EQ(Create(container.Shelf(), ZombieArchive("Ghost"), BPoint(10, 15)), B_OK);
			container.Quit();
		}
		std::vector<std::string> aside;
		std::string folder = std::filesystem::path(where).parent_path().string();
		for (const auto& entry : std::filesystem::directory_iterator(folder)) {
			std::string name = entry.path().filename().string();
			if (name.rfind(std::filesystem::path(where).filename().string() + ".damaged-", 0) == 0)
				aside.push_back(entry.path().string());
		}
		ASSERT_EQ(aside.size(), 1u);
		EXPECT_EQ(ReadBytes(aside[0]), damage) << "set aside whole";
		EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Ghost"}));
		EXPECT_EQ(ReadBytes(StorePath()).find(damage), std::string::npos);
		std::filesystem::remove(aside[0]);
	}
	inspector.Quit();
}

// Before, damaged bytes too large to keep inside a store kept the store from
// ever being written: every start came back empty. They now go aside whole,
// and a fresh store keeps what the user places.
TEST_F(HoldraTest, ADamagedStoreTooLargeToKeepGoesAsideWhole)
{
	StandIn inspector(kSkevo);
	ASSERT_EQ(mkdir(SettingsPath("Holdra").c_str(), 0700), 0);
	std::string damage(70 * 1000 * 1000, '\0');
	std::mt19937 random(70);
	for (char& c : damage)
		c = char(random());
	WriteBytes(StorePath(), damage);
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		EXPECT_TRUE(Names(container.Shelf()).empty());
		ASSERT_EQ(Create(container.Shelf(), PlainArchive("Kept"), BPoint(10, 15)), B_OK);
		container.Command(CMD_TEST_REPLICANTS);
		EXPECT_TRUE(container.EndsCleanly());
	}
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Kept"}));
	std::vector<std::string> aside;
	for (const auto& entry : std::filesystem::directory_iterator(SettingsPath("Holdra"))) {
		if (entry.path().filename().string().rfind("Holdra_data.damaged-", 0) == 0)
			aside.push_back(entry.path());
	}
	ASSERT_EQ(aside.size(), 1u);
	EXPECT_TRUE(ReadBytes(aside[0]) == damage);
	inspector.Quit();
}

// SIGTERM, as a session's end sends it, quits the way the user does: the
// store is written and the status is 0.
TEST_F(HoldraTest, SigtermQuitsAsTheUserDoes)
{
	StandIn inspector(kSkevo);
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		ASSERT_EQ(Create(container.Shelf(), PlainArchive("One"), BPoint(10, 15)), B_OK);
		ASSERT_EQ(Create(container.Shelf(), PlainArchive("Two"), BPoint(10, 55)), B_OK);
		ASSERT_EQ(kill(container.Team(), SIGTERM), 0);
		EXPECT_TRUE(container.EndsCleanly(5000000));
	}
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"One", "Two"}));
	inspector.Quit();
}

// Before, the second of a storm of quit signals ended the container at once,
// and what changed in the 300 ms before was lost. Now the quit the first
// one asked for runs its course.
TEST_F(HoldraTest, AStormOfSignalsRightAfterAChangeKeepsIt)
{
	StandIn inspector(kSkevo);
	{
		Container container;
		ASSERT_TRUE(container.WaitUntilUp());
		ASSERT_EQ(Create(container.Shelf(), PlainArchive("One"), BPoint(10, 15)), B_OK);
		const int signals[] = {SIGTERM, SIGHUP, SIGINT};
		for (int i = 0; i < 300; i++)
			kill(container.Team(), signals[i % 3]);
		EXPECT_TRUE(container.EndsCleanly(10000000));
	}
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"One"}));
	inspector.Quit();
}

// Before, with no display the program ran on unseen and silent.
TEST_F(HoldraTest, WithoutADisplayItSaysSoAndEnds)
{
	const struct {
		const char* name;
		const char* display;
		const char* wayland;
		const char* said;
	} cases[] = {
		{"neither set", NULL, NULL, "cannot open display: neither WAYLAND_DISPLAY nor DISPLAY is set"},
		{"a display nobody serves", ":97", NULL, "cannot open display :97"},
		{"a compositor nobody serves", NULL, "wayland-97",
			"cannot open display: WAYLAND_DISPLAY=wayland-97 does not answer and DISPLAY is not set"},
		{"neither served", ":97", "wayland-97", "cannot open display :97"},
	};
	unsetenv("REPLICANTS_DISPLAY");
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		if (testCase.display == NULL)
			unsetenv("DISPLAY");
		else
			setenv("DISPLAY", testCase.display, 1);
		if (testCase.wayland == NULL)
			unsetenv("WAYLAND_DISPLAY");
		else
			setenv("WAYLAND_DISPLAY", testCase.wayland, 1);
		test::PeerProcess holdra("Holdra", {}, true);
		int status = -1;
		// It ends, rather than run on: how soon is a matter of the machine
		// (about 10 ms on an idle one).
		ASSERT_TRUE(holdra.WaitForExit(kStartTimeout, &status));
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
		EXPECT_EQ(Said(holdra), std::vector<std::string>{std::string("Holdra: ") + testCase.said});
	}
	unsetenv("DISPLAY");
	unsetenv("WAYLAND_DISPLAY");
	setenv("REPLICANTS_DISPLAY", "offscreen", 1);
}

// REPLICANTS_DISPLAY chooses the back end; one this build lacks is named,
// with the ones it has, and the program ends as without a display.
TEST_F(HoldraTest, ABackEndItLacksIsNamedAndItEnds)
{
	setenv("REPLICANTS_DISPLAY", "framebuffer", 1);
	test::PeerProcess holdra("Holdra", {}, true);
	int status = -1;
	ASSERT_TRUE(holdra.WaitForExit(kStartTimeout, &status));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
	EXPECT_EQ(Said(holdra),
		std::vector<std::string>{
			"Holdra: cannot open display: REPLICANTS_DISPLAY=framebuffer names no display back end; it may be x11 or "
			"wayland or offscreen"});
	setenv("REPLICANTS_DISPLAY", "offscreen", 1);
}

// A store and a settings file that are links are written where they lead;
// FIFOs there hang nothing (before, the store's hung the shelf's read for
// ever): each is said once, and the run goes on in memory and defaults.
TEST_F(HoldraTest, LinksAreFollowedAndFIFOsRefused)
{
	StandIn inspector(kSkevo);
	std::string elsewhere = SettingsPath("elsewhere");
	std::filesystem::create_directories(elsewhere);
	std::filesystem::create_directories(SettingsPath("Holdra"));
	std::filesystem::create_symlink(elsewhere + "/store", StorePath());
	std::filesystem::create_symlink(elsewhere + "/preferences", SettingsPath("Holdra/preferences"));
	StoreWith({PlainArchive("Linked")});
	EXPECT_TRUE(std::filesystem::is_symlink(StorePath()));
	EXPECT_TRUE(std::filesystem::is_symlink(SettingsPath("Holdra/preferences")));
	std::vector<std::string> names;
	EXPECT_TRUE(NamesInStore(ReadBytes(elsewhere + "/store"), &names));
	EXPECT_EQ(names, (std::vector<std::string>{"Linked"}));
	BMessage settings;
	std::string bytes = ReadBytes(elsewhere + "/preferences");
	ASSERT_EQ(settings.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
	EXPECT_TRUE(settings.HasRect("WindowFrame"));
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Linked"}));

	std::filesystem::remove_all(SettingsPath("Holdra"));
	std::filesystem::create_directories(SettingsPath("Holdra"));
	ASSERT_EQ(mkfifo(StorePath().c_str(), 0600), 0);
	ASSERT_EQ(mkfifo(SettingsPath("Holdra/preferences").c_str(), 0600), 0);
	{
		test::PeerProcess holdra("Holdra", {}, true);
		auto application = [&] { return BMessenger(kHoldra, holdra.Team()); };
		ASSERT_TRUE(WaitFor([&] { return test::ShelfMessenger(application(), "ContainerView").IsValid(); }));
		BMessenger shelf = test::ShelfMessenger(application(), "ContainerView");
		ASSERT_EQ(Create(shelf, PlainArchive("In memory"), BPoint(10, 15)), B_OK);
		EXPECT_EQ(Names(shelf), (std::vector<std::string>{"In memory"}));
		ASSERT_EQ(application().SendMessage(B_QUIT_REQUESTED), B_OK);
		EXPECT_TRUE(holdra.EndsCleanly(kStartTimeout));
		EXPECT_EQ(Said(holdra),
			(std::vector<std::string>{
				"Holdra: the store " + StorePath() + " is not a regular file: the replicants are kept in memory only",
				"Holdra: the settings file " + SettingsPath("Holdra/preferences") +
					" is not a regular file: the defaults are used",
			}));
	}
	EXPECT_TRUE(std::filesystem::is_fifo(StorePath()));
	EXPECT_TRUE(std::filesystem::is_fifo(SettingsPath("Holdra/preferences")));
	inspector.Quit();
}

// Before, a store the user may read but not write was not read at all: the
// container started empty. It is read now, and left as it is, with one line
// that says so.
TEST_F(HoldraTest, AStoreThatMayOnlyBeReadIsReadAndKept)
{
	if (geteuid() == 0)
		GTEST_SKIP() << "root may write any file";
	StandIn inspector(kSkevo);
	StoreWith({PlainArchive("Kept")});
	ASSERT_EQ(chmod(StorePath().c_str(), 0444), 0);
	std::string bytes = ReadBytes(StorePath());
	{
		test::PeerProcess holdra("Holdra", {}, true);
		auto shelf = [&] { return test::ShelfMessenger(BMessenger(kHoldra, holdra.Team()), "ContainerView"); };
		ASSERT_TRUE(WaitFor([&] { return shelf().IsValid(); }));
		EXPECT_EQ(Names(shelf()), (std::vector<std::string>{"Kept"}));
		ASSERT_EQ(Create(shelf(), PlainArchive("Not kept"), BPoint(10, 55)), B_OK);
		ASSERT_EQ(BMessenger(kHoldra, holdra.Team()).SendMessage(B_QUIT_REQUESTED), B_OK);
		EXPECT_TRUE(holdra.EndsCleanly(kStartTimeout));
		EXPECT_EQ(Said(holdra),
			std::vector<std::string>{
				"shelf: the store " + StorePath() + " can be read but not written: changes to it will not be kept"});
	}
	EXPECT_EQ(ReadBytes(StorePath()), bytes);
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
