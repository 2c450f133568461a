#include "app/Reaper.h"

#include <Errors.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::mutex sLock;
pid_t sStartedFor = -1;

// The layout the kernel's getdents64 writes.
struct LinuxDirent64 {
	uint64_t inode;
	int64_t offset;
	unsigned short length;
	unsigned char type;
	char name[];
};

bool starts_with(const char* name, const char* prefix, size_t prefixLength)
{
	for (size_t i = 0; i < prefixLength; i++) {
		if (name[i] != prefix[i])
			return false;
	}
	return true;
}

// One pass over the folder; true when it removed something, since removing
// while reading may make the next read skip entries.
bool remove_team_entries(int folder, const char* dashPrefix, const char* dotPrefix, size_t prefixLength)
{
	alignas(8) char buffer[4096];
	bool removed = false;
	for (;;) {
		long count = syscall(SYS_getdents64, folder, buffer, sizeof(buffer));
		if (count <= 0)
			break;
		for (long offset = 0; offset < count;) {
			LinuxDirent64* entry = reinterpret_cast<LinuxDirent64*>(buffer + offset);
			if (entry->length == 0)
				break;
			offset += entry->length;
			if (starts_with(entry->name, dashPrefix, prefixLength) ||
				starts_with(entry->name, dotPrefix, prefixLength)) {
				if (syscall(SYS_unlinkat, folder, entry->name, 0) == 0)
					removed = true;
			}
		}
	}
	return removed;
}

// Runs in the forked child: raw system calls only, nothing that may take a
// lock another thread of the parent held at the fork.
[[noreturn]] void reaper_main(
	pid_t parent, const char* folderPath, const char* dashPrefix, const char* dotPrefix, size_t prefixLength)
{
	if (syscall(SYS_close_range, 0U, ~0U, 0) != 0) {
		for (int fd = 0; fd < 1024; fd++)
			syscall(SYS_close, fd);
	}

	long pidfd = syscall(SYS_pidfd_open, parent, 0);
	// Checked after the open: if the parent had already gone, its pid may
	// belong to another process by now.
	if (pidfd >= 0 && syscall(SYS_getppid) == parent) {
		struct pollfd watch = {static_cast<int>(pidfd), POLLIN, 0};
		while (syscall(SYS_ppoll, &watch, 1, NULL, NULL, 0) < 0 && errno == EINTR) {
		}
	} else if (pidfd < 0 && errno == ENOSYS) {
		struct timespec pause = {0, 20 * 1000 * 1000};
		while (syscall(SYS_getppid) == parent)
			syscall(SYS_nanosleep, &pause, NULL);
	}

	long folder = syscall(SYS_openat, AT_FDCWD, folderPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	if (folder >= 0) {
		for (int pass = 0; pass < 8; pass++) {
			syscall(SYS_lseek, folder, 0, SEEK_SET);
			if (!remove_team_entries(static_cast<int>(folder), dashPrefix, dotPrefix, prefixLength))
				break;
		}
	}
	syscall(SYS_exit_group, 0);
	__builtin_unreachable();
}

} // namespace

namespace BPrivate {

status_t Reaper::Start(const char* folder)
{
	if (folder == NULL || strlen(folder) >= PATH_MAX)
		return B_BAD_VALUE;

	std::lock_guard<std::mutex> guard(sLock);
	pid_t self = getpid();
	// A forked child is another team and needs a reaper of its own.
	if (sStartedFor == self)
		return B_OK;

	// Everything the child uses is ready before the fork.
	char folderPath[PATH_MAX];
	strcpy(folderPath, folder);
	char dashPrefix[32];
	char dotPrefix[32];
	int prefixLength = snprintf(dashPrefix, sizeof(dashPrefix), "%d-", static_cast<int>(self));
	snprintf(dotPrefix, sizeof(dotPrefix), "%d.", static_cast<int>(self));

	// The reaper must outlive whatever ends its parent: a terminal's ^C or a
	// hang-up reaches the whole process group. It ends with its parent.
	sigset_t blocked;
	sigset_t previous;
	sigemptyset(&blocked);
	for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM})
		sigaddset(&blocked, signal);
	pthread_sigmask(SIG_BLOCK, &blocked, &previous);
	pid_t child = fork();
	if (child == 0)
		reaper_main(self, folderPath, dashPrefix, dotPrefix, static_cast<size_t>(prefixLength));
	int forkError = errno;
	pthread_sigmask(SIG_SETMASK, &previous, NULL);
	if (child < 0)
		return status_from_errno(forkError);
	sStartedFor = self;
	return B_OK;
}

} // namespace BPrivate
