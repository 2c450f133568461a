// Post-to-dispatch latency between two loopers of one team: A posts to B,
// B posts back to A, a batch of round trips per iteration. Reported per
// round trip and per one-way hop, beside a synchronous SendMessage with a
// reply from an outside thread.

#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

namespace {

constexpr int32 kRoundTripsPerBatch = 1000;

enum { MSG_START = 'strt', MSG_PING = 'ping', MSG_PONG = 'pong' };

// B: answers each ping with a pong to A.
class Echo : public BLooper {
public:
	Echo() : BLooper("echo") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == MSG_PING)
			fPeer.SendMessage(MSG_PONG);
		else if (message->what == 'sync')
			message->SendReply('done');
		else
			BLooper::MessageReceived(message);
	}

	BMessenger fPeer;
};

// A: starts a batch, pings B for each pong until the batch is done, then
// wakes the benchmark thread.
class Pinger : public BLooper {
public:
	Pinger() : BLooper("pinger") {}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case MSG_START:
				fLeft = kRoundTripsPerBatch;
				fPeer.SendMessage(MSG_PING);
				break;
			case MSG_PONG:
				if (--fLeft > 0) {
					fPeer.SendMessage(MSG_PING);
				} else {
					std::lock_guard<std::mutex> guard(fLock);
					fDone = true;
					fCondition.notify_one();
				}
				break;
			default:
				BLooper::MessageReceived(message);
				break;
		}
	}

	void RunBatch()
	{
		{
			std::lock_guard<std::mutex> guard(fLock);
			fDone = false;
		}
		PostMessage(MSG_START);
		std::unique_lock<std::mutex> guard(fLock);
		fCondition.wait(guard, [this] { return fDone; });
	}

	BMessenger fPeer;

private:
	int32 fLeft = 0;
	std::mutex fLock;
	std::condition_variable fCondition;
	bool fDone = false;
};

void BM_LooperPingPong(benchmark::State& state)
{
	Pinger* a = new Pinger;
	Echo* b = new Echo;
	a->fPeer = BMessenger(b);
	b->fPeer = BMessenger(a);
	a->Run();
	b->Run();

	for (auto _ : state)
		a->RunBatch();

	double roundTrips = double(state.iterations()) * kRoundTripsPerBatch;
	state.counters["round_trip"] =
		benchmark::Counter(roundTrips, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["one_way"] =
		benchmark::Counter(2 * roundTrips, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

	if (a->Lock())
		a->Quit();
	if (b->Lock())
		b->Quit();
}
BENCHMARK(BM_LooperPingPong)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SendMessageWithReply(benchmark::State& state)
{
	Echo* b = new Echo;
	b->Run();
	BMessenger messenger(b);
	BMessage request('sync');
	BMessage reply;

	for (auto _ : state) {
		messenger.SendMessage(&request, &reply);
		benchmark::DoNotOptimize(reply.what);
	}
	state.counters["round_trip"] =
		benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

	if (b->Lock())
		b->Quit();
}
BENCHMARK(BM_SendMessageWithReply)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
