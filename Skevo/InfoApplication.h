#pragma once

#include "IEApplication.h"

#include <Messenger.h>

class InfoWindow;

// Skevo's application: it keeps the container running, launching it
// whenever a roster notice finds it gone, and shows its window the first
// time it does.
class InfoApplication : public IEApplication {
public:
	InfoApplication();
	virtual ~InfoApplication();

	virtual void MessageReceived(BMessage* message);
	virtual void ReadyToRun();

private:
	BMessenger fWatchMessenger;
	// Deletes itself when it quits; never deleted here.
	InfoWindow* fWindow;
	bool fFirstLaunch;
};
