// The inspector's most frequent request, "ID" of "Replicant" by index, to a
// shelf of 100 replicants in another team, against a raw Unix socket
// ping-pong that moves as many bytes, in the same run; and saving and
// restoring a shelf of 1,000 replicants. The peers are forked before
// anything starts a thread; the last line printed is the ratio of the two
// round trips.

#include <DataIO.h>
#include <Message.h>
#include <Messenger.h>
#include <Shelf.h>
#include <View.h>
#include <Window.h>

#include "app/MessengerPrivate.h"
#include "interface/ShelfRequests.h"
#include "interface/WindowPrivate.h"
#include "ipc/Frame.h"
#include "ipc/Transport.h"

#include <benchmark/benchmark.h>

#include "Figures.h"
#include "RawPingPong.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using BPrivate::MessengerAccess;

namespace {

constexpr int32 kRemoteReplicants = 100;
constexpr int32 kStoredReplicants = 1000;

BMessenger sRemoteShelf;
int sRawSocket = -1;
std::vector<pid_t> sChildren;

BMessage id_request(int32 index)
{
	return BPrivate::replicant_id_request(index);
}

// A window whose view carries a shelf of count plain views.
BWindow* make_shelf_window(int32 count, BPositionIO* stream, BShelf** shelf)
{
	BWindow* window = new BWindow(BRect(0, 0, 399, 299), "Shelf bench", B_TITLED_WINDOW, 0);
	BView* view = new BView(window->Bounds(), "ContainerView", B_FOLLOW_ALL, B_WILL_DRAW);
	window->AddChild(view);
	*shelf = new BShelf(stream, view);
	for (int32 i = 0; i < count; i++) {
		BView replicant(BRect(0, 0, 19, 9), ("Replicant " + std::to_string(i)).c_str(), B_FOLLOW_NONE, 0);
		BMessage archive;
		replicant.Archive(&archive);
		(*shelf)->AddReplicant(&archive, BPoint(float(i % 20) * 20, float(i / 20) * 10));
	}
	return window;
}

[[noreturn]] void run_shelf_peer(int pipeFD)
{
	BShelf* shelf;
	BWindow* window = make_shelf_window(kRemoteReplicants, NULL, &shelf);
	BMessenger messenger(shelf, window);
	window->Show();
	while (!BPrivate::Transport::IsPortAlive(current_team(), MessengerAccess::LooperToken(messenger)))
		snooze(1000);
	int32 address[3] = {
		messenger.Team(), MessengerAccess::LooperToken(messenger), MessengerAccess::HandlerToken(messenger)};
	if (!bench::write_all(pipeFD, reinterpret_cast<char*>(address), sizeof(address)))
		_exit(1);
	while (true)
		pause();
}

bool start_peers()
{
	pid_t raw;
	sRawSocket = bench::fork_raw_peer(&raw);
	if (sRawSocket < 0)
		return false;
	sChildren.push_back(raw);

	int pipeFDs[2];
	if (pipe(pipeFDs) != 0)
		return false;
	pid_t remote = fork();
	if (remote == 0) {
		close(pipeFDs[0]);
		run_shelf_peer(pipeFDs[1]);
	}
	close(pipeFDs[1]);
	sChildren.push_back(remote);
	int32 address[3];
	bool read = bench::read_all(pipeFDs[0], reinterpret_cast<char*>(address), sizeof(address));
	close(pipeFDs[0]);
	if (!read)
		return false;
	MessengerAccess::Set(&sRemoteShelf, address[0], address[1], address[2]);
	return true;
}

void BM_ShelfReplicantID(benchmark::State& state)
{
	int32 index = 0;
	BMessage reply;
	for (auto _ : state) {
		BMessage request = id_request(index);
		if (sRemoteShelf.SendMessage(&request, &reply) != B_OK || !reply.HasInt32("result")) {
			state.SkipWithError("request failed");
			break;
		}
		index = (index + 1) % kRemoteReplicants;
	}
}

void BM_RawSocket(benchmark::State& state)
{
	BMessage request = id_request(kRemoteReplicants - 1);
	uint32 size = uint32(BPrivate::kFramePrefixSize + request.FlattenedSize());
	bench::run_raw_ping_pong(state, sRawSocket, size);
}

void BM_SaveShelf(benchmark::State& state)
{
	BMallocIO io;
	BShelf* shelf;
	BWindow* window = make_shelf_window(kStoredReplicants, &io, &shelf);
	for (auto _ : state) {
		io.Seek(0, SEEK_SET);
		if (shelf->Save() != B_OK) {
			state.SkipWithError("save failed");
			break;
		}
	}
	state.counters["bytes"] = double(io.BufferLength());
	delete shelf;
	window->Quit();
}

void BM_RestoreShelf(benchmark::State& state)
{
	BMallocIO io;
	BShelf* shelf;
	BWindow* window = make_shelf_window(kStoredReplicants, &io, &shelf);
	io.Seek(0, SEEK_SET);
	shelf->Save();
	delete shelf;
	BView* view = window->FindView("ContainerView");
	for (auto _ : state) {
		io.Seek(0, SEEK_SET);
		shelf = new BShelf(&io, view);
		if (shelf->CountReplicants() != kStoredReplicants)
			state.SkipWithError("restore lost replicants");
		state.PauseTiming();
		io.Seek(0, SEEK_SET);
		delete shelf;
		state.ResumeTiming();
	}
	window->Quit();
}

// A store of 1,000 zombies of a program nobody has, restored showing
// zombies, as the container does: one search for the program, not one a
// zombie. The figure is its best time.
void BM_RestoreZombiesNobodyHas(benchmark::State& state)
{
	BMallocIO io;
	BShelf* shelf;
	BWindow* window = make_shelf_window(0, &io, &shelf);
	for (int32 i = 0; i < kStoredReplicants; i++) {
		BView model(BRect(0, 0, 119, 29), ("Ghost " + std::to_string(i)).c_str(), B_FOLLOW_NONE, 0);
		BMessage archive;
		model.Archive(&archive);
		archive.ReplaceString("class", "NoSuchReplicantClass");
		archive.AddString("add_on", "application/x-vnd.test-nobody-has-it");
		shelf->AddReplicant(&archive, BPoint(float(i % 10) * 20, float(i / 10) * 10));
	}
	io.Seek(0, SEEK_SET);
	shelf->Save();
	delete shelf;
	BView* view = window->FindView("ContainerView");
	double best = 1e30;
	for (auto _ : state) {
		io.Seek(0, SEEK_SET);
		bigtime_t start = system_time();
		shelf = new BShelf(&io, view);
		shelf->SetDisplaysZombies(true);
		best = std::min(best, double(system_time() - start) / 1000.0);
		if (shelf->CountReplicants() != kStoredReplicants)
			state.SkipWithError("restore lost zombies");
		state.PauseTiming();
		io.Seek(0, SEEK_SET);
		delete shelf;
		state.ResumeTiming();
	}
	window->Quit();
	bench::record_figure("zombies-nobody-has",
		"1,000 zombies of a program nobody has restored and shown in %.0f ms (goal under 2,000)", best);
}

// Repeated, and the best of each kept: the two round trips are compared on a
// machine that other work disturbs now and then, and a disturbance only
// ever adds.
BENCHMARK(BM_ShelfReplicantID)->Repetitions(5)->MinTime(0.2);
BENCHMARK(BM_RawSocket)->Repetitions(5)->MinTime(0.2);
BENCHMARK(BM_SaveShelf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreShelf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreZombiesNobodyHas)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
	BPrivate::SetDisplayBackend("offscreen");
	// Forked first, while this team has one thread.
	if (!start_peers()) {
		fprintf(stderr, "could not start the peers\n");
		return 1;
	}
	benchmark::Initialize(&argc, argv);
	bench::BestTimeReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	for (pid_t child : sChildren) {
		kill(child, SIGKILL);
		waitpid(child, NULL, 0);
	}

	auto remote = reporter.times.find("BM_ShelfReplicantID");
	auto raw = reporter.times.find("BM_RawSocket");
	if (remote != reporter.times.end() && raw != reporter.times.end() && raw->second > 0)
		printf("ratio shelf-request/raw-socket: %.2f\n", remote->second / raw->second);
	return 0;
}
