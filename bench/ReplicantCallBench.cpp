// What it costs to note which replicant's code runs: a message dispatched
// to a replicant's view against one to a plain view beside it, in one window
// and one run. Each view posts the message back to itself until a batch is
// done, so the two differ only in what the platform does around the call
// into a replicant. The window thread's own time is measured, by turns, the
// best of each kept; the figure is the difference.

#include <Looper.h>
#include <Message.h>
#include <Shelf.h>
#include <View.h>
#include <Window.h>

#include "interface/WindowPrivate.h"

#include <benchmark/benchmark.h>

#include "Figures.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

constexpr int32 kBatch = 20000;
constexpr int kRounds = 40;
const uint32 kPing = 'ping';

std::mutex sLock;
std::condition_variable sDone;
bool sFinished = false;
// The window thread's own time for the batch: what else the machine does
// does not count.
bigtime_t sBatchTime = 0;

bigtime_t thread_time()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return bigtime_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

// Posts the message back to itself until the batch is done. At namespace
// scope, so the shelf finds its Instantiate.
class Counter : public BView {
public:
	Counter(BRect frame, const char* name) : BView(frame, name, B_FOLLOW_NONE, 0), fLeft(0), fStart(0) {}
	Counter(BMessage* archive) : BView(archive), fLeft(0), fStart(0) {}

	static BArchivable* Instantiate(BMessage* archive);

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kPing) {
			BView::MessageReceived(message);
			return;
		}
		if (fLeft == 0) {
			fLeft = kBatch;
			fStart = thread_time();
		}
		if (--fLeft > 0) {
			Looper()->PostMessage(message, this);
			return;
		}
		std::lock_guard<std::mutex> guard(sLock);
		sBatchTime = thread_time() - fStart;
		sFinished = true;
		sDone.notify_all();
	}

private:
	int32 fLeft;
	bigtime_t fStart;
};

BArchivable* Counter::Instantiate(BMessage* archive)
{
	return validate_instantiation(archive, "Counter") ? new Counter(archive) : NULL;
}

namespace {

BWindow* sWindow;
BView* sPlain;
BView* sReplicant;

// The window thread's time for one message, in nanoseconds.
double run_batch(BView* target)
{
	{
		std::lock_guard<std::mutex> guard(sLock);
		sFinished = false;
	}
	sWindow->PostMessage(kPing, target);
	std::unique_lock<std::mutex> guard(sLock);
	sDone.wait(guard, [] { return sFinished; });
	return double(sBatchTime) / kBatch;
}

void BM_PlainView(benchmark::State& state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(run_batch(sPlain));
	state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_ReplicantView(benchmark::State& state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(run_batch(sReplicant));
	state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_PlainView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplicantView)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	BPrivate::SetDisplayBackend("offscreen");
	sWindow = new BWindow(BRect(0, 0, 299, 199), "Calls", B_TITLED_WINDOW, 0);
	sWindow->Lock();
	sPlain = new Counter(BRect(0, 0, 49, 49), "Plain");
	sWindow->AddChild(sPlain);
	BView* zone = new BView(BRect(100, 0, 299, 199), "Zone", B_FOLLOW_NONE, 0);
	sWindow->AddChild(zone);
	BShelf* shelf = new BShelf(zone);
	Counter model(BRect(0, 0, 49, 49), "Replicant");
	BMessage archive;
	model.Archive(&archive, true);
	if (shelf->AddReplicant(&archive, BPoint(10, 10)) != B_OK || shelf->ReplicantAt(0, &sReplicant) == NULL ||
		sReplicant == NULL) {
		fprintf(stderr, "the replicant did not come to life\n");
		return 1;
	}
	sWindow->Unlock();
	sWindow->Show();

	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();

	// By turns, so that what else the machine does falls on both alike.
	double plain = 1e30, replicant = 1e30;
	for (int round = 0; round < kRounds; round++) {
		plain = std::min(plain, run_batch(sPlain));
		replicant = std::min(replicant, run_batch(sReplicant));
	}
	bench::record_figure("replicant-call",
		"a message to a replicant's view %.1f ns, to a plain view %.1f ns: %+.1f %% (goal under 2 %%)", replicant,
		plain, (replicant / plain - 1) * 100);

	sWindow->Lock();
	delete shelf;
	sWindow->Quit();
	return 0;
}
