// Text typed as a person types it, into a text control and a text view on
// the X server: ASCII, a character made with a dead key and an emoji;
// selected, cut, pasted, undone and redone with the keyboard; and the
// desktop's clipboard and primary selection shared with another program
// (xclip) both ways, small and large enough to go in pieces.

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "GuiSupport.h"
#include "TestEnvironment.h"
#include "TextStandInClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// In the window's content: the field of the text control, and the text view.
const int kFieldX = 200;
const int kFieldY = 21;
const int kNotesX = 150;
const int kNotesY = 150;

std::string ReadFile(const std::string& path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

using gui::SetTextOf;
using gui::TextOf;

bool TextBecomes(const char* view, const std::string& text)
{
	return gui::WaitUntil([&] { return TextOf(view) == text; }, 5000000);
}

// A program of this test, its output in a file.
pid_t SpawnWithOutput(const std::vector<std::string>& arguments, const std::string& output)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	// What xclip says as it waits is of no use here.
	if (output == "/dev/null")
		posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
	std::vector<char*> argv;
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(NULL);
	pid_t pid = -1;
	if (posix_spawnp(&pid, argv[0], &actions, NULL, argv.data(), environ) != 0)
		pid = -1;
	posix_spawn_file_actions_destroy(&actions);
	return pid;
}

void EndOther(pid_t pid)
{
	if (pid <= 0)
		return;
	kill(pid, SIGTERM);
	int status;
	if (!gui::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5000000)) {
		kill(pid, SIGKILL);
		waitpid(pid, &status, 0);
	}
}

// xclip holding a selection with the contents of a file, until it is ended
// or another program takes the selection.
pid_t OfferWithXclip(const std::string& selection, const std::string& file)
{
	return SpawnWithOutput({"xclip", "-quiet", "-selection", selection, "-i", file}, "/dev/null");
}

std::string PasteWithXclip(const std::string& selection)
{
	int status = 0;
	std::string text = gui::Run("timeout 10 xclip -o -selection " + selection, &status);
	return status == 0 ? text : "(xclip failed)";
}

void Type(const std::string& keys)
{
	gui::Run("xdotool key --delay 120 " + keys + " sleep 0.3");
}

void TypeText(const std::string& text)
{
	gui::Run("xdotool type --delay 120 '" + text + "'");
	snooze(300000);
}

class TextGuiTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture";
		setenv("REPLICANTS_DISPLAY", "x11", 1);
		fOutput = test::TemporaryRoot() + "/text-stand-in.out";
		fProgram = SpawnWithOutput({test::BinFolder() + "/TextStandIn"}, fOutput);
		ASSERT_GT(fProgram, 0);
		fWindow = gui::FindWindowByTitle("Text Stand-In");
		ASSERT_NE(fWindow, 0u);
		gui::Run("xdotool windowactivate --sync " + std::to_string(fWindow));
		ASSERT_TRUE(gui::WaitUntil([&] { return ReadFile(fOutput).find("ready") != std::string::npos; }));
	}

	// The window in front and active again, as a person brings it back
	// before clicking: what another program left on the display goes
	// behind it.
	bool ClickInFront(int x, int y, int button = 1)
	{
		gui::Run(
			"xdotool windowraise " + std::to_string(fWindow) + " windowactivate --sync " + std::to_string(fWindow));
		return gui::ClickAt(fWindow, x, y, button);
	}

	void TearDown() override
	{
		for (pid_t other : fOthers)
			EndOther(other);
		gui::EndProgram(fProgram, fWindow);
	}

	std::string fOutput;
	pid_t fProgram = -1;
	uint32 fWindow = 0;
	std::vector<pid_t> fOthers;
};

TEST_F(TextGuiTest, TypingADeadKeyAndAnEmojiIntoTheControlInvokesItOnEnterAndEditsUndo)
{
	ASSERT_TRUE(ClickInFront(kFieldX, kFieldY));
	TypeText("Hello ");
	// A dead acute and then e make one character, as the compose table
	// says.
	Type("dead_acute e");
	TypeText("\xf0\x9f\x98\x80");
	const std::string typed = "Hello \xc3\xa9\xf0\x9f\x98\x80";
	ASSERT_TRUE(TextBecomes("Name", typed)) << TextOf("Name");
	EXPECT_NE(ReadFile(fOutput).find("modified"), std::string::npos) << "no modification message";
	Type("Return");
	EXPECT_TRUE(gui::WaitUntil([&] { return ReadFile(fOutput).find("invoked: " + typed + "\n") != std::string::npos; }))
		<< ReadFile(fOutput);

	// The emoji, selected from the end with Shift+Left, is cut whole.
	Type("End shift+Left ctrl+x");
	EXPECT_TRUE(TextBecomes("Name", "Hello \xc3\xa9")) << TextOf("Name");
	EXPECT_EQ(PasteWithXclip("clipboard"), "\xf0\x9f\x98\x80");
	// Pasted at the start, twice; one undone, then done again.
	Type("Home ctrl+v ctrl+v");
	EXPECT_TRUE(TextBecomes("Name", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80Hello \xc3\xa9")) << TextOf("Name");
	Type("ctrl+z");
	EXPECT_TRUE(TextBecomes("Name", "\xf0\x9f\x98\x80Hello \xc3\xa9")) << TextOf("Name");
	Type("ctrl+shift+z");
	EXPECT_TRUE(TextBecomes("Name", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80Hello \xc3\xa9")) << TextOf("Name");
	// Undone three times: the pastes and the cut; Backspace then takes
	// the emoji whole, not a byte of it.
	Type("ctrl+z ctrl+z ctrl+z");
	EXPECT_TRUE(TextBecomes("Name", typed)) << TextOf("Name");
	Type("End BackSpace");
	EXPECT_TRUE(TextBecomes("Name", "Hello \xc3\xa9")) << TextOf("Name");
}

TEST_F(TextGuiTest, TheTextViewSharesItsSelectionAndTheClipboardWithAnotherProgram)
{
	ASSERT_TRUE(ClickInFront(kNotesX, kNotesY));
	TypeText("one two three");
	ASSERT_TRUE(TextBecomes("Notes", "one two three")) << TextOf("Notes");
	// By words: back over "three", then "two " selected.
	Type("ctrl+Left ctrl+shift+Left");
	EXPECT_EQ(PasteWithXclip("primary"), "two ");
	Type("ctrl+c");
	EXPECT_EQ(PasteWithXclip("clipboard"), "two ");
	Type("Delete");
	EXPECT_TRUE(TextBecomes("Notes", "one three")) << TextOf("Notes");
	Type("ctrl+z");
	EXPECT_TRUE(TextBecomes("Notes", "one two three")) << TextOf("Notes");

	// The other way: what xclip holds, pasted at the end.
	std::string file = test::TemporaryRoot() + "/offered";
	std::ofstream(file) << " and four";
	fOthers.push_back(OfferWithXclip("clipboard", file));
	ASSERT_TRUE(gui::WaitUntil([] { return PasteWithXclip("clipboard") == " and four"; }));
	Type("ctrl+End ctrl+v");
	EXPECT_TRUE(TextBecomes("Notes", "one two three and four")) << TextOf("Notes");

	// The middle button pastes the primary selection where it is pressed.
	std::ofstream(file) << "zero ";
	fOthers.push_back(OfferWithXclip("primary", file));
	ASSERT_TRUE(gui::WaitUntil([] { return PasteWithXclip("primary") == "zero "; }));
	ASSERT_TRUE(ClickInFront(15, 52, 2));
	EXPECT_TRUE(TextBecomes("Notes", "zero one two three and four")) << TextOf("Notes");
}

TEST_F(TextGuiTest, TextTooLargeForOneRequestGoesInPiecesBothWays)
{
	std::string large;
	for (int line = 0; large.size() < 300000; line++)
		large += "line " + std::to_string(line) + " of the large text\n";
	std::string file = test::TemporaryRoot() + "/large";
	std::ofstream(file) << large;
	fOthers.push_back(OfferWithXclip("clipboard", file));
	ASSERT_TRUE(gui::WaitUntil([&] { return PasteWithXclip("clipboard").size() == large.size(); }, 10000000));

	ASSERT_TRUE(ClickInFront(kNotesX, kNotesY));
	Type("ctrl+v");
	EXPECT_TRUE(gui::WaitUntil([&] { return TextOf("Notes") == large; }, 10000000)) << TextOf("Notes").size();

	// Ours, copied, read back whole by xclip.
	std::string other = large + "and the end";
	ASSERT_EQ(SetTextOf("Notes", other), B_OK);
	Type("ctrl+a ctrl+c");
	EXPECT_TRUE(gui::WaitUntil([&] { return PasteWithXclip("clipboard") == other; }, 10000000))
		<< PasteWithXclip("clipboard").size();
}

} // namespace
