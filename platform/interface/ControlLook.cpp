/*
 * Paints the pieces that controls are made of, from buttons and labels to scroll bar knobs, out of
 * a fixed grey palette and the system's focus colour. The Draw methods first turn away a null
 * view, then open a ColorScope and paint from the outer frame inwards, with the flags choosing the
 * colours. Line, FillShaded and _Bevel do the shared pixel work and change the high colour freely,
 * relying on the caller's scope to put it back. Nothing is remembered between calls, so a control
 * passes its full state with each one.
 */
#include "interface/ControlLook.h"

#include <Font.h>
#include <View.h>

#include "interface/WindowPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace BPrivate {

namespace {

const rgb_color kPanel = {216, 216, 216, 255};
const rgb_color kFrame = {96, 96, 96, 255};
const rgb_color kDisabledFrame = {160, 160, 160, 255};
const rgb_color kShine = {255, 255, 255, 255};
const rgb_color kShadow = {152, 152, 152, 255};
const rgb_color kFaceTop = {246, 246, 246, 255};
const rgb_color kFaceBottom = {222, 222, 222, 255};
const rgb_color kPressedFace = {184, 184, 184, 255};
const rgb_color kDisabledFace = {228, 228, 228, 255};
const rgb_color kText = {0, 0, 0, 255};
const rgb_color kDisabledText = {150, 150, 150, 255};
const rgb_color kSelection = {178, 196, 226, 255};
const rgb_color kTrack = {196, 196, 196, 255};
const rgb_color kTrackShadow = {168, 168, 168, 255};

// Moves each channel from a towards b: 0 gives a, 1 gives b, and halfway between 228 and 152 is
// 190. The amount is not clamped, so callers keep it within 0 to 1. The alpha of both inputs is
// dropped.
rgb_color Mix(rgb_color a, rgb_color b, float amount)
{
	auto channel = [amount](uint8 x, uint8 y) { return uint8(lroundf(x + (float(y) - x) * amount)); };
	return make_color(channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue));
}

// Saves and restores the colours a drawing helper changes.
class ColorScope {
public:
	// Reads from the view at once, so callers test it for null before they open a scope. The view
	// has to outlive the scope.
	ColorScope(BView* view) : fView(view), fHigh(view->HighColor()), fLow(view->LowColor()) {}
	// Runs on the early returns too, which is why the drawing methods can leave at any step
	// without cleaning up.
	~ColorScope()
	{
		fView->SetHighColor(fHigh);
		fView->SetLowColor(fLow);
	}

private:
	BView* fView;
	rgb_color fHigh;
	rgb_color fLow;
};

// Leaves its colour behind as the view's high colour, so a caller needs a ColorScope open.
void Line(BView* view, float x1, float y1, float x2, float y2, rgb_color color)
{
	view->SetHighColor(color);
	view->StrokeLine(BPoint(x1, y1), BPoint(x2, y2));
}

// A face shaded from top to bottom, one line per row.
void FillShaded(BView* view, BRect frame, rgb_color top, rgb_color bottom)
{
	if (!frame.IsValid())
		return;
	// A BRect's height is one less than its rows: from 0 to 9 there are ten, and the last gets 9 /
	// 9, exactly the bottom colour. The minimum of 1 keeps a single row from dividing by zero; it
	// takes the top colour.
	float rows = std::max(1.0f, frame.Height());
	for (float y = frame.top; y <= frame.bottom; y++)
		Line(view, frame.left, y, frame.right, y, Mix(top, bottom, (y - frame.top) / rows));
}

} // namespace

rgb_color ControlLook::PanelColor()
{
	return kPanel;
}

rgb_color ControlLook::FrameColor(uint32 flags)
{
	return (flags & kDisabled) != 0 ? kDisabledFrame : kFrame;
}

rgb_color ControlLook::TextColor(uint32 flags)
{
	return (flags & kDisabled) != 0 ? kDisabledText : kText;
}

rgb_color ControlLook::FocusColor()
{
	// Asked for at each call instead of kept as a constant like the palette, so drawing follows
	// the system's setting.
	return keyboard_navigation_color();
}

rgb_color ControlLook::SelectionColor()
{
	return kSelection;
}

void ControlLook::AdoptParentColors(BView* view)
{
	BView* parent = view->Parent();
	rgb_color color = parent != NULL ? parent->ViewColor() : kPanel;
	// A transparent parent has no colour to pass on, so the view falls back to the panel grey, as
	// it does without a parent.
	if (color == B_TRANSPARENT_COLOR)
		color = kPanel;
	view->SetViewColor(color);
	view->SetLowColor(color);
}

// The four lines share no pixel: light takes the top left, top right and bottom left corners, dark
// the bottom right. Light above dark looks raised; callers swap the shades for a sunken look.
void ControlLook::_Bevel(BView* view, BRect frame, rgb_color light, rgb_color dark)
{
	Line(view, frame.left, frame.bottom, frame.left, frame.top, light);
	Line(view, frame.left + 1, frame.top, frame.right, frame.top, light);
	Line(view, frame.right, frame.top + 1, frame.right, frame.bottom, dark);
	Line(view, frame.right - 1, frame.bottom, frame.left + 1, frame.bottom, dark);
}

void ControlLook::DrawButton(BView* view, BRect frame, uint32 flags)
{
	if (view == NULL || !frame.IsValid())
		return;
	ColorScope scope(view);
	bool disabled = (flags & kDisabled) != 0;
	// Disabled wins over pressed, so a button with both flags gets the flat disabled face.
	bool pressed = (flags & kPressed) != 0 && !disabled;
	rgb_color frameColor = FrameColor(flags);

	// The outline with its corners cut, which reads as slightly rounded.
	auto outline = [&](BRect r, rgb_color color) {
		// The lines stop one pixel short at both ends, so the corner pixels keep what was behind
		// the button.
		Line(view, r.left + 1, r.top, r.right - 1, r.top, color);
		Line(view, r.left + 1, r.bottom, r.right - 1, r.bottom, color);
		Line(view, r.left, r.top + 1, r.left, r.bottom - 1, color);
		Line(view, r.right, r.top + 1, r.right, r.bottom - 1, color);
	};
	outline(frame, frameColor);
	frame.InsetBy(1, 1);
	if ((flags & kDefault) != 0) {
		// The default button: a second ring, square inside the first.
		view->SetHighColor(frameColor);
		view->StrokeRect(frame);
		frame.InsetBy(1, 1);
	}
	// The insets can use up a small frame: one from 0 to 1 becomes 1 to 0, which leaves no room
	// for a face.
	if (!frame.IsValid())
		return;
	if (disabled) {
		view->SetHighColor(kDisabledFace);
		view->FillRect(frame);
		_Bevel(view, frame, kShine, Mix(kDisabledFace, kShadow, 0.5f));
		return;
	}
	if (pressed) {
		view->SetHighColor(kPressedFace);
		view->FillRect(frame);
		// The dark shade goes to the top and left here, 140 against a face of 184, and the lighter
		// 205 to the bottom and right, which makes the face look pushed in.
		_Bevel(view, frame, Mix(kPressedFace, kFrame, 0.5f), Mix(kPressedFace, kShine, 0.3f));
		return;
	}
	FillShaded(view, frame, kFaceTop, kFaceBottom);
	_Bevel(view, frame, kShine, kShadow);
}

// Centres ascent plus descent, without the leading, and rounds to a whole pixel. In a frame from 0
// to 19 with ascent 11 and descent 3, (20 - 14) / 2 leaves 3 above the text and the baseline falls
// on 14.
float ControlLook::CenteredBaseline(BView* view, BRect frame)
{
	font_height height;
	view->GetFontHeight(&height);
	float textHeight = height.ascent + height.descent;
	return floorf(frame.top + (frame.Height() + 1 - textHeight) / 2 + height.ascent + 0.5f);
}

void ControlLook::DrawLabel(BView* view, const char* label, BRect frame, alignment align, uint32 flags)
{
	if (view == NULL || label == NULL || label[0] == '\0')
		return;
	ColorScope scope(view);
	float width = view->StringWidth(label);
	// Left is the default for other alignments. In a frame from 10 to 109 a label 40 wide starts
	// at 40 when centred and at 70 when right aligned. A label wider than the frame is not cut;
	// centred, it sticks out on both sides.
	float x = frame.left;
	if (align == B_ALIGN_CENTER)
		x = frame.left + floorf((frame.Width() + 1 - width) / 2);
	else if (align == B_ALIGN_RIGHT)
		x = frame.right + 1 - width;
	float baseline = CenteredBaseline(view, frame);
	view->SetHighColor(TextColor(flags));
	// ColorScope covers the colours but not the drawing mode, so that is put back by hand.
	// B_OP_OVER keeps the face behind the letters.
	drawing_mode mode = view->DrawingMode();
	view->SetDrawingMode(B_OP_OVER);
	view->DrawString(label, BPoint(x, baseline));
	view->SetDrawingMode(mode);
	if ((flags & kFocused) != 0 && (flags & kDisabled) == 0)
		DrawFocusUnderline(view, x, x + ceilf(width) - 1, baseline + 2);
}

void ControlLook::DrawFocusUnderline(BView* view, float left, float right, float top)
{
	if (view == NULL)
		return;
	ColorScope scope(view);
	view->SetHighColor(FocusColor());
	// Both edges of a rect are painted, hence the minus one: a width of 2 fills the rows top and
	// top + 1.
	view->FillRect(BRect(left, top, right, top + kFocusWidth - 1));
}

void ControlLook::DrawGroupFrame(BView* view, BRect frame, border_style border)
{
	if (view == NULL || !frame.IsValid() || border == B_NO_BORDER)
		return;
	ColorScope scope(view);
	if (border == B_PLAIN_BORDER) {
		view->SetHighColor(kFrame);
		view->StrokeRect(frame);
		return;
	}
	// Etched: a shadow line with a light line just inside and below it.
	BRect dark(frame.left, frame.top, frame.right - 1, frame.bottom - 1);
	BRect light(frame.left + 1, frame.top + 1, frame.right, frame.bottom);
	// Light goes first because the two rectangles cross near the top right and bottom left
	// corners, where the dark line has to stay on top.
	view->SetHighColor(kShine);
	view->StrokeRect(light);
	view->SetHighColor(Mix(kShadow, kFrame, 0.3f));
	view->StrokeRect(dark);
}

void ControlLook::DrawScrollViewFrame(BView* view, BRect frame, border_style border, uint32 flags)
{
	if (view == NULL || !frame.IsValid() || border == B_NO_BORDER)
		return;
	ColorScope scope(view);
	view->SetHighColor((flags & kFocused) != 0 ? FocusColor() : kFrame);
	view->StrokeRect(frame);
	if (border == B_FANCY_BORDER) {
		frame.InsetBy(1, 1);
		// Focus replaces the bevel with a second ring, so a fancy border is two pixels thick with
		// or without focus.
		if ((flags & kFocused) != 0) {
			view->SetHighColor(FocusColor());
			view->StrokeRect(frame);
		} else {
			_Bevel(view, frame, kShadow, kShine);
		}
	}
}

void ControlLook::DrawFocusFrame(BView* view, BRect frame)
{
	if (view == NULL || !frame.IsValid())
		return;
	ColorScope scope(view);
	view->SetHighColor(FocusColor());
	// The rings grow inwards, so the mark stays inside the frame, and a frame too small for both
	// gets as many as fit.
	for (int32 i = 0; i < kFocusWidth && frame.IsValid(); i++) {
		view->StrokeRect(frame);
		frame.InsetBy(1, 1);
	}
}

void ControlLook::DrawArrowButton(BView* view, BRect frame, ArrowDirection direction, uint32 flags)
{
	if (view == NULL || !frame.IsValid())
		return;
	ColorScope scope(view);
	bool disabled = (flags & kDisabled) != 0;
	bool pressed = (flags & kPressed) != 0 && !disabled;
	view->SetHighColor(FrameColor(flags));
	view->StrokeRect(frame);
	BRect face = frame.InsetByCopy(1, 1);
	if (face.IsValid()) {
		if (pressed) {
			view->SetHighColor(kPressedFace);
			view->FillRect(face);
		} else if (disabled) {
			view->SetHighColor(kDisabledFace);
			view->FillRect(face);
			// The dark shade equals the face, so just the highlight at the top and left shows.
			_Bevel(view, face, kShine, kDisabledFace);
		} else {
			FillShaded(view, face, kFaceTop, kFaceBottom);
			_Bevel(view, face, kShine, kShadow);
		}
	}
	// A small solid triangle in the middle. At one device pixel to a
	// logical one it goes row by row, so its edges stay crisp; on a denser
	// screen rows would show as steps, and it is filled as a triangle over
	// the same pixels.
	float cx = floorf((frame.left + frame.right) / 2);
	float cy = floorf((frame.top + frame.bottom) / 2);
	// The arrow's length in rows, about a quarter of the shorter side and at least 2. A frame from
	// 0 to 14 gives (14 + 3) / 4, cut to 4.
	int size = std::max(2, int((std::min(frame.Width(), frame.Height()) + 3) / 4));
	rgb_color ink = disabled ? kDisabledText : kFrame;
	// These offsets must match the row loop below, or the arrow would change shape with the scale.
	// For size 4 the tip is at -2, the base at 1 and the half width is 3.
	if (WindowAccess::Scale(view->Window()) > 1) {
		// Offsets along the arrow of its tip and of its base, and the
		// base's half width.
		float tip = float(-(size / 2));
		float base = float(size - 1 - size / 2);
		float half = float(size - 1);
		view->SetHighColor(ink);
		switch (direction) {
			case kUpArrow:
				view->FillTriangle(BPoint(cx, cy + tip), BPoint(cx - half, cy + base), BPoint(cx + half, cy + base));
				break;
			case kDownArrow:
				view->FillTriangle(BPoint(cx, cy - tip), BPoint(cx - half, cy - base), BPoint(cx + half, cy - base));
				break;
			case kLeftArrow:
				view->FillTriangle(BPoint(cx + tip, cy), BPoint(cx + base, cy - half), BPoint(cx + base, cy + half));
				break;
			case kRightArrow:
				view->FillTriangle(BPoint(cx - tip, cy), BPoint(cx - base, cy - half), BPoint(cx - base, cy + half));
				break;
		}
		return;
	}
	// For size 4 the rows lie at -2, -1, 0 and 1 and hold 1, 3, 5 and 7 pixels. Down and right
	// subtract the offset, which mirrors up and left.
	for (int i = 0; i < size; i++) {
		// Row i from the tip holds 2 * i + 1 pixels.
		float tip = float(i - size / 2);
		switch (direction) {
			case kUpArrow:
				Line(view, cx - i, cy + tip, cx + i, cy + tip, ink);
				break;
			case kDownArrow:
				Line(view, cx - i, cy - tip, cx + i, cy - tip, ink);
				break;
			case kLeftArrow:
				Line(view, cx + tip, cy - i, cx + tip, cy + i, ink);
				break;
			case kRightArrow:
				Line(view, cx - tip, cy - i, cx - tip, cy + i, ink);
				break;
		}
	}
}

void ControlLook::DrawScrollBarTrack(BView* view, BRect frame, orientation direction, uint32 flags)
{
	if (view == NULL || !frame.IsValid())
		return;
	ColorScope scope(view);
	bool disabled = (flags & kDisabled) != 0;
	view->SetHighColor(disabled ? kDisabledFace : kTrack);
	view->FillRect(frame);
	if (disabled)
		return;
	// A shadow along the top or left edge makes the track read as sunken.
	if (direction == B_VERTICAL)
		Line(view, frame.left, frame.top, frame.left, frame.bottom, kTrackShadow);
	else
		Line(view, frame.left, frame.top, frame.right, frame.top, kTrackShadow);
}

void ControlLook::DrawScrollBarKnob(BView* view, BRect frame, orientation direction, uint32 flags)
{
	if (view == NULL || !frame.IsValid())
		return;
	ColorScope scope(view);
	view->SetHighColor(FrameColor(flags));
	view->StrokeRect(frame);
	BRect face = frame.InsetByCopy(1, 1);
	if (!face.IsValid())
		return;
	// A held knob gets darker but keeps its raised bevel, unlike a pressed button.
	if ((flags & kPressed) != 0)
		FillShaded(view, face, Mix(kFaceTop, kPressedFace, 0.5f), kPressedFace);
	else
		FillShaded(view, face, kFaceTop, kFaceBottom);
	_Bevel(view, face, kShine, kShadow);
	// Three grip lines across the middle, when the knob is long enough.
	float cx = floorf((frame.left + frame.right) / 2);
	float cy = floorf((frame.top + frame.bottom) / 2);
	float length = direction == B_VERTICAL ? frame.Height() : frame.Width();
	if (length < 16)
		return;
	// The grips sit at -3, 0 and 3 from the middle, each a dark line followed by a light one, so
	// together they span eight pixels along the knob.
	for (int i = -1; i <= 1; i++) {
		float offset = i * 3;
		if (direction == B_VERTICAL) {
			Line(view, face.left + 3, cy + offset, face.right - 3, cy + offset, kShadow);
			Line(view, face.left + 3, cy + offset + 1, face.right - 3, cy + offset + 1, kShine);
		} else {
			Line(view, cx + offset, face.top + 3, cx + offset, face.bottom - 3, kShadow);
			Line(view, cx + offset + 1, face.top + 3, cx + offset + 1, face.bottom - 3, kShine);
		}
	}
}

} // namespace BPrivate
