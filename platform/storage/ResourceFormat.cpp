/*
 * Reads and writes the resource blob, a header and entry table followed by names and data.
 * ResourceReader checks the complete table before it publishes any entry, and the entries then
 * point into the caller's bytes without copying. ResourceWriter keeps its own copies of what is
 * added, and Flatten first computes every offset and then fills a buffer of the final size. Both
 * sides go through the same little-endian helpers.
 */
#include "storage/ResourceFormat.h"

#include <algorithm>
#include <cstring>

namespace BPrivate {

namespace {

const uint8 kMagic[4] = {'R', 'S', 'R', 'C'};

// Works byte by byte, so neither the host's byte order nor the alignment of the address matters.
// The casts come before the shifts because a top byte of 0x80 or more would overflow a signed int.
uint32 read_u32(const uint8* at)
{
	return uint32(at[0]) | uint32(at[1]) << 8 | uint32(at[2]) << 16 | uint32(at[3]) << 24;
}

// Lowest byte first: 280 is 0x118 and is written as 18 01 00 00.
void write_u32(uint8* at, uint32 value)
{
	for (int i = 0; i < 4; i++)
		at[i] = uint8(value >> (8 * i));
}

// Names play no part, so two entries with the same type and id end up side by side.
bool entry_less(const ResourceEntry& a, const ResourceEntry& b)
{
	return a.type != b.type ? a.type < b.type : a.id < b.id;
}

} // namespace

bool is_resource_blob(const void* data, size_t size)
{
	return data != NULL && size >= sizeof(kMagic) && memcmp(data, kMagic, sizeof(kMagic)) == 0;
}

ResourceReader::ResourceReader()
{}

// Bytes without the magic give B_BAD_VALUE, and a blob with a bad header gives B_BAD_DATA; callers
// can tell the two apart. *blobSize is written only on success.
status_t ResourceReader::BlobSize(const void* header, size_t available, size_t* blobSize)
{
	if (header == NULL || blobSize == NULL)
		return B_BAD_VALUE;
	if (!is_resource_blob(header, available))
		return B_BAD_VALUE;
	if (available < kResourceHeaderSize)
		return B_BAD_DATA;
	const uint8* bytes = static_cast<const uint8*>(header);
	if (read_u32(bytes + 4) != kResourceFormatVersion)
		return B_BAD_DATA;
	uint32 size = read_u32(bytes + 12);
	// The lower bound also keeps the subtraction of the header size in SetTo from wrapping around.
	if (size < kResourceHeaderSize || size > available || size > kMaxResourceBlobSize)
		return B_BAD_DATA;
	*blobSize = size;
	return B_OK;
}

// Entries are gathered in a local list and moved over at the very end, so a failure leaves the
// reader empty and not half filled.
status_t ResourceReader::SetTo(const void* blob, size_t available)
{
	Unset();
	size_t size;
	status_t status = BlobSize(blob, available, &size);
	if (status != B_OK)
		return status;

	const uint8* bytes = static_cast<const uint8*>(blob);
	uint64 count = read_u32(bytes + 8);
	// Dividing the room avoids a product that might overflow. A blob of 64 bytes has 48 after the
	// header, so it can hold at most 2 entries.
	if (count > kMaxResourceCount || count > (size - kResourceHeaderSize) / kResourceEntrySize)
		return B_BAD_DATA;
	uint64 tableEnd = kResourceHeaderSize + count * kResourceEntrySize;

	std::vector<ResourceEntry> entries;
	entries.reserve(count);
	for (uint64 i = 0; i < count; i++) {
		const uint8* at = bytes + kResourceHeaderSize + i * kResourceEntrySize;
		uint64 nameOffset = read_u32(at + 8);
		uint64 nameLength = read_u32(at + 12);
		uint64 dataOffset = read_u32(at + 16);
		uint64 dataSize = read_u32(at + 20);

		// Offsets are 32-bit, so these sums cannot overflow 64 bits.
		if (nameOffset < tableEnd || nameOffset + nameLength + 1 > size)
			return B_BAD_DATA;
		const char* name = reinterpret_cast<const char*>(bytes + nameOffset);
		// With the NUL in place and none before it, strcmp later sees exactly nameLength
		// characters and stops inside the blob.
		if (name[nameLength] != '\0' || memchr(name, '\0', nameLength) != NULL)
			return B_BAD_DATA;
		// Data of size 0 may start right at the blob's end, which is where Flatten can put an
		// empty last resource.
		if (dataOffset < tableEnd || dataOffset + dataSize > size)
			return B_BAD_DATA;

		ResourceEntry entry;
		entry.type = read_u32(at);
		entry.id = int32(read_u32(at + 4));
		entry.name = name;
		entry.data = bytes + dataOffset;
		entry.size = dataSize;
		entries.push_back(entry);
	}

	// Sorting a copy brings duplicates together for one pass and leaves fEntries in table order,
	// which EntryAt exposes.
	std::vector<ResourceEntry> sorted = entries;
	std::sort(sorted.begin(), sorted.end(), entry_less);
	for (size_t i = 1; i < sorted.size(); i++) {
		if (sorted[i].type == sorted[i - 1].type && sorted[i].id == sorted[i - 1].id)
			return B_BAD_DATA;
	}

	fEntries = std::move(entries);
	return B_OK;
}

void ResourceReader::Unset()
{
	fEntries.clear();
}

int32 ResourceReader::CountEntries() const
{
	return int32(fEntries.size());
}

const ResourceEntry* ResourceReader::EntryAt(int32 index) const
{
	if (index < 0 || size_t(index) >= fEntries.size())
		return NULL;
	return &fEntries[index];
}

const ResourceEntry* ResourceReader::Find(type_code type, int32 id) const
{
	for (const ResourceEntry& entry : fEntries) {
		if (entry.type == type && entry.id == id)
			return &entry;
	}
	return NULL;
}

// An empty name finds nothing, or it would match every unnamed resource. If a name repeats within
// a type, the first in the table wins.
const ResourceEntry* ResourceReader::Find(type_code type, const char* name) const
{
	if (name == NULL || name[0] == '\0')
		return NULL;
	for (const ResourceEntry& entry : fEntries) {
		if (entry.type == type && strcmp(entry.name, name) == 0)
			return &entry;
	}
	return NULL;
}

status_t ResourceWriter::AddResource(type_code type, int32 id, const char* name, const void* data, size_t size)
{
	if (data == NULL && size > 0)
		return B_BAD_VALUE;
	if (name == NULL)
		name = "";
	// Unnamed resources may share a type as long as their ids differ.
	for (const Resource& resource : fResources) {
		if (resource.type == type && (resource.id == id || (name[0] != '\0' && resource.name == name)))
			return B_NAME_IN_USE;
	}
	Resource resource;
	resource.type = type;
	resource.id = id;
	resource.name = name;
	const uint8* bytes = static_cast<const uint8*>(data);
	resource.data.assign(bytes, bytes + size);
	fResources.push_back(std::move(resource));
	return B_OK;
}

int32 ResourceWriter::CountResources() const
{
	return int32(fResources.size());
}

status_t ResourceWriter::Flatten(std::vector<uint8>* blob) const
{
	if (blob == NULL)
		return B_BAD_VALUE;
	if (fResources.size() > kMaxResourceCount)
		return B_BAD_VALUE;

	// Sorted output keeps a blob the same for the same resources, whatever
	// order the sources gave them in.
	std::vector<const Resource*> order;
	for (const Resource& resource : fResources)
		order.push_back(&resource);
	std::sort(order.begin(), order.end(),
		[](const Resource* a, const Resource* b) { return a->type != b->type ? a->type < b->type : a->id < b->id; });

	// The layout is computed before anything is written. One resource named "icon" with 10 bytes
	// has its name at 16 + 24 = 40, which ends at 45; the data starts at 48 and the blob is 58
	// bytes long.
	uint64 size = kResourceHeaderSize + uint64(order.size()) * kResourceEntrySize;
	std::vector<uint64> nameOffsets;
	std::vector<uint64> dataOffsets;
	for (const Resource* resource : order) {
		nameOffsets.push_back(size);
		size += resource->name.size() + 1;
	}
	for (const Resource* resource : order) {
		// Rounds up to a multiple of 8: 45 + 7 is 52, and clearing the low three bits gives 48.
		size = (size + 7) & ~uint64(7);
		dataOffsets.push_back(size);
		size += resource->data.size();
	}
	// Tested while still in 64 bits, before the buffer is allocated and the offsets are narrowed
	// to 32 bits.
	if (size > kMaxResourceBlobSize)
		return B_BAD_VALUE;

	// The zeros also fill the gaps before aligned data, so equal resources give equal bytes.
	blob->assign(size, 0);
	uint8* out = blob->data();
	memcpy(out, kMagic, sizeof(kMagic));
	write_u32(out + 4, kResourceFormatVersion);
	write_u32(out + 8, uint32(order.size()));
	write_u32(out + 12, uint32(size));
	for (size_t i = 0; i < order.size(); i++) {
		const Resource* resource = order[i];
		uint8* at = out + kResourceHeaderSize + i * kResourceEntrySize;
		write_u32(at, resource->type);
		write_u32(at + 4, uint32(resource->id));
		write_u32(at + 8, uint32(nameOffsets[i]));
		write_u32(at + 12, uint32(resource->name.size()));
		write_u32(at + 16, uint32(dataOffsets[i]));
		write_u32(at + 20, uint32(resource->data.size()));
		memcpy(out + nameOffsets[i], resource->name.c_str(), resource->name.size() + 1);
		// An empty vector may give a NULL pointer, which memcpy must not get even for a size of 0.
		if (!resource->data.empty())
			memcpy(out + dataOffsets[i], resource->data.data(), resource->data.size());
	}
	return B_OK;
}

} // namespace BPrivate
