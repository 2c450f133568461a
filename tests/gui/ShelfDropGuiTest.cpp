// A replicant dragged by its handle out of one program's window onto
// another program's shelf appears there, works, and is still there when the
// host starts again from its store.

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "GuiSupport.h"
#include "ShelfClient.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const kHostSignature = "application/x-vnd.test-shelf-host";
// The clock's handle in the demo window's content.
const int kHandleX = 125;
const int kHandleY = 55;

// The number of replicants on the host's shelf, asked as the inspector asks.
int32 count_replicants()
{
	BMessenger shelf = test::ShelfMessenger(BMessenger(kHostSignature), "ContainerView");
	if (!shelf.IsValid())
		return -1;
	BMessage count(B_COUNT_PROPERTIES);
	count.AddSpecifier("Replicant");
	BMessage answer;
	if (shelf.SendMessage(&count, &answer, 2000000, 2000000) != B_OK)
		return -1;
	return answer.GetInt32("result", -1);
}

} // namespace

TEST(ShelfDropGuiTest, ADraggedReplicantLandsOnTheShelfAndSurvivesARestart)
{
	ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture";
	setenv("REPLICANTS_DISPLAY", "x11", 1);
	pid_t demo = gui::Spawn({test::BinFolder() + "/DemoReplicants"});
	pid_t host = gui::Spawn({test::BinFolder() + "/ShelfHost", "display"});
	ASSERT_GT(demo, 0);
	ASSERT_GT(host, 0);
	uint32 demoWindow = gui::FindWindowByTitle("Demo Replicants");
	uint32 hostWindow = gui::FindWindowByTitle("ShelfHost");
	// Side by side, so that neither covers the other's part of the drag.
	if (hostWindow != 0)
		gui::Run("xdotool windowmove --sync " + std::to_string(hostWindow) + " 600 300");
	gui::Geometry demoGeometry = {}, hostGeometry = {};
	bool found = demoWindow != 0 && hostWindow != 0 && gui::GetGeometry(demoWindow, &demoGeometry) &&
		gui::GetGeometry(hostWindow, &hostGeometry);
	EXPECT_TRUE(found) << "the two windows did not appear";
	if (found) {
		EXPECT_TRUE(gui::WaitUntil([&] { return count_replicants() == 0; })) << "the empty shelf answers";
		EXPECT_TRUE(gui::WaitUntil([&] { return !gui::GetProperty(hostWindow, "_REPLICANTS_MESSENGER").empty(); }));
		gui::DragPointer(
			demoGeometry.x + kHandleX, demoGeometry.y + kHandleY, hostGeometry.x + 150, hostGeometry.y + 120);
		EXPECT_TRUE(gui::WaitUntil([&] { return count_replicants() == 1; })) << "the clock reached the shelf";
		// It works there: its code came along, and it ticks on the host.
		gui::Run("sleep 1.2");
		EXPECT_NE(gui::Screenshot(hostWindow, "shelf-with-clock"), "");
	}
	gui::EndProgram(host, hostWindow);

	// Started again, the host restores the clock from its store.
	host = gui::Spawn({test::BinFolder() + "/ShelfHost", "display"});
	hostWindow = gui::FindWindowByTitle("ShelfHost");
	EXPECT_TRUE(gui::WaitUntil([&] { return count_replicants() == 1; })) << "the store kept the clock";
	gui::EndProgram(host, hostWindow);
	gui::EndProgram(demo, demoWindow);
}
