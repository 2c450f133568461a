// One inspector refresh of a target shelf that holds 100 replicants: the
// scripting requests UpdateLists(false) sends, sent as InfoWindow sends
// them ("ID" of "Replicant" by index until the one past the last fails,
// and "Name" of each listed replicant by id, which is IsReplicantLoaded),
// to the real container on the offscreen display; against 100 x 3 raw Unix
// socket round trips of the same size, in the same run.

#include <Message.h>
#include <Messenger.h>
#include <Roster.h>
#include <View.h>

#include "ipc/Frame.h"

#include <benchmark/benchmark.h>

#include "Figures.h"
#include "RawPingPong.h"
#include "SystemSession.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
constexpr int32 kReplicants = 100;
constexpr int kRawRoundTrips = kReplicants * 3;
constexpr double kGoal = 1.5;
constexpr bigtime_t kStartTimeout = 20000000;
constexpr bigtime_t kRequestTimeout = 1000000;

BMessenger sShelf;
int sRawSocket = -1;

BMessage id_request(int32 index)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("ID");
	request.AddSpecifier("Replicant", index);
	return request;
}

BMessage name_request(int32 id)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Name");
	BMessage specifier(B_ID_SPECIFIER);
	specifier.AddInt32("id", id);
	specifier.AddString("property", "Replicant");
	request.AddSpecifier(&specifier);
	return request;
}

void BM_InspectorRefresh(benchmark::State& state)
{
	std::vector<int32> ids;
	BMessage reply;
	for (auto _ : state) {
		ids.clear();
		for (int32 index = 0;; index++) {
			BMessage request = id_request(index);
			if (sShelf.SendMessage(&request, &reply, kRequestTimeout, kRequestTimeout) != B_OK)
				break;
			int32 id;
			if (reply.FindInt32("result", &id) != B_OK)
				break;
			ids.push_back(id);
		}
		bool loaded = ids.size() == size_t(kReplicants);
		for (int32 id : ids) {
			BMessage request = name_request(id);
			loaded = loaded && sShelf.SendMessage(&request, &reply, kRequestTimeout, kRequestTimeout) == B_OK &&
				reply.GetInt32("error", B_ERROR) == B_OK;
		}
		if (!loaded) {
			state.SkipWithError("the shelf did not answer for its replicants");
			break;
		}
	}
}

void BM_RawRoundTrips(benchmark::State& state)
{
	BMessage request = id_request(kReplicants - 1);
	uint32 size = uint32(BPrivate::kFramePrefixSize + request.FlattenedSize());
	std::vector<char> buffer(sizeof(size) + size, 'r');
	memcpy(buffer.data(), &size, sizeof(size));
	std::vector<char> answer(size);
	for (auto _ : state) {
		for (int i = 0; i < kRawRoundTrips; i++) {
			if (!bench::write_all(sRawSocket, buffer.data(), buffer.size()) ||
				!bench::read_all(sRawSocket, answer.data(), size)) {
				state.SkipWithError("raw ping-pong failed");
				return;
			}
		}
	}
}

// Repeated, and the best of each kept: a disturbance only ever adds.
BENCHMARK(BM_InspectorRefresh)->Repetitions(5)->MinTime(0.5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRoundTrips)->Repetitions(5)->MinTime(0.5)->Unit(benchmark::kMillisecond);

// The container, with its shelf holding plain views.
bool StartContainer(bench::SystemSession& session)
{
	if (session.Start("Holdra") <= 0)
		return false;
	if (!bench::wait_until(
			[] {
				sShelf = bench::shelf_messenger(kHoldra, "ContainerView");
				return sShelf.IsValid();
			},
			kStartTimeout, 20000))
		return false;
	for (int32 i = 0; i < kReplicants; i++) {
		BView view(BRect(0, 0, 9, 9), ("Replicant " + std::to_string(i)).c_str(), B_FOLLOW_NONE, B_WILL_DRAW);
		BMessage archive;
		view.Archive(&archive);
		BMessage create(B_CREATE_PROPERTY);
		create.AddMessage("data", &archive);
		create.AddPoint("location", BPoint(float(i % 30) * 11, float(i / 30) * 11));
		BMessage reply;
		if (sShelf.SendMessage(&create, &reply, kStartTimeout, kStartTimeout) != B_OK ||
			reply.GetInt32("error", B_ERROR) != B_OK)
			return false;
	}
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	// Forked first, while this team has one thread.
	pid_t raw;
	sRawSocket = bench::fork_raw_peer(&raw);
	if (sRawSocket < 0)
		return 1;
	bench::SystemSession session;
	setenv("REPLICANTS_DISPLAY", "offscreen", 1);
	if (!session.IsReady() || !StartContainer(session)) {
		fprintf(stderr, "could not fill the container's shelf\n");
		kill(raw, SIGKILL);
		return 1;
	}

	benchmark::Initialize(&argc, argv);
	bench::BestTimeReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	kill(raw, SIGKILL);
	waitpid(raw, NULL, 0);

	auto refresh = reporter.times.find("BM_InspectorRefresh");
	auto rawTrips = reporter.times.find("BM_RawRoundTrips");
	if (refresh == reporter.times.end() || rawTrips == reporter.times.end() || rawTrips->second <= 0)
		return 1;
	double ratio = refresh->second / rawTrips->second;
	bench::record_figure("inspector refresh",
		"%.2f ms for one refresh of a shelf of %d replicants (%d requests), %.2f ms for %d raw socket round trips; "
		"%.2f times (goal at most %.1f: %s)",
		refresh->second, kReplicants, 2 * kReplicants + 1, rawTrips->second, kRawRoundTrips, ratio, kGoal,
		bench::verdict(ratio <= kGoal));
	return 0;
}
