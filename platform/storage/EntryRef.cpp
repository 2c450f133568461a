/*
 * Turns paths into refs, refs back into paths, and refs into bytes that can be stored or sent. A
 * ref holds the device and inode of a folder, the leaf name, and the folder's path as text. The
 * path is what ref_path() rebuilds from, while equality looks only at device, inode and name. Both
 * texts are heap copies owned by their ref, and either may be NULL.
 */
#include <Entry.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char* copy_string(const char* text)
{
	return text != NULL ? strdup(text) : NULL;
}

// NULL equals only NULL; it differs from an empty string.
bool same_string(const char* a, const char* b)
{
	if (a == NULL || b == NULL)
		return a == b;
	return strcmp(a, b) == 0;
}

} // namespace

entry_ref::entry_ref() : device(-1), directory(-1), name(NULL), fDirectoryPath(NULL)
{}

// Sets no folder path, so ref_path() returns an empty string for this ref until
// set_directory_path() is called.
entry_ref::entry_ref(dev_t dev, ino_t dir, const char* leaf)
	: device(dev), directory(dir), name(copy_string(leaf)), fDirectoryPath(NULL)
{}

entry_ref::entry_ref(const entry_ref& other)
	: device(other.device),
	  directory(other.directory),
	  name(copy_string(other.name)),
	  fDirectoryPath(copy_string(other.fDirectoryPath))
{}

entry_ref::~entry_ref()
{
	free(name);
	free(fDirectoryPath);
}

// Copies before freeing, so the old name survives a lack of memory, and newName may even point
// into the current name. NULL clears the name.
status_t entry_ref::set_name(const char* newName)
{
	char* copy = copy_string(newName);
	if (newName != NULL && copy == NULL)
		return B_NO_MEMORY;
	free(name);
	name = copy;
	return B_OK;
}

status_t entry_ref::set_directory_path(const char* path)
{
	char* copy = copy_string(path);
	if (path != NULL && copy == NULL)
		return B_NO_MEMORY;
	free(fDirectoryPath);
	fDirectoryPath = copy;
	return B_OK;
}

// The folder path is left out: refs made by number and by path are equal if they name the same
// leaf in the same folder.
bool entry_ref::operator==(const entry_ref& other) const
{
	return device == other.device && directory == other.directory && same_string(name, other.name);
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
	if (this == &other)
		return *this;
	device = other.device;
	directory = other.directory;
	set_name(other.name);
	set_directory_path(other.fDirectoryPath);
	return *this;
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (path == NULL || ref == NULL || path[0] == '\0')
		return B_BAD_VALUE;

	std::string full = path;
	if (full[0] != '/') {
		char cwd[PATH_MAX];
		if (getcwd(cwd, sizeof(cwd)) == NULL)
			return B_ERROR;
		std::string absolute = cwd;
		absolute.append("/").append(full);
		full = absolute;
	}
	while (full.size() > 1 && full.back() == '/')
		full.pop_back();

	std::string folder;
	std::string leaf;
	if (full == "/") {
		// The root has no leaf to split off, so it goes through the "." case below.
		folder = "/";
		leaf = ".";
	} else {
		size_t slash = full.rfind('/');
		folder = slash == 0 ? "/" : full.substr(0, slash);
		leaf = full.substr(slash + 1);
	}

	// The folder must exist; the entry itself need not.
	char resolved[PATH_MAX];
	if (realpath(folder.c_str(), resolved) == NULL)
		return B_ENTRY_NOT_FOUND;
	struct stat info;
	if (stat(resolved, &info) != 0)
		return B_ENTRY_NOT_FOUND;
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;

	if (leaf == "." || leaf == "..") {
		// Name the folder itself by its own parent and leaf.
		std::string target = resolved;
		if (leaf == "..")
			target.append("/..");
		// realpath() takes away the "." or "..", so "/a/b/." becomes "/a/b" and ends as folder
		// "/a" with name "b".
		char real[PATH_MAX];
		if (realpath(target.c_str(), real) == NULL)
			return B_ENTRY_NOT_FOUND;
		// The root has no parent to be named by, so it is stored as "." inside itself; ref_path()
		// turns that back into "/".
		if (strcmp(real, "/") == 0) {
			if (stat("/", &info) != 0)
				return B_ENTRY_NOT_FOUND;
			ref->device = info.st_dev;
			ref->directory = info.st_ino;
			ref->set_directory_path("/");
			return ref->set_name(".");
		}
		// Recurses just once, because the resolved path is absolute and cannot end in "." or "..".
		return get_ref_for_path(real, ref);
	}

	// info describes the resolved folder here, not the entry, which may be missing.
	ref->device = info.st_dev;
	ref->directory = info.st_ino;
	status_t status = ref->set_directory_path(resolved);
	if (status != B_OK)
		return status;
	return ref->set_name(leaf.c_str());
}

namespace BPrivate {

namespace {

// Device, inode and the two lengths make 24 bytes, so folder "/tmp" with name "a" takes 24 + 4 + 1
// = 29.
constexpr size_t kRefHeaderSize = 8 + 8 + 4 + 4;

// Writes the lowest byte first on any host: 0x01020304 is stored as 04 03 02 01.
void put_u32(char* at, uint32 value)
{
	for (int i = 0; i < 4; i++)
		at[i] = char((value >> (8 * i)) & 0xff);
}

void put_u64(char* at, uint64 value)
{
	for (int i = 0; i < 8; i++)
		at[i] = char((value >> (8 * i)) & 0xff);
}

// Takes unsigned bytes, since a signed char of 0x80 or more would extend its sign over the higher
// bits.
uint32 get_u32(const unsigned char* at)
{
	uint32 value = 0;
	for (int i = 0; i < 4; i++)
		value |= uint32(at[i]) << (8 * i);
	return value;
}

uint64 get_u64(const unsigned char* at)
{
	uint64 value = 0;
	for (int i = 0; i < 8; i++)
		value |= uint64(at[i]) << (8 * i);
	return value;
}

} // namespace

// Little-endian: int64 device, int64 folder inode, uint32 folder path
// length, uint32 name length, then both texts without terminators.
ssize_t flattened_ref_size(const entry_ref& ref)
{
	size_t folder = ref.directory_path() != NULL ? strlen(ref.directory_path()) : 0;
	size_t name = ref.name != NULL ? strlen(ref.name) : 0;
	return ssize_t(kRefHeaderSize + folder + name);
}

// The buffer may be larger than needed, but unflatten_ref() wants the exact length, so pass on
// flattened_ref_size() bytes rather than the buffer's capacity.
status_t flatten_ref(const entry_ref& ref, void* buffer, ssize_t size)
{
	if (buffer == NULL || size < flattened_ref_size(ref))
		return B_BAD_VALUE;
	size_t folder = ref.directory_path() != NULL ? strlen(ref.directory_path()) : 0;
	size_t name = ref.name != NULL ? strlen(ref.name) : 0;
	char* out = static_cast<char*>(buffer);
	put_u64(out, uint64(int64(ref.device)));
	put_u64(out + 8, uint64(int64(ref.directory)));
	put_u32(out + 16, uint32(folder));
	put_u32(out + 20, uint32(name));
	if (folder > 0)
		memcpy(out + kRefHeaderSize, ref.directory_path(), folder);
	if (name > 0)
		memcpy(out + kRefHeaderSize + folder, ref.name, name);
	return B_OK;
}

status_t unflatten_ref(entry_ref* ref, const void* buffer, ssize_t size)
{
	if (ref == NULL || buffer == NULL || size < ssize_t(kRefHeaderSize))
		return B_BAD_VALUE;
	const unsigned char* in = static_cast<const unsigned char*>(buffer);
	// Held in 64 bits so that adding two lengths near 4 GiB to the header size cannot wrap and
	// match a small buffer.
	uint64 folder = get_u32(in + 16);
	uint64 name = get_u32(in + 20);
	if (kRefHeaderSize + folder + name != uint64(size))
		return B_BAD_DATA;
	std::string folderText(reinterpret_cast<const char*>(in + kRefHeaderSize), folder);
	std::string nameText(reinterpret_cast<const char*>(in + kRefHeaderSize + folder), name);
	// The setters copy up to the first NUL, so a text with one inside would be cut short; it is
	// refused before ref is touched.
	if (folderText.find('\0') != std::string::npos || nameText.find('\0') != std::string::npos)
		return B_BAD_DATA;
	ref->device = dev_t(int64(get_u64(in)));
	ref->directory = ino_t(int64(get_u64(in + 8)));
	// A length of 0 comes back as NULL, so an empty text and a missing one are the same after a
	// round trip.
	status_t status = ref->set_directory_path(folder > 0 ? folderText.c_str() : NULL);
	if (status == B_OK)
		status = ref->set_name(name > 0 ? nameText.c_str() : NULL);
	return status;
}

// Needs both texts; device and inode alone give an empty string. No lookup is made, so the result
// may name something that has since moved.
std::string ref_path(const entry_ref& ref)
{
	if (ref.directory_path() == NULL || ref.name == NULL)
		return std::string();
	std::string folder = ref.directory_path();
	if (strcmp(ref.name, ".") == 0)
		return folder;
	if (folder != "/")
		folder.append("/");
	return folder.append(ref.name);
}

} // namespace BPrivate
