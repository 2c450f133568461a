#pragma once

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// Which executable carries a signature, and what an executable's resources
// say of it: the signature ('MIMS' "BEOS:APP_SIG") and the launch flags
// ('APPF' "BEOS:APP_FLAGS").
class B_PRIVATE_EXPORT ExecutableSearch {
public:
	static status_t ReadSignature(const char* executable, std::string* signature);
	// B_MULTIPLE_LAUNCH when it says nothing.
	static uint32 ReadLaunchFlags(const char* executable);
	// Whether the file is an executable whose resources carry the signature.
	static bool CarriesSignature(const std::string& path, const char* signature);

	// The executable of a signature: in the running program's folder, the
	// launch hint, the install folder, then PATH; a candidate counts only if
	// it carries the signature.
	static status_t Find(const char* signature, std::string* path);
	// Where Find looks, in words, for a user told it found nothing.
	static std::string SearchedPlaces();
	// What the places Find looks in are now: PATH, and when each folder, the
	// launch hints and the running programs last changed. A search that
	// found nothing finds nothing again while this stays.
	static std::string SearchStamp();
};

} // namespace BPrivate
