// Stands in for an application that the tests need running: it registers
// under the signature given on its command line, at run time, and carries no
// signature resource, so nothing can ever launch it by signature. It prints
// "ready" once it counts as running and quits on B_QUIT_REQUESTED, on
// SIGTERM, or after a minute, so it never outlives a test.

#include <AppDefs.h>
#include <Application.h>
#include <MessageRunner.h>
#include <Messenger.h>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

constexpr bigtime_t kLifetime = 60000000;

sigset_t sTerm;

// Started once the application exists, with its messenger: a send to an
// application that is gone fails cleanly.
void* wait_for_term(void* application)
{
	int signal;
	if (sigwait(&sTerm, &signal) == 0)
		static_cast<BMessenger*>(application)->SendMessage(B_QUIT_REQUESTED);
	return NULL;
}

class StandIn : public BApplication {
public:
	StandIn(const char* signature) : BApplication(signature), fTimeLimit(NULL) {}
	~StandIn() override { delete fTimeLimit; }

	void ReadyToRun() override
	{
		BMessage quit(B_QUIT_REQUESTED);
		fTimeLimit = new BMessageRunner(be_app_messenger, &quit, kLifetime, 1);
		printf("ready\n");
		fflush(stdout);
	}

private:
	BMessageRunner* fTimeLimit;
};

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: AppStandIn SIGNATURE\n");
		return 2;
	}
	// Blocked first, so a SIGTERM that comes early waits for the thread.
	sigemptyset(&sTerm);
	sigaddset(&sTerm, SIGTERM);
	pthread_sigmask(SIG_BLOCK, &sTerm, NULL);
	StandIn application(argv[1]);
	static BMessenger messenger(be_app_messenger);
	pthread_t waiter;
	pthread_create(&waiter, NULL, wait_for_term, &messenger);
	pthread_detach(waiter);
	application.Run();
	return 0;
}
