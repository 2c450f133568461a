#pragma once

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// The executable each signature last ran from, kept in the user's cache
// folder so that it outlives a session: one "signature<TAB>path" a line,
// read and written under an flock, and only a regular file of the user's own
// that no link leads to.
class B_PRIVATE_EXPORT LaunchHints {
public:
	// "" without a home.
	static std::string Path();
	// B_ENTRY_NOT_FOUND when none is kept for the signature (case does not
	// count).
	static status_t Find(const char* signature, std::string* executable);
	// The executable must be an absolute path.
	static status_t Record(const char* signature, const char* executable);
};

} // namespace BPrivate
