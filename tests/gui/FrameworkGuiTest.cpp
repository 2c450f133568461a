// A framework application on a real X server with a window manager: its
// window appears where its layout says, and closing it with the window
// manager ends the program.

#include "GuiSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

TEST(FrameworkGuiTest, WindowOpensAndClosingItEndsTheProgram)
{
	ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture";
	std::string program = test::BinFolder() + "/IEFrameworkApp";
	std::string log = test::MakeTemporaryFolder("framework") + "/output";

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
	char* argv[] = {program.data(), const_cast<char*>("stay"), NULL};
	pid_t pid;
	ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, NULL, argv, environ), 0);
	posix_spawn_file_actions_destroy(&actions);

	uint32 window = gui::FindWindowByTitle("Framework", 10000000);
	EXPECT_NE(window, 0u) << test::ReadFile(log);
	if (window != 0) {
		gui::Geometry geometry;
		ASSERT_TRUE(gui::GetGeometry(window, &geometry));
		// The layout's frame as drawn: the plain font has the layout's height.
		EXPECT_NEAR(geometry.x, 100, 6);
		EXPECT_NEAR(geometry.y, 80, 6);
		gui::Screenshot(window, "framework-window");
		gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers alt+F4");
	}

	int status = 0;
	bool ended = gui::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000000);
	if (!ended) {
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
	}
	EXPECT_TRUE(ended) << "the program did not end when its window closed";
	std::string output = test::ReadFile(log);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
	EXPECT_EQ(output.find("FAILED"), std::string::npos) << output;
	EXPECT_NE(output.find("ok Run returned when the last window quit"), std::string::npos) << output;
}
