#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Point.h>

#include <string>
#include <utility>
#include <vector>

class BMessage;
class BScrollBar;
class BShelf;
class BView;

typedef struct _cairo cairo_t;
typedef struct _cairo_region cairo_region_t;

namespace BPrivate {

class RunningReplicant;

// What a dragger adds to the archive it drags from a shelf: the shelf and
// the replicant's id there, so that dropped on the same shelf it is moved,
// not copied. The shelf takes them out before it keeps an archive.
inline const char* const kDraggedFromShelfField = "be:dragged_from_shelf";
inline const char* const kDraggedReplicantField = "be:dragged_replicant";
// Sent to a dragger: it opens its menu under itself, as from the keyboard.
enum { B_DRAGGER_SHOW_MENU = '_DSM' };

// The drawing state that PushState()/PopState() save.
struct DrawingState {
	DrawingState();

	rgb_color highColor;
	rgb_color lowColor;
	drawing_mode drawingMode;
	float penSize;
	BPoint penLocation;
	cap_mode lineCap;
	join_mode lineJoin;
	float miterLimit;
	BFont font;
};

// A view's own state beside its public members: the drawing state, and the
// links to what is attached to it, which stay through PushState()/PopState().
struct ViewState : DrawingState {
	// Takes the archives dropped on the view and answers for its "Shelf".
	BShelf* shelf = NULL;
	// Set on a replicant's own view by its shelf: what runs in it and in its
	// children is that replicant's code.
	RunningReplicant* replicant = NULL;
	// While a screen reader listens: the text the view drew the last time
	// it drew all it shows, and what the Draw() running now draws.
	std::string drawnText;
	std::string drawingText;
	bool collectingText = false;
	float lastTextBaseline = 0;
};

// What a view holds beside its public class, so that the class keeps its
// size and layout from one minor version to the next: its children, the
// states PushState() kept, and the lines of BeginLineArray().
struct ViewData {
	std::vector<BView*> children;
	std::vector<ViewState*> stateStack;
	std::vector<std::pair<BPoint, BPoint>> lineArray;
	std::vector<rgb_color> lineColors;
};

struct B_PRIVATE_EXPORT ViewAccess {
	// The bar follows the target when the target scrolls.
	static void SetScrollBar(BView* target, orientation direction, BScrollBar* bar);

	// A cairo context for drawing into the view directly (outside an
	// update, which has a context of its own), set up like the
	// view's own drawing calls (origin at the view's Bounds().LeftTop(),
	// clipped to the view); NULL outside a window. The caller destroys it;
	// what it draws reaches the screen after the current message.
	static cairo_t* CreateContext(BView* view);

	// The shelf attached to a view, which takes the archives dropped on it
	// and answers for the view's "Shelf"; NULL detaches.
	static void SetShelf(BView* view, BShelf* shelf);
	static void SetReplicant(BView* view, RunningReplicant* replicant);
	// The replicant of the view or of its nearest parent that is one.
	static RunningReplicant* ReplicantOf(const BView* view);
	static BShelf* Shelf(const BView* view);
	// Hands a dropped archive to the view's shelf; false when it is none.
	static bool OfferToShelf(BView* view, BMessage* message);

	// What a window's backing store and input router need of its views;
	// where is in window coordinates.

	// Draws what the view and its children cover of the region.
	static void Draw(BView* view, cairo_region_t* region);
	// The visible view under the point, among the view and its descendants.
	static BView* ViewAt(BView* view, BPoint where);
	static BPoint ConvertFromWindow(const BView* view, BPoint where);
	static bool IsAncestorOf(const BView* ancestor, const BView* view);
	// The view and all its descendants, parents first.
	static std::vector<BView*> Tree(BView* view);
	// The text the view drew the last time it drew all it shows, while a
	// screen reader listens: its strings in the order drawn, a line apart
	// where the baseline changes. What a view with no control of its own
	// reads as.
	static const std::string& DrawnText(const BView* view);
};

} // namespace BPrivate
