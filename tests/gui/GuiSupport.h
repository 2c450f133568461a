#pragma once

#include <SupportDefs.h>

#include "TestEnvironment.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Helpers of the GUI tier: the display the fixture started, and the X tools
// that drive and inspect windows as a person's desktop would.
namespace gui {

// Reads the display name the fixture wrote and sets DISPLAY; false when
// there is none. The file is the GUI tier's, or the one GUI_DISPLAY_FILE
// names for a test on a display of its own kind (a high-density one).
bool UseFixtureDisplay();

// Runs a shell command and returns what it printed; *status gets its exit
// status.
std::string Run(const std::string& command, int* status = NULL);

// The X window id of the client window with exactly this title, 0 when none
// appears within the time-out.
uint32 FindWindowByTitle(const std::string& title, bigtime_t timeout = 10000000);

struct Geometry {
	int x;
	int y;
	int width;
	int height;
};

// Position (content, in root coordinates) and size from xwininfo.
bool GetGeometry(uint32 window, Geometry* geometry);

// One property as xprop prints it ("" when it is not set).
std::string GetProperty(uint32 window, const char* name);

// What is wrong with a window as a program's dialog, "" when nothing: a
// dialog transient for its owner (0: for none, centred on the screen),
// titled so, centred over its owner and above it in the stacking order,
// offering neither to minimize nor to maximize.
std::string DialogProblems(uint32 dialog, uint32 owner, const std::string& title);

// The pointer's shape as the X server shows it now: its size, hot spot and
// a digest of its pixels; "" when it cannot be read.
std::string PointerShape();
// The shape of the first cursor of these names the cursor theme (or the
// server's own cursor font) has, as PointerShape reads it, shown for a moment
// in a window of its own under the pointer, which then goes back.
std::string PointerShapeNamed(const std::vector<std::string>& names);

// Moves the pointer to a point relative to the window's content and clicks.
bool ClickAt(uint32 window, int x, int y, int button = 1);

// Writes a PNG of the window (or the whole screen for 0) into the build
// tree's screenshot folder and returns its path ("" on failure).
std::string Screenshot(uint32 window, const std::string& name);

// The colour of one pixel of a PNG as "r,g,b".
std::string PixelOf(const std::string& png, int x, int y);

// Of a rectangle of a PNG: a digest of its pixels, which changes when any of
// them does, and the darkest gray level (0 to 255) in it; "" or -1 on
// failure.
std::string RegionDigest(const std::string& png, int x, int y, int width, int height);
int DarkestIn(const std::string& png, int x, int y, int width, int height);
// Whether a rectangle of a window changes within the time-out, as a ticking
// clock's face does: screenshots "NAME-before" and then "NAME" until it
// differs; the last one's path in *last.
bool RegionChanges(uint32 window, int x, int y, int width, int height, const std::string& name, std::string* last,
	bigtime_t timeout = 5000000);
// The gray levels (0 to 255) of a rectangle of a PNG, row by row; empty on
// failure.
std::vector<uint8> GrayLevels(const std::string& png, int x, int y, int width, int height);

// How many pixels of a rectangle of a PNG have exactly this colour; -1 on
// failure.
int CountOfColor(const std::string& png, int x, int y, int width, int height, uint8 red, uint8 green, uint8 blue);

// The visible windows of a process, found by their _NET_WM_PID.
std::vector<uint32> WindowsOf(pid_t pid);

// The open pop-up or menu of a process (a window of the pop-up menu type),
// 0 when none appears within the time-out.
uint32 OpenMenuOf(pid_t pid, bigtime_t timeout = 3000000);

// Starts a program (arguments[0] is its path) with this process's
// environment; its pid, or -1.
pid_t Spawn(const std::vector<std::string>& arguments);

// Closes the program's window with the window manager (a program without
// one, window 0, gets SIGTERM) and waits for the program to end, killing it
// after ten seconds.
void EndProgram(pid_t pid, uint32 window);

// Presses the pointer at one point, moves it in steps to another and
// releases it there, as a person drags; a screenshot of the whole screen is
// taken just before the release when a name is given. False when that
// screenshot could not be taken.
bool DragPointer(int fromX, int fromY, int toX, int toY, const std::string& screenshot = "");

// Presses keys as xdotool names them ("F10 Down Return"), a moment apart,
// in the focused window.
void PressKeys(const std::string& keys);

// From the keyboard alone, in the program's window: F10 opens the File
// menu (whose screenshot is taken under that name), Down goes to About…,
// Return opens its alert and Return closes it. What went wrong, or "".
std::string AboutFromTheKeyboard(pid_t pid, uint32 window, const std::string& screenshot);

// How many connections to the X server this process holds: its
// descriptors whose peer is the server's socket.
int ConnectionsToTheServer();

// One move of a hand on the pointer, sent by the test's own connection:
// a motion to a point of the screen, or a button pressed or let go there.
struct PointerStep {
	enum Kind { kMove, kPress, kRelease } kind;
	int x;
	int y;
	int button = 1;
};
// Sends the steps at once, one after another with nothing in between, as a
// quick hand does; then asks the server to take the pointer in the same
// breath. Whether another client held it at that moment.
bool PointerHeldAfter(const std::vector<PointerStep>& steps);

// test::WaitFor with the bound and pace of a display's round trips.
inline bool WaitUntil(const std::function<bool()>& condition, bigtime_t timeout = 5000000)
{
	return test::WaitFor(condition, timeout, 20000);
}

} // namespace gui
