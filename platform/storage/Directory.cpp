/*
 * Creates a folder along with the missing folders above it, walking the path from left to right
 * one level at a time.
 */
#include <Directory.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

status_t create_directory(const char* path, mode_t mode)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;

	std::string full = path;
	size_t end = 0;
	while (end != std::string::npos) {
		// Starting at end + 1 passes over a leading slash: "/a/b" gives "/a", then "/a/b" with end
		// at npos, which ends the loop.
		end = full.find('/', end + 1);
		std::string level = full.substr(0, end);
		if (level.empty() || level.back() == '/')
			continue;

		struct stat info;
		if (stat(level.c_str(), &info) == 0) {
			if (!S_ISDIR(info.st_mode))
				return B_NOT_A_DIRECTORY;
			continue;
		}
		if (errno != ENOENT)
			return BPrivate::status_from_errno(errno);
		// Another process may create the same level at the same time.
		if (mkdir(level.c_str(), mode) != 0 && errno != EEXIST)
			return BPrivate::status_from_errno(errno);
		// After EEXIST the level may turn out to be a plain file, so its type is looked at again.
		if (stat(level.c_str(), &info) != 0)
			return BPrivate::status_from_errno(errno);
		if (!S_ISDIR(info.st_mode))
			return B_NOT_A_DIRECTORY;
	}
	return B_OK;
}
