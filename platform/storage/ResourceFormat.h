#pragma once

// The resource blob: what the resource compiler writes and BResources reads,
// carried by an executable in its ".rsrc" section or kept as a file of its
// own. Every number is little-endian.
//
//   offset  bytes      header
//   0       4          magic "RSRC"
//   4       4          version (1)
//   8       4          count of entries
//   12      4          size of the whole blob, header included
//   16      24 each    entries, sorted by type then id:
//                        +0  uint32 type code
//                        +4  int32  id
//                        +8  uint32 offset of the name from the blob's start
//                        +12 uint32 length of the name, without its NUL
//                        +16 uint32 offset of the data
//                        +20 uint32 size of the data
//   ...                the names, each NUL-terminated, then the data, each
//                      starting on an 8-byte boundary
//
// Bytes after "size" are not part of the blob (a section may be padded). The
// reader trusts nothing: the count is bounded by the room for entries, every
// name and data range must lie after the entry table and inside the blob, a
// name must end with its NUL and hold no other, and no (type, id) may repeat.

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

struct ResourceEntry {
	type_code type;
	int32 id;
	// Point into the blob; a resource without a name has "".
	const char* name;
	const uint8* data;
	size_t size;
};

enum { kResourceHeaderSize = 16, kResourceEntrySize = 24, kResourceFormatVersion = 1 };

// Larger blobs are refused before anything is allocated for them.
static const size_t kMaxResourceBlobSize = 256 * 1024 * 1024;
static const uint32 kMaxResourceCount = 1 << 20;

bool is_resource_blob(const void* data, size_t size);

// Checks a whole blob and lists its resources. The entries point into the
// blob, which must outlive the reader.
class B_PRIVATE_EXPORT ResourceReader {
public:
	ResourceReader();

	// B_BAD_DATA for anything malformed, B_BAD_VALUE for bytes that are not
	// a blob at all.
	status_t SetTo(const void* blob, size_t size);
	void Unset();

	// The size a blob's header announces, checked against available.
	static status_t BlobSize(const void* header, size_t available, size_t* blobSize);

	int32 CountEntries() const;
	const ResourceEntry* EntryAt(int32 index) const;
	const ResourceEntry* Find(type_code type, int32 id) const;
	const ResourceEntry* Find(type_code type, const char* name) const;

private:
	std::vector<ResourceEntry> fEntries;
};

// Collects resources and writes them as one blob.
class B_PRIVATE_EXPORT ResourceWriter {
public:
	// B_NAME_IN_USE when (type, id), or (type, name) for a named resource,
	// was already added.
	status_t AddResource(type_code type, int32 id, const char* name, const void* data, size_t size);
	int32 CountResources() const;

	// B_BAD_VALUE when the blob would exceed the reader's bounds.
	status_t Flatten(std::vector<uint8>* blob) const;

private:
	struct Resource {
		type_code type;
		int32 id;
		std::string name;
		std::vector<uint8> data;
	};

	std::vector<Resource> fResources;
};

} // namespace BPrivate
