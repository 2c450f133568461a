/*
 * Checks the X11 display driver on a live server from the outside: xdotool supplies the pointer,
 * and the results are read from X properties, the list of threads and stderr. The display is
 * chosen once for the whole program, before the first test opens a window or asks for the current
 * driver. The drag test depends on its order: press, start the drag, quit the window, release.
 */
#include <Autolock.h>
#include <Message.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include "display/DisplayDriver.h"
#include "display/x11/X11Driver.h"
#include "interface/WindowPrivate.h"

#include "GuiSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using BPrivate::DisplayDriver;
using BPrivate::X11Driver;

namespace {

class DisplayEnvironment : public testing::Environment {
public:
	void SetUp() override { ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture"; }
};

testing::Environment* const sDisplay = testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// The driver names its drag thread, and find_thread gives a negative error when no thread has that
// name.
bool DragThreadRuns()
{
	return find_thread(X11Driver::kDragThreadName) >= 0;
}

bool PrimaryButtonHeld()
{
	uint32 buttons = 0;
	return DisplayDriver::Current()->QueryPointer(NULL, &buttons) && (buttons & B_PRIMARY_MOUSE_BUTTON) != 0;
}

} // namespace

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
	// A thread left from before would satisfy the later wait without this drag having started one.
	ASSERT_FALSE(DragThreadRuns());

	gui::Run("xdotool mousemove " + std::to_string(geometry.x + 40) + " " + std::to_string(geometry.y + 40) +
		" mousedown 1");
	// xdotool runs as another process, so the test waits until the driver itself sees the button
	// down before it starts the drag.
	ASSERT_TRUE(gui::WaitUntil(PrimaryButtonHeld));
	{
		BAutolock lock(window);
		BMessage message('tDRG');
		view->DragMessage(&message, BRect(0, 0, 49, 29));
	}
	ASSERT_TRUE(gui::WaitUntil(DragThreadRuns));

	// The source goes while the pointer still drags what it started.
	ASSERT_TRUE(window->Lock());
	// Quit needs the lock and destroys the window with its view, so neither pointer may be used
	// after this.
	window->Quit();
	ASSERT_TRUE(gui::WaitUntil([] { return gui::FindWindowByTitle("Drag thread test", 0) == 0; }));
	EXPECT_TRUE(DragThreadRuns()) << "the drag follows the pointer until the release";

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
	// xprop prints a string in quotes, so the quote before the process id ties it to the start of
	// the value, as in "4242 followed by a space.
	EXPECT_NE(gui::GetProperty(id, kProperty).find("\"" + std::to_string(getpid()) + " "), std::string::npos)
		<< "an opened window publishes its address, team first";
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

TEST(DisplayDriverGui, AnXErrorIsWrittenWithItsRequest)
{
	// No client owns ids this high on the test server.
	const uint32 kNoWindow = 0x1fffffff;
	testing::internal::CaptureStderr();
	status_t status = DisplayDriver::Current()->PublishDropTarget(kNoWindow, "1 2 3");
	std::string written = testing::internal::GetCapturedStderr();
	EXPECT_NE(status, B_OK);
	// ChangeProperty is request 18.
	EXPECT_EQ(written, "X error BadWindow (code 3): request major 18 minor 0, resource 0x1fffffff\n");
}
