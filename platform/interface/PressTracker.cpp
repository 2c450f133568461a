/*
 * Follows one mouse press at a time from Press() through Move() to Release() or Cancel(),
 * remembering whether the pointer is over the area. An optional message runner sends the view
 * repeat messages meanwhile, and Repeat() filters them.
 */
#include "interface/PressTracker.h"

#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <View.h>

namespace BPrivate {

PressTracker::PressTracker() : fView(NULL), fTracking(false), fInside(false), fPressTime(0), fRunner(NULL)
{}

PressTracker::~PressTracker()
{
	_StopRepeat();
}

bool PressTracker::Press(BView* view, BRect area, BPoint where, uint32 repeatCode)
{
	if (view == NULL || !area.Contains(where))
		return false;
	// A new press replaces one still going on, whose runner would otherwise keep sending.
	_StopRepeat();
	fView = view;
	fArea = area;
	fTracking = true;
	fInside = true;
	fPressTime = system_time();
	// The release must come back here even when it happens elsewhere.
	view->SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
	if (repeatCode != 0 && view->Window() != NULL) {
		BMessage repeat(repeatCode);
		fRunner = new BMessageRunner(BMessenger(view), &repeat, kRepeatInterval);
		if (fRunner->InitCheck() != B_OK)
			_StopRepeat();
	}
	return true;
}

bool PressTracker::Move(BPoint where)
{
	if (!fTracking)
		return false;
	bool inside = fArea.Contains(where);
	if (inside == fInside)
		return false;
	fInside = inside;
	return true;
}

bool PressTracker::Release(BPoint where)
{
	if (!fTracking)
		return false;
	bool inside = fArea.Contains(where);
	fTracking = false;
	fInside = false;
	_StopRepeat();
	return inside;
}

void PressTracker::Cancel()
{
	fTracking = false;
	fInside = false;
	_StopRepeat();
}

bool PressTracker::Repeat()
{
	if (!fTracking)
		return false;
	// Ticks come every 50 ms, but those in the first 300 ms are refused, so a short click acts
	// once.
	if (system_time() - fPressTime < kRepeatDelay)
		return false;
	return fInside;
}

void PressTracker::_StopRepeat()
{
	// Deleting NULL does nothing, so this may be called with no repeat running.
	delete fRunner;
	fRunner = NULL;
}

} // namespace BPrivate
