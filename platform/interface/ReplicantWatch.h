#pragma once

#include <OS.h>

#include <atomic>
#include <mutex>

namespace BPrivate {

class RunningReplicant;

// Which replicant's code a thread runs now, or NULL for the host's own.
// Written only by its thread; read by the watch and by the crash handler.
struct ThreadSlot {
	std::atomic<RunningReplicant*> current{NULL};
	// Counts every change of current, so the watch tells a thread that
	// stays in one call from one that keeps calling.
	std::atomic<uint64> entries{0};
	thread_id thread = -1;
	void* signalStack = NULL;
	// The watch's own, under its lock.
	uint64 seenEntries = 0;
	RunningReplicant* seenReplicant = NULL;
	bigtime_t since = 0;
};

// The thread's slot once a replicant's code has run on it; NULL before.
extern thread_local ThreadSlot* tThreadSlot __attribute__((tls_model("initial-exec")));

// Keeps an eye on the replicants' code. A thread on which a replicant's code
// runs is registered here: a fatal signal there notes the replicant in its
// shelf's set-aside notes before the process dies as it would have, and a
// thread that stays in one replicant's code for kHangTime has an alert
// shown, from the watch's own thread, that offers to wait or to set the
// replicant aside and quit.
class ReplicantWatch {
public:
	static constexpr bigtime_t kHangTime = 5000000;

	// Installs the crash handler and starts the watch, once per process.
	static void Start();
	// The calling thread's slot, made and registered at its first call.
	static ThreadSlot* RegisterThread();
	// Held while the watch reads the slots, and while a replicant goes.
	static std::mutex& Lock();

private:
	static void _Watch();
};

} // namespace BPrivate
