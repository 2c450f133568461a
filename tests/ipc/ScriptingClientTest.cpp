/*
 * Checks the scripting tool from the inside out. The first tests stay in this process: they parse
 * command words into a request message and turn values and replies into text, which is compared
 * with tables. The later ones run the real tool as a process against a helper application and
 * compare its exit status and output. The helper has to have printed "ready" before the tool is
 * run, and the state it holds carries over from one command to the next.
 */
#include <AppDefs.h>
#include <Errors.h>
#include <Message.h>
#include <Messenger.h>
#include <PropertyInfo.h>

#include "ReplyFormat.h"
#include "ScriptingCommand.h"
#include "TestEnvironment.h"
#include "app/Scripting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn, so that the tool and the helper run with the environment of the test.
extern char** environ;

namespace {

// The bound on every process a test starts and on each wait for it.
constexpr int kProcessTimeoutMs = 20000;

// The specifier stack of a request as text, innermost first, as it was said:
// "Value direct; Item index 1".
std::string describe_specifiers(const BMessage& request)
{
	std::string out;
	BMessage specifier;
	// FindMessage fails at the first index past the last specifier, which ends the loop; a request
	// without specifiers gives an empty text.
	for (int32 i = 0; request.FindMessage("specifiers", i, &specifier) == B_OK; i++) {
		if (!out.empty())
			out += "; ";
		out += specifier.GetString("property", "?");
		out += std::string(" ") + BPrivate::specifier_form_name(specifier.what);
		if (specifier.HasInt32("index"))
			out += " " + std::to_string(specifier.GetInt32("index", 0));
		// A range is a start and a length, not two ends: items 2 to 4 show as "2+3".
		if (specifier.HasInt32("range"))
			out += "+" + std::to_string(specifier.GetInt32("range", 0));
		if (specifier.HasInt32("id"))
			out += " " + std::to_string(specifier.GetInt32("id", 0));
		if (specifier.HasString("name"))
			out += std::string(" ") + specifier.GetString("name", "");
	}
	return out;
}

std::vector<std::string> split(const std::string& text)
{
	std::vector<std::string> words;
	size_t at = 0;
	while (at < text.size()) {
		size_t end = text.find(' ', at);
		if (end == std::string::npos)
			end = text.size();
		// Skips the empty words between spaces that follow each other. A name that contains a
		// space therefore cannot be written in a table line and is given as a list of words
		// instead.
		if (end > at)
			words.push_back(text.substr(at, end - at));
		at = end + 1;
	}
	return words;
}

status_t parse(const std::vector<std::string>& words, ScriptingCommand* command)
{
	// The pointers borrow from words, which outlives the call to Parse.
	std::vector<const char*> pointers;
	for (const std::string& word : words)
		pointers.push_back(word.c_str());
	return command->Parse(int(pointers.size()), pointers.data());
}

TEST(ScriptingCommandTest, ReadsVerbsPropertiesAndSpecifiers)
{
	struct Case {
		const char* line;
		uint32 what;
		const char* specifiers;
		const char* data;
	};
	// A few rows show how a word is read: -2 counts from the end and becomes a reverse index of 2,
	// "name 12" makes a name of what would be an index, and 2..4 includes both ends, so its length
	// is 3. The verb may be in capitals, and getsuites alone may go without a property.
	const Case cases[] = {
		{"count Window of application/x-a", B_COUNT_PROPERTIES, "Window direct", NULL},
		{"get Name of Replicant 0 of Shelf of View ContainerView of Window 0 of application/x-a", B_GET_PROPERTY,
			"Name direct; Replicant index 0; Shelf direct; View name ContainerView; Window index 0", NULL},
		{"GET Value of Item -2 of application/x-a", B_GET_PROPERTY, "Value direct; Item reverse index 2", NULL},
		{"delete Replicant id 7 of application/x-a", B_DELETE_PROPERTY, "Replicant id 7", NULL},
		{"get Item name 12 of application/x-a", B_GET_PROPERTY, "Item name 12", NULL},
		{"get Item 2..4 of application/x-a", B_GET_PROPERTY, "Item range 2+3", NULL},
		{"getsuites of application/x-a", B_GET_SUPPORTED_SUITES, "", NULL},
		{"getsuites application/x-a", B_GET_SUPPORTED_SUITES, "", NULL},
		{"getsuites of Window 1 of application/x-a", B_GET_SUPPORTED_SUITES, "Window index 1", NULL},
		{"set Title of Window Main of application/x-a to Hello", B_SET_PROPERTY, "Title direct; Window name Main",
			"Hello"},
		{"execute Reset of application/x-a with level=3 mode=fast", B_EXECUTE_PROPERTY, "Reset direct", NULL},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.line);
		ScriptingCommand command;
		ASSERT_EQ(parse(split(test.line), &command), B_OK) << command.ErrorText();
		EXPECT_EQ(command.Signature(), "application/x-a");
		EXPECT_EQ(command.Request().what, test.what);
		EXPECT_EQ(describe_specifiers(command.Request()), test.specifiers);
		// NULL means that the row makes no statement about the data, not that there must be none.
		if (test.data != NULL) {
			EXPECT_STREQ(command.Request().GetString("data", ""), test.data);
		}
	}

	// A name with spaces arrives as one word from the shell.
	ScriptingCommand named;
	ASSERT_EQ(parse({"get", "Frame", "of", "Window", "My Window", "of", "application/x-a"}, &named), B_OK);
	EXPECT_EQ(describe_specifiers(named.Request()), "Frame direct; Window name My Window");

	ScriptingCommand with;
	ASSERT_EQ(parse(split("execute Reset of application/x-a with level=3 mode=fast"), &with), B_OK);
	// The arguments after "with" become fields of the request under their own names, typed by
	// their looks: 3 is a number, fast is a string.
	EXPECT_EQ(with.Request().GetInt32("level", 0), 3);
	EXPECT_STREQ(with.Request().GetString("mode", ""), "fast");
}

TEST(ScriptingCommandTest, RefusesBrokenCommands)
{
	// Among these are a range that runs backwards, a value beyond its type (int8 ends at 127, so
	// 300 is refused), an argument without a name, and words left over after a complete command.
	const char* const lines[] = {
		"",
		"frobnicate Window of application/x-a",
		"get Window of",
		"get Window 0",
		"get of application/x-a",
		"count application/x-a",
		"get Window 0 Frame of application/x-a",
		"get Window id x of application/x-a",
		"get Window id",
		"get Item 4..2 of application/x-a",
		"set Title of application/x-a",
		"set Title of application/x-a to",
		"get Title of application/x-a to 5 to 6",
		"get Title of application/x-a with",
		"get Title of application/x-a with =5",
		"get Title of application/x-a with level=int8:300",
		"get Title of application/x-a trailing",
	};
	for (const char* line : lines) {
		SCOPED_TRACE(line);
		ScriptingCommand command;
		EXPECT_EQ(parse(split(line), &command), B_BAD_VALUE);
		EXPECT_FALSE(command.ErrorText().empty());
	}
}

TEST(ScriptingCommandTest, TypesValues)
{
	struct Case {
		const char* text;
		type_code type;
		const char* shown;
	};
	// Without a type in front, the text decides: 42 fits an int32, 5000000000 is above 2147483647
	// and becomes an int64. "string:42" forces the type, while the "http:" of an address is no
	// type name and stays part of the string.
	const Case cases[] = {
		{"42", B_INT32_TYPE, "42"},
		{"-7", B_INT32_TYPE, "-7"},
		{"5000000000", B_INT64_TYPE, "5000000000"},
		{"2.5", B_FLOAT_TYPE, "2.5"},
		{"true", B_BOOL_TYPE, "true"},
		{"hello world", B_STRING_TYPE, "hello world"},
		{"string:42", B_STRING_TYPE, "42"},
		{"http://example", B_STRING_TYPE, "http://example"},
		{"int8:-3", B_INT8_TYPE, "-3"},
		{"uint16:65535", B_UINT16_TYPE, "65535"},
		{"int64:9", B_INT64_TYPE, "9"},
		{"double:0.125", B_DOUBLE_TYPE, "0.125"},
		{"bool:0", B_BOOL_TYPE, "false"},
		{"BPoint(1, 2)", B_POINT_TYPE, "BPoint(1, 2)"},
		{"point:3,4", B_POINT_TYPE, "BPoint(3, 4)"},
		{"BRect(0,0,10.5,20)", B_RECT_TYPE, "BRect(0, 0, 10.5, 20)"},
		{"rect:1,2,3,4", B_RECT_TYPE, "BRect(1, 2, 3, 4)"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.text);
		BMessage message;
		ASSERT_EQ(ScriptingCommand::AddValue(&message, "v", test.text), B_OK);
		type_code type;
		ASSERT_EQ(message.GetInfo("v", &type), B_OK);
		EXPECT_EQ(type, test.type);
		// The value is shown again by the formatter, so a row checks both directions: "bool:0" is
		// stored as a bool and comes back as "false".
		EXPECT_EQ(format_value(message, "v", type, 0), test.shown);
	}
	// A known type name with a value that does not fit is an error; it does not fall back to a
	// string. 128 is one too many for an int8, a point needs two numbers and a rect four.
	for (const char* bad : {"int8:128", "uint8:-1", "bool:maybe", "float:x", "point:1", "rect:1,2,3"}) {
		BMessage message;
		EXPECT_EQ(ScriptingCommand::AddValue(&message, "v", bad), B_BAD_VALUE) << bad;
	}
}

TEST(ReplyFormatTest, ShowsResultsAndErrors)
{
	BMessage reply(B_REPLY);
	reply.AddInt32("error", B_OK);
	reply.AddString("result", "one");
	reply.AddString("result", "two");
	// With a "result" in the reply only the results are shown, one on each line; the "error" field
	// of B_OK does not appear.
	EXPECT_EQ(format_reply(reply), "one\ntwo\n");
	std::string text;
	EXPECT_EQ(reply_error(reply, &text), B_OK);

	BMessage nested(B_REPLY);
	BMessage inner('INFO');
	inner.AddString("title", "Main");
	nested.AddMessage("result", &inner);
	EXPECT_NE(format_reply(nested).find("Main"), std::string::npos);

	// Suites: no "result", so every field but "error".
	property_info properties[] = {{"Value", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The count.", 0, {}, {}, {}}, {}};
	// The array ends with an empty entry, which is how BPropertyInfo finds its end.
	BPropertyInfo info(properties);
	BMessage suites(B_REPLY);
	suites.AddInt32("error", B_OK);
	suites.AddString("suites", "suite/vnd.Be-handler");
	suites.AddFlat("messages", &info);
	std::string shown = format_reply(suites);
	EXPECT_NE(shown.find("suites = suite/vnd.Be-handler\n"), std::string::npos) << shown;
	EXPECT_NE(shown.find("messages = Value: get with direct (The count.)\n"), std::string::npos) << shown;
	EXPECT_EQ(shown.find("error"), std::string::npos) << shown;

	// The error is taken from the reply's own field when there is one. Without it the kind of
	// message decides: not understood gives B_BAD_SCRIPT_SYNTAX, no reply gives B_BAD_REPLY.
	BMessage failed(B_MESSAGE_NOT_UNDERSTOOD);
	failed.AddInt32("error", B_BAD_INDEX);
	failed.AddString("message", "No window at index 7");
	EXPECT_EQ(reply_error(failed, &text), B_BAD_INDEX);
	EXPECT_EQ(text, "No window at index 7");
	EXPECT_EQ(reply_error(BMessage(B_MESSAGE_NOT_UNDERSTOOD), &text), B_BAD_SCRIPT_SYNTAX);
	EXPECT_FALSE(text.empty());
	EXPECT_EQ(reply_error(BMessage(B_NO_REPLY), &text), B_BAD_REPLY);
}

// The processes of the end-to-end tests.

std::string beside_self(const char* program)
{
	char self[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	if (length <= 0)
		return program;
	self[length] = '\0';
	std::string path = self;
	// Keeps the slash: from "/build/tests" comes "/build/" and then the program's name.
	return path.substr(0, path.rfind('/') + 1) + program;
}

int64_t now_ms()
{
	// The monotonic clock does not jump when the time of day is set, so a deadline made from it
	// holds.
	timespec time;
	clock_gettime(CLOCK_MONOTONIC, &time);
	return int64_t(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// Starts the program named by the first word, which must be a path since posix_spawn does not
// search for it. The caller receives the read ends of both pipes and has to close them.
pid_t spawn(const std::vector<std::string>& arguments, int* output, int* errors)
{
	int outPipe[2];
	int errPipe[2];
	if (pipe2(outPipe, O_CLOEXEC) != 0)
		return -1;
	if (pipe2(errPipe, O_CLOEXEC) != 0) {
		close(outPipe[0]);
		close(outPipe[1]);
		return -1;
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// The copies made as stdout and stderr lose the close-on-exec flag; the four original
	// descriptors keep it and do not reach the program.
	posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
	posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
	std::vector<char*> argv;
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(NULL);
	pid_t pid = -1;
	if (posix_spawn(&pid, argv[0], &actions, NULL, argv.data(), environ) != 0)
		pid = -1;
	posix_spawn_file_actions_destroy(&actions);
	// With the write ends still open here, the readers would never see the end of the output, even
	// after the program has gone.
	close(outPipe[1]);
	close(errPipe[1]);
	*output = outPipe[0];
	*errors = errPipe[0];
	return pid;
}

struct ToolRun {
	// Remains -1 unless the tool exited by itself and both its outputs were read to the end, so a
	// run that was killed matches no expected status.
	int status = -1;
	std::string output;
	std::string errors;
};

// Runs the tool to its end, or kills it at the bound.
ToolRun run_tool(const std::vector<std::string>& words)
{
	std::vector<std::string> arguments = {beside_self("scripting"), "-t", "5"};
	arguments.insert(arguments.end(), words.begin(), words.end());
	ToolRun run;
	int fds[2];
	pid_t pid = spawn(arguments, &fds[0], &fds[1]);
	if (pid < 0)
		return run;
	std::string* sinks[2] = {&run.output, &run.errors};
	int64_t deadline = now_ms() + kProcessTimeoutMs;
	int open = 2;
	while (open > 0 && now_ms() < deadline) {
		// Both pipes are watched together: if one were read to its end first, the tool could block
		// on the other when that is full. A descriptor already closed is -1, which poll passes
		// over with no events.
		pollfd entries[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
		if (poll(entries, 2, int(deadline - now_ms())) <= 0)
			continue;
		for (int i = 0; i < 2; i++) {
			if (entries[i].revents == 0 || fds[i] < 0)
				continue;
			char buffer[4096];
			ssize_t got = read(fds[i], buffer, sizeof(buffer));
			// Only a positive count is output. Zero is the end of that stream, and an error is
			// treated the same way; the loop is over when both streams have ended.
			if (got > 0)
				sinks[i]->append(buffer, size_t(got));
			else {
				close(fds[i]);
				fds[i] = -1;
				open--;
			}
		}
	}
	for (int fd : fds) {
		if (fd >= 0)
			close(fd);
	}
	// A stream is still open, so the deadline has passed. The kill has to come before waitpid,
	// which would otherwise wait for a tool that may never end.
	if (open > 0)
		kill(pid, SIGKILL);
	int status;
	if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && open == 0)
		run.status = WEXITSTATUS(status);
	return run;
}

// The helper application, with its own signature; killed with the test.
class HelperProcess {
public:
	HelperProcess(const std::string& signature) : fPID(-1), fOutput(-1), fErrors(-1)
	{
		fPID = spawn({beside_self("ScriptingHelper"), signature}, &fOutput, &fErrors);
	}

	~HelperProcess()
	{
		// Without this check a failed spawn would make the call kill(-1), which signals far more
		// than the helper.
		if (fPID > 0) {
			kill(fPID, SIGTERM);
			int status;
			// The helper gets 20 s to quit on its own before it is killed; the constant is in
			// milliseconds and is multiplied up to microseconds. It is reaped either way.
			if (!test::WaitFor([&] { return waitpid(fPID, &status, WNOHANG) != 0; }, kProcessTimeoutMs * 1000)) {
				kill(fPID, SIGKILL);
				waitpid(fPID, &status, 0);
			}
		}
		for (int fd : {fOutput, fErrors}) {
			if (fd >= 0)
				close(fd);
		}
	}

	bool WaitUntilReady()
	{
		// Collected over several reads, because the word can arrive in pieces, such as "rea" and
		// then "dy" with the line break.
		std::string seen;
		int64_t deadline = now_ms() + kProcessTimeoutMs;
		while (seen.find("ready\n") == std::string::npos && now_ms() < deadline) {
			pollfd entry = {fOutput, POLLIN, 0};
			if (poll(&entry, 1, int(deadline - now_ms())) <= 0)
				continue;
			char buffer[256];
			ssize_t got = read(fOutput, buffer, sizeof(buffer));
			// The output ended before the word came, so the helper will not become ready, and
			// there is no point in waiting for the deadline.
			if (got <= 0)
				return false;
			seen.append(buffer, size_t(got));
		}
		return seen.find("ready\n") != std::string::npos;
	}

	pid_t Team() const { return fPID; }

private:
	pid_t fPID;
	int fOutput;
	int fErrors;
};

std::string unique_signature(const char* stem)
{
	// The process id keeps two runs of these tests at the same time from talking to each other's
	// helper.
	return std::string("application/x-vnd.test-") + stem + "-" + std::to_string(getpid());
}

TEST(ScriptingClientTest, ATargetThatDoesNotRunIsReported)
{
	ToolRun run = run_tool({"count", "Window", "of", unique_signature("nobody")});
	EXPECT_EQ(run.status, 3);
	EXPECT_NE(run.errors.find("is not running"), std::string::npos) << run.errors;
	EXPECT_EQ(run.output, "");

	// The target does not run here either, but a wrong command is told first: the status is 2 for
	// the usage, not 3 for the missing application.
	ToolRun usage = run_tool({"frobnicate", "Window", "of", unique_signature("nobody")});
	EXPECT_EQ(usage.status, 2);
	EXPECT_NE(usage.errors.find("unknown verb"), std::string::npos) << usage.errors;
}

TEST(ScriptingClientTest, DrivesARunningApplication)
{
	std::string signature = unique_signature("scripting-helper");
	HelperProcess helper(signature);
	ASSERT_GT(helper.Team(), 0);
	ASSERT_TRUE(helper.WaitUntilReady());
	status_t reach;
	// Tried from this process first, so that a helper that cannot be reached fails here and is not
	// mistaken for a fault of the tool.
	BMessenger probe(signature.c_str(), -1, &reach);
	ASSERT_EQ(reach, B_OK);
	ASSERT_TRUE(probe.IsValid());

	struct Case {
		const char* line;
		int status;
		std::string output;
		const char* error;
	};
	const std::string of = " of " + signature;
	// The order matters: the counter reads 3 first, then the set changes it to 9, and the next row
	// reads that back. With two windows, -2 from the end is window 0, the one that was set. Status
	// 1 is for requests the application refused.
	const Case cases[] = {
		{"count Window", 0, "2\n", NULL},
		{"get Name", 0, signature + "\n", NULL},
		{"get Value of Handler Counter of Window Main", 0, "3\n", NULL},
		{"set Value of Handler Counter of Window 0", 0, "", NULL},
		{"get Value of Handler Counter of Window -2", 0, "9\n", NULL},
		{"get Frame of Window Main", 0, "BRect(10, 20, 310, 220)\n", NULL},
		{"get InternalName of Window 1", 0, "Tools\n", NULL},
		{"get Colour", 1, "", "B_BAD_SCRIPT_SYNTAX"},
		{"get Value of Window 7", 1, "", "B_BAD_INDEX: No window at index 7"},
		{"get Value of Handler Nobody of Window Main", 1, "", "B_BAD_SCRIPT_SYNTAX"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.line);
		std::vector<std::string> words = split(std::string(test.line) + of);
		// The target has to come before "to", and the signature is only appended above, so the
		// value cannot stand in the table's line.
		if (strncmp(test.line, "set ", 4) == 0) {
			words.push_back("to");
			words.push_back("9");
		}
		ToolRun run = run_tool(words);
		EXPECT_EQ(run.status, test.status) << run.errors;
		EXPECT_EQ(run.output, test.output);
		if (test.error != NULL) {
			EXPECT_NE(run.errors.find(test.error), std::string::npos) << run.errors;
		}
	}

	ToolRun messenger = run_tool(split("get Messenger" + of));
	EXPECT_EQ(messenger.status, 0);
	// Compares the start alone: the team is known here, what follows the comma is not.
	EXPECT_EQ(messenger.output.rfind("BMessenger(team " + std::to_string(helper.Team()) + ",", 0), 0u)
		<< messenger.output;

	ToolRun info = run_tool(split("get Info of Window Tools" + of));
	EXPECT_EQ(info.status, 0);
	EXPECT_NE(info.output.find("Tools"), std::string::npos) << info.output;

	ToolRun suites = run_tool(split("getsuites of Handler Counter of Window Main" + of));
	EXPECT_EQ(suites.status, 0);
	EXPECT_NE(suites.output.find("suites = suite/x-vnd.test-counter"), std::string::npos) << suites.output;
	EXPECT_NE(suites.output.find("Value: get, set with direct"), std::string::npos) << suites.output;
}

} // namespace
