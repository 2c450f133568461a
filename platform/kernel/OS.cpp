/*
 * Tells time, sleeps, and finds the calling team and its threads by asking the Linux kernel; no
 * state is kept between calls.
 */
#include <OS.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

bigtime_t system_time()
{
	// The monotonic clock does not jump when the wall clock is set. A reading of 3 s and 250000999
	// ns gives 3250000.
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

status_t snooze(bigtime_t microseconds)
{
	if (microseconds < 0)
		return B_BAD_VALUE;
	timespec wait = {time_t(microseconds / 1000000), long(microseconds % 1000000) * 1000};
	// An interrupted nanosleep() writes the time left back into wait, so a signal neither shortens
	// the sleep nor starts it over.
	while (nanosleep(&wait, &wait) != 0) {
		if (errno != EINTR)
			return B_ERROR;
	}
	return B_OK;
}

thread_id find_thread(const char* name)
{
	if (name == NULL)
		return static_cast<thread_id>(syscall(SYS_gettid));

	// Thread names are what the kernel keeps, cut to 15 characters.
	DIR* tasks = opendir("/proc/self/task");
	if (tasks == NULL)
		return B_NAME_NOT_FOUND;
	thread_id found = B_NAME_NOT_FOUND;
	std::string wanted = std::string(name).substr(0, 15);
	while (dirent* entry = readdir(tasks)) {
		if (entry->d_name[0] == '.')
			continue;
		std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
		std::string threadName;
		std::getline(comm, threadName);
		// When several threads share the name, the first in directory order wins.
		if (threadName == wanted) {
			found = static_cast<thread_id>(atoi(entry->d_name));
			break;
		}
	}
	closedir(tasks);
	return found;
}

team_id current_team()
{
	return static_cast<team_id>(getpid());
}
