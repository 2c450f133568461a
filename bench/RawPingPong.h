#pragma once

// The yardstick of the benchmarks between processes: a raw Unix socket
// ping-pong that moves as many bytes each way as the request it is held
// against.

#include <SupportDefs.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace bench {

inline bool read_all(int fd, char* buffer, size_t size)
{
	while (size > 0) {
		ssize_t got = read(fd, buffer, size);
		if (got <= 0)
			return false;
		buffer += got;
		size -= got;
	}
	return true;
}

inline bool write_all(int fd, const char* buffer, size_t size)
{
	while (size > 0) {
		ssize_t written = write(fd, buffer, size);
		if (written <= 0)
			return false;
		buffer += written;
		size -= written;
	}
	return true;
}

// The peer: reads a length, then that many bytes, and sends them back.
[[noreturn]] inline void run_raw_peer(int fd)
{
	std::vector<char> buffer;
	while (true) {
		uint32 size;
		if (!read_all(fd, reinterpret_cast<char*>(&size), sizeof(size)))
			_exit(0);
		buffer.resize(size);
		if (!read_all(fd, buffer.data(), size) || !write_all(fd, buffer.data(), size))
			_exit(0);
	}
}

// Forks the peer; the socket to it, or -1. Call before anything starts a
// thread.
inline int fork_raw_peer(pid_t* pid)
{
	int pair[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
		return -1;
	*pid = fork();
	if (*pid == 0) {
		close(pair[0]);
		run_raw_peer(pair[1]);
	}
	close(pair[1]);
	return pair[0];
}

// One round trip of size bytes each way per iteration.
inline void run_raw_ping_pong(benchmark::State& state, int fd, uint32 size)
{
	std::vector<char> buffer(sizeof(size) + size, 'r');
	memcpy(buffer.data(), &size, sizeof(size));
	std::vector<char> answer(size);
	for (auto _ : state) {
		if (!write_all(fd, buffer.data(), buffer.size()) || !read_all(fd, answer.data(), size)) {
			state.SkipWithError("raw ping-pong failed");
			break;
		}
	}
}

// Keeps each benchmark's best time (in its own unit) beside printing the
// runs as usual, by name, with "/ARGS" after it where it has arguments. The
// comparisons are made on a machine that other work disturbs now and then,
// and a disturbance only ever adds.
class BestTimeReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		for (const Run& run : runs) {
			if (run.run_type != Run::RT_Iteration || run.error_occurred)
				continue;
			std::string name = run.run_name.function_name;
			if (!run.run_name.args.empty())
				name += "/" + run.run_name.args;
			auto known = times.find(name);
			if (known == times.end() || run.GetAdjustedRealTime() < known->second)
				times[name] = run.GetAdjustedRealTime();
		}
		ConsoleReporter::ReportRuns(runs);
	}

	std::map<std::string, double> times;
};

} // namespace bench
