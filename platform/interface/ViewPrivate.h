#pragma once

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Point.h>

class BFont;
class BMessage;
class BScrollBar;
class BShelf;
class BView;

typedef struct _cairo cairo_t;

namespace BPrivate {

// The drawing state that PushState()/PopState() save.
struct ViewState {
	rgb_color highColor;
	rgb_color lowColor;
	drawing_mode drawingMode;
	float penSize;
	BPoint penLocation;
	cap_mode lineCap;
	join_mode lineJoin;
	float miterLimit;
	BFont* font;
};

// Keeps a scroll bar in step with its target when the target scrolls.
// BScrollBar sets it; BView::ScrollTo calls it for each of the view's bars
// with the new offset on that bar's axis. The bar must not scroll the view
// again when its value already matches.
typedef void (*scroll_bar_sync_func)(BScrollBar* bar, float value);

struct ViewAccess {
	static void SetScrollBar(BView* target, orientation direction, BScrollBar* bar);
	static void SetScrollBarSync(scroll_bar_sync_func sync);
	static scroll_bar_sync_func ScrollBarSync();

	// A cairo context for drawing into the view directly, set up like the
	// view's own drawing calls (origin at the view's Bounds().LeftTop(),
	// clipped to the view); NULL outside a window. The caller destroys it;
	// what it draws reaches the screen after the current message.
	static cairo_t* CreateContext(BView* view);

	// The shelf attached to a view, which takes the archives dropped on it
	// and answers for the view's "Shelf"; NULL detaches.
	static void SetShelf(BView* view, BShelf* shelf);
	static BShelf* Shelf(const BView* view);
	// Hands a dropped archive to the view's shelf; false when it is none.
	static bool OfferToShelf(BView* view, BMessage* message);
};

} // namespace BPrivate
