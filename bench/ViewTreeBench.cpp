// Redrawing a window whose views nest 8, 64 and 512 deep, on the offscreen
// back end: each view finds its place and what shows of it from its
// parent's, so a frame grows with the number of views and not with the
// square of their depth ("per_view": the frame's time over its views; 512
// deep took 10 ms a frame when each view walked up to the window for both).

#include <Autolock.h>
#include <View.h>
#include <Window.h>

#include "interface/WindowPrivate.h"

#include <benchmark/benchmark.h>

namespace {

class Nested : public BView {
public:
	Nested(BRect frame) : BView(frame, "nested", B_FOLLOW_ALL, B_WILL_DRAW) {}
	void Draw(BRect) override { StrokeLine(BPoint(0, 0), BPoint(1, 1)); }
};

void BM_RedrawNestedViews(benchmark::State& state)
{
	BPrivate::SetDisplayBackend("offscreen");
	int depth = int(state.range(0));
	BWindow* window = new BWindow(BRect(100, 100, 399, 299), "Tree bench", B_TITLED_WINDOW, 0);
	BView* parent = new Nested(window->Bounds());
	window->AddChild(parent);
	for (int i = 1; i < depth; i++) {
		// Each a little inside the last, so every one shows.
		BView* child = new Nested(parent->Bounds().InsetByCopy(i % 2, 0));
		parent->AddChild(child);
		parent = child;
	}
	window->Show();
	BPrivate::WindowAccess::Sync(window);

	for (auto _ : state) {
		{
			BAutolock lock(window);
			window->ChildAt(0)->Invalidate();
		}
		BPrivate::WindowAccess::Sync(window);
	}
	state.counters["per_view"] = benchmark::Counter(
		double(state.iterations()) * depth, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	if (window->Lock())
		window->Quit();
}

} // namespace

BENCHMARK(BM_RedrawNestedViews)->Arg(8)->Arg(64)->Arg(512)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
