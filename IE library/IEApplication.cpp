#include "IEApplication.h"

#include "IEResourceHandler.h"

#include <Roster.h>

IEApplication::IEApplication(const char* signature) : BApplication(signature), fError(0)
{
	// The resources are always read from the running executable; an entry
	// left empty simply fails to open.
	app_info info;
	GetAppInfo(&info);
	resourcehandler = new IEResourceHandler(info.ref, this);
	if (resourcehandler->Error() != 0) {
		fError = -1;
		PostMessage(IE_SHUTDOWN);
	}
}

IEApplication::~IEApplication()
{
	delete resourcehandler;
	// Windows the platform base still quits must not reach a deleted handler.
	resourcehandler = NULL;
}

void IEApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message != NULL && message->what == IE_SHUTDOWN) {
		Quit();
		return;
	}
	BApplication::DispatchMessage(message, handler);
}
