/*
 * Reads the section headers of an ELF file and, from the tables they point to, the names of needed
 * libraries and defined functions. SetTo() comes first: it opens the file, notes its size and
 * copies the headers into fSections. GetNeeded() and FindFunctions() then pick sections by type
 * and read each table together with the string table it links to. File bytes come through _Read(),
 * which holds them to the size noted.
 */
#include "kernel/ElfFile.h"

#include <Errors.h>

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Far more than any library has: a table past it is no table of a library.
constexpr uint64 kMaxTableSize = 64 << 20;
constexpr uint32 kMaxSections = 65535;

} // namespace

ElfFile::ElfFile() : fSize(0)
{}

ElfFile::~ElfFile()
{}

bool ElfFile::_Read(uint64 offset, void* buffer, size_t size) const
{
	// Subtracting after the first test can't wrap, as offset + size could: with fSize 100 and
	// offset 96, a size of 8 fails against the 4 left.
	if (offset > fSize || size > fSize - offset)
		return false;
	char* at = static_cast<char*>(buffer);
	while (size > 0) {
		ssize_t got = pread(fFD.Get(), at, size, off_t(offset));
		if (got < 0 && errno == EINTR)
			continue;
		// 0 means the file has been cut short since SetTo() took its size.
		if (got <= 0)
			return false;
		at += got;
		offset += uint64(got);
		size -= size_t(got);
	}
	return true;
}

status_t ElfFile::SetTo(const char* path)
{
	fFD.Reset();
	fSections.clear();
	if (path == NULL)
		return B_BAD_VALUE;
	// Never a FIFO or a device held open: only a regular file is read.
	fFD.Reset(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
	if (!fFD.IsValid())
		return status_from_errno(errno);
	struct stat info;
	if (fstat(fFD.Get(), &info) != 0 || !S_ISREG(info.st_mode))
		return B_NOT_AN_EXECUTABLE;
	fSize = uint64(info.st_size);

	Elf64_Ehdr header;
	if (!_Read(0, &header, sizeof(header)) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
		header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
		header.e_shentsize != sizeof(Elf64_Shdr))
		return B_NOT_AN_EXECUTABLE;
	uint32 count = header.e_shnum;
	// Without section headers neither query could find its tables.
	if (count == 0 || count > kMaxSections)
		return B_NOT_AN_EXECUTABLE;
	std::vector<Elf64_Shdr> sections(count);
	if (!_Read(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
		return B_NOT_AN_EXECUTABLE;
	// Copied in file order, since a section's link is an index into this list. Nothing is added
	// before the checks above pass, so a failed call leaves the list empty.
	for (const Elf64_Shdr& section : sections)
		fSections.push_back({section.sh_type, section.sh_link, section.sh_offset, section.sh_size, section.sh_entsize});
	return B_OK;
}

bool ElfFile::_ReadSection(const Section& section, std::vector<char>* bytes) const
{
	// SHT_NOBITS takes up no bytes in the file. The size is bounded before resize(), so a made-up
	// one cannot claim memory without limit.
	if (section.type == SHT_NOBITS || section.size > kMaxTableSize)
		return false;
	bytes->resize(size_t(section.size));
	return _Read(section.offset, bytes->data(), bytes->size());
}

bool ElfFile::_Strings(uint32 index, std::vector<char>* strings) const
{
	if (index >= fSections.size() || fSections[index].type != SHT_STRTAB)
		return false;
	if (!_ReadSection(fSections[index], strings))
		return false;
	// Every name read from it ends inside it.
	strings->push_back('\0');
	return true;
}

status_t ElfFile::GetNeeded(std::vector<std::string>* needed) const
{
	if (!fFD.IsValid() || needed == NULL)
		return B_NO_INIT;
	needed->clear();
	for (const Section& section : fSections) {
		if (section.type != SHT_DYNAMIC)
			continue;
		std::vector<char> table;
		std::vector<char> strings;
		// A damaged table is an error here, where FindFunctions() passes over it to the next.
		if (!_ReadSection(section, &table) || !_Strings(section.link, &strings))
			return B_NOT_AN_EXECUTABLE;
		size_t entries = table.size() / sizeof(Elf64_Dyn);
		for (size_t i = 0; i < entries; i++) {
			Elf64_Dyn entry;
			memcpy(&entry, table.data() + i * sizeof(Elf64_Dyn), sizeof(entry));
			if (entry.d_tag == DT_NULL)
				break;
			// The bound counts the added NUL: with a string table of 10 bytes, offset 10 gives an
			// empty name and 11 is skipped.
			if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.size())
				needed->push_back(strings.data() + entry.d_un.d_val);
		}
		return B_OK;
	}
	// No dynamic section, as in a static program: an empty list, not an error.
	return B_OK;
}

status_t ElfFile::FindFunctions(const char* prefix, std::vector<ElfSymbol>* symbols) const
{
	if (!fFD.IsValid() || prefix == NULL || symbols == NULL)
		return B_NO_INIT;
	symbols->clear();
	size_t prefixLength = strlen(prefix);
	for (const Section& section : fSections) {
		if (section.type != SHT_DYNSYM && section.type != SHT_SYMTAB)
			continue;
		std::vector<char> table;
		std::vector<char> strings;
		if (!_ReadSection(section, &table) || !_Strings(section.link, &strings))
			continue;
		bool dynamic = section.type == SHT_DYNSYM;
		size_t entries = table.size() / sizeof(Elf64_Sym);
		for (size_t i = 0; i < entries; i++) {
			Elf64_Sym symbol;
			memcpy(&symbol, table.data() + i * sizeof(Elf64_Sym), sizeof(symbol));
			// An undefined symbol is one the file imports from elsewhere.
			if (symbol.st_name >= strings.size() || symbol.st_shndx == SHN_UNDEF ||
				ELF64_ST_TYPE(symbol.st_info) != STT_FUNC)
				continue;
			const char* name = strings.data() + symbol.st_name;
			if (strncmp(name, prefix, prefixLength) != 0)
				continue;
			unsigned char binding = ELF64_ST_BIND(symbol.st_info);
			unsigned char visibility = ELF64_ST_VISIBILITY(symbol.st_other);
			// A function seen just in the full table stays unexported, whatever its binding.
			bool exported = dynamic && (binding == STB_GLOBAL || binding == STB_WEAK) &&
				(visibility == STV_DEFAULT || visibility == STV_PROTECTED);
			bool known = false;
			// A name in both tables is listed once, and is exported if either entry says so.
			for (ElfSymbol& seen : *symbols) {
				if (seen.name == name) {
					seen.exported = seen.exported || exported;
					known = true;
				}
			}
			if (!known)
				symbols->push_back({name, exported});
		}
	}
	return B_OK;
}

} // namespace BPrivate
