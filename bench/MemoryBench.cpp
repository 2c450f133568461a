// Memory of the whole system on Xvfb: the desk bar, the desktop, the demo
// replicants and the inspector with the container it launches, all running
// at once and settled. For each program its resident memory (RSS) and its
// proportional share (PSS: pages shared with other processes, such as a
// shared library's code, counted in parts), from /proc/PID/smaps_rollup.
//
// MEMORY_BENCH_BEFORE=FOLDER names the bin folder of another build (an
// older tree's): its system runs too, by turns with this one's in the same
// run, and each figure compares the two.

#include <Roster.h>

#include "DisplayBench.h"
#include "Figures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Program {
	const char* name;
	const char* signature;
};

const Program kPrograms[] = {
	{"Tray", "application/x-vnd.Be-TSKB"},
	{"Desktop", "application/x-vnd.Be-TRAK"},
	{"DemoReplicants", "application/x-vnd.tamo-DemoReplicants"},
	{"Skevo", "application/x-vnd.tamo-Skevo"},
	{"Holdra", "application/x-vnd.tamo-Holdra"},
};
constexpr int kRounds = 3;
constexpr bigtime_t kStartTimeout = 20000000;
// Past the start, the first ticks and the inspector's first refreshes.
constexpr bigtime_t kSettle = 3000000;

struct Usage {
	std::vector<double> rss;
	std::vector<double> pss;
};

bench::SystemSession* sSession;
std::string sBeforeFolder;
// By build ("" for this one), then by program.
std::map<std::string, std::map<std::string, Usage>> sUsage;

// Rss and Pss of smaps_rollup, in MB; false once the process is gone.
bool memory_of(pid_t pid, double* rss, double* pss)
{
	std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
	std::string field;
	long kilobytes;
	*rss = *pss = -1;
	// Past the line that names the span the figures cover.
	rollup.ignore(4096, '\n');
	while (rollup >> field >> kilobytes) {
		if (field == "Rss:")
			*rss = kilobytes / 1024.0;
		else if (field == "Pss:")
			*pss = kilobytes / 1024.0;
		rollup.ignore(256, '\n');
	}
	return *rss >= 0 && *pss >= 0;
}

// Starts the system of one build, measures every program once it runs,
// and ends it all.
bool measure(const std::string& folder)
{
	for (const Program& program : kPrograms) {
		// The inspector launches the container.
		if (std::string(program.name) != "Holdra")
			sSession->Start(folder.empty() ? program.name : folder + "/" + program.name);
	}
	bool up = bench::wait_until(
		[] {
			for (const Program& program : kPrograms) {
				if (be_roster->TeamFor(program.signature) <= 0)
					return false;
			}
			return true;
		},
		kStartTimeout, 20000);
	if (up) {
		snooze(kSettle);
		for (const Program& program : kPrograms) {
			double rss;
			double pss;
			if (!memory_of(be_roster->TeamFor(program.signature), &rss, &pss)) {
				up = false;
				break;
			}
			Usage& usage = sUsage[folder][program.name];
			usage.rss.push_back(rss);
			usage.pss.push_back(pss);
		}
	}
	sSession->EndAll();
	return up;
}

void BM_Memory(benchmark::State& state)
{
	for (auto _ : state) {
		for (int round = 0; round < kRounds; round++) {
			if (!measure("") || (!sBeforeFolder.empty() && !measure(sBeforeFolder))) {
				state.SkipWithError("the programs did not come up");
				return;
			}
		}
	}
}

BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	const char* before = getenv("MEMORY_BENCH_BEFORE");
	if (before != NULL && before[0] != '\0')
		sBeforeFolder = before;
	bool ran = bench::run_on_display(argc, argv, [](bench::SystemSession& session, bench::XProbe&) {
		sSession = &session;
		return true;
	});
	if (!ran || sUsage[""].empty())
		return 1;
	double total[2][2] = {};
	for (const Program& program : kPrograms) {
		Usage& now = sUsage[""][program.name];
		double rss = bench::median(now.rss);
		double pss = bench::median(now.pss);
		total[0][0] += rss;
		total[0][1] += pss;
		if (sBeforeFolder.empty()) {
			bench::record_figure(
				std::string("memory ") + program.name, "%.1f MB resident, %.1f MB proportional", rss, pss);
			continue;
		}
		Usage& then = sUsage[sBeforeFolder][program.name];
		double rssBefore = bench::median(then.rss);
		double pssBefore = bench::median(then.pss);
		total[1][0] += rssBefore;
		total[1][1] += pssBefore;
		bench::record_figure(std::string("memory ") + program.name,
			"%.1f MB resident, %.1f MB proportional; the other build %.1f MB resident, %.1f MB proportional", rss, pss,
			rssBefore, pssBefore);
	}
	if (sBeforeFolder.empty())
		bench::record_figure(
			"memory of the system", "%.1f MB resident, %.1f MB proportional, five programs", total[0][0], total[0][1]);
	else
		bench::record_figure("memory of the system",
			"%.1f MB resident, %.1f MB proportional, five programs; the build in %s %.1f MB resident, %.1f MB "
			"proportional",
			total[0][0], total[0][1], sBeforeFolder.c_str(), total[1][0], total[1][1]);
	return 0;
}
