#pragma once

#include <OS.h>

#include "TestEnvironment.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test {

// A helper program started beside the test program, with its standard
// output on a pipe. The destructor kills it and reaps it, so no test leaves
// a process behind, however it ends.
class PeerProcess {
public:
	// With errors, its standard error goes into the same pipe.
	explicit PeerProcess(const char* program, std::vector<std::string> arguments = {}, bool withErrors = false)
		: fPID(-1), fOutput(-1)
	{
		char self[PATH_MAX];
		ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
		if (length <= 0)
			return;
		self[length] = '\0';
		std::string path = self;
		path = path.substr(0, path.rfind('/') + 1) + program;

		int pipeFDs[2];
		if (pipe2(pipeFDs, O_CLOEXEC) != 0)
			return;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, pipeFDs[1], STDOUT_FILENO);
		if (withErrors)
			posix_spawn_file_actions_adddup2(&actions, pipeFDs[1], STDERR_FILENO);
		std::vector<char*> argv = {const_cast<char*>(path.c_str())};
		for (std::string& argument : arguments)
			argv.push_back(argument.data());
		argv.push_back(NULL);
		pid_t pid;
		if (posix_spawn(&pid, path.c_str(), &actions, NULL, argv.data(), environ) == 0)
			fPID = pid;
		posix_spawn_file_actions_destroy(&actions);
		close(pipeFDs[1]);
		fOutput = pipeFDs[0];
	}

	~PeerProcess()
	{
		Kill();
		if (fOutput >= 0)
			close(fOutput);
	}

	team_id Team() const { return fPID; }

	// One line of its output, without the newline; empty after the time-out.
	std::string ReadLine(bigtime_t timeout)
	{
		std::string line;
		bigtime_t deadline = system_time() + timeout;
		while (fOutput >= 0) {
			bigtime_t left = deadline - system_time();
			if (left <= 0)
				return "";
			pollfd entry = {fOutput, POLLIN, 0};
			if (poll(&entry, 1, int(left / 1000) + 1) <= 0)
				continue;
			char c;
			if (read(fOutput, &c, 1) != 1)
				return "";
			if (c == '\n')
				return line;
			line += c;
		}
		return "";
	}

	// True once it has ended by itself within the time-out, with its exit
	// status in *status; it is reaped then.
	bool WaitForExit(bigtime_t timeout, int* status = NULL)
	{
		if (fPID <= 0)
			return false;
		int result = 0;
		pid_t done = 0;
		test::WaitFor(
			[&] {
				done = waitpid(fPID, &result, WNOHANG);
				return done == fPID || (done < 0 && errno != EINTR);
			},
			timeout);
		if (done != fPID)
			return false;
		fPID = -1;
		if (status != NULL)
			*status = result;
		return true;
	}

	// True once it has ended by itself within the time-out, with exit
	// status 0.
	bool EndsCleanly(bigtime_t timeout)
	{
		int status = -1;
		return WaitForExit(timeout, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
	}

	// What became of it, for a failure's message: "running" or how it
	// ended; it is not reaped.
	std::string Fate() const
	{
		if (fPID <= 0)
			return "reaped";
		siginfo_t info = {};
		if (waitid(P_PID, fPID, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != fPID)
			return "running";
		if (info.si_code == CLD_EXITED)
			return "exited with status " + std::to_string(info.si_status);
		return "ended by signal " + std::to_string(info.si_status);
	}

	// Kills without reaping: the team stays a zombie, as a crashed one
	// does until its parent looks.
	void KillOnly()
	{
		if (fPID > 0)
			kill(fPID, SIGKILL);
	}

	void Kill()
	{
		if (fPID <= 0)
			return;
		kill(fPID, SIGKILL);
		while (waitpid(fPID, NULL, 0) < 0 && errno == EINTR) {
		}
		fPID = -1;
	}

private:
	pid_t fPID;
	int fOutput;
};

// How many entries a team has in one of its folders of /proc ("task" for
// its threads, "fd" for its descriptors); -1 once it is gone.
inline int CountTeamEntries(team_id team, const char* folder)
{
	std::string path = "/proc/" + std::to_string(team) + "/" + folder;
	DIR* entries = opendir(path.c_str());
	if (entries == NULL)
		return -1;
	int count = 0;
	while (dirent* entry = readdir(entries))
		count += entry->d_name[0] != '.' ? 1 : 0;
	closedir(entries);
	return count;
}

// Resident memory of a team, in bytes; 0 when it cannot be read.
inline size_t ResidentBytes(team_id team)
{
	std::string path = "/proc/" + std::to_string(team) + "/status";
	FILE* file = fopen(path.c_str(), "re");
	if (file == NULL)
		return 0;
	char line[256];
	size_t kilobytes = 0;
	while (fgets(line, sizeof(line), file) != NULL) {
		if (sscanf(line, "VmRSS: %zu kB", &kilobytes) == 1)
			break;
	}
	fclose(file);
	return kilobytes * 1024;
}

// What ipc_peer prints once both its loopers listen: "<team> <looper>
// <handler> <other looper>".
struct PeerTokens {
	int team = -1;
	int looper = -1;
	int handler = -1;
	int other = -1;
};

inline bool ReadPeerTokens(PeerProcess& peer, bigtime_t timeout, PeerTokens* tokens)
{
	std::string line = peer.ReadLine(timeout);
	return sscanf(line.c_str(), "%d %d %d %d", &tokens->team, &tokens->looper, &tokens->handler, &tokens->other) == 4 &&
		tokens->team == peer.Team();
}

} // namespace test
