// A looper's port under pressure, between forked teams.
//
// Flood: two peers send 80 MiB each of 16 KiB messages, as fast as the port
// takes them, to a looper that works 0.5 ms on each; the figure is the most
// the receiver held above its resident memory before (VmHWM), and the
// slowest of the requests another peer made meanwhile.
//
// Idle: 1,200 connections are opened to a looper's port and left idle; the
// figure is how long a new client's request takes to be answered (the
// median and the slowest of five, each given up after 2 s).
//
// Small flood: four peers send empty messages as fast as the port takes
// them for 20 s, to a looper that takes each at once, and then are killed;
// the figures are how much the receiver grew (VmHWM) and kept, how many
// messages it took, and the slowest of the requests another peer made
// during the flood and in the 3 s after it. A receiver that grows past
// 1 GiB ends the flood early.
//
// PORT_BENCH_BEFORE=FOLDER names the bin folder of another build whose
// PortBench (this same source, built there) is run by turns with this one,
// for the figures before and after in one run.

#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "app/MessengerPrivate.h"
#include "ipc/RuntimeFolder.h"
#include "ipc/Transport.h"

#include "Figures.h"
#include "ForkedLooper.h"
#include "RawConnection.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using BPrivate::MessengerAccess;

namespace {

constexpr size_t kMessageSize = 16 * 1024;
constexpr size_t kFloodBytes = 80 * 1024 * 1024;
constexpr int kFlooders = 2;
constexpr int kIdle = 1200;
constexpr bigtime_t kGiveUp = 2000000;
constexpr int kSmallFlooders = 4;
constexpr bigtime_t kSmallFlood = 20000000;
constexpr bigtime_t kAfterFlood = 3000000;
constexpr size_t kRunawayKiB = 1024 * 1024;

class Receiver : public BHandler {
public:
	Receiver() : BHandler("receiver") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'FLOD')
			snooze(500);
		else if (message->what == 'TINY')
			fTaken++;
		else {
			BMessage reply('ECHD');
			reply.AddInt64("taken", fTaken);
			message->SendReply(&reply);
		}
	}

private:
	int64 fTaken = 0;
};

pid_t start_receiver(BMessenger* target)
{
	return bench::fork_looper(
		"receiver", [] { return new Receiver; }, target);
}

void stop(pid_t pid)
{
	if (pid <= 0)
		return;
	kill(pid, SIGKILL);
	waitpid(pid, NULL, 0);
}

// A field of /proc/PID/status, in KiB.
size_t status_kib(pid_t pid, const char* field)
{
	std::string path = "/proc/" + std::to_string(pid) + "/status";
	FILE* file = fopen(path.c_str(), "re");
	if (file == NULL)
		return 0;
	char line[256];
	size_t value = 0;
	size_t length = strlen(field);
	while (fgets(line, sizeof(line), file) != NULL) {
		if (strncmp(line, field, length) == 0 && line[length] == ':') {
			value = strtoul(line + length + 1, NULL, 10);
			break;
		}
	}
	fclose(file);
	return value;
}

// A receiver that has answered a request, and its resident memory then in
// *before, in KiB.
pid_t start_answering_receiver(BMessenger* target, size_t* before)
{
	pid_t receiver = start_receiver(target);
	if (receiver < 0)
		return -1;
	BMessage echo('ECHO');
	BMessage reply;
	target->SendMessage(&echo, &reply, 5000000, 5000000);
	*before = status_kib(receiver, "VmRSS");
	return receiver;
}

// Requests until the deadline, or until stop() says so, one every 100 ms:
// the slowest answer, how many went unanswered, and the last count of
// messages taken.
struct Requests {
	bigtime_t slowest = 0;
	int unanswered = 0;
	int64 taken = 0;
};

template <typename Stop>
Requests request_until(const BMessenger& target, bigtime_t deadline, Stop stop)
{
	Requests requests;
	while (system_time() < deadline && !stop()) {
		bigtime_t start = system_time();
		BMessage request('ECHO');
		BMessage reply;
		if (target.SendMessage(&request, &reply, 10000000, 10000000) != B_OK)
			requests.unanswered++;
		else
			requests.taken = reply.GetInt64("taken", requests.taken);
		requests.slowest = std::max(requests.slowest, system_time() - start);
		snooze(100000);
	}
	return requests;
}

// Measured in forked teams only: this process starts no thread of the
// platform before it forks.
void measure_flood()
{
	BMessenger target;
	size_t before;
	pid_t receiver = start_answering_receiver(&target, &before);
	if (receiver < 0) {
		printf("flood failed\n");
		return;
	}
	std::vector<pid_t> flooders;
	for (int i = 0; i < kFlooders; i++) {
		pid_t pid = fork();
		if (pid == 0) {
			std::string payload(kMessageSize, 'f');
			for (size_t sent = 0; sent < kFloodBytes; sent += kMessageSize) {
				BMessage message('FLOD');
				message.AddData("payload", B_RAW_TYPE, payload.data(), ssize_t(payload.size()));
				if (target.SendMessage(&message, BMessenger(), B_INFINITE_TIMEOUT) != B_OK)
					_exit(1);
			}
			_exit(0);
		}
		flooders.push_back(pid);
	}
	size_t ended = 0;
	Requests requests = request_until(target, B_INFINITE_TIMEOUT, [&] {
		while (ended < flooders.size() && waitpid(flooders[ended], NULL, WNOHANG) != 0)
			ended++;
		return ended == flooders.size();
	});
	size_t most = status_kib(receiver, "VmHWM");
	printf(
		"flood %zu %lld %d\n", most - std::min(most, before), (long long)requests.slowest / 1000, requests.unanswered);
	stop(receiver);
	BPrivate::Transport::CloseConnections();
}

void measure_small_flood()
{
	BMessenger target;
	size_t before;
	pid_t receiver = start_answering_receiver(&target, &before);
	if (receiver < 0) {
		printf("small failed\n");
		return;
	}
	// The flooders make connections of their own.
	BPrivate::Transport::CloseConnections();
	std::vector<pid_t> flooders;
	for (int i = 0; i < kSmallFlooders; i++) {
		pid_t pid = fork();
		if (pid == 0) {
			BMessage tiny('TINY');
			while (target.SendMessage(&tiny, BMessenger(), B_INFINITE_TIMEOUT) == B_OK) {
			}
			_exit(1);
		}
		flooders.push_back(pid);
	}
	bigtime_t start = system_time();
	Requests during = request_until(
		target, start + kSmallFlood, [&] { return status_kib(receiver, "VmRSS") > before + kRunawayKiB; });
	bigtime_t flooded = system_time() - start;
	for (pid_t flooder : flooders)
		stop(flooder);
	Requests after = request_until(target, system_time() + kAfterFlood, [] { return false; });
	size_t most = status_kib(receiver, "VmHWM");
	size_t kept = status_kib(receiver, "VmRSS");
	printf("small %zu %zu %lld %lld %d %lld %d %lld\n", most - std::min(most, before), kept - std::min(kept, before),
		(long long)flooded / 1000, (long long)during.slowest / 1000, during.unanswered, (long long)after.slowest / 1000,
		after.unanswered, (long long)std::max(during.taken, after.taken));
	stop(receiver);
	BPrivate::Transport::CloseConnections();
}

void measure_idle()
{
	rlimit limit;
	getrlimit(RLIMIT_NOFILE, &limit);
	limit.rlim_cur = limit.rlim_max;
	setrlimit(RLIMIT_NOFILE, &limit);
	BMessenger target;
	pid_t receiver = start_receiver(&target);
	if (receiver < 0) {
		printf("idle failed\n");
		return;
	}
	std::string path = BPrivate::RuntimeFolder::PortPath(target.Team(), MessengerAccess::LooperToken(target));
	std::vector<int> idle;
	for (int i = 0; i < kIdle; i++) {
		int fd = test::connect_raw(path);
		if (fd < 0)
			break;
		idle.push_back(fd);
	}
	std::vector<bigtime_t> times;
	for (int client = 0; client < 5; client++) {
		// A thread of its own, so a connection of its own: a new client.
		std::thread([&] {
			BMessage request('ECHO');
			BMessage reply;
			bigtime_t start = system_time();
			status_t status = target.SendMessage(&request, &reply, kGiveUp, kGiveUp);
			times.push_back(status == B_OK ? system_time() - start : kGiveUp);
		}).join();
	}
	std::sort(times.begin(), times.end());
	printf(
		"idle %zu %lld %lld\n", idle.size(), (long long)times[times.size() / 2] / 1000, (long long)times.back() / 1000);
	for (int fd : idle)
		close(fd);
	stop(receiver);
	BPrivate::Transport::CloseConnections();
}

struct Figures {
	long floodKiB = -1, floodSlowest = -1, floodUnanswered = -1;
	long idleHeld = -1, idleMedian = -1, idleSlowest = -1;
	long smallKiB = -1, smallKeptKiB = -1, smallMilliseconds = -1, smallSlowest = -1, smallUnanswered = -1;
	long smallAfterSlowest = -1, smallAfterUnanswered = -1, smallTaken = -1;
};

// Runs a PortBench with --measure and reads what it printed.
Figures run(const std::string& program)
{
	Figures figures;
	std::string command = "'" + program + "' --measure";
	FILE* output = popen(command.c_str(), "r");
	if (output == NULL)
		return figures;
	char line[256];
	while (fgets(line, sizeof(line), output) != NULL) {
		sscanf(line, "flood %ld %ld %ld", &figures.floodKiB, &figures.floodSlowest, &figures.floodUnanswered);
		sscanf(line, "idle %ld %ld %ld", &figures.idleHeld, &figures.idleMedian, &figures.idleSlowest);
		sscanf(line, "small %ld %ld %ld %ld %ld %ld %ld %ld", &figures.smallKiB, &figures.smallKeptKiB,
			&figures.smallMilliseconds, &figures.smallSlowest, &figures.smallUnanswered, &figures.smallAfterSlowest,
			&figures.smallAfterUnanswered, &figures.smallTaken);
	}
	pclose(output);
	return figures;
}

std::string describe_flood(const Figures& figures)
{
	char text[256];
	snprintf(text, sizeof(text), "held %.1f MiB, a request answered in %ld ms at the slowest (%ld unanswered)",
		double(figures.floodKiB) / 1024, figures.floodSlowest, figures.floodUnanswered);
	return text;
}

std::string describe_small_flood(const Figures& figures)
{
	char text[512];
	snprintf(text, sizeof(text),
		"grew %.1f MiB in %.1f s%s and kept %.1f MiB, took %ld messages; a request answered in %ld ms at the "
		"slowest during it (%ld unanswered), %ld ms after it (%ld unanswered)",
		double(figures.smallKiB) / 1024, double(figures.smallMilliseconds) / 1000,
		figures.smallMilliseconds + 100 < kSmallFlood / 1000 ? " (ended early: past 1 GiB)" : "",
		double(figures.smallKeptKiB) / 1024, figures.smallTaken, figures.smallSlowest, figures.smallUnanswered,
		figures.smallAfterSlowest, figures.smallAfterUnanswered);
	return text;
}

std::string describe_idle(const Figures& figures)
{
	char text[256];
	if (figures.idleMedian >= kGiveUp / 1000)
		snprintf(text, sizeof(text), "not answered in %lld ms", (long long)kGiveUp / 1000);
	else
		snprintf(text, sizeof(text), "answered in %ld ms (median), %ld ms at the slowest", figures.idleMedian,
			figures.idleSlowest);
	return text;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc > 1 && strcmp(argv[1], "--measure") == 0) {
		measure_flood();
		fflush(stdout);
		measure_idle();
		fflush(stdout);
		measure_small_flood();
		return 0;
	}
	char self[4096];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (length <= 0)
		return 1;
	self[length] = '\0';
	const char* beforeFolder = getenv("PORT_BENCH_BEFORE");
	std::string before = beforeFolder != NULL ? std::string(beforeFolder) + "/PortBench" : "";

	// By turns, the last run of each kept.
	Figures after;
	Figures older;
	for (int round = 0; round < 2; round++) {
		if (!before.empty())
			older = run(before);
		after = run(self);
	}
	std::string flood = describe_flood(after);
	std::string idle = describe_idle(after);
	std::string small = describe_small_flood(after);
	if (!before.empty()) {
		flood += "; before: " + describe_flood(older);
		idle += "; before: " + describe_idle(older);
		small += "; before: " + describe_small_flood(older);
	}
	bench::record_figure("PortBench flood",
		"2 peers x 80 MiB of 16 KiB messages into a looper taking 0.5 ms each: %s (goal: bounded by the capacity, "
		"200 x 16 KiB = 3.1 MiB, plus a turn per connection: %s)",
		flood.c_str(), bench::verdict(after.floodKiB >= 0 && after.floodKiB < 16 * 1024));
	bench::record_figure("PortBench idle",
		"a new client beside %ld idle connections (the port keeps 256): %s (goal: within 100 ms: %s)", after.idleHeld,
		idle.c_str(), bench::verdict(after.idleSlowest >= 0 && after.idleSlowest <= 100));
	bench::record_figure("PortBench small flood",
		"%d peers sending empty messages for 20 s into a looper that takes each at once: %s (goal: the receiver "
		"grows by under 20 MB, and requests are answered within 100 ms during the flood and after it: %s)",
		kSmallFlooders, small.c_str(),
		bench::verdict(after.smallKiB >= 0 && after.smallKiB < 20 * 1000 * 1000 / 1024 && after.smallSlowest <= 100 &&
			after.smallAfterSlowest <= 100 && after.smallUnanswered == 0 && after.smallAfterUnanswered == 0));
	return 0;
}
