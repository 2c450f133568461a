#include "app/ReplicantLoader.h"

#include <Archivable.h>
#include <Errors.h>
#include <Message.h>
#include <Resources.h>
#include <image.h>

#include "app/ExecutableSearch.h"
#include "app/Registry.h"
#include "kernel/ElfFile.h"
#include "kernel/ImageList.h"
#include "support/ClassInfo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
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
// What the platform's library is called, without its major version.
const char* const kPlatformLibrary = "libreplicants.so.";

// Guards sLoaded and is held through the whole of LoadLibraryFor, so two threads asking for one
// signature cannot both load its library.
std::mutex sLoadedLock;
// Signature to the image loaded for it; an application's library is loaded
// once however many replicants it made.
std::map<std::string, image_id> sLoaded;

thread_local image_id sPreferredImage = -1;

// Signatures no program had, with where the search looked as it was then:
// thousands of zombies of a program nobody has search once.
std::mutex sNotFoundLock;
std::map<std::string, std::string> sNotFound;

// Why a library has no Instantiate for a class, by library and class: read
// from its symbol tables once.
std::mutex sWhyLock;
std::map<std::pair<image_id, std::string>, std::string> sWhyNotFound;

std::string folder_of(const std::string& path)
{
	// "/apps/demo/run" gives "/apps/demo"; a path without a slash, such as the empty one real_path
	// returns on failure, gives an empty string.
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string file_of(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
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

void set_reason(std::string* reason, const std::string& text)
{
	if (reason != NULL)
		*reason = text;
}

// A name from an archive, fit to be said: printable and not too long.
std::string printable(const char* text)
{
	std::string out;
	for (const char* c = text; c != NULL && *c != '\0' && out.size() < 200; c++)
		out += static_cast<unsigned char>(*c) < ' ' ? '?' : *c;
	return out;
}

std::string mangled_prefix(const char* className)
{
	std::string parts;
	bool nested;
	if (!mangle_class_name(className, &parts, &nested))
		return std::string();
	return "_ZN" + parts + "11Instantiate";
}

std::string demangled(const std::string& symbol)
{
	int status = 0;
	char* name = abi::__cxa_demangle(symbol.c_str(), NULL, NULL, &status);
	if (name == NULL)
		return symbol;
	std::string result = name;
	free(name);
	return result;
}

// Why the library at path has no Instantiate the platform can call for the
// class, read from its symbol tables.
std::string why_not_found(const std::string& path, const char* className)
{
	std::string wanted = std::string(className) + "::Instantiate(BMessage*)";
	std::string head = file_of(path) + " has no " + wanted + " the platform can find";
	std::string prefix = mangled_prefix(className);
	ElfFile file;
	std::vector<ElfSymbol> symbols;
	if (prefix.empty() || file.SetTo(path.c_str()) != B_OK || file.FindFunctions(prefix.c_str(), &symbols) != B_OK)
		return head;
	std::string exact = prefix + "EP8BMessage";
	for (const ElfSymbol& symbol : symbols) {
		if (symbol.name == exact && !symbol.exported)
			return head + ": it is defined but not exported (build it with default visibility)";
	}
	for (const ElfSymbol& symbol : symbols) {
		if (symbol.name != exact)
			return head + ": it defines " + demangled(symbol.name) + ", which must take BMessage* instead";
	}
	return head + ": it is missing, or defined inside the class, where it is never emitted, or not exported";
}

// The soname of another major version of the platform's library that the
// file needs, or "".
std::string other_platform_version(const std::string& path)
{
	ElfFile file;
	std::vector<std::string> needed;
	if (file.SetTo(path.c_str()) != B_OK || file.GetNeeded(&needed) != B_OK)
		return std::string();
	size_t prefixLength = strlen(kPlatformLibrary);
	for (const std::string& name : needed) {
		if (name.compare(0, prefixLength, kPlatformLibrary) != 0)
			continue;
		std::string major = name.substr(prefixLength, name.find('.', prefixLength) - prefixLength);
		if (!major.empty() && std::all_of(major.begin(), major.end(), ::isdigit) &&
			major != std::to_string(REPLICANTS_VERSION_MAJOR))
			return name;
	}
	return std::string();
}

// Why the file is none to run code from, or "": it must be the user's own or
// root's, writable by nobody else, and in folders nobody else may write,
// but for a sticky one (as /tmp is) that holds a file of the user's own.
std::string untrusted(const std::string& what, const std::string& path)
{
	struct stat info;
	if (path.empty() || stat(path.c_str(), &info) != 0)
		return std::string();
	uid_t user = geteuid();
	if (info.st_uid != user && info.st_uid != 0)
		return what + path + " belongs to another user";
	if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
		return what + path + " may be changed by others: its group or everyone may write it";
	for (std::string folder = folder_of(path);; folder = folder_of(folder)) {
		if (folder.empty())
			folder = "/";
		struct stat place;
		if (stat(folder.c_str(), &place) == 0 && (place.st_mode & S_IWOTH) != 0 &&
			!((place.st_mode & S_ISVTX) != 0 && info.st_uid == user))
			return what + path + " lies in " + folder + ", which everyone may write";
		if (folder == "/")
			break;
	}
	return std::string();
}

// The library path behind an add-on, for what is said of it.
std::string add_on_path(image_id image)
{
	image_info info;
	return get_image_info(image, &info) == B_OK ? std::string(info.name) : std::string();
}

} // namespace

PreferredImage::PreferredImage(image_id image) : fPrevious(sPreferredImage)
{
	sPreferredImage = image;
}

PreferredImage::~PreferredImage()
{
	sPreferredImage = fPrevious;
}

image_id PreferredImage::Current()
{
	return sPreferredImage;
}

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
			if (ExecutableSearch::CarriesSignature(registration.executable, signature)) {
				*executable = registration.executable;
				return B_OK;
			}
		}
	}
	return ExecutableSearch::Find(signature, executable);
}

status_t ReplicantLoader::FindLibrary(const char* signature, std::string* library, std::string* reason)
{
	if (!is_valid_signature(signature)) {
		set_reason(reason, "its program's signature \"" + printable(signature) + "\" is no application signature");
		return B_BAD_VALUE;
	}
	std::string stamp = ExecutableSearch::SearchStamp();
	std::string notFound = std::string("no program has the signature ") + signature + " (looked at " +
		ExecutableSearch::SearchedPlaces() + ")";
	{
		std::lock_guard<std::mutex> guard(sNotFoundLock);
		auto found = sNotFound.find(signature);
		if (found != sNotFound.end() && found->second == stamp) {
			set_reason(reason, notFound);
			return B_LAUNCH_FAILED_APP_NOT_FOUND;
		}
	}
	std::string executable;
	status_t status = FindApplication(signature, &executable);
	std::string folder = status == B_OK ? folder_of(real_path(executable)) : std::string();
	if (folder.empty()) {
		std::lock_guard<std::mutex> guard(sNotFoundLock);
		sNotFound[signature] = stamp;
		set_reason(reason, notFound);
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	}

	std::string program = executable + " (" + signature + ")";
	// Code is loaded only from files nobody else may change, and what names
	// it is read only from such a program.
	std::string why = untrusted("the program ", real_path(executable));
	if (!why.empty()) {
		set_reason(reason, why);
		return B_NOT_ALLOWED;
	}
	BResources resources(executable.c_str());
	size_t size = 0;
	const void* data = resources.InitCheck() == B_OK ? resources.LoadResource(kLibraryType, kLibraryName, &size) : NULL;
	if (data == NULL || size == 0) {
		set_reason(reason,
			"the program " + program + " names no replicant library (no \"" + kLibraryName + "\" among its resources)");
		return B_MISSING_LIBRARY;
	}
	std::string name(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
	if (!IsPlainFileName(name.c_str())) {
		set_reason(reason,
			"the program " + program + " names its replicant library \"" + printable(name.c_str()) +
				"\", which is no plain file name");
		return B_MISSING_LIBRARY;
	}

	// The library must really be in that folder, not reached through a link
	// that leads elsewhere.
	std::string path = real_path(folder + "/" + name);
	struct stat info;
	if (path.empty() || folder_of(path) != folder || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
		set_reason(reason, "the replicant library " + name + " of the program " + program + " is not in " + folder);
		return B_MISSING_LIBRARY;
	}
	*library = path;
	why = untrusted("the replicant library ", path);
	if (!why.empty()) {
		set_reason(reason, why);
		return B_NOT_ALLOWED;
	}
	// Another version of the platform would run beside this one, each with
	// its own idea of every object: never loaded.
	std::string other = other_platform_version(path);
	if (!other.empty()) {
		set_reason(reason,
			path + " needs " + other + ", another major version of the platform than this program's " +
				kPlatformLibrary + std::to_string(REPLICANTS_VERSION_MAJOR));
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}

status_t ReplicantLoader::LoadLibraryFor(const char* signature, image_id* loadedImage, std::string* reason)
{
	if (loadedImage != NULL)
		*loadedImage = -1;
	if (signature == NULL)
		return FindLibrary(signature, NULL, reason);
	std::lock_guard<std::mutex> guard(sLoadedLock);
	// The library may have been unloaded since, on another team's request.
	auto loaded = sLoaded.find(signature);
	if (loaded != sLoaded.end()) {
		if (ImageList::Default().AddOnHandle(loaded->second) != NULL) {
			if (loadedImage != NULL)
				*loadedImage = loaded->second;
			return B_OK;
		}
		sLoaded.erase(loaded);
	}

	std::string path;
	status_t status = FindLibrary(signature, &path, reason);
	if (status != B_OK)
		return status;
	std::string error;
	image_id image = BPrivate::load_add_on(path.c_str(), &error);
	if (image < 0) {
		set_reason(reason, path + " could not be loaded: " + (error.empty() ? strerror(ENOEXEC) : error));
		return image;
	}
	sLoaded[signature] = image;
	if (loadedImage != NULL)
		*loadedImage = image;
	return B_OK;
}

instantiation_func ReplicantLoader::FindInstantiation(
	BMessage* archive, image_id* foundImage, std::string* reason, status_t* status, const char** foundClass)
{
	*foundImage = -1;
	const char* unused;
	if (foundClass == NULL)
		foundClass = &unused;
	status_t ignored;
	if (status == NULL)
		status = &ignored;
	const char* className = NULL;
	if (archive == NULL || archive->FindString("class", &className) != B_OK) {
		set_reason(reason, "the archive names no class");
		*status = B_BAD_VALUE;
		return NULL;
	}

	// The code of the program that made the archive first: another
	// library's class of the same name is not this one.
	const char* signature = NULL;
	image_id library = -1;
	std::string libraryReason;
	status_t libraryStatus = B_OK;
	if (archive->FindString("add_on", &signature) == B_OK)
		libraryStatus = LoadLibraryFor(signature, &library, &libraryReason);
	if (library >= 0) {
		for (int32 i = 0; archive->FindString("class", i, &className) == B_OK; i++) {
			std::string symbol = mangled_prefix(className) + "EP8BMessage";
			void* function = find_add_on_symbol_in(library, symbol.c_str());
			if (function != NULL) {
				*foundImage = library;
				*foundClass = className;
				*status = B_OK;
				return reinterpret_cast<instantiation_func>(function);
			}
		}
	}
	for (int32 i = 0; archive->FindString("class", i, &className) == B_OK; i++) {
		instantiation_func function = find_instantiation_func(className);
		if (function != NULL) {
			*foundImage = add_on_for_address(reinterpret_cast<const void*>(function));
			*foundClass = className;
			*status = B_OK;
			return function;
		}
	}

	archive->FindString("class", &className);
	std::string name = printable(className);
	if (signature != NULL && libraryStatus != B_OK) {
		set_reason(reason, libraryReason);
		*status = libraryStatus;
	} else if (library >= 0) {
		std::lock_guard<std::mutex> guard(sWhyLock);
		std::string& why = sWhyNotFound[{library, name}];
		if (why.empty())
			why = why_not_found(add_on_path(library), name.c_str());
		set_reason(reason, why);
		*status = B_NAME_NOT_FOUND;
	} else {
		set_reason(reason,
			"no code loaded here has " + name +
				"::Instantiate(BMessage*), and the archive names no program (\"add_on\") whose library has it");
		*status = B_NAME_NOT_FOUND;
	}
	return NULL;
}

status_t ReplicantLoader::_Instantiate(
	BMessage* archive, const std::type_info& kind, BArchivable** object, std::string* reason)
{
	*object = NULL;
	status_t status = B_OK;
	image_id image = -1;
	const char* className = NULL;
	instantiation_func function = FindInstantiation(archive, &image, reason, &status, &className);
	if (function == NULL)
		return status;
	// A window, a looper or an alert would open or start something as it is
	// made: the class is checked for the kind asked before anything is
	// constructed.
	if (!class_derives_from(className, kind, image)) {
		set_reason(reason, printable(className) + " is not a " + demangled(kind.name()));
		return B_BAD_TYPE;
	}
	BArchivable* made;
	{
		PreferredImage preferred(image);
		made = function(archive);
	}
	if (made == NULL) {
		set_reason(reason, printable(className) + "::Instantiate returned nothing");
		return B_ERROR;
	}
	// Objects made by an add-on's code keep it from being unloaded on request.
	if (image >= 0)
		note_object_from_add_on(made, image);
	*object = made;
	return B_OK;
}

} // namespace BPrivate
