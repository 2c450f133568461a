/*
 * Turns an archive into a live object, loading the library of the application that made it when
 * the class is not in this process yet. _Instantiate looks for the class first, then has
 * LoadLibraryFor find the executable, read the library's name from its resources and load that
 * file from the executable's real folder. The images loaded are kept in sLoaded under sLoadedLock.
 * Signature and file name are checked before use, and the class is checked against the wanted kind
 * before construction.
 */
#include "app/ReplicantLoader.h"

#include <Archivable.h>
#include <Errors.h>
#include <Message.h>
#include <Resources.h>
#include <image.h>

#include "app/Registry.h"
#include "kernel/ImageList.h"
#include "support/ClassInfo.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace BPrivate {

namespace {

const type_code kLibraryType = B_STRING_TYPE;
const char* const kLibraryName = "be:replicant_library";
constexpr size_t kMaxSignatureLength = 255;

// Guards sLoaded and is held through the whole of LoadLibraryFor, so two threads asking for one
// signature cannot both load its library.
std::mutex sLoadedLock;
// Signature to the image loaded for it; an application's library is loaded
// once however many replicants it made.
std::map<std::string, image_id> sLoaded;

std::string folder_of(const std::string& path)
{
	// "/apps/demo/run" gives "/apps/demo"; a path without a slash, such as the empty one real_path
	// returns on failure, gives an empty string.
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string real_path(const std::string& path)
{
	char resolved[PATH_MAX];
	return realpath(path.c_str(), resolved) != NULL ? std::string(resolved) : std::string();
}

// A MIME type of an application, and nothing that reads as a path.
bool is_valid_signature(const char* signature)
{
	if (signature == NULL || strncasecmp(signature, "application/", 12) != 0)
		return false;
	// Looks at 256 bytes at most, enough to tell that a signature is too long. The prefix takes
	// 12, so a length of 12 means that no name follows it.
	size_t length = strnlen(signature, kMaxSignatureLength + 1);
	if (length <= 12 || length > kMaxSignatureLength)
		return false;
	if (strchr(signature + 12, '/') != NULL || strstr(signature, "..") != NULL)
		return false;
	for (size_t i = 0; i < length; i++) {
		unsigned char c = signature[i];
		if (c <= ' ' || c >= 0x7f)
			return false;
	}
	return true;
}

} // namespace

bool ReplicantLoader::IsPlainFileName(const char* name)
{
	if (name == NULL || name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
		return false;
	// Two dots are refused anywhere in the name, so "lib..so" fails although it holds no slash.
	if (strchr(name, '/') != NULL || strstr(name, "..") != NULL)
		return false;
	for (const char* c = name; *c != '\0'; c++) {
		if (static_cast<unsigned char>(*c) < ' ')
			return false;
	}
	return strlen(name) < NAME_MAX;
}

status_t ReplicantLoader::FindApplication(const char* signature, std::string* executable)
{
	if (!is_valid_signature(signature) || executable == NULL)
		return B_BAD_VALUE;
	std::vector<AppRegistration> running;
	if (Registry::GetRunning(&running, signature) == B_OK) {
		for (const AppRegistration& registration : running) {
			// A registration holds what the application said of itself; its executable counts only
			// if its resources carry the signature too.
			if (Registry::CarriesSignature(registration.executable, signature)) {
				*executable = registration.executable;
				return B_OK;
			}
		}
	}
	return Registry::FindExecutable(signature, executable);
}

status_t ReplicantLoader::LoadLibraryFor(const char* signature)
{
	if (!is_valid_signature(signature))
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> guard(sLoadedLock);
	// The library may have been unloaded since, on another team's request.
	auto loaded = sLoaded.find(signature);
	if (loaded != sLoaded.end()) {
		// An image that is no longer known as an add-on is dropped from the map and loaded afresh
		// below.
		if (ImageList::Default().AddOnHandle(loaded->second) != NULL)
			return B_OK;
		sLoaded.erase(loaded);
	}

	std::string executable;
	status_t status = FindApplication(signature, &executable);
	if (status != B_OK)
		return status;
	// Links are resolved first, so the library is looked for beside the real executable and not
	// beside a link to it.
	std::string folder = folder_of(real_path(executable));
	if (folder.empty())
		return B_LAUNCH_FAILED_APP_NOT_FOUND;

	BResources resources(executable.c_str());
	if (resources.InitCheck() != B_OK)
		return B_MISSING_LIBRARY;
	size_t size = 0;
	const void* data = resources.LoadResource(kLibraryType, kLibraryName, &size);
	if (data == NULL || size == 0)
		return B_MISSING_LIBRARY;
	// The resource need not end in a null byte: the name stops at the first one or at the
	// resource's size.
	std::string name(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
	if (!IsPlainFileName(name.c_str()))
		return B_MISSING_LIBRARY;

	// The library must really be in that folder, not reached through a link
	// that leads elsewhere.
	std::string path = real_path(folder + "/" + name);
	struct stat info;
	// Both folders are resolved, so comparing the strings is enough. With the folder "/apps/demo",
	// a link there to "/usr/lib/x.so" resolves to the folder "/usr/lib" and is refused.
	if (path.empty() || folder_of(path) != folder || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
		return B_MISSING_LIBRARY;
	image_id image = load_add_on(path.c_str());
	if (image < 0)
		return B_MISSING_LIBRARY;
	sLoaded[signature] = image;
	return B_OK;
}

status_t ReplicantLoader::_Instantiate(BMessage* archive, const std::type_info& kind, BArchivable** object)
{
	if (archive == NULL)
		return B_BAD_VALUE;
	*object = NULL;
	if (find_instantiation_func(archive) == NULL) {
		const char* signature = NULL;
		if (archive->FindString("add_on", &signature) != B_OK)
			return B_NAME_NOT_FOUND;
		status_t status = LoadLibraryFor(signature);
		if (status != B_OK)
			return status;
		// A library can load well and still not bring the class, so the lookup is repeated.
		if (find_instantiation_func(archive) == NULL)
			return B_NAME_NOT_FOUND;
	}
	// A window, a looper or an alert would open or start something as it is
	// made: the class is checked for the kind asked before anything is
	// constructed.
	const char* className;
	// Class names without an instantiation function are passed over; the first that has one
	// decides, and later names are not looked at.
	for (int32 i = 0; archive->FindString("class", i, &className) == B_OK; i++) {
		if (find_instantiation_func(className) == NULL)
			continue;
		if (!class_derives_from(className, kind))
			return B_BAD_TYPE;
		break;
	}
	*object = instantiate_object(archive);
	return *object != NULL ? B_OK : B_ERROR;
}

} // namespace BPrivate
