// An executable that carries no resources: the framework shows one alert,
// the application shuts itself down through its private message, and Run
// ends without MessageReceived ever seeing that message.

#include <Alert.h>
#include <Window.h>

#include "IEApplication.h"
#include "IEResourceHandler.h"
#include "app/LooperList.h"
#include "interface/WindowPrivate.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

static std::atomic<int> sAlerts{0};
static std::atomic<bool> sDone{false};

// Plays the user: presses the alert's only button each time one appears.
// The alert shows while the application is being made, so it is found in
// the list of loopers rather than through be_app, and looked at only once
// its own thread answered.
static void dismiss_alerts()
{
	BWindow* seen = NULL;
	while (!sDone) {
		BWindow* window = BPrivate::LooperList::Default().WindowAt(0);
		if (window != NULL && window != seen && BPrivate::WindowAccess::Sync(window) == B_OK &&
			dynamic_cast<BAlert*>(window) != NULL) {
			seen = window;
			sAlerts++;
			BPrivate::WindowAccess::InjectKeyDown(window, "\n");
		}
		snooze(10000);
	}
}

class BareApp : public IEApplication {
public:
	BareApp() : IEApplication("application/x-vnd.tamo-IEBare") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == IE_SHUTDOWN)
			printf("MessageReceived saw the shutdown message\n");
		IEApplication::MessageReceived(message);
	}
};

int main()
{
	std::thread player(dismiss_alerts);
	BareApp* app = new BareApp;
	printf("errors %d %d\n", int(app->Error()), int(resourcehandler->Error()));
	app->Run();
	printf("Run returned\n");
	delete app;
	sDone = true;
	player.join();
	printf("alerts %d\n", int(sAlerts));
	return 0;
}
