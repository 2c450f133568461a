/*
 * Lets a test run the programs as separate processes and look into them with scripting messages.
 * Tests derive from ProgramsTest: its SetUp clears the stored settings, so a test writes its own
 * after that and before it calls Start. Start records each process id, and TearDown kills and
 * reaps those processes. Programs answer in their own time, so the queries return a plain value on
 * failure that a polling test can simply ask for again.
 */
#pragma once

// What the GUI tests of the programs share: their signatures, the settings
// and stores they keep, their shelves and the inspector's views asked by
// scripting, and a fixture that ends everything a test started, and what
// that launched.

#include <AppDefs.h>
#include <FindDirectory.h>
#include <List.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <Roster.h>

#include "GuiSupport.h"
#include "ShelfClient.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace programs {

inline const char* const kSkevo = "application/x-vnd.tamo-Skevo";
inline const char* const kHoldra = "application/x-vnd.tamo-Holdra";
inline const char* const kDeskbar = "application/x-vnd.Be-TSKB";
inline const char* const kStranger = "application/x-vnd.test-stranger";
// In microseconds: ten seconds.
inline constexpr bigtime_t kTimeout = 10000000;

// The settings directory is created if it is missing, but the relative part is only appended and
// need not exist.
inline std::string SettingsPath(const char* relative)
{
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path, true);
	path.Append(relative);
	return path.Path();
}

// Writes a flattened BMessage as the whole preferences file, replacing an earlier one. The folder
// is made first because ofstream does not create directories.
inline void StoreInspectorTarget(int32 target)
{
	BMessage settings;
	settings.AddInt32("TargetShelf", target);
	std::filesystem::create_directories(SettingsPath("Skevo"));
	std::vector<char> bytes(size_t(settings.FlattenedSize()));
	settings.Flatten(bytes.data(), ssize_t(bytes.size()));
	std::ofstream file(SettingsPath("Skevo/preferences"), std::ios::binary | std::ios::trunc);
	file.write(bytes.data(), std::streamsize(bytes.size()));
}

inline int32 CountRunning(const char* signature)
{
	BList teams;
	be_roster->GetAppList(signature, &teams);
	return teams.CountItems();
}

// The specifier added last is resolved first, so this reads from the end: window "Deskbar", its
// view "Status", that view's shelf, the shelf's messenger. Without an answer the messenger stays
// invalid, which callers can poll with IsValid().
inline BMessenger DeskbarShelf()
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Messenger");
	request.AddSpecifier("Shelf");
	request.AddSpecifier("View", "Status");
	request.AddSpecifier("Window", "Deskbar");
	BMessage reply;
	BMessenger shelf;
	if (BMessenger(kDeskbar).SendMessage(&request, &reply, kTimeout, kTimeout) == B_OK)
		reply.FindMessenger("result", &shelf);
	return shelf;
}

inline BMessenger ContainerShelf()
{
	return test::ShelfMessenger(BMessenger(kHoldra), "ContainerView");
}

// A request to one of the inspector's views.
inline BMessage AskInspector(BMessage request, const char* view)
{
	// The request came by value, so these specifiers do not touch the caller's message. They go on
	// top of the caller's own and are resolved before them.
	request.AddSpecifier("View", view);
	request.AddSpecifier("Window", int32(0));
	BMessage reply;
	BMessenger(kSkevo).SendMessage(&request, &reply, kTimeout, kTimeout);
	return reply;
}

// Asks for the count once, then for the items one by one. An unanswered count reads as 0 and gives
// an empty vector; an item without an answer, perhaps removed meanwhile, becomes "?".
inline std::vector<std::string> InspectorItems(const char* list)
{
	BMessage count(B_COUNT_PROPERTIES);
	count.AddSpecifier("Item");
	std::vector<std::string> items;
	for (int32 i = 0, n = AskInspector(count, list).GetInt32("result", 0); i < n; i++) {
		BMessage get(B_GET_PROPERTY);
		get.AddSpecifier("Item", i);
		items.push_back(AskInspector(get, list).GetString("result", "?"));
	}
	return items;
}

// Reads the whole list anew at each poll; names, order and number must all match.
inline bool InspectorListsBecome(const std::vector<std::string>& replicants)
{
	return gui::WaitUntil([&] { return InspectorItems("ReplicantList") == replicants; }, kTimeout);
}

// Gives 1 for enabled, 0 for disabled and -1 when there is no answer, so compare with a number
// rather than use it as a truth value.
inline int ButtonEnabled(const char* application, const char* button)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Enabled");
	request.AddSpecifier("View", button);
	request.AddSpecifier("Window", int32(0));
	BMessage reply;
	bool enabled;
	if (BMessenger(application).SendMessage(&request, &reply, kTimeout, kTimeout) != B_OK ||
		reply.FindBool("result", &enabled) != B_OK)
		return -1;
	return enabled;
}

// Works only for a child of the test process, and reaps it: a second call for the same pid would
// wait out the timeout and return false.
inline bool Ended(pid_t pid, bigtime_t timeout = kTimeout)
{
	int status;
	return gui::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
}

class ProgramsTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture";
		std::filesystem::remove_all(SettingsPath("Skevo"));
		std::filesystem::remove_all(SettingsPath("Holdra"));
		// Where the roster remembers where each program was found.
		std::filesystem::remove_all(std::string(getenv("HOME")) + "/.cache/replicants");
	}

	// Everything started here ends, and so does what it launched.
	void TearDown() override
	{
		// These go first, so that an inspector among them cannot launch the container again after
		// it is killed below.
		for (pid_t pid : fStarted) {
			kill(pid, SIGKILL);
			waitpid(pid, NULL, 0);
		}
		BList teams;
		be_roster->GetAppList(kHoldra, &teams);
		// The list carries team ids in its pointers. The inspector launched these containers, so
		// their ids are not in fStarted and have to come from the roster.
		for (int32 i = 0; i < teams.CountItems(); i++)
			kill(team_id(reinterpret_cast<intptr_t>(teams.ItemAt(i))), SIGKILL);
		gui::WaitUntil([] { return CountRunning(kHoldra) == 0; });
	}

	pid_t Start(const std::vector<std::string>& arguments)
	{
		pid_t pid = gui::Spawn(arguments);
		// EXPECT, because the ASSERT macros return no value and cannot be used in a function that
		// returns one.
		EXPECT_GT(pid, 0) << arguments[0];
		fStarted.push_back(pid);
		return pid;
	}

	// The desk bar's shelf with one replicant.
	void StartDeskbar()
	{
		Start({test::BinFolder() + "/ShelfStandIn", kDeskbar, "Deskbar", "Status"});
		// The shelf has to answer before a replicant can be created on it.
		ASSERT_TRUE(gui::WaitUntil([] { return DeskbarShelf().IsValid(); }, kTimeout));
		ASSERT_EQ(test::Create(DeskbarShelf(), test::PlainArchive("Bar clock"), BPoint(2, 2)), B_OK);
	}

	std::vector<pid_t> fStarted;
};

} // namespace programs
