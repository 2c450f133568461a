// A synchronous request and its reply between two teams, against a raw Unix
// socket ping-pong that moves the same bytes each way, in the same run. The
// peers are forked before anything starts a thread; the last line printed
// is the ratio of the two, at the payload size where it is worst.

#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "app/MessengerPrivate.h"
#include "ipc/Frame.h"
#include "ipc/Transport.h"

#include <benchmark/benchmark.h>

#include "ForkedLooper.h"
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

namespace {

const int kPayloads[] = {64, 4096};

BMessenger sRemote;
int sRawSocket = -1;
std::vector<pid_t> sChildren;

BMessage make_request(int payload)
{
	BMessage request('ping');
	std::vector<char> data(payload, 'p');
	request.AddData("data", B_RAW_TYPE, data.data(), data.size());
	return request;
}

// What the request costs on the wire: the raw ping-pong moves as much.
size_t frame_size(int payload)
{
	BMessage request = make_request(payload);
	return BPrivate::kFramePrefixSize + request.FlattenedSize();
}

class EchoHandler : public BHandler {
public:
	EchoHandler() : BHandler("echo") {}
	void MessageReceived(BMessage* message) override { message->SendReply(message); }
};

bool start_peers()
{
	pid_t raw;
	sRawSocket = bench::fork_raw_peer(&raw);
	if (sRawSocket < 0)
		return false;
	sChildren.push_back(raw);

	pid_t remote = bench::fork_looper(
		"echo", [] { return new EchoHandler; }, &sRemote);
	if (remote < 0)
		return false;
	sChildren.push_back(remote);
	return true;
}

void BM_RemoteRequest(benchmark::State& state)
{
	BMessage request = make_request(int(state.range(0)));
	BMessage reply;
	for (auto _ : state) {
		if (sRemote.SendMessage(&request, &reply) != B_OK) {
			state.SkipWithError("request failed");
			break;
		}
	}
}

void BM_RawSocket(benchmark::State& state)
{
	uint32 size = uint32(frame_size(int(state.range(0))));
	bench::run_raw_ping_pong(state, sRawSocket, size);
}

// Repeated, and the best of each kept: the two are compared on a machine
// that other work disturbs now and then, and a disturbance only ever adds.
BENCHMARK(BM_RemoteRequest)->Arg(kPayloads[0])->Arg(kPayloads[1])->Repetitions(5)->MinTime(0.2);
BENCHMARK(BM_RawSocket)->Arg(kPayloads[0])->Arg(kPayloads[1])->Repetitions(5)->MinTime(0.2);

} // namespace

int main(int argc, char** argv)
{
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

	double worst = 0;
	for (int payload : kPayloads) {
		std::string suffix = "/" + std::to_string(payload);
		auto remote = reporter.times.find("BM_RemoteRequest" + suffix);
		auto raw = reporter.times.find("BM_RawSocket" + suffix);
		if (remote == reporter.times.end() || raw == reporter.times.end() || raw->second <= 0)
			continue;
		double ratio = remote->second / raw->second;
		printf("ratio at %d bytes of payload: %.2f\n", payload, ratio);
		worst = std::max(worst, ratio);
	}
	printf("ratio remote-request/raw-socket: %.2f\n", worst);
	return 0;
}
