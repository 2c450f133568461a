#pragma once

// What the benchmarks of the whole system share: a private home, settings,
// cache and runtime folder for the programs they start, a virtual display
// when windows matter, and the end of every process started in it. Each
// process started in a session carries its mark in its environment, and
// hands it on to what it launches.

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

constexpr bigtime_t kProcessEndTimeout = 5000000;

inline std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Polls until the condition holds; false after the time-out.
template <typename Condition>
bool wait_until(Condition condition, bigtime_t timeout, bigtime_t period = 1000)
{
	bigtime_t deadline = system_time() + timeout;
	while (!condition()) {
		if (system_time() >= deadline)
			return false;
		snooze(period);
	}
	return true;
}

inline bool process_ended(pid_t pid)
{
	waitpid(pid, NULL, WNOHANG);
	return kill(pid, 0) != 0;
}

class SystemSession {
public:
	SystemSession()
	{
		char pattern[] = "/tmp/system-bench.XXXXXX";
		if (mkdtemp(pattern) == NULL)
			return;
		fRoot = pattern;
		fMark = "SYSTEM_BENCH_SESSION=" + fRoot;
		std::filesystem::create_directories(fRoot + "/home/.config");
		std::filesystem::create_directories(fRoot + "/run");
		std::filesystem::permissions(fRoot + "/run", std::filesystem::perms::owner_all);
		setenv("HOME", (fRoot + "/home").c_str(), 1);
		setenv("XDG_CONFIG_HOME", (fRoot + "/home/.config").c_str(), 1);
		setenv("XDG_CACHE_HOME", (fRoot + "/home/.cache").c_str(), 1);
		setenv("XDG_RUNTIME_DIR", (fRoot + "/run").c_str(), 1);
	}

	~SystemSession()
	{
		EndAll();
		if (fDisplay)
			system(("'" + std::string(SOURCE_DIR) + "/scripts/stop-display' '" + fRoot + "/display'").c_str());
		std::error_code ignored;
		if (!fRoot.empty())
			std::filesystem::remove_all(fRoot, ignored);
	}

	bool IsReady() const { return !fRoot.empty(); }

	// Xvfb with openbox, as the GUI tests have them; the programs started
	// from here on use it.
	bool StartDisplay()
	{
		std::string folder = fRoot + "/display";
		if (system(("'" + std::string(SOURCE_DIR) + "/scripts/start-display' '" + folder + "'").c_str()) != 0)
			return false;
		fDisplay = true;
		std::string name = read_file(folder + "/display");
		while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
			name.pop_back();
		setenv("DISPLAY", name.c_str(), 1);
		setenv("REPLICANTS_DISPLAY", "x11", 1);
		unsetenv("REPLICANTS_SCALE");
		return !name.empty();
	}

	// Starts a program of the build tree's bin folder, or the one of an
	// absolute path; its pid, or -1.
	pid_t Start(const std::string& program, const std::vector<std::string>& arguments = {})
	{
		std::string path = program[0] == '/' ? program : std::string(BIN_DIR) + "/" + program;
		std::vector<std::string> variables;
		for (char** variable = environ; *variable != NULL; variable++)
			variables.push_back(*variable);
		variables.push_back(fMark);
		std::vector<char*> envp;
		for (std::string& variable : variables)
			envp.push_back(variable.data());
		envp.push_back(NULL);
		std::vector<std::string> words = {path};
		words.insert(words.end(), arguments.begin(), arguments.end());
		std::vector<char*> argv;
		for (std::string& word : words)
			argv.push_back(word.data());
		argv.push_back(NULL);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
		pid_t pid = -1;
		if (posix_spawn(&pid, path.c_str(), &actions, NULL, argv.data(), envp.data()) != 0)
			pid = -1;
		posix_spawn_file_actions_destroy(&actions);
		return pid;
	}

	// Every live process started in this session, or launched from one.
	std::vector<pid_t> Processes() const
	{
		std::vector<pid_t> found;
		DIR* proc = opendir("/proc");
		if (proc == NULL)
			return found;
		while (dirent* entry = readdir(proc)) {
			char* end;
			long pid = strtol(entry->d_name, &end, 10);
			if (*end != '\0' || pid <= 0)
				continue;
			std::string environment = read_file("/proc/" + std::string(entry->d_name) + "/environ");
			for (size_t start = 0; start < environment.size();) {
				size_t stop = environment.find('\0', start);
				if (stop == std::string::npos)
					stop = environment.size();
				if (environment.compare(start, stop - start, fMark) == 0) {
					found.push_back(pid_t(pid));
					break;
				}
				start = stop + 1;
			}
		}
		closedir(proc);
		return found;
	}

	// Ends one program as a person's desktop would on logout: SIGTERM, then
	// SIGKILL after the time-out. True when it ended by itself.
	static bool End(pid_t pid)
	{
		kill(pid, SIGTERM);
		if (wait_until([pid] { return process_ended(pid); }, kProcessEndTimeout))
			return true;
		kill(pid, SIGKILL);
		wait_until([pid] { return process_ended(pid); }, kProcessEndTimeout);
		return false;
	}

	// Ends everything started in the session.
	void EndAll()
	{
		for (pid_t pid : Processes())
			kill(pid, SIGTERM);
		if (wait_until([this] { return Processes().empty(); }, kProcessEndTimeout, 20000))
			return;
		for (pid_t pid : Processes())
			kill(pid, SIGKILL);
		wait_until([this] { return Processes().empty(); }, kProcessEndTimeout, 20000);
	}

private:
	std::string fRoot;
	std::string fMark;
	bool fDisplay = false;
};

// CPU time (user and system) a process has used, in seconds, and its
// resident memory in bytes; false once it is gone.
inline bool process_usage(pid_t pid, double* cpuSeconds, long* residentBytes)
{
	std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
	size_t close = stat.rfind(')');
	if (close == std::string::npos)
		return false;
	// After the command: state, then fields 4 on; utime and stime are 14
	// and 15.
	std::vector<std::string> fields;
	size_t start = close + 2;
	while (start < stat.size()) {
		size_t space = stat.find(' ', start);
		if (space == std::string::npos)
			space = stat.size();
		fields.push_back(stat.substr(start, space - start));
		start = space + 1;
	}
	if (fields.size() < 22)
		return false;
	double ticks = double(sysconf(_SC_CLK_TCK));
	*cpuSeconds = (atof(fields[11].c_str()) + atof(fields[12].c_str())) / ticks;
	*residentBytes = atol(fields[21].c_str()) * sysconf(_SC_PAGESIZE);
	return true;
}

// A process and its children (an application's reaper), summed.
inline bool family_usage(pid_t pid, double* cpuSeconds, long* residentBytes)
{
	if (!process_usage(pid, cpuSeconds, residentBytes))
		return false;
	std::string children = read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
	size_t start = 0;
	while (start < children.size()) {
		size_t space = children.find(' ', start);
		if (space == std::string::npos)
			space = children.size();
		double cpu;
		long resident;
		if (space > start && process_usage(pid_t(atol(children.c_str() + start)), &cpu, &resident))
			*cpuSeconds += cpu;
		start = space + 1;
	}
	return true;
}

constexpr bigtime_t kScriptingTimeout = 2000000;

// The messenger a scripting request for "Messenger" of that specifier
// answers with, from an application's window 0, or from the shelf of one of
// its views; invalid when it does not answer.
inline BMessenger window_messenger(const char* signature, const char* view = NULL)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Messenger");
	if (view != NULL) {
		request.AddSpecifier("Shelf");
		request.AddSpecifier("View", view);
	}
	request.AddSpecifier("Window", int32(0));
	BMessage reply;
	BMessenger messenger;
	if (BMessenger(signature).SendMessage(&request, &reply, kScriptingTimeout, kScriptingTimeout) == B_OK)
		reply.FindMessenger("result", &messenger);
	return messenger;
}

inline BMessenger shelf_messenger(const char* signature, const char* view)
{
	return window_messenger(signature, view);
}

inline double median(std::vector<double> values)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	size_t middle = values.size() / 2;
	return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace bench
