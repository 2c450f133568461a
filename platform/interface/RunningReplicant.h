#pragma once

#include <Point.h>
#include <SupportDefs.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

// A live replicant as the platform knows it while its code may run: enough
// to pin a crash or a hang on it. Shared by its shelf and by whatever runs
// its code, so it outlives a replicant removed by its own code.
class RunningReplicant {
public:
	// notesFD: the shelf's set-aside notes, or -1 when nothing is noted.
	// name and signature are what is said of it: its view's name and the
	// program that made it ("add_on", or "").
	RunningReplicant(int notesFD, uint64 key, const std::string& name, const std::string& signature);

	void Acquire() { fReferences.fetch_add(1, std::memory_order_relaxed); }
	void Release();
	// For the watch, under its lock: a reference, unless the last is gone.
	bool TryAcquire();

	uint64 Key() const { return fKey; }
	const std::string& Name() const { return fName; }
	const std::string& Signature() const { return fSignature; }

	// Until the store holds it, a note carries its archive and place, so a
	// replicant that crashes its host before the store was written is still
	// there, set aside, at the next start.
	void SetUnstored(const std::vector<char>& archive, BPoint location);
	void SetStored();

	// Notes that the replicant is set aside for that reason (a signal, or
	// kNotResponding). Async-signal-safe: one write of bytes made before,
	// for the crash handler on the thread that runs the replicant.
	void NoteSetAside(int32 reason) const;
	// The same from another thread, which the replicant's may not be
	// stuck in after all.
	void NoteNotResponding();

private:
	~RunningReplicant() = default;
	RunningReplicant(const RunningReplicant&) = delete;
	RunningReplicant& operator=(const RunningReplicant&) = delete;

	std::atomic<int32> fReferences;
	int fNotesFD;
	uint64 fKey;
	std::string fName;
	std::string fSignature;
	std::vector<char> fNote;
	// Held where fNote changes, and by another thread that writes it; the
	// crash handler, on the thread that changes it, takes no lock.
	std::mutex fNoteLock;
};

} // namespace BPrivate
