// Windows on a real X server (run with DISPLAY set, e.g. on Xvfb): the time
// from Show() to the window mapped with its content on the server, and the
// resident memory of a program with one 380 x 280 window.

#include <Autolock.h>
#include <View.h>
#include <Window.h>

#include "interface/WindowPrivate.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr bigtime_t kTimeout = 5000000;
const rgb_color kContent = {200, 40, 40, 255};

class FilledView : public BView {
public:
	FilledView(BRect frame) : BView(frame, "filled", B_FOLLOW_ALL, B_WILL_DRAW) { SetViewColor(kContent); }
	void Draw(BRect) override
	{
		SetHighColor(0, 0, 0);
		StrokeRect(Bounds());
		DrawString("Measured", BPoint(10, 20));
	}
};

// The colour of one pixel of the window as the server has it; false when
// the window is not viewable yet.
bool ServerPixel(xcb_connection_t* connection, uint32 window, int x, int y, rgb_color* color)
{
	xcb_get_image_reply_t* reply = xcb_get_image_reply(
		connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16(x), int16(y), 1, 1, ~0u), NULL);
	if (reply == NULL)
		return false;
	const uint8* data = xcb_get_image_data(reply);
	bool ok = xcb_get_image_data_length(reply) >= 3;
	if (ok)
		*color = make_color(data[2], data[1], data[0]);
	free(reply);
	return ok;
}

long ResidentKilobytes()
{
	FILE* status = fopen("/proc/self/status", "r");
	if (status == NULL)
		return -1;
	char line[256];
	long kilobytes = -1;
	while (fgets(line, sizeof(line), status) != NULL) {
		if (strncmp(line, "VmRSS:", 6) == 0)
			kilobytes = strtol(line + 6, NULL, 10);
	}
	fclose(status);
	return kilobytes;
}

BWindow* MakeWindow()
{
	BWindow* window = new BWindow(BRect(100, 100, 479, 379), "Bench window", B_TITLED_WINDOW, 0);
	window->AddChild(new FilledView(window->Bounds()));
	return window;
}

void BM_ResidentMemoryWithOneWindow(benchmark::State& state)
{
	BWindow* window = MakeWindow();
	window->Show();
	BPrivate::WindowAccess::Sync(window);
	for (auto _ : state)
		benchmark::DoNotOptimize(ResidentKilobytes());
	state.counters["rss_MB"] = double(ResidentKilobytes()) / 1024.0;
	state.counters["offscreen"] = BPrivate::WindowAccess::IsOffscreen(window) ? 1 : 0;
	window->Lock();
	window->Quit();
}
BENCHMARK(BM_ResidentMemoryWithOneWindow)->Iterations(1);

void BM_ShowToDrawn(benchmark::State& state)
{
	xcb_connection_t* connection = xcb_connect(NULL, NULL);
	if (xcb_connection_has_error(connection)) {
		xcb_disconnect(connection);
		state.SkipWithError("no X display");
		return;
	}
	for (auto _ : state) {
		state.PauseTiming();
		BWindow* window = MakeWindow();
		state.ResumeTiming();

		bigtime_t start = system_time();
		window->Show();
		bool drawn = false;
		while (!drawn && system_time() - start < kTimeout) {
			uint32 id = BPrivate::WindowAccess::NativeWindow(window);
			rgb_color color;
			drawn = id != 0 && ServerPixel(connection, id, 200, 140, &color) && color == kContent;
		}

		state.PauseTiming();
		if (!drawn)
			state.SkipWithError("the window was not drawn in time");
		window->Lock();
		window->Quit();
		state.ResumeTiming();
		if (!drawn)
			break;
	}
	xcb_disconnect(connection);
}
BENCHMARK(BM_ShowToDrawn)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
