#include "HelloView.h"

#include <Dragger.h>
#include <Message.h>

#include <cstdio>

namespace {

const char* const kClicksField = "hello:clicks";
const float kDraggerSize = 7;

} // namespace

HelloView::HelloView(BRect frame) : BView(frame, "HelloView", B_FOLLOW_NONE, B_WILL_DRAW), fClicks(0)
{
	SetViewColor(224, 236, 255);
	// The handle a person drags the replicant by; it is a child view, so it
	// is archived and comes back with the others.
	BRect bounds = Bounds();
	AddChild(new BDragger(BRect(bounds.right - kDraggerSize, bounds.bottom - kDraggerSize, bounds.right, bounds.bottom),
		this, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
}

// BView's constructor brings back the frame, the colours and the children
// (the dragger among them); the rest is ours.
HelloView::HelloView(BMessage* archive) : BView(archive), fClicks(0)
{
	archive->FindInt32(kClicksField, &fClicks);
}

BArchivable* HelloView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "HelloView"))
		return NULL;
	return new HelloView(archive);
}

status_t HelloView::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status == B_OK)
		status = into->AddInt32(kClicksField, fClicks);
	// Without "add_on" a host could make the view only from code it has
	// already loaded.
	if (status == B_OK)
		status = into->AddString("add_on", HELLO_REPLICANT_SIGNATURE);
	return status;
}

void HelloView::Draw(BRect)
{
	BRect bounds = Bounds();
	SetLowColor(ViewColor());
	SetHighColor(20, 40, 90);
	DrawString("Hello, replicant", BPoint(bounds.left + 8, bounds.top + 18));
	char clicks[32];
	snprintf(clicks, sizeof(clicks), "%d clicks", int(fClicks));
	SetHighColor(90, 100, 120);
	DrawString(clicks, BPoint(bounds.left + 8, bounds.top + 36));
	StrokeRect(bounds);
}

void HelloView::MouseDown(BPoint)
{
	fClicks++;
	Invalidate();
}
