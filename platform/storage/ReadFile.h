#pragma once

#include <PlatformExport.h>
#include <SupportDefs.h>

#include <string>

class BFile;

namespace BPrivate {

// Whose files may be opened: any regular file a path leads to, or only one of
// this user's own named by the path itself, no symbolic link on the way (a
// file of the user's cache or runtime folder, which another could have
// planted).
enum class FileOwner { kAnyone, kOwnOnly };

// Opens a regular file as BFile does, never blocking on a FIFO or a device
// (B_BAD_TYPE; a folder is B_IS_A_DIRECTORY); kOwnOnly refuses a link or a
// file of another user with B_NOT_ALLOWED, and creates a missing file
// (B_CREATE_FILE) without following a link, readable by the user alone.
B_PRIVATE_EXPORT status_t open_regular_file(const char* path, uint32 openMode, FileOwner owner, BFile* file);

// The rest of an open file from where it stands, at most maxSize bytes:
// B_BAD_DATA for a longer one.
B_PRIVATE_EXPORT status_t read_file(BFile* file, size_t maxSize, std::string* contents);

// The whole of the regular file at path, within maxSize bytes.
B_PRIVATE_EXPORT status_t read_file(
	const char* path, size_t maxSize, std::string* contents, FileOwner owner = FileOwner::kAnyone);

// Why read_file() refused a file, as a user is told after its name: "it is
// not a regular file", "it is a folder", "there is no such file", "it is
// larger than " + tooLargeFor + " can be", or the status by its name.
B_PRIVATE_EXPORT std::string unread_reason(status_t status, const char* tooLargeFor);

} // namespace BPrivate
