#pragma once

#include <SupportDefs.h>

class BPositionIO;

namespace BPrivate {

// Whether the bytes start like an ELF file.
bool is_elf_header(const void* data, size_t size);

// Finds the section of that name through the section headers of a 64-bit
// little-endian ELF file of fileSize bytes, and gives where its bytes are in
// the file. B_NAME_NOT_FOUND when there is no such section, B_BAD_VALUE for
// a file that is not such an ELF file, B_BAD_DATA for a damaged one. Every
// count, offset and size read from the file is checked against fileSize.
B_PRIVATE_EXPORT status_t find_elf_section(
	BPositionIO* file, off_t fileSize, const char* name, off_t* offset, size_t* size);

} // namespace BPrivate
