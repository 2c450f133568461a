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

std::vector<std::string> Lines(const std::string& path)
{
	std::vector<std::string> lines;
	std::istringstream input(test::ReadFile(path));
	for (std::string line; std::getline(input, line);)
		lines.push_back(line);
	return lines;
}

} // namespace

TEST(DragGuiTest, TheClockDraggedOntoAnotherProcessArrivesThereAndNotOnTheDesktop)
{
	ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture";
	setenv("REPLICANTS_DISPLAY", "x11", 1);
	std::string drops = test::MakeTemporaryFolder("drops") + "/drops";
	pid_t demo = gui::Spawn({test::BinFolder() + "/DemoReplicants"});
	pid_t recorder = gui::Spawn({test::BinFolder() + "/DropRecorder", drops});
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
		EXPECT_TRUE(gui::DragPointer(demoGeometry.x + kHandleX, demoGeometry.y + kHandleY, toX, toY, "drag-clock"));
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
		gui::DragPointer(demoGeometry.x + kHandleX, demoGeometry.y + kHandleY, emptyX, emptyY);
		gui::Run("sleep 1");
		EXPECT_EQ(Lines(drops).size(), 1u) << "a drop on the desktop was delivered";
	}
	gui::EndProgram(demo, demoWindow);
	gui::EndProgram(recorder, recorderWindow);
}
