#include "storage/StoreFile.h"

#include <Errors.h>
#include <File.h>

#include "kernel/FileDescriptor.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace BPrivate {

namespace {

constexpr size_t kCopyChunk = 1 << 20;
constexpr int kNameTries = 100;

std::string descriptor_path(int fd)
{
	return "/proc/self/fd/" + std::to_string(fd);
}

std::string file_name_of(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

status_t write_all(int fd, const char* data, size_t size)
{
	while (size > 0) {
		ssize_t written = write(fd, data, size);
		if (written < 0 && errno == EINTR)
			continue;
		if (written < 0)
			return status_from_errno(errno);
		if (written == 0)
			return B_DEVICE_FULL;
		data += written;
		size -= size_t(written);
	}
	return B_OK;
}

status_t copy_start(BFile* file, off_t keep, int fd)
{
	std::vector<char> buffer(size_t(std::min<off_t>(keep, off_t(kCopyChunk))));
	for (off_t done = 0; done < keep;) {
		size_t chunk = size_t(std::min<off_t>(keep - done, off_t(buffer.size())));
		ssize_t read = file->ReadAt(done, buffer.data(), chunk);
		if (read <= 0)
			return read < 0 ? status_t(read) : B_IO_ERROR;
		status_t status = write_all(fd, buffer.data(), size_t(read));
		if (status != B_OK)
			return status;
		done += read;
	}
	return B_OK;
}

// A name beside name for the new file while it is made.
std::string temporary_name(const std::string& name, int attempt)
{
	static std::mt19937 sRandom(std::random_device{}());
	char suffix[64];
	snprintf(suffix, sizeof(suffix), ".new-%d-%08x-%d", int(getpid()), unsigned(sRandom()), attempt);
	return name + suffix;
}

// The new file's descriptor in the folder, and the name it has when it got
// one already. An unnamed file leaves nothing behind when the program ends
// half way.
FileDescriptor open_new(int folder, const std::string& name, mode_t mode, std::string* named)
{
	named->clear();
	FileDescriptor fd(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
	if (fd.IsValid())
		return fd;
	for (int attempt = 0; attempt < kNameTries; attempt++) {
		std::string candidate = temporary_name(name, attempt);
		fd.Reset(openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
		if (fd.IsValid()) {
			*named = candidate;
			return fd;
		}
		if (errno != EEXIST)
			break;
	}
	return FileDescriptor();
}

// Gives the unnamed file a name beside name.
status_t name_new(int fd, int folder, const std::string& name, std::string* named)
{
	for (int attempt = 0; attempt < kNameTries; attempt++) {
		std::string candidate = temporary_name(name, attempt);
		if (linkat(AT_FDCWD, descriptor_path(fd).c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
			*named = candidate;
			return B_OK;
		}
		if (errno != EEXIST)
			return status_from_errno(errno);
	}
	return B_FILE_EXISTS;
}

// Whether a new file takes its mode as given, or cut by the umask.
enum NewMode { kExactMode, kUmaskMode };

// Writes what copy puts into a new file of the mode, synced, and renames it
// over name in the folder; the new file's descriptor, or none with *status.
FileDescriptor write_new(int folder, const std::string& name, mode_t mode, const std::function<status_t(int)>& copy,
	status_t* status, NewMode newMode = kExactMode)
{
	std::string named;
	FileDescriptor fd = open_new(folder, name, mode, &named);
	if (!fd.IsValid()) {
		*status = status_from_errno(errno);
		return fd;
	}
	*status = copy(fd.Get());
	// The mode asked for at the open is cut by the umask.
	if (*status == B_OK && newMode == kExactMode && fchmod(fd.Get(), mode) != 0)
		*status = status_from_errno(errno);
	// On the disk before its name is: a crash of the machine, too, leaves
	// the old content or the new.
	if (*status == B_OK && fdatasync(fd.Get()) != 0)
		*status = status_from_errno(errno);
	if (*status == B_OK && named.empty())
		*status = name_new(fd.Get(), folder, name, &named);
	if (*status == B_OK && renameat(folder, named.c_str(), folder, name.c_str()) != 0)
		*status = status_from_errno(errno);
	if (*status != B_OK) {
		if (!named.empty())
			unlinkat(folder, named.c_str(), 0);
		return FileDescriptor();
	}
	fsync(folder);
	return fd;
}

uint32 access_mode(const BFile& file)
{
	if (file.IsReadable() && file.IsWritable())
		return B_READ_WRITE;
	return file.IsWritable() ? B_WRITE_ONLY : B_READ_ONLY;
}

} // namespace

std::string file_path(BFile* file)
{
	FileDescriptor fd(file->Dup());
	if (!fd.IsValid())
		return std::string();
	struct stat info;
	char target[PATH_MAX];
	ssize_t length = -1;
	if (fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 0)
		length = readlink(descriptor_path(fd.Get()).c_str(), target, sizeof(target) - 1);
	if (length <= 0 || target[0] != '/')
		return std::string();
	return std::string(target, size_t(length));
}

status_t replace_file(BFile* file, const std::string& path, off_t keep, const void* data, size_t size)
{
	if (path.empty())
		return B_BAD_VALUE;
	FileDescriptor folder(open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (!folder.IsValid())
		return status_from_errno(errno);
	return replace_file_at(file, folder.Get(), file_name_of(path), keep, data, size);
}

status_t replace_file_at(BFile* file, int folder, const std::string& name, off_t keep, const void* data, size_t size)
{
	if (file == NULL || folder < 0 || name.empty() || keep < 0)
		return B_BAD_VALUE;
	struct stat old;
	status_t status = file->GetStat(&old);
	if (status != B_OK)
		return status;
	FileDescriptor fd = write_new(
		folder, name, old.st_mode & 07777,
		[&](int to) {
			status_t copied = copy_start(file, keep, to);
			return copied == B_OK ? write_all(to, static_cast<const char*>(data), size) : copied;
		},
		&status);
	if (!fd.IsValid())
		return status;
	// The file the caller holds is the new one now, whoever renames over
	// its name next.
	uint32 mode = access_mode(*file);
	if (file->SetTo(descriptor_path(fd.Get()).c_str(), mode) != B_OK)
		file->SetTo(("/proc/self/fd/" + std::to_string(folder) + "/" + name).c_str(), mode);
	fd.Reset();
	file->Seek(keep, SEEK_SET);
	return B_OK;
}

status_t write_new_file(const std::string& path, const void* data, size_t size, mode_t mode)
{
	if (path.empty() || (data == NULL && size > 0))
		return B_BAD_VALUE;
	FileDescriptor folder(open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (!folder.IsValid())
		return status_from_errno(errno);
	status_t status;
	write_new(
		folder.Get(), file_name_of(path), mode,
		[&](int to) { return write_all(to, static_cast<const char*>(data), size); }, &status, kUmaskMode);
	return status;
}

std::string state_copy_path(const std::string& storePath)
{
	const char* state = getenv("XDG_STATE_HOME");
	std::string folder;
	if (state != NULL && state[0] == '/')
		folder = state;
	else if (const char* home = getenv("HOME"))
		folder = std::string(home) + "/.local/state";
	if (folder.empty() || storePath.empty())
		return std::string();
	// Named from where the store is, so each store has its own.
	std::string name;
	for (char c : storePath)
		name += c == '/' ? std::string("%2F") : c == '%' ? std::string("%25") : std::string(1, c);
	if (name.size() > NAME_MAX - 32)
		name = name.substr(name.size() - (NAME_MAX - 32));
	return folder + "/replicants/" + name;
}

status_t write_state_copy(const std::string& storePath, const void* data, size_t size)
{
	std::string path = state_copy_path(storePath);
	if (path.empty())
		return B_NO_INIT;
	std::string folderPath = folder_of(path);
	// The state folder and ours in it, the user's alone, made as far as
	// they are missing.
	for (size_t slash = folderPath.find('/', 1); slash != std::string::npos; slash = folderPath.find('/', slash + 1))
		mkdir(folderPath.substr(0, slash).c_str(), 0700);
	mkdir(folderPath.c_str(), 0700);
	FileDescriptor folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
	if (!folder.IsValid())
		return status_from_errno(errno);
	status_t status;
	write_new(
		folder.Get(), file_name_of(path), 0600,
		[&](int to) { return write_all(to, static_cast<const char*>(data), size); }, &status);
	return status;
}

status_t move_aside(const std::string& path, std::string* aside)
{
	FileDescriptor folder(open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (!folder.IsValid())
		return status_from_errno(errno);
	std::string name;
	status_t status = move_aside_at(folder.Get(), file_name_of(path), &name);
	if (status == B_OK && aside != NULL)
		*aside = folder_of(path) + "/" + name;
	return status;
}

status_t move_aside_at(int folder, const std::string& fileName, std::string* aside)
{
	const std::string& path = fileName;
	time_t now = time(NULL);
	struct tm local;
	char stamp[32];
	if (localtime_r(&now, &local) == NULL || strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local) == 0)
		return B_ERROR;
	std::string base = path + ".damaged-" + stamp;
	for (int attempt = 1; attempt <= kNameTries; attempt++) {
		std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
		if (renameat2(folder, path.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
			if (aside != NULL)
				*aside = name;
			return B_OK;
		}
		if (errno != EEXIST)
			return status_from_errno(errno);
	}
	return B_FILE_EXISTS;
}

} // namespace BPrivate
