/*
 * Turns presses, drags and wheel moves into a rounded value and scrolls a target view to it along
 * one axis. Input ends in SetValue, which stores the value, asks for a redraw and calls
 * ValueChanged to move the target; a target that scrolled by itself comes in through
 * _TargetScrolled instead. Drawing and hit testing share geometry methods that compute afresh from
 * bounds, range and proportion, so what is seen and what is hit agree. The press in progress is
 * kept in fPressedPart, while fTracker follows arrow and page presses.
 */
#include <ScrollBar.h>

#include <Message.h>
#include <ScrollView.h>
#include <Window.h>

#include "interface/ControlLook.h"
#include "interface/PressTracker.h"
#include "interface/ScrollBarPrivate.h"
#include "interface/ViewPrivate.h"

#include <algorithm>
#include <cmath>

using BPrivate::ControlLook;
using BPrivate::PressTracker;

namespace {

enum { kRepeatStep = '_SBR' };

constexpr float kMinimumKnob = 15;
constexpr float kWheelSteps = 3;

bool Finite(float value)
{
	return std::isfinite(value);
}

} // namespace

BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max, orientation direction)
	: BView(frame, name,
		  direction == B_VERTICAL ? B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
		  B_WILL_DRAW | B_FRAME_EVENTS)
{
	SetViewColor(ControlLook::PanelColor());
	_Init(target, min, max, direction);
}

BScrollBar::BScrollBar(BMessage* archive) : BView(archive)
{
	// Without a usable archived orientation the longer side decides: a frame taller than it is
	// wide is vertical.
	orientation direction = Frame().Height() > Frame().Width() ? B_VERTICAL : B_HORIZONTAL;
	float min = 0;
	float max = 0;
	int32 archived;
	if (archive != NULL && archive->FindInt32("_orient", &archived) == B_OK &&
		(archived == B_HORIZONTAL || archived == B_VERTICAL)) {
		direction = orientation(archived);
	}
	if (archive != NULL) {
		archive->FindFloat("_range", 0, &min);
		archive->FindFloat("_range", 1, &max);
	}
	// Must come before the setters below, which compare with fields that _Init fills, and the
	// range must be in place before SetValue clamps to it. The target is not archived, so the
	// owner has to set it again.
	_Init(NULL, min, max, direction);
	if (archive == NULL)
		return;
	float small, large;
	if (archive->FindFloat("_steps", 0, &small) == B_OK && archive->FindFloat("_steps", 1, &large) == B_OK)
		SetSteps(small, large);
	float proportion;
	if (archive->FindFloat("_prop", &proportion) == B_OK)
		SetProportion(proportion);
	float value;
	if (archive->FindFloat("_val", &value) == B_OK)
		SetValue(value);
}

void BScrollBar::_Init(BView* target, float min, float max, orientation direction)
{
	// SetTarget below reads the old target, so it has to be NULL by then.
	fTarget = NULL;
	fOrientation = direction == B_HORIZONTAL ? B_HORIZONTAL : B_VERTICAL;
	fMin = Finite(min) ? min : 0;
	// A maximum below the minimum is raised to it: 10 and 5 become the empty range 10 to 10, which
	// disables the bar.
	fMax = Finite(max) ? std::max(max, fMin) : fMin;
	fValue = fMin;
	fProportion = 0;
	fSmallStep = 1;
	fLargeStep = 10;
	fPressedPart = kNoPart;
	fGrabOffset = 0;
	fTracker = new PressTracker;
	SetTarget(target);
}

BScrollBar::~BScrollBar()
{
	// Clears the target's pointer to this bar before the bar goes. The cast picks the BView
	// overload, as a bare NULL could also mean a name.
	SetTarget(static_cast<BView*>(NULL));
	delete fTracker;
}

BArchivable* BScrollBar::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BScrollBar"))
		return NULL;
	return new BScrollBar(archive);
}

status_t BScrollBar::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status != B_OK)
		return status;
	into->AddFloat("_range", fMin);
	into->AddFloat("_range", fMax);
	into->AddFloat("_steps", fSmallStep);
	into->AddFloat("_steps", fLargeStep);
	into->AddFloat("_val", fValue);
	into->AddFloat("_prop", fProportion);
	into->AddInt32("_orient", int32(fOrientation));
	return B_OK;
}

// The target scrolled by itself: follow it without scrolling it again.
void BScrollBar::_TargetScrolled(BScrollBar* bar, float value)
{
	// An equal value ends here, which stops the echo of a scroll that this bar started. A new
	// value is taken as reported, without the clamping and rounding of SetValue.
	if (bar == NULL || bar->fValue == value)
		return;
	bar->fValue = value;
	bar->Invalidate();
	// Still called, so that a subclass hears of the change; the base method then asks the target
	// for the position it already has.
	bar->ValueChanged(value);
}

namespace BPrivate {

void ScrollBarAccess::TargetScrolled(BScrollBar* bar, float value)
{
	BScrollBar::_TargetScrolled(bar, value);
}

} // namespace BPrivate

void BScrollBar::ValueChanged(float newValue)
{
	if (fTarget == NULL)
		return;
	// Starts from the target's present origin, so the other axis keeps its place.
	BPoint where = fTarget->Bounds().LeftTop();
	if (fOrientation == B_HORIZONTAL)
		where.x = newValue;
	else
		where.y = newValue;
	fTarget->ScrollTo(where);
}

void BScrollBar::SetValue(float value)
{
	if (!Finite(value))
		return;
	// In a range of 0 to 100, 3.4 becomes 3 and 120 becomes 100. Rounding before the comparison
	// spares redraws and scrolls for drags of less than a unit.
	value = roundf(std::clamp(value, fMin, fMax));
	if (value == fValue)
		return;
	// Stored before ValueChanged, so that a report of the same position coming back through
	// _TargetScrolled finds it equal and stops.
	fValue = value;
	Invalidate();
	ValueChanged(value);
}

void BScrollBar::SetProportion(float proportion)
{
	if (!Finite(proportion))
		return;
	proportion = std::clamp(proportion, 0.0f, 1.0f);
	if (proportion == fProportion)
		return;
	fProportion = proportion;
	Invalidate();
}

void BScrollBar::SetRange(float min, float max)
{
	if (!Finite(min) || !Finite(max))
		return;
	if (max < min)
		max = min;
	if (min == fMin && max == fMax)
		return;
	fMin = min;
	fMax = max;
	Invalidate();
	// Shrinking 0 to 100 down to 0 to 50 moves a value of 80 to 50 and scrolls the target there. A
	// value that still fits is left alone and the target hears nothing.
	float clamped = roundf(std::clamp(fValue, fMin, fMax));
	if (clamped != fValue) {
		fValue = clamped;
		ValueChanged(clamped);
	}
}

void BScrollBar::GetRange(float* min, float* max) const
{
	if (min != NULL)
		*min = fMin;
	if (max != NULL)
		*max = fMax;
}

void BScrollBar::SetSteps(float smallStep, float largeStep)
{
	// One bad step rejects both. Zero is accepted and makes that step do nothing.
	if (!Finite(smallStep) || !Finite(largeStep) || smallStep < 0 || largeStep < 0)
		return;
	fSmallStep = smallStep;
	fLargeStep = largeStep;
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
	if (smallStep != NULL)
		*smallStep = fSmallStep;
	if (largeStep != NULL)
		*largeStep = fLargeStep;
}

void BScrollBar::SetTarget(BView* target)
{
	if (target == this)
		return;
	// Another bar may have taken the old target's place for this axis since; its registration must
	// not be wiped.
	if (fTarget != NULL && fTarget->ScrollBar(fOrientation) == this)
		BPrivate::ViewAccess::SetScrollBar(fTarget, fOrientation, NULL);
	fTarget = target;
	if (fTarget != NULL)
		BPrivate::ViewAccess::SetScrollBar(fTarget, fOrientation, this);
}

void BScrollBar::SetTarget(const char* targetName)
{
	if (targetName == NULL || Window() == NULL)
		return;
	// An unknown name keeps the present target.
	BView* target = Window()->FindView(targetName);
	if (target != NULL)
		SetTarget(target);
}

// Geometry, all along the bar's axis.

BRect BScrollBar::_DrawingBounds() const
{
	// Inside a scroll view, the bar's edges that lie on the scroll view's
	// outer line let that line be theirs: one dark line, not two.
	BRect bounds = Bounds();
	BScrollView* parent = dynamic_cast<BScrollView*>(Parent());
	if (parent == NULL || parent->Border() == B_NO_BORDER)
		return bounds;
	// Frame() is in the parent's coordinates, so it compares directly with the parent's bounds. In
	// a scroll view from 0 to 100, a bar ending at 99 is drawn one pixel wider, onto the line at
	// 100.
	BRect frame = Frame();
	BRect outer = parent->Bounds();
	if (frame.left == outer.left + 1)
		bounds.left--;
	if (frame.top == outer.top + 1)
		bounds.top--;
	if (frame.right == outer.right - 1)
		bounds.right++;
	if (frame.bottom == outer.bottom - 1)
		bounds.bottom++;
	return bounds;
}

bool BScrollBar::_HasArrows() const
{
	BRect bounds = _DrawingBounds();
	float length = fOrientation == B_VERTICAL ? bounds.Height() + 1 : bounds.Width() + 1;
	// A vertical bar 15 pixels wide has arrows 15 long, so it needs a length of 45 to show them.
	// Below that the track takes the whole bar.
	return length >= 2 * _ArrowLength() + kMinimumKnob;
}

float BScrollBar::_ArrowLength() const
{
	BRect bounds = _DrawingBounds();
	// Arrows are square: their length is the bar's thickness in pixels, hence the 1 added to the
	// rectangle's extent.
	return (fOrientation == B_VERTICAL ? bounds.Width() : bounds.Height()) + 1;
}

BRect BScrollBar::_ArrowFrame(Part arrow) const
{
	BRect bounds = _DrawingBounds();
	if (!_HasArrows())
		return BRect();
	float length = _ArrowLength() - 1;
	if (fOrientation == B_VERTICAL) {
		if (arrow == kDecrementArrow)
			return BRect(bounds.left, bounds.top, bounds.right, bounds.top + length);
		return BRect(bounds.left, bounds.bottom - length, bounds.right, bounds.bottom);
	}
	if (arrow == kDecrementArrow)
		return BRect(bounds.left, bounds.top, bounds.left + length, bounds.bottom);
	return BRect(bounds.right - length, bounds.top, bounds.right, bounds.bottom);
}

BRect BScrollBar::_TrackFrame() const
{
	// The track shares its end lines with the arrows.
	BRect track = _DrawingBounds();
	// With arrows of 15 pixels on a bar from 0 to 99, the first covers 0 to 14 and the track runs
	// from 14 to 85.
	float arrows = _HasArrows() ? _ArrowLength() - 1 : 0;
	if (fOrientation == B_VERTICAL) {
		track.top += arrows;
		track.bottom -= arrows;
	} else {
		track.left += arrows;
		track.right -= arrows;
	}
	return track;
}

BRect BScrollBar::_KnobFrame() const
{
	if (fMax <= fMin)
		return BRect();
	BRect track = _TrackFrame();
	bool vertical = fOrientation == B_VERTICAL;
	float trackLength = (vertical ? track.Height() : track.Width()) + 1;
	// A track of 100 at proportion 0.25 gives a knob of 25; at 0.05 the minimum raises it to 15.
	// On a track shorter than the minimum the lower bound shrinks too, since std::clamp needs its
	// bounds in order.
	float knobLength = std::clamp(roundf(trackLength * fProportion), std::min(kMinimumKnob, trackLength), trackLength);
	// The value's share of the range becomes the same share of the free travel: 80 in 0 to 200,
	// with a knob of 25 on a track of 100, starts 0.4 * 75 = 30 pixels in.
	float start =
		(vertical ? track.top : track.left) + roundf((fValue - fMin) / (fMax - fMin) * (trackLength - knobLength));
	if (vertical)
		return BRect(track.left, start, track.right, start + knobLength - 1);
	return BRect(start, track.top, start + knobLength - 1, track.bottom);
}

float BScrollBar::_ValueForKnobAt(float position) const
{
	BRect track = _TrackFrame();
	BRect knob = _KnobFrame();
	bool vertical = fOrientation == B_VERTICAL;
	// The inverse of _KnobFrame. Both extents are one below their pixel counts, so the difference
	// is the exact travel: 99 - 24 = 75, and an offset of 30 gives 80 in 0 to 200 again. Positions
	// past the track give values outside the range, which SetValue clamps.
	float free = vertical ? track.Height() - knob.Height() : track.Width() - knob.Width();
	if (free <= 0)
		return fMin;
	float offset = position - (vertical ? track.top : track.left);
	return fMin + offset / free * (fMax - fMin);
}

BScrollBar::Part BScrollBar::_PartAt(BPoint where) const
{
	// Arrows are tested first, because they share a line with the track and that line counts as
	// theirs.
	if (_ArrowFrame(kDecrementArrow).Contains(where))
		return kDecrementArrow;
	if (_ArrowFrame(kIncrementArrow).Contains(where))
		return kIncrementArrow;
	BRect knob = _KnobFrame();
	if (!knob.IsValid() || !_TrackFrame().Contains(where))
		return kNoPart;
	if (knob.Contains(where))
		return kKnob;
	float axis = fOrientation == B_VERTICAL ? where.y : where.x;
	float knobStart = fOrientation == B_VERTICAL ? knob.top : knob.left;
	return axis < knobStart ? kPageBefore : kPageAfter;
}

void BScrollBar::_Step(Part part)
{
	switch (part) {
		case kDecrementArrow:
			SetValue(fValue - fSmallStep);
			break;
		case kIncrementArrow:
			SetValue(fValue + fSmallStep);
			break;
		case kPageBefore:
			SetValue(fValue - fLargeStep);
			break;
		case kPageAfter:
			SetValue(fValue + fLargeStep);
			break;
		default:
			break;
	}
}

// Drawing and input.

void BScrollBar::Draw(BRect)
{
	BRect bounds = _DrawingBounds();
	uint32 flags = fMax <= fMin ? uint32(ControlLook::kDisabled) : 0;
	BRect track = _TrackFrame();
	ControlLook::DrawScrollBarTrack(this, track, fOrientation, flags);
	rgb_color high = HighColor();
	SetHighColor(ControlLook::FrameColor());
	StrokeRect(bounds);
	SetHighColor(high);

	if (_HasArrows()) {
		bool vertical = fOrientation == B_VERTICAL;
		Part arrows[] = {kDecrementArrow, kIncrementArrow};
		for (Part arrow : arrows) {
			uint32 arrowFlags = flags;
			// The arrow looks released while the pointer is off it, though the press goes on.
			if (fPressedPart == arrow && fTracker->IsPressedInside())
				arrowFlags |= ControlLook::kPressed;
			ControlLook::ArrowDirection direction = vertical
				? (arrow == kDecrementArrow ? ControlLook::kUpArrow : ControlLook::kDownArrow)
				: (arrow == kDecrementArrow ? ControlLook::kLeftArrow : ControlLook::kRightArrow);
			ControlLook::DrawArrowButton(this, _ArrowFrame(arrow), direction, arrowFlags);
		}
	}
	BRect knob = _KnobFrame();
	if (knob.IsValid())
		ControlLook::DrawScrollBarKnob(this, knob, fOrientation, fPressedPart == kKnob ? ControlLook::kPressed : 0);
}

void BScrollBar::AttachedToWindow()
{
	BView::AttachedToWindow();
}

void BScrollBar::DetachedFromWindow()
{
	// Ends a press that would otherwise outlive the window, since its MouseUp may not arrive here.
	fTracker->Cancel();
	fPressedPart = kNoPart;
	BView::DetachedFromWindow();
}

void BScrollBar::FrameResized(float width, float height)
{
	BView::FrameResized(width, height);
	// Arrows, track and knob all depend on the size, so the whole bar is redrawn.
	Invalidate();
}

void BScrollBar::MouseDown(BPoint where)
{
	if (fMax <= fMin)
		return;
	Part part = _PartAt(where);
	switch (part) {
		case kDecrementArrow:
		case kIncrementArrow:
			if (!fTracker->Press(this, _ArrowFrame(part), where, kRepeatStep))
				return;
			break;
		case kPageBefore:
		case kPageAfter:
			if (!fTracker->Press(this, _TrackFrame(), where, kRepeatStep))
				return;
			break;
		case kKnob: {
			BRect knob = _KnobFrame();
			// Keeps the grabbed spot under the pointer: a knob gripped 7 pixels from its start is
			// later placed at the pointer less 7, so it does not jump.
			fGrabOffset = fOrientation == B_VERTICAL ? where.y - knob.top : where.x - knob.left;
			SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
			break;
		}
		default:
			return;
	}
	// The first step follows at once, without waiting for a repeat. For the knob _Step does
	// nothing; MouseMoved does the work.
	fPressedPart = part;
	Invalidate();
	_Step(part);
}

void BScrollBar::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (fPressedPart == kKnob) {
		float position = (fOrientation == B_VERTICAL ? where.y : where.x) - fGrabOffset;
		SetValue(_ValueForKnobAt(position));
		return;
	}
	if (fPressedPart != kNoPart) {
		if (fTracker->Move(where))
			Invalidate();
		return;
	}
	BView::MouseMoved(where, transit, dragMessage);
}

void BScrollBar::MouseUp(BPoint where)
{
	if (fPressedPart == kNoPart)
		return;
	fTracker->Release(where);
	fPressedPart = kNoPart;
	Invalidate();
}

void BScrollBar::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kRepeatStep: {
			if (!fTracker->Repeat())
				return;
			if (fPressedPart == kPageBefore || fPressedPart == kPageAfter) {
				// Paging stops once the knob has reached the pointer.
				BPoint where;
				uint32 buttons;
				// Passing false asks for the pointer as it is now, not as queued messages have it,
				// so paging does not overshoot on an old position.
				GetMouse(&where, &buttons, false);
				if (_PartAt(where) != fPressedPart)
					return;
			}
			_Step(fPressedPart);
			return;
		}
		case B_MOUSE_WHEEL_CHANGED: {
			float dx = 0;
			float dy = 0;
			message->FindFloat("be:wheel_delta_x", &dx);
			message->FindFloat("be:wheel_delta_y", &dy);
			// A horizontal bar falls back to the vertical delta, so a plain wheel moves it too. A
			// delta of 2 with a small step of 5 scrolls by 2 * 5 * 3 = 30.
			float delta = fOrientation == B_HORIZONTAL && dx != 0 ? dx : dy;
			SetValue(fValue + delta * fSmallStep * kWheelSteps);
			return;
		}
		default:
			BView::MessageReceived(message);
			return;
	}
}

void BScrollBar::GetPreferredSize(float* width, float* height)
{
	BRect frame = Frame();
	if (width != NULL)
		*width = fOrientation == B_VERTICAL ? B_V_SCROLL_BAR_WIDTH : frame.Width();
	if (height != NULL)
		*height = fOrientation == B_HORIZONTAL ? B_H_SCROLL_BAR_HEIGHT : frame.Height();
}

// Room for a later minor version.
void BScrollBar::_ReservedScrollBar1()
{}
void BScrollBar::_ReservedScrollBar2()
{}
void BScrollBar::_ReservedScrollBar3()
{}
