#include "InfoApplication.h"

#include "Constants.h"
#include "InfoWindow.h"

#include <Roster.h>

int main()
{
	BApplication::SetCommandLineOptions(B_ANSWER_STANDARD_OPTIONS | B_REFUSE_UNKNOWN_OPTIONS);
	InfoApplication application;
	application.Run();
	return 0;
}

InfoApplication::InfoApplication() : IEApplication("application/x-vnd.tamo-Skevo"), fFirstLaunch(true)
{
	fWindow = BMessenger(new InfoWindow());
}

InfoApplication::~InfoApplication()
{
	be_roster->StopWatching(fWatchMessenger);
}

void InfoApplication::ReadyToRun()
{
	fWatchMessenger = BMessenger(this);
	be_roster->StartWatching(fWatchMessenger, B_REQUEST_LAUNCHED | B_REQUEST_QUIT);
	// The container is checked once at start, before any notice comes.
	PostMessage(B_SOME_APP_LAUNCHED);
}

void InfoApplication::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_SOME_APP_LAUNCHED:
		case B_SOME_APP_QUIT:
		case B_SOME_APP_ACTIVATED:
			if (be_roster->IsRunning(HOLDRA_APP))
				break;
			be_roster->Launch(HOLDRA_APP);
			if (fFirstLaunch) {
				_ShowWindow();
				fFirstLaunch = false;
			} else {
				// A window that is gone gets nothing: the messenger is
				// invalid then and the send fails.
				BMessage update(MSG_UPDATE_CONTAINER);
				fWindow.SendMessage(&update, static_cast<BHandler*>(NULL), B_INFINITE_TIMEOUT);
			}
			break;
		default:
			BApplication::MessageReceived(message);
			break;
	}
}

void InfoApplication::_ShowWindow()
{
	// Another program may have quit the hidden window already: it is
	// reached only while its lock, taken through the messenger, says it
	// still exists.
	if (!fWindow.LockTarget())
		return;
	BLooper* looper = NULL;
	InfoWindow* window = dynamic_cast<InfoWindow*>(fWindow.Target(&looper));
	if (window != NULL) {
		window->GetPrefs();
		window->Show();
	}
	if (looper != NULL)
		looper->Unlock();
}
