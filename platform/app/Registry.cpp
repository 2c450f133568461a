/*
 * Keeps the list of running applications as one file per process in the runtime folder, where an
 * flock() held for the process's life, rather than the file's presence, shows that it runs.
 * Registering goes from the fork handler and the reaper, through the folder's lock and the
 * conflict check, to a locked temporary file renamed into place. Lookups by team or signature end
 * in ReadRegistration(), which also deletes entries nobody locks. Register() and Unregister()
 * change this process's own state under sLock. On a conflict, RegisterApplication() sends the
 * command line to the running instance.
 */
#include "app/Registry.h"

#include <AppDefs.h>
#include <Errors.h>
#include <File.h>
#include <Message.h>
#include <Messenger.h>
#include <Resources.h>
#include <Roster.h>

#include "app/ExecutableSearch.h"
#include "app/LaunchHints.h"
#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"
#include "app/Reaper.h"
#include "ipc/RuntimeFolder.h"
#include "kernel/FileDescriptor.h"
#include "kernel/ImageList.h"
#include "storage/ReadFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// FileName() appends it and ParseFileName() demands it, so other files in the folder, such as
// Register()'s temporary ones, are not taken for registrations.
const char kRegistrationSuffix[] = ".app";
// A registration is a handful of fields; anything bigger is not one.
const size_t kMaxRegistrationSize = 64 * 1024;
const size_t kMaxCommandLineSize = 1024 * 1024;
const bigtime_t kHandOverTimeout = 1000000;

// This process's registration: the open, locked file, and what it says.
std::mutex sLock;
// -1 means not registered. The descriptor must stay open as long as the registration counts,
// because closing it gives up the lock.
int sRegistrationFd = -1;
pid_t sRegisteredTeam = -1;
std::string sRegistrationPath;

// A child forked without exec is not the application; it must not keep the
// registration's lock alive past its parent.
void close_registration_in_child()
{
	// The lock belongs to the open file that fork() shares, so closing the child's copy leaves the
	// parent's lock in place, while an explicit unlock would drop it for both. sLock is not taken
	// here: another thread of the parent may have held it at the fork, and that thread does not
	// exist in the child to release it.
	if (sRegistrationFd >= 0) {
		close(sRegistrationFd);
		sRegistrationFd = -1;
	}
	sRegisteredTeam = -1;
}

struct CloseFolder {
	void operator()(DIR* folder) const { closedir(folder); }
};

// Reads to the end of the file. Exactly limit bytes still pass, one more fails; after a failure
// data may hold the part read so far.
bool read_all(int fd, std::string* data, size_t limit)
{
	data->clear();
	char buffer[4096];
	for (;;) {
		ssize_t count = read(fd, buffer, sizeof(buffer));
		if (count < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		if (count == 0)
			return true;
		if (data->size() + static_cast<size_t>(count) > limit)
			return false;
		data->append(buffer, static_cast<size_t>(count));
	}
}

bool write_all(int fd, const char* data, size_t size)
{
	while (size > 0) {
		// write() may take less than it was given, so the loop goes on from the first byte not yet
		// written.
		ssize_t count = write(fd, data, size);
		if (count < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		data += count;
		size -= static_cast<size_t>(count);
	}
	return true;
}

status_t flatten_registration(const BPrivate::AppRegistration& registration, std::vector<char>* data)
{
	BMessage message('rgst');
	message.AddString("signature", registration.signature);
	message.AddInt32("team", registration.team);
	message.AddInt32("thread", registration.thread);
	message.AddInt32("flags", static_cast<int32>(registration.flags));
	message.AddInt32("looper", registration.looperToken);
	message.AddString("port", registration.portPath);
	message.AddString("path", registration.executable);
	return BPrivate::flatten_message(message, data);
}

// Every field is required. On B_BAD_DATA some fields may already be filled in, so callers should
// unflatten into a local and copy it once it is complete, as ReadRegistration() does.
status_t unflatten_registration(const std::string& data, BPrivate::AppRegistration* registration)
{
	BMessage message;
	status_t status = message.Unflatten(data.data(), static_cast<ssize_t>(data.size()));
	if (status != B_OK)
		return status;
	int32 flags;
	if (message.what != 'rgst' || message.FindString("signature", &registration->signature) != B_OK ||
		message.FindInt32("team", &registration->team) != B_OK ||
		message.FindInt32("thread", &registration->thread) != B_OK || message.FindInt32("flags", &flags) != B_OK ||
		message.FindInt32("looper", &registration->looperToken) != B_OK ||
		message.FindString("port", &registration->portPath) != B_OK ||
		message.FindString("path", &registration->executable) != B_OK)
		return B_BAD_DATA;
	registration->flags = static_cast<uint32>(flags);
	return B_OK;
}

// Equal paths match without touching the disk. Otherwise device and inode decide, so a symbolic or
// hard link to the same executable matches too, and a path that cannot be examined does not.
bool same_file(const std::string& a, const std::string& b)
{
	if (a == b)
		return true;
	struct stat first;
	struct stat second;
	return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
		first.st_ino == second.st_ino;
}

} // namespace

namespace BPrivate {

// Splits at the NUL that ends each argument and keeps empty ones: the bytes "a\0\0b\0" give "a",
// "" and "b". The list is empty when the command line cannot be read or exceeds its limit.
std::vector<std::string> own_arguments()
{
	std::vector<std::string> arguments;
	FileDescriptor fd(open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC));
	std::string data;
	if (!fd.IsValid() || !read_all(fd.Get(), &data, kMaxCommandLineSize))
		return arguments;
	for (size_t start = 0; start < data.size();) {
		size_t end = data.find('\0', start);
		if (end == std::string::npos)
			end = data.size();
		arguments.push_back(data.substr(start, end - start));
		start = end + 1;
	}
	return arguments;
}

std::string Registry::FileName(team_id team)
{
	return std::to_string(team) + kRegistrationSuffix;
}

bool Registry::ParseFileName(const char* name, team_id* team)
{
	// strtol() would accept leading blanks, signs and zeros. Refusing them here leaves one valid
	// name per team: "123.app" passes, "0123.app" and "+123.app" do not.
	if (name == NULL || name[0] < '1' || name[0] > '9')
		return false;
	char* end;
	errno = 0;
	long value = strtol(name, &end, 10);
	if (errno != 0 || value <= 0 || value > INT32_MAX || strcmp(end, kRegistrationSuffix) != 0)
		return false;
	if (team != NULL)
		*team = static_cast<team_id>(value);
	return true;
}

uint32 Registry::OwnLaunchFlags()
{
	// Read from the executable on the first call and kept for the rest of the process.
	static const uint32 sFlags = ExecutableSearch::ReadLaunchFlags("/proc/self/exe");
	return sFlags;
}

// Treats a stale entry as missing, though *registration has been filled by then. The overload with
// running reports such an entry as B_OK with *running false.
status_t Registry::ReadRegistration(int folderFd, const char* name, AppRegistration* registration)
{
	bool running = false;
	status_t status = ReadRegistration(folderFd, name, registration, &running);
	if (status == B_OK && !running)
		return B_ENTRY_NOT_FOUND;
	return status;
}

status_t Registry::ReadRegistration(int folderFd, const char* name, AppRegistration* registration, bool* running)
{
	team_id team;
	if (!ParseFileName(name, &team))
		return B_BAD_VALUE;
	// Without O_NONBLOCK a FIFO of that name would hold the caller for ever.
	FileDescriptor fd(openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
	struct stat info;
	// ELOOP is how O_NOFOLLOW reports a symbolic link, which is refused like a non-regular file or
	// one of another user. Other failures to open fall through to B_ENTRY_NOT_FOUND without a
	// warning, as when the owner unregisters between the listing and this open.
	if (!fd.IsValid() ? errno == ELOOP
					  : fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
		fprintf(stderr, "roster: %s in the runtime folder is no registration of ours, skipped\n", name);
		return B_BAD_VALUE;
	}
	if (!fd.IsValid())
		return B_ENTRY_NOT_FOUND;

	// The owner holds it exclusively for its life; getting it means nobody
	// does, so the entry is stale.
	bool stale = flock(fd.Get(), LOCK_SH | LOCK_NB) == 0;
	// EWOULDBLOCK is the one failure that shows somebody else holds the lock; after another error
	// it is unknown whether the owner lives.
	if (!stale && errno != EWOULDBLOCK)
		return B_ERROR;
	std::string data;
	bool read = read_all(fd.Get(), &data, kMaxRegistrationSize);
	// The contents were read through the open descriptor, so they can still be returned after the
	// name is gone.
	if (stale) {
		struct stat opened;
		struct stat named;
		// Removed only if the name still means the file we found unlocked:
		// a new process with a reused pid may have registered meanwhile.
		if (fstat(fd.Get(), &opened) == 0 && fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
			opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
			unlinkat(folderFd, name, 0);
	}
	fd.Reset();
	if (!read)
		return B_IO_ERROR;
	AppRegistration found;
	status_t status = unflatten_registration(data, &found);
	if (status != B_OK)
		return status;
	// Name and contents must agree: a "12.app" that says team 13 is rejected.
	if (found.team != team)
		return B_BAD_DATA;
	if (registration != NULL)
		*registration = found;
	if (running != NULL)
		*running = !stale;
	return B_OK;
}

// Entries that are stale, malformed or gone by the time they are read are skipped and do not fail
// the call. A NULL signature lists every running application; otherwise case is ignored.
status_t Registry::GetRunning(std::vector<AppRegistration>* list, const char* signature)
{
	if (list == NULL)
		return B_BAD_VALUE;
	list->clear();
	FileDescriptor folderFd;
	status_t status = RuntimeFolder::Open(&folderFd);
	if (status != B_OK)
		return status;
	// The listing owns a descriptor of its own.
	FileDescriptor scanFd(dup(folderFd.Get()));
	std::unique_ptr<DIR, CloseFolder> folder(scanFd.IsValid() ? fdopendir(scanFd.Get()) : NULL);
	if (folder == NULL)
		return B_ERROR;
	// fdopendir() took the descriptor over and closedir() will close it. Releasing it before the
	// check above would leak it when fdopendir() fails.
	scanFd.Release();
	while (dirent* entry = readdir(folder.get())) {
		if (!ParseFileName(entry->d_name, NULL))
			continue;
		AppRegistration registration;
		if (ReadRegistration(folderFd.Get(), entry->d_name, &registration) != B_OK)
			continue;
		if (signature != NULL && strcasecmp(signature, registration.signature.c_str()) != 0)
			continue;
		list->push_back(std::move(registration));
	}
	// readdir() promises no order. Sorting makes FindApplication() pick the lowest team when
	// several instances share a signature.
	std::sort(
		list->begin(), list->end(), [](const AppRegistration& a, const AppRegistration& b) { return a.team < b.team; });
	return B_OK;
}

status_t Registry::GetTeam(team_id team, AppRegistration* registration)
{
	if (team <= 0)
		return B_BAD_TEAM_ID;
	FileDescriptor folderFd;
	status_t status = RuntimeFolder::Open(&folderFd);
	if (status != B_OK)
		return status;
	status = ReadRegistration(folderFd.Get(), FileName(team).c_str(), registration);
	return status == B_OK ? status_t(B_OK) : status_t(B_BAD_TEAM_ID);
}

// A team of 0 or more is looked up directly, and a signature given with it must match. A negative
// team means search by signature, which is then required. Team 0 gets B_BAD_VALUE, since GetTeam()
// refuses it.
status_t Registry::FindApplication(const char* signature, team_id team, team_id* foundTeam, int32* looperToken)
{
	AppRegistration registration;
	if (team >= 0) {
		if (GetTeam(team, &registration) != B_OK)
			return B_BAD_VALUE;
		if (signature != NULL && strcasecmp(signature, registration.signature.c_str()) != 0)
			return B_MISMATCHED_VALUES;
	} else {
		if (signature == NULL)
			return B_BAD_VALUE;
		std::vector<AppRegistration> list;
		if (GetRunning(&list, signature) != B_OK || list.empty())
			return B_BAD_VALUE;
		registration = list.front();
	}
	if (foundTeam != NULL)
		*foundTeam = registration.team;
	if (looperToken != NULL)
		*looperToken = registration.looperToken;
	return B_OK;
}

// Compares a launch with the running applications of the same signature. Exclusive counts from
// either side: a running exclusive instance also stops a newcomer that allows multiple launches.
// Single counts for the newcomer alone, so a single launch of another executable file with that
// signature goes ahead.
bool Registry::FindConflict(const char* signature, uint32 flags, const char* executable, AppRegistration* running)
{
	std::vector<AppRegistration> list;
	if (signature == NULL || GetRunning(&list, signature) != B_OK)
		return false;
	uint32 launch = flags & B_LAUNCH_MASK;
	for (const AppRegistration& other : list) {
		uint32 otherLaunch = other.flags & B_LAUNCH_MASK;
		// Exclusive: one per signature. Single: one per executable file.
		bool conflict = launch == B_EXCLUSIVE_LAUNCH || otherLaunch == B_EXCLUSIVE_LAUNCH ||
			(launch == B_SINGLE_LAUNCH && executable != NULL && same_file(executable, other.executable));
		if (conflict) {
			if (running != NULL)
				*running = other;
			return true;
		}
	}
	return false;
}

status_t Registry::Register(const char* signature, int32 looperToken, thread_id thread, AppRegistration* running)
{
	if (signature == NULL)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> guard(sLock);
	// A process can hold one registration at a time; it must call Unregister() before it registers
	// again.
	if (sRegistrationFd >= 0 && sRegisteredTeam == getpid())
		return B_NOT_ALLOWED;

	FileDescriptor folderFd;
	status_t status = RuntimeFolder::Open(&folderFd);
	if (status != B_OK)
		return status;
	std::string folder = RuntimeFolder::Path();

	// Fork handlers cannot be removed, so registering again after Unregister() must not add a
	// second one. It is in place before the registration is opened, so later forks find it
	// installed.
	static pthread_once_t sAtFork = PTHREAD_ONCE_INIT;
	pthread_once(&sAtFork, [] { pthread_atfork(NULL, NULL, close_registration_in_child); });

	// Before the registration is open, so the reaper never shares its lock.
	status = Reaper::Start(folder.c_str());
	if (status != B_OK)
		return status;

	AppRegistration registration;
	registration.signature = signature;
	registration.team = getpid();
	registration.thread = thread;
	registration.flags = OwnLaunchFlags();
	registration.looperToken = looperToken;
	registration.portPath = RuntimeFolder::PortPath(registration.team, looperToken);
	registration.executable = own_executable();

	// The folder's lock makes the check and the registration one step for
	// every process that registers.
	while (flock(folderFd.Get(), LOCK_EX) != 0 && errno == EINTR) {
	}
	if (FindConflict(signature, registration.flags, registration.executable.c_str(), running))
		return B_ALREADY_RUNNING;

	std::vector<char> data;
	status = flatten_registration(registration, &data);
	std::string name = FileName(registration.team);
	// For team 123 this is "123.tmp": ParseFileName() refuses it, so listings pass over a
	// half-written file, and the reaper's "123." prefix covers it if the process dies before the
	// rename.
	std::string temporary = std::to_string(registration.team) + ".tmp";
	FileDescriptor fd;
	if (status == B_OK) {
		fd.Reset(
			openat(folderFd.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
		if (!fd.IsValid())
			status = status_from_errno(errno);
	}
	// Locked before it has its name, so it never shows up unlocked.
	if (status == B_OK && flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
		status = status_from_errno(errno);
	if (status == B_OK && !write_all(fd.Get(), data.data(), data.size()))
		status = B_IO_ERROR;
	// The rename comes after the whole contents are written, so a reader that finds the final name
	// finds a complete registration. It replaces a leftover of the same name in one step, and the
	// lock stays with the file, not with its name.
	if (status == B_OK && renameat(folderFd.Get(), temporary.c_str(), folderFd.Get(), name.c_str()) != 0)
		status = status_from_errno(errno);
	if (status != B_OK) {
		// The folder is still locked here, and the final name was never taken, so the temporary
		// file is all there is to remove.
		fd.Reset();
		unlinkat(folderFd.Get(), temporary.c_str(), 0);
		return status;
	}
	// The folder's lock goes before the hint is written.
	folderFd.Reset();

	// Held for the application's life: its lock is the registration's.
	sRegistrationFd = fd.Release();
	sRegisteredTeam = registration.team;
	// Kept as a full path so that Unregister() can remove the entry without opening the folder
	// again.
	sRegistrationPath = folder + "/" + name;
	if (!registration.executable.empty())
		LaunchHints::Record(signature, registration.executable.c_str());
	return B_OK;
}

// Returns B_OK when registered and B_ALREADY_RUNNING when another instance has precedence. After
// any other error the process may go on, but Registry lookups will not find it.
status_t Registry::RegisterApplication(const char* signature, int32 looperToken, thread_id thread)
{
	AppRegistration running;
	status_t status = Register(signature, looperToken, thread, &running);
	if (status == B_OK)
		return B_OK;
	if (status != B_ALREADY_RUNNING) {
		fprintf(stderr, "BApplication: %s could not register with the roster (error %#x); it runs unregistered.\n",
			signature, static_cast<unsigned>(status));
		return status;
	}

	std::vector<std::string> arguments = own_arguments();
	// The first argument is the program itself, so a count of 1 means nothing to hand over and a
	// plain relaunch is reported. With one file named, argc is 2 and argv holds both strings.
	BMessage message(arguments.size() > 1 ? uint32(B_ARGV_RECEIVED) : uint32(B_SILENT_RELAUNCH));
	if (arguments.size() > 1) {
		message.AddInt32("argc", static_cast<int32>(arguments.size()));
		for (const std::string& argument : arguments)
			message.AddString("argv", argument);
		char folder[PATH_MAX];
		// Relative paths in argv refer to this process's folder, not to that of the instance
		// receiving them.
		if (getcwd(folder, sizeof(folder)) != NULL)
			message.AddString("cwd", folder);
	}
	BMessenger messenger;
	MessengerAccess::Set(&messenger, running.team, running.looperToken, B_PREFERRED_TOKEN);
	// The timeout keeps a running instance with a full port from blocking this process
	// indefinitely.
	messenger.SendMessage(&message, static_cast<BHandler*>(NULL), kHandOverTimeout);
	fprintf(stderr, "%s is already running (team %d) and runs only once; it was told instead.\n", signature,
		static_cast<int>(running.team));
	return B_ALREADY_RUNNING;
}

void Registry::Unregister()
{
	std::lock_guard<std::mutex> guard(sLock);
	// The team check keeps a process from removing an entry made under another process id. Without
	// a registration, or on a second call, nothing happens.
	if (sRegistrationFd < 0 || sRegisteredTeam != getpid())
		return;
	// Gone from the folder first: the moment it is, the application no
	// longer counts as running.
	unlink(sRegistrationPath.c_str());
	close(sRegistrationFd);
	sRegistrationFd = -1;
	sRegisteredTeam = -1;
}

} // namespace BPrivate
