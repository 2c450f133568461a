/*
 * Opens regular files, on request only the user's own, and reads them into a string up to a limit.
 * The path form of read_file() opens the file and hands it to the form that reads an open one;
 * unread_reason() puts a failed status into words.
 */
#include "storage/ReadFile.h"

#include <Errors.h>
#include <File.h>

#include "kernel/FileDescriptor.h"
#include "support/StatusName.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

status_t open_regular_file(const char* path, uint32 openMode, FileOwner owner, BFile* file)
{
	if (path == NULL || file == NULL)
		return B_BAD_VALUE;
	if (owner == FileOwner::kOwnOnly && (openMode & B_CREATE_FILE) != 0) {
		// O_EXCL never follows a link; the file then opens as any other.
		FileDescriptor fd(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
		// EEXIST is no error here: the file already there goes through the checks below.
		if (!fd.IsValid() && errno != EEXIST)
			return status_from_errno(errno);
		openMode &= ~uint32(B_CREATE_FILE | B_FAIL_IF_EXISTS);
	}
	status_t status = file->SetTo(path, openMode);
	if (status != B_OK || owner == FileOwner::kAnyone)
		return status;
	// The name must still mean the file opened, and that file be ours.
	struct stat opened;
	struct stat named;
	// lstat() looks at the name itself, so a link fails S_ISREG; device and inode differ when the
	// name was given to another file after the open.
	if (file->GetStat(&opened) != B_OK || lstat(path, &named) != 0 || !S_ISREG(named.st_mode) ||
		named.st_dev != opened.st_dev || named.st_ino != opened.st_ino || opened.st_uid != getuid()) {
		file->Unset();
		return B_NOT_ALLOWED;
	}
	return B_OK;
}

status_t read_file(BFile* file, size_t maxSize, std::string* contents)
{
	if (file == NULL || contents == NULL)
		return B_BAD_VALUE;
	contents->clear();
	off_t size;
	off_t position = file->Position();
	// With size 100, position 40 and maxSize 50, the 60 bytes left are refused before any is read.
	if (file->GetSize(&size) == B_OK && position >= 0 && size > position && size_t(size - position) > maxSize)
		return B_BAD_DATA;
	char buffer[16384];
	// Exactly maxSize bytes still pass: with a limit of 20000, reads of 16384 and 3616 are kept
	// and the next read, giving 0, ends the loop.
	for (;;) {
		ssize_t count = file->Read(buffer, sizeof(buffer));
		if (count < 0)
			return status_t(count);
		if (count == 0)
			return B_OK;
		// A file that grows while it is read is bounded all the same.
		if (contents->size() + size_t(count) > maxSize) {
			contents->clear();
			return B_BAD_DATA;
		}
		contents->append(buffer, size_t(count));
	}
}

status_t read_file(const char* path, size_t maxSize, std::string* contents, FileOwner owner)
{
	BFile file;
	status_t status = open_regular_file(path, B_READ_ONLY, owner, &file);
	if (status != B_OK)
		return status;
	return read_file(&file, maxSize, contents);
}

std::string unread_reason(status_t status, const char* tooLargeFor)
{
	switch (status) {
		case B_BAD_TYPE:
			return "it is not a regular file";
		case B_IS_A_DIRECTORY:
			return "it is a folder";
		// tooLargeFor is used in this case alone and must not be NULL here.
		case B_BAD_DATA:
			return std::string("it is larger than ") + tooLargeFor + " can be";
		case B_ENTRY_NOT_FOUND:
			return "there is no such file";
		default:
			return status_name(status);
	}
}

} // namespace BPrivate
