#pragma once

// The tests of what `cmake --install` lays out: the build tree installed
// once per test program into a temporary prefix, its programs started from
// there as a person's desktop starts them, and what runs in them.

#include "TestEnvironment.h"

#include <Errors.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Roster.h>
#include <image.h>

#include "ShelfClient.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test {

// The prefix the test program installed into.
inline std::string sPrefix;

inline const char* const kHoldra = "application/x-vnd.tamo-Holdra";
inline const char* const kApplicationFolder = "/lib/replicants/";
constexpr bigtime_t kStartTimeout = 10000000;
constexpr bigtime_t kEndTimeout = 5000000;

inline std::string RealPath(const std::string& path)
{
	char resolved[PATH_MAX];
	return realpath(path.c_str(), resolved) != NULL ? std::string(resolved) : std::string();
}

inline std::string ExecutableOf(team_id team)
{
	return RealPath("/proc/" + std::to_string(team) + "/exe");
}

inline bool StartsWith(const std::string& text, const std::string& start)
{
	return text.compare(0, start.size(), start) == 0;
}

inline bool Ended(team_id team)
{
	int status;
	waitpid(team, &status, WNOHANG);
	return kill(team, 0) != 0;
}

inline std::vector<std::string> ImagesOf(team_id team)
{
	std::vector<std::string> images;
	int32 cookie = 0;
	image_info info;
	while (get_next_image_info(team, &cookie, &info) == B_OK)
		images.push_back(info.name);
	return images;
}

inline bool Contains(const std::vector<std::string>& list, const std::string& item)
{
	for (const std::string& each : list) {
		if (each == item)
			return true;
	}
	return false;
}

// The shelf of the container's window, once it answers.
inline BMessenger ContainerShelf()
{
	BMessenger shelf;
	WaitFor(
		[&] {
			shelf = ShelfMessenger(BMessenger(kHoldra), "ContainerView");
			return shelf.IsValid();
		},
		kStartTimeout);
	return shelf;
}

class InstalledPrefixTest : public testing::Test {
protected:
	// Installed once for all the program's tests.
	static void SetUpTestSuite()
	{
		sPrefix = RealPath(MakeTemporaryFolder("prefix"));
		std::string output;
		int status = RunCommand(
			std::string("'") + CMAKE_COMMAND + "' --install '" + BUILD_DIR + "' --prefix '" + sPrefix + "'", &output);
		ASSERT_EQ(status, 0) << output;
	}

	// Each test with its own settings, store and launch hints.
	void SetUp() override
	{
		setenv("XDG_CONFIG_HOME", MakeTemporaryFolder("config").c_str(), 1);
		setenv("XDG_CACHE_HOME", MakeTemporaryFolder("cache").c_str(), 1);
	}

	void TearDown() override
	{
		for (team_id team : fTeams) {
			kill(team, SIGKILL);
			WaitFor([team] { return Ended(team); }, kEndTimeout);
		}
	}

	// This process's environment with the prefix's bin/ on PATH and nothing
	// of the build tree there, on the display given ("offscreen", or an X
	// display's name).
	static std::vector<std::string> Environment(const std::string& display)
	{
		std::vector<std::string> variables;
		for (char** variable = environ; *variable != NULL; variable++) {
			if (!StartsWith(*variable, "PATH=") && !StartsWith(*variable, "DISPLAY=") &&
				!StartsWith(*variable, "REPLICANTS_DISPLAY="))
				variables.push_back(*variable);
		}
		variables.push_back("PATH=" + sPrefix + "/bin:/usr/bin:/bin");
		if (display == "offscreen") {
			variables.push_back("REPLICANTS_DISPLAY=offscreen");
		} else {
			variables.push_back("REPLICANTS_DISPLAY=x11");
			variables.push_back("DISPLAY=" + display);
		}
		return variables;
	}

	// Starts a program as a person's desktop would; a relative path is one
	// of the prefix's bin/.
	team_id Start(const std::string& program, const std::string& display = "offscreen")
	{
		std::vector<std::string> variables = Environment(display);
		std::vector<char*> envp;
		for (std::string& variable : variables)
			envp.push_back(variable.data());
		envp.push_back(NULL);
		std::string path = program[0] == '/' ? program : sPrefix + "/bin/" + program;
		char* argv[] = {path.data(), NULL};
		pid_t team = -1;
		EXPECT_EQ(posix_spawn(&team, path.c_str(), NULL, NULL, argv, envp.data()), 0) << path;
		fTeams.push_back(team);
		return team;
	}

	// The inspector from the prefix, and the container it launched.
	void StartInspector(team_id* inspector, team_id* container, const std::string& display = "offscreen")
	{
		*inspector = Start("Skevo", display);
		ASSERT_TRUE(WaitFor([&] { return be_roster->TeamFor(kHoldra) > 0; }, kStartTimeout));
		*container = be_roster->TeamFor(kHoldra);
		fTeams.push_back(*container);
	}

	// The inspector quits; the container follows it, keeping its store.
	void EndInspector(team_id inspector, team_id container)
	{
		kill(inspector, SIGTERM);
		EXPECT_TRUE(WaitFor([&] { return Ended(inspector) && Ended(container); }, kEndTimeout));
	}

	std::vector<team_id> fTeams;
};

} // namespace test
