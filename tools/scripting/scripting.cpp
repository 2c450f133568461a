// scripting: sends one property request to a running application and
// prints the reply, or keeps the archive it holds in a file.

#include <Errors.h>
#include <Message.h>
#include <Messenger.h>

#include "ReplyFormat.h"
#include "ScriptingCommand.h"
#include "app/MessagePrivate.h"
#include "storage/ReadFile.h"
#include "storage/StoreFile.h"
#include "support/StatusName.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <string>
#include <vector>

namespace {

// What a script that runs the tool can tell apart.
enum { EXIT_OK = 0, EXIT_REQUEST_FAILED = 1, EXIT_USAGE = 2, EXIT_NOT_REACHED = 3, EXIT_FILE_FAILED = 4 };

// Applied to delivery and to the reply separately, so a run with the default can wait close to 20
// seconds.
constexpr double kDefaultTimeoutSeconds = 10;
// Keeps the conversion to microseconds far inside 64 bits: 86400 seconds become 86400000000.
constexpr double kMaxTimeoutSeconds = 24 * 60 * 60;

void print_usage(FILE* stream)
{
	fputs("usage: scripting [-t SECONDS] VERB [PROPERTY [SPECIFIER] of ...] SIGNATURE\n"
		  "                 [to VALUE] [with NAME=VALUE ...] [from FILE] [into FILE]\n"
		  "       scripting --help | --version\n"
		  "\n"
		  "VERB is get, set, count, create, delete, execute or getsuites; set takes \"to VALUE\".\n"
		  "A SPECIFIER is a number (index), -N (reverse index), A..B (range), id N, name TEXT,\n"
		  "or any other word (name). Values are typed as type:text (string, bool, int8 ... uint64,\n"
		  "float, double, point, rect) or guessed from the text.\n"
		  "\"from FILE\" sends the archive kept in FILE as the request's data; \"into FILE\"\n"
		  "writes the archive of the reply into FILE instead of printing it.\n"
		  "-t SECONDS bounds the wait for delivery and for the reply (10 by default).\n"
		  "\n"
		  "example: scripting count Window of application/x-vnd.tamo-Holdra\n"
		  "exit status: 0 done, 1 the request failed, 2 bad command, 3 target not reached,\n"
		  "4 the archive file could not be read or written\n",
		stream);
}

// The archive a file keeps, as "from FILE" sends it: a regular file no
// larger than a message can be, so a FIFO or a device holds nobody.
bool read_archive(const std::string& path, BMessage* archive)
{
	std::string bytes;
	status_t status = BPrivate::read_file(path.c_str(), B_MESSAGE_MAX_FLATTENED_SIZE, &bytes);
	if (status != B_OK) {
		fprintf(stderr, "scripting: cannot read %s: %s\n", path.c_str(),
			BPrivate::unread_reason(status, "a message").c_str());
		return false;
	}
	if (archive->Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK) {
		fprintf(stderr, "scripting: %s holds no archive\n", path.c_str());
		return false;
	}
	return true;
}

// Written into a new file of its own beside FILE and renamed over it, so a
// failed write never leaves half an archive behind, and nothing found there
// (a link planted in the new file's place) is ever opened.
bool write_archive(const std::string& path, const BMessage& archive)
{
	std::vector<char> bytes;
	if (BPrivate::flatten_message(archive, &bytes) != B_OK) {
		fprintf(stderr, "scripting: the archive cannot be written\n");
		return false;
	}
	status_t status = BPrivate::write_new_file(path, bytes.data(), bytes.size(), 0666);
	if (status != B_OK) {
		fprintf(stderr, "scripting: cannot write %s: %s\n", path.c_str(), BPrivate::status_name(status).c_str());
		return false;
	}
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	double seconds = kDefaultTimeoutSeconds;
	enum { kVersionOption = 1000 };
	const option kLongOptions[] = {
		{"help", no_argument, NULL, 'h'},
		{"version", no_argument, NULL, kVersionOption},
		{"timeout", required_argument, NULL, 't'},
		{NULL, 0, NULL, 0},
	};
	int option;
	// "+": options end at the verb, so "-1" later is a reverse index; ":":
	// the refusals are said here, naming the tool as everywhere else.
	opterr = 0;
	while ((option = getopt_long(argc, argv, "+:t:h", kLongOptions, NULL)) != -1) {
		switch (option) {
			case 't': {
				char* end;
				seconds = strtod(optarg, &end);
				if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxTimeoutSeconds) {
					fprintf(stderr, "scripting: bad time-out \"%s\": give seconds, more than 0\n", optarg);
					return EXIT_USAGE;
				}
				break;
			}
			case 'h':
				print_usage(stdout);
				return EXIT_OK;
			case kVersionOption:
				printf("scripting %s\n", REPLICANTS_VERSION);
				return EXIT_OK;
			case ':':
				fprintf(stderr, "scripting: option '%s' needs a value\n", argv[optind - 1]);
				print_usage(stderr);
				return EXIT_USAGE;
			default:
				fprintf(stderr, "scripting: unknown option '%s'\n", argv[optind - 1]);
				print_usage(stderr);
				return EXIT_USAGE;
		}
	}

	ScriptingCommand command;
	if (command.Parse(argc - optind, argv + optind) != B_OK) {
		fprintf(stderr, "scripting: %s\n", command.ErrorText().c_str());
		print_usage(stderr);
		return EXIT_USAGE;
	}

	status_t status;
	BMessenger target(command.Signature().c_str(), -1, &status);
	if (status != B_OK || !target.IsValid()) {
		fprintf(stderr, "scripting: %s is not running\n", command.Signature().c_str());
		return EXIT_NOT_REACHED;
	}

	BMessage request(command.Request());
	if (!command.ArchiveIn().empty()) {
		BMessage archive;
		if (!read_archive(command.ArchiveIn(), &archive))
			return EXIT_FILE_FAILED;
		request.AddMessage("data", &archive);
	}

	bigtime_t timeout = bigtime_t(seconds * 1000000);
	BMessage reply;
	status = target.SendMessage(&request, &reply, timeout, timeout);
	if (status != B_OK) {
		fprintf(stderr, "scripting: no reply from %s: %s\n", command.Signature().c_str(),
			BPrivate::status_name(status).c_str());
		return EXIT_NOT_REACHED;
	}

	std::string text;
	status_t error = reply_error(reply, &text);
	if (error != B_OK) {
		fprintf(stderr, "scripting: %s%s%s\n", BPrivate::status_name(error).c_str(), text.empty() ? "" : ": ",
			text.c_str());
		return EXIT_REQUEST_FAILED;
	}
	if (!command.ArchiveOut().empty()) {
		BMessage archive;
		if (reply.FindMessage("result", &archive) != B_OK) {
			fprintf(stderr, "scripting: the reply holds no archive to write into %s\n", command.ArchiveOut().c_str());
			return EXIT_REQUEST_FAILED;
		}
		return write_archive(command.ArchiveOut(), archive) ? EXIT_OK : EXIT_FILE_FAILED;
	}
	fputs(format_reply(reply).c_str(), stdout);
	return EXIT_OK;
}
