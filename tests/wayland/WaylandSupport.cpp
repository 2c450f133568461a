/*
 * Runs a headless compositor for a test and drives it through shell commands, whose output or exit
 * status becomes the result. Starting either sway or weston first ends what ran before, then makes
 * a fresh folder under /tmp and fills in the socket paths that the later calls pass to the tools.
 * Window queries go through sway's IPC socket, while screenshots and typing go through the Wayland
 * socket. Stop() ends the compositor, removes the folder and clears the paths, so the object can
 * start again.
 */
#include "WaylandSupport.h"

#include "GuiSupport.h"

#include <OS.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace wayland {

namespace {

// Makes the text one shell word. A single quote can't stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
	std::string quoted = "'";
	for (char c : text) {
		if (c == '\'')
			quoted += "'\\''";
		else
			quoted += c;
	}
	return quoted + "'";
}

// The tree's windows, one a line: pid, the content's x, y, width and
// height, app_id and title, tab-separated.
constexpr const char* kFlattenTree = R"(python3 -c '
import json, sys
def walk(node):
    if node.get("type") in ("con", "floating_con") and node.get("pid"):
        r, w = node["rect"], node["window_rect"]
        print("%d\t%d\t%d\t%d\t%d\t%s\t%s" % (node["pid"], r["x"] + w["x"], r["y"] + w["y"],
            w["width"], w["height"], node.get("app_id") or "", node.get("name") or ""))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))')";

} // namespace

bool Compositor::Installed(std::string* why)
{
	int status = -1;
	gui::Run("command -v sway grim wtype swaymsg", &status);
	if (status != 0) {
		*why = "sway, swaymsg, grim or wtype is not installed (scripts/install-deps installs them)";
		return false;
	}
	return true;
}

bool Compositor::Start(int scale, const std::string& size)
{
	Stop();
	// An array, not a pointer to a literal: mkdtemp writes the folder's real name over the X's.
	char pattern[] = "/tmp/wayland-test.XXXXXX";
	if (mkdtemp(pattern) == NULL) {
		fFailure = "no folder for the compositor";
		return false;
	}
	fFolder = pattern;
	int status = -1;
	std::string said = gui::Run("timeout 20 " SCRIPTS_DIR "/start-display --wayland " + fFolder + " " +
			std::to_string(scale) + " " + size + " 2>&1",
		&status);
	// The script leaves the two socket paths in these files. If one is missing, its string stays
	// empty, as Stop() left it, and the test below fails the start.
	std::ifstream socket(fFolder + "/wayland"), ipc(fFolder + "/swaysock");
	std::getline(socket, fSocket);
	std::getline(ipc, fSwaySock);
	if (status != 0 || fSocket.empty() || fSwaySock.empty()) {
		fFailure = "sway did not start: " + said + gui::Run("tail -5 " + fFolder + "/sway.log");
		return false;
	}
	return true;
}

bool Compositor::WestonInstalled()
{
	int status = -1;
	gui::Run("command -v weston weston-screenshooter", &status);
	return status == 0;
}

bool Compositor::StartWeston()
{
	Stop();
	char pattern[] = "/tmp/weston-test.XXXXXX";
	if (mkdtemp(pattern) == NULL) {
		fFailure = "no folder for the compositor";
		return false;
	}
	fFolder = pattern;
	fWeston = true;
	std::string run = fFolder + "/run";
	std::filesystem::create_directories(run);
	// XDG_RUNTIME_DIR has to be its user's alone, hence 0700.
	chmod(run.c_str(), 0700);
	// No panel, which would hide what windows draw at the top.
	std::ofstream(fFolder + "/weston.ini") << "[shell]\npanel-position=none\n";
	// Its own process group, ended as start-display's are.
	std::string pid =
		gui::Run("cd " + Quoted(fFolder) + " && env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=" + Quoted(run) +
			" setsid weston --config=" + Quoted(fFolder + "/weston.ini") +
			" --backend=headless-backend.so --use-pixman --debug --width=1024 --height=768 "
			"--socket=wayland-test >weston.log 2>&1 </dev/null & echo -$!");
	// The number is written with a minus sign, as "-1234", which makes kill() signal the whole
	// process group.
	std::ofstream(fFolder + "/pids") << pid;
	fSocket = run + "/wayland-test";
	// The shell returns with weston in the background, so the socket's appearance tells that it is
	// up; the wait is 10 seconds at most.
	if (!gui::WaitUntil([&] { return std::filesystem::exists(fSocket); }, 10000000)) {
		fFailure = "weston did not start: " + gui::Run("tail -5 " + fFolder + "/weston.log");
		return false;
	}
	return true;
}

void Compositor::Stop()
{
	// Nothing was started, or it was stopped already, so a repeated call does no harm. fFailure is
	// kept for the caller to read.
	if (fFolder.empty())
		return;
	gui::Run("timeout 20 " SCRIPTS_DIR "/stop-display " + fFolder);
	std::error_code ignored;
	// With an error code a failed removal doesn't throw filesystem_error, which matters as the
	// destructor comes through here.
	std::filesystem::remove_all(fFolder, ignored);
	fFolder.clear();
	fSocket.clear();
	fSwaySock.clear();
	fWeston = false;
}

void Compositor::Kill()
{
	std::ifstream pids(fFolder + "/pids");
	std::string group;
	while (std::getline(pids, group)) {
		pid_t pid = pid_t(atoi(group.c_str()));
		// An empty or unreadable line gives 0, and kill(0) would end the test's own process group.
		if (pid != 0)
			kill(pid, SIGKILL);
	}
}

void Compositor::UseForPrograms() const
{
	setenv("WAYLAND_DISPLAY", fSocket.c_str(), 1);
	setenv("REPLICANTS_DISPLAY", "wayland", 1);
	unsetenv("DISPLAY");
}

// The arguments reach the shell as they are, so the caller quotes whatever swaymsg must get as one
// word, such as criteria with spaces.
std::string Compositor::Message(const std::string& arguments) const
{
	return gui::Run("SWAYSOCK=" + Quoted(fSwaySock) + " timeout 5 swaymsg " + arguments);
}

std::vector<Toplevel> Compositor::Toplevels() const
{
	std::vector<Toplevel> toplevels;
	std::istringstream lines(
		gui::Run("SWAYSOCK=" + Quoted(fSwaySock) + " timeout 5 swaymsg -r -t get_tree | " + std::string(kFlattenTree)));
	std::string line;
	while (std::getline(lines, line)) {
		std::vector<std::string> fields;
		std::istringstream parts(line);
		std::string field;
		while (std::getline(parts, field, '\t'))
			fields.push_back(field);
		// An empty title leaves six fields, since getline gives none after the last tab; such a
		// window is kept.
		if (fields.size() < 6)
			continue;
		Toplevel toplevel;
		toplevel.pid = pid_t(atoi(fields[0].c_str()));
		float x = float(atof(fields[1].c_str())), y = float(atof(fields[2].c_str()));
		// A BRect's right and bottom are inside it: x 100 and width 200 give right 299, and
		// Width() says 199.
		toplevel.content = BRect(x, y, x + float(atof(fields[3].c_str())) - 1, y + float(atof(fields[4].c_str())) - 1);
		toplevel.appId = fields[5];
		toplevel.title = fields.size() > 6 ? fields[6] : "";
		toplevels.push_back(toplevel);
	}
	return toplevels;
}

// Asks for the whole tree anew at each try and compares names exactly. On a time-out *found is
// left as it was.
bool Compositor::FindToplevel(const std::string& name, Toplevel* found, bool byAppId, bigtime_t timeout) const
{
	return gui::WaitUntil(
		[&] {
			for (const Toplevel& toplevel : Toplevels()) {
				if ((byAppId ? toplevel.appId : toplevel.title) == name) {
					*found = toplevel;
					return true;
				}
			}
			return false;
		},
		timeout);
}

BRect Compositor::UsableArea() const
{
	std::string line = gui::Run("SWAYSOCK=" + Quoted(fSwaySock) +
		" timeout 5 swaymsg -r -t get_workspaces | python3 -c 'import json, sys; r = "
		"json.load(sys.stdin)[0][\"rect\"]; "
		"print(r[\"x\"], r[\"y\"], r[\"width\"], r[\"height\"])'");
	float x = 0, y = 0, width = 0, height = 0;
	// Without four numbers, as when swaymsg fails, the answer is the invalid BRect().
	if (sscanf(line.c_str(), "%f %f %f %f", &x, &y, &width, &height) != 4)
		return BRect();
	return BRect(x, y, x + width - 1, y + height - 1);
}

std::string Compositor::Screenshot(const std::string& name, BRect region) const
{
	std::filesystem::create_directories(SCREENSHOT_DIR);
	std::string path = std::string(SCREENSHOT_DIR) + "/" + name + ".png";
	if (fWeston) {
		// It writes a file of its own naming where it runs.
		std::string shots = fFolder + "/shots";
		// Emptied first, so that the one name ls gives below is the new shot's.
		std::filesystem::remove_all(shots);
		std::filesystem::create_directories(shots);
		int status = -1;
		gui::Run("cd " + Quoted(shots) + " && WAYLAND_DISPLAY=" + Quoted(fSocket) +
				" timeout 10 weston-screenshooter && mv -f \"$(ls | head -n 1)\" " + Quoted(path),
			&status);
		return status == 0 ? path : "";
	}
	std::string geometry;
	// The default BRect is invalid and means the whole output. BRect(100, 100, 299, 199) becomes
	// "100,100 200x100", the 1 added because its edges are inclusive.
	if (region.IsValid()) {
		geometry = "-g " +
			Quoted(std::to_string(int(region.left)) + "," + std::to_string(int(region.top)) + " " +
				std::to_string(region.IntegerWidth() + 1) + "x" + std::to_string(region.IntegerHeight() + 1)) +
			" ";
	}
	int status = -1;
	gui::Run("WAYLAND_DISPLAY=" + Quoted(fSocket) + " timeout 10 grim " + geometry + Quoted(path), &status);
	return status == 0 ? path : "";
}

// Blocks until wtype ends, so a test that acts while a key is held calls it from another thread.
// The 400 ms before the first key count towards the 10 second limit.
void Compositor::Type(const std::string& arguments) const
{
	// Each run is a new keyboard of the seat's, which its clients learn of
	// before it types.
	gui::Run("WAYLAND_DISPLAY=" + Quoted(fSocket) + " timeout 10 wtype -s 400 " + arguments);
}

} // namespace wayland
