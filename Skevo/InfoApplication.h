#pragma once

#include "IEApplication.h"

#include <Messenger.h>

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
	void _ShowWindow();

	BMessenger fWatchMessenger;
	// The window deletes itself when it quits; it is reached only through
	// this messenger.
	BMessenger fWindow;
	bool fFirstLaunch;
};
