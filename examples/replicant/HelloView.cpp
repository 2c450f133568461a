#include "HelloView.h"

#include <Dragger.h>
#include <Looper.h>
#include <Message.h>
#include <Shelf.h>
#include <TextControl.h>

#include <cstdio>
#include <string>

namespace {

const char* const kClicksField = "hello:clicks";
const float kDraggerSize = 7;
// The text control's message at each change of the name.
const uint32 kNameChanged = 'hlNm';

} // namespace

HelloView::HelloView(BRect frame) : BView(frame, "HelloView", B_FOLLOW_NONE, B_WILL_DRAW), fClicks(0), fName(NULL)
{
	SetViewColor(224, 236, 255);
	_AddName();
	// The handle a person drags the replicant by; it is a child view, so it
	// is archived and comes back with the others.
	BRect bounds = Bounds();
	AddChild(new BDragger(BRect(bounds.right - kDraggerSize, bounds.bottom - kDraggerSize, bounds.right, bounds.bottom),
		this, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
}

// BView's constructor brings back the frame, the colours and the children
// (the dragger and the text control among them, with its text); the rest
// is ours.
HelloView::HelloView(BMessage* archive) : BView(archive), fClicks(0), fName(NULL)
{
	archive->FindInt32(kClicksField, &fClicks);
	fName = dynamic_cast<BTextControl*>(FindView("Name"));
	if (fName == NULL)
		_AddName();
	fName->SetModificationMessage(new BMessage(kNameChanged));
}

void HelloView::_AddName()
{
	BRect bounds = Bounds();
	fName = new BTextControl(BRect(bounds.left + 6, bounds.top + 44, bounds.right - 10, bounds.top + 64), "Name",
		"Name:", "replicant", NULL);
	fName->SetDivider(36);
	fName->SetModificationMessage(new BMessage(kNameChanged));
	AddChild(fName);
}

void HelloView::AttachedToWindow()
{
	BView::AttachedToWindow();
	fName->SetTarget(this);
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
	std::string greeting = std::string("Hello, ") + fName->Text();
	DrawString(greeting.c_str(), BPoint(bounds.left + 8, bounds.top + 18));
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
	_Changed();
}

void HelloView::MessageReceived(BMessage* message)
{
	if (message->what == kNameChanged) {
		Invalidate();
		_Changed();
		return;
	}
	BView::MessageReceived(message);
}

// What the archive holds changed: a shelf this view stands on writes its
// store soon (in the program's own window nothing happens).
void HelloView::_Changed()
{
	Looper()->PostMessage(B_REPLICANT_CHANGED, this);
}
