#pragma once

class BShelf;
class BView;

namespace BPrivate {

// What the view tree tells a shelf.
struct ShelfAccess {
	// A child of the shelf's view moved; a replicant's move is kept.
	static void ViewMoved(BShelf* shelf, BView* view);
};

} // namespace BPrivate
