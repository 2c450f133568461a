// One inspector refresh of a target shelf that holds 100 replicants: the
// scripting requests UpdateLists(false) sends ("Name" of each listed
// replicant by id, which is IsReplicantLoaded, then "ID" of "Replicant" by
// index until the one past the last fails), to the real container on the
// offscreen display, pipelined as InfoWindow sends them now, and one by one,
// waiting for each reply, as it sent them before; against 100 x 3 raw Unix
// socket round trips of the same size, in the same run.

#include <Message.h>
#include <Messenger.h>
#include <Roster.h>
#include <View.h>

#include "app/MessageTransport.h"
#include "interface/ShelfRequests.h"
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
constexpr double kGoal = 0.5;
constexpr bigtime_t kStartTimeout = 20000000;
constexpr bigtime_t kRequestTimeout = 1000000;

BMessenger sShelf;
int sRawSocket = -1;

void BM_InspectorRefresh(benchmark::State& state)
{
	std::vector<int32> ids;
	BMessage reply;
	for (auto _ : state) {
		ids.clear();
		for (int32 index = 0;; index++) {
			BMessage request = BPrivate::replicant_id_request(index);
			if (sShelf.SendMessage(&request, &reply, kRequestTimeout, kRequestTimeout) != B_OK)
				break;
			int32 id;
			if (reply.FindInt32("result", &id) != B_OK)
				break;
			ids.push_back(id);
		}
		bool loaded = ids.size() == size_t(kReplicants);
		for (int32 id : ids) {
			BMessage request = BPrivate::replicant_request(B_GET_PROPERTY, "Name", id);
			loaded = loaded && sShelf.SendMessage(&request, &reply, kRequestTimeout, kRequestTimeout) == B_OK &&
				reply.GetInt32("error", B_ERROR) == B_OK;
		}
		if (!loaded) {
			state.SkipWithError("the shelf did not answer for its replicants");
			break;
		}
	}
}

// As the inspector sends them: each kind in one pipeline.
void BM_PipelinedRefresh(benchmark::State& state)
{
	std::vector<int32> ids;
	for (int32 index = 0;; index++) {
		BMessage request = BPrivate::replicant_id_request(index);
		BMessage reply;
		int32 id;
		if (sShelf.SendMessage(&request, &reply, kRequestTimeout, kRequestTimeout) != B_OK ||
			reply.FindInt32("result", &id) != B_OK)
			break;
		ids.push_back(id);
	}
	std::vector<BMessage> replies;
	std::vector<status_t> statuses;
	for (auto _ : state) {
		std::vector<BMessage> names;
		for (int32 id : ids)
			names.push_back(BPrivate::replicant_request(B_GET_PROPERTY, "Name", id));
		std::vector<BMessage> indexes;
		for (int32 index = 0; index <= kReplicants; index++)
			indexes.push_back(BPrivate::replicant_id_request(index));
		bool loaded = ids.size() == size_t(kReplicants);
		for (std::vector<BMessage>* requests : {&names, &indexes}) {
			BPrivate::send_requests(sShelf, *requests, &replies, &statuses, system_time() + kRequestTimeout, 64 * 1024);
			for (size_t i = 0; i < statuses.size(); i++)
				loaded = loaded && statuses[i] == B_OK;
		}
		if (!loaded || replies.back().GetInt32("error", B_OK) == B_OK) {
			state.SkipWithError("the shelf did not answer for its replicants");
			break;
		}
	}
}

void BM_RawRoundTrips(benchmark::State& state)
{
	BMessage request = BPrivate::replicant_id_request(kReplicants - 1);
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
BENCHMARK(BM_PipelinedRefresh)->Repetitions(5)->MinTime(0.5)->Unit(benchmark::kMillisecond);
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
		BMessage create = BPrivate::create_replicant_request(archive, BPoint(float(i % 30) * 11, float(i / 30) * 11));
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

	auto sequential = reporter.times.find("BM_InspectorRefresh");
	auto pipelined = reporter.times.find("BM_PipelinedRefresh");
	auto rawTrips = reporter.times.find("BM_RawRoundTrips");
	if (sequential == reporter.times.end() || pipelined == reporter.times.end() || rawTrips == reporter.times.end() ||
		rawTrips->second <= 0)
		return 1;
	double ratio = pipelined->second / rawTrips->second;
	bench::record_figure("inspector refresh",
		"%.2f ms for one refresh of a shelf of %d replicants (%d requests), pipelined; %.2f ms one by one (before); "
		"%.2f ms for %d raw socket round trips; %.2f times (one by one %.2f; goal at most %.1f: %s)",
		pipelined->second, kReplicants, 2 * kReplicants + 1, sequential->second, rawTrips->second, kRawRoundTrips,
		ratio, sequential->second / rawTrips->second, kGoal, bench::verdict(ratio <= kGoal));
	return 0;
}
