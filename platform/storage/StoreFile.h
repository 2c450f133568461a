#pragma once

#include <SupportDefs.h>

#include <string>
#include <sys/types.h>

class BFile;

namespace BPrivate {

// The path of the regular file the BFile has open, as the file system names
// it now (links resolved); "" when it is no regular file or has no name.
B_PRIVATE_EXPORT std::string file_path(BFile* file);

// Makes data, after the first keep bytes the file held, the whole content
// of the file at path: written into a new file in the same folder, synced
// and renamed over path, so a program ended at any moment leaves path with
// either the old content or the new one. The new file takes the old one's
// permissions. Then file is open on the new file, with its access mode, at
// position keep. On failure the old file and file are as they were.
B_PRIVATE_EXPORT status_t replace_file(BFile* file, const std::string& path, off_t keep, const void* data, size_t size);

// Makes data the whole content of a file at path the same way, where there
// may be none: a new file of that mode (cut by the umask) is made beside
// path, never one that was there, and renamed over whatever path names, a
// link included. On failure path is as it was.
B_PRIVATE_EXPORT status_t write_new_file(const std::string& path, const void* data, size_t size, mode_t mode);

// The same in a folder open as folder, under name there: a folder swapped
// for a link since it was opened changes nothing.
status_t replace_file_at(BFile* file, int folder, const std::string& name, off_t keep, const void* data, size_t size);

// Renames the file at path to path + ".damaged-YYYYMMDD-HHMMSS" (local time;
// "-2", "-3", ... added when that is taken) and gives the new path.
B_PRIVATE_EXPORT status_t move_aside(const std::string& path, std::string* aside);
// The same in a folder open as folder; *aside is the new name there.
status_t move_aside_at(int folder, const std::string& name, std::string* aside);

// Where a store whose folder takes no new file keeps its latest set: a file
// of its own in the user's state folder (XDG_STATE_HOME, or ~/.local/state),
// named from the store's path.
std::string state_copy_path(const std::string& storePath);
// Writes the set there: a new file renamed into place, the user's alone.
status_t write_state_copy(const std::string& storePath, const void* data, size_t size);

} // namespace BPrivate
