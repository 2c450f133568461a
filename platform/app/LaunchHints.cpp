/*
 * Remembers in a small text file which executable each signature was last started from. Find()
 * reads the file under a shared lock and returns the first match; Record() takes an exclusive
 * lock, reads all hints, changes one and writes the whole file back. Both parse it afresh on every
 * call and keep nothing in memory, so processes see each other's changes. A hint says only where a
 * program was, so its user has to check the file.
 */
#include "app/LaunchHints.h"

#include <Errors.h>
#include <File.h>

#include "kernel/FileDescriptor.h"
#include "storage/ReadFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace BPrivate {

namespace {

const size_t kMaxHintsSize = 1024 * 1024;

// For "/home/u/.cache" this makes "/home", "/home/u" and then the whole path; the search starts at
// 1 to pass over the root's slash. Folders that exist are fine. On failure errno still tells the
// reason, and Record() reads it.
bool make_folders(const std::string& path)
{
	for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
		std::string part = path.substr(0, slash);
		if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
			return false;
	}
	return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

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
		// Skips a line without a tab, with an empty signature or with an empty path. The first tab
		// divides the line, so a path may contain tabs but a signature may not.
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

std::string LaunchHints::Path()
{
	std::string cache;
	const char* variable = getenv("XDG_CACHE_HOME");
	// A relative folder is ignored, and HOME is used instead.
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

status_t LaunchHints::Find(const char* signature, std::string* executable)
{
	if (signature == NULL || executable == NULL)
		return B_BAD_VALUE;
	std::string path = Path();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	BFile file;
	status_t status = open_hints(path, B_READ_ONLY, &file);
	// Only a missing file reads as "no hint"; other failures to open it become B_ERROR.
	if (status != B_OK)
		return status == B_ENTRY_NOT_FOUND ? status : B_ERROR;
	std::string data;
	{
		// An flock belongs to the open file, which the duplicate shares with the BFile, so it
		// lasts until both are closed.
		FileDescriptor lock(file.Dup());
		if (lock.IsValid())
			flock(lock.Get(), LOCK_SH);
		status = read_file(&file, kMaxHintsSize, &data);
	}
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

status_t LaunchHints::Record(const char* signature, const char* executable)
{
	// A newline would split the entry in two, and a tab in the signature would move part of it
	// into the path.
	if (signature == NULL || executable == NULL || strchr(signature, '\n') != NULL || strchr(signature, '\t') != NULL ||
		strchr(executable, '\n') != NULL || executable[0] != '/')
		return B_BAD_VALUE;
	std::string path = Path();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	std::string folder = path.substr(0, path.rfind('/'));
	if (!make_folders(folder))
		return status_from_errno(errno);
	BFile file;
	status_t status = open_hints(path, B_READ_WRITE | B_CREATE_FILE, &file);
	if (status != B_OK)
		return status;
	// Held until the hints are written: the lock goes with the descriptor.
	FileDescriptor lock(file.Dup());
	if (!lock.IsValid())
		return B_NO_MORE_FDS;
	while (flock(lock.Get(), LOCK_EX) != 0 && errno == EINTR) {
	}
	std::string data;
	// Hints that cannot be read count as none, and the file is started anew.
	if (read_file(&file, kMaxHintsSize, &data) != B_OK)
		data.clear();
	auto hints = parse_hints(data);
	bool found = false;
	// A signature already recorded with this path returns before the write, so a repeated start
	// leaves the file untouched.
	for (auto& hint : hints) {
		if (strcasecmp(hint.first.c_str(), signature) != 0)
			continue;
		// The usual case: it ran from where it ran before.
		if (hint.second == executable)
			return B_OK;
		hint.second = executable;
		found = true;
	}
	if (!found)
		hints.emplace_back(signature, executable);
	std::string text;
	for (const auto& hint : hints)
		text += hint.first + "\t" + hint.second + "\n";
	// Emptied first, so that a shorter text leaves no old tail, and rewound because reading moved
	// the position.
	if (file.SetSize(0) != B_OK || file.Seek(0, SEEK_SET) != 0 ||
		file.Write(text.data(), text.size()) != ssize_t(text.size()))
		status = B_IO_ERROR;
	return status;
}

} // namespace BPrivate
