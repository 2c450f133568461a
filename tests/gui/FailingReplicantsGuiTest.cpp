// Replicants of another program that fail, as a person meets them in the
// container on a desktop: one that hangs brings up an alert that waits for it
// or sets it aside and quits; a zombie set aside after a crash is tried again
// from its handle's menu; two programs' classes of one name each draw their
// own. The inspector is stood in for, so the container keeps running.

#include <AppDefs.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <View.h>

#include "GuiSupport.h"
#include "ShelfClient.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
const char* const kSkevo = "application/x-vnd.tamo-Skevo";
const char* const kFailing = "application/x-vnd.test-failing-replicants";
// The drop zone's left top in the container window's content.
const BPoint kDropZoneOrigin(11, 33);
// A zombie's menu: its items 21 pixels each, a separator of 9 after the
// first.
const int kTryAgainY = 40;

BMessenger ShelfMessenger()
{
	return test::ShelfMessenger(BMessenger(kHoldra), "ContainerView");
}

BMessage ArchiveOf(const char* className, const char* name, const char* signature)
{
	BMessage archive = test::PlainArchive(name);
	archive.ReplaceString("class", className);
	archive.AddString("add_on", signature);
	return archive;
}

// The status of the shelf's only replicant, or "" without one.
std::string OnlyStatus()
{
	std::vector<int32> ids = test::Ids(ShelfMessenger());
	return ids.size() == 1 ? test::Status(ShelfMessenger(), ids[0]) : std::string();
}

bool Ended(pid_t pid, int* status, bigtime_t timeout = 10000000)
{
	return gui::WaitUntil([&] { return waitpid(pid, status, WNOHANG) == pid; }, timeout);
}

// The container's window that is not its main one.
uint32 OtherWindowOf(pid_t pid, uint32 main)
{
	for (uint32 window : gui::WindowsOf(pid)) {
		if (window != main)
			return window;
	}
	return 0;
}

int Channel(const std::string& pixel, int which)
{
	int rgb[3] = {0, 0, 0};
	sscanf(pixel.c_str(), "%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]);
	return rgb[which];
}

class FailingReplicantsGuiTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture";
		BPath settings;
		find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true);
		std::filesystem::remove_all(std::string(settings.Path()) + "/Holdra");
		fInspector = gui::Spawn({test::BinFolder() + "/AppStandIn", kSkevo});
		ASSERT_GT(fInspector, 0);
	}

	void TearDown() override
	{
		for (pid_t pid : {fContainer, fInspector})
			gui::EndProgram(pid, 0);
	}

	uint32 StartContainer()
	{
		fContainer = gui::Spawn({test::BinFolder() + "/Holdra"});
		uint32 window = gui::FindWindowByTitle("Holdra");
		EXPECT_NE(window, 0u) << "the container's window did not appear";
		EXPECT_TRUE(gui::WaitUntil([] { return ShelfMessenger().IsValid(); }));
		return window;
	}

	// The container ended by itself, not with status 0.
	void ExpectContainerFailed(const char* why)
	{
		int status = 0;
		ASSERT_TRUE(Ended(fContainer, &status)) << why;
		EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << why;
		fContainer = -1;
	}

	pid_t fInspector = -1;
	pid_t fContainer = -1;
};

// A replicant whose Draw() never returns: within 6 seconds an alert of the
// container names it. "Wait" (Escape) asks again a while later; "Set it
// aside and quit" (Enter, the default) ends the container, whose next start
// has the replicant as a zombie, set aside.
TEST_F(FailingReplicantsGuiTest, AReplicantThatHangsIsNoticedAndSetAside)
{
	uint32 window = StartContainer();
	ASSERT_NE(window, 0u);
	BMessage hanger = ArchiveOf("TroubleView", "Hanger", kFailing);
	hanger.AddInt32("hang_at_draw", 2);
	ASSERT_EQ(test::Create(ShelfMessenger(), hanger, BPoint(20, 20)), B_OK);
	uint32 alert = 0;
	EXPECT_TRUE(gui::WaitUntil([&] { return (alert = OtherWindowOf(fContainer, window)) != 0; }, 6000000))
		<< "no alert within 6 s";
	ASSERT_NE(alert, 0u);
	gui::Screenshot(0, "failing-hang-alert");
	EXPECT_EQ(gui::Run("xdotool getwindowname " + std::to_string(alert)), "Holdra\n");

	gui::Run("xdotool windowactivate --sync " + std::to_string(alert) + " key Escape");
	EXPECT_TRUE(gui::WaitUntil([&] { return OtherWindowOf(fContainer, window) == 0; })) << "Wait left the alert";
	EXPECT_TRUE(gui::WaitUntil([&] { return (alert = OtherWindowOf(fContainer, window)) != 0; }, 8000000))
		<< "it was not asked again";
	ASSERT_NE(alert, 0u);
	gui::Run("xdotool windowactivate --sync " + std::to_string(alert) + " key Return");
	ASSERT_NO_FATAL_FAILURE(ExpectContainerFailed("Set it aside and quit did not end the container"));

	StartContainer();
	EXPECT_EQ(OnlyStatus(), "zombie: set aside after it stopped answering");
}

// A replicant set aside after a crash is shown as a zombie that says so;
// "Try again" in its handle's menu brings it to life, it crashes once more,
// and the next start has it set aside again.
TEST_F(FailingReplicantsGuiTest, ASetAsideReplicantIsTriedAgainFromItsHandle)
{
	StartContainer();
	BMessage crasher = ArchiveOf("TroubleView", "Crasher", kFailing);
	crasher.AddInt32("crash_at_draw", 3);
	BMessage create(B_CREATE_PROPERTY);
	create.AddMessage("data", &crasher);
	create.AddPoint("location", BPoint(30, 30));
	BMessage reply;
	ShelfMessenger().SendMessage(&create, &reply, 2000000, 2000000);
	ASSERT_NO_FATAL_FAILURE(ExpectContainerFailed("the crasher did not crash"));

	uint32 window = StartContainer();
	ASSERT_EQ(OnlyStatus(), "zombie: set aside after it crashed (SIGSEGV)");
	// The zombie: 120 by 24 at (30, 30), its handle in its right bottom
	// corner.
	BPoint handle = kDropZoneOrigin + BPoint(30 + 116, 30 + 20);
	std::string shot = gui::Screenshot(window, "failing-set-aside-zombie");
	BPoint inside = kDropZoneOrigin + BPoint(60, 45);
	EXPECT_EQ(gui::PixelOf(shot, int(inside.x), int(inside.y)), "200,200,200") << "no zombie drawn there";
	ASSERT_TRUE(gui::ClickAt(window, int(handle.x), int(handle.y), 3));
	uint32 menu = gui::OpenMenuOf(fContainer);
	ASSERT_NE(menu, 0u) << "the zombie's handle opened no menu";
	gui::Screenshot(0, "failing-zombie-menu");
	ASSERT_TRUE(gui::ClickAt(menu, 20, kTryAgainY));
	ASSERT_NO_FATAL_FAILURE(ExpectContainerFailed("tried again, it did not crash"));

	StartContainer();
	EXPECT_EQ(OnlyStatus(), "zombie: set aside after it crashed (SIGSEGV)");
}

// Two programs' replicant classes both called OopsView, side by side in one
// container: each draws in its own program's colour.
TEST_F(FailingReplicantsGuiTest, ClassesOfOneNameDrawTheirOwn)
{
	uint32 window = StartContainer();
	ASSERT_EQ(
		test::Create(ShelfMessenger(), ArchiveOf("OopsView", "Red", "application/x-vnd.test-oops-one"), BPoint(20, 20)),
		B_OK);
	ASSERT_EQ(test::Create(
				  ShelfMessenger(), ArchiveOf("OopsView", "Blue", "application/x-vnd.test-oops-two"), BPoint(20, 60)),
		B_OK);
	BPoint red = kDropZoneOrigin + BPoint(35, 25);
	BPoint blue = kDropZoneOrigin + BPoint(35, 65);
	std::string shot;
	EXPECT_TRUE(gui::WaitUntil([&] {
		shot = gui::Screenshot(window, "failing-same-class-names");
		std::string one = gui::PixelOf(shot, int(red.x), int(red.y));
		std::string two = gui::PixelOf(shot, int(blue.x), int(blue.y));
		return Channel(one, 0) > 200 && Channel(one, 2) < 60 && Channel(two, 2) > 200 && Channel(two, 0) < 60;
	})) << shot;
}

} // namespace
