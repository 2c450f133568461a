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

class Receiver : public BHandler {
public:
	Receiver() : BHandler("receiver") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'FLOD')
			snooze(500);
		else
			message->SendReply('ECHD');
	}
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

// Measured in forked teams only: this process starts no thread of the
// platform before it forks.
void measure_flood()
{
	BMessenger target;
	pid_t receiver = start_receiver(&target);
	if (receiver < 0) {
		printf("flood failed\n");
		return;
	}
	BMessage echo('ECHO');
	BMessage reply;
	target.SendMessage(&echo, &reply, 5000000, 5000000);
	size_t before = status_kib(receiver, "VmRSS");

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
	bigtime_t slowest = 0;
	int unanswered = 0;
	for (pid_t flooder : flooders) {
		while (waitpid(flooder, NULL, WNOHANG) == 0) {
			bigtime_t start = system_time();
			BMessage request('ECHO');
			if (target.SendMessage(&request, &reply, 10000000, 10000000) != B_OK)
				unanswered++;
			slowest = std::max(slowest, system_time() - start);
			snooze(100000);
		}
	}
	size_t most = status_kib(receiver, "VmHWM");
	printf("flood %zu %lld %d\n", most - std::min(most, before), (long long)slowest / 1000, unanswered);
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
	if (!before.empty()) {
		flood += "; before: " + describe_flood(older);
		idle += "; before: " + describe_idle(older);
	}
	bench::record_figure("PortBench flood",
		"2 peers x 80 MiB of 16 KiB messages into a looper taking 0.5 ms each: %s (goal: bounded by the capacity, "
		"200 x 16 KiB = 3.1 MiB, plus a turn per connection: %s)",
		flood.c_str(), bench::verdict(after.floodKiB >= 0 && after.floodKiB < 16 * 1024));
	bench::record_figure("PortBench idle",
		"a new client beside %ld idle connections (the port keeps 256): %s (goal: within 100 ms: %s)", after.idleHeld,
		idle.c_str(), bench::verdict(after.idleSlowest >= 0 && after.idleSlowest <= 100));
	return 0;
}
