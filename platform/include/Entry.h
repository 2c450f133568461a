#pragma once

#include <SupportDefs.h>

#include <string>
#include <sys/types.h>

// Names a file system entry: a folder and a name in it. This platform cannot
// find a folder by its inode, so a ref also keeps the folder's path.
struct B_EXPORT entry_ref {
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
B_EXPORT status_t get_ref_for_path(const char* path, entry_ref* ref);

namespace BPrivate {
// The flattened form of a ref, as a message field holds it.
B_PRIVATE_EXPORT ssize_t flattened_ref_size(const entry_ref& ref);
B_PRIVATE_EXPORT status_t flatten_ref(const entry_ref& ref, void* buffer, ssize_t size);
B_PRIVATE_EXPORT status_t unflatten_ref(entry_ref* ref, const void* buffer, ssize_t size);
// The ref's full path ("" for an unset ref).
B_PRIVATE_EXPORT std::string ref_path(const entry_ref& ref);
} // namespace BPrivate

class BPath;
struct stat;

// An entry in a folder: a name that may or may not exist yet. Its folder is
// resolved when it is set, so an entry keeps naming the same place; a path
// with a missing folder is B_ENTRY_NOT_FOUND.
class B_EXPORT BEntry {
public:
	BEntry();
	BEntry(const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const BEntry& entry);
	virtual ~BEntry();

	status_t InitCheck() const;
	bool Exists() const;
	// The entry itself, not what a symbolic link points to.
	status_t GetStat(struct stat* info) const;

	// traverse follows a symbolic link at the end of the path to its target.
	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	void Unset();

	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	status_t GetParent(BEntry* entry) const;
	// buffer holds at least B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* buffer) const;

	// A relative path is taken from the entry's folder. Without clobber an
	// existing target is B_FILE_EXISTS.
	status_t Rename(const char* path, bool clobber = false);
	// Removes the file, link or empty folder; the entry stays set to its name.
	status_t Remove();

	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;

	bool operator==(const BEntry& item) const;
	bool operator!=(const BEntry& item) const;
	BEntry& operator=(const BEntry& item);

private:
	status_t _SetToAbsolute(std::string path, bool traverse);

	// The resolved folder and the name, joined; empty while unset.
	std::string fPath;
	status_t fStatus;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedEntry1();
	virtual void _ReservedEntry2();
	virtual void _ReservedEntry3();
	[[maybe_unused]] uint32 _reservedEntry[4];
};
