// The container at scale on Xvfb: Holdra with 1,000 ticking demo clocks on
// its shelf, each put there by a scripting create as a drop makes one; the
// CPU share of one core Holdra uses over 10 seconds with them (goal under
// 25 %), then, with 2,000 clocks living, how long a create waits for its
// answer (goal within 100 ms, the slowest of 5).
//
// CLOCKS_BENCH_BEFORE=FOLDER names the bin folder of another build (an older
// tree's): its Holdra is measured first, the same way, in the same run.
// CLOCKS_BENCH_HOLD=SECONDS keeps the 1,000 clocks ticking that much longer
// after the span, for a look at the display (named on standard error).

#include <FindDirectory.h>
#include <Path.h>

#include "Clocks.h"
#include "DisplayBench.h"
#include "Figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
constexpr int32 kMeasuredClocks = 1000;
constexpr int32 kLivingClocks = 2000;
constexpr int kTimedCreates = 5;
constexpr double kCpuGoal = 25;
constexpr double kCreateGoal = 100;
constexpr bigtime_t kCpuSpan = 10000000;
constexpr bigtime_t kSettle = 2000000;
constexpr bigtime_t kStartTimeout = 20000000;
// A create that waits this long is reported as not answered.
constexpr bigtime_t kCreateTimeout = 15000000;
// Filling the shelf stops here, whatever it reached.
constexpr bigtime_t kFillBudget = 240000000;

bench::SystemSession* sSession;
bench::XProbe* sProbe;
std::string sBeforeFolder;
bigtime_t sHold = 0;
bool sMeasured = false;

struct Figures {
	int32 clocks = 0;
	double cpu = -1;
	int32 living = 0;
	double slowestCreate = -1;
	double medianCreate = -1;
	bool unanswered = false;
};

BMessage clock_archive()
{
	return bench::clock_archive();
}

double create_clock(const BMessenger& shelf, const BMessage& archive, int32 index)
{
	return bench::create_clock(shelf, archive, index, kCreateTimeout);
}

bool forget_store()
{
	BPath settings;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings) != B_OK)
		return false;
	std::error_code ignored;
	for (const auto& entry : std::filesystem::directory_iterator(settings.Path(), ignored))
		std::filesystem::remove_all(entry.path(), ignored);
	return true;
}

// One Holdra from nothing: its figures, or false when it did not come up.
bool measure(const std::string& program, Figures* figures)
{
	forget_store();
	pid_t holdra = sSession->Start(program);
	if (!bench::wait_until([&] { return sProbe->IsDrawn(sProbe->Find(holdra, "Holdra")); }, kStartTimeout, 20000))
		return false;
	BMessenger shelf = bench::shelf_messenger(kHoldra, "ContainerView");
	if (!shelf.IsValid())
		return false;
	BMessage archive = clock_archive();
	bigtime_t fillEnd = system_time() + kFillBudget;
	while (figures->clocks < kMeasuredClocks && system_time() < fillEnd &&
		create_clock(shelf, archive, figures->clocks) >= 0)
		figures->clocks++;
	if (figures->clocks == kMeasuredClocks) {
		snooze(kSettle);
		double before, after;
		long resident;
		bench::family_usage(holdra, &before, &resident);
		bigtime_t start = system_time();
		snooze(kCpuSpan);
		if (bench::family_usage(holdra, &after, &resident))
			figures->cpu = (after - before) / (double(system_time() - start) / 1e6) * 100;
		if (sHold > 0) {
			fprintf(stderr, "%d clocks ticking on display %s for %.0f s\n", int(figures->clocks), getenv("DISPLAY"),
				double(sHold) / 1e6);
			snooze(sHold);
		}
	}
	figures->living = figures->clocks;
	while (figures->living < kLivingClocks && system_time() < fillEnd &&
		create_clock(shelf, archive, figures->living) >= 0)
		figures->living++;
	if (figures->living == kLivingClocks) {
		snooze(kSettle);
		std::vector<double> waits;
		for (int i = 0; i < kTimedCreates; i++) {
			double waited = create_clock(shelf, archive, figures->living + i);
			if (waited < 0) {
				figures->unanswered = true;
				break;
			}
			waits.push_back(waited);
		}
		if (!waits.empty()) {
			figures->slowestCreate = *std::max_element(waits.begin(), waits.end());
			figures->medianCreate = bench::median(waits);
		}
	}
	sSession->EndAll();
	return true;
}

void report(const char* which, const Figures& figures)
{
	std::string suffix = which[0] != '\0' ? std::string(" (") + which + ")" : std::string();
	if (figures.cpu >= 0)
		bench::record_figure("clocks CPU Holdra" + suffix,
			"%.1f %% of one core with %d ticking clocks over %.0f s (goal under %.0f %%: %s)", figures.cpu,
			int(figures.clocks), double(kCpuSpan) / 1e6, kCpuGoal, bench::verdict(figures.cpu < kCpuGoal));
	else
		bench::record_figure("clocks CPU Holdra" + suffix, "not measured: only %d clocks made in %.0f s",
			int(figures.clocks), double(kFillBudget) / 1e6);
	if (figures.slowestCreate >= 0 && !figures.unanswered)
		bench::record_figure("clocks create Holdra" + suffix,
			"%.1f ms the slowest of %d creates with %d clocks living, median %.1f ms (goal within %.0f ms: %s)",
			figures.slowestCreate, kTimedCreates, int(figures.living), figures.medianCreate, kCreateGoal,
			bench::verdict(figures.slowestCreate <= kCreateGoal));
	else
		bench::record_figure("clocks create Holdra" + suffix,
			"a create not answered within %.0f s with %d clocks living (goal within %.0f ms: goal NOT met)",
			double(kCreateTimeout) / 1e6, int(figures.living), kCreateGoal);
}

void BM_Clocks(benchmark::State& state)
{
	for (auto _ : state) {
		bigtime_t start = system_time();
		if (!sBeforeFolder.empty()) {
			Figures before;
			if (!measure(sBeforeFolder + "/Holdra", &before)) {
				state.SkipWithError("the other build's container did not come up");
				break;
			}
			report("before", before);
		}
		Figures figures;
		if (!measure("Holdra", &figures)) {
			state.SkipWithError("the container did not come up");
			break;
		}
		report("", figures);
		state.counters["cpu_percent"] = figures.cpu;
		state.counters["create_ms"] = figures.slowestCreate;
		state.SetIterationTime(double(system_time() - start) / 1e6);
		sMeasured = true;
	}
}

BENCHMARK(BM_Clocks)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
	if (const char* before = getenv("CLOCKS_BENCH_BEFORE"))
		sBeforeFolder = before;
	if (const char* hold = getenv("CLOCKS_BENCH_HOLD"))
		sHold = bigtime_t(std::max(0.0, atof(hold)) * 1e6);
	bool ran = bench::run_on_display(argc, argv, [](bench::SystemSession& session, bench::XProbe& probe) {
		sSession = &session;
		sProbe = &probe;
		return true;
	});
	return ran && sMeasured ? 0 : 1;
}
