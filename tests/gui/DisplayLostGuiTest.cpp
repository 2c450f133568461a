// The display going away under a program, as the X server ends at logout:
// on an X server of the test's own, ended while the container runs.

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "../ipc/PeerProcess.h"
#include "Programs.h"
#include "ShelfClient.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
constexpr bigtime_t kTimeout = 10000000;

// An Xvfb on a display it picks itself, ended by End() or at destruction.
// Handed out once a client can connect: beside other servers starting on
// a loaded machine, one that said its number was at times not there for
// the program, which then could not open it.
class OwnDisplay {
public:
	OwnDisplay() : fPID(-1)
	{
		for (int attempt = 0; attempt < 3 && fName.empty(); attempt++) {
			_Start();
			if (fName.empty() || !test::WaitFor([this] { return Answers(); }, 5000000)) {
				End();
				fName.clear();
			}
		}
	}

	// Whether a client can connect and ask it something.
	bool Answers() const { return test::RunCommand("xdpyinfo -display " + fName + " >/dev/null 2>&1") == 0; }

	~OwnDisplay() { End(); }

	const std::string& Name() const { return fName; }

	void End()
	{
		if (fPID <= 0)
			return;
		kill(fPID, SIGKILL);
		waitpid(fPID, NULL, 0);
		fPID = -1;
	}

private:
	void _Start()
	{
		int fds[2];
		if (pipe(fds) != 0)
			return;
		std::string fd = std::to_string(fds[1]);
		const char* argv[] = {
			"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", NULL};
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addclose(&actions, fds[0]);
		posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
		pid_t pid;
		if (posix_spawnp(&pid, "Xvfb", &actions, NULL, const_cast<char**>(argv), environ) == 0)
			fPID = pid;
		posix_spawn_file_actions_destroy(&actions);
		close(fds[1]);
		// It writes the number once it listens.
		char number[16] = {};
		pollfd entry = {fds[0], POLLIN, 0};
		if (fPID > 0 && poll(&entry, 1, 10000) == 1 && read(fds[0], number, sizeof(number) - 1) > 0)
			fName = ":" + std::to_string(atoi(number));
		close(fds[0]);
	}

	pid_t fPID;
	std::string fName;
};

// Where the program is and what it said, for a failure's report.
std::string Report(test::PeerProcess& process)
{
	std::string said = process.Fate() + "; it said:";
	for (std::string line; !(line = process.ReadLine(100000)).empty();)
		said += "\n  " + line;
	return said;
}

// Before, the container lost the replicants of a run whose display went
// away. It now quits as a quit does, keeping them, says which display it
// lost, and ends with a status that tells.
TEST(DisplayLostGuiTest, TheContainerKeepsItsReplicantsWhenItsDisplayEnds)
{
	std::filesystem::remove_all(programs::SettingsPath("Holdra"));
	setenv("REPLICANTS_DISPLAY", "x11", 1);
	auto shelf = [](const test::PeerProcess& process) {
		return test::ShelfMessenger(BMessenger(kHoldra, process.Team()), "ContainerView");
	};
	{
		OwnDisplay display;
		ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
		setenv("DISPLAY", display.Name().c_str(), 1);
		test::PeerProcess holdra("Holdra", {}, true);
		ASSERT_TRUE(test::WaitFor([&] { return shelf(holdra).IsValid(); }, kTimeout)) << Report(holdra);
		ASSERT_EQ(test::Create(shelf(holdra), test::PlainArchive("One"), BPoint(10, 15)), B_OK);
		ASSERT_EQ(test::Create(shelf(holdra), test::ZombieArchive("Two"), BPoint(10, 55)), B_OK);
		display.End();
		int status = 0;
		ASSERT_TRUE(holdra.WaitForExit(5000000, &status)) << holdra.Fate();
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
		std::vector<std::string> said;
		for (std::string line; !(line = holdra.ReadLine(100000)).empty();) {
			// A sanitizer's report of the end is not the program's.
			if (line.rfind("Holdra: ", 0) == 0)
				said.push_back(line);
		}
		EXPECT_EQ(said, std::vector<std::string>{"Holdra: lost the connection to display " + display.Name()});
	}
	OwnDisplay next;
	ASSERT_FALSE(next.Name().empty()) << "Xvfb did not start";
	setenv("DISPLAY", next.Name().c_str(), 1);
	test::PeerProcess holdra("Holdra", {}, true);
	ASSERT_TRUE(test::WaitFor([&] { return shelf(holdra).IsValid(); }, kTimeout)) << Report(holdra);
	EXPECT_EQ(test::Names(shelf(holdra)), (std::vector<std::string>{"One", "Two"}));
	ASSERT_EQ(BMessenger(kHoldra, holdra.Team()).SendMessage(B_QUIT_REQUESTED), B_OK);
	EXPECT_TRUE(holdra.EndsCleanly(kTimeout));
}

} // namespace
