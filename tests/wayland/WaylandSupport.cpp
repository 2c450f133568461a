#include "WaylandSupport.h"

#include "GuiSupport.h"

#include <OS.h>

#include "wlr-virtual-pointer-unstable-v1-client.h"
#include <wayland-client.h>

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
	chmod(run.c_str(), 0700);
	// No panel, which would hide what windows draw at the top.
	std::ofstream(fFolder + "/weston.ini") << "[shell]\npanel-position=none\n";
	// Its own process group, ended as start-display's are.
	std::string pid =
		gui::Run("cd " + Quoted(fFolder) + " && env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=" + Quoted(run) +
			" setsid weston --config=" + Quoted(fFolder + "/weston.ini") +
			" --backend=headless-backend.so --use-pixman --debug --width=1024 --height=768 "
			"--socket=wayland-test >weston.log 2>&1 </dev/null & echo -$!");
	std::ofstream(fFolder + "/pids") << pid;
	fSocket = run + "/wayland-test";
	if (!gui::WaitUntil([&] { return std::filesystem::exists(fSocket); }, 10000000)) {
		fFailure = "weston did not start: " + gui::Run("tail -5 " + fFolder + "/weston.log");
		return false;
	}
	return true;
}

void Compositor::Stop()
{
	if (fFolder.empty())
		return;
	gui::Run("timeout 20 " SCRIPTS_DIR "/stop-display " + fFolder);
	std::error_code ignored;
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
		if (fields.size() < 6)
			continue;
		Toplevel toplevel;
		toplevel.pid = pid_t(atoi(fields[0].c_str()));
		float x = float(atof(fields[1].c_str())), y = float(atof(fields[2].c_str()));
		toplevel.content = BRect(x, y, x + float(atof(fields[3].c_str())) - 1, y + float(atof(fields[4].c_str())) - 1);
		toplevel.appId = fields[5];
		toplevel.title = fields.size() > 6 ? fields[6] : "";
		toplevels.push_back(toplevel);
	}
	return toplevels;
}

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
		std::filesystem::remove_all(shots);
		std::filesystem::create_directories(shots);
		int status = -1;
		gui::Run("cd " + Quoted(shots) + " && WAYLAND_DISPLAY=" + Quoted(fSocket) +
				" timeout 10 weston-screenshooter && mv -f \"$(ls | head -n 1)\" " + Quoted(path),
			&status);
		return status == 0 ? path : "";
	}
	std::string geometry;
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

void Compositor::Type(const std::string& arguments) const
{
	// Each run is a new keyboard of the seat's, which its clients learn of
	// before it types.
	gui::Run("WAYLAND_DISPLAY=" + Quoted(fSocket) + " timeout 10 wtype -s 400 " + arguments);
}

namespace {

void Global(void* data, wl_registry* registry, uint32 name, const char* interface, uint32)
{
	auto* pointer = static_cast<std::pair<wl_seat**, zwlr_virtual_pointer_manager_v1**>*>(data);
	if (strcmp(interface, wl_seat_interface.name) == 0 && *pointer->first == NULL)
		*pointer->first = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
	else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
		*pointer->second = static_cast<zwlr_virtual_pointer_manager_v1*>(
			wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void GlobalRemove(void*, wl_registry*, uint32)
{}

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

} // namespace

Pointer::Pointer(const Compositor& compositor, int32 width, int32 height) : fWidth(width), fHeight(height)
{
	fDisplay = wl_display_connect(compositor.Socket().c_str());
	if (fDisplay == NULL)
		return;
	wl_registry* registry = wl_display_get_registry(fDisplay);
	std::pair<wl_seat**, zwlr_virtual_pointer_manager_v1**> globals(&fSeat, &fManager);
	wl_registry_add_listener(registry, &kRegistryListener, &globals);
	wl_display_roundtrip(fDisplay);
	wl_registry_destroy(registry);
	if (fManager == NULL)
		return;
	fPointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(fManager, fSeat);
	wl_display_roundtrip(fDisplay);
	// The seat's clients learn of the new pointer before it moves.
	snooze(100000);
}

Pointer::~Pointer()
{
	if (fPointer != NULL)
		zwlr_virtual_pointer_v1_destroy(fPointer);
	if (fManager != NULL)
		zwlr_virtual_pointer_manager_v1_destroy(fManager);
	if (fSeat != NULL)
		wl_seat_destroy(fSeat);
	if (fDisplay != NULL) {
		wl_display_roundtrip(fDisplay);
		wl_display_disconnect(fDisplay);
	}
}

void Pointer::_Frame()
{
	zwlr_virtual_pointer_v1_frame(fPointer);
	wl_display_roundtrip(fDisplay);
}

void Pointer::MoveTo(float x, float y)
{
	if (fPointer == NULL)
		return;
	zwlr_virtual_pointer_v1_motion_absolute(
		fPointer, fTime += 10, uint32(x), uint32(y), uint32(fWidth), uint32(fHeight));
	_Frame();
}

void Pointer::Press(uint32 button)
{
	if (fPointer == NULL)
		return;
	zwlr_virtual_pointer_v1_button(fPointer, fTime += 10, button, WL_POINTER_BUTTON_STATE_PRESSED);
	_Frame();
}

void Pointer::Release(uint32 button)
{
	if (fPointer == NULL)
		return;
	zwlr_virtual_pointer_v1_button(fPointer, fTime += 10, button, WL_POINTER_BUTTON_STATE_RELEASED);
	_Frame();
}

void Pointer::Click(float x, float y, uint32 button)
{
	MoveTo(x, y);
	snooze(50000);
	Press(button);
	snooze(50000);
	Release(button);
}

void Pointer::Drag(BPoint from, BPoint to, int steps)
{
	MoveTo(from.x, from.y);
	snooze(100000);
	Press();
	for (int step = 1; step <= steps; step++) {
		snooze(50000);
		MoveTo(from.x + (to.x - from.x) * float(step) / float(steps),
			from.y + (to.y - from.y) * float(step) / float(steps));
	}
	snooze(200000);
	Release();
}

void Pointer::Wheel(int notches)
{
	if (fPointer == NULL)
		return;
	zwlr_virtual_pointer_v1_axis_source(fPointer, WL_POINTER_AXIS_SOURCE_WHEEL);
	zwlr_virtual_pointer_v1_axis_discrete(
		fPointer, fTime += 10, WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(10 * notches), notches);
	_Frame();
}

} // namespace wayland
