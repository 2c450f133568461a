// The accessibility bridge at scale, on Xvfb with a session bus and the
// accessibility bus: Holdra with a screen reader's listener for its
// children, and 10,000 demo notes put on its shelf by scripting creates.
// The CPU the bridge's thread takes while they come, and how long after
// the last create it goes idle (goal within 2 s: under 2 % of a core over
// half a second).
//
// BRIDGE_BENCH_BEFORE=FOLDER names the bin folder of another build (an older
// tree's): its Holdra is measured first, the same way, in the same run.

#include <FindDirectory.h>
#include <Path.h>

#include "AccessibilityBus.h"
#include "DisplayBench.h"
#include "Figures.h"

#include "DemoNote.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
constexpr int32 kReplicants = 10000;
constexpr double kIdleGoal = 2;
constexpr bigtime_t kStartTimeout = 20000000;
constexpr bigtime_t kCreateTimeout = 15000000;
// Filling the shelf stops here, whatever it reached.
constexpr bigtime_t kFillBudget = 240000000;
// Idle: under this share of a core over the span.
constexpr double kIdleShare = 0.02;
constexpr bigtime_t kIdleSpan = 500000;
constexpr bigtime_t kIdleBudget = 180000000;

bench::SystemSession* sSession;
bench::XProbe* sProbe;
bench::AccessibilityBus sBus;
std::string sBeforeFolder;
bool sMeasured = false;

struct Figures {
	int32 replicants = 0;
	double fillSeconds = 0;
	double fillCpu = -1;
	// From the last create to idle; negative when it never was.
	double idleAfter = -1;
	double totalCpu = -1;
};

// The CPU seconds of the process's thread of that name, -1 without one.
double thread_cpu(pid_t pid, const char* name)
{
	std::error_code error;
	for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
		std::string comm;
		std::getline(std::ifstream(task.path() / "comm"), comm);
		if (comm != name)
			continue;
		std::string stat = bench::read_file(task.path() / "stat");
		size_t close = stat.rfind(')');
		if (close == std::string::npos)
			return -1;
		std::istringstream fields(stat.substr(close + 2));
		std::string field;
		unsigned long long user = 0, system = 0;
		for (int i = 3; i <= 15 && fields >> field; i++) {
			if (i == 14)
				user = std::stoull(field);
			if (i == 15)
				system = std::stoull(field);
		}
		return double(user + system) / double(sysconf(_SC_CLK_TCK));
	}
	return -1;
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

bool measure(const std::string& program, Figures* figures)
{
	forget_store();
	setenv("DBUS_SESSION_BUS_ADDRESS", sBus.Address().c_str(), 1);
	pid_t holdra = sSession->Start(program);
	// A screen reader's listener, for as long as a run may take.
	pid_t listener = sSession->Start("/usr/bin/python3",
		{"-c",
			"import pyatspi\n"
			"pyatspi.Registry.registerEventListener(lambda event: None, 'object:children-changed', "
			"'object:state-changed')\n"
			"pyatspi.Registry.start()\n"});
	unsetenv("DBUS_SESSION_BUS_ADDRESS");
	if (!bench::wait_until([&] { return sProbe->IsDrawn(sProbe->Find(holdra, "Holdra")); }, kStartTimeout, 20000) ||
		!bench::wait_until([&] { return thread_cpu(holdra, "accessibility") >= 0; }, kStartTimeout, 20000))
		return false;
	snooze(1000000);
	BMessenger shelf = bench::shelf_messenger(kHoldra, "ContainerView");
	if (!shelf.IsValid())
		return false;
	DemoNote note(BRect(0, 0, 79, 29), "Note");
	BMessage archive;
	note.Archive(&archive, true);
	double before = thread_cpu(holdra, "accessibility");
	bigtime_t start = system_time();
	bigtime_t fillEnd = start + kFillBudget;
	while (figures->replicants < kReplicants && system_time() < fillEnd) {
		BMessage create(B_CREATE_PROPERTY);
		create.AddMessage("data", &archive);
		int32 index = figures->replicants;
		create.AddPoint("location", BPoint(float(index % 20) * 12 + 5, float((index / 20) % 20) * 8 + 5));
		BMessage reply;
		if (shelf.SendMessage(&create, &reply, kCreateTimeout, kCreateTimeout) != B_OK ||
			reply.GetInt32("error", B_ERROR) != B_OK)
			break;
		figures->replicants++;
	}
	bigtime_t last = system_time();
	figures->fillSeconds = double(last - start) / 1e6;
	figures->fillCpu = thread_cpu(holdra, "accessibility") - before;
	// Idle once a span passes with the thread under its share.
	double previous = thread_cpu(holdra, "accessibility");
	while (system_time() - last < kIdleBudget) {
		snooze(kIdleSpan);
		double now = thread_cpu(holdra, "accessibility");
		if (now < 0)
			break;
		if (now - previous < kIdleShare * double(kIdleSpan) / 1e6) {
			figures->idleAfter = double(system_time() - kIdleSpan - last) / 1e6;
			break;
		}
		previous = now;
	}
	figures->totalCpu = thread_cpu(holdra, "accessibility") - before;
	bench::SystemSession::End(listener);
	sSession->EndAll();
	return true;
}

void report(const char* which, const Figures& figures)
{
	std::string suffix = which[0] != '\0' ? std::string(" (") + which + ")" : std::string();
	bench::record_figure("bridge CPU adding replicants" + suffix,
		"%.1f s of the bridge's thread while %d notes were added in %.1f s, %.1f s in all until idle", figures.fillCpu,
		int(figures.replicants), figures.fillSeconds, figures.totalCpu);
	if (figures.idleAfter >= 0)
		bench::record_figure("bridge idle after adding replicants" + suffix,
			"%.1f s after the last of %d notes (goal within %.0f s: %s)", figures.idleAfter, int(figures.replicants),
			kIdleGoal, bench::verdict(figures.idleAfter <= kIdleGoal));
	else
		bench::record_figure("bridge idle after adding replicants" + suffix,
			"still busy %.0f s after the last of %d notes (goal within %.0f s: goal NOT met)",
			double(kIdleBudget) / 1e6, int(figures.replicants), kIdleGoal);
}

void BM_Bridge(benchmark::State& state)
{
	for (auto _ : state) {
		bigtime_t start = system_time();
		if (!sBeforeFolder.empty()) {
			Figures before;
			if (!measure(sBeforeFolder + "/Holdra", &before)) {
				state.SkipWithError("the other build's container did not come up with its bridge");
				break;
			}
			report("before", before);
		}
		Figures figures;
		if (!measure("Holdra", &figures)) {
			state.SkipWithError("the container did not come up with its bridge");
			break;
		}
		report("", figures);
		state.counters["fill_cpu_s"] = figures.fillCpu;
		state.counters["idle_after_s"] = figures.idleAfter;
		state.SetIterationTime(double(system_time() - start) / 1e6);
		sMeasured = true;
	}
}

BENCHMARK(BM_Bridge)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
	if (const char* before = getenv("BRIDGE_BENCH_BEFORE"))
		sBeforeFolder = before;
	if (!sBus.Start()) {
		fprintf(stderr, "BridgeBench: no accessibility bus\n");
		return 1;
	}
	bool ran = bench::run_on_display(argc, argv, [](bench::SystemSession& session, bench::XProbe& probe) {
		sSession = &session;
		sProbe = &probe;
		return true;
	});
	sBus.Stop();
	return ran && sMeasured ? 0 : 1;
}
