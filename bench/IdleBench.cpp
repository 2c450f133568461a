// Idle cost on Xvfb: Skevo, looking into the Holdra it launched and
// refreshing its lists on every tick, and Holdra, both left alone for 60
// seconds (IDLE_BENCH_SECONDS sets another span). The CPU time each uses
// over the span, with its reaper's, as a share of one core; and the most
// resident memory of each seen in the span, sampled every second.

#include <Roster.h>

#include "DisplayBench.h"
#include "Figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
constexpr double kDefaultSeconds = 60;
constexpr double kCpuGoal = 0.5;
constexpr double kMemoryGoal = 30;
constexpr bigtime_t kStartTimeout = 20000000;
// Past the start and the first ticks.
constexpr bigtime_t kSettle = 3000000;
constexpr bigtime_t kSamplePeriod = 1000000;

struct Program {
	const char* name;
	pid_t pid = -1;
	double cpuAtStart = 0;
	double cpu = 0;
	long mostResident = 0;
};

bench::SystemSession* sSession;
bench::XProbe* sProbe;
Program sPrograms[] = {{"Skevo"}, {"Holdra"}};
double sSeconds = kDefaultSeconds;
bool sMeasured = false;

void BM_Idle(benchmark::State& state)
{
	for (auto _ : state) {
		Program& skevo = sPrograms[0];
		Program& holdra = sPrograms[1];
		skevo.pid = sSession->Start("Skevo");
		bool up = bench::wait_until(
			[&] {
				holdra.pid = be_roster->TeamFor(kHoldra);
				return holdra.pid > 0 && sProbe->IsDrawn(sProbe->Find(skevo.pid, "Skevo")) &&
					sProbe->IsDrawn(sProbe->Find(holdra.pid, "Holdra"));
			},
			kStartTimeout, 20000);
		if (!up) {
			state.SkipWithError("the windows did not come up");
			break;
		}
		snooze(kSettle);
		long resident;
		for (Program& program : sPrograms)
			bench::family_usage(program.pid, &program.cpuAtStart, &resident);
		bigtime_t start = system_time();
		bigtime_t end = start + bigtime_t(sSeconds * 1e6);
		bool alive = true;
		while (alive && system_time() < end) {
			snooze(std::min(kSamplePeriod, end - system_time()));
			for (Program& program : sPrograms) {
				alive = alive && bench::family_usage(program.pid, &program.cpu, &resident);
				program.mostResident = std::max(program.mostResident, resident);
			}
		}
		double elapsed = double(system_time() - start) / 1e6;
		state.SetIterationTime(elapsed);
		if (!alive) {
			state.SkipWithError("a program ended while idle");
			break;
		}
		for (Program& program : sPrograms) {
			double share = (program.cpu - program.cpuAtStart) / elapsed * 100;
			double megabytes = double(program.mostResident) / (1024 * 1024);
			state.counters[std::string(program.name) + "_cpu_percent"] = share;
			state.counters[std::string(program.name) + "_resident_MB"] = megabytes;
			bench::record_figure(std::string("idle CPU ") + program.name,
				"%.3f %% of one core over %.0f s (goal under %.1f %%: %s)", share, elapsed, kCpuGoal,
				bench::verdict(share < kCpuGoal));
			bench::record_figure(std::string("idle memory ") + program.name,
				"%.1f MB resident at most (goal under %.0f MB: %s)", megabytes, kMemoryGoal,
				bench::verdict(megabytes < kMemoryGoal));
		}
		sMeasured = true;
	}
}

BENCHMARK(BM_Idle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
	if (const char* seconds = getenv("IDLE_BENCH_SECONDS"))
		sSeconds = std::max(1.0, atof(seconds));
	bool ran = bench::run_on_display(argc, argv, [](bench::SystemSession& session, bench::XProbe& probe) {
		sSession = &session;
		sProbe = &probe;
		return true;
	});
	return ran && sMeasured ? 0 : 1;
}
