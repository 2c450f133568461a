// The container's test cycle on Xvfb, with Skevo running to launch it
// again: from the press of "Test Replicants" (the command the button sends,
// to the container's window) to the restored clock drawn again in the new
// container's window. On the way it notes when the new container
// registered and when its shelf answered with the clock. "Drawn again"
// means the new team's window is mapped, publishes its messenger for drops
// (_REPLICANTS_MESSENGER), and shows at least a third of the clock's face
// in the face's colour, which the drop-zone picture beneath never has.

#include <Roster.h>

#include "interface/ShelfRequests.h"

#include "DemoClock.h"

#include "DisplayBench.h"
#include "Figures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
// The container window's "Test Replicants" command, as its layout sends it.
constexpr uint32 CMD_TEST_REPLICANTS = 73;
constexpr int kCycles = 10;
constexpr bigtime_t kCycleTimeout = 20000000;
constexpr bigtime_t kLookPeriod = 1000;
// DemoClock's view colour, and a third of its 120 by 50 face.
constexpr uint32 kClockFace = 0xf0f0e8;
constexpr size_t kFacePixels = 120 * 50 / 3;

bench::SystemSession* sSession;
bench::XProbe* sProbe;
xcb_atom_t sMessengerProperty;
std::vector<double> sRegistered;
std::vector<double> sAnswered;
std::vector<double> sDrawn;

bool ShelfHoldsClock()
{
	BMessenger shelf = bench::shelf_messenger(kHoldra, "ContainerView");
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Name");
	request.AddSpecifier("Replicant", int32(0));
	BMessage reply;
	return shelf.IsValid() &&
		shelf.SendMessage(&request, &reply, bench::kScriptingTimeout, bench::kScriptingTimeout) == B_OK &&
		strcmp(reply.GetString("result", ""), "DemoClock") == 0;
}

bool ClockDrawn(pid_t team)
{
	xcb_window_t window = sProbe->Find(team, "Holdra");
	return window != 0 && sProbe->IsViewable(window) &&
		!sProbe->Property(window, sMessengerProperty, XCB_ATOM_STRING).empty() &&
		sProbe->CountPixels(window, kClockFace) >= kFacePixels;
}

void BM_TestCycle(benchmark::State& state)
{
	for (auto _ : state) {
		pid_t old = be_roster->TeamFor(kHoldra);
		BMessenger window = bench::window_messenger(kHoldra);
		BMessage press(CMD_TEST_REPLICANTS);
		bigtime_t start = system_time();
		if (old <= 0 || window.SendMessage(&press) != B_OK) {
			state.SkipWithError("the container does not answer");
			break;
		}
		pid_t team = -1;
		bigtime_t registered = 0;
		bigtime_t answered = 0;
		bool done = bench::wait_until(
			[&] {
				if (registered == 0) {
					team = be_roster->TeamFor(kHoldra);
					if (team <= 0 || team == old)
						return false;
					registered = system_time();
				}
				if (answered == 0) {
					if (!ShelfHoldsClock())
						return false;
					answered = system_time();
				}
				return ClockDrawn(team);
			},
			kCycleTimeout, kLookPeriod);
		bigtime_t drawn = system_time();
		state.SetIterationTime(double(drawn - start) / 1e6);
		if (!done) {
			state.SkipWithError("the clock was not back in time");
			break;
		}
		sRegistered.push_back(double(registered - start) / 1e6);
		sAnswered.push_back(double(answered - start) / 1e6);
		sDrawn.push_back(double(drawn - start) / 1e6);
	}
}

BENCHMARK(BM_TestCycle)->Iterations(kCycles)->UseManualTime()->Unit(benchmark::kMillisecond);

// The inspector and its container on the display, with a clock on the
// container's shelf that is drawn.
bool SetUpClock()
{
	pid_t skevo = sSession->Start("Skevo");
	pid_t holdra = -1;
	auto up = [&] {
		holdra = be_roster->TeamFor(kHoldra);
		return skevo > 0 && holdra > 0 && sProbe->IsDrawn(sProbe->Find(holdra, "Holdra"));
	};
	if (!bench::wait_until(up, kCycleTimeout, 20000))
		return false;
	if (sProbe->CountPixels(sProbe->Find(holdra, "Holdra"), kClockFace) >= kFacePixels) {
		fprintf(stderr, "the container shows the clock's colour without a clock\n");
		return false;
	}
	// As a drag from DemoReplicants carries it.
	DemoClock made(BRect(0, 0, 119, 49));
	BMessage clock;
	if (made.Archive(&clock, true) != B_OK)
		return false;
	BMessage create = BPrivate::create_replicant_request(clock, BPoint(10, 15));
	BMessage reply;
	BMessenger shelf = bench::shelf_messenger(kHoldra, "ContainerView");
	if (shelf.SendMessage(&create, &reply, bench::kScriptingTimeout, bench::kScriptingTimeout) != B_OK ||
		reply.GetInt32("error", B_ERROR) != B_OK)
		return false;
	return bench::wait_until([&] { return ClockDrawn(holdra); }, kCycleTimeout, 20000);
}

} // namespace

int main(int argc, char** argv)
{
	bool ran = bench::run_on_display(argc, argv, [](bench::SystemSession& session, bench::XProbe& probe) {
		sSession = &session;
		sProbe = &probe;
		sMessengerProperty = probe.Atom("_REPLICANTS_MESSENGER");
		if (SetUpClock())
			return true;
		fprintf(stderr, "could not put a clock in the container\n");
		return false;
	});
	if (!ran || sDrawn.empty())
		return 1;
	bench::record_figure("test cycle",
		"%.0f ms from pressing \"Test Replicants\" to the restored clock drawn in the new container window "
		"(median of %zu; the new container registered after %.0f ms, its shelf answered with the clock after %.0f ms; "
		"slowest %.0f ms)",
		bench::median(sDrawn) * 1e3, sDrawn.size(), bench::median(sRegistered) * 1e3, bench::median(sAnswered) * 1e3,
		*std::max_element(sDrawn.begin(), sDrawn.end()) * 1e3);
	return 0;
}
