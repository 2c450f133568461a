// Feeds bytes to the resource reader: as a bare blob, as a whole ELF file
// whose section headers lead to the blob, and as the contents of the
// ".rsrc" section of a well-formed ELF file. The first byte picks which.

#include <DataIO.h>

#include "storage/ElfSection.h"
#include "storage/ResourceFormat.h"

#include <cstring>
#include <vector>

namespace fuzz {

// A minimal ELF64 file: a header, the section names, the payload as the
// ".rsrc" section, and the section headers.
inline std::vector<uint8> wrap_in_elf(const uint8* payload, size_t size)
{
	static const char kNames[] = "\0.shstrtab\0.rsrc";
	const size_t namesOffset = 64;
	const size_t payloadOffset = (namesOffset + sizeof(kNames) + 7) & ~size_t(7);
	const size_t tableOffset = (payloadOffset + size + 7) & ~size_t(7);
	std::vector<uint8> file(tableOffset + 3 * 64, 0);

	auto put = [&](size_t at, uint64 value, int bytes) {
		for (int i = 0; i < bytes; i++)
			file[at + i] = uint8(value >> (8 * i));
	};
	memcpy(file.data(),
		"\x7f"
		"ELF",
		4);
	file[4] = 2;
	file[5] = 1;
	file[6] = 1;
	put(16, 3, 2);
	put(18, 62, 2);
	put(20, 1, 4);
	put(40, tableOffset, 8);
	put(52, 64, 2);
	put(58, 64, 2);
	put(60, 3, 2);
	put(62, 1, 2);
	memcpy(file.data() + namesOffset, kNames, sizeof(kNames));
	if (size > 0)
		memcpy(file.data() + payloadOffset, payload, size);

	size_t names = tableOffset + 64;
	put(names, 1, 4);
	put(names + 4, 3, 4);
	put(names + 24, namesOffset, 8);
	put(names + 32, sizeof(kNames), 8);
	size_t section = tableOffset + 128;
	put(section, 11, 4);
	put(section + 4, 1, 4);
	put(section + 8, 2, 8);
	put(section + 24, payloadOffset, 8);
	put(section + 32, size, 8);
	return file;
}

// Reads every resource the reader accepts, so that a bad pointer shows.
inline void read_blob(const uint8* data, size_t size)
{
	BPrivate::ResourceReader reader;
	if (reader.SetTo(data, size) != B_OK)
		return;
	uint8 sum = 0;
	for (int32 i = 0; i < reader.CountEntries(); i++) {
		const BPrivate::ResourceEntry* entry = reader.EntryAt(i);
		sum += uint8(strlen(entry->name));
		for (size_t j = 0; j < entry->size; j++)
			sum += entry->data[j];
		reader.Find(entry->type, entry->id);
		reader.Find(entry->type, entry->name);
	}
	// Keeps the reads from being optimised away.
	volatile uint8 sink = sum;
	(void)sink;
}

inline void read_elf(const uint8* data, size_t size)
{
	BMemoryIO file(static_cast<const void*>(data), size);
	off_t offset;
	size_t sectionSize;
	if (BPrivate::find_elf_section(&file, off_t(size), ".rsrc", &offset, &sectionSize) != B_OK)
		return;
	if (offset < 0 || uint64(offset) > size || sectionSize > size - uint64(offset))
		__builtin_trap();
	read_blob(data + offset, sectionSize);
}

inline void feed(const uint8* data, size_t size)
{
	if (size == 0)
		return;
	switch (data[0] % 3) {
		case 0:
			read_blob(data + 1, size - 1);
			break;
		case 1:
			read_elf(data + 1, size - 1);
			break;
		default: {
			std::vector<uint8> file = wrap_in_elf(data + 1, size - 1);
			read_elf(file.data(), file.size());
			break;
		}
	}
}

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzz::feed(data, size);
	return 0;
}
