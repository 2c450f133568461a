/*
 * Keeps a path as text, with a status that says whether the text counts. A clean path is stored
 * without a look at the disk; one that needs cleaning, or for which the caller asks it, goes
 * through BEntry. Flattening writes an entry_ref in place of the text, so it can fail for a path
 * that is set.
 */
#include <Path.h>

#include <Entry.h>
#include <TypeConstants.h>

#include <cstring>

namespace {

// Whether a path cannot be taken as it is: relative, or holding ".", "..",
// an empty component or a trailing slash.
bool must_normalize(const std::string& path)
{
	if (path.empty() || path[0] != '/')
		return true;
	if (path == "/")
		return false;
	// The size test comes first because path.size() - length would wrap around for a path shorter
	// than the tail.
	auto endsWith = [&](const char* tail) {
		size_t length = strlen(tail);
		return path.size() >= length && path.compare(path.size() - length, length, tail) == 0;
	};
	// A ".." in the middle shows as "/../", as in "/a/../b", but at the end of "/a/.." no slash
	// follows, hence the tail tests. A name such as "/a/..b" matches neither.
	return path.back() == '/' || path.find("//") != std::string::npos || path.find("/./") != std::string::npos ||
		path.find("/../") != std::string::npos || endsWith("/.") || endsWith("/..");
}

} // namespace

BPath::BPath() : fStatus(B_NO_INIT)
{}

BPath::BPath(const BPath& path) : BFlattenable(), fName(path.fName), fStatus(path.fStatus)
{}

BPath::BPath(const entry_ref* ref) : fStatus(B_NO_INIT)
{
	SetTo(ref);
}

BPath::BPath(const BEntry* entry) : fStatus(B_NO_INIT)
{
	SetTo(entry);
}

BPath::BPath(const char* dir, const char* leaf, bool normalize) : fStatus(B_NO_INIT)
{
	SetTo(dir, leaf, normalize);
}

BPath::~BPath()
{}

status_t BPath::InitCheck() const
{
	return fStatus;
}

status_t BPath::_Fail(status_t status)
{
	fName.clear();
	return fStatus = status;
}

status_t BPath::SetTo(const entry_ref* ref)
{
	if (ref == NULL)
		return _Fail(B_BAD_VALUE);
	std::string path = BPrivate::ref_path(*ref);
	if (path.empty())
		return _Fail(B_BAD_VALUE);
	return SetTo(path.c_str());
}

status_t BPath::SetTo(const BEntry* entry)
{
	if (entry == NULL)
		return _Fail(B_BAD_VALUE);
	status_t status = entry->GetPath(this);
	if (status != B_OK)
		return _Fail(status);
	return B_OK;
}

// Adds a slash only where path lacks one: "/a" and "b" give "/a/b", "/" and "b" give "/b". An
// absolute leaf is refused, and an empty one is the same as none.
status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	if (path == NULL || path[0] == '\0')
		return _Fail(B_BAD_VALUE);
	if (leaf != NULL && leaf[0] == '/')
		return _Fail(B_BAD_VALUE);

	// Copied before fName changes, so path may point into this object's own text.
	std::string joined = path;
	if (leaf != NULL && leaf[0] != '\0') {
		if (joined.back() != '/')
			joined += '/';
		joined += leaf;
	}

	if (normalize || must_normalize(joined)) {
		// An entry resolves the folder and follows links; its path is clean.
		BEntry entry;
		status_t status = entry.SetTo(joined.c_str(), true);
		if (status != B_OK)
			return _Fail(status);
		return entry.GetPath(this);
	}

	fName = joined;
	return fStatus = B_OK;
}

void BPath::Unset()
{
	fName.clear();
	fStatus = B_NO_INIT;
}

// An unset object or a NULL path leaves everything as it was, but a failure inside SetTo() clears
// the path that was there.
status_t BPath::Append(const char* path, bool normalize)
{
	if (fStatus != B_OK)
		return B_BAD_VALUE;
	if (path == NULL)
		return B_BAD_VALUE;
	std::string base = fName;
	return SetTo(base.c_str(), path, normalize);
}

const char* BPath::Path() const
{
	return fStatus == B_OK ? fName.c_str() : NULL;
}

const char* BPath::Leaf() const
{
	if (fStatus != B_OK)
		return NULL;
	// For "/a/b" the last slash is at 2, so the leaf starts at 3; for "/" it is the empty string.
	// The pointer goes into fName and is good only until the path changes.
	return fName.c_str() + fName.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* path) const
{
	if (path == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	if (fName == "/")
		return B_ENTRY_NOT_FOUND;
	// "/a/b" is cut at 2 to "/a"; "/a" has its slash at 0 and would be cut to nothing, so the root
	// is named outright.
	size_t slash = fName.rfind('/');
	std::string parent = slash == 0 ? "/" : fName.substr(0, slash);
	return path->SetTo(parent.c_str());
}

bool BPath::IsAbsolute() const
{
	return fStatus == B_OK && fName[0] == '/';
}

bool BPath::operator==(const BPath& item) const
{
	return *this == item.Path();
}

bool BPath::operator==(const char* path) const
{
	const char* mine = Path();
	// Two unset paths are equal, and an unset one equals NULL.
	if (mine == NULL || path == NULL)
		return mine == path;
	return strcmp(mine, path) == 0;
}

bool BPath::operator!=(const BPath& item) const
{
	return !(*this == item);
}

bool BPath::operator!=(const char* path) const
{
	return !(*this == path);
}

BPath& BPath::operator=(const BPath& item)
{
	fName = item.fName;
	fStatus = item.fStatus;
	return *this;
}

BPath& BPath::operator=(const char* path)
{
	if (path == NULL)
		Unset();
	else
		SetTo(path);
	return *this;
}

bool BPath::IsFixedSize() const
{
	return false;
}

type_code BPath::TypeCode() const
{
	return B_REF_TYPE;
}

// May return an error status in place of a size, so test the result before allocating.
ssize_t BPath::FlattenedSize() const
{
	entry_ref ref;
	if (fStatus == B_OK) {
		status_t status = get_ref_for_path(fName.c_str(), &ref);
		if (status != B_OK)
			return status;
	}
	return BPrivate::flattened_ref_size(ref);
}

status_t BPath::Flatten(void* buffer, ssize_t size) const
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	// An unset path flattens as an empty ref.
	entry_ref ref;
	if (fStatus == B_OK) {
		status_t status = get_ref_for_path(fName.c_str(), &ref);
		if (status != B_OK)
			return status;
	}
	return BPrivate::flatten_ref(ref, buffer, size);
}

bool BPath::AllowsTypeCode(type_code code) const
{
	return code == B_REF_TYPE;
}

status_t BPath::Unflatten(type_code code, const void* buffer, ssize_t size)
{
	if (code != B_REF_TYPE || buffer == NULL)
		return B_BAD_VALUE;
	entry_ref ref;
	status_t status = BPrivate::unflatten_ref(&ref, buffer, size);
	if (status != B_OK)
		return status;
	// The counterpart of flattening an unset path: an empty ref restores that state and counts as
	// success.
	if (BPrivate::ref_path(ref).empty()) {
		Unset();
		return B_OK;
	}
	return SetTo(&ref);
}

// Room for a later minor version.
void BPath::_ReservedPath1()
{}
void BPath::_ReservedPath2()
{}
void BPath::_ReservedPath3()
{}
