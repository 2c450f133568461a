// The inspector as a program, against the real container it launches and
// against a stand-in for the desk bar's shelf that can fail as a real peer
// can. Everything runs on the offscreen display back end. The inspector's
// lists and buttons are read, and its selection set, by scripting, as any
// program may; its commands and alert answers are sent as its controls and
// alerts send them.

#include <AppDefs.h>
#include <Errors.h>
#include <FindDirectory.h>
#include <List.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <Roster.h>

#include "PeerProcess.h"
#include "ShelfClient.h"
#include "TestEnvironment.h"
#include "app/MessageTransport.h"
#include "ipc/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using test::ByID;
using test::ClockArchive;
using test::Create;
using test::Names;
using test::PlainArchive;
using test::Send;

namespace {

const char* const kSkevo = "application/x-vnd.tamo-Skevo";
const char* const kHoldra = "application/x-vnd.tamo-Holdra";
const char* const kDeskbar = "application/x-vnd.Be-TSKB";
constexpr bigtime_t kStartTimeout = 10000000;
// What a change on a shelf may take to show: a tick, and the refresh.
constexpr bigtime_t kFollowTimeout = 5000000;

// The window's commands and the alerts' answers, as its layouts and alerts
// send them.
constexpr uint32 CMD_DELETE = 9;
constexpr uint32 CMD_COPY_TO_CONTAINER = 13;
constexpr uint32 CMD_TARGET_DESKBAR = 19;
constexpr uint32 CMD_QUIT = 83;
constexpr uint32 MSG_IMPORT_ANSWER = 'dupr';
constexpr uint32 MSG_UNLOAD_ANSWER = 'unld';
constexpr uint32 MSG_FAIL_NAMES = 'fnam';
constexpr uint32 MSG_ANSWER_GARBAGE = 'garb';
constexpr uint32 MSG_SLOW_APPLICATION = 'slow';
constexpr uint32 MSG_CHURN_LIBRARIES = 'chrn';
constexpr uint32 MSG_MAP_FILES = 'mapf';
// What a target that stops answering may take to be shown as failed: 3 s of
// silence, the refresh that finds it, and the one the window is in then.
constexpr bigtime_t kSilenceTimeout = 10000000;

std::string SettingsPath(const char* relative)
{
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path, true);
	path.Append(relative);
	return path.Path();
}

bool WaitFor(const std::function<bool()>& condition, bigtime_t timeout = kFollowTimeout)
{
	return test::WaitFor(condition, timeout);
}

BMessage Flag(uint32 what, bool on)
{
	BMessage message(what);
	message.AddBool("on", on);
	return message;
}

// The inspector, started as a user starts it.
class Inspector {
public:
	Inspector() : fProcess("Skevo", {}, true) {}

	team_id Team() const { return fProcess.Team(); }
	BMessenger Application() const { return BMessenger(kSkevo, Team()); }

	// Once it answers for its window.
	bool WaitUntilUp()
	{
		return WaitFor([this] { return Window().IsValid(); }, kStartTimeout);
	}

	BMessenger Window() const
	{
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("Messenger");
		request.AddSpecifier("Window", int32(0));
		BMessage reply;
		BMessenger window;
		if (Application().SendMessage(&request, &reply, kStartTimeout, kStartTimeout) == B_OK)
			reply.FindMessenger("result", &window);
		return window;
	}

	// A request to one of its views, answered within the bound or failed.
	BMessage Ask(BMessage request, const char* view, bigtime_t timeout = kStartTimeout) const
	{
		request.AddSpecifier("View", view);
		request.AddSpecifier("Window", int32(0));
		BMessage reply;
		if (Application().SendMessage(&request, &reply, timeout, timeout) != B_OK)
			reply.AddInt32("error", B_TIMED_OUT);
		return reply;
	}

	std::vector<std::string> Items(const char* list) const
	{
		BMessage count(B_COUNT_PROPERTIES);
		count.AddSpecifier("Item");
		int32 items = Ask(count, list).GetInt32("result", 0);
		std::vector<std::string> texts;
		for (int32 i = 0; i < items; i++) {
			BMessage get(B_GET_PROPERTY);
			get.AddSpecifier("Item", i);
			texts.push_back(Ask(get, list).GetString("result", "?"));
		}
		return texts;
	}

	bool ItemsBecome(const char* list, const std::vector<std::string>& expected, bigtime_t timeout = kFollowTimeout)
	{
		return WaitFor([&] { return Items(list) == expected; }, timeout);
	}

	int32 Selection(const char* list) const
	{
		BMessage get(B_GET_PROPERTY);
		get.AddSpecifier("Selection");
		return Ask(get, list).GetInt32("result", -2);
	}

	void Select(const char* list, int32 index)
	{
		BMessage set(B_SET_PROPERTY);
		set.AddInt32("data", index);
		set.AddSpecifier("Selection");
		ASSERT_EQ(Ask(set, list).GetInt32("error", -1), B_OK);
	}

	int Enabled(const char* button) const
	{
		BMessage get(B_GET_PROPERTY);
		get.AddSpecifier("Enabled");
		bool enabled;
		return Ask(get, button).FindBool("result", &enabled) == B_OK ? enabled : -1;
	}

	bool ButtonsBecome(bool deleteAndCopy, bool unload)
	{
		return WaitFor([&] {
			return Enabled("DeleteButton") == int(deleteAndCopy) && Enabled("CopyButton") == int(deleteAndCopy) &&
				Enabled("UnloadButton") == int(unload);
		});
	}

	void Command(BMessage message) { ASSERT_EQ(Window().SendMessage(&message), B_OK); }
	void Command(uint32 what) { Command(BMessage(what)); }

	std::string ReadLine(bigtime_t timeout) { return fProcess.ReadLine(timeout); }

	bool EndsCleanly(bigtime_t timeout = kStartTimeout) { return fProcess.EndsCleanly(timeout); }

private:
	test::PeerProcess fProcess;
};

BMessenger ContainerShelf()
{
	return test::ShelfMessenger(BMessenger(kHoldra), "ContainerView");
}

// The saved settings of the inspector.
BMessage InspectorSettings()
{
	std::ifstream file(SettingsPath("Skevo/preferences"), std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	BMessage settings;
	settings.Unflatten(bytes.data(), ssize_t(bytes.size()));
	return settings;
}

void StoreInspectorSettings(const BMessage& settings)
{
	std::filesystem::create_directories(SettingsPath("Skevo"));
	std::vector<char> bytes(size_t(settings.FlattenedSize()));
	settings.Flatten(bytes.data(), ssize_t(bytes.size()));
	std::ofstream file(SettingsPath("Skevo/preferences"), std::ios::binary | std::ios::trunc);
	file.write(bytes.data(), std::streamsize(bytes.size()));
}

// The desk bar's shelf, stood in for.
class DeskbarStandIn {
public:
	DeskbarStandIn() : fProcess("ShelfStandIn", {kDeskbar, "Deskbar", "Status"})
	{
		EXPECT_EQ(fProcess.ReadLine(kStartTimeout), "ready");
	}

	team_id Team() const { return fProcess.Team(); }
	// What became of it, for a failure's message: the process and each of
	// its threads with its state, its ports in the runtime folder and
	// whether a socket still listens there, what its application answers
	// when asked for the shelf, and what the shelf answers when asked
	// directly, as the inspector asks it.
	std::string Fate() const
	{
		std::string text = fProcess.Fate() + "; threads:" + Threads() + "; ports:";
		std::string prefix = std::to_string(Team()) + "-";
		std::string listening = ListeningPaths();
		std::error_code error;
		for (const auto& entry : std::filesystem::directory_iterator(BPrivate::RuntimeFolder::Path(), error)) {
			std::string name = entry.path().filename().string();
			if (name.compare(0, prefix.size(), prefix) != 0)
				continue;
			text += " " + name;
			if (listening.find(" " + entry.path().string() + "\n") == std::string::npos)
				text += " (nobody listens)";
		}
		status_t found = B_ERROR;
		BMessenger application(kDeskbar, Team(), &found);
		BMessage request = ShelfRequest();
		BMessage reply;
		status_t sent = application.SendMessage(&request, &reply, 1000000, 1000000);
		char statuses[160];
		snprintf(statuses, sizeof(statuses), "; application found: %#x, asked: %#x, answered: %#x \"%s\"",
			unsigned(found), unsigned(sent), unsigned(reply.GetInt32("error", B_OK)), reply.GetString("message", ""));
		text += statuses;
		BMessage count(B_COUNT_PROPERTIES);
		count.AddSpecifier("Replicant");
		BMessage counted;
		sent = fShelf.SendMessage(&count, &counted, 1000000, 1000000);
		snprintf(statuses, sizeof(statuses), "; the shelf asked: %#x, answered: %#x, count %d", unsigned(sent),
			unsigned(counted.GetInt32("error", B_OK)), int(counted.GetInt32("result", -1)));
		return text + statuses;
	}
	// Each thread's name and state, and where a sleeping one waits.
	std::string Threads() const
	{
		std::string text;
		std::error_code error;
		std::string task = "/proc/" + std::to_string(Team()) + "/task";
		for (const auto& entry : std::filesystem::directory_iterator(task, error)) {
			std::ifstream stat(entry.path() / "stat");
			std::string line;
			std::getline(stat, line);
			size_t open = line.find('(');
			size_t close = line.rfind(')');
			if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size())
				continue;
			std::ifstream wchan(entry.path() / "wchan");
			std::string waits;
			std::getline(wchan, waits);
			text += " " + line.substr(open + 1, close - open - 1) + "(" + line[close + 2] +
				(waits.empty() || waits == "0" ? "" : " " + waits) + ")";
		}
		return text;
	}
	// The paths of the listening Unix sockets, each as " PATH\n".
	static std::string ListeningPaths()
	{
		std::ifstream table("/proc/net/unix");
		std::string line;
		std::string paths;
		std::getline(table, line);
		while (std::getline(table, line)) {
			// Num RefCount Protocol Flags Type St Inode Path; the flag
			// 00010000 marks a socket that accepts connections.
			std::istringstream fields(line);
			std::string number, references, protocol, flags, type, state, inode, path;
			if (fields >> number >> references >> protocol >> flags >> type >> state >> inode >> path &&
				flags == "00010000")
				paths += " " + path + "\n";
		}
		return paths;
	}
	static BMessage ShelfRequest()
	{
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("Messenger");
		request.AddSpecifier("Shelf");
		request.AddSpecifier("View", "Status");
		request.AddSpecifier("Window", "Deskbar");
		return request;
	}
	// The first shelf messenger it gives is kept for Fate().
	BMessenger Shelf()
	{
		BMessage request = ShelfRequest();
		BMessenger shelf;
		Send(BMessenger(kDeskbar, Team()), request).FindMessenger("result", &shelf);
		if (!fShelf.IsValid())
			fShelf = shelf;
		return shelf;
	}
	void Tell(BMessage message) { ASSERT_EQ(BMessenger(kDeskbar, Team()).SendMessage(&message), B_OK); }
	void Kill() { fProcess.Kill(); }

private:
	test::PeerProcess fProcess;
	BMessenger fShelf;
};

std::string RealPath(const std::string& path)
{
	char resolved[PATH_MAX];
	return realpath(path.c_str(), resolved) != NULL ? resolved : path;
}

std::string BinFolder()
{
	return RealPath("/proc/self/exe").substr(0, RealPath("/proc/self/exe").rfind('/'));
}

class SkevoTest : public testing::Test {
protected:
	void SetUp() override
	{
		setenv("REPLICANTS_DISPLAY", "offscreen", 1);
		std::filesystem::remove_all(SettingsPath("Skevo"));
		std::filesystem::remove_all(SettingsPath("Holdra"));
	}

	// Nothing the inspector launched outlives the test.
	void TearDown() override
	{
		BList teams;
		be_roster->GetAppList(kHoldra, &teams);
		for (int32 i = 0; i < teams.CountItems(); i++)
			kill(team_id(reinterpret_cast<intptr_t>(teams.ItemAt(i))), SIGKILL);
	}

	// The desk bar's shelf with these replicants, one under the other, as
	// the inspector's stored target.
	void TargetTheDeskbar(DeskbarStandIn& deskbar, const std::vector<const char*>& names)
	{
		float y = 2;
		for (const char* name : names) {
			ASSERT_EQ(Create(deskbar.Shelf(), PlainArchive(name), BPoint(2, y)), B_OK);
			y += 20;
		}
		BMessage stored;
		stored.AddInt32("TargetShelf", CMD_TARGET_DESKBAR);
		StoreInspectorSettings(stored);
	}

	// Starts the inspector and waits for the container it launches.
	void Start(Inspector& inspector)
	{
		ASSERT_TRUE(inspector.WaitUntilUp());
		ASSERT_TRUE(WaitFor([] { return ContainerShelf().IsValid(); }, kStartTimeout));
	}
};

// The lists fill for the container, follow what is added and removed within
// a tick, keep their order and the selection, and the buttons follow.
TEST_F(SkevoTest, TheListsFollowTheContainer)
{
	Inspector inspector;
	Start(inspector);
	std::vector<std::string> libraries = inspector.Items("LibraryList");
	ASSERT_FALSE(libraries.empty());
	EXPECT_EQ(libraries[0], BinFolder() + "/Holdra") << "the container's executable comes first";
	EXPECT_NE(std::find_if(libraries.begin(), libraries.end(),
				  [](const std::string& path) { return path.find("/libc.so") != std::string::npos; }),
		libraries.end());
	EXPECT_TRUE(inspector.Items("ReplicantList").empty());
	EXPECT_TRUE(inspector.ButtonsBecome(false, false));

	BMessenger shelf = ContainerShelf();
	ASSERT_EQ(Create(shelf, PlainArchive("One"), BPoint(10, 15)), B_OK);
	ASSERT_EQ(Create(shelf, PlainArchive("Two"), BPoint(10, 55)), B_OK);
	EXPECT_TRUE(inspector.ItemsBecome("ReplicantList", {"One", "Two"}));
	inspector.Select("ReplicantList", 1);
	EXPECT_TRUE(inspector.ButtonsBecome(true, false));
	inspector.Select("LibraryList", 0);
	EXPECT_TRUE(inspector.ButtonsBecome(true, true));

	// Taken out above the selection: the selection stays on "Two".
	std::vector<int32> ids = test::Ids(shelf);
	ASSERT_EQ(ids.size(), 2u);
	ASSERT_EQ(Send(shelf, ByID(B_DELETE_PROPERTY, NULL, ids[0])).GetInt32("error", -1), B_OK);
	EXPECT_TRUE(inspector.ItemsBecome("ReplicantList", {"Two"}));
	BMessage selection(B_GET_PROPERTY);
	selection.AddSpecifier("Selection");
	EXPECT_EQ(inspector.Ask(selection, "ReplicantList").GetInt32("result", -1), 0);
	EXPECT_TRUE(inspector.ButtonsBecome(true, true));
	// The selected one goes: Delete and Copy follow.
	ASSERT_EQ(Send(shelf, ByID(B_DELETE_PROPERTY, NULL, ids[1])).GetInt32("error", -1), B_OK);
	EXPECT_TRUE(inspector.ItemsBecome("ReplicantList", {}));
	EXPECT_TRUE(inspector.ButtonsBecome(false, true));

	// A demo replicant brings its library into the container's team.
	ASSERT_EQ(Create(shelf, ClockArchive("Clock"), BPoint(10, 15)), B_OK);
	EXPECT_TRUE(inspector.ItemsBecome("ReplicantList", {"Clock"}));
	EXPECT_TRUE(WaitFor([&] {
		for (const std::string& path : inspector.Items("LibraryList")) {
			if (path == BinFolder() + "/libdemo_replicants.so")
				return true;
		}
		return false;
	})) << "the demo library is listed";
	// Listed once each, however many ticks went by.
	std::vector<std::string> listed = inspector.Items("LibraryList");
	std::vector<std::string> sorted = listed;
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

	inspector.Command(CMD_QUIT);
	EXPECT_TRUE(inspector.EndsCleanly());
	// The container follows the inspector out.
	EXPECT_TRUE(WaitFor([] { return !be_roster->IsRunning(kHoldra); }, kStartTimeout));
}

// Delete removes the selected replicant from the shelf; Copy to Container
// asks first, and "Import" copies the selection it finds then to (10, 15),
// then (10, 55); "Cancel", a missing answer or a vanished selection do
// nothing.
TEST_F(SkevoTest, DeleteAndCopyToContainer)
{
	Inspector inspector;
	Start(inspector);
	BMessenger shelf = ContainerShelf();
	ASSERT_EQ(Create(shelf, PlainArchive("Doomed"), BPoint(100, 100)), B_OK);
	ASSERT_EQ(Create(shelf, PlainArchive("Copied"), BPoint(100, 150)), B_OK);
	ASSERT_TRUE(inspector.ItemsBecome("ReplicantList", {"Doomed", "Copied"}));

	inspector.Select("ReplicantList", 0);
	inspector.Command(CMD_DELETE);
	EXPECT_TRUE(WaitFor([&] { return test::Ids(shelf).size() == 1; }));
	EXPECT_EQ(Names(shelf), std::vector<std::string>{"Copied"});
	EXPECT_TRUE(inspector.ItemsBecome("ReplicantList", {"Copied"}));

	inspector.Select("ReplicantList", 0);
	inspector.Command(CMD_COPY_TO_CONTAINER);
	BMessage count(B_COUNT_PROPERTIES);
	count.AddSpecifier("Window");
	EXPECT_TRUE(WaitFor([&] { return Send(inspector.Application(), count).GetInt32("result", 0) == 2; }))
		<< "the import warning opened";
	BMessage cancel(MSG_IMPORT_ANSWER);
	cancel.AddInt32("which", 0);
	inspector.Command(cancel);
	inspector.Command(MSG_IMPORT_ANSWER);
	BMessage import(MSG_IMPORT_ANSWER);
	import.AddInt32("which", 1);
	inspector.Command(import);
	inspector.Command(import);
	EXPECT_TRUE(inspector.ItemsBecome("ReplicantList", {"Copied", "Copied", "Copied"}));
	std::vector<int32> ids = test::Ids(shelf);
	ASSERT_EQ(ids.size(), 3u);
	BPoint expected[] = {BPoint(100, 150), BPoint(10, 15), BPoint(10, 55)};
	for (size_t i = 0; i < ids.size(); i++) {
		BMessage archive;
		ASSERT_EQ(Send(shelf, ByID(B_GET_PROPERTY, NULL, ids[i])).FindMessage("result", &archive), B_OK);
		EXPECT_EQ(archive.FindRect("_frame").LeftTop(), expected[i]) << i;
	}

	// The selection gone by the time "Import" is pressed.
	inspector.Select("ReplicantList", -1);
	inspector.Command(import);
	EXPECT_EQ(inspector.ReadLine(kStartTimeout), "InfoWindow: check failed: sel >= 0");
	snooze(600000);
	EXPECT_EQ(test::Ids(shelf).size(), 3u);
	inspector.Command(CMD_QUIT);
	EXPECT_TRUE(inspector.EndsCleanly());
}

// Unloading the demo library is refused while its replicant lives, and
// succeeds once it is gone; the list shows either outcome.
TEST_F(SkevoTest, UnloadIsRefusedWhileTheLibraryIsInUse)
{
	Inspector inspector;
	Start(inspector);
	BMessenger shelf = ContainerShelf();
	ASSERT_EQ(Create(shelf, ClockArchive("Clock"), BPoint(10, 15)), B_OK);
	std::string library = BinFolder() + "/libdemo_replicants.so";
	int32 index = -1;
	ASSERT_TRUE(WaitFor([&] {
		std::vector<std::string> items = inspector.Items("LibraryList");
		auto found = std::find(items.begin(), items.end(), library);
		index = found == items.end() ? -1 : int32(found - items.begin());
		return index >= 0;
	}));
	BMessage unload(MSG_UNLOAD_ANSWER);
	unload.AddInt32("which", 1);
	inspector.Select("LibraryList", index);
	inspector.Command(unload);
	snooze(1200000);
	std::vector<std::string> items = inspector.Items("LibraryList");
	EXPECT_NE(std::find(items.begin(), items.end(), library), items.end()) << "refused while the clock lives";

	ASSERT_EQ(Send(shelf, ByID(B_DELETE_PROPERTY, NULL, test::Ids(shelf)[0])).GetInt32("error", -1), B_OK);
	ASSERT_TRUE(inspector.ItemsBecome("ReplicantList", {}));
	items = inspector.Items("LibraryList");
	index = int32(std::find(items.begin(), items.end(), library) - items.begin());
	ASSERT_LT(index, int32(items.size()));
	inspector.Select("LibraryList", index);
	inspector.Command(unload);
	EXPECT_TRUE(WaitFor([&] {
		std::vector<std::string> now = inspector.Items("LibraryList");
		return !now.empty() && std::find(now.begin(), now.end(), library) == now.end();
	})) << "gone once unloaded";
	inspector.Command(CMD_QUIT);
	EXPECT_TRUE(inspector.EndsCleanly());
}

// A team of many images is read seldom, and each read outlasts a tick's
// slice; a library unloaded there still drops out of the list at the next
// tick, however recent the last read, and nothing else goes with it.
TEST_F(SkevoTest, AnUnloadShowsAtTheNextTickInATeamOfManyImages)
{
#ifdef TEST_SANITIZER_ALLOCATOR
	// A sanitizer's build reads fewer as slowly, and leaves the tests
	// beside it the machine.
	constexpr int32 kImages = 4000;
#else
	constexpr int32 kImages = 20000;
#endif
	std::string folder = SettingsPath("images");
	std::filesystem::create_directories(folder);
	DeskbarStandIn deskbar;
	ASSERT_EQ(Create(deskbar.Shelf(), ClockArchive("Clock"), BPoint(2, 2)), B_OK);
	TargetTheDeskbar(deskbar, {});
	Inspector inspector;
	Start(inspector);
	ASSERT_TRUE(inspector.ItemsBecome("ReplicantList", {"Clock"}));
	std::string library = BinFolder() + "/libdemo_replicants.so";
	std::vector<std::string> items = inspector.Items("LibraryList");
	int32 index = int32(std::find(items.begin(), items.end(), library) - items.begin());
	ASSERT_LT(index, int32(items.size())) << "the clock's library is not listed";
	int32 before = int32(items.size());
	ASSERT_EQ(Send(deskbar.Shelf(), ByID(B_DELETE_PROPERTY, NULL, test::Ids(deskbar.Shelf())[0])).GetInt32("error", -1),
		B_OK);
	ASSERT_TRUE(inspector.ItemsBecome("ReplicantList", {}));

	BMessage map(MSG_MAP_FILES);
	map.AddString("folder", folder.c_str());
	map.AddInt32("count", kImages);
	ASSERT_EQ(Send(BMessenger(kDeskbar, deskbar.Team()), map).GetInt32("result", -1), kImages);
	BMessage count(B_COUNT_PROPERTIES);
	count.AddSpecifier("Item");
	auto countItems = [&] { return inspector.Ask(count, "LibraryList").GetInt32("result", -1); };
	// Once a read of them all has just come in: one that began while they
	// were being mapped saw only some, and the next is seconds away.
	ASSERT_TRUE(WaitFor([&] { return countItems() == before + kImages; }, 3 * kSilenceTimeout));
	BMessage get(B_GET_PROPERTY);
	get.AddSpecifier("Item", index);
	ASSERT_EQ(inspector.Ask(get, "LibraryList").GetString("result", ""), library);

	BMessage unload(MSG_UNLOAD_ANSWER);
	unload.AddInt32("which", 1);
	inspector.Select("LibraryList", index);
	inspector.Command(unload);
	EXPECT_TRUE(WaitFor([&] {
		return countItems() == before + kImages - 1 &&
			inspector.Ask(get, "LibraryList").GetString("result", "") != library;
	})) << "still listed once unloaded";
	inspector.Command(CMD_QUIT);
	EXPECT_TRUE(inspector.EndsCleanly());
}

// The settings: made at the first quit; a stored target is targeted at
// once; a stored frame of another size keeps the fixed size; an unknown
// target code is passed over.
TEST_F(SkevoTest, SettingsChooseTheFrameAndTheTarget)
{
	{
		Inspector inspector;
		Start(inspector);
		inspector.Command(CMD_QUIT);
		EXPECT_TRUE(inspector.EndsCleanly());
		BMessage settings = InspectorSettings();
		EXPECT_EQ(settings.FindRect("WindowFrame"), BRect(285, 93, 587, 540));
		EXPECT_EQ(settings.GetInt32("TargetShelf", -1), 17);
	}

	DeskbarStandIn deskbar;
	ASSERT_EQ(Create(deskbar.Shelf(), PlainArchive("Clock on the bar"), BPoint(2, 2)), B_OK);
	BMessage stored;
	stored.AddRect("WindowFrame", BRect(100, 120, 700, 720));
	stored.AddInt32("TargetShelf", CMD_TARGET_DESKBAR);
	StoreInspectorSettings(stored);
	{
		Inspector inspector;
		Start(inspector);
		EXPECT_TRUE(inspector.ItemsBecome("ReplicantList", {"Clock on the bar"}));
		std::vector<std::string> libraries = inspector.Items("LibraryList");
		ASSERT_FALSE(libraries.empty());
		EXPECT_EQ(libraries[0], BinFolder() + "/ShelfStandIn");
		inspector.Command(CMD_QUIT);
		EXPECT_TRUE(inspector.EndsCleanly());
		BMessage settings = InspectorSettings();
		EXPECT_EQ(settings.FindRect("WindowFrame"), BRect(100, 120, 402, 567)) << "held at 302 by 447";
		EXPECT_EQ(settings.GetInt32("TargetShelf", -1), CMD_TARGET_DESKBAR);
	}

	stored.ReplaceInt32("TargetShelf", 99);
	StoreInspectorSettings(stored);
	{
		Inspector inspector;
		Start(inspector);
		snooze(1200000);
		EXPECT_TRUE(inspector.Items("ReplicantList").empty()) << "no target was chosen";
		EXPECT_TRUE(inspector.Items("LibraryList").empty());
		inspector.Command(CMD_QUIT);
		EXPECT_TRUE(inspector.EndsCleanly());
		EXPECT_EQ(InspectorSettings().GetInt32("TargetShelf", -1), 17) << "the pop-up kept its marked item";
	}
}

// Before, SIGTERM (a session's end) ended the inspector without its
// settings; now it quits as the user does, and keeps them.
TEST_F(SkevoTest, SigtermKeepsTheSettings)
{
	DeskbarStandIn deskbar;
	BMessage stored;
	stored.AddRect("WindowFrame", BRect(100, 120, 700, 720));
	stored.AddInt32("TargetShelf", CMD_TARGET_DESKBAR);
	StoreInspectorSettings(stored);
	Inspector inspector;
	Start(inspector);
	ASSERT_EQ(kill(inspector.Team(), SIGTERM), 0);
	EXPECT_TRUE(inspector.EndsCleanly(5000000));
	// Written by this run: its window holds the fixed size.
	BMessage settings = InspectorSettings();
	EXPECT_EQ(settings.FindRect("WindowFrame"), BRect(100, 120, 402, 567));
	EXPECT_EQ(settings.GetInt32("TargetShelf", -1), CMD_TARGET_DESKBAR);
}

// A target that stops answering, answers garbage, refuses names or dies:
// the window keeps answering, the replicant list empties, and fills again
// when the target is well.
TEST_F(SkevoTest, ATargetThatFailsNeverHoldsTheWindow)
{
	DeskbarStandIn deskbar;
	TargetTheDeskbar(deskbar, {"First", "Second"});
	Inspector inspector;
	Start(inspector);
	ASSERT_TRUE(inspector.ItemsBecome("ReplicantList", {"First", "Second"}));

	struct {
		const char* name;
		std::function<void()> fail;
		std::function<void()> heal;
		// A silent target is shown as failed only after 3 s of silence.
		bigtime_t shown;
	} faults[] = {
		{"stopped", [&] { kill(deskbar.Team(), SIGSTOP); }, [&] { kill(deskbar.Team(), SIGCONT); }, kSilenceTimeout},
		{"garbage", [&] { deskbar.Tell(Flag(MSG_ANSWER_GARBAGE, true)); },
			[&] { deskbar.Tell(Flag(MSG_ANSWER_GARBAGE, false)); }, kFollowTimeout},
		{"names refused", [&] { deskbar.Tell(Flag(MSG_FAIL_NAMES, true)); },
			[&] { deskbar.Tell(Flag(MSG_FAIL_NAMES, false)); }, kFollowTimeout},
	};
	for (const auto& fault : faults) {
		SCOPED_TRACE(fault.name);
		fault.fail();
		EXPECT_TRUE(inspector.ItemsBecome("ReplicantList", {}, fault.shown));
		// The window answers at once between refreshes, however slow they
		// are: well within one refresh's bound of about two seconds.
		for (int i = 0; i < 5; i++) {
			BMessage get(B_GET_PROPERTY);
			get.AddSpecifier("Enabled");
			EXPECT_EQ(inspector.Ask(get, "DeleteButton", 3000000).GetInt32("error", -1), B_OK);
		}
		fault.heal();
		EXPECT_TRUE(inspector.ItemsBecome("ReplicantList", {"First", "Second"})) << "the target: " << deskbar.Fate();
	}
	EXPECT_TRUE(inspector.ButtonsBecome(false, false)) << "the emptied lists took the selection";

	// A team that is gone is shown at once.
	deskbar.Kill();
	EXPECT_TRUE(inspector.ItemsBecome("ReplicantList", {}, 3000000));
	EXPECT_TRUE(inspector.ItemsBecome("LibraryList", {}));
	EXPECT_TRUE(inspector.ButtonsBecome(false, false));
	inspector.Command(CMD_QUIT);
	EXPECT_TRUE(inspector.EndsCleanly());
}

// A shelf far larger than one tick's refresh reaches is listed whole and
// stays whole: what a tick did not reach is read at the next one, never
// taken out. Changes at both ends still show.
// Under a sanitizer, whose every request costs many times more, a shelf it
// can read in the test's time, still many ticks' worth.
TEST_F(SkevoTest, AShelfOfTwentyThousandIsListedWholeAndStaysSo)
{
#ifdef TEST_SANITIZER_ALLOCATOR
	constexpr int32 kReplicants = 3000;
#else
	constexpr int32 kReplicants = 20000;
#endif
	constexpr int32 kBatch = 500;
	DeskbarStandIn deskbar;
	BMessenger shelf = deskbar.Shelf();
	for (int32 first = 0; first < kReplicants; first += kBatch) {
		std::vector<BMessage> creates;
		for (int32 i = first; i < first + kBatch; i++) {
			BMessage create(B_CREATE_PROPERTY);
			BMessage archive = PlainArchive(("R" + std::to_string(i)).c_str());
			create.AddMessage("data", &archive);
			create.AddPoint("location", BPoint(float(i % 20) * 12, float(i / 20 % 10) * 12));
			creates.push_back(create);
		}
		std::vector<BMessage> replies;
		std::vector<status_t> statuses;
		BPrivate::send_requests(shelf, creates, &replies, &statuses, system_time() + kStartTimeout, 1 << 20);
		for (size_t i = 0; i < statuses.size(); i++)
			ASSERT_TRUE(statuses[i] == B_OK && replies[i].GetInt32("error", -1) == B_OK) << first + int32(i);
	}
	TargetTheDeskbar(deskbar, {});
	Inspector inspector;
	Start(inspector);

	auto count = [&] {
		BMessage get(B_COUNT_PROPERTIES);
		get.AddSpecifier("Item");
		return inspector.Ask(get, "ReplicantList").GetInt32("result", -1);
	};
	auto item = [&](int32 index) {
		BMessage get(B_GET_PROPERTY);
		get.AddSpecifier("Item", index);
		return std::string(inspector.Ask(get, "ReplicantList").GetString("result", "?"));
	};
	ASSERT_TRUE(WaitFor([&] { return count() == kReplicants; }, 9 * kStartTimeout)) << count();
	for (int i = 0; i < 20; i++) {
		ASSERT_EQ(count(), kReplicants);
		snooze(100000);
	}
	EXPECT_EQ(item(0), "R0");
	EXPECT_EQ(item(kReplicants - 1), "R" + std::to_string(kReplicants - 1));

	// The first goes, a new one comes at the end.
	BMessage first(B_GET_PROPERTY);
	first.AddSpecifier("ID");
	first.AddSpecifier("Replicant", int32(0));
	int32 firstID = Send(shelf, first).GetInt32("result", -1);
	EXPECT_EQ(Send(shelf, ByID(B_DELETE_PROPERTY, NULL, firstID)).GetInt32("error", -1), B_OK);
	ASSERT_EQ(Create(shelf, PlainArchive("Newest"), BPoint(250, 2)), B_OK);
	EXPECT_TRUE(WaitFor([&] { return item(0) == "R1" && item(kReplicants - 1) == "Newest"; }, 4 * kStartTimeout));
	EXPECT_EQ(count(), kReplicants);
	inspector.Command(CMD_QUIT);
	EXPECT_TRUE(inspector.EndsCleanly());
}

// A long name is cut to 1 KiB in the list, ending in an ellipsis. A reply to
// a name request over 64 KiB is refused before it is read whole: that
// replicant stays out, as one whose name cannot be read, and the others
// are listed.
TEST_F(SkevoTest, LongNamesAreCutAndHugeOnesRefused)
{
	std::string longName(5000, 'n');
	std::string hugeName(4 * 1024 * 1024, 'h');
	DeskbarStandIn deskbar;
	TargetTheDeskbar(deskbar, {"First", longName.c_str(), hugeName.c_str(), "Last"});
	Inspector inspector;
	Start(inspector);
	std::vector<std::string> expected = {"First", std::string(1021, 'n') + "\xE2\x80\xA6", "Last"};
	ASSERT_TRUE(inspector.ItemsBecome("ReplicantList", expected)) << inspector.Items("ReplicantList").size();
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(inspector.Items("ReplicantList"), expected);
		snooze(150000);
	}
	inspector.Command(CMD_QUIT);
	EXPECT_TRUE(inspector.EndsCleanly());
}

// A stall shorter than the 3 s bound changes nothing: the window waits for
// each answer up to 2 s, and a refresh it abandons keeps the lists, the
// selection and the buttons as they were.
TEST_F(SkevoTest, AShortStallKeepsTheListsAndTheSelection)
{
	DeskbarStandIn deskbar;
	TargetTheDeskbar(deskbar, {"First", "Second"});
	Inspector inspector;
	Start(inspector);
	ASSERT_TRUE(inspector.ItemsBecome("ReplicantList", {"First", "Second"}));
	inspector.Select("ReplicantList", 1);
	ASSERT_TRUE(inspector.ButtonsBecome(true, false));

	for (bigtime_t stall : {bigtime_t(1200000), bigtime_t(2500000)}) {
		SCOPED_TRACE(stall);
		kill(deskbar.Team(), SIGSTOP);
		bigtime_t start = system_time();
		// The window may be waiting on the target when the stall ends.
		std::thread heal([&] {
			snooze(stall);
			kill(deskbar.Team(), SIGCONT);
		});
		while (system_time() - start < stall + 2000000) {
			EXPECT_EQ(inspector.Items("ReplicantList"), (std::vector<std::string>{"First", "Second"}));
			EXPECT_EQ(inspector.Selection("ReplicantList"), 1);
			EXPECT_EQ(inspector.Enabled("DeleteButton"), 1);
			if (HasFailure())
				break;
			snooze(100000);
		}
		heal.join();
	}
	inspector.Command(CMD_QUIT);
	EXPECT_TRUE(inspector.EndsCleanly());
}

// A target that does not answer the first look for its shelf, stopped or
// slow, is looked for again at each tick; the lists fill once it answers,
// and an answer that takes 1.5 s is within a message's 2 s.
TEST_F(SkevoTest, ATargetSlowAtTheStartIsInspectedOnceItAnswers)
{
	const struct {
		const char* name;
		bool stopped;
		bigtime_t delay;
	} cases[] = {
		{"stopped 2.5 s", true, 0},
		{"each answer 1.5 s late", false, 1500000},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		DeskbarStandIn deskbar;
		TargetTheDeskbar(deskbar, {"Late"});
		BMessage slow(MSG_SLOW_APPLICATION);
		slow.AddInt64("delay", testCase.delay);
		deskbar.Tell(slow);
		if (testCase.stopped)
			kill(deskbar.Team(), SIGSTOP);
		bigtime_t start = system_time();
		Inspector inspector;
		Start(inspector);
		if (testCase.stopped) {
			snooze(std::max<bigtime_t>(0, 2500000 - (system_time() - start)));
			EXPECT_TRUE(inspector.Items("ReplicantList").empty());
			kill(deskbar.Team(), SIGCONT);
		}
		EXPECT_TRUE(inspector.ItemsBecome("ReplicantList", {"Late"}, kSilenceTimeout));
		inspector.Command(CMD_QUIT);
		EXPECT_TRUE(inspector.EndsCleanly());
	}
}

// Against a target whose libraries come and go all the time, 500 of them in
// circulation, the inspector's memory stays flat: what it lists of gone
// images is freed.
TEST_F(SkevoTest, MemoryStaysFlatWhileTheTargetsLibrariesComeAndGo)
{
	if (!test::kMemoryIsMeasured)
		GTEST_SKIP() << "the sanitizer's allocator keeps what is freed";
	constexpr int32 kLibraries = 500;
	std::string folder = SettingsPath("libraries");
	std::filesystem::create_directories(folder);
	std::filesystem::copy_file(
		BinFolder() + "/ImageTestAddOn.so", folder + "/source.so", std::filesystem::copy_options::overwrite_existing);
	DeskbarStandIn deskbar;
	TargetTheDeskbar(deskbar, {"Steady"});
	BMessage churn(MSG_CHURN_LIBRARIES);
	churn.AddString("folder", folder.c_str());
	churn.AddInt32("count", kLibraries);
	deskbar.Tell(churn);
	Inspector inspector;
	Start(inspector);
	ASSERT_TRUE(inspector.ItemsBecome("ReplicantList", {"Steady"}));
	// Once its lists have been full a while, and 50 s on.
	snooze(10000000);
	long before = long(test::ResidentBytes(inspector.Team()));
	snooze(50000000);
	long after = long(test::ResidentBytes(inspector.Team()));
	ASSERT_GT(before, 0);
	EXPECT_LT(after - before, 4L << 20) << "grew from " << before / 1024 << " KB to " << after / 1024 << " KB";
	EXPECT_EQ(inspector.Items("ReplicantList"), std::vector<std::string>{"Steady"});
	inspector.Command(CMD_QUIT);
	EXPECT_TRUE(inspector.EndsCleanly());
}

// Another program may quit the hidden window before the container is first
// found gone: the first launch then touches nothing of the window. While the
// inspector is stopped, its application gets requests to keep it busy, then
// the notice; its window gets the quit, which it has done long before the
// application reaches the notice.
TEST_F(SkevoTest, TheFirstLaunchLeavesAWindowThatIsGoneAlone)
{
	test::PeerProcess container("AppStandIn", {kHoldra});
	ASSERT_EQ(container.ReadLine(kStartTimeout), "ready");
	Inspector inspector;
	ASSERT_TRUE(inspector.WaitUntilUp());
	BMessenger window = inspector.Window();
	BMessenger application = inspector.Application();
	kill(inspector.Team(), SIGSTOP);
	kill(container.Team(), SIGTERM);
	bool ended = container.WaitForExit(kStartTimeout);
	for (int i = 0; i < 500; i++) {
		BMessage busy(B_COUNT_PROPERTIES);
		busy.AddSpecifier("Window");
		if (application.SendMessage(&busy, BMessenger(), 200000) != B_OK)
			break;
	}
	// The busy messages fill the stopped team's port; a connection that
	// waits behind them keeps its order, so the notice comes on another
	// (as the roster's would), and is read in turn after them.
	BMessage notice(B_SOME_APP_QUIT);
	notice.AddString("be:signature", kHoldra);
	status_t noticed = B_ERROR;
	std::thread([&] { noticed = application.SendMessage(&notice, BMessenger(), kStartTimeout); }).join();
	BMessage quit(B_QUIT_REQUESTED);
	status_t quitted = window.SendMessage(&quit, BMessenger(), kStartTimeout);
	kill(inspector.Team(), SIGCONT);
	ASSERT_TRUE(ended);
	ASSERT_EQ(noticed, B_OK);
	ASSERT_EQ(quitted, B_OK);
	EXPECT_TRUE(inspector.EndsCleanly()) << inspector.ReadLine(100000);
	// A container it launched on its way out is ended with the test, once
	// it has registered.
	WaitFor([] { return be_roster->IsRunning(kHoldra); }, 3000000);
}

} // namespace
