// Redrawing a scrolled list of 1,000 items, as the inspector's lists are
// refreshed, on the offscreen back end (the same drawing as on X, without
// the copy to the server).

#include <Autolock.h>
#include <ListItem.h>
#include <ListView.h>
#include <ScrollView.h>
#include <Window.h>

#include "interface/WindowPrivate.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_RedrawThousandItems(benchmark::State& state)
{
	BPrivate::SetDisplayBackend("offscreen");
	BWindow* window = new BWindow(BRect(100, 100, 401, 546), "List bench", B_TITLED_WINDOW, 0);
	BListView* list = new BListView(BRect(10, 10, 259, 415), "List");
	for (int i = 0; i < 1000; i++)
		list->AddItem(new BStringItem(("/usr/lib/x86_64-linux-gnu/library-" + std::to_string(i) + ".so").c_str()));
	window->AddChild(new BScrollView("Scroll", list, B_FOLLOW_ALL_SIDES, 0, true, true));
	window->Show();
	BPrivate::WindowAccess::Sync(window);

	int32 selected = 0;
	for (auto _ : state) {
		{
			BAutolock lock(window);
			// A refresh changes the selection and scrolls part of the way.
			list->Select(selected = (selected + 37) % 1000);
			list->ScrollToSelection();
			list->Invalidate();
		}
		BPrivate::WindowAccess::Sync(window);
	}
	if (window->Lock())
		window->Quit();
}

} // namespace

BENCHMARK(BM_RedrawThousandItems)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
