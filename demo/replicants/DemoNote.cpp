/*
 * Draws a short text inside a border and carries it through an archive, so that another program
 * can rebuild the note from the message alone.
 */
#include "DemoNote.h"

#include "DemoSignature.h"

#include <Dragger.h>
#include <Message.h>

namespace {

const float kDraggerSize = 7;

} // namespace

DemoNote::DemoNote(BRect frame, const char* text)
	: BView(frame, "DemoNote", B_FOLLOW_NONE, B_WILL_DRAW), fText(text != NULL ? text : "")
{
	SetViewColor(255, 244, 160);
	BRect bounds = Bounds();
	// BRect edges are inclusive: in a note whose bounds end at (119, 79) the handle runs from
	// (112, 72) to that corner, 8 pixels each way.
	AddChild(new BDragger(BRect(bounds.right - kDraggerSize, bounds.bottom - kDraggerSize, bounds.right, bounds.bottom),
		this, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
}

DemoNote::DemoNote(BMessage* archive) : BView(archive)
{
	const char* text;
	// An archive without "text" still gives a note, an empty one.
	if (archive->FindString("text", &text) == B_OK)
		fText = text;
}

BArchivable* DemoNote::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "DemoNote"))
		return NULL;
	return new DemoNote(archive);
}

status_t DemoNote::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status == B_OK)
		status = into->AddString("text", fText.c_str());
	// instantiate_object reads this to find the library when the class is not loaded yet.
	if (status == B_OK)
		status = into->AddString("add_on", DEMO_REPLICANTS_SIGNATURE);
	return status;
}

void DemoNote::Draw(BRect)
{
	BRect bounds = Bounds();
	SetHighColor(60, 50, 0);
	SetLowColor(ViewColor());
	DrawString(fText.c_str(), BPoint(bounds.left + 6, bounds.top + 16));
	SetHighColor(200, 180, 60);
	StrokeRect(bounds);
}
