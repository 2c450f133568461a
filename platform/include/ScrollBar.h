#pragma once

#include <View.h>

namespace BPrivate {
class PressTracker;
struct ScrollBarAccess;
} // namespace BPrivate

// A scroll bar for a target view: its value is the target's scroll offset
// on the bar's axis. Arrows at both ends move by the small step, a click in
// the track by the big step, and the knob, whose length shows the
// proportion of the data that is visible, can be dragged.
class B_EXPORT BScrollBar : public BView {
public:
	BScrollBar(BRect frame, const char* name, BView* target, float min, float max, orientation direction);
	// Fields as in the reference's "Archive fields of the controls". The target is
	// not archived: a scroll view finds it again.
	BScrollBar(BMessage* archive);
	virtual ~BScrollBar();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void Draw(BRect updateRect);
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void FrameResized(float width, float height);
	virtual void MessageReceived(BMessage* message);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void GetPreferredSize(float* width, float* height);

	// Hook: the value changed; scrolls the target.
	virtual void ValueChanged(float newValue);

	void SetValue(float value);
	float Value() const { return fValue; }
	// The visible part of the data, 0 to 1: the knob's share of the track.
	void SetProportion(float proportion);
	float Proportion() const { return fProportion; }
	void SetRange(float min, float max);
	void GetRange(float* min, float* max) const;
	void SetSteps(float smallStep, float largeStep);
	void GetSteps(float* smallStep, float* largeStep) const;

	void SetTarget(BView* target);
	// Looks the view up by name in the bar's window.
	void SetTarget(const char* targetName);
	BView* Target() const { return fTarget; }
	orientation Orientation() const { return fOrientation; }

private:
	friend struct BPrivate::ScrollBarAccess;

	BScrollBar(const BScrollBar&) = delete;
	BScrollBar& operator=(const BScrollBar&) = delete;

	enum Part { kNoPart, kDecrementArrow, kIncrementArrow, kPageBefore, kPageAfter, kKnob };

	void _Init(BView* target, float min, float max, orientation direction);
	static void _TargetScrolled(BScrollBar* bar, float value);
	BRect _DrawingBounds() const;
	bool _HasArrows() const;
	float _ArrowLength() const;
	BRect _ArrowFrame(Part arrow) const;
	// The part between the arrows.
	BRect _TrackFrame() const;
	BRect _KnobFrame() const;
	Part _PartAt(BPoint where) const;
	float _ValueForKnobAt(float position) const;
	// One step of the pressed part: an arrow's small step, a page.
	void _Step(Part part);

	BView* fTarget;
	orientation fOrientation;
	float fMin;
	float fMax;
	float fValue;
	float fProportion;
	float fSmallStep;
	float fLargeStep;
	Part fPressedPart;
	// Where in the knob it was grabbed, along the axis.
	float fGrabOffset;
	BPrivate::PressTracker* fTracker;

private:
	// Room for the virtual methods a later minor version adds.
	virtual void _ReservedScrollBar1();
	virtual void _ReservedScrollBar2();
	virtual void _ReservedScrollBar3();
};
