/*
 * Answers --help and --version from the process's own arguments, refuses unknown options where
 * asked to, and packs the arguments into a B_ARGV_RECEIVED message. BApplication's constructor
 * calls the first part, which may end the process there; Run() calls the second and dispatches the
 * message before ReadyToRun. Two atomics steer both: the option bits, which start at 0 so that
 * nothing is answered, and a flag that turns both parts off. Either must therefore be set before
 * the application object is made to affect the first part.
 */
#include "app/CommandLine.h"

#include <Application.h>
#include <Message.h>
#include <Resources.h>

#include "app/Registry.h"
#include "kernel/ImageList.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

enum { EXIT_DONE = 0, EXIT_USAGE = 2 };

// Two records of five numbers, a short and a long text each; the first is
// the application's.
constexpr size_t kVersionRecordSize = 340;
// With four-byte numbers a record is 5 * 4 + 64 + 256 = 340 bytes; own_version checks only that
// total before reading at these offsets.
constexpr size_t kVersionNumbers = 5;
constexpr size_t kShortInfoSize = 64;
constexpr size_t kLongInfoSize = 256;
// Indexed by the record's fourth number; kFinalVariety must stay the last index, as version_text
// uses it as the bound.
const char* const kVarieties[] = {"development", "alpha", "beta", "gamma", "golden master", "final"};
constexpr uint32 kFinalVariety = 5;

std::atomic<bool> sLeftToProgram{false};
std::atomic<uint32> sOptions{0};

std::string leaf_of(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Version {
	bool found = false;
	uint32 numbers[kVersionNumbers] = {};
	// What the program is: the long text, or the short one when that is
	// all there is.
	std::string about;
};

// A missing resource or one shorter than a record leaves found false, which version_text prints as
// "(no version)".
Version own_version(const std::string& executable)
{
	Version version;
	BResources resources(executable.c_str());
	size_t size = 0;
	const void* data = resources.InitCheck() == B_OK ? resources.LoadResource('APPV', "BEOS:APP_VERSION", &size) : NULL;
	if (data == NULL || size < kVersionRecordSize)
		return version;
	const char* record = static_cast<const char*>(data);
	memcpy(version.numbers, record, sizeof(version.numbers));
	const char* shortInfo = record + sizeof(version.numbers);
	const char* longInfo = shortInfo + kShortInfoSize;
	// The text may fill its field without a terminator, so strnlen keeps the read inside it.
	version.about.assign(longInfo, strnlen(longInfo, kLongInfoSize));
	if (version.about.empty())
		version.about.assign(shortInfo, strnlen(shortInfo, kShortInfoSize));
	version.found = true;
	return version;
}

std::string version_text(const Version& version)
{
	if (!version.found)
		return "(no version)";
	// Numbers 1, 2, 0, 2, 3 give "1.2.0 beta internal 3"; variety 5 adds no word, and 7 gives "
	// variety 7".
	std::string text = std::to_string(version.numbers[0]) + "." + std::to_string(version.numbers[1]) + "." +
		std::to_string(version.numbers[2]);
	uint32 variety = version.numbers[3];
	if (variety != kFinalVariety)
		text +=
			variety < kFinalVariety ? std::string(" ") + kVarieties[variety] : " variety " + std::to_string(variety);
	if (version.numbers[4] != 0)
		text += " internal " + std::to_string(version.numbers[4]);
	return text;
}

void print_usage_line(FILE* stream, const std::string& command)
{
	fprintf(stream, "Usage: %s [OPTION]... [ARGUMENT]...\n", command.c_str());
}

void print_help(const std::string& command, const Version& version)
{
	print_usage_line(stdout, command);
	if (!version.about.empty())
		printf("%s%s\n", version.about.c_str(), strchr(".!?", version.about.back()) != NULL ? "" : ".");
	printf("\n"
		   "  --help     show this help and end\n"
		   "  --version  show the program's name and version and end\n"
		   "\n"
		   "Other arguments go to the program; to a copy already running when it runs\n"
		   "only once.\n");
}

// "-" and a letter, or "--" and a word: "-5" or "-.rc" is an argument.
bool is_option(const std::string& argument)
{
	if (argument.size() < 2 || argument[0] != '-')
		return false;
	// For "--help" the 'h' is tested; a bare "--" tests its second dash and is no option.
	// Unsigned, since isalpha must not get a negative value.
	unsigned char first = argument[1] == '-' && argument.size() > 2 ? argument[2] : argument[1];
	return std::isalpha(first) != 0;
}

} // namespace

namespace BPrivate {

void set_command_line_options(uint32 options)
{
	sOptions = options;
}

void answer_command_line()
{
	uint32 options = sOptions;
	if (sLeftToProgram || (options & B_ANSWER_STANDARD_OPTIONS) == 0)
		return;
	std::vector<std::string> arguments = own_arguments();
	if (arguments.size() < 2)
		return;
	std::string command = leaf_of(arguments[0]);
	std::string executable = own_executable();
	// The first deciding argument wins: with unknown options refused, "-x --help" ends with status
	// 2 and prints no help.
	for (size_t i = 1; i < arguments.size(); i++) {
		const std::string& argument = arguments[i];
		if (argument == "--")
			return;
		if (!is_option(argument))
			continue;
		if (argument == "--help") {
			print_help(command, own_version(executable));
			exit(EXIT_DONE);
		}
		if (argument == "--version") {
			std::string name = executable.empty() ? command : leaf_of(executable);
			printf("%s %s\n", name.c_str(), version_text(own_version(executable)).c_str());
			exit(EXIT_DONE);
		}
		if ((options & B_REFUSE_UNKNOWN_OPTIONS) == 0)
			continue;
		fprintf(stderr, "%s: unknown option '%s'\n", command.c_str(), argument.c_str());
		print_usage_line(stderr, command);
		fprintf(stderr, "Try '%s --help' for more information.\n", command.c_str());
		exit(EXIT_USAGE);
	}
}

// On false the message is untouched and Run() deletes it. The program's name stays in "argv" and
// counts in "argc", so "app file" gives 2.
bool own_argv_message(BMessage* message)
{
	if (sLeftToProgram)
		return false;
	std::vector<std::string> arguments = own_arguments();
	if (arguments.size() < 2)
		return false;
	message->MakeEmpty();
	message->what = B_ARGV_RECEIVED;
	message->AddInt32("argc", int32(arguments.size()));
	for (const std::string& argument : arguments)
		message->AddString("argv", argument.c_str());
	char folder[PATH_MAX];
	// Without a readable working directory the message goes out lacking "cwd".
	if (getcwd(folder, sizeof(folder)) != NULL)
		message->AddString("cwd", folder);
	return true;
}

void leave_command_line_to_program()
{
	sLeftToProgram = true;
}

} // namespace BPrivate
