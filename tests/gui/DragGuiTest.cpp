// Replicant drag and drop between two processes on a real X server: the
// demo program's clock is dragged by its handle onto the window of another
// program, which receives the clock's archive with the drop point; a drag
// that ends over the bare desktop delivers nothing.

#include "GuiSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The clock's handle in the demo window's content: the clock covers
// (10, 10)-(129, 59), the handle its last seven pixels each way.
const int kHandleX = 125;
const int kHandleY = 55;

pid_t Spawn(const std::vector<std::string>& arguments)
{
	std::vector<char*> argv;
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(NULL);
	pid_t pid = -1;
	if (posix_spawn(&pid, argv[0], NULL, NULL, argv.data(), environ) != 0)
		return -1;
	return pid;
}

void End(pid_t pid, uint32 window)
{
	if (pid <= 0)
		return;
	if (window != 0)
		gui::Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers alt+F4");
	int status;
	if (!gui::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5000000)) {
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
	}
}

std::vector<std::string> Lines(const std::string& path)
{
	std::vector<std::string> lines;
	std::istringstream input(test::ReadFile(path));
	for (std::string line; std::getline(input, line);)
		lines.push_back(line);
	return lines;
}

// Presses at one point, moves in steps to another and releases there.
void Drag(int fromX, int fromY, int toX, int toY, const std::string& screenshot = "")
{
	gui::Run("xdotool mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) + " sleep 0.2 mousedown 1");
	for (int step = 1; step <= 5; step++) {
		int x = fromX + (toX - fromX) * step / 5;
		int y = fromY + (toY - fromY) * step / 5;
		gui::Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1");
	}
	gui::Run("sleep 0.3");
	if (!screenshot.empty()) {
		EXPECT_NE(gui::Screenshot(0, screenshot), "");
	}
	gui::Run("xdotool mouseup 1");
}

} // namespace

TEST(DragGuiTest, TheClockDraggedOntoAnotherProcessArrivesThereAndNotOnTheDesktop)
{
	ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture";
	setenv("REPLICANTS_DISPLAY", "x11", 1);
	std::string drops = test::MakeTemporaryFolder("drops") + "/drops";
	pid_t demo = Spawn({test::BinFolder() + "/DemoReplicants"});
	pid_t recorder = Spawn({test::BinFolder() + "/DropRecorder", drops});
	ASSERT_GT(demo, 0);
	ASSERT_GT(recorder, 0);
	uint32 demoWindow = gui::FindWindowByTitle("Demo Replicants");
	uint32 recorderWindow = gui::FindWindowByTitle("Drop Recorder");
	gui::Geometry demoGeometry = {}, recorderGeometry = {};
	bool found = demoWindow != 0 && recorderWindow != 0 && gui::GetGeometry(demoWindow, &demoGeometry) &&
		gui::GetGeometry(recorderWindow, &recorderGeometry);
	EXPECT_TRUE(found) << "the two windows did not appear";
	if (found) {
		EXPECT_TRUE(gui::WaitUntil([&] { return !gui::GetProperty(recorderWindow, "_REPLICANTS_MESSENGER").empty(); }));
		int toX = recorderGeometry.x + 100;
		int toY = recorderGeometry.y + 120;
		Drag(demoGeometry.x + kHandleX, demoGeometry.y + kHandleY, toX, toY, "drag-clock");
		EXPECT_TRUE(gui::WaitUntil([&] { return !Lines(drops).empty(); }));
		std::vector<std::string> lines = Lines(drops);
		ASSERT_EQ(lines.size(), 1u);
		char expected[256];
		snprintf(
			expected, sizeof(expected), "ARCV DemoClock application/x-vnd.tamo-DemoReplicants %d %d 100 120", toX, toY);
		EXPECT_EQ(lines[0], expected);

		// Below both windows: only the root window is there.
		int emptyX = demoGeometry.x + 100;
		int emptyY = std::max(demoGeometry.y + demoGeometry.height, recorderGeometry.y + recorderGeometry.height) + 100;
		Drag(demoGeometry.x + kHandleX, demoGeometry.y + kHandleY, emptyX, emptyY);
		gui::Run("sleep 1");
		EXPECT_EQ(Lines(drops).size(), 1u) << "a drop on the desktop was delivered";
	}
	End(demo, demoWindow);
	End(recorder, recorderWindow);
}
