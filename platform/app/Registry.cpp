#include "app/Registry.h"

#include <AppDefs.h>
#include <Errors.h>
#include <File.h>
#include <Message.h>
#include <Messenger.h>
#include <Resources.h>
#include <Roster.h>

#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"
#include "app/Reaper.h"
#include "ipc/RuntimeFolder.h"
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
#include <mutex>
#include <pthread.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kRegistrationSuffix[] = ".app";
const char kSignatureName[] = "BEOS:APP_SIG";
const char kLaunchFlagsName[] = "BEOS:APP_FLAGS";
const type_code kSignatureType = B_MIME_STRING_TYPE;
const type_code kLaunchFlagsType = 'APPF';
const int32 kResourceID = 1;
// A registration is a handful of fields; anything bigger is not one.
const size_t kMaxRegistrationSize = 64 * 1024;
const size_t kMaxHintsSize = 1024 * 1024;
const size_t kMaxCommandLineSize = 1024 * 1024;
const bigtime_t kHandOverTimeout = 1000000;

// This process's registration: the open, locked file, and what it says.
std::mutex sLock;
int sRegistrationFd = -1;
pid_t sRegisteredTeam = -1;
std::string sRegistrationPath;

// A child forked without exec is not the application; it must not keep the
// registration's lock alive past its parent.
void close_registration_in_child()
{
	if (sRegistrationFd >= 0) {
		close(sRegistrationFd);
		sRegistrationFd = -1;
	}
	sRegisteredTeam = -1;
}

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

bool same_file(const std::string& a, const std::string& b)
{
	if (a == b)
		return true;
	struct stat first;
	struct stat second;
	return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
		first.st_ino == second.st_ino;
}

bool make_folders(const std::string& path)
{
	for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
		std::string part = path.substr(0, slash);
		if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
			return false;
	}
	return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

namespace BPrivate {

std::vector<std::string> own_arguments()
{
	std::vector<std::string> arguments;
	int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return arguments;
	std::string data;
	bool read = read_all(fd, &data, kMaxCommandLineSize);
	close(fd);
	if (!read)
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

status_t Registry::ReadSignature(const char* executable, std::string* signature)
{
	if (executable == NULL || signature == NULL)
		return B_BAD_VALUE;
	BResources resources(executable);
	if (resources.InitCheck() != B_OK)
		return resources.InitCheck();
	size_t size = 0;
	const void* data = resources.LoadResource(kSignatureType, kSignatureName, &size);
	if (data == NULL)
		data = resources.LoadResource(kSignatureType, kResourceID, &size);
	if (data == NULL || size == 0)
		return B_NAME_NOT_FOUND;
	const char* text = static_cast<const char*>(data);
	signature->assign(text, strnlen(text, size));
	return B_OK;
}

uint32 Registry::ReadLaunchFlags(const char* executable)
{
	if (executable == NULL)
		return B_MULTIPLE_LAUNCH;
	BResources resources(executable);
	if (resources.InitCheck() != B_OK)
		return B_MULTIPLE_LAUNCH;
	size_t size = 0;
	const void* data = resources.LoadResource(kLaunchFlagsType, kLaunchFlagsName, &size);
	if (data == NULL)
		data = resources.LoadResource(kLaunchFlagsType, kResourceID, &size);
	if (data == NULL || size < sizeof(int32))
		return B_MULTIPLE_LAUNCH;
	int32 flags;
	memcpy(&flags, data, sizeof(flags));
	return static_cast<uint32>(flags);
}

uint32 Registry::OwnLaunchFlags()
{
	static const uint32 sFlags = ReadLaunchFlags("/proc/self/exe");
	return sFlags;
}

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
	int fd = openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
	struct stat info;
	if (fd < 0 ? errno == ELOOP : fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
		if (fd >= 0)
			close(fd);
		fprintf(stderr, "roster: %s in the runtime folder is no registration of ours, skipped\n", name);
		return B_BAD_VALUE;
	}
	if (fd < 0)
		return B_ENTRY_NOT_FOUND;

	// The owner holds it exclusively for its life; getting it means nobody
	// does, so the entry is stale.
	bool stale = flock(fd, LOCK_SH | LOCK_NB) == 0;
	if (!stale && errno != EWOULDBLOCK) {
		close(fd);
		return B_ERROR;
	}
	std::string data;
	bool read = read_all(fd, &data, kMaxRegistrationSize);
	if (stale) {
		struct stat opened;
		struct stat named;
		// Removed only if the name still means the file we found unlocked:
		// a new process with a reused pid may have registered meanwhile.
		if (fstat(fd, &opened) == 0 && fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
			opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
			unlinkat(folderFd, name, 0);
	}
	close(fd);
	if (!read)
		return B_IO_ERROR;
	AppRegistration found;
	status_t status = unflatten_registration(data, &found);
	if (status != B_OK)
		return status;
	if (found.team != team)
		return B_BAD_DATA;
	if (registration != NULL)
		*registration = found;
	if (running != NULL)
		*running = !stale;
	return B_OK;
}

status_t Registry::GetRunning(std::vector<AppRegistration>* list, const char* signature)
{
	if (list == NULL)
		return B_BAD_VALUE;
	list->clear();
	int folderFd;
	status_t status = RuntimeFolder::Open(&folderFd);
	if (status != B_OK)
		return status;
	int scanFd = dup(folderFd);
	DIR* folder = scanFd >= 0 ? fdopendir(scanFd) : NULL;
	if (folder == NULL) {
		if (scanFd >= 0)
			close(scanFd);
		close(folderFd);
		return B_ERROR;
	}
	while (dirent* entry = readdir(folder)) {
		if (!ParseFileName(entry->d_name, NULL))
			continue;
		AppRegistration registration;
		if (ReadRegistration(folderFd, entry->d_name, &registration) != B_OK)
			continue;
		if (signature != NULL && strcasecmp(signature, registration.signature.c_str()) != 0)
			continue;
		list->push_back(std::move(registration));
	}
	closedir(folder);
	close(folderFd);
	std::sort(
		list->begin(), list->end(), [](const AppRegistration& a, const AppRegistration& b) { return a.team < b.team; });
	return B_OK;
}

status_t Registry::GetTeam(team_id team, AppRegistration* registration)
{
	if (team <= 0)
		return B_BAD_TEAM_ID;
	int folderFd;
	status_t status = RuntimeFolder::Open(&folderFd);
	if (status != B_OK)
		return status;
	status = ReadRegistration(folderFd, FileName(team).c_str(), registration);
	close(folderFd);
	return status == B_OK ? status_t(B_OK) : status_t(B_BAD_TEAM_ID);
}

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
	if (sRegistrationFd >= 0 && sRegisteredTeam == getpid())
		return B_NOT_ALLOWED;

	int folderFd;
	status_t status = RuntimeFolder::Open(&folderFd);
	if (status != B_OK)
		return status;
	std::string folder = RuntimeFolder::Path();

	static pthread_once_t sAtFork = PTHREAD_ONCE_INIT;
	pthread_once(&sAtFork, [] { pthread_atfork(NULL, NULL, close_registration_in_child); });

	// Before the registration is open, so the reaper never shares its lock.
	status = Reaper::Start(folder.c_str());
	if (status != B_OK) {
		close(folderFd);
		return status;
	}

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
	while (flock(folderFd, LOCK_EX) != 0 && errno == EINTR) {
	}
	if (FindConflict(signature, registration.flags, registration.executable.c_str(), running)) {
		close(folderFd);
		return B_ALREADY_RUNNING;
	}

	std::vector<char> data;
	status = flatten_registration(registration, &data);
	std::string name = FileName(registration.team);
	std::string temporary = std::to_string(registration.team) + ".tmp";
	int fd = -1;
	if (status == B_OK) {
		fd = openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
		if (fd < 0)
			status = status_from_errno(errno);
	}
	// Locked before it has its name, so it never shows up unlocked.
	if (status == B_OK && flock(fd, LOCK_EX | LOCK_NB) != 0)
		status = status_from_errno(errno);
	if (status == B_OK && !write_all(fd, data.data(), data.size()))
		status = B_IO_ERROR;
	if (status == B_OK && renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
		status = status_from_errno(errno);
	if (status != B_OK) {
		if (fd >= 0)
			close(fd);
		unlinkat(folderFd, temporary.c_str(), 0);
		close(folderFd);
		return status;
	}
	close(folderFd);

	sRegistrationFd = fd;
	sRegisteredTeam = registration.team;
	sRegistrationPath = folder + "/" + name;
	if (!registration.executable.empty())
		RecordHint(signature, registration.executable.c_str());
	return B_OK;
}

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
	BMessage message(arguments.size() > 1 ? uint32(B_ARGV_RECEIVED) : uint32(B_SILENT_RELAUNCH));
	if (arguments.size() > 1) {
		message.AddInt32("argc", static_cast<int32>(arguments.size()));
		for (const std::string& argument : arguments)
			message.AddString("argv", argument);
		char folder[PATH_MAX];
		if (getcwd(folder, sizeof(folder)) != NULL)
			message.AddString("cwd", folder);
	}
	BMessenger messenger;
	MessengerAccess::Set(&messenger, running.team, running.looperToken, B_PREFERRED_TOKEN);
	messenger.SendMessage(&message, static_cast<BHandler*>(NULL), kHandOverTimeout);
	fprintf(stderr, "%s is already running (team %d) and runs only once; it was told instead.\n", signature,
		static_cast<int>(running.team));
	return B_ALREADY_RUNNING;
}

void Registry::Unregister()
{
	std::lock_guard<std::mutex> guard(sLock);
	if (sRegistrationFd < 0 || sRegisteredTeam != getpid())
		return;
	// Gone from the folder first: the moment it is, the application no
	// longer counts as running.
	unlink(sRegistrationPath.c_str());
	close(sRegistrationFd);
	sRegistrationFd = -1;
	sRegisteredTeam = -1;
}

std::string Registry::HintsPath()
{
	std::string cache;
	const char* variable = getenv("XDG_CACHE_HOME");
	if (variable != NULL && variable[0] == '/')
		cache = variable;
	else {
		const char* home = getenv("HOME");
		if (home == NULL || home[0] != '/')
			return std::string();
		cache = std::string(home) + "/.cache";
	}
	return cache + "/replicants/launch-hints";
}

namespace {

// One "signature<TAB>path" a line.
std::vector<std::pair<std::string, std::string>> parse_hints(const std::string& data)
{
	std::vector<std::pair<std::string, std::string>> hints;
	size_t start = 0;
	while (start < data.size()) {
		size_t end = data.find('\n', start);
		if (end == std::string::npos)
			end = data.size();
		std::string line = data.substr(start, end - start);
		start = end + 1;
		size_t tab = line.find('\t');
		if (tab == std::string::npos || tab == 0 || tab + 1 >= line.size())
			continue;
		hints.emplace_back(line.substr(0, tab), line.substr(tab + 1));
	}
	return hints;
}

// The hints file lies in the user's cache: only a regular file of the
// user's own, never a link, a FIFO or a device planted there.
status_t open_hints(const std::string& path, uint32 openMode, BFile* file)
{
	status_t status = open_regular_file(path.c_str(), openMode, FileOwner::kOwnOnly, file);
	if (status != B_OK && status != B_ENTRY_NOT_FOUND)
		fprintf(stderr, "roster: %s is no launch hints file of ours, not used\n", path.c_str());
	return status;
}

} // namespace

status_t Registry::FindHint(const char* signature, std::string* executable)
{
	if (signature == NULL || executable == NULL)
		return B_BAD_VALUE;
	std::string path = HintsPath();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	BFile file;
	status_t status = open_hints(path, B_READ_ONLY, &file);
	if (status != B_OK)
		return status == B_ENTRY_NOT_FOUND ? status : B_ERROR;
	int lock = file.Dup();
	if (lock >= 0)
		flock(lock, LOCK_SH);
	std::string data;
	status = read_file(&file, kMaxHintsSize, &data);
	if (lock >= 0)
		close(lock);
	if (status != B_OK)
		return B_IO_ERROR;
	for (const auto& hint : parse_hints(data)) {
		if (strcasecmp(hint.first.c_str(), signature) == 0) {
			*executable = hint.second;
			return B_OK;
		}
	}
	return B_ENTRY_NOT_FOUND;
}

status_t Registry::RecordHint(const char* signature, const char* executable)
{
	if (signature == NULL || executable == NULL || strchr(signature, '\n') != NULL || strchr(signature, '\t') != NULL ||
		strchr(executable, '\n') != NULL || executable[0] != '/')
		return B_BAD_VALUE;
	std::string path = HintsPath();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	std::string folder = path.substr(0, path.rfind('/'));
	if (!make_folders(folder))
		return status_from_errno(errno);
	BFile file;
	status_t status = open_hints(path, B_READ_WRITE | B_CREATE_FILE, &file);
	if (status != B_OK)
		return status;
	int fd = file.Dup();
	if (fd < 0)
		return B_NO_MORE_FDS;
	while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
	}
	std::string data;
	if (read_file(&file, kMaxHintsSize, &data) != B_OK)
		data.clear();
	auto hints = parse_hints(data);
	bool found = false;
	for (auto& hint : hints) {
		if (strcasecmp(hint.first.c_str(), signature) != 0)
			continue;
		// The usual case: it ran from where it ran before.
		if (hint.second == executable) {
			close(fd);
			return B_OK;
		}
		hint.second = executable;
		found = true;
	}
	if (!found)
		hints.emplace_back(signature, executable);
	std::string text;
	for (const auto& hint : hints)
		text += hint.first + "\t" + hint.second + "\n";
	if (file.SetSize(0) != B_OK || file.Seek(0, SEEK_SET) != 0 ||
		file.Write(text.data(), text.size()) != ssize_t(text.size()))
		status = B_IO_ERROR;
	close(fd);
	return status;
}

// Finding an application's executable -----------------------------------

namespace {

bool is_executable_file(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool carries_signature(const std::string& path, const char* signature)
{
	std::string found;
	return is_executable_file(path) && Registry::ReadSignature(path.c_str(), &found) == B_OK &&
		strcasecmp(found.c_str(), signature) == 0;
}

bool find_in_folder(const std::string& folder, const char* signature, std::string* path)
{
	DIR* dir = opendir(folder.c_str());
	if (dir == NULL)
		return false;
	std::vector<std::string> names;
	while (dirent* entry = readdir(dir)) {
		if (entry->d_name[0] != '.')
			names.push_back(entry->d_name);
	}
	closedir(dir);
	// Sorted, so the same folder always gives the same answer.
	std::sort(names.begin(), names.end());
	for (const std::string& name : names) {
		std::string candidate = folder + "/" + name;
		if (carries_signature(candidate, signature)) {
			*path = candidate;
			return true;
		}
	}
	return false;
}

std::string own_folder()
{
	std::string path = own_executable();
	size_t slash = path.rfind('/');
	return slash != std::string::npos ? path.substr(0, slash) : std::string();
}

} // namespace

status_t Registry::FindExecutable(const char* signature, std::string* path)
{
	std::vector<std::string> seen;
	// Each folder once, and only absolute ones: what a relative one means
	// depends on where the caller happens to be.
	auto search = [&](const std::string& folder) {
		if (folder.empty() || folder[0] != '/')
			return false;
		char resolved[PATH_MAX];
		std::string key = realpath(folder.c_str(), resolved) != NULL ? resolved : folder;
		if (std::find(seen.begin(), seen.end(), key) != seen.end())
			return false;
		seen.push_back(key);
		return find_in_folder(folder, signature, path);
	};

	// An application's companions beside it come first: an installed one
	// must not start a build tree's copy whose hint happens to be the
	// latest, nor the other way round.
	if (search(own_folder()))
		return B_OK;
	std::string hint;
	if (Registry::FindHint(signature, &hint) == B_OK && carries_signature(hint, signature)) {
		*path = hint;
		return B_OK;
	}
	if (search(REPLICANTS_INSTALL_BINDIR))
		return B_OK;
	if (const char* variable = getenv("PATH")) {
		std::string list = variable;
		size_t start = 0;
		while (start <= list.size()) {
			size_t end = list.find(':', start);
			if (end == std::string::npos)
				end = list.size();
			if (search(list.substr(start, end - start)))
				return B_OK;
			start = end + 1;
		}
	}
	return B_LAUNCH_FAILED_APP_NOT_FOUND;
}

std::string Registry::SearchedPlaces()
{
	std::string places = "the running programs";
	std::string own = own_folder();
	if (!own.empty())
		places += ", " + own;
	return places + ", the launch hints, " REPLICANTS_INSTALL_BINDIR " and the folders of PATH";
}

std::string Registry::SearchStamp()
{
	std::string stamp;
	auto add = [&stamp](const std::string& path) {
		struct stat info;
		stamp += path;
		if (!path.empty() && stat(path.c_str(), &info) == 0)
			stamp += "@" + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
		stamp += '\n';
	};
	add(own_folder());
	add(HintsPath());
	add(RuntimeFolder::Path());
	add(REPLICANTS_INSTALL_BINDIR);
	const char* variable = getenv("PATH");
	std::string list = variable != NULL ? variable : "";
	size_t start = 0;
	while (start <= list.size()) {
		size_t end = list.find(':', start);
		if (end == std::string::npos)
			end = list.size();
		add(list.substr(start, end - start));
		start = end + 1;
	}
	return stamp;
}

bool Registry::CarriesSignature(const std::string& path, const char* signature)
{
	return carries_signature(path, signature);
}

} // namespace BPrivate
