#pragma once

#include <Application.h>

// Message the application posts to itself to shut down after a resource
// error; never passed on.
enum { IE_SHUTDOWN = 'IEsd' };

// The base of every program's application: it opens the program's own
// executable as its resource file through the process-wide resourcehandler.
class IEApplication : public BApplication {
public:
	IEApplication(const char* signature);
	virtual ~IEApplication();

	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	int32 Error() const { return fError; }

private:
	int32 fError;
};
