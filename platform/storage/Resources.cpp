/*
 * Loads the resource blob of a file into memory and answers lookups from there. SetTo() tells from
 * the first bytes whether the file is an ELF program, with the blob in a section, or a blob
 * itself; it then reads the header, loads the size announced there, and lets ResourceReader check
 * the whole. LoadResource() and GetResourceInfo() hand out pointers into that memory, which end
 * with Unset(), the next SetTo() or the object, while FindResource() gives copies.
 */
#include <Resources.h>

#include <Entry.h>

#include "storage/ElfSection.h"
#include "storage/ResourceFormat.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace BPrivate {

// The reader's entries point into blob, so blob must not be resized or freed while they are in
// use.
struct ResourcesData {
	std::vector<uint8> blob;
	ResourceReader reader;
};

} // namespace BPrivate

using BPrivate::ResourceEntry;

namespace {

const char kSectionName[] = ".rsrc";

status_t read_exactly(BFile& file, off_t offset, void* buffer, size_t size)
{
	ssize_t done = file.ReadAt(offset, buffer, size);
	if (done < 0)
		return status_t(done);
	return size_t(done) == size ? B_OK : B_BAD_DATA;
}

} // namespace

// The other constructors delegate here because SetTo() begins with Unset(), which needs fData to
// exist.
BResources::BResources() : fData(new BPrivate::ResourcesData), fStatus(B_NO_INIT)
{}

BResources::BResources(const BFile* file, bool clobber) : BResources()
{
	SetTo(file, clobber);
}

BResources::BResources(const char* path, bool clobber) : BResources()
{
	SetTo(path, clobber);
}

BResources::BResources(const entry_ref* ref, bool clobber) : BResources()
{
	SetTo(ref, clobber);
}

BResources::~BResources()
{
	delete fData;
}

status_t BResources::SetTo(const BFile* file, bool clobber)
{
	Unset();
	if (file == NULL)
		return fStatus = B_BAD_VALUE;
	if (file->InitCheck() != B_OK)
		return fStatus = file->InitCheck();
	if (clobber)
		return fStatus = B_UNSUPPORTED;

	// File() hands out this copy, which has to outlast the caller's object: SetTo() for a path
	// passes a local BFile.
	fFile = *file;
	if (fFile.InitCheck() != B_OK)
		return fStatus = fFile.InitCheck();
	off_t fileSize;
	status_t status = fFile.GetSize(&fileSize);
	if (status != B_OK)
		return fStatus = status;

	// A file shorter than 16 bytes is read only as far as it goes, and the tests below are told
	// how many bytes count.
	uint8 magic[BPrivate::kResourceHeaderSize];
	size_t magicSize = size_t(min_c(fileSize, off_t(sizeof(magic))));
	status = read_exactly(fFile, 0, magic, magicSize);
	if (status != B_OK)
		return fStatus = status;

	// A plain blob starts at 0 and may take the whole file; for a program both values come from
	// the section.
	off_t offset = 0;
	size_t available = 0;
	if (BPrivate::is_elf_header(magic, magicSize)) {
		status = BPrivate::find_elf_section(&fFile, fileSize, kSectionName, &offset, &available);
		// A program that carries no resources is not a resource file: a
		// program reading its own finds out at once.
		if (status == B_NAME_NOT_FOUND)
			return fStatus = B_ENTRY_NOT_FOUND;
		if (status != B_OK)
			return fStatus = status;
	} else if (BPrivate::is_resource_blob(magic, magicSize)) {
		available = size_t(fileSize);
	} else
		return fStatus = B_BAD_VALUE;

	// The header says how much to read; nothing is allocated before that
	// size has been checked against the file.
	uint8 header[BPrivate::kResourceHeaderSize];
	if (available < sizeof(header) || read_exactly(fFile, offset, header, sizeof(header)) != B_OK)
		return fStatus = B_BAD_DATA;
	size_t blobSize;
	status = BPrivate::ResourceReader::BlobSize(header, available, &blobSize);
	if (status != B_OK)
		return fStatus = B_BAD_DATA;

	// Sized before the reader sees it, since a later resize could move the bytes its entries point
	// to.
	fData->blob.resize(blobSize);
	status = read_exactly(fFile, offset, fData->blob.data(), blobSize);
	if (status == B_OK)
		status = fData->reader.SetTo(fData->blob.data(), blobSize);
	if (status != B_OK) {
		// Unset() sets fStatus to B_NO_INIT, so the error is stored after it. B_BAD_VALUE is kept
		// for a file that is no resource file at all; a bad blob found this late is damaged data.
		Unset();
		return fStatus = status == B_BAD_VALUE ? B_BAD_DATA : status;
	}
	return fStatus = B_OK;
}

status_t BResources::SetTo(const char* path, bool clobber)
{
	if (path == NULL) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	BFile file(path, B_READ_ONLY);
	if (file.InitCheck() != B_OK) {
		Unset();
		return fStatus = file.InitCheck();
	}
	return SetTo(&file, clobber);
}

status_t BResources::SetTo(const entry_ref* ref, bool clobber)
{
	if (ref == NULL) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(BPrivate::ref_path(*ref).c_str(), clobber);
}

void BResources::Unset()
{
	// The entries go before the bytes they point to. clear() alone would keep the memory, hence
	// shrink_to_fit().
	fData->reader.Unset();
	fData->blob.clear();
	fData->blob.shrink_to_fit();
	fFile.Unset();
	fStatus = B_NO_INIT;
}

status_t BResources::InitCheck() const
{
	return fStatus;
}

const BFile& BResources::File() const
{
	return fFile;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize)
{
	const ResourceEntry* entry = fData->reader.Find(type, id);
	if (entry == NULL)
		return NULL;
	if (outSize != NULL)
		*outSize = entry->size;
	return entry->data;
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize)
{
	const ResourceEntry* entry = fData->reader.Find(type, name);
	if (entry == NULL)
		return NULL;
	if (outSize != NULL)
		*outSize = entry->size;
	return entry->data;
}

// SetTo() has already loaded the whole blob, so only its status is left to report.
status_t BResources::PreloadResourceType(type_code)
{
	return fStatus;
}

status_t BResources::ReadResource(type_code type, int32 id, void* data, off_t offset, size_t length)
{
	if (fStatus != B_OK)
		return fStatus;
	const ResourceEntry* entry = fData->reader.Find(type, id);
	if (entry == NULL)
		return B_ENTRY_NOT_FOUND;
	if (offset < 0 || (data == NULL && length > 0))
		return B_BAD_VALUE;
	// Written as a subtraction because offset + length could overflow. Of 10 bytes, offset 4 with
	// length 6 passes and length 7 does not; offset 10 with length 0 is allowed.
	if (uint64(offset) > entry->size || length > entry->size - uint64(offset))
		return B_BAD_VALUE;
	if (length > 0)
		memcpy(data, entry->data + offset, length);
	return B_OK;
}

bool BResources::HasResource(type_code type, int32 id)
{
	return fData->reader.Find(type, id) != NULL;
}

bool BResources::HasResource(type_code type, const char* name)
{
	return fData->reader.Find(type, name) != NULL;
}

bool BResources::GetResourceInfo(
	int32 byIndex, type_code* typeFound, int32* idFound, const char** nameFound, size_t* lengthFound)
{
	const ResourceEntry* entry = fData->reader.EntryAt(byIndex);
	if (entry == NULL)
		return false;
	if (typeFound != NULL)
		*typeFound = entry->type;
	if (idFound != NULL)
		*idFound = entry->id;
	if (nameFound != NULL)
		*nameFound = entry->name;
	if (lengthFound != NULL)
		*lengthFound = entry->size;
	return true;
}

bool BResources::GetResourceInfo(
	type_code byType, int32 andIndex, int32* idFound, const char** nameFound, size_t* lengthFound)
{
	if (andIndex < 0)
		return false;
	for (int32 i = 0; i < fData->reader.CountEntries(); i++) {
		const ResourceEntry* entry = fData->reader.EntryAt(i);
		// Entries of another type do not use up andIndex, as the test stops before the decrement.
		// With types A, B, B and andIndex 1 for B, the first B lowers it to 0 and the second is
		// returned.
		if (entry->type != byType || andIndex-- > 0)
			continue;
		return GetResourceInfo(i, NULL, idFound, nameFound, lengthFound);
	}
	return false;
}

// The number is an id here; the overload that also takes idFound counts positions within the type.
bool BResources::GetResourceInfo(type_code byType, int32 andID, const char** nameFound, size_t* lengthFound)
{
	const ResourceEntry* entry = fData->reader.Find(byType, andID);
	if (entry == NULL)
		return false;
	if (nameFound != NULL)
		*nameFound = entry->name;
	if (lengthFound != NULL)
		*lengthFound = entry->size;
	return true;
}

bool BResources::GetResourceInfo(type_code byType, const char* andName, int32* idFound, size_t* lengthFound)
{
	const ResourceEntry* entry = fData->reader.Find(byType, andName);
	if (entry == NULL)
		return false;
	if (idFound != NULL)
		*idFound = entry->id;
	if (lengthFound != NULL)
		*lengthFound = entry->size;
	return true;
}

bool BResources::GetResourceInfo(
	const void* byPointer, type_code* typeFound, int32* idFound, size_t* lengthFound, const char** nameFound)
{
	if (byPointer == NULL)
		return false;
	for (int32 i = 0; i < fData->reader.CountEntries(); i++) {
		const ResourceEntry* entry = fData->reader.EntryAt(i);
		// Only the start of a resource matches, as LoadResource() gave it; a copy from
		// FindResource() does not.
		if (entry->data == byPointer)
			return GetResourceInfo(i, typeFound, idFound, nameFound, lengthFound);
	}
	return false;
}

// The caller owns the copy and releases it with free(); it stays good after Unset(). NULL means
// not found or out of memory.
void* BResources::FindResource(type_code type, int32 id, size_t* lengthFound)
{
	size_t size;
	const void* data = LoadResource(type, id, &size);
	if (data == NULL)
		return NULL;
	// malloc(0) may give NULL, which would read as "not found".
	void* copy = malloc(size > 0 ? size : 1);
	if (copy == NULL)
		return NULL;
	memcpy(copy, data, size);
	if (lengthFound != NULL)
		*lengthFound = size;
	return copy;
}

void* BResources::FindResource(type_code type, const char* name, size_t* lengthFound)
{
	const ResourceEntry* entry = fData->reader.Find(type, name);
	if (entry == NULL)
		return NULL;
	// The format lets no (type, id) repeat, so the id leads back to the same entry.
	return FindResource(type, entry->id, lengthFound);
}

// Room for a later minor version.
void BResources::_ReservedResources1()
{}
void BResources::_ReservedResources2()
{}
void BResources::_ReservedResources3()
{}
