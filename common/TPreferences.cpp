#include "TPreferences.h"

#include <Directory.h>
#include <File.h>
#include <FindDirectory.h>

#include "app/MessagePrivate.h"
#include "storage/StoreFile.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const uint32 kPreferencesWhat = 'pref';
const mode_t kFolderMode = 0777;

} // namespace

TPreferences::TPreferences(char* path) : TPreferences(static_cast<const char*>(path))
{}

TPreferences::TPreferences(const char* path) : BMessage(kPreferencesWhat), fStatus(B_NO_INIT)
{
	fStatus = find_directory(B_COMMON_SETTINGS_DIRECTORY, &fPath);
	if (fStatus != B_OK)
		return;
	fPath.Append(path);

	// The folder is there for the save even when the load finds nothing;
	// whether it could be made shows in the open below.
	if (fPath.GetParent(&fFolder) == B_OK)
		create_directory(fFolder.Path(), kFolderMode);
	fFolder.Unset();

	BFile file;
	fStatus = file.SetTo(fPath.Path(), B_READ_ONLY);
	if (fStatus == B_BAD_TYPE || fStatus == B_IS_A_DIRECTORY) {
		// A FIFO, a device or a folder: never read or written, and said
		// once.
		fprintf(stderr, "%s: the settings file %s is not a regular file: the defaults are used\n",
			program_invocation_short_name, fPath.Path());
		fPath.Unset();
	}
	if (fStatus != B_OK)
		return;
	fStatus = Unflatten(&file);
	// Bytes that are no settings may be someone's: they go aside whole
	// before anything is written where they were.
	off_t size = 0;
	std::string where;
	std::string aside;
	if (fStatus != B_OK && file.GetSize(&size) == B_OK && size > 0 && !(where = BPrivate::file_path(&file)).empty() &&
		BPrivate::move_aside(where, &aside) == B_OK)
		fprintf(stderr, "%s: the settings file %s holds no settings; it was moved to %s\n",
			program_invocation_short_name, where.c_str(), aside.c_str());
}

TPreferences::~TPreferences()
{
	if (fPath.Path() == NULL)
		return;
	std::vector<char> bytes;
	if (BPrivate::flatten_message(*this, &bytes) != B_OK)
		return;
	// Written beside the file and renamed over it, as a shelf's store is: a
	// program ended at any moment of the save leaves the settings it had or
	// the new ones, whole. Opened first, which makes the file where there is
	// none and follows a link to the settings, to write through it.
	BFile file(fPath.Path(), B_WRITE_ONLY | B_CREATE_FILE);
	if (file.InitCheck() != B_OK)
		return;
	// A file with no name of its own, or a folder that takes no new file,
	// leaves writing in place. No erase: the flattened form ends itself, so
	// whatever an older, longer save left after it is never read.
	std::string path = BPrivate::file_path(&file);
	if (path.empty() || BPrivate::replace_file(&file, path, 0, bytes.data(), bytes.size()) == B_PERMISSION_DENIED)
		file.WriteAt(0, bytes.data(), bytes.size());
}

status_t TPreferences::InitCheck() const
{
	return fStatus;
}

status_t TPreferences::SetRef(const char* name, const entry_ref* ref)
{
	if (HasRef(name, 0))
		return ReplaceRef(name, 0, ref);
	return AddRef(name, ref);
}

status_t TPreferences::SetData(const char* name, type_code type, const void* data, ssize_t size)
{
	if (HasData(name, type, 0))
		return ReplaceData(name, type, 0, data, size);
	return AddData(name, type, data, size, true, 1);
}

status_t TPreferences::SetFlat(const char* name, const BFlattenable* object)
{
	// HasFlat() takes the object as well as the name, because the type to look for comes from the
	// object.
	if (HasFlat(name, object))
		return ReplaceFlat(name, 0, object);
	return AddFlat(name, object, 1);
}

status_t TPreferences::SetMessage(const char* name, const BMessage* message)
{
	if (HasMessage(name, 0))
		return ReplaceMessage(name, 0, message);
	return AddMessage(name, message);
}

status_t TPreferences::SetRect(const char* name, BRect rect)
{
	if (HasRect(name, 0))
		return ReplaceRect(name, 0, rect);
	return AddRect(name, rect);
}

status_t TPreferences::SetPoint(const char* name, BPoint point)
{
	if (HasPoint(name, 0))
		return ReplacePoint(name, 0, point);
	return AddPoint(name, point);
}

status_t TPreferences::SetString(const char* name, const char* string)
{
	if (HasString(name, 0))
		return ReplaceString(name, 0, string);
	return AddString(name, string);
}

status_t TPreferences::SetDouble(const char* name, double value)
{
	if (HasDouble(name, 0))
		return ReplaceDouble(name, 0, value);
	return AddDouble(name, value);
}

status_t TPreferences::SetFloat(const char* name, float value)
{
	if (HasFloat(name, 0))
		return ReplaceFloat(name, 0, value);
	return AddFloat(name, value);
}

status_t TPreferences::SetInt64(const char* name, int64 value)
{
	if (HasInt64(name, 0))
		return ReplaceInt64(name, 0, value);
	return AddInt64(name, value);
}

status_t TPreferences::SetInt32(const char* name, int32 value)
{
	// Storing 5 and then 7 under one name leaves just 7. Adding both times would keep 5 at index
	// 0, where a plain FindInt32() would still return it.
	if (HasInt32(name, 0))
		return ReplaceInt32(name, 0, value);
	return AddInt32(name, value);
}

status_t TPreferences::SetInt16(const char* name, int16 value)
{
	// Only an int16 counts as present. A name that holds an int32 goes on to AddInt16(), whose
	// status is returned.
	if (HasInt16(name, 0))
		return ReplaceInt16(name, 0, value);
	return AddInt16(name, value);
}

status_t TPreferences::SetInt8(const char* name, int8 value)
{
	if (HasInt8(name, 0))
		return ReplaceInt8(name, 0, value);
	return AddInt8(name, value);
}

status_t TPreferences::SetBool(const char* name, bool value)
{
	if (HasBool(name, 0))
		return ReplaceBool(name, 0, value);
	return AddBool(name, value);
}
