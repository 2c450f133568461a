#pragma once

#include <OS.h>
#include <Rect.h>

class BMessageRunner;
class BView;

namespace BPrivate {

// Press, track, release: a press in an area captures the pointer for the
// view; while the button is held the area shows pressed only with the
// pointer over it; the release counts only over it. Buttons, scroll-bar
// arrows and menu items share it.
//
// With a repeat code, the view is sent that message again and again while
// the press lasts (after a first delay), for scroll-bar arrows; the view
// passes it to Repeat(), which says whether to act on it.
class PressTracker {
public:
	PressTracker();
	~PressTracker();

	// Begins with the pointer inside area (view coordinates). false when
	// where is outside it.
	bool Press(BView* view, BRect area, BPoint where, uint32 repeatCode = 0);
	// true when the inside state changed: the view draws again.
	bool Move(BPoint where);
	// Ends the press; true when it ended over the area.
	bool Release(BPoint where);
	void Cancel();
	// For a repeat message: true when the view should act again now.
	bool Repeat();

	bool IsTracking() const { return fTracking; }
	// Pressed and over the area: draw pressed.
	bool IsPressedInside() const { return fTracking && fInside; }
	BRect Area() const { return fArea; }
	void SetArea(BRect area) { fArea = area; }

	static constexpr bigtime_t kRepeatDelay = 300000;
	static constexpr bigtime_t kRepeatInterval = 50000;

private:
	PressTracker(const PressTracker&) = delete;
	PressTracker& operator=(const PressTracker&) = delete;

	void _StopRepeat();

	BView* fView;
	BRect fArea;
	bool fTracking;
	bool fInside;
	bigtime_t fPressTime;
	BMessageRunner* fRunner;
};

} // namespace BPrivate
