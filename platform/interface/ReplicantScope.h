#pragma once

#include "interface/ReplicantWatch.h"
#include "interface/RunningReplicant.h"

class BView;

namespace BPrivate {

// The replicant a view belongs to (it or one of its parents is one), or NULL.
RunningReplicant* replicant_of(const BView* view);

// Marks what runs on this thread, for the scope's life, as the code of one
// replicant, or as the host's own (NULL, or a view of no replicant). Every
// call the platform makes into a view goes through one: a crash or a hang
// is then pinned on the replicant whose code ran. Cheap: a thread that never
// ran a replicant's code pays one thread-local read.
class ReplicantScope {
public:
	explicit ReplicantScope(RunningReplicant* replicant) { _Enter(replicant); }
	explicit ReplicantScope(const BView* view) { _Enter(replicant_of(view)); }
	~ReplicantScope()
	{
		if (fSlot == NULL)
			return;
		fSlot->current.store(fPrevious, std::memory_order_release);
		fSlot->entries.store(fSlot->entries.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
		if (fReplicant != NULL)
			fReplicant->Release();
	}

	// The replicant whose code runs on this thread now.
	static RunningReplicant* Current()
	{
		ThreadSlot* slot = tThreadSlot;
		return slot != NULL ? slot->current.load(std::memory_order_relaxed) : NULL;
	}

private:
	ReplicantScope(const ReplicantScope&) = delete;
	ReplicantScope& operator=(const ReplicantScope&) = delete;

	void _Enter(RunningReplicant* replicant)
	{
		fSlot = NULL;
		ThreadSlot* slot = tThreadSlot;
		if (slot == NULL) {
			if (replicant == NULL)
				return;
			slot = ReplicantWatch::RegisterThread();
		}
		RunningReplicant* previous = slot->current.load(std::memory_order_relaxed);
		if (previous == replicant)
			return;
		if (replicant != NULL)
			replicant->Acquire();
		fSlot = slot;
		fPrevious = previous;
		fReplicant = replicant;
		slot->current.store(replicant, std::memory_order_release);
		slot->entries.store(slot->entries.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
	}

	ThreadSlot* fSlot;
	RunningReplicant* fPrevious;
	RunningReplicant* fReplicant;
};

// Runs a view's hook with the scope of the view's replicant.
template <class Hook>
inline void call_view(const BView* view, Hook&& hook)
{
	ReplicantScope scope(view);
	hook();
}

} // namespace BPrivate
