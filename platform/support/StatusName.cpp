/*
 * Turns a status code into text for people to read. The table of known constants is searched
 * first; a status not listed there is tried as an errno offset from the POSIX base, and what
 * remains is shown as a number. The result is therefore never empty, even for an unknown status.
 */
#include "support/StatusName.h"

#include <Errors.h>

#include <cstring>

namespace BPrivate {

namespace {

// The name points to a string literal, so entries own nothing and need no cleanup.
struct NamedStatus {
	status_t status;
	const char* name;
};

// The # operator takes its argument unexpanded, so the text is the constant's spelling even where
// the constant is itself a macro.
#define NAMED(status)                                                                                                  \
	{                                                                                                                  \
		status, #status                                                                                                \
	}

// A constant is shown by name only if it is listed here. Where two constants share a value, the
// earlier entry decides which name is shown.
const NamedStatus kNames[] = {
	NAMED(B_OK),
	NAMED(B_ERROR),
	NAMED(B_NO_MEMORY),
	NAMED(B_IO_ERROR),
	NAMED(B_PERMISSION_DENIED),
	NAMED(B_BAD_INDEX),
	NAMED(B_BAD_TYPE),
	NAMED(B_BAD_VALUE),
	NAMED(B_MISMATCHED_VALUES),
	NAMED(B_NAME_NOT_FOUND),
	NAMED(B_NAME_IN_USE),
	NAMED(B_TIMED_OUT),
	NAMED(B_INTERRUPTED),
	NAMED(B_WOULD_BLOCK),
	NAMED(B_CANCELED),
	NAMED(B_NO_INIT),
	NAMED(B_BUSY),
	NAMED(B_NOT_ALLOWED),
	NAMED(B_BAD_DATA),
	NAMED(B_DONT_DO_THAT),
	NAMED(B_BAD_SEM_ID),
	NAMED(B_NO_MORE_SEMS),
	NAMED(B_BAD_THREAD_ID),
	NAMED(B_NO_MORE_THREADS),
	NAMED(B_BAD_THREAD_STATE),
	NAMED(B_BAD_TEAM_ID),
	NAMED(B_NO_MORE_TEAMS),
	NAMED(B_BAD_PORT_ID),
	NAMED(B_NO_MORE_PORTS),
	NAMED(B_BAD_IMAGE_ID),
	NAMED(B_BAD_ADDRESS),
	NAMED(B_NOT_AN_EXECUTABLE),
	NAMED(B_MISSING_LIBRARY),
	NAMED(B_MISSING_SYMBOL),
	NAMED(B_DEBUGGER_ALREADY_INSTALLED),
	NAMED(B_BAD_REPLY),
	NAMED(B_DUPLICATE_REPLY),
	NAMED(B_MESSAGE_TO_SELF),
	NAMED(B_BAD_HANDLER),
	NAMED(B_ALREADY_RUNNING),
	NAMED(B_LAUNCH_FAILED),
	NAMED(B_AMBIGUOUS_APP_LAUNCH),
	NAMED(B_UNKNOWN_MIME_TYPE),
	NAMED(B_BAD_SCRIPT_SYNTAX),
	NAMED(B_LAUNCH_FAILED_NO_RESOLVE_LINK),
	NAMED(B_LAUNCH_FAILED_EXECUTABLE),
	NAMED(B_LAUNCH_FAILED_APP_NOT_FOUND),
	NAMED(B_LAUNCH_FAILED_APP_IN_TRASH),
	NAMED(B_LAUNCH_FAILED_NO_PREFERRED_APP),
	NAMED(B_LAUNCH_FAILED_FILES_APP_NOT_FOUND),
	NAMED(B_BAD_MIME_SNIFFER_RULE),
	NAMED(B_NOT_A_MESSAGE),
	NAMED(B_SHUTDOWN_CANCELLED),
	NAMED(B_SHUTTING_DOWN),
	NAMED(B_FILE_ERROR),
	NAMED(B_FILE_NOT_FOUND),
	NAMED(B_FILE_EXISTS),
	NAMED(B_ENTRY_NOT_FOUND),
	NAMED(B_NAME_TOO_LONG),
	NAMED(B_NOT_A_DIRECTORY),
	NAMED(B_DIRECTORY_NOT_EMPTY),
	NAMED(B_DEVICE_FULL),
	NAMED(B_READ_ONLY_DEVICE),
	NAMED(B_IS_A_DIRECTORY),
	NAMED(B_NO_MORE_FDS),
	NAMED(B_CROSS_DEVICE_LINK),
	NAMED(B_LINK_LIMIT),
	NAMED(B_BUSTED_PIPE),
	NAMED(B_UNSUPPORTED),
	NAMED(B_PARTITION_TOO_SMALL),
	NAMED(B_NO_TRANSLATOR),
	NAMED(B_ILLEGAL_DATA),
};

#undef NAMED

} // namespace

std::string status_name(status_t status)
{
	for (const NamedStatus& named : kNames) {
		if (named.status == status)
			return named.name;
	}
	// An errno the platform has no constant for is kept above the POSIX base.
	int error = status - B_POSIX_ERROR_BASE;
	// The offset from the base is the errno, accepted from 1 to 4095. A status of the base plus
	// EPIPE that no table entry matches becomes "B_POSIX_ERROR (EPIPE)".
	if (status >= B_POSIX_ERROR_BASE && error > 0 && error < 0x1000) {
		// This GNU function returns NULL for a number it does not know, and the status then falls
		// through to its plain number.
		const char* errorName = strerrorname_np(error);
		if (errorName != NULL)
			return std::string("B_POSIX_ERROR (") + errorName + ")";
	}
	return "status " + std::to_string(status);
}

} // namespace BPrivate
