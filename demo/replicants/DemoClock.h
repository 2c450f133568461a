#pragma once

#include <View.h>

class BMessageRunner;

// A replicant clock: the time of day, drawn again every second.
class DemoClock : public BView {
public:
	DemoClock(BRect frame);
	DemoClock(BMessage* archive);
	virtual ~DemoClock();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* into, bool deep = true) const;

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MessageReceived(BMessage* message);
	virtual void AboutRequested();

private:
	BMessageRunner* fTicker;
};
