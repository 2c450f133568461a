#pragma once

#include <SupportDefs.h>

#include <vector>

class BShelf;
class BView;

namespace BPrivate {

struct ShelfReplicant;

// What the view tree tells a shelf.
struct ShelfAccess {
	// A child of the shelf's view moved; a replicant's move is kept.
	static void ViewMoved(BShelf* shelf, BView* view);
	// A view said its replicant changed (B_REPLICANT_CHANGED): the nearest
	// shelf that holds it, or an ancestor of it, writes its store soon.
	// False when it is on no shelf.
	static bool ReplicantChanged(BView* view);
	// Instantiates a zombie again, in its place; a replicant set aside is
	// no longer. The zombie's view is deleted.
	static status_t TryAgain(BShelf* shelf, BView* zombie);
	// The replicants, in the shelf's order, for its scripting answers.
	static const std::vector<ShelfReplicant*>& Replicants(const BShelf* shelf);
};

} // namespace BPrivate
