/*
 * Keeps an entry as one absolute path and a status. Both SetTo forms build an absolute path and
 * hand it to _SetToAbsolute, which resolves the folder and leaves the last component as a plain
 * name, so an entry may name something that does not exist yet. The queries and changes check
 * fStatus first and then go to the file system by path, with nothing held open in between. What
 * they report is therefore the state at the time of the call.
 */
#include <Entry.h>

#include <Path.h>
#include <StorageDefs.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

status_t status_for_lookup(int error)
{
	return error == ENOENT ? B_ENTRY_NOT_FOUND : BPrivate::status_from_errno(error);
}

// Splits an absolute path into its folder and last component; the folder is
// "" for the root itself.
void split_path(std::string path, std::string* folder, std::string* leaf)
{
	// Trailing slashes go first, so "/a/b/" splits into "/a" and "b". The size check keeps one
	// slash, and "//" ends up as the root.
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	if (path == "/") {
		folder->clear();
		leaf->clear();
		return;
	}
	// In "/tmp" the only slash is at 0: the folder must become "/", since an empty one would mean
	// that the path is the root itself.
	size_t slash = path.rfind('/');
	*folder = slash == 0 ? "/" : path.substr(0, slash);
	*leaf = path.substr(slash + 1);
}

std::string join_path(const std::string& folder, const std::string& leaf)
{
	std::string path = folder;
	// The root already ends in a slash: "/" and "tmp" give "/tmp", not "//tmp".
	if (path != "/")
		path.append("/");
	return path.append(leaf);
}

} // namespace

BEntry::BEntry() : fStatus(B_NO_INIT)
{}

BEntry::BEntry(const char* path, bool traverse) : fStatus(B_NO_INIT)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) : fStatus(B_NO_INIT)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const BEntry& entry) : fPath(entry.fPath), fStatus(entry.fStatus)
{}

BEntry::~BEntry()
{}

status_t BEntry::InitCheck() const
{
	return fStatus;
}

// Any failure of GetStat counts as not existing. A symbolic link whose target is missing does
// exist, as the link itself is examined.
bool BEntry::Exists() const
{
	struct stat info;
	return GetStat(&info) == B_OK;
}

status_t BEntry::GetStat(struct stat* info) const
{
	if (info == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	// lstat describes a link and not its target; IsSymLink depends on that.
	if (lstat(fPath.c_str(), info) != 0)
		return status_for_lookup(errno);
	return B_OK;
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fStatus = B_BAD_VALUE;

	std::string absolute = path;
	// A relative path is fixed to the working directory of this moment, so a later chdir does not
	// move the entry.
	if (absolute[0] != '/') {
		char cwd[PATH_MAX];
		if (getcwd(cwd, sizeof(cwd)) == NULL)
			return fStatus = BPrivate::status_from_errno(errno);
		absolute = join_path(cwd, absolute);
	}
	return _SetToAbsolute(absolute, traverse);
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	Unset();
	if (ref == NULL)
		return fStatus = B_BAD_VALUE;
	std::string path = BPrivate::ref_path(*ref);
	if (path.empty() || path[0] != '/')
		return fStatus = B_BAD_VALUE;
	return _SetToAbsolute(path, traverse);
}

status_t BEntry::_SetToAbsolute(std::string path, bool traverse)
{
	// Each round resolves one folder; only a link that is to be traversed starts another, with its
	// target as the new path.
	for (int links = 0;;) {
		std::string folder;
		std::string leaf;
		split_path(path, &folder, &leaf);
		if (leaf.empty()) {
			fPath = "/";
			return fStatus = B_OK;
		}
		// The limit counts the terminating null, so a name accepted here fits whole into the
		// buffer GetName fills.
		if (leaf.size() >= B_FILE_NAME_LENGTH)
			return fStatus = B_NAME_TOO_LONG;

		char resolved[PATH_MAX];
		if (leaf == "." || leaf == "..") {
			// These name a folder that must exist; realpath finds which.
			if (realpath(path.c_str(), resolved) == NULL)
				return fStatus = status_for_lookup(errno);
			fPath = resolved;
			return fStatus = B_OK;
		}

		// Only the folder has to exist. With its links resolved, GetParent can later cut the path
		// as text.
		if (realpath(folder.c_str(), resolved) == NULL)
			return fStatus = status_for_lookup(errno);
		struct stat info;
		if (stat(resolved, &info) != 0)
			return fStatus = status_for_lookup(errno);
		// realpath also succeeds for a regular file, so "/a/file/x" gets this far when "/a/file"
		// is one.
		if (!S_ISDIR(info.st_mode))
			return fStatus = B_NOT_A_DIRECTORY;

		std::string candidate = join_path(resolved, leaf);
		// When lstat fails the leaf is taken as it is, which lets an entry name a file still to be
		// created.
		if (traverse && lstat(candidate.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
			// Links that point at each other would keep the loop going forever; B_MAX_SYMLINKS of
			// them are followed, one more is an error.
			if (++links > B_MAX_SYMLINKS)
				return fStatus = B_LINK_LIMIT;
			char target[PATH_MAX];
			ssize_t length = readlink(candidate.c_str(), target, sizeof(target) - 1);
			if (length < 0)
				return fStatus = BPrivate::status_from_errno(errno);
			// readlink does not terminate what it writes; the byte held back from its size is for
			// this.
			target[length] = '\0';
			// A relative target counts from the link's own folder: "../b/f" in a link in "/a"
			// becomes "/a/../b/f", and the next round resolves that folder to "/b".
			path = target[0] == '/' ? std::string(target) : join_path(resolved, target);
			continue;
		}
		fPath = candidate;
		return fStatus = B_OK;
	}
}

void BEntry::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return get_ref_for_path(fPath.c_str(), ref);
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return path->SetTo(fPath.c_str());
}

status_t BEntry::GetParent(BEntry* entry) const
{
	if (entry == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	// The path is split into local strings before anything is written, so entry may be this
	// object.
	std::string folder;
	std::string leaf;
	split_path(fPath, &folder, &leaf);
	if (leaf.empty())
		return B_ENTRY_NOT_FOUND;
	// The folder was resolved when this entry was set: no lookup is needed.
	entry->fPath = folder;
	entry->fStatus = B_OK;
	return B_OK;
}

status_t BEntry::GetName(char* buffer) const
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	std::string folder;
	std::string leaf;
	split_path(fPath, &folder, &leaf);
	// The root has no last component and goes by "/".
	if (leaf.empty())
		leaf = "/";
	snprintf(buffer, B_FILE_NAME_LENGTH, "%s", leaf.c_str());
	return B_OK;
}

status_t BEntry::Rename(const char* path, bool clobber)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;

	std::string folder;
	std::string leaf;
	split_path(fPath, &folder, &leaf);
	// The root has no folder to be renamed in.
	if (leaf.empty())
		return B_NOT_ALLOWED;
	// A relative path counts from this entry's folder, not the working directory. The target is
	// not traversed, so a link with the new name is replaced itself and not what it points to.
	BEntry target;
	status_t status = target._SetToAbsolute(path[0] == '/' ? std::string(path) : join_path(folder, path), false);
	if (status != B_OK)
		return status;

	// With RENAME_NOREPLACE the kernel checks for the target and renames in one step, so no file
	// made in between is overwritten.
	int result = renameat2(AT_FDCWD, fPath.c_str(), AT_FDCWD, target.fPath.c_str(), clobber ? 0 : RENAME_NOREPLACE);
	if (result != 0 && errno == EINVAL && !clobber) {
		// A file system without RENAME_NOREPLACE: check, then rename.
		if (target.Exists())
			return B_FILE_EXISTS;
		result = rename(fPath.c_str(), target.fPath.c_str());
	}
	if (result != 0)
		return status_for_lookup(errno);
	// The entry follows the file only after success; a failed rename leaves it on the old path.
	fPath = target.fPath;
	return B_OK;
}

status_t BEntry::Remove()
{
	if (fStatus != B_OK)
		return fStatus;
	struct stat info;
	if (lstat(fPath.c_str(), &info) != 0)
		return status_for_lookup(errno);
	// As the lstat above does not follow links, a link to a folder is unlinked as a link. rmdir
	// takes only an empty folder.
	int result = S_ISDIR(info.st_mode) ? rmdir(fPath.c_str()) : unlink(fPath.c_str());
	return result == 0 ? B_OK : BPrivate::status_from_errno(errno);
}

bool BEntry::IsFile() const
{
	struct stat info;
	return GetStat(&info) == B_OK && S_ISREG(info.st_mode);
}

bool BEntry::IsDirectory() const
{
	struct stat info;
	return GetStat(&info) == B_OK && S_ISDIR(info.st_mode);
}

bool BEntry::IsSymLink() const
{
	struct stat info;
	return GetStat(&info) == B_OK && S_ISLNK(info.st_mode);
}

bool BEntry::operator==(const BEntry& item) const
{
	// Two entries without a valid path are equal whatever their errors; one valid and one not are
	// different.
	if (fStatus != B_OK || item.fStatus != B_OK)
		return fStatus != B_OK && item.fStatus != B_OK;
	// Paths are compared as text, so two hard links to one file are different entries.
	return fPath == item.fPath;
}

bool BEntry::operator!=(const BEntry& item) const
{
	return !(*this == item);
}

BEntry& BEntry::operator=(const BEntry& item)
{
	fPath = item.fPath;
	fStatus = item.fStatus;
	return *this;
}

// Room for a later minor version.
void BEntry::_ReservedEntry1()
{}
void BEntry::_ReservedEntry2()
{}
void BEntry::_ReservedEntry3()
{}
