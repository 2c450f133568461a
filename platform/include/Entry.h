#pragma once

#include <SupportDefs.h>

#include <string>
#include <sys/types.h>

// Names a file system entry: a folder and a name in it. This platform cannot
// find a folder by its inode, so a ref also keeps the folder's path.
struct entry_ref {
	entry_ref();
	entry_ref(dev_t device, ino_t directory, const char* name);
	entry_ref(const entry_ref& other);
	~entry_ref();

	status_t set_name(const char* name);

	bool operator==(const entry_ref& other) const;
	bool operator!=(const entry_ref& other) const { return !(*this == other); }
	entry_ref& operator=(const entry_ref& other);

	dev_t device;
	ino_t directory;
	char* name;

	// The folder's absolute path; NULL for a ref that was never set.
	const char* directory_path() const { return fDirectoryPath; }
	status_t set_directory_path(const char* path);

private:
	char* fDirectoryPath;
};

// The ref of the entry at a path; the entry itself need not exist.
status_t get_ref_for_path(const char* path, entry_ref* ref);

namespace BPrivate {
// The flattened form of a ref, as a message field holds it.
ssize_t flattened_ref_size(const entry_ref& ref);
status_t flatten_ref(const entry_ref& ref, void* buffer, ssize_t size);
status_t unflatten_ref(entry_ref* ref, const void* buffer, ssize_t size);
// The ref's full path ("" for an unset ref).
std::string ref_path(const entry_ref& ref);
} // namespace BPrivate
