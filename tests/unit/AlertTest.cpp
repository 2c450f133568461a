/*
 * Runs alerts offscreen and answers them with injected keys and clicks, checking which button
 * index comes back, either through an invoker's message to a looper or as the result of a blocking
 * Go. A global environment makes the application first, since the tests count its windows to see
 * that an answered alert has gone. Alerts run on their own threads, so the tests wait with a time
 * limit for answers and window counts and lock an alert before looking at its views. Others check
 * layout, the wrapping of very long text and the alert a view shows about itself.
 */
#include <Alert.h>
#include <Font.h>

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "TestEnvironment.h"
#include "interface/WindowPrivate.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using BPrivate::WindowAccess;

namespace {

enum { MSG_IMPORT_ANSWER = 'dupr' };

// Offscreen windows, and an application so that alerts count among its
// windows.
class AlertEnvironment : public testing::Environment {
public:
	void SetUp() override
	{
		// The backend is set before the application and any window exist.
		BPrivate::SetDisplayBackend("offscreen");
		fApp = new BApplication("application/x-vnd.replicants-alert-test");
	}
	void TearDown() override
	{
		// Runs after the last test, so be_app is there for all of them.
		delete fApp;
		fApp = NULL;
	}

private:
	BApplication* fApp = NULL;
};

// Registered while statics are initialised, before any test runs. The test framework takes
// ownership of the environment, so it is not deleted here.
testing::Environment* const sEnvironment = testing::AddGlobalTestEnvironment(new AlertEnvironment);

// Keeps the "which" of every answer it gets.
class Recorder : public BLooper {
public:
	Recorder() : BLooper("recorder") {}
	// Runs on the looper's own thread, while Answers is called from the test's; fLock guards the
	// vector between them.
	void MessageReceived(BMessage* message) override
	{
		if (message->what != MSG_IMPORT_ANSWER) {
			BLooper::MessageReceived(message);
			return;
		}
		// Recorded as -1 if the message has no "which", which matches no button and so fails the
		// comparison.
		int32 which = -1;
		message->FindInt32("which", &which);
		std::lock_guard<std::mutex> guard(fLock);
		fAnswers.push_back(which);
	}
	// The answers so far, after waiting (bounded) for count of them.
	std::vector<int32> Answers(size_t count)
	{
		// 300 rounds of 10 ms, about 3 seconds at most. The guard has a block of its own so that
		// it is released before the sleep; otherwise the looper could not add its answer.
		for (int i = 0; i < 300; i++) {
			{
				std::lock_guard<std::mutex> guard(fLock);
				if (fAnswers.size() >= count)
					return fAnswers;
			}
			snooze(10000);
		}
		// Out of time, it returns what there is, so callers must check the size before using the
		// last entry.
		std::lock_guard<std::mutex> guard(fLock);
		return fAnswers;
	}

private:
	std::mutex fLock;
	std::vector<int32> fAnswers;
};

// An alert goes on its own thread some time after it is answered, so the count is polled, not
// compared once.
bool WaitForWindowCount(int32 count)
{
	return test::WaitFor([count] { return be_app->CountWindows() == count; }, 3000000);
}

BAlert* ImportAlert()
{
	return new BAlert("",
		"Warning, not all replicants are importable. Importing a replicant can crash the Holdra "
		"application. Are you willing to give it a try?",
		"Cancel", "Import", NULL, B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
}

// Gives a point in the window's coordinates, as the injected clicks take it. The button's bounds
// are in its own coordinates, so they go through the screen and back: a frame from 100 to 180
// gives 140.
BPoint ButtonCenter(BAlert* alert, int32 index)
{
	BPoint center;
	if (alert->Lock()) {
		BButton* button = alert->ButtonAt(index);
		BRect frame = button->ConvertToScreen(button->Bounds());
		frame = alert->ConvertFromScreen(frame);
		center = BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
		alert->Unlock();
	}
	return center;
}

} // namespace

TEST(AlertTest, InvokerGetsWhichAndAlertGoes)
{
	Recorder* recorder = new Recorder;
	recorder->Run();
	// Either key is set, or it is NULL and click holds the index of the button to click. The value
	// of which is the index expected back.
	const struct {
		const char* how;
		const char* key;
		int32 click;
		int32 which;
	} presses[] = {
		{"Enter presses the default, last button", "\n", -1, 1},
		{"Escape presses the first", "\x1b", -1, 0},
		{"a click on the first", NULL, 0, 0},
		{"a click on the second", NULL, 1, 1},
		{"a shortcut", "i", -1, 1},
	};
	size_t answered = 0;
	for (const auto& press : presses) {
		SCOPED_TRACE(press.how);
		int32 before = be_app->CountWindows();
		BAlert* alert = ImportAlert();
		EXPECT_EQ(be_app->CountWindows(), before + 1);
		alert->SetShortcut(1, 'i');
		// With an invoker Go returns at once and the answer comes later as a message, so this
		// thread is free to press the button.
		ASSERT_EQ(alert->Go(new BInvoker(new BMessage(MSG_IMPORT_ANSWER), recorder)), B_OK);
		ASSERT_EQ(WindowAccess::Sync(alert), B_OK);
		if (press.key != NULL)
			ASSERT_EQ(WindowAccess::InjectKeyDown(alert, press.key), B_OK);
		else {
			BPoint where = ButtonCenter(alert, press.click);
			ASSERT_EQ(WindowAccess::InjectMouseDown(alert, where), B_OK);
			ASSERT_EQ(WindowAccess::InjectMouseUp(alert, where), B_OK);
		}
		// The recorder is never emptied, so the running total is waited for: the third press waits
		// for three answers, and the last of them is its own.
		std::vector<int32> answers = recorder->Answers(++answered);
		ASSERT_EQ(answers.size(), answered);
		EXPECT_EQ(answers.back(), press.which);
		// The alert deleted itself.
		EXPECT_TRUE(WaitForWindowCount(before));
	}

	// Go(NULL): nothing is sent, the alert still goes.
	int32 before = be_app->CountWindows();
	BAlert* alert = new BAlert("", "Done.", "OK");
	ASSERT_EQ(alert->Go(NULL), B_OK);
	ASSERT_EQ(WindowAccess::InjectKeyDown(alert, "\n"), B_OK);
	EXPECT_TRUE(WaitForWindowCount(before));
	// That many answers are there already, so this returns at once; an unchanged size shows that
	// closing the alert sent nothing.
	EXPECT_EQ(recorder->Answers(answered).size(), answered);
	// A looper is ended by Quit, under its lock, and deletes itself; it must not be deleted here.
	recorder->Lock();
	recorder->Quit();
}

// Escape presses the button that does nothing, wherever it stands: the one
// the program gave Escape, else "Cancel", else the first; Enter the default,
// the last.
TEST(AlertTest, EscapeIsTheButtonThatDoesNothingAndEnterTheDefault)
{
	Recorder* recorder = new Recorder;
	recorder->Run();
	// An escapeShortcut of -1 leaves the choice to the alert. For "Don't Save", "Cancel", "Save",
	// Escape gives 1 by the label and Enter gives 2 as the last.
	const struct {
		const char* buttons[3];
		int32 escapeShortcut;
		int32 escape;
	} cases[] = {
		{{"Cancel", "Import", NULL}, -1, 0},
		{{"Delete", "Cancel", NULL}, -1, 1},
		{{"Don't Save", "Cancel", "Save"}, -1, 1},
		{{"Remove", "Keep", NULL}, 1, 1},
		{{"Wait", "Set it aside and quit", NULL}, -1, 0},
		{{"OK", NULL, NULL}, -1, 0},
	};
	size_t answered = 0;
	for (const auto& alertCase : cases) {
		// Each set of buttons is shown twice, as one alert can take only one answer.
		for (const char* key : {"\x1b", "\n"}) {
			SCOPED_TRACE(std::string(alertCase.buttons[0]) + (key[0] == B_ESCAPE ? ", Escape" : ", Enter"));
			int32 before = be_app->CountWindows();
			BAlert* alert = new BAlert("", "Sure?", alertCase.buttons[0], alertCase.buttons[1], alertCase.buttons[2]);
			if (alertCase.escapeShortcut >= 0)
				alert->SetShortcut(alertCase.escapeShortcut, B_ESCAPE);
			// Unused buttons are NULL at the end, so the first NULL gives the count, and count - 1
			// is the index Enter must give.
			int32 count = alertCase.buttons[2] != NULL ? 3 : alertCase.buttons[1] != NULL ? 2 : 1;
			ASSERT_EQ(alert->Go(new BInvoker(new BMessage(MSG_IMPORT_ANSWER), recorder)), B_OK);
			ASSERT_EQ(WindowAccess::InjectKeyDown(alert, key), B_OK);
			std::vector<int32> answers = recorder->Answers(++answered);
			ASSERT_EQ(answers.size(), answered);
			EXPECT_EQ(answers.back(), key[0] == B_ESCAPE ? alertCase.escape : count - 1);
			EXPECT_TRUE(WaitForWindowCount(before));
		}
	}
	recorder->Lock();
	recorder->Quit();
}

TEST(AlertTest, GoBlocksAndReturnsTheIndex)
{
	int32 before = be_app->CountWindows();
	std::atomic<BAlert*> made(NULL);
	// No button index can be -2, so it shows that Go has not returned yet.
	std::atomic<int32> result(-2);
	// Go() is called by the thread that made the alert, which holds its lock
	// until then.
	std::thread go([&] {
		BAlert* alert = new BAlert("", "Three ways.", "One", "Two", "Three", B_WIDTH_FROM_WIDEST, B_STOP_ALERT);
		EXPECT_EQ(alert->ButtonAt(2), alert->DefaultButton());
		// Handed over before Go blocks, because the test needs the pointer to press a button.
		made = alert;
		result = alert->Go();
	});
	test::WaitFor([&] { return made != NULL; }, 3000000);
	BAlert* alert = made;
	ASSERT_NE(alert, nullptr);
	ASSERT_EQ(WindowAccess::Sync(alert), B_OK);
	// The caller stays blocked until a button is pressed.
	snooze(50000);
	// Still -2 after the pause: Go is waiting, not merely slow to start.
	EXPECT_EQ(result, -2);
	BPoint middle = ButtonCenter(alert, 1);
	ASSERT_EQ(WindowAccess::InjectMouseDown(alert, middle), B_OK);
	ASSERT_EQ(WindowAccess::InjectMouseUp(alert, middle), B_OK);
	go.join();
	EXPECT_EQ(result, 1);
	EXPECT_TRUE(WaitForWindowCount(before));
}

// Every alert type, drawn offscreen and written into the build tree, to be
// looked at; the layout is checked here too: nothing overlaps or leaves the
// window.
TEST(AlertTest, LayoutAndScreenshots)
{
	const struct {
		alert_type type;
		const char* text;
		const char* buttons[3];
		button_width width;
		button_spacing spacing;
		int32 lines; // at least
	} alerts[] = {
		{B_EMPTY_ALERT, "A plain alert with no icon.", {"OK", NULL, NULL}, B_WIDTH_AS_USUAL, B_EVEN_SPACING, 1},
		{B_INFO_ALERT,
			"Skevo, by the replicants team (replicants@example.org)\n\nA replicant inspector.\nLaid out "
			"with our layout tools.\nPlease read the licence it comes with.",
			{"OK", NULL, NULL}, B_WIDTH_AS_USUAL, B_EVEN_SPACING, 5},
		{B_IDEA_ALERT, "Did you know you can drag a replicant by its handle onto any shelf?",
			{"Later", "Show Me", NULL}, B_WIDTH_FROM_LABEL, B_EVEN_SPACING, 1},
		{B_WARNING_ALERT,
			"Warning, unloading a library that is still in use is pretty bad. Are you sure you want to unload "
			"this library?",
			{"Cancel", "Unload", NULL}, B_WIDTH_AS_USUAL, B_OFFSET_SPACING, 2},
		{B_WARNING_ALERT,
			"Warning, not all replicants are importable. Importing a replicant can crash the Holdra application. "
			"Are you willing to give it a try?",
			{"Cancel", "Import", NULL}, B_WIDTH_AS_USUAL, B_OFFSET_SPACING, 3},
		{B_STOP_ALERT, "The backing store could not be written: Permission denied.",
			{"Revert", "Try Again", "Quit Anyway"}, B_WIDTH_FROM_WIDEST, B_EVEN_SPACING, 1},
	};
	std::string folder = test::BinFolder() + "/../screenshots";
	// The result is not looked at, as the folder may exist already; a folder that cannot be used
	// shows when the sheet is written at the end.
	mkdir(folder.c_str(), 0755);
	std::vector<cairo_surface_t*> shots;
	int32 before = be_app->CountWindows();
	for (const auto& entry : alerts) {
		BAlert* alert = new BAlert("", entry.text, entry.buttons[0], entry.buttons[1], entry.buttons[2], entry.width,
			entry.spacing, entry.type);
		ASSERT_EQ(alert->Go(NULL), B_OK);
		ASSERT_EQ(WindowAccess::Sync(alert), B_OK);
		// The alert is already running, so its views are measured under the lock, which is
		// released before rendering.
		ASSERT_TRUE(alert->Lock());
		BRect bounds = alert->Bounds();
		BRect previous;
		int32 count = 0;
		for (int32 i = 0; alert->ButtonAt(i) != NULL; i++, count++) {
			BRect frame = alert->ButtonAt(i)->Frame();
			EXPECT_TRUE(bounds.Contains(frame)) << i;
			if (i > 0) {
				// Strictly less, so neighbours may not share even an edge; this also shows that
				// the buttons stand in index order from left to right.
				EXPECT_LT(previous.right, frame.left) << i;
			}
			previous = frame;
		}
		if (entry.spacing == B_OFFSET_SPACING) {
			// Offset spacing sets the first button apart from the rest, so the gap after it must
			// be more than 20.
			EXPECT_GT(alert->ButtonAt(1)->Frame().left - alert->ButtonAt(0)->Frame().right, 20);
		}
		EXPECT_EQ(alert->DefaultButton(), alert->ButtonAt(count - 1));
		// The text has room for all its lines, above the buttons.
		BView* text = alert->FindView("_tv_");
		ASSERT_NE(text, nullptr);
		font_height line;
		be_plain_font->GetHeight(&line);
		// Height() is bottom minus top, one less than the rows covered: a view from 0 to 29 has
		// height 29 and 30 rows.
		EXPECT_GE(text->Bounds().Height() + 1, float(entry.lines) * (line.ascent + line.descent)) << entry.text;
		EXPECT_LT(text->Frame().bottom, alert->ButtonAt(0)->Frame().top) << entry.text;
		EXPECT_STREQ(alert->Text(), entry.text);
		alert->Unlock();
		std::string part = test::MakeTemporaryFolder("alert") + "/alert.png";
		ASSERT_EQ(WindowAccess::RenderToPNG(alert, part.c_str()), B_OK);
		shots.push_back(cairo_image_surface_create_from_png(part.c_str()));
		// Closes this alert; the wait after the loop sees that all of them have gone.
		ASSERT_EQ(WindowAccess::InjectKeyDown(alert, "\x1b"), B_OK);
	}
	EXPECT_TRUE(WaitForWindowCount(before));

	// Sizes the sheet for one column with margins of 10: shots 100 and 120 high need 10 + 110 +
	// 130 = 250, and the widest shot gets 20 more.
	int width = 0;
	int height = 10;
	for (cairo_surface_t* shot : shots) {
		width = std::max(width, cairo_image_surface_get_width(shot) + 20);
		height += cairo_image_surface_get_height(shot) + 10;
	}
	cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
	cairo_t* context = cairo_create(sheet);
	cairo_set_source_rgb(context, 0.35, 0.45, 0.55);
	cairo_paint(context);
	double y = 10;
	for (cairo_surface_t* shot : shots) {
		cairo_set_source_surface(context, shot, 10, y);
		cairo_paint(context);
		// Moves down by the same step as was summed for the height, so the last shot ends 10 above
		// the bottom edge.
		y += cairo_image_surface_get_height(shot) + 10;
		cairo_surface_destroy(shot);
	}
	cairo_destroy(context);
	EXPECT_EQ(cairo_surface_write_to_png(sheet, (folder + "/alerts.png").c_str()), CAIRO_STATUS_SUCCESS);
	cairo_surface_destroy(sheet);
}

// A long word is broken into lines in about linear time: before, each cut
// measured the whole prefix again character by character, and 8,000
// characters took longer than ten seconds.
TEST(AlertTest, LongUnbrokenTextIsWrappedWithinABound)
{
	// In microseconds, so 20 seconds.
	constexpr bigtime_t kBound = 20000000;
	struct {
		const char* name;
		std::string text;
	} cases[] = {
		{"one long word", std::string(64000, 'W')},
		{"long words between short ones", "a " + std::string(30000, 'm') + " b c " + std::string(30000, 'i') + " d"},
		{"two-byte characters",
			[] {
				std::string text;
				// 20,000 characters make 40,000 bytes, and a line may be broken only between
				// characters, not within a pair.
				for (int i = 0; i < 20000; i++)
					text += "\xc3\xa9";
				return text;
			}()},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.name);
		BMessage archive;
		archive.AddString("class", "BAlert");
		archive.AddString("_text", entry.text.c_str());
		archive.AddString("_button", "OK");
		// Made on a thread of its own, so a wrap that never ends fails the
		// test at the bound instead of hanging it.
		struct Result {
			std::mutex lock;
			std::condition_variable done;
			std::string text;
			float height = 0;
			bool finished = false;
		};
		// Shared with the thread, which is detached and may still be at work when the test has
		// given up and returned.
		auto result = std::make_shared<Result>();
		// The archive is copied into the thread for the same reason; the lambda is mutable because
		// Instantiate takes a pointer to a message it may change.
		std::thread([result, archive]() mutable {
			BAlert* alert = dynamic_cast<BAlert*>(BAlert::Instantiate(&archive));
			std::lock_guard<std::mutex> guard(result->lock);
			if (alert != NULL && alert->Lock()) {
				result->text = alert->Text();
				result->height = alert->Bounds().Height();
				// Text and height are copied out first, as Quit deletes the alert.
				alert->Quit();
			}
			result->finished = true;
			result->done.notify_all();
		}).detach();
		std::unique_lock<std::mutex> guard(result->lock);
		// The wait gives up the lock, so the thread can store its result. The flag is checked as
		// well, so a thread that finished before the wait began is not missed.
		bool finished =
			result->done.wait_for(guard, std::chrono::microseconds(kBound), [&result] { return result->finished; });
		if (!finished) {
			ADD_FAILURE() << "the alert was not laid out within the bound";
			return;
		}
		// Breaking into lines must not alter the text that the alert gives back.
		EXPECT_EQ(result->text, entry.text);
		// Many lines: the text is as tall as its breaking makes it.
		EXPECT_GT(result->height, 1000);
	}
}

// A view asked about itself (as its dragger's "About" asks) that tells
// nothing of itself answers with a plain alert naming it.
TEST(AlertTest, AViewWithoutItsOwnAboutAnswersWithAnAlertNamingIt)
{
	BWindow* window = new BWindow(BRect(10, 10, 109, 109), "About host", B_TITLED_WINDOW, 0);
	BView* view = new BView(window->Bounds(), "Plain replicant", B_FOLLOW_ALL, 0);
	window->AddChild(view);
	window->Show();
	// Taken with the host window already counted, so before + 1 means that just the alert was
	// added.
	int32 before = be_app->CountWindows();
	BMessage about(B_ABOUT_REQUESTED);
	ASSERT_EQ(window->PostMessage(&about, view), B_OK);
	ASSERT_TRUE(WaitForWindowCount(before + 1));
	BAlert* alert = NULL;
	// The alert was made by the view's handling of the message and nobody hands it over, so it is
	// looked for among the windows; the cast gives NULL for those that are not alerts.
	for (int32 i = 0; alert == NULL && i < be_app->CountWindows(); i++)
		alert = dynamic_cast<BAlert*>(be_app->WindowAt(i));
	ASSERT_NE(alert, nullptr);
	EXPECT_NE(std::string(alert->Text()).find("Plain replicant"), std::string::npos) << alert->Text();
	ASSERT_EQ(WindowAccess::InjectKeyDown(alert, "\n"), B_OK);
	EXPECT_TRUE(WaitForWindowCount(before));
	window->Lock();
	window->Quit();
}
