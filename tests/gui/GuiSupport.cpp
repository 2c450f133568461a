/*
 * Drives and inspects windows on an X display, mainly by running shell tools through Run and
 * parsing the text they print. UseFixtureDisplay has to succeed first: it puts the display's name
 * into DISPLAY, which the tools, the spawned programs and the direct Xlib and xcb connections here
 * all take from the environment. Anything that takes time to show up is polled with WaitUntil.
 * Pixel checks go in two stages: Screenshot writes a PNG, then the region functions crop it with
 * convert and read back digests, levels or raw bytes. Pointer shapes and grabs use short-lived
 * connections of their own.
 */
#include "GuiSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>

#include <OS.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

extern char** environ;

namespace gui {

bool UseFixtureDisplay()
{
	// The environment variable wins over the compiled-in path of the same name; set but empty
	// counts as not set.
	const char* named = getenv("GUI_DISPLAY_FILE");
	std::ifstream file(named != NULL && named[0] != '\0' ? named : GUI_DISPLAY_FILE);
	std::string display;
	if (!(file >> display) || display.empty())
		return false;
	// Overwrites a DISPLAY that is already there, so the tests never land on the desktop they were
	// started from.
	setenv("DISPLAY", display.c_str(), 1);
	return true;
}

// Standard error is dropped, since callers search the returned text. The redirection is appended
// to the command, so in a pipeline it covers the last part, which is also the part whose exit
// status comes back.
std::string Run(const std::string& command, int* status)
{
	std::string output;
	FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
	if (pipe == NULL) {
		if (status != NULL)
			*status = -1;
		return output;
	}
	char buffer[4096];
	size_t count;
	// Reads to the end of the output before pclose: a child blocked on a full pipe would never
	// exit.
	while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, count);
	int result = pclose(pipe);
	// A command ended by a signal has no exit status and reports -1, like one that could not be
	// started.
	if (status != NULL)
		*status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
	return output;
}

uint32 FindWindowByTitle(const std::string& title, bigtime_t timeout)
{
	uint32 found = 0;
	WaitUntil(
		[&] {
			// xdotool matches a regular expression; the title is taken as is.
			std::string pattern;
			// Escapes what a regular expression would interpret: "a.b" becomes "a\.b", and the ^
			// and $ added below make the whole title match, not a part of it.
			for (char c : title) {
				if (std::string("\\^$.|?*+()[]{}'").find(c) != std::string::npos)
					pattern += '\\';
				pattern += c;
			}
			std::string output = Run("xdotool search --onlyvisible --name '^" + pattern + "$'");
			// Takes the first id when several windows match; empty output parses as 0, which keeps
			// the polling going.
			found = uint32(strtoul(output.c_str(), NULL, 10));
			return found != 0;
		},
		timeout);
	return found;
}

bool GetGeometry(uint32 window, Geometry* geometry)
{
	std::string output = Run("xwininfo -id " + std::to_string(window));
	// Reads the number after a label, atoi skipping the blanks between: "Width: 606" gives 606. A
	// missing label gives -1, which is also a possible position, so only the width decides success
	// below.
	auto field = [&output](const char* label) -> int {
		size_t at = output.find(label);
		return at == std::string::npos ? -1 : atoi(output.c_str() + at + strlen(label));
	};
	geometry->x = field("Absolute upper-left X:");
	geometry->y = field("Absolute upper-left Y:");
	geometry->width = field("Width:");
	geometry->height = field("Height:");
	return geometry->width > 0;
}

std::string GetProperty(uint32 window, const char* name)
{
	std::string output = Run("xprop -id " + std::to_string(window) + " " + name);
	if (output.find("not found") != std::string::npos || output.find("no such atom") != std::string::npos)
		return "";
	return output;
}

// Collects every problem instead of stopping at the first, joined with "; ", so one failed run
// tells all that is off.
std::string DialogProblems(uint32 dialog, uint32 owner, const std::string& title)
{
	std::string problems;
	auto problem = [&problems](const std::string& text) { problems += (problems.empty() ? "" : "; ") + text; };
	if (GetProperty(dialog, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG") == std::string::npos)
		problem("type " + GetProperty(dialog, "_NET_WM_WINDOW_TYPE"));
	std::string name = GetProperty(dialog, "_NET_WM_NAME");
	if (name.find("= \"" + title + "\"") == std::string::npos)
		problem("title " + name);
	std::string parent = GetProperty(dialog, "WM_TRANSIENT_FOR");
	char id[32];
	// xprop prints window ids in hexadecimal, so the owner's is formatted the same way; the
	// stacking check below uses it again.
	snprintf(id, sizeof(id), "0x%x", owner);
	if (owner != 0 && parent.find(std::string("# ") + id) == std::string::npos)
		problem("transient for " + parent + ", not " + id);
	// The functions the program leaves it, each named without "all": a
	// manager that honours them draws no button for the others.
	std::string motif = GetProperty(dialog, "_MOTIF_WM_HINTS");
	size_t at = motif.find("= ");
	long flags = 0, functions = 0;
	// The first number's bit 1 says that the functions field counts; in that field 1 is "all", 8
	// minimize and 16 maximize. Functions of 0x24 (move and close) pass, 0x2c fails because it
	// contains 8. "All" is refused since it turns the other bits into exclusions.
	if (at == std::string::npos || sscanf(motif.c_str() + at + 2, "%li, %li", &flags, &functions) != 2 ||
		(flags & 1) == 0 || (functions & (1 | 8 | 16)) != 0)
		problem("decoration hints " + motif);
	std::string actions = GetProperty(dialog, "_NET_WM_ALLOWED_ACTIONS");
	if (actions.find("MAXIMIZE") != std::string::npos)
		problem("maximizable: " + actions);

	// Centred over the owner's content, or the screen's middle.
	Geometry shown = {}, over = {};
	if (!GetGeometry(dialog, &shown))
		problem("no geometry");
	if (owner != 0) {
		if (!GetGeometry(owner, &over))
			problem("no geometry of the owner");
	} else {
		// Only the size is filled in; x and y stay 0, so the centre computed below is the
		// screen's.
		std::istringstream screen(Run("xdotool getdisplaygeometry"));
		screen >> over.width >> over.height;
	}
	// Compares centres, not corners: an owner at x 100, 606 wide, has its centre at 403, and a
	// dialog 300 wide is centred over it at x 253.
	int dx = (shown.x + shown.width / 2) - (over.x + over.width / 2);
	int dy = (shown.y + shown.height / 2) - (over.y + over.height / 2);
	// The screen's middle is the frame's, a title bar above the content.
	int slack = owner != 0 ? 2 : 16;
	if (abs(dx) > slack || abs(dy) > slack)
		problem("centred " + std::to_string(dx) + ", " + std::to_string(dy) + " off");
	if (owner != 0) {
		// Bottom first, each id followed by a comma.
		std::string stacking = Run("xprop -root _NET_CLIENT_LIST_STACKING") + ",";
		// Turns line ends into commas too, so the last id also has one. The comma keeps 0x1a from
		// matching the start of 0x1a2.
		for (char& c : stacking)
			c = c == '\n' ? ',' : c;
		char dialogId[32];
		snprintf(dialogId, sizeof(dialogId), "0x%x,", dialog);
		// In a bottom-first list, a later position means higher on the screen.
		size_t ownerAt = stacking.find(std::string(id) + ","), dialogAt = stacking.find(dialogId);
		if (ownerAt == std::string::npos || dialogAt == std::string::npos || dialogAt < ownerAt)
			problem("stacked below its owner: " + stacking);
	}
	return problems;
}

std::string PointerShape()
{
	Display* display = XOpenDisplay(NULL);
	if (display == NULL)
		return "";
	std::string shape;
	int event, error;
	if (XFixesQueryExtension(display, &event, &error)) {
		if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
			// FNV-1a over the pixels.
			uint64 digest = 14695981039346656037ull;
			for (int i = 0; i < int(image->width) * int(image->height); i++) {
				// Xlib keeps each 32-bit pixel in an unsigned long, which may be wider; the mask
				// leaves just the pixel's own bits.
				digest ^= uint64(image->pixels[i] & 0xffffffffu);
				digest *= 1099511628211ull;
			}
			char text[96];
			snprintf(text, sizeof(text), "%dx%d at %d,%d, %016llx", int(image->width), int(image->height),
				int(image->xhot), int(image->yhot), (unsigned long long)digest);
			shape = text;
			XFree(image);
		}
	}
	XCloseDisplay(display);
	return shape;
}

// Shows the cursor in a small window, moves the pointer onto it, reads the shape as PointerShape
// does, then puts everything back. Going through the server makes the result comparable with
// PointerShape's text.
std::string PointerShapeNamed(const std::vector<std::string>& names)
{
	xcb_connection_t* connection = xcb_connect(NULL, NULL);
	if (xcb_connection_has_error(connection)) {
		// xcb_connect returns an object even when it fails, and that one has to be released as
		// well.
		xcb_disconnect(connection);
		return "";
	}
	xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
	xcb_cursor_t cursor = XCB_NONE;
	xcb_cursor_context_t* context = NULL;
	if (xcb_cursor_context_new(connection, screen, &context) >= 0) {
		// Stops at the first name that loads. When none does, the cursor stays XCB_NONE and the
		// window shows its parent's.
		for (size_t i = 0; i < names.size() && cursor == XCB_NONE; i++)
			cursor = xcb_cursor_load_cursor(context, names[i].c_str());
		xcb_cursor_context_free(context);
	}
	xcb_query_pointer_reply_t* pointer =
		xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), NULL);
	// Remembers where the pointer was, for the warp back at the end; without a reply that is the
	// top left corner.
	int16 x = pointer != NULL ? pointer->root_x : 0, y = pointer != NULL ? pointer->root_y : 0;
	free(pointer);
	// Above everything, where nothing else is: the top left corner.
	xcb_window_t window = xcb_generate_id(connection);
	// xcb expects the values in ascending order of their mask bits: background, override-redirect,
	// cursor. Override-redirect keeps the window manager from moving or framing the window.
	uint32 values[] = {screen->white_pixel, 1, cursor};
	xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 32, 32, 0,
		XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
		XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_CURSOR, values);
	xcb_map_window(connection, window);
	xcb_warp_pointer(connection, XCB_NONE, window, 0, 0, 0, 0, 16, 16);
	// Waiting for any reply is a round trip: the server has handled the map and the warp by the
	// time it arrives.
	free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));
	std::string shape;
	// The condition never holds on purpose: it samples for the whole 200 ms and keeps the last
	// shape, giving the new cursor time to appear.
	WaitUntil(
		[&] {
			shape = PointerShape();
			return false;
		},
		200000);
	xcb_warp_pointer(connection, XCB_NONE, screen->root, 0, 0, 0, 0, x, y);
	xcb_destroy_window(connection, window);
	if (cursor != XCB_NONE)
		xcb_free_cursor(connection, cursor);
	// A second round trip, so the pointer is back and the window gone before the function returns.
	free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));
	xcb_disconnect(connection);
	return shape;
}

bool ClickAt(uint32 window, int x, int y, int button)
{
	int status;
	Run("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) +
			" click " + std::to_string(button),
		&status);
	return status == 0;
}

std::string Screenshot(uint32 window, const std::string& name)
{
	std::filesystem::create_directories(GUI_SCREENSHOT_DIR);
	std::string path = std::string(GUI_SCREENSHOT_DIR) + "/" + name + ".png";
	std::string target = window != 0 ? "-id " + std::to_string(window) : "-root";
	int status;
	Run("xwd -silent " + target + " | convert xwd:- png:" + path, &status);
	// The status is convert's, the last in the pipeline. The file alone would not do as proof, as
	// an earlier run may have left one of the same name.
	return status == 0 && std::filesystem::exists(path) ? path : "";
}

std::string PixelOf(const std::string& png, int x, int y)
{
	// convert's channel values run from 0 to 1, so each is scaled to 255 and cut to a whole
	// number.
	std::string output = Run("convert " + png + " -format '%[fx:int(255*p{" + std::to_string(x) + "," +
		std::to_string(y) + "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
		"}.g)],%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.b)]' info:");
	return output;
}

namespace {

// Crop(20, 40, 160, 100) gives " -crop 160x100+20+40 +repage "; the blanks around it let callers
// join it straight into a command. +repage drops the crop's offset from the result.
std::string Crop(int x, int y, int width, int height)
{
	return " -crop " + std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
		std::to_string(y) + " +repage ";
}

} // namespace

std::string RegionDigest(const std::string& png, int x, int y, int width, int height)
{
	int status;
	// Hashes the raw pixel bytes, not the PNG, so metadata in the file cannot make equal pictures
	// differ.
	std::string digest = Run("convert " + png + Crop(x, y, width, height) + "rgb:- | md5sum | cut -d' ' -f1", &status);
	return status == 0 ? digest : "";
}

bool RegionChanges(
	uint32 window, int x, int y, int width, int height, const std::string& name, std::string* last, bigtime_t timeout)
{
	std::string first = RegionDigest(Screenshot(window, name + "-before"), x, y, width, height);
	std::string shot;
	// Without a first digest there is nothing to compare, so the wait is skipped and *last becomes
	// "". A failed shot during the wait counts as no change.
	bool changed = !first.empty() &&
		WaitUntil(
			[&] {
				shot = Screenshot(window, name);
				std::string now = RegionDigest(shot, x, y, width, height);
				return !now.empty() && now != first;
			},
			timeout);
	if (last != NULL)
		*last = shot;
	return changed;
}

int DarkestIn(const std::string& png, int x, int y, int width, int height)
{
	int status;
	std::string level =
		Run("convert " + png + Crop(x, y, width, height) + "-colorspace gray -format '%[fx:int(255*minima)]' info:",
			&status);
	return status == 0 && !level.empty() ? atoi(level.c_str()) : -1;
}

std::vector<uint8> GrayLevels(const std::string& png, int x, int y, int width, int height)
{
	int status;
	std::string bytes = Run("convert " + png + Crop(x, y, width, height) + "-colorspace gray -depth 8 gray:-", &status);
	// One byte per pixel: 94 by 15 must give 1410. A rectangle reaching past the picture's edge is
	// cropped shorter and so counts as a failure.
	if (status != 0 || bytes.size() != size_t(width) * size_t(height))
		return {};
	return std::vector<uint8>(bytes.begin(), bytes.end());
}

int CountOfColor(const std::string& png, int x, int y, int width, int height, uint8 red, uint8 green, uint8 blue)
{
	int status;
	std::string bytes = Run("convert " + png + Crop(x, y, width, height) + "-depth 8 rgb:-", &status);
	if (status != 0 || bytes.size() != size_t(width) * size_t(height) * 3)
		return -1;
	int count = 0;
	// Walks red, green and blue triples. The casts matter where char is signed: a level of 200
	// would otherwise compare as -56.
	for (size_t i = 0; i + 2 < bytes.size(); i += 3)
		count += uint8(bytes[i]) == red && uint8(bytes[i + 1]) == green && uint8(bytes[i + 2]) == blue;
	return count;
}

std::vector<uint32> WindowsOf(pid_t pid)
{
	std::vector<uint32> windows;
	std::istringstream output(Run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
	uint32 window;
	while (output >> window)
		windows.push_back(window);
	return windows;
}

uint32 OpenMenuOf(pid_t pid, bigtime_t timeout)
{
	uint32 menu = 0;
	WaitUntil(
		[&] {
			for (uint32 window : WindowsOf(pid)) {
				if (GetProperty(window, "_NET_WM_WINDOW_TYPE").find("POPUP_MENU") != std::string::npos) {
					menu = window;
					return true;
				}
			}
			return false;
		},
		timeout);
	return menu;
}

// The argument pointers borrow the caller's strings, which outlive the call. With no arguments,
// argv holds just its closing NULL, hence the size check. The caller has to reap the child, as
// EndProgram does.
pid_t Spawn(const std::vector<std::string>& arguments)
{
	std::vector<char*> argv;
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(NULL);
	pid_t pid = -1;
	if (argv.size() < 2 || posix_spawn(&pid, argv[0], NULL, NULL, argv.data(), environ) != 0)
		return -1;
	return pid;
}

void EndProgram(pid_t pid, uint32 window)
{
	// Keeps Spawn's -1 away from kill, where it would signal every process this one may signal.
	if (pid <= 0)
		return;
	if (window != 0)
		Run("xdotool windowactivate --sync " + std::to_string(window) + " key --clearmodifiers alt+F4");
	else
		kill(pid, SIGTERM);
	int status;
	// The successful waitpid also reaps the child; after a forced kill, the blocking one below
	// does.
	if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000000)) {
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
	}
}

bool DragPointer(int fromX, int fromY, int toX, int toY, const std::string& screenshot)
{
	Run("xdotool mousemove " + std::to_string(fromX) + " " + std::to_string(fromY) + " sleep 0.2 mousedown 1");
	for (int step = 1; step <= 5; step++) {
		// Multiplies before dividing, so the fifth step lands exactly on the target: from 100 to
		// 203 it goes 120, 141, 161, 182, 203.
		int x = fromX + (toX - fromX) * step / 5;
		int y = fromY + (toY - fromY) * step / 5;
		Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1");
	}
	Run("sleep 0.3");
	// A failed screenshot is only remembered: the button must still be released, or it would stay
	// down for whatever comes next.
	bool taken = screenshot.empty() || !Screenshot(0, screenshot).empty();
	Run("xdotool mouseup 1");
	return taken;
}

void PressKeys(const std::string& keys)
{
	Run("xdotool key --delay 150 " + keys + " sleep 0.3");
}

std::string AboutFromTheKeyboard(pid_t pid, uint32 window, const std::string& screenshot)
{
	Run("xdotool windowactivate --sync " + std::to_string(window));
	PressKeys("F10");
	if (OpenMenuOf(pid) == 0)
		return "F10 opened no menu";
	PressKeys("Down");
	Screenshot(0, screenshot);
	PressKeys("Return");
	// Counts windows, so the program must have just its main one before: two means the alert is
	// up, one that it closed.
	if (!WaitUntil([&] { return WindowsOf(pid).size() == 2; }))
		return "no About alert";
	PressKeys("Return");
	if (!WaitUntil([&] { return WindowsOf(pid).size() == 1; }))
		return "the alert stayed";
	Run("xdotool windowactivate --sync " + std::to_string(window));
	return "";
}

int ConnectionsToTheServer()
{
	int connections = 0;
	for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
		int fd = atoi(entry.path().filename().c_str());
		sockaddr_un peer = {};
		socklen_t length = sizeof(peer);
		// Plain files and pipes fail getpeername and are passed over, as are sockets of other
		// families.
		if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sun_family != AF_UNIX)
			continue;
		// The server's socket, in the file system or (first) abstract.
		size_t size = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
		// Built with an explicit length, since an abstract name starts with a null byte that would
		// end a C string at once.
		std::string name(peer.sun_path, size);
		if (name.find("/tmp/.X11-unix/X") != std::string::npos)
			connections++;
	}
	return connections;
}

bool PointerHeldAfter(const std::vector<PointerStep>& steps)
{
	Display* display = XOpenDisplay(NULL);
	if (display == NULL)
		return false;
	for (const PointerStep& step : steps) {
		// Screen -1 means the one the pointer is on, and CurrentTime, being 0, stands for no
		// delay.
		XTestFakeMotionEvent(display, -1, step.x, step.y, CurrentTime);
		if (step.kind != PointerStep::kMove)
			XTestFakeButtonEvent(display, unsigned(step.button), step.kind == PointerStep::kPress, CurrentTime);
	}
	// The grab's reply comes after the server has taken the steps queued before it on this
	// connection. AlreadyGrabbed means another client holds the pointer; a grab that succeeds is
	// given back at once.
	int status = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
		None, None, CurrentTime);
	if (status == GrabSuccess)
		XUngrabPointer(display, CurrentTime);
	XSync(display, False);
	XCloseDisplay(display);
	return status == AlreadyGrabbed;
}

} // namespace gui
