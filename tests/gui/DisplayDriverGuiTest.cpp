/*
 * Tests the X11 display driver from inside one process, which opens its own windows on the
 * fixture's display. Input comes from outside the windows, as pointer steps sent through the gui
 * helpers, and results are read back from the driver, the drag thread's presence, window
 * properties and the drops a view recorded. The tests share the process and its default driver, so
 * a drag has to be over, its thread gone, before the next test starts one.
 */
#include <Autolock.h>
#include <Message.h>
#include <OS.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "display/DisplayDriver.h"
#include "display/x11/X11Driver.h"
#include "interface/WindowPrivate.h"

#include "GuiSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

using BPrivate::DisplayDriver;
using BPrivate::X11Driver;

namespace {

class DisplayEnvironment : public testing::Environment {
public:
	void SetUp() override { ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture"; }
};

// Registered during static initialization, so it is in place before the tests run. Google Test
// owns and deletes the object, and runs no test when its SetUp() fails fatally.
testing::Environment* const sDisplay = testing::AddGlobalTestEnvironment(new DisplayEnvironment);

bool DragThreadRuns()
{
	return find_thread(X11Driver::kDragThreadName) >= 0;
}

bool PrimaryButtonHeld()
{
	uint32 buttons = 0;
	// A failed query counts as not held, so a caller that polls goes on waiting.
	return X11Driver::Default()->QueryPointer(NULL, &buttons) && (buttons & B_PRIMARY_MOUSE_BUTTON) != 0;
}

// Keeps where each dropped message reached it.
class DropView : public BView {
public:
	DropView(BRect frame) : BView(frame, "drops", B_FOLLOW_ALL, B_WILL_DRAW) {}

	void MessageReceived(BMessage* message) override
	{
		if (!message->WasDropped()) {
			BView::MessageReceived(message);
			return;
		}
		// The window's thread adds drops while the test's thread reads them, hence the lock here
		// and the copy that Drops() returns.
		std::lock_guard<std::mutex> lock(fLock);
		fDrops.push_back(ConvertFromScreen(message->DropPoint()));
	}

	std::vector<BPoint> Drops()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fDrops;
	}

private:
	std::mutex fLock;
	std::vector<BPoint> fDrops;
};

} // namespace

// Before, each window had a connection of its own and the process one more.
TEST(DisplayDriverGui, AProgramWithThreeWindowsHoldsOneConnectionToTheServer)
{
	// Counted before this test opens anything. Were the connection already held here, the
	// difference below would be 0 instead of 1.
	int before = gui::ConnectionsToTheServer();
	std::vector<BWindow*> windows;
	for (int i = 0; i < 3; i++) {
		std::string title = "Connection test " + std::to_string(i);
		// Left edges at 100, 250 and 400, each window 140 wide, leave 10 pixels between their
		// contents.
		BWindow* window = new BWindow(BRect(100 + 150 * i, 100, 239 + 150 * i, 199), title.c_str(), B_TITLED_WINDOW, 0);
		window->Show();
		ASSERT_NE(gui::FindWindowByTitle(title), 0u);
		windows.push_back(window);
	}
	BScreen screen;
	EXPECT_TRUE(screen.Frame().IsValid());
	EXPECT_EQ(gui::ConnectionsToTheServer() - before, 1) << "connections before the windows: " << before;
	for (BWindow* window : windows) {
		ASSERT_TRUE(window->Lock());
		// Quit() needs the window locked and deletes it, so there is no Unlock() and the pointer
		// is dead afterwards.
		window->Quit();
	}
}

// Before, the drag asked where the pointer was every 10 ms: a release and a
// move on at once were seen as a release where the pointer went next.
TEST(DisplayDriverGui, ADragHoldsThePointerAndDropsWhereItWasLetGo)
{
	BWindow* source = new BWindow(BRect(100, 300, 299, 449), "Held drag source", B_TITLED_WINDOW, 0);
	BView* view = new BView(source->Bounds(), "source", B_FOLLOW_ALL, B_WILL_DRAW);
	source->AddChild(view);
	BWindow* target = new BWindow(BRect(500, 300, 699, 449), "Held drag target", B_TITLED_WINDOW, 0);
	DropView* drops = new DropView(target->Bounds());
	target->AddChild(drops);
	source->Show();
	target->Show();
	uint32 sourceId = gui::FindWindowByTitle("Held drag source");
	uint32 targetId = gui::FindWindowByTitle("Held drag target");
	ASSERT_NE(sourceId, 0u);
	ASSERT_NE(targetId, 0u);
	EXPECT_TRUE(gui::WaitUntil([&] { return !gui::GetProperty(targetId, "_REPLICANTS_MESSENGER").empty(); }));
	gui::Geometry from = {}, to = {};
	ASSERT_TRUE(gui::GetGeometry(sourceId, &from));
	ASSERT_TRUE(gui::GetGeometry(targetId, &to));

	gui::Run("xdotool mousemove " + std::to_string(from.x + 40) + " " + std::to_string(from.y + 40) + " mousedown 1");
	ASSERT_TRUE(gui::WaitUntil(PrimaryButtonHeld));
	{
		// DragMessage() needs the window's lock; the block gives it back before the wait below, so
		// the window's thread can go on.
		BAutolock lock(source);
		BMessage message('tDRG');
		view->DragMessage(&message, BRect(0, 0, 49, 29));
	}
	ASSERT_TRUE(gui::WaitUntil(DragThreadRuns));
	// Held by the drag, the pointer is no other client's to take.
	EXPECT_TRUE(gui::PointerHeldAfter({{gui::PointerStep::kMove, from.x + 60, from.y + 50}}));

	// Over the target, let go and on at once, off every window.
	const int kAtX = 70, kAtY = 60;
	// In the target's content the pointer goes through (50, 60) to (70, 60), is released there,
	// and moves on to (20, 1000) on the screen.
	gui::PointerHeldAfter(
		{{gui::PointerStep::kMove, to.x + kAtX - 20, to.y + kAtY}, {gui::PointerStep::kMove, to.x + kAtX, to.y + kAtY},
			{gui::PointerStep::kRelease, to.x + kAtX, to.y + kAtY}, {gui::PointerStep::kMove, 20, 1000}});
	ASSERT_TRUE(gui::WaitUntil([&] { return !drops->Drops().empty(); })) << "the drop went where the pointer went on";
	// Comparing the whole list also catches a second delivery, or one placed at the step before,
	// (50, 60).
	EXPECT_EQ(drops->Drops(), std::vector<BPoint>{BPoint(kAtX, kAtY)});
	EXPECT_TRUE(gui::WaitUntil([] { return !DragThreadRuns(); }));
	EXPECT_FALSE(gui::PointerHeldAfter({})) << "the drag kept the pointer";

	for (BWindow* window : {source, target}) {
		ASSERT_TRUE(window->Lock());
		window->Quit();
	}
}

TEST(DisplayDriverGui, ADragWhoseWindowQuitsEndsAtTheReleaseWithItsThread)
{
	BWindow* window = new BWindow(BRect(200, 200, 499, 399), "Drag thread test", B_TITLED_WINDOW, 0);
	BView* view = new BView(window->Bounds(), "source", B_FOLLOW_ALL, B_WILL_DRAW);
	window->AddChild(view);
	window->Show();
	uint32 id = gui::FindWindowByTitle("Drag thread test");
	ASSERT_NE(id, 0u);
	gui::Geometry geometry = {};
	ASSERT_TRUE(gui::GetGeometry(id, &geometry));
	// A thread left from an earlier drag would satisfy the wait after DragMessage() at once.
	ASSERT_FALSE(DragThreadRuns());

	gui::Run("xdotool mousemove " + std::to_string(geometry.x + 40) + " " + std::to_string(geometry.y + 40) +
		" mousedown 1");
	ASSERT_TRUE(gui::WaitUntil(PrimaryButtonHeld));
	{
		BAutolock lock(window);
		BMessage message('tDRG');
		view->DragMessage(&message, BRect(0, 0, 49, 29));
	}
	ASSERT_TRUE(gui::WaitUntil(DragThreadRuns));

	// The source goes while the pointer still drags what it started.
	ASSERT_TRUE(window->Lock());
	// This deletes the view too, so from here the test knows the window only by its title.
	window->Quit();
	ASSERT_TRUE(gui::WaitUntil([] { return gui::FindWindowByTitle("Drag thread test", 0) == 0; }));
	EXPECT_TRUE(DragThreadRuns()) << "the drag follows the pointer until the release";

	// (600, 500) lies outside where the source window was.
	gui::Run("xdotool mousemove 600 500 mouseup 1");
	EXPECT_TRUE(gui::WaitUntil([] { return !DragThreadRuns(); })) << "the release ends the drag's thread";
}

TEST(DisplayDriverGui, AnOpenedWindowIsADropTarget)
{
	BWindow* window = new BWindow(BRect(200, 200, 399, 299), "Drop target test", B_TITLED_WINDOW, 0);
	window->Show();
	uint32 id = gui::FindWindowByTitle("Drop target test");
	ASSERT_NE(id, 0u);
	const char* kProperty = "_REPLICANTS_MESSENGER";
	// The opening quote and the closing space pin the whole number: team 12 does not match an
	// address that starts with 123.
	EXPECT_NE(gui::GetProperty(id, kProperty).find("\"" + std::to_string(getpid()) + " "), std::string::npos)
		<< "an opened window publishes its address, team first";
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

TEST(DisplayDriverGui, AnXErrorIsWrittenWithItsRequest)
{
	// No client owns ids this high on the test server.
	const uint32 kNoWindow = 0x1fffffff;
	// The text is compared whole, so anything else written to stderr during the call fails the
	// test too.
	testing::internal::CaptureStderr();
	status_t status = X11Driver::Default()->PublishAddress(kNoWindow, "1 2 3");
	std::string written = testing::internal::GetCapturedStderr();
	EXPECT_NE(status, B_OK);
	// ChangeProperty is request 18.
	EXPECT_EQ(written, "X error BadWindow (code 3): request major 18 minor 0, resource 0x1fffffff\n");
}
