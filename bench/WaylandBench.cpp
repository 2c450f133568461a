// The start on Wayland: from starting Skevo to both windows, its own and
// that of the Holdra it launches, mapped on sway headless (a toplevel maps
// with its first frame, which is drawn); against the same start on Xvfb
// (drawn, as StartBench looks at it) and against MinimalWaylandWindow,
// which maps one toplevel and draws it once, by turns in one run. The first
// start of each kind is not counted. Then a drag's latency on Wayland: from
// the release of the button over a window of ours to the dropped message
// reaching its view there, between two windows of this program, the
// pointer the benchmark's own on the compositor's seat (as DragBench does
// on X11 with XTest). Then the container at scale on both:
// Holdra's CPU share of one core over 10 seconds with 1,000 ticking demo
// clocks on its shelf, on Wayland and on X11 in the same run.

#include <Roster.h>

#include <Autolock.h>
#include <FindDirectory.h>
#include <Path.h>
#include <View.h>
#include <Window.h>

#include "Clocks.h"
#include "DisplayBench.h"
#include "DropView.h"
#include "Figures.h"
#include "VirtualPointer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
constexpr int kStarts = 10;
constexpr bigtime_t kDrawnTimeout = 20000000;
constexpr bigtime_t kLookPeriod = 2000;

bench::SystemSession* sSession;
bench::XProbe* sProbe;
std::string sWaylandFolder;
std::string sSocket;
std::string sSwaySock;
std::string sX11Display;
std::vector<double> sWayland, sX11, sMinimal;
constexpr int32 kClocks = 1000;
constexpr bigtime_t kCpuSpan = 10000000;
constexpr bigtime_t kSettle = 2000000;
constexpr bigtime_t kCreateTimeout = 15000000;
double sClocksCpu[2] = {-1, -1};
constexpr int kDrags = 30;
std::vector<double> sDrags;

std::string Output(const std::string& command)
{
	std::string output;
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == NULL)
		return output;
	char buffer[65536];
	size_t count;
	while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, count);
	pclose(pipe);
	return output;
}

// Whether every one of the app_ids has a window mapped.
bool Mapped(const std::vector<std::string>& appIds)
{
	std::string tree = Output("SWAYSOCK='" + sSwaySock + "' swaymsg -r -t get_tree 2>/dev/null");
	for (const std::string& appId : appIds) {
		if (tree.find("\"app_id\": \"" + appId + "\"") == std::string::npos)
			return false;
	}
	return true;
}

void UseWayland(bool wayland)
{
	if (wayland) {
		setenv("WAYLAND_DISPLAY", sSocket.c_str(), 1);
		setenv("REPLICANTS_DISPLAY", "wayland", 1);
		unsetenv("DISPLAY");
	} else {
		unsetenv("WAYLAND_DISPLAY");
		setenv("REPLICANTS_DISPLAY", "x11", 1);
		setenv("DISPLAY", sX11Display.c_str(), 1);
	}
}

void BM_Start(benchmark::State& state)
{
	int started = 0;
	for (auto _ : state) {
		// By turns: Skevo on Wayland, on X11, the minimal window.
		int kind = started % 3;
		bool first = started < 3;
		started++;
		UseWayland(kind != 1);
		bigtime_t start = system_time();
		bool drawn;
		if (kind == 2) {
			pid_t minimal = sSession->Start("MinimalWaylandWindow");
			drawn = bench::wait_until([] { return Mapped({"MinimalWaylandWindow"}); }, kDrawnTimeout, kLookPeriod);
			double seconds = double(system_time() - start) / 1e6;
			bench::SystemSession::End(minimal);
			bench::wait_until([] { return !Mapped({"MinimalWaylandWindow"}); }, kDrawnTimeout);
			if (!first)
				sMinimal.push_back(seconds);
			state.SetIterationTime(seconds);
		} else {
			pid_t skevo = sSession->Start("Skevo");
			pid_t holdra = -1;
			drawn = bench::wait_until(
				[&] {
					if (kind == 0)
						return Mapped({"Skevo", "Holdra"});
					if (holdra <= 0)
						holdra = be_roster->TeamFor(kHoldra);
					return holdra > 0 && sProbe->IsDrawn(sProbe->Find(skevo, "Skevo")) &&
						sProbe->IsDrawn(sProbe->Find(holdra, "Holdra"));
				},
				kDrawnTimeout, kLookPeriod);
			double seconds = double(system_time() - start) / 1e6;
			state.SetIterationTime(seconds);
			if (holdra <= 0)
				holdra = be_roster->TeamFor(kHoldra);
			bench::SystemSession::End(skevo);
			bench::wait_until([&] { return holdra <= 0 || bench::process_ended(holdra); }, bench::kProcessEndTimeout);
			sSession->EndAll();
			if (kind == 0)
				bench::wait_until([] { return !Mapped({"Skevo"}) && !Mapped({"Holdra"}); }, kDrawnTimeout);
			if (!first)
				(kind == 0 ? sWayland : sX11).push_back(seconds);
		}
		if (!drawn) {
			state.SkipWithError("the windows were not drawn in time");
			break;
		}
	}
}

BENCHMARK(BM_Start)->Iterations(3 * (kStarts + 1))->UseManualTime()->Unit(benchmark::kMillisecond);

// Where the compositor shows the content of the window of that title.
BPoint ContentOf(const char* title)
{
	std::string line = Output("SWAYSOCK='" + sSwaySock +
		"' swaymsg -r -t get_tree | python3 -c 'import json, sys\n"
		"def walk(n):\n"
		"    if n.get(\"name\") == sys.argv[1] and n.get(\"pid\"):\n"
		"        print(n[\"rect\"][\"x\"] + n[\"window_rect\"][\"x\"], n[\"rect\"][\"y\"] + "
		"n[\"window_rect\"][\"y\"])\n"
		"    for c in n.get(\"nodes\", []) + n.get(\"floating_nodes\", []): walk(c)\n"
		"walk(json.load(sys.stdin))' '" +
		std::string(title) + "'");
	float x = -1, y = -1;
	sscanf(line.c_str(), "%f %f", &x, &y);
	return BPoint(x, y);
}

// The drags between two windows of this process, on Wayland.
void BM_Drag(benchmark::State& state)
{
	UseWayland(true);
	wayland::Pointer pointer(sSocket);
	BWindow* source = new BWindow(BRect(100, 100, 299, 249), "Drag source", B_TITLED_WINDOW, 0);
	BView* view = new BView(source->Bounds(), "source", B_FOLLOW_ALL, B_WILL_DRAW);
	source->AddChild(view);
	BWindow* target = new BWindow(BRect(500, 100, 699, 249), "Drag target", B_TITLED_WINDOW, 0);
	bench::DropView* drops = new bench::DropView(target->Bounds());
	target->AddChild(drops);
	source->Show();
	target->Show();
	bench::wait_until([] { return ContentOf("Drag source").x >= 0 && ContentOf("Drag target").x >= 0; }, 5000000);
	(void)Output("SWAYSOCK='" + sSwaySock + "' swaymsg '[title=\"Drag source\"] move position 100 100' >/dev/null");
	(void)Output("SWAYSOCK='" + sSwaySock + "' swaymsg '[title=\"Drag target\"] move position 500 100' >/dev/null");
	snooze(300000);
	BPoint from = ContentOf("Drag source") + BPoint(40, 40);
	BPoint to = ContentOf("Drag target") + BPoint(60, 50);
	for (auto _ : state) {
		if (!pointer.IsValid() || from.x < 0 || to.x < 0) {
			state.SkipWithError("no pointer, or the windows were not shown");
			break;
		}
		pointer.MoveTo(from.x, from.y);
		snooze(50000);
		pointer.Press();
		snooze(50000);
		{
			BAutolock lock(source);
			BMessage message('tDRG');
			view->DragMessage(&message, BRect(0, 0, 49, 29));
		}
		snooze(50000);
		for (int step = 1; step <= 5; step++) {
			pointer.MoveTo(from.x + (to.x - from.x) * float(step) / 5, from.y + (to.y - from.y) * float(step) / 5);
			snooze(10000);
		}
		snooze(100000);
		drops->dropped = 0;
		bigtime_t released = system_time();
		pointer.Release();
		if (!bench::wait_until([&] { return drops->dropped != 0; }, 5000000, 200)) {
			state.SkipWithError("a drag did not drop");
			break;
		}
		double milliseconds = double(drops->dropped - released) / 1e3;
		state.SetIterationTime(milliseconds / 1e3);
		sDrags.push_back(milliseconds);
		snooze(100000);
	}
	for (BWindow* window : {source, target}) {
		if (window->Lock())
			window->Quit();
	}
}

BENCHMARK(BM_Drag)->Iterations(kDrags)->UseManualTime()->Unit(benchmark::kMillisecond);

// Holdra with the clocks, on Wayland (0) or X11 (1): its CPU share, -1 when
// it did not come up or took the clocks.
double ClocksCpu(bool wayland)
{
	UseWayland(wayland);
	BPath settings;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings) == B_OK)
		std::filesystem::remove_all(std::string(settings.Path()) + "/Holdra");
	pid_t holdra = sSession->Start("Holdra");
	double cpu = -1;
	BMessenger shelf;
	if (bench::wait_until(
			[&] {
				shelf = bench::shelf_messenger(kHoldra, "ContainerView");
				return shelf.IsValid();
			},
			kDrawnTimeout, 20000)) {
		BMessage archive = bench::clock_archive();
		int32 made = 0;
		while (made < kClocks && bench::create_clock(shelf, archive, made, kCreateTimeout) >= 0)
			made++;
		if (made == kClocks) {
			snooze(kSettle);
			double before, after;
			long resident;
			bench::family_usage(holdra, &before, &resident);
			bigtime_t start = system_time();
			snooze(kCpuSpan);
			if (bench::family_usage(holdra, &after, &resident))
				cpu = (after - before) / (double(system_time() - start) / 1e6) * 100;
		}
	}
	bench::SystemSession::End(holdra);
	sSession->EndAll();
	return cpu;
}

void BM_Clocks(benchmark::State& state)
{
	for (auto _ : state) {
		sClocksCpu[0] = ClocksCpu(true);
		sClocksCpu[1] = ClocksCpu(false);
		if (sClocksCpu[0] < 0 || sClocksCpu[1] < 0) {
			state.SkipWithError("the clocks were not all made");
			break;
		}
	}
}

BENCHMARK(BM_Clocks)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
	bool ran = bench::run_on_display(argc, argv, [](bench::SystemSession& session, bench::XProbe& probe) {
		sSession = &session;
		sProbe = &probe;
		const char* display = getenv("DISPLAY");
		sX11Display = display != NULL ? display : "";
		char pattern[] = "/tmp/wayland-bench.XXXXXX";
		if (mkdtemp(pattern) == NULL)
			return false;
		sWaylandFolder = pattern;
		if (system(("'" + std::string(SOURCE_DIR) + "/scripts/start-display' --wayland '" + sWaylandFolder + "'")
					   .c_str()) != 0) {
			fprintf(stderr, "WaylandBench: sway did not start\n");
			return false;
		}
		sSocket = bench::read_file(sWaylandFolder + "/wayland");
		sSwaySock = bench::read_file(sWaylandFolder + "/swaysock");
		while (!sSocket.empty() && sSocket.back() == '\n')
			sSocket.pop_back();
		while (!sSwaySock.empty() && sSwaySock.back() == '\n')
			sSwaySock.pop_back();
		return !sSocket.empty();
	});
	if (!sWaylandFolder.empty()) {
		(void)system(("'" + std::string(SOURCE_DIR) + "/scripts/stop-display' '" + sWaylandFolder + "'").c_str());
		(void)system(("rm -rf '" + sWaylandFolder + "'").c_str());
	}
	if (!ran)
		return 1;
	if (sClocksCpu[0] >= 0 && sClocksCpu[1] >= 0) {
		bench::record_figure("clocks on Wayland",
			"Holdra with %d ticking clocks uses %.1f %% of one core on sway headless, %.1f %% on Xvfb, in one run",
			int(kClocks), sClocksCpu[0], sClocksCpu[1]);
	}
	if (!sDrags.empty()) {
		bench::record_figure("drag on Wayland",
			"%.1f ms from the release over a window of ours to the dropped message in its view on sway headless, "
			"the median of %d drags between two windows of one process",
			bench::median(sDrags), int(sDrags.size()));
	}
	if (!sWayland.empty() && !sX11.empty() && !sMinimal.empty()) {
		double wayland = bench::median(sWayland);
		double x11 = bench::median(sX11);
		double minimal = bench::median(sMinimal);
		bench::record_figure("start on Wayland",
			"%.0f ms from starting Skevo to both windows mapped and drawn on sway headless, %.0f ms on Xvfb, %.0f ms "
			"for MinimalWaylandWindow, by turns in one run; %.2f times the minimal window, %+.1f %% against X11",
			wayland * 1e3, x11 * 1e3, minimal * 1e3, wayland / minimal, (wayland / x11 - 1) * 100);
	}
	return 0;
}
