#pragma once

#include <Flattenable.h>
#include <StorageDefs.h>

#include <string>

class BEntry;
struct entry_ref;

// An absolute path. Setting it does not touch the file system unless the
// path must be normalised: when asked to, or when it is relative or holds
// ".", "..", "//" or a trailing slash. Normalising resolves those and
// symbolic links; the entry itself need not exist, its folder must.
class B_EXPORT BPath : public BFlattenable {
public:
	BPath();
	BPath(const BPath& path);
	BPath(const entry_ref* ref);
	BPath(const BEntry* entry);
	BPath(const char* dir, const char* leaf = NULL, bool normalize = false);
	virtual ~BPath();

	status_t InitCheck() const;

	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const char* path, const char* leaf = NULL, bool normalize = false);
	void Unset();

	// Joins a relative path to this one; an absolute one is B_BAD_VALUE.
	status_t Append(const char* path, bool normalize = false);

	// NULL while unset.
	const char* Path() const;
	// The last component; "" for "/".
	const char* Leaf() const;
	// B_ENTRY_NOT_FOUND for "/".
	status_t GetParent(BPath* path) const;
	bool IsAbsolute() const;

	bool operator==(const BPath& item) const;
	bool operator==(const char* path) const;
	bool operator!=(const BPath& item) const;
	bool operator!=(const char* path) const;
	BPath& operator=(const BPath& item);
	BPath& operator=(const char* path);

	// A path flattens as the entry_ref of its entry (B_REF_TYPE).
	virtual bool IsFixedSize() const;
	virtual type_code TypeCode() const;
	virtual ssize_t FlattenedSize() const;
	virtual status_t Flatten(void* buffer, ssize_t size) const;
	virtual bool AllowsTypeCode(type_code code) const;
	virtual status_t Unflatten(type_code code, const void* buffer, ssize_t size);

private:
	status_t _Fail(status_t status);

	std::string fName;
	status_t fStatus;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedPath1();
	virtual void _ReservedPath2();
	virtual void _ReservedPath3();
	[[maybe_unused]] uint32 _reservedPath[4];
};
