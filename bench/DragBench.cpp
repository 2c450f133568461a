// A drag's latency: from the release of the button over a window of ours
// to the dropped message reaching its view there, on Xvfb with openbox.
// The source and the target are windows of this program; the pointer is
// moved and let go with XTest, as a hand would, and the drag held on the
// target a moment first, so that the target has said it takes it.
//
// DRAG_BENCH_BEFORE=FOLDER names the bin folder of another build (an older
// tree's) with its own DragBench built from this source: it is run on the
// same display by turns with this one's rounds, and the figure compares
// the two.

#include <Autolock.h>
#include <Message.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include "DisplayBench.h"
#include "DropView.h"
#include "Figures.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDrags = 30;
constexpr int kRounds = 3;
constexpr bigtime_t kDropTimeout = 5000000;

bool ButtonHeld(Display* display)
{
	Window root, child;
	int rootX, rootY, x, y;
	unsigned int mask = 0;
	XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
	return (mask & Button1Mask) != 0;
}

void MoveTo(Display* display, int x, int y)
{
	XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
	XSync(display, False);
}

// The content's place on the screen of a window of this program.
BPoint ContentOf(BWindow* window)
{
	BAutolock lock(window);
	return window->ConvertToScreen(BPoint(0, 0));
}

// Milliseconds from each release to its drop; empty when one failed.
std::vector<double> Measure(int drags)
{
	std::vector<double> latencies;
	Display* display = XOpenDisplay(NULL);
	if (display == NULL)
		return latencies;
	BWindow* source = new BWindow(BRect(100, 100, 299, 249), "Drag source", B_TITLED_WINDOW, 0);
	BView* view = new BView(source->Bounds(), "source", B_FOLLOW_ALL, B_WILL_DRAW);
	source->AddChild(view);
	BWindow* target = new BWindow(BRect(500, 100, 699, 249), "Drag target", B_TITLED_WINDOW, 0);
	bench::DropView* drops = new bench::DropView(target->Bounds());
	target->AddChild(drops);
	source->Show();
	target->Show();
	// Placed by the window manager and shown.
	bench::wait_until([&] { return ContentOf(target).x >= 500 && ContentOf(source).x >= 100; }, 5000000);
	snooze(500000);
	for (int drag = 0; drag < drags; drag++) {
		BPoint from = ContentOf(source) + BPoint(40, 40);
		BPoint to = ContentOf(target) + BPoint(60, 50);
		MoveTo(display, int(from.x), int(from.y));
		XTestFakeButtonEvent(display, 1, True, CurrentTime);
		XSync(display, False);
		if (!bench::wait_until([&] { return ButtonHeld(display); }, 2000000))
			break;
		snooze(20000);
		{
			BAutolock lock(source);
			BMessage message('tDRG');
			view->DragMessage(&message, BRect(0, 0, 49, 29));
		}
		bench::wait_until([] { return find_thread("drag") >= 0; }, 2000000);
		for (int step = 1; step <= 5; step++) {
			MoveTo(display, int(from.x + (to.x - from.x) * step / 5), int(from.y + (to.y - from.y) * step / 5));
			snooze(10000);
		}
		snooze(100000);
		drops->dropped = 0;
		XTestFakeButtonEvent(display, 1, False, CurrentTime);
		XSync(display, False);
		bigtime_t released = system_time();
		if (!bench::wait_until([&] { return drops->dropped != 0; }, kDropTimeout, 200))
			break;
		latencies.push_back(double(drops->dropped - released) / 1e3);
		bench::wait_until([] { return find_thread("drag") < 0; }, 2000000);
		snooze(50000);
	}
	if (int(latencies.size()) != drags)
		latencies.clear();
	for (BWindow* window : {source, target}) {
		if (window->Lock())
			window->Quit();
	}
	XCloseDisplay(display);
	return latencies;
}

// The other build's rounds, run as a program of their own on this display.
std::vector<double> MeasureBefore(const std::string& folder, int drags)
{
	std::vector<double> latencies;
	std::string command = "'" + folder + "/DragBench' --measure " + std::to_string(drags);
	FILE* output = popen(command.c_str(), "r");
	if (output == NULL)
		return latencies;
	for (double value; fscanf(output, "%lf", &value) == 1;)
		latencies.push_back(value);
	pclose(output);
	return latencies;
}

std::vector<double> sAfter;
std::vector<double> sBefore;
std::string sBeforeFolder;

void BM_ReleaseToDrop(benchmark::State& state)
{
	for (auto _ : state) {
		for (int round = 0; round < kRounds; round++) {
			std::vector<double> after = Measure(kDrags / kRounds);
			if (after.empty()) {
				state.SkipWithError("a drag did not drop");
				return;
			}
			sAfter.insert(sAfter.end(), after.begin(), after.end());
			if (sBeforeFolder.empty())
				continue;
			std::vector<double> before = MeasureBefore(sBeforeFolder, kDrags / kRounds);
			if (before.empty()) {
				state.SkipWithError("a drag of the other build did not drop");
				return;
			}
			sBefore.insert(sBefore.end(), before.begin(), before.end());
		}
		state.SetIterationTime(bench::median(sAfter) / 1e3);
	}
}

BENCHMARK(BM_ReleaseToDrop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	// The other build's rounds: the figures alone, one a line.
	if (argc == 3 && strcmp(argv[1], "--measure") == 0) {
		for (double latency : Measure(atoi(argv[2])))
			printf("%.3f\n", latency);
		return 0;
	}
	const char* before = getenv("DRAG_BENCH_BEFORE");
	if (before != NULL && before[0] != '\0')
		sBeforeFolder = before;
	bool ran = bench::run_on_display(argc, argv, [](bench::SystemSession&, bench::XProbe&) { return true; });
	if (!ran || sAfter.empty())
		return 1;
	double after = bench::median(sAfter);
	if (sBefore.empty()) {
		bench::record_figure("drag", "%.1f ms from a release over a window of ours to the drop there (median of %zu)",
			after, sAfter.size());
		return 0;
	}
	double beforeMedian = bench::median(sBefore);
	bench::record_figure("drag",
		"%.1f ms from a release over a window of ours to the drop there, %.1f ms before (medians of %zu each, by "
		"turns)",
		after, beforeMedian, sAfter.size());
	return 0;
}
