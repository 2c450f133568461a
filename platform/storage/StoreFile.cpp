#include "storage/StoreFile.h"

#include <Errors.h>
#include <File.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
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

// A name beside path for the new file while it is made; "" when none is
// free.
std::string temporary_name(const std::string& path, int attempt)
{
	static std::mt19937 sRandom(std::random_device{}());
	char suffix[64];
	snprintf(suffix, sizeof(suffix), ".new-%d-%08x-%d", int(getpid()), unsigned(sRandom()), attempt);
	return path + suffix;
}

// The new file's descriptor, and the name it has when it got one already.
// An unnamed file leaves nothing behind when the program ends half way.
int open_new(const std::string& path, mode_t mode, std::string* named)
{
	named->clear();
	int fd = open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
	if (fd >= 0)
		return fd;
	for (int attempt = 0; attempt < kNameTries; attempt++) {
		std::string name = temporary_name(path, attempt);
		fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
		if (fd >= 0) {
			*named = name;
			return fd;
		}
		if (errno != EEXIST)
			return -1;
	}
	return -1;
}

// Gives the unnamed file a name beside path.
status_t name_new(int fd, const std::string& path, std::string* named)
{
	for (int attempt = 0; attempt < kNameTries; attempt++) {
		std::string name = temporary_name(path, attempt);
		if (linkat(AT_FDCWD, descriptor_path(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
			*named = name;
			return B_OK;
		}
		if (errno != EEXIST)
			return status_from_errno(errno);
	}
	return B_FILE_EXISTS;
}

// Syncs the new file, names it when it has no name yet and renames it over
// path; on failure its name is gone again. The descriptor stays open.
status_t install_new(int fd, std::string* named, const std::string& path)
{
	// On the disk before its name is: a crash of the machine, too, leaves
	// the old content or the new.
	status_t status = B_OK;
	if (fdatasync(fd) != 0)
		status = status_from_errno(errno);
	if (status == B_OK && named->empty())
		status = name_new(fd, path, named);
	if (status == B_OK && rename(named->c_str(), path.c_str()) != 0)
		status = status_from_errno(errno);
	if (status != B_OK) {
		if (!named->empty())
			unlink(named->c_str());
		return status;
	}
	int folder = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (folder >= 0) {
		fsync(folder);
		close(folder);
	}
	return B_OK;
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
	int fd = file->Dup();
	if (fd < 0)
		return std::string();
	struct stat info;
	char target[PATH_MAX];
	ssize_t length = -1;
	if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 0)
		length = readlink(descriptor_path(fd).c_str(), target, sizeof(target) - 1);
	close(fd);
	if (length <= 0 || target[0] != '/')
		return std::string();
	return std::string(target, size_t(length));
}

status_t replace_file(BFile* file, const std::string& path, off_t keep, const void* data, size_t size)
{
	if (file == NULL || path.empty() || keep < 0)
		return B_BAD_VALUE;
	struct stat old;
	status_t status = file->GetStat(&old);
	if (status != B_OK)
		return status;
	std::string named;
	int fd = open_new(path, old.st_mode & 07777, &named);
	if (fd < 0)
		return status_from_errno(errno);
	status = copy_start(file, keep, fd);
	if (status == B_OK)
		status = write_all(fd, static_cast<const char*>(data), size);
	// The mode asked for at the open is cut by the umask.
	if (status == B_OK && fchmod(fd, old.st_mode & 07777) != 0)
		status = status_from_errno(errno);
	if (status == B_OK)
		status = install_new(fd, &named, path);
	else if (!named.empty())
		unlink(named.c_str());
	if (status != B_OK) {
		close(fd);
		return status;
	}
	// The file the caller holds is the new one now, whoever renames over
	// path next.
	uint32 mode = access_mode(*file);
	if (file->SetTo(descriptor_path(fd).c_str(), mode) != B_OK)
		file->SetTo(path.c_str(), mode);
	close(fd);
	file->Seek(keep, SEEK_SET);
	return B_OK;
}

status_t write_new_file(const std::string& path, const void* data, size_t size, mode_t mode)
{
	if (path.empty() || (data == NULL && size > 0))
		return B_BAD_VALUE;
	std::string named;
	int fd = open_new(path, mode, &named);
	if (fd < 0)
		return status_from_errno(errno);
	status_t status = write_all(fd, static_cast<const char*>(data), size);
	if (status == B_OK)
		status = install_new(fd, &named, path);
	else if (!named.empty())
		unlink(named.c_str());
	close(fd);
	return status;
}

status_t move_aside(const std::string& path, std::string* aside)
{
	time_t now = time(NULL);
	struct tm local;
	char stamp[32];
	if (localtime_r(&now, &local) == NULL || strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local) == 0)
		return B_ERROR;
	std::string base = path + ".damaged-" + stamp;
	for (int attempt = 1; attempt <= kNameTries; attempt++) {
		std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
		if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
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
