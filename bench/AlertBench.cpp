// Laying out an alert whose text is one unbroken word of N characters, as a
// hostile archive would carry it: the time grows about linearly with N.

#include <Alert.h>
#include <Message.h>

#include "interface/WindowPrivate.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_AlertLongWord(benchmark::State& state)
{
	BPrivate::SetDisplayBackend("offscreen");
	std::string text(size_t(state.range(0)), 'W');
	for (auto _ : state) {
		BMessage archive;
		archive.AddString("class", "BAlert");
		archive.AddString("_text", text.c_str());
		archive.AddString("_button", "OK");
		BAlert* alert = dynamic_cast<BAlert*>(BAlert::Instantiate(&archive));
		if (alert == NULL || !alert->Lock()) {
			state.SkipWithError("no alert");
			break;
		}
		alert->Quit();
	}
	state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AlertLongWord)
	->Unit(benchmark::kMillisecond)
	->Arg(1000)
	->Arg(4000)
	->Arg(8000)
	->Arg(64000)
	->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
