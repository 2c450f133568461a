/*
 * Draws the time of day in a view that can be archived and made again in another program. While
 * the view is attached, a message runner sends it a tick each second; the tick only invalidates
 * the view, and the drawing that follows reads the time afresh. A copy made from an archive
 * therefore starts ticking once it is attached to a window.
 */
#include "DemoClock.h"

#include "DemoSignature.h"

#include <Alert.h>
#include <Dragger.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>

#include <ctime>

namespace {

enum { kTick = 'tick' };
const float kDraggerSize = 7;

} // namespace

DemoClock::DemoClock(BRect frame) : BView(frame, "DemoClock", B_FOLLOW_NONE, B_WILL_DRAW), fTicker(NULL)
{
	SetViewColor(240, 240, 232);
	BRect bounds = Bounds();
	// BRect edges are inclusive: with a right edge of 119 the handle spans 112 to 119, 8 pixels.
	AddChild(new BDragger(BRect(bounds.right - kDraggerSize, bounds.bottom - kDraggerSize, bounds.right, bounds.bottom),
		this, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
}

// The dragger comes back from "_views" with the other children.
DemoClock::DemoClock(BMessage* archive) : BView(archive), fTicker(NULL)
{}

DemoClock::~DemoClock()
{
	delete fTicker;
}

BArchivable* DemoClock::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "DemoClock"))
		return NULL;
	return new DemoClock(archive);
}

status_t DemoClock::Archive(BMessage* into, bool deep) const
{
	status_t status = BView::Archive(into, deep);
	if (status == B_OK)
		status = into->AddString("add_on", DEMO_REPLICANTS_SIGNATURE);
	return status;
}

void DemoClock::AttachedToWindow()
{
	delete fTicker;
	BMessage tick(kTick);
	// The interval is in microseconds. The messenger needs the view's looper, so the runner cannot
	// be made in the constructor.
	fTicker = new BMessageRunner(BMessenger(this), &tick, 1000000);
}

void DemoClock::DetachedFromWindow()
{
	delete fTicker;
	// Cleared so that the destructor or a later attach does not delete it twice.
	fTicker = NULL;
}

void DemoClock::Draw(BRect)
{
	time_t now = time(NULL);
	struct tm local;
	localtime_r(&now, &local);
	// "HH:MM:SS" takes 9 bytes with its terminator.
	char text[16];
	strftime(text, sizeof(text), "%H:%M:%S", &local);
	BRect bounds = Bounds();
	SetHighColor(0, 0, 0);
	SetLowColor(ViewColor());
	SetFontSize(18);
	float width = StringWidth(text);
	DrawString(text, BPoint(bounds.left + (bounds.Width() - width) / 2, bounds.top + bounds.Height() / 2 + 6));
	SetHighColor(128, 128, 128);
	StrokeRect(bounds);
}

void DemoClock::MessageReceived(BMessage* message)
{
	if (message->what == kTick) {
		Invalidate();
		return;
	}
	BView::MessageReceived(message);
}

void DemoClock::AboutRequested()
{
	BAlert* alert = new BAlert("About", "DemoClock, a replicant of the demo replicants: the time of day, every second.",
		"OK", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	// Go with NULL returns at once, so the clock's window keeps running while the alert is open.
	alert->Go(NULL);
}
