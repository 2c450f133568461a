/*
 * Finds the executable that carries an application's signature, and reads the signature and launch
 * flags out of an executable's resources. A search goes through its places in a fixed order and
 * takes the first file whose own resources confirm the signature, so neither a hint nor a folder
 * is believed by itself. The description and the stamp name the same places as the search, so a
 * place added to one belongs in the others too. Nothing is remembered between calls: every call
 * looks at the disk again.
 */
#include "app/ExecutableSearch.h"

#include <AppDefs.h>
#include <Errors.h>
#include <Resources.h>
#include <Roster.h>

#include "app/LaunchHints.h"
#include "ipc/RuntimeFolder.h"
#include "kernel/ImageList.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace BPrivate {

namespace {

const char kSignatureName[] = "BEOS:APP_SIG";
const char kLaunchFlagsName[] = "BEOS:APP_FLAGS";
const type_code kSignatureType = B_MIME_STRING_TYPE;
const type_code kLaunchFlagsType = 'APPF';
const int32 kResourceID = 1;

// A folder can have its execute bit set too, so the regular file test is needed beside access().
// stat() follows links, so a link to an executable counts.
bool is_executable_file(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The cheap file test comes first, so resources are opened only for files that could be started.
// Signatures compare without regard to case.
bool carries_signature(const std::string& path, const char* signature)
{
	std::string found;
	return is_executable_file(path) && ExecutableSearch::ReadSignature(path.c_str(), &found) == B_OK &&
		strcasecmp(found.c_str(), signature) == 0;
}

bool find_in_folder(const std::string& folder, const char* signature, std::string* path)
{
	DIR* dir = opendir(folder.c_str());
	if (dir == NULL)
		return false;
	std::vector<std::string> names;
	while (dirent* entry = readdir(dir)) {
		// Leaves out "." and ".." along with hidden files.
		if (entry->d_name[0] != '.')
			names.push_back(entry->d_name);
	}
	closedir(dir);
	// Sorted, so the same folder always gives the same answer.
	std::sort(names.begin(), names.end());
	for (const std::string& name : names) {
		std::string candidate = folder + "/" + name;
		if (carries_signature(candidate, signature)) {
			*path = candidate;
			return true;
		}
	}
	return false;
}

// For "/opt/demo/bin/app" this is "/opt/demo/bin". A path without a slash gives "", which Find()
// skips.
std::string own_folder()
{
	std::string path = own_executable();
	size_t slash = path.rfind('/');
	return slash != std::string::npos ? path.substr(0, slash) : std::string();
}

} // namespace

status_t ExecutableSearch::ReadSignature(const char* executable, std::string* signature)
{
	if (executable == NULL || signature == NULL)
		return B_BAD_VALUE;
	BResources resources(executable);
	if (resources.InitCheck() != B_OK)
		return resources.InitCheck();
	size_t size = 0;
	const void* data = resources.LoadResource(kSignatureType, kSignatureName, &size);
	// The name is tried first, then the resource ID, for a signature stored under another name.
	if (data == NULL)
		data = resources.LoadResource(kSignatureType, kResourceID, &size);
	if (data == NULL || size == 0)
		return B_NAME_NOT_FOUND;
	const char* text = static_cast<const char*>(data);
	// The stored text may lack its closing NUL, so the length stops at the first NUL or at the end
	// of the resource, whichever comes first.
	signature->assign(text, strnlen(text, size));
	return B_OK;
}

uint32 ExecutableSearch::ReadLaunchFlags(const char* executable)
{
	if (executable == NULL)
		return B_MULTIPLE_LAUNCH;
	BResources resources(executable);
	if (resources.InitCheck() != B_OK)
		return B_MULTIPLE_LAUNCH;
	size_t size = 0;
	const void* data = resources.LoadResource(kLaunchFlagsType, kLaunchFlagsName, &size);
	if (data == NULL)
		data = resources.LoadResource(kLaunchFlagsType, kResourceID, &size);
	if (data == NULL || size < sizeof(int32))
		return B_MULTIPLE_LAUNCH;
	// Copied rather than read through a cast, since resource data need not be aligned for an
	// int32.
	int32 flags;
	memcpy(&flags, data, sizeof(flags));
	return static_cast<uint32>(flags);
}

status_t ExecutableSearch::Find(const char* signature, std::string* path)
{
	std::vector<std::string> seen;
	// Each folder once, and only absolute ones: what a relative one means
	// depends on where the caller happens to be.
	auto search = [&](const std::string& folder) {
		if (folder.empty() || folder[0] != '/')
			return false;
		char resolved[PATH_MAX];
		// Links and different spellings of one folder resolve to the same key. The search itself
		// uses the folder as given, so the path found keeps that spelling.
		std::string key = realpath(folder.c_str(), resolved) != NULL ? resolved : folder;
		if (std::find(seen.begin(), seen.end(), key) != seen.end())
			return false;
		seen.push_back(key);
		return find_in_folder(folder, signature, path);
	};

	// An application's companions beside it come first: an installed one
	// must not start a build tree's copy whose hint happens to be the
	// latest, nor the other way round.
	if (search(own_folder()))
		return B_OK;
	std::string hint;
	// A hint can be stale: if its file is gone or now carries another signature, the search goes
	// on.
	if (LaunchHints::Find(signature, &hint) == B_OK && carries_signature(hint, signature)) {
		*path = hint;
		return B_OK;
	}
	if (search(REPLICANTS_INSTALL_BINDIR))
		return B_OK;
	if (const char* variable = getenv("PATH")) {
		std::string list = variable;
		size_t start = 0;
		// With "/a:/b" (size 5) the parts are 0 to 2 and 3 to 5, then start is 6 and the loop
		// ends. Empty parts are skipped by search().
		while (start <= list.size()) {
			size_t end = list.find(':', start);
			if (end == std::string::npos)
				end = list.size();
			if (search(list.substr(start, end - start)))
				return B_OK;
			start = end + 1;
		}
	}
	return B_LAUNCH_FAILED_APP_NOT_FOUND;
}

std::string ExecutableSearch::SearchedPlaces()
{
	std::string places = "the running programs";
	std::string own = own_folder();
	if (!own.empty())
		places += ", " + own;
	return places + ", the launch hints, " REPLICANTS_INSTALL_BINDIR " and the folders of PATH";
}

std::string ExecutableSearch::SearchStamp()
{
	std::string stamp;
	auto add = [&stamp](const std::string& path) {
		struct stat info;
		stamp += path;
		if (!path.empty() && stat(path.c_str(), &info) == 0)
			stamp += "@" + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
		stamp += '\n';
	};
	add(own_folder());
	add(LaunchHints::Path());
	add(RuntimeFolder::Path());
	add(REPLICANTS_INSTALL_BINDIR);
	const char* variable = getenv("PATH");
	std::string list = variable != NULL ? variable : "";
	size_t start = 0;
	while (start <= list.size()) {
		size_t end = list.find(':', start);
		if (end == std::string::npos)
			end = list.size();
		add(list.substr(start, end - start));
		start = end + 1;
	}
	return stamp;
}

bool ExecutableSearch::CarriesSignature(const std::string& path, const char* signature)
{
	return carries_signature(path, signature);
}

} // namespace BPrivate
