// The desktop's clipboard and primary selection on a Wayland compositor,
// shared with another program (wl-copy and wl-paste) both ways: text
// selected in a text view of ours and copied with the keyboard, pasted the
// same way; a large text; kept in the process where the compositor has no
// seat to share them on. Each test with a compositor of its own.

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "display/DisplayDriver.h"
#include "display/wayland/WaylandDriver.h"

#include "GuiSupport.h"
#include "PeerProcess.h"
#include "TestEnvironment.h"
#include "TextStandInClient.h"
#include "WaylandSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The text view in the window's content.
const BPoint kNotes(150, 150);
// The text view's first line, at its start.
const BPoint kNotesStart(15, 52);
constexpr uint32 kMiddleButton = 0x112;

using gui::SetTextOf;
using gui::TextOf;

bool TextBecomes(const std::string& text, bigtime_t timeout = 5000000)
{
	return gui::WaitUntil([&] { return TextOf("Notes") == text; }, timeout);
}

// What wl-paste reads of a selection, whoever holds it.
std::string Paste(bool primary = false)
{
	int status = 0;
	std::string text = gui::Run(
		std::string("timeout 10 wl-paste --no-newline") + (primary ? " --primary" : "") + " 2>/dev/null", &status);
	return status == 0 ? text : "(wl-paste failed)";
}

class WaylandClipboardTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::string why;
		if (!wayland::Compositor::Installed(&why))
			GTEST_SKIP() << "no compositor can run here: " << why;
		if (gui::Run("command -v wl-copy wl-paste").empty())
			GTEST_SKIP() << "wl-clipboard is not installed (scripts/install-deps installs it)";
		ASSERT_TRUE(fCompositor.Start()) << fCompositor.Failure();
		fCompositor.UseForPrograms();
		fPointer = std::make_unique<wayland::Pointer>(fCompositor.Socket());
		ASSERT_TRUE(fPointer->IsValid());
		fProgram = std::make_unique<test::PeerProcess>("TextStandIn", std::vector<std::string>(), true);
		ASSERT_EQ(fProgram->ReadLine(10000000), "ready");
		ASSERT_TRUE(fCompositor.FindToplevel("Text Stand-In", &fWindow));
	}

	void TearDown() override
	{
		for (pid_t other : fOthers) {
			kill(other, SIGTERM);
			int status;
			if (!gui::WaitUntil([&] { return waitpid(other, &status, WNOHANG) == other; }, 5000000)) {
				kill(other, SIGKILL);
				waitpid(other, &status, 0);
			}
		}
		fProgram.reset();
	}

	// Whether the compositor offers a primary selection to share.
	static bool HasPrimary()
	{
		return gui::Run("timeout 10 wl-paste --primary --list-types 2>&1").find("not supported") == std::string::npos;
	}

	void ClickInWindow(BPoint where, uint32 button = 0x110)
	{
		fPointer->Click(fWindow.content.left + where.x, fWindow.content.top + where.y, button);
		snooze(300000);
	}

	// wl-copy holding a selection with the contents of a file until it is
	// ended or another program takes the selection.
	void Offer(const std::string& text, bool primary = false)
	{
		std::string file = test::TemporaryRoot() + "/offered";
		std::ofstream(file, std::ios::trunc) << text;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, file.c_str(), O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
		std::vector<const char*> argv = {"wl-copy", "--foreground"};
		if (primary)
			argv.push_back("--primary");
		argv.push_back(NULL);
		pid_t pid = -1;
		if (posix_spawnp(&pid, argv[0], &actions, NULL, const_cast<char* const*>(argv.data()), environ) == 0)
			fOthers.push_back(pid);
		posix_spawn_file_actions_destroy(&actions);
		ASSERT_GT(pid, 0);
		ASSERT_TRUE(gui::WaitUntil([&] { return Paste(primary) == text; }, 10000000)) << "wl-copy holds no text";
	}

	wayland::Compositor fCompositor;
	std::unique_ptr<wayland::Pointer> fPointer;
	std::unique_ptr<test::PeerProcess> fProgram;
	wayland::Toplevel fWindow;
	std::vector<pid_t> fOthers;
};

} // namespace

TEST_F(WaylandClipboardTest, TheTextViewSharesTheClipboardWithAnotherProgram)
{
	ClickInWindow(kNotes);
	fCompositor.Type("'one two three'");
	ASSERT_TRUE(TextBecomes("one two three")) << TextOf("Notes");
	// By words: back over "three", then "two " selected and copied.
	fCompositor.Type("-M ctrl -k Left -M shift -k Left -m shift -k c -m ctrl");
	EXPECT_TRUE(gui::WaitUntil([] { return Paste() == "two "; })) << Paste();

	// The other way: what wl-copy holds, pasted at the end.
	ASSERT_NO_FATAL_FAILURE(Offer(" and four"));
	fCompositor.Type("-M ctrl -k End -k v -m ctrl");
	EXPECT_TRUE(TextBecomes("one two three and four")) << TextOf("Notes");
}

TEST_F(WaylandClipboardTest, ThePrimarySelectionIsWhatWasSelectedAndTheMiddleButtonPastesIt)
{
	if (!HasPrimary())
		GTEST_SKIP() << "the compositor has no primary selection";
	ClickInWindow(kNotes);
	fCompositor.Type("'one two three'");
	ASSERT_TRUE(TextBecomes("one two three")) << TextOf("Notes");
	fCompositor.Type("-M ctrl -k Left -M shift -k Left -m shift -m ctrl");
	EXPECT_TRUE(gui::WaitUntil([] { return Paste(true) == "two "; })) << Paste(true);
	// Only selected: the clipboard was not touched.
	EXPECT_NE(Paste(), "two ");

	ASSERT_NO_FATAL_FAILURE(Offer("zero ", true));
	ClickInWindow(kNotesStart, kMiddleButton);
	EXPECT_TRUE(TextBecomes("zero one two three")) << TextOf("Notes");
}

TEST_F(WaylandClipboardTest, AMebibyteGoesWholeBothWays)
{
	std::string large;
	for (int line = 0; large.size() < 1024 * 1024; line++)
		large += "line " + std::to_string(line) + " of the large text\n";
	large.resize(1024 * 1024);
	ASSERT_NO_FATAL_FAILURE(Offer(large));
	ClickInWindow(kNotes);
	fCompositor.Type("-M ctrl -k v -m ctrl");
	EXPECT_TRUE(TextBecomes(large, 20000000)) << TextOf("Notes").size();

	// Ours, copied, read back whole.
	std::string other = "the start\n" + large;
	ASSERT_EQ(SetTextOf("Notes", other), B_OK);
	fCompositor.Type("-M ctrl -k a -k c -m ctrl");
	std::string pasted;
	EXPECT_TRUE(gui::WaitUntil([&] { return (pasted = Paste()) == other; }, 20000000)) << pasted.size();

	// A reader that goes away after the first bytes leaves it holding the
	// clipboard, whole, for the next.
	EXPECT_EQ(gui::Run("timeout 10 wl-paste --no-newline 2>/dev/null | head -c 9"), "the start");
	EXPECT_TRUE(gui::WaitUntil([&] { return (pasted = Paste()) == other; }, 20000000)) << pasted.size();
	EXPECT_FALSE(fProgram->WaitForExit(0));
}

// A holder that never answers costs a paste its time-out, not the program.
TEST_F(WaylandClipboardTest, AHolderThatNeverAnswersLeavesThePasteUndone)
{
	ClickInWindow(kNotes);
	fCompositor.Type("'kept'");
	ASSERT_TRUE(TextBecomes("kept")) << TextOf("Notes");
	ASSERT_NO_FATAL_FAILURE(Offer(" never"));
	pid_t holder = fOthers.back();
	kill(holder, SIGSTOP);
	fCompositor.Type("-M ctrl -k v -m ctrl");
	bigtime_t start = system_time();
	EXPECT_EQ(TextOf("Notes"), "kept");
	// Answered once the paste gave up, within its time-out and a margin.
	EXPECT_LT(system_time() - start, 5000000);
	kill(holder, SIGCONT);
	// The holder awake, the next paste takes its text.
	fCompositor.Type("-M ctrl -k End -k v -m ctrl");
	EXPECT_TRUE(TextBecomes("kept never")) << TextOf("Notes");
	EXPECT_FALSE(fProgram->WaitForExit(0));
}

// weston headless has no seat, so no data device: the selections are this
// process's own, said nowhere.
TEST(WaylandClipboardKeptTest, WithoutASeatTheSelectionsAreKeptInTheProcessQuietly)
{
	if (!wayland::Compositor::WestonInstalled())
		GTEST_SKIP() << "weston is not installed (scripts/install-deps installs it)";
	wayland::Compositor compositor;
	ASSERT_TRUE(compositor.StartWeston()) << compositor.Failure();
	compositor.UseForPrograms();
	using BPrivate::DisplayDriver;
	DisplayDriver* driver = DisplayDriver::Current();
	ASSERT_EQ(driver, BPrivate::WaylandDriver::Default());
	ASSERT_EQ(driver->Failure(), "");

	std::string errors = test::TemporaryRoot() + "/kept-errors";
	int saved = dup(STDERR_FILENO);
	int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	ASSERT_GE(file, 0);
	dup2(file, STDERR_FILENO);
	close(file);
	std::string text;
	status_t before = driver->GetSelectionText(DisplayDriver::kClipboardSelection, &text, 1000000);
	status_t set = driver->SetSelectionText(DisplayDriver::kClipboardSelection, "kept \xc3\xa9");
	status_t setPrimary = driver->SetSelectionText(DisplayDriver::kPrimarySelection, "selected");
	std::string clipboard, primary;
	status_t got = driver->GetSelectionText(DisplayDriver::kClipboardSelection, &clipboard, 1000000);
	status_t gotPrimary = driver->GetSelectionText(DisplayDriver::kPrimarySelection, &primary, 1000000);
	dup2(saved, STDERR_FILENO);
	close(saved);

	EXPECT_EQ(before, B_ENTRY_NOT_FOUND);
	EXPECT_EQ(set, B_OK);
	EXPECT_EQ(setPrimary, B_OK);
	EXPECT_EQ(got, B_OK);
	EXPECT_EQ(clipboard, "kept \xc3\xa9");
	EXPECT_EQ(gotPrimary, B_OK);
	EXPECT_EQ(primary, "selected");
	std::ifstream said(errors);
	std::string line;
	EXPECT_FALSE(std::getline(said, line)) << line;
}
