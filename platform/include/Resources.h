#pragma once

#include <File.h>
#include <SupportDefs.h>

struct entry_ref;

namespace BPrivate {
struct ResourcesData;
}

// The resources of a file: an executable or shared object carrying them in
// its ".rsrc" section, or a bare resource blob as the resource compiler
// writes it. This implementation reads; it does not write resources.
class B_EXPORT BResources {
public:
	BResources();
	BResources(const BFile* file, bool clobber = false);
	BResources(const char* path, bool clobber = false);
	BResources(const entry_ref* ref, bool clobber = false);
	virtual ~BResources();

	// clobber (start an empty resource file) is B_UNSUPPORTED. A file that is
	// neither ELF nor a blob is B_BAD_VALUE; a damaged blob B_BAD_DATA. An
	// ELF file without resources has none.
	status_t SetTo(const BFile* file, bool clobber = false);
	status_t SetTo(const char* path, bool clobber = false);
	status_t SetTo(const entry_ref* ref, bool clobber = false);
	void Unset();
	status_t InitCheck() const;

	const BFile& File() const;

	// The bytes, owned by this object and valid until it is unset.
	const void* LoadResource(type_code type, int32 id, size_t* outSize);
	const void* LoadResource(type_code type, const char* name, size_t* outSize);

	// Everything is loaded by SetTo.
	status_t PreloadResourceType(type_code type = 0);

	// Copies length bytes from offset within the resource.
	status_t ReadResource(type_code type, int32 id, void* data, off_t offset, size_t length);

	bool HasResource(type_code type, int32 id);
	bool HasResource(type_code type, const char* name);

	// A resource without a name has the name "".
	bool GetResourceInfo(
		int32 byIndex, type_code* typeFound, int32* idFound, const char** nameFound, size_t* lengthFound);
	bool GetResourceInfo(type_code byType, int32 andIndex, int32* idFound, const char** nameFound, size_t* lengthFound);
	bool GetResourceInfo(type_code byType, int32 andID, const char** nameFound, size_t* lengthFound);
	bool GetResourceInfo(type_code byType, const char* andName, int32* idFound, size_t* lengthFound);
	bool GetResourceInfo(
		const void* byPointer, type_code* typeFound, int32* idFound, size_t* lengthFound, const char** nameFound);

	// A copy the caller releases with free().
	void* FindResource(type_code type, int32 id, size_t* lengthFound);
	void* FindResource(type_code type, const char* name, size_t* lengthFound);

private:
	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

	BFile fFile;
	BPrivate::ResourcesData* fData;
	status_t fStatus;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedResources1();
	virtual void _ReservedResources2();
	virtual void _ReservedResources3();
};
