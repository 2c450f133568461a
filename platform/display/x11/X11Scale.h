#pragma once

#include <SupportDefs.h>

#include <xcb/xcb.h>

namespace BPrivate {

// The device scale of a high-density screen: how many of the screen's
// pixels one logical pixel of the API spans, a whole or half factor from 1
// to 4. Windows, drawing and input on the X server are scaled by it; the
// API's coordinates and font metrics never are.
class B_PRIVATE_EXPORT X11Scale {
public:
	static constexpr const char* kOverride = "REPLICANTS_SCALE";

	// The scale of the process's display, looked up once: the override
	// variable when it holds a number, else Xft.dpi from the resources on
	// the screen's root window (as xrdb loads them), else 1.
	static float Of(xcb_connection_t* connection, xcb_screen_t* screen);
	// The same, looked up again: the resources changed.
	static float Again(xcb_connection_t* connection, xcb_screen_t* screen);

	// From the override's text and the resources' text, either NULL.
	static float Choose(const char* override, const char* resources);
	// Xft.dpi of a resource text, 0 when it has none or it is no number.
	static double DpiOf(const char* resources);
	// A factor rounded to the nearest half, a tie to the smaller one (120
	// dpi stays at 1), within 1 to 4.
	static float Round(double factor);
};

} // namespace BPrivate
