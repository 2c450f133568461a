/*
 * Keeps a window's contents in a cairo image and brings it to the display. Two regions in logical
 * pixels carry the work: fInvalid is what the views must draw again, fTouched is what has been
 * drawn but not yet presented. Invalidate and Touched add to them and may wake the window's
 * thread; Update has the views draw fInvalid, moves that area to fTouched, and Present copies it
 * out and empties it.
 */
#include "interface/BackingStore.h"

#include <OS.h>
#include <View.h>
#include <Window.h>

#include "app/LooperPrivate.h"
#include "display/Display.h"
#include "interface/ViewPrivate.h"
#include "interface/WindowData.h"
#include "interface/WindowPrivate.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

// A Draw() that invalidates again is drawn once more, not forever.
constexpr int kUpdatePasses = 2;

// A BRect includes its right and bottom edges, so 0 to 9 is 10 pixels wide. An invalid rect such
// as 0 to -1 comes out with width 0 instead of a negative one.
cairo_rectangle_int_t PixelsOf(BRect rect)
{
	int32 left = int32(floorf(rect.left));
	int32 top = int32(floorf(rect.top));
	int32 right = int32(floorf(rect.right));
	int32 bottom = int32(floorf(rect.bottom));
	cairo_rectangle_int_t pixels = {left, top, std::max(0, right - left + 1), std::max(0, bottom - top + 1)};
	return pixels;
}

} // namespace

BackingStore::BackingStore(BWindow* window)
	: fWindow(window),
	  fImage(NULL),
	  fWidth(0),
	  fHeight(0),
	  fScale(1),
	  fInvalid(cairo_region_create()),
	  fTouched(cairo_region_create()),
	  fUpdatesDisabled(0),
	  fRunning(false),
	  fUpdatePosted(false),
	  fInUpdate(false),
	  fFrameWaiting(false),
	  fLastFrame(0),
	  fFrames(0),
	  fDrawing{NULL, NULL}
{}

BackingStore::~BackingStore()
{
	cairo_region_destroy(fInvalid);
	cairo_region_destroy(fTouched);
	if (fImage != NULL)
		cairo_surface_destroy(fImage);
}

void BackingStore::Resize(int32 width, int32 height)
{
	width = std::clamp<int32>(width, 1, int32(kUnlimited));
	height = std::clamp<int32>(height, 1, int32(kUnlimited));
	// Rounded up so that a fractional scale still covers the last logical pixel: 101 at 1.25 is
	// 126.25 and takes 127 device pixels.
	int32 deviceWidth = int32(ceilf(width * fScale));
	int32 deviceHeight = int32(ceilf(height * fScale));
	if (fImage != NULL && cairo_image_surface_get_width(fImage) == deviceWidth &&
		cairo_image_surface_get_height(fImage) == deviceHeight) {
		return;
	}
	fWidth = width;
	fHeight = height;
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, deviceWidth, deviceHeight);
	// Drawing stays in logical pixels; cairo draws them at the device's.
	if (fScale != 1)
		cairo_surface_set_device_scale(surface, fScale, fScale);
	cairo_t* cr = cairo_create(surface);
	// White shows wherever the new image is larger than the old one, until the views draw there.
	cairo_set_source_rgb(cr, 1, 1, 1);
	cairo_paint(cr);
	if (fImage != NULL) {
		// What was drawn stays until the views draw again, so a resize never
		// shows an empty window.
		cairo_set_source_surface(cr, fImage, 0, 0);
		cairo_paint(cr);
		cairo_surface_destroy(fImage);
	}
	cairo_destroy(cr);
	fImage = surface;
}

void BackingStore::SetScale(float scale)
{
	if (scale == fScale)
		return;
	// A high-density screen: the image grows to its pixels.
	fScale = scale;
	Resize(fWidth, fHeight);
}

cairo_rectangle_int_t BackingStore::_Rect() const
{
	cairo_rectangle_int_t rect = {0, 0, fWidth, fHeight};
	return rect;
}

void BackingStore::_PostUpdate()
{
	// The window's own thread draws before it waits again; another thread
	// wakes it, once until it has drawn.
	if (!fRunning || fUpdatePosted || find_thread(NULL) == fWindow->Thread())
		return;
	fUpdatePosted = true;
	fWindow->PostMessage(B_WINDOW_UPDATE);
}

// An invalid rect adds nothing but still posts an update for what is already pending, which
// EnableUpdates relies on. The whole region is clipped each time, so areas left outside by a
// shrink drop out too.
void BackingStore::Invalidate(BRect rect)
{
	if (rect.IsValid()) {
		cairo_rectangle_int_t pixels = PixelsOf(rect);
		cairo_region_union_rectangle(fInvalid, &pixels);
		cairo_rectangle_int_t all = _Rect();
		cairo_region_intersect_rectangle(fInvalid, &all);
	}
	if (!cairo_region_is_empty(fInvalid))
		_PostUpdate();
}

void BackingStore::InvalidateAll()
{
	Invalidate(BRect(0, 0, fWidth - 1, fHeight - 1));
}

void BackingStore::Touched(BRect rect)
{
	if (!rect.IsValid())
		return;
	cairo_rectangle_int_t pixels = PixelsOf(rect);
	cairo_region_union_rectangle(fTouched, &pixels);
	_PostUpdate();
}

// Unlike Touched, this wakes nobody: the area goes out with the next Present.
void BackingStore::TouchAll()
{
	cairo_rectangle_int_t all = _Rect();
	cairo_region_union_rectangle(fTouched, &all);
}

void BackingStore::EnableUpdates()
{
	if (fUpdatesDisabled > 0)
		fUpdatesDisabled--;
	// The default BRect is invalid, so this only posts what gathered while updates were disabled,
	// and only once the count is back to 0.
	if (fUpdatesDisabled == 0)
		Invalidate(BRect());
}

void BackingStore::Update(DisplayWindow* display, bool now, const std::function<void()>& redraw)
{
	// A Draw() that leads back here would otherwise start a second pass inside the first.
	if (fInUpdate || fImage == NULL)
		return;
	if (display != NULL && !now && (!cairo_region_is_empty(fInvalid) || !cairo_region_is_empty(fTouched))) {
		// However many views invalidate, and however often, the window
		// draws and shows once a refresh.
		bigtime_t next = fLastFrame + kDisplayRefresh;
		if (system_time() < next) {
			// One timer serves all calls until the next frame is due; while it waits, further
			// calls return and their redraw is not kept. If the timer can't be added, the window
			// draws at once rather than not at all.
			if (!fFrameWaiting && LooperAccess::AddPollTimer(fWindow, next, [this, redraw] {
					// Cleared before redraw runs, so an update that comes too early again can set
					// a new timer.
					fFrameWaiting = false;
					redraw();
				}) == B_OK)
				fFrameWaiting = true;
			if (fFrameWaiting)
				return;
		}
	}
	BView* top = WindowAccess::TopView(fWindow);
	// Disabled updates hold back only the drawing; Present below still shows what was touched.
	// What the second pass invalidates stays in fInvalid for a later Update.
	for (int pass = 0; pass < kUpdatePasses && fUpdatesDisabled == 0 && !cairo_region_is_empty(fInvalid); pass++) {
		cairo_region_t* region = fInvalid;
		// A fresh region takes what the views invalidate while they draw, so those requests aren't
		// destroyed along with the region being drawn.
		fInvalid = cairo_region_create();
		fInUpdate = true;
		ViewAccess::Draw(top, region);
		fInUpdate = false;
		cairo_region_union(fTouched, region);
		cairo_region_destroy(region);
	}
	Present(display);
}

void BackingStore::Present(DisplayWindow* display)
{
	if (cairo_region_is_empty(fTouched))
		return;
	if (display != NULL) {
		// Update measures the wait for the next frame from here, so only frames sent to a display
		// count.
		fLastFrame = system_time();
		fFrames++;
		// Cairo must finish pending drawing before the image's pixels are read outside it.
		cairo_surface_flush(fImage);
		int count = cairo_region_num_rectangles(fTouched);
		for (int i = 0; i < count; i++) {
			cairo_rectangle_int_t r;
			cairo_region_get_rectangle(fTouched, i, &r);
			// Back to inclusive edges: x 10 with width 5 becomes 10 to 14.
			display->Present(fImage, BRect(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1));
		}
		display->Flush();
	}
	// Emptied without a display too, so such areas are not presented later.
	cairo_region_destroy(fTouched);
	fTouched = cairo_region_create();
}

// Returns the drawing it replaces, so that one view can draw inside another's drawing; the caller
// hands that value to EndDrawing, innermost first.
BackingStore::Drawing BackingStore::BeginDrawing(BView* view, cairo_t* context)
{
	Drawing previous = fDrawing;
	fDrawing = Drawing{view, context};
	return previous;
}

void BackingStore::EndDrawing(Drawing previous)
{
	fDrawing = previous;
}

// NULL unless this very view is the one drawing now.
cairo_t* BackingStore::DrawingContext(const BView* view) const
{
	return view != NULL && fDrawing.view == view ? fDrawing.context : NULL;
}

void BackingStore::ForgetView(BView* view)
{
	// The view is matched by address alone, so a stale pointer here could match a new view
	// allocated at the same place.
	if (fDrawing.view == view)
		fDrawing.view = NULL;
}

} // namespace BPrivate
