#pragma once

// The version of the platform these headers belong to. The major version is
// the one of the shared library's name (libreplicants.so.1): a replicant
// library built against another major version is never loaded. A later minor
// version only adds to what an earlier one offers.
#define REPLICANTS_VERSION_MAJOR 1
#define REPLICANTS_VERSION_MINOR 0
#define REPLICANTS_VERSION_PATCH 0

// True when these headers are of that version or a later one of it:
// `#if REPLICANTS_CHECK_VERSION(1, 1, 0)` ... code that needs 1.1 ... `#endif`
#define REPLICANTS_CHECK_VERSION(major, minor, patch)                                                                  \
	(REPLICANTS_VERSION_MAJOR > (major) ||                                                                             \
		(REPLICANTS_VERSION_MAJOR == (major) &&                                                                        \
			(REPLICANTS_VERSION_MINOR > (minor) ||                                                                     \
				(REPLICANTS_VERSION_MINOR == (minor) && REPLICANTS_VERSION_PATCH >= (patch)))))
