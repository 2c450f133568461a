#pragma once

#include <Archivable.h>
#include <SupportDefs.h>
#include <image.h>

#include <string>
#include <typeinfo>

class BMessage;

namespace BPrivate {

// Brings a replicant to life from its archive. The archive names in
// "add_on" the signature of the application that made it; that
// application's resources name its replicant library ('CSTR'
// "be:replicant_library", a plain file name), which is loaded from the
// application's own folder only. Nothing in the archive is ever used as a
// path. The class is looked for first in that library, so two programs'
// classes of the same name each make their own, then in the code already
// loaded; an archive without "add_on" is made from the code already loaded.
// A library that needs another major version of the platform's library is
// never loaded. The application kit's archiving loads the library here; the
// kind of object a replicant must be (a view) is the caller's, in the
// interface kit.
class ReplicantLoader {
public:
	// B_OK with *object set, or the reason there is none, with its words in
	// *reason: B_BAD_VALUE for an archive that names no class or a bad
	// "add_on", B_LAUNCH_FAILED_APP_NOT_FOUND, B_MISSING_LIBRARY for a
	// program that names no library or one not in its folder,
	// B_NOT_ALLOWED for a program or library others may change (its own
	// mode, its owner, or a folder on its path everyone may write),
	// B_MISMATCHED_VALUES for a library of another platform version, the
	// loader's status for one it refused, B_NAME_NOT_FOUND for a class found
	// nowhere, B_BAD_TYPE when the class is no Kind, B_ERROR when its
	// Instantiate made nothing.
	template <class Kind>
	static status_t Instantiate(BMessage* archive, Kind** object, std::string* reason = NULL);

	// The Instantiate that makes the archive's class, looked for as a
	// replicant's is; *image is the add-on it lies in, or -1, and *className
	// the archive's class it makes.
	static instantiation_func FindInstantiation(BMessage* archive, image_id* image, std::string* reason = NULL,
		status_t* status = NULL, const char** className = NULL);

	// The replicant library of the application with that signature, found
	// and checked as it is before it is loaded, but not loaded.
	static status_t FindLibrary(const char* signature, std::string* library, std::string* reason = NULL);
	// Loads the replicant library of the application with that signature,
	// once per process.
	static status_t LoadLibraryFor(const char* signature, image_id* image = NULL, std::string* reason = NULL);

	// The executable of the application with that signature: a running
	// instance's, or one found as Launch finds it (this executable's folder
	// first).
	static status_t FindApplication(const char* signature, std::string* executable);

	// A file name that names a file in a folder and nothing else.
	static bool IsPlainFileName(const char* name);

private:
	static status_t _Instantiate(
		BMessage* archive, const std::type_info& kind, BArchivable** object, std::string* reason);
};

// While an add-on's code makes its objects, the classes of the archives it
// instantiates (its children's) are looked for first in that add-on.
class PreferredImage {
public:
	explicit PreferredImage(image_id image);
	~PreferredImage();

	// -1 when no add-on is preferred on this thread.
	static image_id Current();

private:
	PreferredImage(const PreferredImage&) = delete;
	PreferredImage& operator=(const PreferredImage&) = delete;

	image_id fPrevious;
};

template <class Kind>
status_t ReplicantLoader::Instantiate(BMessage* archive, Kind** object, std::string* reason)
{
	if (object == NULL)
		return B_BAD_VALUE;
	*object = NULL;
	BArchivable* made;
	status_t status = _Instantiate(archive, typeid(Kind), &made, reason);
	if (status != B_OK)
		return status;
	*object = dynamic_cast<Kind*>(made);
	if (*object == NULL) {
		delete made;
		if (reason != NULL)
			*reason = "what its archive makes is of another kind";
		return B_BAD_TYPE;
	}
	return B_OK;
}

} // namespace BPrivate
