#pragma once

#include <SupportDefs.h>

namespace BPrivate {

// A crashed process cannot remove its own files from the runtime folder, so
// each registered process leaves a tiny child behind it: forked without
// exec, it holds no descriptor, waits for the parent to end, removes every
// "<team>-..." and "<team>...." entry of the parent from the folder and
// exits. After a normal exit it finds nothing left to remove.
class Reaper {
public:
	// Starts this process's reaper for the folder, once per process; later
	// calls do nothing.
	static status_t Start(const char* folder);
};

} // namespace BPrivate
