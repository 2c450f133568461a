// The start: from starting Skevo to both windows, its own and that of the
// Holdra it launches, mapped and drawn on Xvfb; against MinimalWindow, which
// maps one window and draws it once, in the same run. A window counts as
// drawn when the X server shows it in the panel grey with text on it (see
// XProbe::IsDrawn), the same test for all three. Each start is from
// nothing running; the first of each kind is not counted, so that both are
// measured with the disk's and the font caches' files at hand.
//
// START_BENCH_BEFORE=FOLDER names the bin folder of another build (an older
// tree's): its Skevo starts too, by turns with this one's in the same run,
// and the figure compares the two. START_BENCH_ACCESSIBILITY=1 starts a
// session bus with the accessibility bus instead, and every other start
// has it: the start with the accessibility bridge against the one without.

#include <Roster.h>

#include "AccessibilityBus.h"
#include "DisplayBench.h"
#include "Figures.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
constexpr int kStarts = 10;
constexpr double kGoal = 3;
constexpr bigtime_t kDrawnTimeout = 20000000;
// Looking at a window costs the X server a copy of its pixels: often
// enough to see a start to a few milliseconds, seldom enough to leave the
// server to the programs.
constexpr bigtime_t kLookPeriod = 2000;

bench::SystemSession* sSession;
bench::XProbe* sProbe;
std::vector<double> sSkevo;
std::vector<double> sBefore;
std::vector<double> sMinimal;
std::string sBeforeFolder;
// The session bus and the accessibility bus's launcher, when asked for.
bench::AccessibilityBus sBus;
std::string sBusAddress;

void BM_StartSkevo(benchmark::State& state)
{
	int started = 0;
	for (auto _ : state) {
		// By turns with the other build's, or with the accessibility bus,
		// when there is one.
		bool alternate = !sBeforeFolder.empty() || !sBusAddress.empty();
		bool before = alternate && started % 2 == 1;
		bool first = started < (alternate ? 2 : 1);
		started++;
		if (before && !sBusAddress.empty())
			setenv("DBUS_SESSION_BUS_ADDRESS", sBusAddress.c_str(), 1);
		bigtime_t start = system_time();
		pid_t skevo = sSession->Start(before && sBusAddress.empty() ? sBeforeFolder + "/Skevo" : "Skevo");
		unsetenv("DBUS_SESSION_BUS_ADDRESS");
		pid_t holdra = -1;
		bool drawn = bench::wait_until(
			[&] {
				if (holdra <= 0)
					holdra = be_roster->TeamFor(kHoldra);
				return holdra > 0 && sProbe->IsDrawn(sProbe->Find(skevo, "Skevo")) &&
					sProbe->IsDrawn(sProbe->Find(holdra, "Holdra"));
			},
			kDrawnTimeout, kLookPeriod);
		double seconds = double(system_time() - start) / 1e6;
		state.SetIterationTime(seconds);
		// The container quits once the inspector is gone.
		bench::SystemSession::End(skevo);
		bench::wait_until([&] { return holdra <= 0 || bench::process_ended(holdra); }, bench::kProcessEndTimeout);
		sSession->EndAll();
		if (!drawn) {
			state.SkipWithError("the windows were not drawn in time");
			break;
		}
		if (!first)
			(before ? sBefore : sSkevo).push_back(seconds);
	}
}

void BM_StartMinimalWindow(benchmark::State& state)
{
	bool first = true;
	for (auto _ : state) {
		bigtime_t start = system_time();
		pid_t minimal = sSession->Start("MinimalWindow");
		bool drawn = bench::wait_until(
			[&] { return sProbe->IsDrawn(sProbe->Find(minimal, "Minimal")); }, kDrawnTimeout, kLookPeriod);
		double seconds = double(system_time() - start) / 1e6;
		state.SetIterationTime(seconds);
		bench::SystemSession::End(minimal);
		if (!drawn) {
			state.SkipWithError("the window was not drawn in time");
			break;
		}
		if (!first)
			sMinimal.push_back(seconds);
		first = false;
	}
}

BENCHMARK(BM_StartMinimalWindow)->Iterations(kStarts + 1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	const char* before = getenv("START_BENCH_BEFORE");
	if (before != NULL && before[0] != '\0')
		sBeforeFolder = before;
	const char* accessibility = getenv("START_BENCH_ACCESSIBILITY");
	if (sBeforeFolder.empty() && accessibility != NULL && strcmp(accessibility, "1") == 0) {
		if (!sBus.Start()) {
			fprintf(stderr, "StartBench: no accessibility bus\n");
			return 1;
		}
		sBusAddress = sBus.Address();
	}
	int starts = (kStarts + 1) * (sBeforeFolder.empty() && sBusAddress.empty() ? 1 : 2);
	benchmark::RegisterBenchmark("BM_StartSkevo", BM_StartSkevo)
		->Iterations(starts)
		->UseManualTime()
		->Unit(benchmark::kMillisecond);
	bool ran = bench::run_on_display(argc, argv, [](bench::SystemSession& session, bench::XProbe& probe) {
		sSession = &session;
		sProbe = &probe;
		return true;
	});
	sBus.Stop();
	if (!ran || sSkevo.empty() || sMinimal.empty())
		return 1;
	double skevo = bench::median(sSkevo);
	double minimal = bench::median(sMinimal);
	double ratio = skevo / minimal;
	bench::record_figure("start",
		"%.0f ms from starting Skevo to both windows drawn, %.0f ms for MinimalWindow; %.2f times (goal at most %.0f: "
		"%s)",
		skevo * 1e3, minimal * 1e3, ratio, kGoal, bench::verdict(ratio <= kGoal));
	if (!sBefore.empty() && !sBusAddress.empty()) {
		double with = bench::median(sBefore);
		bench::record_figure("start with the accessibility bus",
			"%.0f ms from starting Skevo to both windows drawn without an accessibility bus, %.0f ms with one (the "
			"bridge registering both programs), by turns in one run; %+.1f %%",
			skevo * 1e3, with * 1e3, (with / skevo - 1) * 100);
	} else if (!sBefore.empty()) {
		double earlier = bench::median(sBefore);
		bench::record_figure("start against another build",
			"%.0f ms from starting Skevo to both windows drawn, %.0f ms for the build in %s, by turns in one run; "
			"%+.1f %%",
			skevo * 1e3, earlier * 1e3, sBeforeFolder.c_str(), (skevo / earlier - 1) * 100);
	}
	return 0;
}
