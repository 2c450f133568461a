// BString's edits, and the text view and text control offscreen: keys as
// the display gives them, the selection, undo and redo, the process's own
// clipboard, archives and scripting.

#include <Clipboard.h>
#include <Message.h>
#include <Messenger.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <String.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>

#include "interface/WindowPrivate.h"

#include <TestEnvironment.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using BPrivate::WindowAccess;

namespace {

constexpr bigtime_t kTimeout = 5000000;
const uint32 kInvoked = 'invk';
const uint32 kModified = 'modf';

TEST(StringTest, EditsKeepBytesAndCountCharacters)
{
	// The accented letter takes two bytes, at 1 and 2, so six bytes hold five characters, and the
	// offsets step from 1 to 3 and back over the whole letter.
	BString text("h\xc3\xa9llo");
	EXPECT_EQ(text.Length(), 6);
	EXPECT_EQ(text.CountChars(), 5);
	EXPECT_EQ(text.NextCharOffset(1), 3);
	EXPECT_EQ(text.PreviousCharOffset(3), 1);
	text.Append(" world").Prepend(">").Insert("!", 1);
	EXPECT_STREQ(text.String(), ">!h\xc3\xa9llo world");
	// The offsets below count bytes, with the accented letter as two: the L's are then at 3, 4 and
	// 10, and the w is at 7.
	text.ReplaceAll("l", "L").Remove(0, 2);
	EXPECT_STREQ(text.String(), "h\xc3\xa9LLo worLd");
	EXPECT_EQ(text.FindFirst("L"), 3);
	EXPECT_EQ(text.FindLast("L"), 10);
	// Searching back from 10 leaves out the match that starts there, so the answer is the L at 4.
	EXPECT_EQ(text.FindLast("L", 10), 4);
	EXPECT_EQ(text.IFindFirst("WOR"), 7);
	EXPECT_EQ(text.FindFirst("missing"), B_ERROR);
	text.Truncate(3);
	EXPECT_EQ(text, "h\xc3\xa9");
	BString number;
	number << "n=" << int32(42) << ' ' << true;
	EXPECT_STREQ(number.String(), "n=42 true");
	BString formatted;
	formatted.SetToFormat("%s-%03d", "x", 7);
	EXPECT_EQ(formatted, "x-007");
	BString empty;
	EXPECT_STREQ(empty.String(), "");
	empty.SetTo(static_cast<const char*>(NULL)).Append(static_cast<const char*>(NULL));
	EXPECT_TRUE(empty.IsEmpty());
	// The buffer is written directly, so the string doesn't know its new length; UnlockBuffer()
	// without one measures up to the terminating zero, here 8 of the 10 bytes asked for.
	char* buffer = empty.LockBuffer(10);
	ASSERT_NE(buffer, nullptr);
	strcpy(buffer, "buffered");
	empty.UnlockBuffer();
	EXPECT_EQ(empty.Length(), 8);
	BString trimmed("  both ends \n");
	EXPECT_EQ(trimmed.Trim(), "both ends");
	BString self("self");
	// Source and destination are the same bytes here, so growing the string must not lose the text
	// still to be copied.
	self.Append(self);
	EXPECT_EQ(self, "selfself");
}

// Keeps a copy of every message the control sends it.
class Recorder : public BHandler {
public:
	// Runs in the window's thread, while Count() is called from the test's, so both take fLock.
	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fWhats.push_back(message->what);
		fTexts.push_back(message->GetString("be:text", ""));
	}

	size_t Count(uint32 what)
	{
		std::lock_guard<std::mutex> guard(fLock);
		return size_t(std::count(fWhats.begin(), fWhats.end(), what));
	}

private:
	std::mutex fLock;
	std::vector<uint32> fWhats;
	std::vector<std::string> fTexts;
};

// Puts a text view and a text control into one shown window, with the recorder as the control's
// target. The window's own thread handles the injected input, so tests lock the window to touch a
// view, and unlock it before Keys() or Settle(), which wait for that thread.
class TextViewTest : public testing::Test {
protected:
	static void SetUpTestSuite() { BPrivate::SetDisplayBackend("offscreen"); }

	void SetUp() override
	{
		fWindow = new BWindow(BRect(100, 100, 419, 339), "Text", B_TITLED_WINDOW, 0);
		// The second rectangle is the text's, in the view's own coordinates: the view spans 0 to
		// 199 by 0 to 99, which leaves a margin of 2 on each side.
		fView = new BTextView(BRect(10, 40, 209, 139), "Notes", BRect(2, 2, 197, 97), B_FOLLOW_ALL);
		fWindow->AddChild(fView);
		fRecorder = new Recorder;
		// The recorder joins the window before it becomes the target, because a handler without a
		// looper can't be sent messages.
		fWindow->AddHandler(fRecorder);
		fControl = new BTextControl(BRect(10, 5, 209, 28), "Name", "Name:", "", new BMessage(kInvoked));
		fControl->SetModificationMessage(new BMessage(kModified));
		fControl->SetTarget(fRecorder);
		fWindow->AddChild(fControl);
		fWindow->Show();
		Settle();
	}

	void TearDown() override
	{
		// Quit() needs the lock and deletes the window with its views. The recorder is a handler
		// the window doesn't own, so it is deleted separately, after the window.
		if (fWindow->Lock())
			fWindow->Quit();
		delete fRecorder;
	}

	void Settle()
	{
		// Handling the first round of events can post further messages, such as the control's to
		// the recorder; the second round waits for those.
		ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
		ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
	}

	void Focus(BView* view)
	{
		ASSERT_TRUE(fWindow->Lock());
		view->MakeFocus(true);
		fWindow->Unlock();
	}

	void Keys(const std::vector<std::pair<const char*, uint32>>& keys)
	{
		for (const auto& key : keys)
			WindowAccess::InjectKeyDown(fWindow, key.first, key.second);
		Settle();
	}

	// Copies the text while the lock is held, since the view's pointer is good only until the next
	// edit. A function that returns a value can't use ASSERT, hence EXPECT.
	std::string Text(BTextView* view)
	{
		EXPECT_TRUE(fWindow->Lock());
		std::string text = view->Text();
		fWindow->Unlock();
		return text;
	}

	BWindow* fWindow;
	BTextView* fView;
	BTextControl* fControl;
	Recorder* fRecorder;
};

TEST_F(TextViewTest, KeysEditWholeCharactersAndUndoRedoesThem)
{
	Focus(fView);
	const char left[] = {B_LEFT_ARROW, 0};
	const char backspace[] = {B_BACKSPACE, 0};
	const char enter[] = {B_ENTER, 0};
	// The left arrow puts the caret before the b, and Backspace then takes the whole emoji, the
	// four bytes from 3 to 7, not just its last byte.
	Keys({{"a", 0}, {"\xc3\xa9", 0}, {"\xf0\x9f\x98\x80", 0}, {"b", 0}, {left, 0}, {backspace, 0}});
	EXPECT_EQ(Text(fView),
		"a\xc3\xa9"
		"b");
	// The caret moved: what is typed after it is a step of its own.
	Keys({{enter, 0}, {"z", B_COMMAND_KEY}});
	// Backspace and Enter came one after the other at offset 3, with no caret move between them,
	// so they are one undo step: a single undo removes the newline and puts the emoji back.
	EXPECT_EQ(Text(fView),
		"a\xc3\xa9\xf0\x9f\x98\x80"
		"b");
	Keys({{"z", B_COMMAND_KEY | B_SHIFT_KEY}});
	EXPECT_EQ(Text(fView), "a\xc3\xa9\nb");
	// By words, with Shift: the selection runs from the caret.
	const char home[] = {B_HOME, 0};
	const char right[] = {B_RIGHT_ARROW, 0};
	Keys({{home, B_COMMAND_KEY}, {right, B_SHIFT_KEY | B_OPTION_KEY}});
	ASSERT_TRUE(fWindow->Lock());
	int32 start;
	int32 end;
	fView->GetSelection(&start, &end);
	fWindow->Unlock();
	// The word is the a and the two-byte letter, so the selection is three bytes long and stops at
	// the newline.
	EXPECT_EQ(start, 0);
	EXPECT_EQ(end, 3);
}

// Where the text stands: tabs stop at the tab width, a line keeps to its
// alignment, the arrows go up and down lines by where the caret stands.
TEST_F(TextViewTest, TabsAlignmentAndLineMovesPlaceTheCaretWhereTheTextStands)
{
	Focus(fView);
	ASSERT_TRUE(fWindow->Lock());
	BRect textRect = fView->TextRect();
	fView->SetTabWidth(40);
	fView->SetText("a\tb");
	// Offset 2 is the b, after the tab; the a is narrower than 40, so the tab runs to the first
	// stop.
	EXPECT_NEAR(fView->PointAt(2).x, textRect.left + 40, 0.5);
	fView->SetText("ab");
	const struct {
		alignment align;
		float left;
	} alignments[] = {
		{B_ALIGN_LEFT, textRect.left},
		{B_ALIGN_RIGHT, textRect.right - fView->LineWidth(0)},
		{B_ALIGN_CENTER, (textRect.left + textRect.right - fView->LineWidth(0)) / 2},
	};
	for (const auto& entry : alignments) {
		fView->SetAlignment(entry.align);
		EXPECT_NEAR(fView->PointAt(0).x, entry.left, 1) << entry.align;
	}
	fView->SetAlignment(B_ALIGN_LEFT);
	// Lines start at 0, 4 and 8, and the text ends at 17. Each move below starts where the last
	// one left the caret: Shift and up from 17 is right of the end of "two", so the caret stops at
	// 7 and the selection is 7 to 17; the next up goes on from 7 and ends at 3.
	fView->SetText("one\ntwo\nonce more");
	fView->Select(1, 1);
	fWindow->Unlock();

	const char down[] = {B_DOWN_ARROW, 0};
	const char up[] = {B_UP_ARROW, 0};
	const char end[] = {B_END, 0};
	const struct {
		const char* key;
		uint32 modifiers;
		int32 start;
		int32 end;
	} moves[] = {
		{down, 0, 5, 5},
		{down, 0, 9, 9},
		{end, 0, 17, 17},
		{up, B_SHIFT_KEY, 7, 17},
		{up, 0, 3, 3},
	};
	for (const auto& move : moves) {
		Keys({{move.key, move.modifiers}});
		ASSERT_TRUE(fWindow->Lock());
		int32 start, finish;
		fView->GetSelection(&start, &finish);
		fWindow->Unlock();
		EXPECT_EQ(start, move.start) << int(move.key[0]);
		EXPECT_EQ(finish, move.end) << int(move.key[0]);
	}
}

// The mouse selects as on any desktop: a press places the caret, a drag
// selects, a double click takes a word, a triple click the line, and Shift
// extends.
TEST_F(TextViewTest, TheMouseSelectsCharactersWordsAndLines)
{
	ASSERT_TRUE(fWindow->Lock());
	fView->SetText("one two three\nfour");
	BPoint origin = fView->Frame().LeftTop();
	// The mouse takes window coordinates, so the view's origin is added. One pixel right and three
	// down from a character's corner puts the point inside it, nearest its own offset.
	BPoint at4 = fView->PointAt(4) + origin + BPoint(1, 3);
	BPoint at7 = fView->PointAt(7) + origin + BPoint(1, 3);
	BPoint at10 = fView->PointAt(10) + origin + BPoint(1, 3);
	fWindow->Unlock();
	auto selection = [&] {
		Settle();
		EXPECT_TRUE(fWindow->Lock());
		int32 start, end;
		fView->GetSelection(&start, &end);
		fWindow->Unlock();
		return std::make_pair(start, end);
	};
	WindowAccess::InjectMouseDown(fWindow, at4);
	WindowAccess::InjectMouseMoved(fWindow, at10, B_PRIMARY_MOUSE_BUTTON);
	WindowAccess::InjectMouseUp(fWindow, at10);
	EXPECT_EQ(selection(), std::make_pair(int32(4), int32(10)));
	WindowAccess::InjectMouseDown(fWindow, at4, B_PRIMARY_MOUSE_BUTTON, 2);
	WindowAccess::InjectMouseUp(fWindow, at4);
	EXPECT_EQ(selection(), std::make_pair(int32(4), int32(7)));
	WindowAccess::InjectMouseDown(fWindow, at4, B_PRIMARY_MOUSE_BUTTON, 3);
	WindowAccess::InjectMouseUp(fWindow, at4);
	// The line is taken with its newline at 13, so the selection ends at 14, where "four" starts.
	EXPECT_EQ(selection(), std::make_pair(int32(0), int32(14)));
	WindowAccess::InjectMouseDown(fWindow, at7);
	WindowAccess::InjectMouseUp(fWindow, at7);
	EXPECT_EQ(selection(), std::make_pair(int32(7), int32(7)));
	WindowAccess::InjectMouseDown(fWindow, at10, B_PRIMARY_MOUSE_BUTTON, 1, B_SHIFT_KEY);
	WindowAccess::InjectMouseUp(fWindow, at10, B_SHIFT_KEY);
	EXPECT_EQ(selection(), std::make_pair(int32(7), int32(10)));
}

// In a scroll view, the bar's range is the text beyond what shows, and
// typing past the bottom scrolls the caret into sight.
TEST_F(TextViewTest, AScrollViewsBarFollowsTheTextAndTheCaret)
{
	ASSERT_TRUE(fWindow->Lock());
	// The scroll view takes its target as its own child, so the text view has to leave the window
	// first.
	fWindow->RemoveChild(fView);
	BScrollView* scroll = new BScrollView("Scroll", fView, B_FOLLOW_ALL, 0, false, true);
	fWindow->AddChild(scroll);
	BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
	ASSERT_NE(bar, nullptr);
	float min, max;
	bar->GetRange(&min, &max);
	EXPECT_EQ(max, 0);
	fView->MakeFocus(true);
	fWindow->Unlock();
	const char enter[] = {B_ENTER, 0};
	std::vector<std::pair<const char*, uint32>> keys;
	for (int line = 0; line < 20; line++) {
		keys.push_back({"x", 0});
		keys.push_back({enter, 0});
	}
	keys.push_back({"last", 0});
	Keys(keys);
	ASSERT_TRUE(fWindow->Lock());
	bar->GetRange(&min, &max);
	float visible = fView->Bounds().Height();
	// 20 newlines give 21 lines. The 4 is the text rectangle's margin of 2 above and 2 below, and
	// the tolerance is one line.
	EXPECT_NEAR(max, fView->TextHeight(0, fView->CountLines() - 1) + 4 - visible, fView->LineHeight(0));
	EXPECT_GT(bar->Value(), 0);
	BPoint caret = fView->PointAt(fView->TextLength());
	EXPECT_GE(caret.y, fView->Bounds().top);
	EXPECT_LE(caret.y + fView->LineHeight(0), fView->Bounds().bottom + 1);
	fWindow->Unlock();
}

TEST_F(TextViewTest, ReadOnlyTextCanBeCopiedButNotChanged)
{
	ASSERT_TRUE(fWindow->Lock());
	fView->SetText("kept as it is");
	fView->MakeEditable(false);
	fView->MakeFocus(true);
	fWindow->Unlock();
	Keys({{"a", B_COMMAND_KEY}, {"c", B_COMMAND_KEY}, {"x", B_COMMAND_KEY}, {"q", 0}});
	EXPECT_EQ(Text(fView), "kept as it is");
	// The data belongs to the clipboard and comes with a size, not a terminating zero, so it is
	// copied by that size before the unlock.
	ASSERT_TRUE(be_clipboard->Lock());
	const char* data = NULL;
	ssize_t size = 0;
	ASSERT_EQ(
		be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, reinterpret_cast<const void**>(&data), &size), B_OK);
	EXPECT_EQ(std::string(data, size_t(size)), "kept as it is");
	be_clipboard->Unlock();

	ASSERT_TRUE(fWindow->Lock());
	fView->MakeEditable(true);
	fView->MakeSelectable(false);
	fView->SelectAll();
	fWindow->Unlock();
	// Not selectable: Shift moves the caret alone, and a paste goes in at it.
	const char end[] = {B_END, 0};
	const char left[] = {B_LEFT_ARROW, 0};
	// The caret goes from 13 to 12, before the last s, and the text copied above goes in there.
	Keys({{end, B_COMMAND_KEY}, {left, B_SHIFT_KEY}, {"v", B_COMMAND_KEY}});
	EXPECT_EQ(Text(fView), "kept as it ikept as it iss");
}

TEST_F(TextViewTest, AnArchiveBringsBackTheTextAndItsSettings)
{
	ASSERT_TRUE(fWindow->Lock());
	fView->SetText("one\ttwo");
	fView->SetTabWidth(40);
	fView->SetAlignment(B_ALIGN_RIGHT);
	fView->MakeEditable(false);
	fView->SetMaxBytes(100);
	fView->Select(4, 7);
	BMessage archive;
	ASSERT_EQ(fView->Archive(&archive), B_OK);
	BMessage controlArchive;
	fControl->SetText("typed");
	ASSERT_EQ(fControl->Archive(&controlArchive), B_OK);
	fWindow->Unlock();

	// The rebuilt views aren't attached to a window, so they are the test's to delete and need no
	// lock.
	std::unique_ptr<BTextView> copy(dynamic_cast<BTextView*>(instantiate_object(&archive)));
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy->Text(), "one\ttwo");
	EXPECT_EQ(copy->TabWidth(), 40);
	EXPECT_EQ(copy->Alignment(), B_ALIGN_RIGHT);
	EXPECT_FALSE(copy->IsEditable());
	EXPECT_EQ(copy->MaxBytes(), 100);
	int32 start;
	int32 end;
	copy->GetSelection(&start, &end);
	EXPECT_EQ(start, 4);
	EXPECT_EQ(end, 7);
	std::unique_ptr<BTextControl> control(dynamic_cast<BTextControl*>(instantiate_object(&controlArchive)));
	ASSERT_NE(control, nullptr);
	EXPECT_STREQ(control->Text(), "typed");
	EXPECT_NE(control->ModificationMessage(), nullptr);
	EXPECT_EQ(control->TextView()->Parent(), control.get());
}

TEST_F(TextViewTest, ScriptingGetsAndSetsTheText)
{
	BMessage set(B_SET_PROPERTY);
	// Specifiers are resolved from the last one added: the window first finds the view "Notes",
	// which then handles "Text".
	set.AddSpecifier("Text");
	set.AddSpecifier("View", "Notes");
	set.AddString("data", "set by a script");
	BMessage reply;
	ASSERT_EQ(BMessenger(fWindow).SendMessage(&set, &reply, kTimeout, kTimeout), B_OK);
	EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
	BMessage get(B_GET_PROPERTY);
	get.AddSpecifier("Text");
	get.AddSpecifier("View", "Name");
	ASSERT_TRUE(fWindow->Lock());
	fControl->SetText("the control's");
	// The lock has to go before the message is sent, as the window must answer it while the test
	// waits.
	fWindow->Unlock();
	ASSERT_EQ(BMessenger(fWindow).SendMessage(&get, &reply, kTimeout, kTimeout), B_OK);
	EXPECT_STREQ(reply.GetString("result", ""), "the control's");
	EXPECT_EQ(Text(fView), "set by a script");
}

TEST_F(TextViewTest, TheControlInvokesOnEnterAndTellsOfEachChange)
{
	Focus(fControl);
	const char enter[] = {B_ENTER, 0};
	Keys({{"o", 0}, {"k", 0}, {enter, 0}});
	EXPECT_EQ(Text(fControl->TextView()), "ok");
	// One message for each of the two typed letters; Enter adds none of these but invokes once.
	EXPECT_EQ(fRecorder->Count(kModified), 2u);
	EXPECT_EQ(fRecorder->Count(kInvoked), 1u);
	// Leaving it unchanged invokes nothing; changed, it invokes.
	Focus(fView);
	Settle();
	EXPECT_EQ(fRecorder->Count(kInvoked), 1u);
	Focus(fControl);
	// Enter has already reported "ok", so the text must differ from that for the loss of focus to
	// invoke again.
	Keys({{"!", 0}});
	Focus(fView);
	Settle();
	EXPECT_EQ(fRecorder->Count(kInvoked), 2u);
}

} // namespace
