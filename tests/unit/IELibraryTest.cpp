/*
 * Checks how archived window layouts are found in resource files and rescaled to the plain font,
 * how registered windows decide when the application is asked to quit, and how a window walks its
 * views. The tests that make an IEWindow first set the global resourcehandler, and the fixture
 * deletes it after each test. The window-list test runs its steps inside CountingApp's loop, one
 * for each 'next' message. The last two tests start whole programs as processes of their own and
 * judge them by exit status and output.
 */
#include <Application.h>
#include <Entry.h>
#include <Font.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "IEResourceHandler.h"
#include "IEVariableHandler.h"
#include "IEWindow.h"
#include "TestEnvironment.h"
#include "interface/WindowPrivate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

BMessage archive_with_frame(BRect frame)
{
	BMessage archive;
	archive.AddRect("_frame", frame);
	return archive;
}

font_height metrics(float ascent, float descent)
{
	font_height height = {ascent, descent, 0};
	return height;
}

entry_ref ref_for(const std::string& path)
{
	entry_ref ref;
	get_ref_for_path(path.c_str(), &ref);
	return ref;
}

// Counts the quit requests the resource handler posts. Each step runs in the
// application's loop; the next one comes after every message the step
// posted, so the count behind each step is exact.
class CountingApp : public BApplication {
public:
	CountingApp() : BApplication("application/x-vnd.tamo-IELibraryTest") {}

	// Refusing keeps the loop alive after a request, so that later steps still run; the loop ends
	// with the Quit() call behind the last step, which asks nobody.
	bool QuitRequested() override
	{
		fQuitRequests++;
		return false;
	}

	void ReadyToRun() override { PostMessage('next'); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'next') {
			BApplication::MessageReceived(message);
			return;
		}
		// At the first 'next' no step has run, so there is nothing to record. Each later one
		// stores the count of the step before it, which leaves fCounts with one entry for each
		// step.
		if (fNext > 0)
			fCounts.push_back(fQuitRequests);
		fQuitRequests = 0;
		// The last step's count was stored just above, so quitting here loses none.
		if (fNext == fSteps.size()) {
			Quit();
			return;
		}
		fSteps[fNext++]();
		PostMessage('next');
	}

	std::vector<std::function<void()>> fSteps;
	std::vector<int> fCounts;

private:
	size_t fNext = 0;
	int fQuitRequests = 0;
};

// Run() starts the window's thread without showing the window. That is enough for it to be locked,
// quit and reached by a messenger.
BWindow* running_window(window_type type = B_TITLED_WINDOW)
{
	BWindow* window = new BWindow(BRect(10, 10, 100, 100), "registered", type, 0);
	window->Run();
	return window;
}

void quit(BWindow* window)
{
	// Quit() needs the window locked and deletes it, so no Unlock() follows. The pointer is dead
	// afterwards.
	if (window->Lock())
		window->Quit();
}

class IELibraryTest : public testing::Test {
protected:
	// Chosen before the first test makes a window or an application.
	static void SetUpTestSuite() { BPrivate::SetDisplayBackend("offscreen"); }

	void TearDown() override
	{
		// The fixture runs this after an ASSERT that left a test early, too, so no handler reaches
		// the next test with its files and window list. Tests that made none leave NULL here,
		// which delete accepts.
		delete resourcehandler;
		resourcehandler = NULL;
	}
};

} // namespace

TEST_F(IELibraryTest, RescaleFactorFollowsThePlainFont)
{
	BMessage archive;
	struct Case {
		float ascent;
		float descent;
		float factor;
	} cases[] = {
		{9, 3, 0}, // ratio 1.0010591: inside the band, untouched
		{11, 3, 1.2029393f}, // ratio 1.1679022
		{8, 2, 0.8592423f}, // ratio 0.8342159: layouts shrink too
		{11.9873046875f, 0.12f, 1.0403107f},
	};
	// The expected factors are the height over 11.9873046875, times 1.03: for 11 + 3 that is 14 /
	// 11.9873 = 1.1679, then 1.2029. A factor of 0 stands for no scaling. The last case lies just
	// outside the band: 12.1073 / 11.9873 = 1.0100.
	for (const Case& entry : cases) {
		SCOPED_TRACE(entry.ascent + entry.descent);
		EXPECT_FLOAT_EQ(IEWindow::RescaleFactor(metrics(entry.ascent, entry.descent), &archive), entry.factor);
	}

	// "designfsize" is the reference when present.
	archive.AddFloat("designfsize", 14);
	// 14 over 14 is 1, inside the band, so the font that gave 1.2029 above now needs no scaling.
	EXPECT_EQ(IEWindow::RescaleFactor(metrics(11, 3), &archive), 0);
}

TEST_F(IELibraryTest, RescaleReachesEveryLevelWithHalfPixelOffsets)
{
	BMessage grandchild = archive_with_frame(BRect(0, 0, 10, 20));
	BMessage child = archive_with_frame(BRect(0, 0, 10, 20));
	// AddMessage() stores a copy, so the layout has to be built from the innermost level outwards;
	// a frame added to child later would not show up in top.
	child.AddMessage("_views", &grandchild);
	// A level without a frame must not stop the walk: the views below it still have to be scaled.
	BMessage noFrame;
	noFrame.AddMessage("_views", &child);
	BMessage top = archive_with_frame(BRect(0, 0, 10, 20));
	top.AddMessage("_views", &noFrame);
	top.AddMessage("_views", &child);
	BMessage menu = archive_with_frame(BRect(0, 0, 10, 20));
	top.AddMessage("_items", &menu);
	top.AddFloat("minWidth", 10);

	ASSERT_EQ(IEWindow::RescaleArchive(&top, 1.2029393f), &top);
	// Each edge is multiplied by the factor and then moved by half a pixel: 0 becomes 0.5, 10
	// becomes 12.0294 + 0.5 = 12.5294 and 20 becomes 24.0588 + 0.5 = 24.5588.
	BRect expected(0.5f, 0.5f, 12.529392f, 24.558784f);
	auto expect_frame = [&](const BMessage& archive) {
		BRect frame = archive.FindRect("_frame");
		EXPECT_FLOAT_EQ(frame.left, expected.left);
		EXPECT_FLOAT_EQ(frame.top, expected.top);
		EXPECT_FLOAT_EQ(frame.right, expected.right);
		EXPECT_FLOAT_EQ(frame.bottom, expected.bottom);
	};
	expect_frame(top);
	BMessage level1, level2, level3;
	ASSERT_EQ(top.FindMessage("_views", 0, &level1), B_OK);
	// The level that had no frame must not be given one.
	EXPECT_FALSE(level1.HasRect("_frame"));
	ASSERT_EQ(level1.FindMessage("_views", 0, &level2), B_OK);
	expect_frame(level2);
	ASSERT_EQ(level2.FindMessage("_views", 0, &level3), B_OK);
	expect_frame(level3);
	ASSERT_EQ(top.FindMessage("_views", 1, &level1), B_OK);
	expect_frame(level1);

	// Only frames under "_views" are scaled.
	BMessage item;
	ASSERT_EQ(top.FindMessage("_items", 0, &item), B_OK);
	EXPECT_EQ(item.FindRect("_frame"), BRect(0, 0, 10, 20));
	// Size limits in the archive keep their value as well: 10, not 12.03.
	EXPECT_EQ(top.FindFloat("minWidth"), 10);
}

TEST_F(IELibraryTest, ArchiveInsideTheBandComesBackUntouched)
{
	font_height height;
	be_plain_font->GetHeight(&height);
	BMessage child = archive_with_frame(BRect(1, 2, 3, 4));
	BMessage top = archive_with_frame(BRect(0, 0, 10, 20));
	top.AddMessage("_views", &child);
	// Puts the reference half a percent above the real font's height. The ratio is then 1 / 1.005
	// = 0.995, inside the band whatever plain font the machine has.
	top.AddFloat("designfsize", (height.ascent + height.descent) * 1.005f);
	// Copied after the last field went in, so the comparison covers the whole archive,
	// "designfsize" included.
	BMessage before = top;
	IEWindow::RescaleArchive(&top, 0);
	EXPECT_TRUE(top.HasSameData(before));
}

TEST_F(IELibraryTest, MissingAndBrokenLayoutsGiveTheFallbackWindow)
{
	resourcehandler = new IEResourceHandler(ref_for(test::BinFolder() + "/IEFrameworkApp"), NULL);
	ASSERT_EQ(resourcehandler->Error(), 0);

	std::string longName(200, 'x');
	char* names[] = {const_cast<char*>("NoSuchLayout"), const_cast<char*>("Broken"), longName.data()};
	for (char* name : names) {
		// The answer is a new archive and not NULL for each of these names, and it belongs to the
		// caller, who deletes it.
		BMessage* archive = IEWindow::FindWindowResource(name);
		ASSERT_NE(archive, nullptr);
		std::string expected = std::string("Window \"") + name + "\" not found in resources!";
		// The title is cut at 127 characters. For the 200 x's that leaves the 8 characters up to
		// the opening quote and 119 x's; the two short names fit whole.
		EXPECT_EQ(std::string(archive->GetString("_title", "")), expected.substr(0, 127)) << name;
		EXPECT_EQ(archive->FindRect("_frame"), BRect(32, 32, 400, 64));
		EXPECT_FALSE(archive->HasMessage("_views"));
		delete archive;
	}

	// A window built by name takes the same fallback, so its title and frame match the archive
	// checked above.
	IEWindow* window = new IEWindow("NoSuchLayout");
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ(window->Title(), "Window \"NoSuchLayout\" not found in resources!");
	EXPECT_EQ(window->Frame(), BRect(32, 32, 400, 64));
	EXPECT_EQ(window->CountChildren(), 0);
	window->Quit();
}

TEST_F(IELibraryTest, CentringAndTheFirstFileThatHoldsAResource)
{
	resourcehandler = new IEResourceHandler(ref_for(test::BinFolder() + "/IEFrameworkApp"), NULL);
	// The order matters: the file given to the constructor is searched before the one added here.
	resourcehandler->AddResourceFile(ref_for(test::BinFolder() + "/ResourcesFixture"));
	ASSERT_EQ(resourcehandler->Error(), 0);

	// Both files carry an application signature: the first one answers.
	void* signature = resourcehandler->FindResource(const_cast<char*>("BEOS:APP_SIG"), 'MIMS');
	ASSERT_NE(signature, nullptr);
	EXPECT_STREQ(static_cast<const char*>(signature), "application/x-vnd.tamo-IEFramework");
	// The resource comes back as a malloc()ed copy that the caller has to free.
	free(signature);
	EXPECT_EQ(resourcehandler->FindResource(const_cast<char*>("Nothing"), 'MIMS'), nullptr);

	// Without "minWidth" none of the stored limits applies.
	IEWindow* unlimited = new IEWindow("NoMinWidth");
	ASSERT_TRUE(unlimited->Lock());
	float minWidth, maxWidth, minHeight, maxHeight;
	unlimited->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	// The defaults are left open; it is enough that the limits stored in the layout, 320, 190 and
	// 210, were not taken over.
	EXPECT_NE(maxWidth, 320);
	EXPECT_NE(minHeight, 190);
	EXPECT_NE(maxHeight, 210);
	unlimited->Quit();

	IEWindow* window = new IEWindow("CenteredWindow");
	ASSERT_TRUE(window->Lock());
	// BRect::Width() is right minus left, so screen and window are measured alike. On a screen
	// from 0 to 639 a window 100 wide belongs at (639 - 100) * 0.5 = 269.5, and a whole-pixel edge
	// at 269 or 270 is within the tolerance.
	BRect screen = BScreen(window).Frame();
	BRect frame = window->Frame();
	// The window itself sits on whole pixels.
	EXPECT_NEAR(frame.left, ((screen.right - screen.left) - frame.Width()) * 0.5f, 0.5f);
	EXPECT_NEAR(frame.top, ((screen.bottom - screen.top) - frame.Height()) * 0.5f, 0.5f);
	window->Quit();
}

TEST_F(IELibraryTest, TheLastRegisteredWindowAsksTheApplicationToQuit)
{
	// Made first, since windows need an application and the handler is given its address.
	CountingApp app;
	resourcehandler = new IEResourceHandler(ref_for(test::BinFolder() + "/IEFrameworkApp"), &app);
	BWindow* first = running_window();
	BWindow* second = running_window();
	BWindow* modal = running_window(B_MODAL_WINDOW);
	// Declared out here because the last step makes it, while it is deleted after Run() has
	// returned.
	IEResourceHandler* orphan = NULL;

	app.fSteps = {
		// A modal window is neither registered nor unregistered.
		[&] {
			resourcehandler->AddToWindowList(first);
			resourcehandler->AddToWindowList(first);
			resourcehandler->AddToWindowList(second);
			resourcehandler->AddToWindowList(modal);
			resourcehandler->RemoveFromWindowList(modal);
		},
		// One window is still registered.
		[&] { resourcehandler->RemoveFromWindowList(second); },
		// Registering twice left a single entry.
		[&] { resourcehandler->RemoveFromWindowList(first); },
		// A window never registered, with the list empty.
		[&] { resourcehandler->RemoveFromWindowList(second); },
		// A window that went without unregistering is purged on the way to
		// the one that leaves, and counts no more.
		[&] {
			// second goes in ahead of first, so the search for first has to pass the entry of a
			// window that no longer exists.
			resourcehandler->AddToWindowList(second);
			resourcehandler->AddToWindowList(first);
			quit(second);
			resourcehandler->RemoveFromWindowList(first);
		},
		// A handler without an application posts nothing.
		[&] {
			orphan = new IEResourceHandler(ref_for(test::BinFolder() + "/IEFrameworkApp"), NULL);
			orphan->AddToWindowList(first);
			orphan->RemoveFromWindowList(first);
		},
	};
	app.Run();
	// One count for each of the six steps. Removing a window that was not listed from an empty
	// list still posts a request, hence the 1 in fourth place.
	EXPECT_EQ(app.fCounts, (std::vector<int>{0, 0, 1, 1, 1, 0}));

	// Both window lists are empty by now, so deleting the handlers quits nothing and the test has
	// to quit first and modal itself. second went in the fifth step.
	delete orphan;
	quit(first);
	quit(modal);
}

TEST_F(IELibraryTest, DestroyingTheHandlerQuitsRegisteredWindows)
{
	resourcehandler = new IEResourceHandler(ref_for(test::BinFolder() + "/IEFrameworkApp"), NULL);
	IEWindow* window = new IEWindow("TestWindow");
	BMessenger messenger(NULL, window);
	ASSERT_TRUE(messenger.IsValid());
	// The windows must be gone when the destructor returns: the check below does not wait.
	delete resourcehandler;
	// Keeps TearDown() from deleting the handler a second time.
	resourcehandler = NULL;
	EXPECT_FALSE(messenger.IsValid());
}

TEST_F(IELibraryTest, QuittingQuitsEveryDependantThatStillRuns)
{
	resourcehandler = new IEResourceHandler(ref_for(test::BinFolder() + "/IEFrameworkApp"), NULL);
	IEWindow* window = new IEWindow("TestWindow");
	BWindow* refusing = running_window();
	BWindow* gone = running_window();
	BWindow* other = running_window();
	window->AddDependantWindow(refusing);
	window->AddDependantWindow(gone);
	window->AddDependantWindow(other);
	// gone quits while it is still listed as a dependant, so Quit() has to get past a dead entry
	// to reach other behind it.
	quit(gone);
	// Made while the windows live: after Quit() their pointers may not be used, but a messenger
	// can still be asked whether its target exists.
	BMessenger refusingMessenger(NULL, refusing);
	BMessenger otherMessenger(NULL, other);

	ASSERT_TRUE(window->Lock());
	window->Quit();
	// Dependants are not asked: they quit whether they would agree or not.
	EXPECT_FALSE(refusingMessenger.IsValid());
	EXPECT_FALSE(otherMessenger.IsValid());
}

namespace {

// Records the order in which the walks reach it.
class Recorder : public BView, public IEVariableHandler {
public:
	Recorder(const char* name, std::vector<std::string>* log)
		: BView(BRect(0, 0, 5, 5), name, B_FOLLOW_NONE, 0), fLog(log)
	{}
	void UpdateView() override { fLog->push_back(std::string("view ") + Name()); }
	void UpdateVariable() override { fLog->push_back(std::string("variable ") + Name()); }
	void SetVariable(void* variable, const char* text) override
	{
		fLog->push_back(std::string("bind ") + Name() + " " + text);
		// Passed on after logging, so the real binding happens as it would without the recorder.
		IEVariableHandler::SetVariable(variable, text);
	}
	std::vector<std::string>* fLog;
};

// Implements the interface without making it public: not found.
class Hidden : public BView, private IEVariableHandler {
public:
	Hidden(std::vector<std::string>* log) : BView(BRect(0, 0, 5, 5), "hidden", B_FOLLOW_NONE, 0), fLog(log) {}
	// Must not run: dynamic_cast from a BView to a private base gives NULL, so an entry "hidden"
	// in the log would mean the view was reached some other way.
	void UpdateView() override { fLog->push_back("hidden"); }
	std::vector<std::string>* fLog;
};

// A derived window's override governs the nested levels too.
class CountingWindow : public IEWindow {
public:
	CountingWindow() : IEWindow("NoSuchLayout") {}
	void UpdateAllViews(BView* parent) override
	{
		fCalls++;
		IEWindow::UpdateAllViews(parent);
	}
	int fCalls = 0;
};

} // namespace

TEST_F(IELibraryTest, VariableWalksArePreOrderAndFindOnlyPublicHandlers)
{
	resourcehandler = new IEResourceHandler(ref_for(test::BinFolder() + "/IEFrameworkApp"), NULL);
	// The views keep a pointer to this, so it has to outlive the window.
	std::vector<std::string> log;
	CountingWindow* window = new CountingWindow;
	ASSERT_TRUE(window->Lock());
	BView* plain = new BView(BRect(0, 0, 50, 50), "plain", B_FOLLOW_NONE, 0);
	Recorder* parent = new Recorder("parent", &log);
	window->AddChild(plain);
	plain->AddChild(parent);
	parent->AddChild(new Recorder("child", &log));
	plain->AddChild(new Hidden(&log));
	window->AddChild(new Recorder("sibling", &log));

	// NULL starts the walk at the window's top level.
	window->UpdateAllViews(NULL);
	EXPECT_EQ(log, (std::vector<std::string>{"view parent", "view child", "view sibling"}));
	// The three calls are those for the window, plain and parent, the levels that have children.
	// plain is no handler itself, yet the walk goes through it to parent.
	EXPECT_EQ(window->fCalls, 3);

	log.clear();
	window->UpdateAllVariables(NULL);
	EXPECT_EQ(log, (std::vector<std::string>{"variable parent", "variable child", "variable sibling"}));

	log.clear();
	int value = 0;
	window->UpdateView(const_cast<char*>("child"));
	window->UpdateVariable(const_cast<char*>("parent"));
	window->SetViewVariable(const_cast<char*>("sibling"), &value, "text");
	// An unknown name, a handler hidden by private inheritance and a view that is no handler are
	// all passed over without an entry in the log.
	window->UpdateView(const_cast<char*>("nobody"));
	window->UpdateView(const_cast<char*>("hidden"));
	window->UpdateView(const_cast<char*>("plain"));
	EXPECT_EQ(log, (std::vector<std::string>{"view child", "variable parent", "bind sibling text"}));
	window->Quit();
}

// With the plain font as the layouts were drawn, and with a user's larger
// one, which the window rescales to.
TEST_F(IELibraryTest, AFrameworkApplicationRunsItsWindowAndQuitsWithIt)
{
	// The second height is 1.2 times the first, 11.9873 * 1.2 = 14.3848. That is far outside the
	// band, so this run rescales its layouts.
	const struct {
		const char* size;
		float height;
	} fonts[] = {{"", 11.9873f}, {"12", 14.3848f}};
	for (const auto& font : fonts) {
		SCOPED_TRACE(font.size);
		std::string output;
		// A program that hangs is killed after 30 seconds and then ends with a status other than
		// 0, so it fails the test without stalling it.
		int status = test::RunCommand(std::string("REPLICANTS_PLAIN_FONT_SIZE=") + font.size +
				" REPLICANTS_DISPLAY=offscreen timeout -s KILL 30 '" + test::BinFolder() + "/IEFrameworkApp'",
			&output);
		EXPECT_EQ(status, 0) << output;
		EXPECT_EQ(output.find("FAILED"), std::string::npos) << output;
		EXPECT_NE(output.find("ok Run returned when the last window quit"), std::string::npos) << output;
		float height = 0;
		size_t at = output.find("plain font height ");
		// Has to be checked before the substr() below, which would throw or cut at a wrong place
		// for npos.
		ASSERT_NE(at, std::string::npos) << output;
		// 18 is the length of "plain font height "; stof() stops at the first character after the
		// number.
		height = std::stof(output.substr(at + 18));
		// One percent is about 0.12, far less than the 2.4 between the two heights, so a run with
		// the wrong font fails.
		EXPECT_NEAR(height, font.height, 0.01 * font.height);
	}
}

TEST_F(IELibraryTest, AProgramWithoutResourcesShowsOneAlertAndShutsDown)
{
	std::string output;
	int status = test::RunCommand(
		"REPLICANTS_DISPLAY=offscreen timeout -s KILL 30 '" + test::BinFolder() + "/IENoResourcesApp'", &output);
	EXPECT_EQ(status, 0) << output;
	EXPECT_NE(output.find("errors -1 -1"), std::string::npos) << output;
	EXPECT_NE(output.find("Run returned"), std::string::npos) << output;
	EXPECT_NE(output.find("alerts 1"), std::string::npos) << output;
	// Here npos is the good outcome: the program must not have printed this text at all.
	EXPECT_EQ(output.find("MessageReceived saw"), std::string::npos) << output;
}
