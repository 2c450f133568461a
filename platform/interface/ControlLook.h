#pragma once

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BView;

namespace BPrivate {

// The one place that knows how the controls look: light grey panels, dark
// grey frames, a focus mark in the system's focus colour, black text.
// Everything is drawn with the view's own drawing calls, in its
// coordinates, and leaves the view's high and low colours as it found them.
class ControlLook {
public:
	enum { kDisabled = 0x01, kPressed = 0x02, kDefault = 0x04, kFocused = 0x08 };

	// How thick a focus mark is, in the API's pixels.
	static constexpr int32 kFocusWidth = 2;

	enum ArrowDirection { kLeftArrow, kRightArrow, kUpArrow, kDownArrow };

	static rgb_color PanelColor();
	static rgb_color FrameColor(uint32 flags = 0);
	static rgb_color TextColor(uint32 flags = 0);
	static rgb_color FocusColor();
	static rgb_color SelectionColor();

	// A view that does not have colours of its own takes its parent's, so
	// that it sits on the panel it is placed on.
	static void AdoptParentColors(BView* view);

	// A push button in frame: its border (heavier for the default button),
	// a raised face, or a sunken one while pressed.
	static void DrawButton(BView* view, BRect frame, uint32 flags);
	// Text centred in a rectangle on a common baseline; greyed when
	// disabled. With kFocused a focus mark runs under the text.
	static void DrawLabel(BView* view, const char* label, BRect frame, alignment align, uint32 flags);
	// A box's border: an etched double line (fancy) or one dark line.
	static void DrawGroupFrame(BView* view, BRect frame, border_style border);
	// The sunken border of a scroll view or a list: the outer line, and for
	// fancy a bevel inside it.
	static void DrawScrollViewFrame(BView* view, BRect frame, border_style border, uint32 flags);
	// The focus mark round a view that has no label to mark, inside frame.
	static void DrawFocusFrame(BView* view, BRect frame);
	// The focus mark under a label, from left to right, its top at top.
	static void DrawFocusUnderline(BView* view, float left, float right, float top);
	static void DrawArrowButton(BView* view, BRect frame, ArrowDirection direction, uint32 flags);
	static void DrawScrollBarTrack(BView* view, BRect frame, orientation direction, uint32 flags);
	static void DrawScrollBarKnob(BView* view, BRect frame, orientation direction, uint32 flags);

	// Baseline of one line of the view's font centred in a frame.
	static float CenteredBaseline(BView* view, BRect frame);

private:
	ControlLook() = delete;
	static void _Bevel(BView* view, BRect frame, rgb_color light, rgb_color dark);
};

} // namespace BPrivate
