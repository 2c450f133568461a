/*
 * Locates a named section in a 64-bit little-endian ELF file without mapping it or trusting its
 * numbers. The lookup reads the file header, then the whole section header table, then the table
 * of section names, and compares names row by row. Each offset and size is checked against the
 * file size before it is used for a read or an allocation. Only the section's place is returned;
 * its bytes are left for the caller to read.
 */
#include "storage/ElfSection.h"

#include <DataIO.h>

#include <cstring>
#include <vector>

namespace BPrivate {

namespace {

enum {
	kElfHeaderSize = 64,
	kSectionHeaderSize = 64,
	kClass64 = 2,
	kLittleEndian = 1,
	kSectionNoBits = 8,
	kExtendedIndex = 0xffff
};

// Bounds what a hostile file can make us read into memory at once.
const uint64 kMaxTableSize = 64 * 1024 * 1024;

// Builds the value from the highest byte down, so the host's byte order does not matter: bytes 34
// 12 (hex) become 0x12, then 0x1234. At most 8 bytes fit.
uint64 read_le(const uint8* at, int bytes)
{
	uint64 value = 0;
	for (int i = bytes - 1; i >= 0; i--)
		value = value << 8 | at[i];
	return value;
}

struct Section {
	uint32 name;
	uint32 type;
	uint64 offset;
	uint64 size;
	uint32 link;
};

// Picks the needed fields at their fixed places in a 64-bit section header; at must have at least
// 44 readable bytes.
Section parse_section(const uint8* at)
{
	Section section;
	section.name = uint32(read_le(at, 4));
	section.type = uint32(read_le(at + 4, 4));
	section.offset = read_le(at + 24, 8);
	section.size = read_le(at + 32, 8);
	section.link = uint32(read_le(at + 40, 4));
	return section;
}

// A short read counts as damage (B_BAD_DATA), while a negative result from ReadAt() is passed on
// as the error.
status_t read_fully(BPositionIO* file, uint64 offset, void* buffer, size_t size)
{
	ssize_t done = file->ReadAt(off_t(offset), buffer, size);
	if (done < 0)
		return status_t(done);
	return size_t(done) == size ? B_OK : B_BAD_DATA;
}

// Subtracts instead of adding offset and size, since their sum could wrap around. In a file of 100
// bytes, offset 90 with size 10 passes and size 11 does not.
bool inside(uint64 offset, uint64 size, uint64 fileSize)
{
	return offset <= fileSize && size <= fileSize - offset;
}

} // namespace

bool is_elf_header(const void* data, size_t size)
{
	return data != NULL && size >= 4 &&
		memcmp(data,
			"\x7f"
			"ELF",
			4) == 0;
}

status_t find_elf_section(BPositionIO* file, off_t fileSize, const char* name, off_t* offset, size_t* size)
{
	if (file == NULL || name == NULL || offset == NULL || size == NULL || fileSize < 0)
		return B_BAD_VALUE;
	uint64 total = uint64(fileSize);

	uint8 header[kElfHeaderSize];
	if (total < kElfHeaderSize || read_fully(file, 0, header, sizeof(header)) != B_OK)
		return B_BAD_VALUE;
	if (!is_elf_header(header, sizeof(header)) || header[4] != kClass64 || header[5] != kLittleEndian)
		return B_BAD_VALUE;

	// The header keeps the section table's offset at byte 40, the size of a row at 58, the number
	// of rows at 60 and the row of the names section at 62.
	uint64 tableOffset = read_le(header + 40, 8);
	uint64 entrySize = read_le(header + 58, 2);
	uint64 count = read_le(header + 60, 2);
	uint64 namesIndex = read_le(header + 62, 2);
	if (tableOffset == 0)
		return B_NAME_NOT_FOUND;
	// Longer rows are accepted, because the table is stepped through by entrySize; shorter ones
	// could not hold a full section header.
	if (entrySize < kSectionHeaderSize)
		return B_BAD_DATA;

	// Many sections, or a high index of the names, live in section 0.
	if (count == 0 || namesIndex == kExtendedIndex) {
		if (!inside(tableOffset, kSectionHeaderSize, total))
			return B_BAD_DATA;
		uint8 first[kSectionHeaderSize];
		if (read_fully(file, tableOffset, first, sizeof(first)) != B_OK)
			return B_BAD_DATA;
		Section zero = parse_section(first);
		if (count == 0)
			count = zero.size;
		if (namesIndex == kExtendedIndex)
			namesIndex = zero.link;
	}
	if (count == 0)
		return B_NAME_NOT_FOUND;
	// The division comes first so that count * entrySize cannot overflow. With rows of 64 bytes
	// the limit is 1048576 sections.
	if (count > kMaxTableSize / entrySize || !inside(tableOffset, count * entrySize, total))
		return B_BAD_DATA;
	if (namesIndex >= count)
		return B_BAD_DATA;

	std::vector<uint8> table(count * entrySize);
	if (read_fully(file, tableOffset, table.data(), table.size()) != B_OK)
		return B_BAD_DATA;

	Section names = parse_section(table.data() + namesIndex * entrySize);
	if (names.type == kSectionNoBits || names.size > kMaxTableSize || !inside(names.offset, names.size, total))
		return B_BAD_DATA;
	std::vector<char> strings(names.size);
	if (read_fully(file, names.offset, strings.data(), strings.size()) != B_OK)
		return B_BAD_DATA;

	size_t nameLength = strlen(name);
	for (uint64 i = 0; i < count; i++) {
		Section section = parse_section(table.data() + i * entrySize);
		// The name must fit, with its NUL, inside the string table.
		if (section.name >= strings.size() || strings.size() - section.name < nameLength + 1)
			continue;
		// Comparing the NUL as well keeps ".text" from matching ".text.hot". The first section of
		// the name wins.
		if (memcmp(strings.data() + section.name, name, nameLength + 1) != 0)
			continue;
		// A section without bytes in the file has no place to report, so it counts as damaged;
		// offset and size are written only on success.
		if (section.type == kSectionNoBits || !inside(section.offset, section.size, total))
			return B_BAD_DATA;
		*offset = off_t(section.offset);
		*size = size_t(section.size);
		return B_OK;
	}
	return B_NAME_NOT_FOUND;
}

} // namespace BPrivate
