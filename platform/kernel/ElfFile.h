#pragma once

#include <SupportDefs.h>

#include "kernel/FileDescriptor.h"

#include <string>
#include <vector>

namespace BPrivate {

// A symbol an ELF file defines.
struct ElfSymbol {
	std::string name;
	// In the dynamic table with default or protected visibility: what the
	// loader lets others find.
	bool exported = false;
};

// What the platform reads of a shared library before, or instead of,
// loading it: the libraries it needs and the functions it defines. The
// file is read as untrusted: every offset and size is checked against the
// file, and a table past its bound is refused.
class ElfFile {
public:
	ElfFile();
	~ElfFile();

	// B_NOT_AN_EXECUTABLE for what is no 64-bit little-endian ELF file of
	// this machine.
	status_t SetTo(const char* path);

	// The DT_NEEDED entries, in order.
	status_t GetNeeded(std::vector<std::string>* needed) const;
	// The functions it defines whose names begin with prefix: from the
	// dynamic table, and from the full one where the file still has it.
	status_t FindFunctions(const char* prefix, std::vector<ElfSymbol>* symbols) const;

private:
	ElfFile(const ElfFile&) = delete;
	ElfFile& operator=(const ElfFile&) = delete;

	struct Section {
		uint32 type;
		uint32 link;
		uint64 offset;
		uint64 size;
		uint64 entrySize;
	};
	bool _Read(uint64 offset, void* buffer, size_t size) const;
	bool _ReadSection(const Section& section, std::vector<char>* bytes) const;
	bool _Strings(uint32 index, std::vector<char>* strings) const;

	FileDescriptor fFD;
	uint64 fSize;
	std::vector<Section> fSections;
};

} // namespace BPrivate
