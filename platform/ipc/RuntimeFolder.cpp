/*
 * Works out where the per-user folder for ports lies, creates it when missing and hands out a
 * descriptor only once its checks have passed. The Open() that fills a FileDescriptor does the
 * work; Check() and the int version go through it, the one closing the descriptor at once, the
 * other passing it to the caller. Faults go to stderr through report(), whose mutex guards the set
 * of faults already told.
 */
#include "ipc/RuntimeFolder.h"

#include "kernel/FileDescriptor.h"

#include <Errors.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr const char* kFolderName = "replicants";

// Each fault is told once per process, not once per looper that starts.
void report(const std::string& path, const char* fault)
{
	static std::mutex lock;
	static std::set<std::string> told;
	std::lock_guard<std::mutex> guard(lock);
	// Path and fault together are the key, so a second, different fault of one folder is still
	// told.
	if (!told.insert(path + fault).second)
		return;
	fprintf(stderr, "runtime folder %s refused: %s\n", path.c_str(), fault);
}

} // namespace

std::string RuntimeFolder::Path()
{
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime != NULL && runtime[0] != '\0')
		return std::string(runtime) + "/" + kFolderName;
	return "/tmp/" + std::string(kFolderName) + "-" + std::to_string(getuid());
}

std::string RuntimeFolder::PortPath(team_id team, int32 looperToken)
{
	return Path() + "/" + std::to_string(team) + "-" + std::to_string(looperToken);
}

status_t RuntimeFolder::Check()
{
	FileDescriptor folder;
	return Open(&folder);
}

status_t RuntimeFolder::Open(int* fd)
{
	if (fd == NULL)
		return B_BAD_VALUE;
	FileDescriptor folder;
	// A failure leaves folder empty, so Release() then gives -1.
	status_t status = Open(&folder);
	*fd = folder.Release();
	return status;
}

status_t RuntimeFolder::Open(FileDescriptor* opened)
{
	if (opened == NULL)
		return B_BAD_VALUE;
	opened->Reset();
	std::string path = Path();
	// EEXIST is no failure: whatever holds the name already goes through the checks below.
	if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
		// Taken before report(), whose output call may change errno.
		status_t status = status_from_errno(errno);
		report(path, strerror(errno));
		return status;
	}

	struct stat info;
	if (lstat(path.c_str(), &info) != 0) {
		status_t status = status_from_errno(errno);
		report(path, strerror(errno));
		return status;
	}
	if (S_ISLNK(info.st_mode)) {
		report(path, "it is a symbolic link");
		return B_NOT_ALLOWED;
	}
	if (!S_ISDIR(info.st_mode)) {
		report(path, "it is not a directory");
		return B_NOT_A_DIRECTORY;
	}

	// Checked again on the descriptor, so a swap after the lstat is caught.
	FileDescriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
	if (!folder.IsValid()) {
		status_t status = errno == ELOOP ? B_NOT_ALLOWED : status_from_errno(errno);
		report(path, errno == ELOOP ? "it is a symbolic link" : strerror(errno));
		return status;
	}
	if (fstat(folder.Get(), &info) != 0) {
		status_t status = status_from_errno(errno);
		report(path, strerror(errno));
		return status;
	}
	if (info.st_uid != getuid()) {
		report(path, "it is owned by another user");
		return B_NOT_ALLOWED;
	}
	// The mask takes in the setuid, setgid and sticky bits, and the match is exact: 0750 fails,
	// and so do 01700 and the narrower 0500.
	if ((info.st_mode & 07777) != 0700) {
		char fault[64];
		snprintf(fault, sizeof(fault), "its mode is %04o, not 0700", unsigned(info.st_mode & 07777));
		report(path, fault);
		return B_NOT_ALLOWED;
	}
	*opened = std::move(folder);
	return B_OK;
}

} // namespace BPrivate
