#pragma once

#include <Rect.h>

#include <cairo.h>

#include <functional>

class BView;
class BWindow;

namespace BPrivate {

class DisplayWindow;

// A window's backing image and what waits to be drawn into it and shown
// from it. Sizes and regions are in logical pixels; the image has the
// display's scale. Guarded by the window's lock.
class BackingStore {
public:
	// The context of a view's Draw() in progress.
	struct Drawing {
		BView* view;
		cairo_t* context;
	};

	BackingStore(BWindow* window);
	~BackingStore();

	// The image follows the content size; what was drawn stays.
	void Resize(int32 width, int32 height);
	void SetScale(float scale);
	float Scale() const { return fScale; }
	cairo_surface_t* Image() const { return fImage; }

	// From Run() on, what another thread invalidates wakes the window's loop.
	void SetRunning(bool running) { fRunning = running; }
	// The loop woke for what was posted.
	void UpdateReceived() { fUpdatePosted = false; }

	// Marks a rect (window coordinates) for the views to draw; an invalid
	// rect only wakes the loop for what is already marked.
	void Invalidate(BRect rect);
	void InvalidateAll();
	// Marks a rect as drawn, to be shown.
	void Touched(BRect rect);
	void TouchAll();
	bool NeedsUpdate() const { return !cairo_region_is_empty(fInvalid); }

	void DisableUpdates() { fUpdatesDisabled++; }
	void EnableUpdates();

	// Draws what is invalid, then shows what changed on the display (NULL:
	// nothing is shown, and what changed is forgotten). On a display, once
	// a refresh: what comes sooner after the last frame is drawn with the
	// next one, when redraw is called, unless now says it must be drawn at
	// once.
	void Update(DisplayWindow* display, bool now, const std::function<void()>& redraw);
	void Present(DisplayWindow* display);
	// How many frames were shown on a display.
	int32 Frames() const { return fFrames; }

	// A view's Draw() begins with this context; the one it replaces comes
	// back, for EndDrawing().
	Drawing BeginDrawing(BView* view, cairo_t* context);
	void EndDrawing(Drawing previous);
	// The context of the view's Draw() in progress, else NULL.
	cairo_t* DrawingContext(const BView* view) const;
	void ForgetView(BView* view);

private:
	BackingStore(const BackingStore&) = delete;
	BackingStore& operator=(const BackingStore&) = delete;

	cairo_rectangle_int_t _Rect() const;
	void _PostUpdate();

	BWindow* fWindow;
	cairo_surface_t* fImage;
	int32 fWidth;
	int32 fHeight;
	float fScale;
	cairo_region_t* fInvalid;
	cairo_region_t* fTouched;
	int32 fUpdatesDisabled;
	bool fRunning;
	bool fUpdatePosted;
	bool fInUpdate;
	bool fFrameWaiting;
	bigtime_t fLastFrame;
	int32 fFrames;
	Drawing fDrawing;
};

} // namespace BPrivate
