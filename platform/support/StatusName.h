#pragma once

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// The constant's name of a status, as a person reads it in a tool's output:
// "B_OK", "B_BAD_SCRIPT_SYNTAX", "B_POSIX_ERROR (EPIPE)"; a status the
// platform does not define comes back as its number.
B_PRIVATE_EXPORT std::string status_name(status_t status);

} // namespace BPrivate
