// A program with an option of its own, "--verbose", for the tests of what
// the platform leaves to a program's command line. It asks the platform to
// answer as OPTIONS_STAND_IN_ASKS says ("standard": --help and --version;
// "strict": those, and refusing what it does not know; anything else:
// nothing), prints each argument ArgvReceived gets on a line of its own,
// "verbose" once it has seen its option, and "ready" at ReadyToRun, and
// then quits.

#include <Application.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class OptionsApplication : public BApplication {
public:
	OptionsApplication() : BApplication("application/x-vnd.test-options-stand-in") {}

	void ArgvReceived(int32 argc, char** argv) override
	{
		for (int32 i = 0; i < argc; i++) {
			printf("argument: %s\n", argv[i]);
			if (strcmp(argv[i], "--verbose") == 0)
				fVerbose = true;
		}
	}

	void ReadyToRun() override
	{
		if (fVerbose)
			printf("verbose\n");
		printf("ready\n");
		fflush(stdout);
		Quit();
	}

private:
	bool fVerbose = false;
};

} // namespace

int main()
{
	const char* asks = getenv("OPTIONS_STAND_IN_ASKS");
	if (asks != NULL && strcmp(asks, "standard") == 0)
		BApplication::SetCommandLineOptions(B_ANSWER_STANDARD_OPTIONS);
	else if (asks != NULL && strcmp(asks, "strict") == 0)
		BApplication::SetCommandLineOptions(B_ANSWER_STANDARD_OPTIONS | B_REFUSE_UNKNOWN_OPTIONS);
	OptionsApplication application;
	application.Run();
	return 0;
}
