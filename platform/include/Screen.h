#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>

class BWindow;

// The screen a window is on (or the main screen). On the offscreen back end
// it is a 1280 x 1024 screen of B_RGB32.
class B_EXPORT BScreen {
public:
	BScreen(BWindow* window = NULL);
	~BScreen();

	bool IsValid();
	status_t SetToNext();
	BRect Frame();
	color_space ColorSpace();
	rgb_color DesktopColor();
	// Waits for the next vertical retrace: here, for about one refresh.
	status_t WaitForRetrace();

private:
	BScreen(const BScreen&) = delete;
	BScreen& operator=(const BScreen&) = delete;

	bool fValid;
	BRect fFrame;
	color_space fColorSpace;
};
