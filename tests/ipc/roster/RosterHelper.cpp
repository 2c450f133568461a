// A small application for the roster tests. Its signature comes from its own
// resources. It quits on SIGTERM, the normal way, through B_QUIT_REQUESTED,
// and writes what happens to it, one line each, to the file named by
// ROSTER_HELPER_LOG: "ready", "relaunch", "argv ARG...", "message WHAT",
// "quit", each followed by its team.

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <Resources.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace {

void log_line(const std::string& text)
{
	const char* path = getenv("ROSTER_HELPER_LOG");
	if (path == NULL || path[0] == '\0')
		return;
	std::string line = text + " " + std::to_string(getpid()) + "\n";
	// One write with O_APPEND: lines of several instances do not mix.
	int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
	if (fd < 0)
		return;
	ssize_t ignored = write(fd, line.data(), line.size());
	(void)ignored;
	close(fd);
}

void* wait_for_term(void* set)
{
	int signal;
	if (sigwait(static_cast<sigset_t*>(set), &signal) == 0 && be_app != NULL)
		be_app->PostMessage(B_QUIT_REQUESTED);
	return NULL;
}

class HelperApplication : public BApplication {
public:
	HelperApplication(const char* signature) : BApplication(signature) {}

	void ReadyToRun() override { log_line("ready"); }

	void ArgvReceived(int32 argc, char** argv) override
	{
		std::string line = "argv";
		for (int32 i = 1; i < argc; i++)
			line += std::string(" ") + argv[i];
		log_line(line);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_SILENT_RELAUNCH) {
			log_line("relaunch");
			return;
		}
		char what[5] = {};
		uint32 code = message->what;
		for (int i = 0; i < 4; i++)
			what[i] = static_cast<char>(code >> (24 - 8 * i));
		log_line(std::string("message ") + what);
	}
};

} // namespace

int main()
{
	BResources resources("/proc/self/exe");
	size_t size = 0;
	const char* signature = static_cast<const char*>(resources.LoadResource('MIMS', "BEOS:APP_SIG", &size));
	if (signature == NULL || size == 0 || signature[size - 1] != '\0') {
		fprintf(stderr, "RosterHelper: no signature in the resources\n");
		return 1;
	}

	static sigset_t terms;
	sigemptyset(&terms);
	sigaddset(&terms, SIGTERM);
	pthread_sigmask(SIG_BLOCK, &terms, NULL);

	HelperApplication application(signature);
	pthread_t waiter;
	pthread_create(&waiter, NULL, wait_for_term, &terms);
	pthread_detach(waiter);
	application.Run();
	log_line("quit");
	return 0;
}
