// The programs' command lines as a person types them, with no display at
// all: --help, --version, an option no program knows and a plain argument;
// and the scripting tool copying a live replicant from the desk bar into the
// container through a file.

#include <List.h>
#include <Roster.h>

#include "PeerProcess.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using test::PeerProcess;
using test::WaitFor;

namespace {

constexpr bigtime_t kTimeout = 10000000;
const char* const kSkevo = "application/x-vnd.tamo-Skevo";
const char* const kHoldra = "application/x-vnd.tamo-Holdra";
const char* const kTray = "application/x-vnd.Be-TSKB";
const char* const kTrayShelf = "Shelf of View Status of Window Deskbar of application/x-vnd.Be-TSKB";
const char* const kContainerShelf = "Shelf of View ContainerView of Window 0 of application/x-vnd.tamo-Holdra";

struct Outcome {
	bool ended = false;
	int status = -1;
	std::string out;
	std::string err;
};

std::string FirstLine(const std::string& text)
{
	return text.substr(0, text.find('\n'));
}

std::vector<std::string> Words(const std::string& text)
{
	std::vector<std::string> words;
	std::istringstream stream(text);
	for (std::string word; stream >> word;)
		words.push_back(word);
	return words;
}

// Runs a program of the build with this process's environment, its output
// in files; killed when it has not ended within the time-out.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments, bigtime_t timeout = kTimeout)
{
	std::string path = test::BinFolder() + "/" + program;
	std::string outPath = test::TemporaryRoot() + "/out";
	std::string errPath = test::TemporaryRoot() + "/err";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	std::vector<char*> argv = {path.data()};
	std::vector<std::string> words = arguments;
	for (std::string& word : words)
		argv.push_back(word.data());
	argv.push_back(NULL);
	Outcome outcome;
	pid_t pid;
	int spawned = posix_spawn(&pid, path.c_str(), &actions, NULL, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return outcome;
	int result = 0;
	outcome.ended = WaitFor([&] { return waitpid(pid, &result, WNOHANG) == pid; }, timeout);
	if (!outcome.ended) {
		kill(pid, SIGKILL);
		waitpid(pid, NULL, 0);
	}
	outcome.status = outcome.ended && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
	outcome.out = test::ReadFile(outPath);
	outcome.err = test::ReadFile(errPath);
	return outcome;
}

int32 CountRunning(const char* signature)
{
	BList teams;
	be_roster->GetAppList(signature, &teams);
	return teams.CountItems();
}

void KillRunning(const char* signature)
{
	BList teams;
	be_roster->GetAppList(signature, &teams);
	for (int32 i = 0; i < teams.CountItems(); i++)
		kill(team_id(reinterpret_cast<intptr_t>(teams.ItemAt(i))), SIGKILL);
	WaitFor([&] { return CountRunning(signature) == 0; });
}

// No display to open, and no back end chosen for the programs.
class CommandLineTest : public testing::Test {
protected:
	void SetUp() override
	{
		unsetenv("DISPLAY");
		unsetenv("WAYLAND_DISPLAY");
		unsetenv("REPLICANTS_DISPLAY");
	}

	void TearDown() override
	{
		for (const char* signature : {kSkevo, kHoldra, kTray})
			KillRunning(signature);
	}
};

struct Case {
	const char* program;
	const char* argument;
	int status;
	// The first line on standard output, or on standard error for a refusal.
	const char* firstLine;
};

void PrintTo(const Case& item, std::ostream* stream)
{
	*stream << item.program << " " << item.argument;
}

const Case kCases[] = {
	{"Skevo", "--help", 0, "Usage: Skevo [OPTION]... [ARGUMENT]..."},
	{"Skevo", "--version", 0, "Skevo 0.0.0 development"},
	{"Skevo", "--bogus", 2, "Skevo: unknown option '--bogus'"},
	{"Holdra", "--help", 0, "Usage: Holdra [OPTION]... [ARGUMENT]..."},
	{"Holdra", "--version", 0, "Holdra 1.0.0 beta"},
	{"Holdra", "-x", 2, "Holdra: unknown option '-x'"},
	{"Tray", "--help", 0, "Usage: Tray [OPTION]... [ARGUMENT]..."},
	{"Tray", "--version", 0, "Tray 1.0.0"},
	{"Tray", "--bogus", 2, "Tray: unknown option '--bogus'"},
	{"Desktop", "--help", 0, "Usage: Desktop [OPTION]... [ARGUMENT]..."},
	{"Desktop", "--version", 0, "Desktop 1.0.0"},
	{"Desktop", "--bogus", 2, "Desktop: unknown option '--bogus'"},
	{"DemoReplicants", "--help", 0, "Usage: DemoReplicants [OPTION]... [ARGUMENT]..."},
	{"DemoReplicants", "--version", 0, "DemoReplicants 1.0.0"},
	{"DemoReplicants", "--bogus", 2, "DemoReplicants: unknown option '--bogus'"},
	{"scripting", "--help", 0, "usage: scripting [-t SECONDS] VERB [PROPERTY [SPECIFIER] of ...] SIGNATURE"},
	{"scripting", "--version", 0, "scripting 1.0.0"},
	{"scripting", "--bogus", 2, "scripting: unknown option '--bogus'"},
	{"scripting", "count Window of application/x-vnd.tamo-Nobody", 3,
		"scripting: application/x-vnd.tamo-Nobody is not running"},
};

class CommandLineCaseTest : public CommandLineTest, public testing::WithParamInterface<Case> {};

TEST_P(CommandLineCaseTest, AnswersWithoutADisplay)
{
	const Case& item = GetParam();
	Outcome outcome = RunProgram(item.program, Words(item.argument));
	ASSERT_TRUE(outcome.ended) << "still running after " << kTimeout / 1000000 << " s";
	EXPECT_EQ(outcome.status, item.status) << outcome.err;
	const std::string& answer = item.status == 0 ? outcome.out : outcome.err;
	EXPECT_EQ(FirstLine(answer), item.firstLine) << answer;
	ASSERT_FALSE(answer.empty());
	EXPECT_EQ(answer.back(), '\n');
	// An answer leaves standard error be.
	if (item.status == 0) {
		EXPECT_EQ(outcome.err, "");
	}
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLineCaseTest, testing::ValuesIn(kCases));

// A plain argument is no option, nor is a dash before no letter: the
// program starts as it always has.
TEST_F(CommandLineTest, APlainArgumentStartsTheProgram)
{
	setenv("REPLICANTS_DISPLAY", "offscreen", 1);
	for (const char* program : {"Tray", "Holdra"}) {
		for (const char* argument : {"some-file", "-5"}) {
			const char* signature = strcmp(program, "Tray") == 0 ? kTray : kHoldra;
			PeerProcess process(program, {argument});
			EXPECT_TRUE(WaitFor([&] { return CountRunning(signature) == 1; }, kTimeout)) << program << " " << argument;
			EXPECT_EQ(process.Fate(), "running") << program << " " << argument;
		}
	}
}

// A program's command line is its own unless it asks: its own "--verbose"
// comes to its ArgvReceived, as does "--help" where it asked for nothing;
// asked for the standard options, the platform answers --help and still
// hands "--verbose" on; asked for the strict form, it refuses "--verbose".
TEST_F(CommandLineTest, AProgramHasOptionsOfItsOwnUnlessItAsksForTheStrictForm)
{
	const struct {
		const char* asks;
		const char* arguments;
		int status;
		std::vector<std::string> out;
		const char* err;
	} cases[] = {
		{"nothing", "--verbose file", 0,
			{"argument: OPTIONS", "argument: --verbose", "argument: file", "verbose", "ready"}, ""},
		{"nothing", "--help -x", 0, {"argument: OPTIONS", "argument: --help", "argument: -x", "ready"}, ""},
		{"nothing", "", 0, {"ready"}, ""},
		{"standard", "--verbose", 0, {"argument: OPTIONS", "argument: --verbose", "verbose", "ready"}, ""},
		{"standard", "--verbose --help", 0, {"Usage: OptionsStandIn [OPTION]... [ARGUMENT]..."}, ""},
		{"strict", "-- --verbose", 0, {"argument: OPTIONS", "argument: --", "argument: --verbose", "verbose", "ready"},
			""},
		{"strict", "--verbose", 2, {}, "OptionsStandIn: unknown option '--verbose'"},
	};
	std::string program = test::BinFolder() + "/OptionsStandIn";
	for (const auto& item : cases) {
		SCOPED_TRACE(std::string(item.asks) + " " + item.arguments);
		setenv("OPTIONS_STAND_IN_ASKS", item.asks, 1);
		Outcome outcome = RunProgram("OptionsStandIn", Words(item.arguments));
		unsetenv("OPTIONS_STAND_IN_ASKS");
		ASSERT_TRUE(outcome.ended);
		EXPECT_EQ(outcome.status, item.status) << outcome.err;
		std::vector<std::string> lines;
		std::istringstream out(outcome.out);
		for (std::string line; std::getline(out, line);)
			lines.push_back(line == "argument: " + program ? "argument: OPTIONS" : line);
		if (item.status == 0 && item.out.size() == 1 && item.out[0].rfind("Usage:", 0) == 0)
			lines.resize(std::min<size_t>(lines.size(), 1));
		EXPECT_EQ(lines, item.out) << outcome.out;
		EXPECT_EQ(FirstLine(outcome.err), item.err);
	}
}

// get ... into FILE on the desk bar, create ... from FILE in the container:
// the clock arrives as a live replicant that answers for itself.
TEST_F(CommandLineTest, TheScriptingToolCopiesAReplicantThroughAFile)
{
	setenv("REPLICANTS_DISPLAY", "offscreen", 1);
	// The container runs only beside the inspector; a stand-in will do.
	PeerProcess inspector("AppStandIn", {kSkevo});
	ASSERT_TRUE(WaitFor([] { return CountRunning(kSkevo) == 1; }, kTimeout));
	PeerProcess container("Holdra");
	PeerProcess tray("Tray");
	std::string count = std::string("count Replicant of ") + kTrayShelf;
	ASSERT_TRUE(WaitFor([&] { return RunProgram("scripting", Words(count)).out == "1\n"; }, kTimeout));
	std::string emptyContainer = std::string("count Replicant of ") + kContainerShelf;
	ASSERT_TRUE(WaitFor([&] { return RunProgram("scripting", Words(emptyContainer)).out == "0\n"; }, kTimeout));

	std::string file = test::TemporaryRoot() + "/clock.archive";
	Outcome got = RunProgram("scripting", Words(std::string("get Replicant 0 of ") + kTrayShelf + " into " + file));
	ASSERT_EQ(got.status, 0) << got.err;
	EXPECT_EQ(got.out, "");
	BMessage archive;
	std::string bytes = test::ReadFile(file);
	ASSERT_EQ(archive.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
	EXPECT_STREQ(archive.GetString("class", ""), "DemoClock");

	Outcome created =
		RunProgram("scripting", Words(std::string("create Replicant of ") + kContainerShelf + " from " + file));
	ASSERT_EQ(created.status, 0) << created.err;
	Outcome counted = RunProgram("scripting", Words(emptyContainer));
	EXPECT_EQ(counted.out, "1\n");
	// The copy answers from the container, and the original stays.
	Outcome name = RunProgram("scripting", Words(std::string("get Name of Replicant 0 of ") + kContainerShelf));
	EXPECT_EQ(name.status, 0) << name.err;
	EXPECT_EQ(name.out, "DemoClock\n");
	EXPECT_EQ(RunProgram("scripting", Words(count)).out, "1\n");
	EXPECT_EQ(container.Fate(), "running");

	// A file that holds no archive, or is no regular file, is refused before
	// anything is sent; a FIFO holds nobody.
	std::string junkPath = test::TemporaryRoot() + "/junk";
	std::ofstream(junkPath) << "no archive";
	std::string fifoPath = test::TemporaryRoot() + "/fifo";
	ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
	const struct {
		std::string path;
		std::string said;
	} refused[] = {
		{junkPath, "scripting: " + junkPath + " holds no archive"},
		{fifoPath, "scripting: cannot read " + fifoPath + ": it is not a regular file"},
	};
	for (const auto& refusedFile : refused) {
		Outcome outcome = RunProgram(
			"scripting", Words(std::string("create Replicant of ") + kContainerShelf + " from " + refusedFile.path));
		EXPECT_EQ(outcome.status, 4) << refusedFile.path;
		EXPECT_EQ(FirstLine(outcome.err), refusedFile.said);
	}
	EXPECT_EQ(RunProgram("scripting", Words(emptyContainer)).out, "1\n");
}

// Before, "into FILE" wrote through FILE.part, whatever that was: a link
// planted there had the archive replace the file it named. Now the archive
// goes into a new file of the tool's own, and nothing found is opened.
TEST_F(CommandLineTest, IntoAFileNeverWritesThroughALinkPlantedBesideIt)
{
	setenv("REPLICANTS_DISPLAY", "offscreen", 1);
	PeerProcess tray("Tray");
	std::string count = std::string("count Replicant of ") + kTrayShelf;
	ASSERT_TRUE(WaitFor([&] { return RunProgram("scripting", Words(count)).out == "1\n"; }, kTimeout));

	std::string folder = test::TemporaryRoot() + "/archives";
	ASSERT_TRUE(std::filesystem::create_directory(folder));
	std::string file = folder + "/clock.archive";
	std::string victim = test::TemporaryRoot() + "/notes";
	std::ofstream(victim) << "the user's notes";
	ASSERT_EQ(symlink(victim.c_str(), (file + ".part").c_str()), 0);
	for (int run = 0; run < 2; run++) {
		SCOPED_TRACE(run);
		Outcome got = RunProgram("scripting", Words(std::string("get Replicant 0 of ") + kTrayShelf + " into " + file));
		ASSERT_EQ(got.status, 0) << got.err;
		BMessage archive;
		std::string bytes = test::ReadFile(file);
		ASSERT_EQ(archive.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
		EXPECT_STREQ(archive.GetString("class", ""), "DemoClock");
		EXPECT_EQ(test::ReadFile(victim), "the user's notes");
		EXPECT_TRUE(std::filesystem::is_symlink(file + ".part"));
		// Nothing else is left beside it.
		EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
	}
}

} // namespace
