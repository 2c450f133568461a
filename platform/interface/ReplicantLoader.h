#pragma once

#include <SupportDefs.h>

#include <string>

class BMessage;
class BView;

namespace BPrivate {

// Brings a replicant's view to life from its archive. The archive names in
// "add_on" the signature of the application that made it; that
// application's resources name its replicant library ('CSTR'
// "be:replicant_library", a plain file name), which is loaded from the
// application's own folder only. Nothing in the archive is ever used as a
// path. An archive without "add_on" is made from the code already loaded.
class ReplicantLoader {
public:
	// B_OK with *view set, or the reason there is no view: B_BAD_VALUE for
	// a bad "add_on", B_LAUNCH_FAILED_APP_NOT_FOUND, B_MISSING_LIBRARY,
	// B_NAME_NOT_FOUND for a class found nowhere, B_BAD_TYPE when the
	// object made is no view.
	static status_t Instantiate(BMessage* archive, BView** view);

	// Loads the replicant library of the application with that signature,
	// once per process.
	static status_t LoadLibraryFor(const char* signature);

	// The executable of the application with that signature: a running
	// instance's, or one found as Launch finds it (this executable's folder
	// first).
	static status_t FindApplication(const char* signature, std::string* executable);

	// A file name that names a file in a folder and nothing else.
	static bool IsPlainFileName(const char* name);
};

} // namespace BPrivate
