#include <Dragger.h>

#include <AppDefs.h>
#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// How far the pointer moves with the button down before a press is a drag.
const float kDragDistance = 2;
std::atomic<bool> sDraggersDrawn{true};

} // namespace

BDragger::BDragger(BRect frame, BView* target, uint32 resizingMode, uint32 flags)
	: BView(frame, "_dragger_", resizingMode, flags), fTarget(target), fPressed(false)
{}

BDragger::BDragger(BMessage* archive) : BView(archive), fTarget(NULL), fPressed(false)
{}

BDragger::~BDragger()
{}

BArchivable* BDragger::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BDragger"))
		return NULL;
	return new BDragger(archive);
}

status_t BDragger::Archive(BMessage* into, bool deep) const
{
	// The class name comes from the object's type, so it reads "BDragger".
	return BView::Archive(into, deep);
}

void BDragger::AttachedToWindow()
{
	if (fTarget == NULL)
		fTarget = Parent();
	if (Parent() != NULL)
		SetViewColor(Parent()->ViewColor());
}

void BDragger::DetachedFromWindow()
{
	fPressed = false;
}

void BDragger::Draw(BRect)
{
	if (!sDraggersDrawn)
		return;
	BRect bounds = Bounds();
	SetHighColor(ViewColor());
	FillRect(bounds);
	SetHighColor(0, 0, 0);
	StrokeRect(bounds);
	// Diagonal hatching, the look of a grip.
	SetHighColor(96, 96, 96);
	float size = std::min(bounds.Width(), bounds.Height());
	for (float step = 2; step < size * 2; step += 2) {
		BPoint start(bounds.left + std::max(0.f, step - size), bounds.top + std::min(step, size));
		BPoint end(bounds.left + std::min(step, size), bounds.top + std::max(0.f, step - size));
		StrokeLine(start, end);
	}
	SetHighColor(0, 0, 0);
	StrokeRect(bounds);
}

void BDragger::MouseDown(BPoint where)
{
	if (fTarget == NULL)
		return;
	fPressed = true;
	fPressPoint = where;
	SetMouseEventMask(B_POINTER_EVENTS);
}

void BDragger::MouseUp(BPoint)
{
	fPressed = false;
}

void BDragger::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fPressed)
		return;
	if (fabsf(where.x - fPressPoint.x) < kDragDistance && fabsf(where.y - fPressPoint.y) < kDragDistance)
		return;
	fPressed = false;
	_StartDrag(where);
}

void BDragger::_StartDrag(BPoint where)
{
	if (fTarget == NULL || Window() == NULL)
		return;
	BMessage archive(B_ARCHIVED_OBJECT);
	if (fTarget->Archive(&archive, true) != B_OK)
		return;
	// A dragger inside its target travels in the target's "_views"; one
	// outside it travels beside, as the platform carries it.
	bool inside = false;
	for (BView* view = Parent(); view != NULL; view = view->Parent()) {
		if (view == fTarget)
			inside = true;
	}
	if (!inside) {
		BMessage widget;
		if (Archive(&widget, false) == B_OK)
			archive.AddMessage("__widget", &widget);
	}
	// Where it was when pressed, relative to the pointer, which may have
	// gone far since.
	BRect frame = ConvertFromScreen(fTarget->ConvertToScreen(fTarget->Bounds()));
	frame.OffsetBy(where - fPressPoint);
	DragMessage(&archive, frame, this);
}

status_t BDragger::ShowAllDraggers()
{
	sDraggersDrawn = true;
	return B_OK;
}

status_t BDragger::HideAllDraggers()
{
	sDraggersDrawn = false;
	return B_OK;
}

bool BDragger::AreDraggersDrawn()
{
	return sDraggersDrawn;
}
