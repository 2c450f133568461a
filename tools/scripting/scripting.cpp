// scripting: sends one property request to a running application and
// prints the reply.

#include <Errors.h>
#include <Message.h>
#include <Messenger.h>

#include "ReplyFormat.h"
#include "ScriptingCommand.h"
#include "support/StatusName.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// What a script that runs the tool can tell apart.
enum { EXIT_OK = 0, EXIT_REQUEST_FAILED = 1, EXIT_USAGE = 2, EXIT_NOT_REACHED = 3 };

// Applied to delivery and to the reply separately, so a run with the default can wait close to 20
// seconds.
constexpr double kDefaultTimeoutSeconds = 10;
// Keeps the conversion to microseconds far inside 64 bits: 86400 seconds become 86400000000.
constexpr double kMaxTimeoutSeconds = 24 * 60 * 60;

void print_usage(FILE* stream)
{
	fputs("usage: scripting [-t SECONDS] VERB [PROPERTY [SPECIFIER] of ...] SIGNATURE\n"
		  "                 [to VALUE] [with NAME=VALUE ...]\n"
		  "\n"
		  "VERB is get, set, count, create, delete, execute or getsuites; set takes \"to VALUE\".\n"
		  "A SPECIFIER is a number (index), -N (reverse index), A..B (range), id N, name TEXT,\n"
		  "or any other word (name). Values are typed as type:text (string, bool, int8 ... uint64,\n"
		  "float, double, point, rect) or guessed from the text.\n"
		  "-t SECONDS bounds the wait for delivery and for the reply (10 by default).\n"
		  "\n"
		  "example: scripting count Window of application/x-vnd.tamo-Holdra\n"
		  "exit status: 0 done, 1 the request failed, 2 bad command, 3 target not reached\n",
		stream);
}

} // namespace

int main(int argc, char** argv)
{
	double seconds = kDefaultTimeoutSeconds;
	int option;
	// "+": options end at the verb, so "-1" later is a reverse index.
	while ((option = getopt(argc, argv, "+t:h")) != -1) {
		switch (option) {
			case 't': {
				char* end;
				// An empty argument also leaves end at the terminator, but it yields 0 and the
				// range test refuses it; "5s" stops at the "s".
				seconds = strtod(optarg, &end);
				// NaN compares false against both bounds, so it needs the finite test to be
				// caught.
				if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxTimeoutSeconds) {
					fprintf(stderr, "scripting: bad time-out \"%s\": give seconds, more than 0\n", optarg);
					return EXIT_USAGE;
				}
				break;
			}
			case 'h':
				print_usage(stdout);
				return EXIT_OK;
			// Reached for an unknown letter and for -t without its argument.
			default:
				print_usage(stderr);
				return EXIT_USAGE;
		}
	}

	ScriptingCommand command;
	// optind is the first word after the options: "-t 5 count Window of SIG" gives argc 7 and
	// optind 3, so four words are parsed.
	if (command.Parse(argc - optind, argv + optind) != B_OK) {
		fprintf(stderr, "scripting: %s\n", command.ErrorText().c_str());
		print_usage(stderr);
		return EXIT_USAGE;
	}

	status_t status;
	// Team -1 accepts any running instance with this signature; the constructor does not launch
	// the application.
	BMessenger target(command.Signature().c_str(), -1, &status);
	if (status != B_OK || !target.IsValid()) {
		fprintf(stderr, "scripting: %s is not running\n", command.Signature().c_str());
		return EXIT_NOT_REACHED;
	}

	bigtime_t timeout = bigtime_t(seconds * 1000000);
	// SendMessage takes a non-const message, while Request() hands out a const reference.
	BMessage request(command.Request());
	BMessage reply;
	// B_OK means only that a reply came back; whether the request worked is read from the reply
	// below.
	status = target.SendMessage(&request, &reply, timeout, timeout);
	if (status != B_OK) {
		fprintf(stderr, "scripting: no reply from %s: %s\n", command.Signature().c_str(),
			BPrivate::status_name(status).c_str());
		// A time-out waiting for the reply ends here too, so the target may still have acted on
		// the request.
		return EXIT_NOT_REACHED;
	}

	std::string text;
	status_t error = reply_error(reply, &text);
	if (error != B_OK) {
		fprintf(stderr, "scripting: %s%s%s\n", BPrivate::status_name(error).c_str(), text.empty() ? "" : ": ",
			text.c_str());
		return EXIT_REQUEST_FAILED;
	}
	fputs(format_reply(reply).c_str(), stdout);
	return EXIT_OK;
}
