#pragma once

#include <Archivable.h>
#include <SupportDefs.h>

#include <string>
#include <typeinfo>

class BMessage;

namespace BPrivate {

// Brings a replicant to life from its archive. The archive names in
// "add_on" the signature of the application that made it; that
// application's resources name its replicant library ('CSTR'
// "be:replicant_library", a plain file name), which is loaded from the
// application's own folder only. Nothing in the archive is ever used as a
// path. An archive without "add_on" is made from the code already loaded.
// The application kit's archiving loads the library here; the kind of
// object a replicant must be (a view) is the caller's, in the interface kit.
class ReplicantLoader {
public:
	// B_OK with *object set, or the reason there is none: B_BAD_VALUE for
	// a bad "add_on", B_LAUNCH_FAILED_APP_NOT_FOUND, B_MISSING_LIBRARY,
	// B_NAME_NOT_FOUND for a class found nowhere, B_BAD_TYPE when the
	// object made is no Kind.
	template <class Kind>
	static status_t Instantiate(BMessage* archive, Kind** object);

	// Loads the replicant library of the application with that signature,
	// once per process.
	static status_t LoadLibraryFor(const char* signature);

	// The executable of the application with that signature: a running
	// instance's, or one found as Launch finds it (this executable's folder
	// first).
	static status_t FindApplication(const char* signature, std::string* executable);

	// A file name that names a file in a folder and nothing else.
	static bool IsPlainFileName(const char* name);

private:
	static status_t _Instantiate(BMessage* archive, const std::type_info& kind, BArchivable** object);
};

template <class Kind>
status_t ReplicantLoader::Instantiate(BMessage* archive, Kind** object)
{
	if (object == NULL)
		return B_BAD_VALUE;
	*object = NULL;
	BArchivable* made;
	status_t status = _Instantiate(archive, typeid(Kind), &made);
	if (status != B_OK)
		return status;
	*object = dynamic_cast<Kind*>(made);
	if (*object == NULL) {
		delete made;
		return B_BAD_TYPE;
	}
	return B_OK;
}

} // namespace BPrivate
