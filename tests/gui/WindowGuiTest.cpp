/*
 * Exercises BWindow against a live X display and window manager. A test opens windows in its own
 * process, finds their X ids by title, then drives them with xdotool, xprop or calls on the
 * window, and compares X properties, geometry and screenshots with what the objects report. Every
 * window runs its own looper thread, so results arrive later than the command that caused them:
 * tests poll with gui::WaitUntil and read fields the window thread writes under the window's lock.
 * Most tests end by locking a window and calling Quit(), after which its pointer must not be used.
 */
#include <Window.h>

#include <Alert.h>
#include <Autolock.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>

#include "interface/InterfaceDefsPrivate.h"
#include "interface/WindowPrivate.h"

#include "GuiSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class DisplayEnvironment : public testing::Environment {
public:
	// A fatal failure here keeps googletest from running any test, so a missing display is
	// reported once and not by every test.
	void SetUp() override { ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture"; }
};

// Registered during static initialisation, before the tests run. googletest owns the environment
// and deletes it, so nothing here may.
testing::Environment* const sDisplay = testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// Remembers that the close box asked, and what it was resized to.
class ProbeWindow : public BWindow {
public:
	ProbeWindow(BRect frame, const char* title) : BWindow(frame, title, B_TITLED_WINDOW, 0) {}

	// Returning true lets the looper go on to quit, which deletes the window. The close box test
	// depends on this.
	bool QuitRequested() override
	{
		quitRequested = true;
		return true;
	}

	std::atomic<bool> quitRequested{false};
};

// A view of one plain colour that records input. The view colour fills it without a Draw(), so a
// screenshot can be checked by exact pixel values.
class ColorView : public BView {
public:
	ColorView(BRect frame, rgb_color color) : BView(frame, "color", B_FOLLOW_ALL, B_WILL_DRAW) { SetViewColor(color); }
	// Runs in the window's thread. Takes all numBytes, since one key can give several bytes in
	// UTF-8, and appends, so the text of successive xdotool runs adds up.
	void KeyDown(const char* bytes, int32 numBytes) override { typed.append(bytes, size_t(numBytes)); }
	void MouseDown(BPoint where) override { clicked = where; }

	std::string typed;
	// Lies outside the view's bounds, so this value means no click has come yet.
	BPoint clicked = BPoint(-1, -1);
};

// Each key as it came: its byte, and whether it was a held key's repeat.
class KeyView : public BView {
public:
	KeyView(BRect frame) : BView(frame, "keys", B_FOLLOW_ALL, 0) {}
	void KeyDown(const char* bytes, int32) override
	{
		// Keeps just the first byte, enough for the one-byte keys used here. A held "a" is
		// recorded as "a", "a+", "a+", and a fresh press as a plain "a" again.
		keys.push_back(std::string(1, bytes[0]) + (BPrivate::key_repeats(this) ? "+" : ""));
	}

	std::vector<std::string> keys;
};

// Returns a copy taken under the lock, so the caller can compare it while the window's thread goes
// on resizing.
BRect FrameOf(BWindow* window)
{
	BAutolock lock(window);
	return window->Frame();
}

} // namespace

TEST(WindowGui, OpensWhereItsFrameSaysWithItsHints)
{
	// BRect edges are inclusive: 120 to 419 is a Width() of 299 but 300 pixels, and 140 to 339 is
	// 200 pixels. The geometry checks below expect the pixel counts.
	ProbeWindow* window = new ProbeWindow(BRect(120, 140, 419, 339), "Gui frame test");
	// The order is minimum and maximum width, then minimum and maximum height, in BRect units. X
	// counts pixels, one more each, so 100 by 80 becomes the hint 101 by 81.
	window->SetSizeLimits(100, 600, 80, 500);
	window->Show();
	uint32 id = gui::FindWindowByTitle("Gui frame test");
	ASSERT_NE(id, 0u);
	EXPECT_EQ(id, BPrivate::WindowAccess::NativeWindow(window));

	gui::Geometry geometry = {};
	// The window can be found before the window manager has placed it, so wait for the position. x
	// == 120 is the content's left edge, without the decorations.
	ASSERT_TRUE(gui::WaitUntil([&] { return gui::GetGeometry(id, &geometry) && geometry.x == 120; }));
	EXPECT_EQ(geometry.x, 120);
	EXPECT_EQ(geometry.y, 140);
	EXPECT_EQ(geometry.width, 300);
	EXPECT_EQ(geometry.height, 200);

	// The quotes are part of the text sought, so a longer title that merely contains this one does
	// not pass.
	EXPECT_NE(gui::GetProperty(id, "_NET_WM_NAME").find("\"Gui frame test\""), std::string::npos);
	EXPECT_NE(gui::GetProperty(id, "WM_CLASS").find("\"WindowGuiTest\", \"WindowGuiTest\""), std::string::npos);
	// The "= " in front ties the match to the start of the number: pid 123 is not found in "=
	// 4123".
	EXPECT_NE(gui::GetProperty(id, "_NET_WM_PID").find("= " + std::to_string(getpid())), std::string::npos);
	std::string hints = gui::GetProperty(id, "WM_NORMAL_HINTS");
	EXPECT_NE(hints.find("user specified location: 120, 140"), std::string::npos) << hints;
	EXPECT_NE(hints.find("program specified minimum size: 101 by 81"), std::string::npos) << hints;
	EXPECT_NE(hints.find("program specified maximum size: 601 by 501"), std::string::npos) << hints;
	EXPECT_NE(gui::GetProperty(id, "WM_PROTOCOLS").find("WM_DELETE_WINDOW"), std::string::npos);
	EXPECT_NE(gui::GetProperty(id, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_NORMAL"), std::string::npos);

	// Quit() deletes the window: no BAutolock here.
	window->Lock();
	window->Quit();
}

TEST(WindowGui, CloseBoxPostsQuitRequested)
{
	ProbeWindow* window = new ProbeWindow(BRect(200, 200, 399, 299), "Gui close test");
	// Made while the window surely exists. Once it has quit the pointer dangles, but the messenger
	// can still be asked whether its target lives.
	BMessenger messenger(window);
	window->Show();
	uint32 id = gui::FindWindowByTitle("Gui close test");
	ASSERT_NE(id, 0u);
	// What the close box sends: WM_DELETE_WINDOW, through the window manager.
	gui::Run("xdotool windowactivate --sync " + std::to_string(id) + " key --clearmodifiers alt+F4");
	// The window deletes itself after QuitRequested() agrees, so this test has no Lock() and
	// Quit() of its own at the end.
	ASSERT_TRUE(gui::WaitUntil([&] { return !messenger.IsValid(); })) << "the window did not quit";
	EXPECT_EQ(gui::FindWindowByTitle("Gui close test", 300000), 0u);
}

TEST(WindowGui, ResizingByTheWindowManagerRespectsLimits)
{
	ProbeWindow* window = new ProbeWindow(BRect(100, 100, 299, 249), "Gui resize test");
	window->SetSizeLimits(150, 400, 100, 300);
	ColorView* view = new ColorView(window->Bounds(), make_color(0, 0, 200));
	window->AddChild(view);
	window->Show();
	uint32 id = gui::FindWindowByTitle("Gui resize test");
	ASSERT_NE(id, 0u);

	// Larger than both maxima, so width and height must each be cut back.
	gui::Run("xdotool windowsize --sync " + std::to_string(id) + " 1000 900");
	// The opening Width() is 299 - 100 = 199. Waiting for any other value, and not for 400, lets a
	// wrong limit show up in the checks below with its number.
	ASSERT_TRUE(gui::WaitUntil([&] { return FrameOf(window).Width() != 199; }));
	BRect frame = FrameOf(window);
	EXPECT_EQ(frame.Width(), 400);
	EXPECT_EQ(frame.Height(), 300);
	{
		BAutolock lock(window);
		// The view sits at the window's origin and follows all four edges, so its frame must equal
		// the new bounds, 0, 0, 400, 300.
		EXPECT_EQ(view->Frame(), window->Bounds());
	}

	gui::Run("xdotool windowsize --sync " + std::to_string(id) + " 20 20");
	// 400 is the width the first resize left, so a change from it marks the second one as arrived.
	ASSERT_TRUE(gui::WaitUntil([&] { return FrameOf(window).Width() != 400; }));
	frame = FrameOf(window);
	EXPECT_EQ(frame.Width(), 150);
	EXPECT_EQ(frame.Height(), 100);

	// Quit() deletes the window: no BAutolock here.
	window->Lock();
	window->Quit();
}

TEST(WindowGui, ScreenshotShowsTheViewsAndInputArrives)
{
	ProbeWindow* window = new ProbeWindow(BRect(300, 200, 499, 349), "Gui draw test");
	// The two views split the window between them: columns 0 to 99 here, 100 to 199 in the other.
	ColorView* left = new ColorView(BRect(0, 0, 99, 149), make_color(220, 30, 30));
	ColorView* right = new ColorView(BRect(100, 0, 199, 149), make_color(30, 160, 30));
	left->SetResizingMode(B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM);
	right->SetResizingMode(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM);
	window->AddChild(left);
	window->AddChild(right);
	// Keys go to the focus view, so the typed text must land in the left view while the click goes
	// to the right one.
	left->MakeFocus();
	window->Show();
	uint32 id = gui::FindWindowByTitle("Gui draw test");
	ASSERT_NE(id, 0u);

	std::string path;
	// Takes a new screenshot on each try until the right view is painted. The empty check comes
	// first so that PixelOf() never gets an empty path.
	ASSERT_TRUE(gui::WaitUntil([&] {
		path = gui::Screenshot(id, "gui-draw-test");
		return !path.empty() && gui::PixelOf(path, 150, 75) == "30,160,30";
	})) << path;
	EXPECT_EQ(gui::PixelOf(path, 10, 10), "220,30,30");
	// Columns 99 and 100 are the two sides of the seam: a frame off by one pixel would show the
	// wrong colour at one of them.
	EXPECT_EQ(gui::PixelOf(path, 99, 149), "220,30,30");
	EXPECT_EQ(gui::PixelOf(path, 100, 0), "30,160,30");

	// The type command below names no window, so its keys go to whichever has the focus.
	gui::Run("xdotool windowactivate --sync " + std::to_string(id));
	gui::Run("xdotool type --delay 20 ab");
	ASSERT_TRUE(gui::ClickAt(id, 150, 40));
	ASSERT_TRUE(gui::WaitUntil([&] {
		BAutolock lock(window);
		return left->typed == "ab" && right->clicked != BPoint(-1, -1);
	})) << left->typed;
	{
		BAutolock lock(window);
		// Clicks arrive in the view's own coordinates: window x 150 less the view's left edge 100
		// is 50, and y stays 40.
		EXPECT_EQ(right->clicked, BPoint(50, 40));
	}
	// Quit() deletes the window: no BAutolock here.
	window->Lock();
	window->Quit();
}

// Before, a window read the keymap once, when it opened.
TEST(WindowGui, ALayoutSwitchedWhileItRunsTypesItsLetters)
{
	ProbeWindow* window = new ProbeWindow(BRect(300, 200, 499, 349), "Gui layout test");
	ColorView* view = new ColorView(window->Bounds(), make_color(200, 200, 200));
	window->AddChild(view);
	view->MakeFocus();
	window->Show();
	uint32 id = gui::FindWindowByTitle("Gui layout test");
	ASSERT_NE(id, 0u);
	gui::Run("xdotool windowactivate --sync " + std::to_string(id));
	// Copies the text under the lock, so each call gives a fresh snapshot that stays valid after
	// unlocking.
	auto typed = [&] {
		BAutolock lock(window);
		return view->typed;
	};
	gui::Run("xdotool type --delay 20 yz");
	// Shows that the first layout works, and leaves exactly two letters, so that four mean the
	// second run has arrived.
	ASSERT_TRUE(gui::WaitUntil([&] { return typed() == "yz"; })) << typed();

	// The German layout has Y and Z the other way round: the keys xdotool
	// finds for them now are the ones the first layout had for z and y.
	int status = -1;
	gui::Run("setxkbmap de", &status);
	ASSERT_EQ(status, 0) << "setxkbmap could not switch the layout";
	gui::Run("xdotool type --delay 20 yz");
	// The result is kept and not asserted at once, because a return here would leave the shared
	// display on the German layout for later tests.
	bool switched = gui::WaitUntil([&] { return typed().size() >= 4; });
	gui::Run("setxkbmap us");
	EXPECT_TRUE(switched) << typed();
	// With the old keymap still in use, the second run would read the swapped keys as "zy" and the
	// whole would be "yzzy".
	EXPECT_EQ(typed(), "yzyz");
	window->Lock();
	window->Quit();
}

// Before, the scale was read once, when the program started: a new Xft.dpi
// left its windows as they were.
TEST(WindowGui, ANewDpiRescalesTheWindowsWhileTheyRun)
{
	ProbeWindow* window = new ProbeWindow(BRect(100, 100, 299, 249), "Gui rescale test");
	window->AddChild(new ColorView(window->Bounds(), make_color(30, 160, 30)));
	window->Show();
	uint32 id = gui::FindWindowByTitle("Gui rescale test");
	ASSERT_NE(id, 0u);
	gui::Geometry geometry = {};
	// Waits until both sides match. On a time-out the captured geometry still holds the last size
	// read, which the failure messages print.
	auto sized = [&](int width, int height) {
		return gui::WaitUntil(
			[&] { return gui::GetGeometry(id, &geometry) && geometry.width == width && geometry.height == height; });
	};
	// Fixes the starting point of 200 by 150 pixels, without which the doubled size would prove
	// nothing.
	ASSERT_TRUE(sized(200, 150));
	// The display is every test's: its resources go back however this ends.
	struct Resources {
		// Runs on every return from the test, also the early one of a failed ASSERT. Removing the
		// property a second time after the removal below does no harm to the result.
		~Resources() { gui::Run("xprop -root -remove RESOURCE_MANAGER"); }
	} restore;
	// 192 is twice the usual 96 dpi, so the scale becomes 2 and 200 by 150 grows to 400 by 300.
	gui::Run("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER \"$(printf 'Xft.dpi:\t192\n')\"");
	EXPECT_TRUE(sized(400, 300)) << geometry.width << "x" << geometry.height;
	EXPECT_EQ(BPrivate::WindowAccess::Scale(window), 2);
	std::string path;
	// Pixel 395, 295 lies outside the old 200 by 150, so it is green only once the view has been
	// painted at the new scale.
	EXPECT_TRUE(gui::WaitUntil([&] {
		path = gui::Screenshot(id, "gui-rescaled");
		return !path.empty() && gui::PixelOf(path, 395, 295) == "30,160,30";
	})) << "not drawn at its new size: "
		<< path;

	// Here the removal is part of the test: without the resource the window must shrink back to
	// scale 1.
	gui::Run("xprop -root -remove RESOURCE_MANAGER");
	EXPECT_TRUE(sized(200, 150)) << geometry.width << "x" << geometry.height;
	EXPECT_EQ(BPrivate::WindowAccess::Scale(window), 1);
	window->Lock();
	window->Quit();
}

TEST(WindowGui, DrawingCallsReachTheScreen)
{
	class Sampler : public BView {
	public:
		Sampler(BRect frame) : BView(frame, "sampler", B_FOLLOW_ALL, B_WILL_DRAW)
		{
			SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		}
		// Ignores the update rectangle and paints everything each time, so it sets its colours and
		// pen afresh and does not rely on what an earlier call left.
		void Draw(BRect) override
		{
			SetHighColor(0, 0, 0);
			// Text edges are blended towards the low colour, so it has to match the background
			// behind the label.
			SetLowColor(ViewColor());
			DrawString("Replicants: Ctrl+Q", BPoint(10, 20));
			StrokeRect(BRect(8, 6, 130, 26));
			SetHighColor(0, 0, 200);
			FillEllipse(BRect(150, 10, 189, 49));
			SetHighColor(200, 0, 0);
			FillRoundRect(BRect(10, 40, 130, 70), 6, 6);
			SetHighColor(0, 120, 0);
			SetPenSize(3);
			StrokeLine(BPoint(10, 90), BPoint(190, 120));
			// The pen size stays with the view between calls: left at 3, it would thicken the
			// label's frame at the next Draw().
			SetPenSize(1);
			FillTriangle(BPoint(150, 60), BPoint(190, 60), BPoint(170, 80));
		}
	};
	ProbeWindow* window = new ProbeWindow(BRect(500, 500, 699, 629), "Gui sampler");
	window->AddChild(new Sampler(window->Bounds()));
	window->Show();
	uint32 id = gui::FindWindowByTitle("Gui sampler");
	ASSERT_NE(id, 0u);
	std::string path;
	ASSERT_TRUE(gui::WaitUntil([&] {
		path = gui::Screenshot(id, "gui-sampler");
		// The ellipse spans 150 to 189 and 10 to 49, so 170, 30 is at its middle.
		return !path.empty() && gui::PixelOf(path, 170, 30) == "0,0,200";
	}));
	// Opposite corners of the label's frame. Both must be black, since a stroked rectangle
	// includes its right and bottom edges.
	EXPECT_EQ(gui::PixelOf(path, 8, 6), "0,0,0");
	EXPECT_EQ(gui::PixelOf(path, 130, 26), "0,0,0");
	EXPECT_EQ(gui::PixelOf(path, 60, 55), "200,0,0");
	// Some of the label's pixels are dark.
	int dark = 0;
	// Row 16 is just above the baseline at 20 and so crosses the letters. Columns 10 to 119 stay
	// inside the frame's sides at 8 and 130, so the frame's own black is not counted.
	for (int x = 10; x < 120; x++) {
		std::string pixel = gui::PixelOf(path, x, 16);
		// Counts whatever differs from the panel background, the half-tones at the letters' edges
		// included.
		dark += pixel != "216,216,216" ? 1 : 0;
	}
	EXPECT_GT(dark, 10);
	gui::Screenshot(0, "gui-sampler-screen");
	// Quit() deletes the window: no BAutolock here.
	window->Lock();
	window->Quit();
}

TEST(WindowGui, AlertsAreTransientDialogs)
{
	ProbeWindow* owner = new ProbeWindow(BRect(100, 600, 299, 699), "Gui owner");
	owner->Show();
	uint32 ownerId = gui::FindWindowByTitle("Gui owner");
	ASSERT_NE(ownerId, 0u);

	BWindow* dialog = new BWindow(BRect(150, 620, 349, 679), "Gui dialog", B_MODAL_WINDOW, B_NOT_RESIZABLE);
	// No owner is named, yet the dialog is expected to be transient for the program's other
	// window. This comes before Show(), so the property is there when the window manager first
	// sees the dialog.
	BPrivate::WindowAccess::SetTransientFor(dialog, NULL);
	dialog->Show();
	uint32 dialogId = gui::FindWindowByTitle("Gui dialog");
	ASSERT_NE(dialogId, 0u);
	char owned[32];
	// xprop prints window ids in hexadecimal with 0x, so the id is put in the same form for the
	// search.
	snprintf(owned, sizeof(owned), "0x%x", ownerId);
	EXPECT_NE(gui::GetProperty(dialogId, "WM_TRANSIENT_FOR").find(owned), std::string::npos);
	EXPECT_NE(gui::GetProperty(dialogId, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos);
	std::string hints = gui::GetProperty(dialogId, "WM_NORMAL_HINTS");
	// 150 to 349 is 200 pixels and 620 to 679 is 60. A window that may not be resized says so by
	// equal minimum and maximum sizes.
	EXPECT_NE(hints.find("program specified minimum size: 200 by 60"), std::string::npos) << hints;
	EXPECT_NE(hints.find("program specified maximum size: 200 by 60"), std::string::npos) << hints;

	dialog->Lock();
	dialog->Quit();
	owner->Lock();
	owner->Quit();
}

// An alert is a dialog of the program's active window, over it and above
// it, titled with the program's name; with no window shown it stands in
// the middle of the screen.
TEST(WindowGui, AnAlertBelongsToTheActiveWindow)
{
	// The second, made active, is not the first the program showed.
	ProbeWindow* owners[] = {new ProbeWindow(BRect(100, 100, 299, 199), "Gui first owner"),
		new ProbeWindow(BRect(600, 400, 1099, 799), "Gui active owner")};
	for (ProbeWindow* owner : owners)
		owner->Show();
	ProbeWindow* second = owners[1];
	ASSERT_NE(gui::FindWindowByTitle("Gui first owner"), 0u);
	uint32 secondId = gui::FindWindowByTitle("Gui active owner");
	ASSERT_NE(secondId, 0u);
	gui::Run("xdotool windowactivate --sync " + std::to_string(secondId));
	// xdotool returns once the window manager has activated the window, but the window's own
	// thread may learn of it later. An alert opened before then could take the wrong owner.
	ASSERT_TRUE(gui::WaitUntil([&] {
		BAutolock lock(second);
		return second->IsActive();
	}));

	// Go(NULL) returns at once and the alert runs in its own thread, so the test can examine it
	// while it is open and must quit it itself.
	auto openAlert = [](const char* text) {
		BAlert* alert = new BAlert("", text, "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_INFO_ALERT);
		alert->Go(NULL);
		return alert;
	};
	// Once the window manager has framed it.
	auto alertShown = [] {
		uint32 found = 0;
		gui::WaitUntil([&] {
			// The time-out of 0 makes this a single look, and the WaitUntil() around it does the
			// repeating. If no alert turns up, the result is 0.
			found = gui::FindWindowByTitle("WindowGuiTest", 0);
			return found != 0 && !gui::GetProperty(found, "_NET_FRAME_EXTENTS").empty();
		});
		return found;
	};
	BAlert* alert = openAlert("Over the active window.");
	uint32 alertId = alertShown();
	ASSERT_NE(alertId, 0u) << "no alert titled with the program's name";
	gui::Run("sleep 0.3");
	gui::Screenshot(0, "alert-over-active-window");
	// DialogProblems() answers with text, so comparing with an empty string prints what is wrong
	// when the check fails.
	EXPECT_EQ(gui::DialogProblems(alertId, secondId, "WindowGuiTest"), "");
	alert->Lock();
	alert->Quit();
	// The next alert has the same title. Unless this one is gone first, alertShown() could return
	// its id.
	ASSERT_TRUE(gui::WaitUntil([] { return gui::FindWindowByTitle("WindowGuiTest", 0) == 0; }));

	// With both owners closed the program has no window left for the next alert to belong to.
	for (ProbeWindow* owner : owners) {
		owner->Lock();
		owner->Quit();
	}
	gui::Run("sleep 0.3");
	alert = openAlert("With no window.");
	alertId = alertShown();
	ASSERT_NE(alertId, 0u);
	gui::Run("sleep 0.3");
	EXPECT_EQ(gui::DialogProblems(alertId, 0, "WindowGuiTest"), "");
	alert->Lock();
	alert->Quit();
}

// A key held here and let go in another window is released there: pressed
// here again, it is a new press, not a repeat (a button would ignore that).
TEST(WindowGui, AKeyLetGoInAnotherWindowIsNoLongerHeld)
{
	ProbeWindow* window = new ProbeWindow(BRect(100, 100, 299, 199), "Gui keys");
	KeyView* view = new KeyView(window->Bounds());
	window->AddChild(view);
	view->MakeFocus();
	window->Show();
	ProbeWindow* other = new ProbeWindow(BRect(400, 100, 599, 199), "Gui other");
	other->Show();
	uint32 id = gui::FindWindowByTitle("Gui keys");
	uint32 otherId = gui::FindWindowByTitle("Gui other");
	ASSERT_NE(id, 0u);
	ASSERT_NE(otherId, 0u);
	// Returns a copy made under the lock, since the window's thread may be adding to the list.
	auto keys = [&] {
		BAutolock lock(window);
		return view->keys;
	};

	// keydown sends no release, so the key stays down on the server after xdotool has ended, and
	// repeats may follow.
	gui::Run("xdotool windowactivate --sync " + std::to_string(id) + " keydown a");
	EXPECT_TRUE(gui::WaitUntil([&] { return !keys().empty(); }));
	// The other window has the focus by the time the key is let go, so the first window never
	// receives that release.
	gui::Run("xdotool windowactivate --sync " + std::to_string(otherId) + " keyup a");
	gui::Run("xdotool windowactivate --sync " + std::to_string(id) + " key a");
	// The size rules out the first press, and the last entry must be a plain "a". Were the key
	// still counted as held, the new press would be recorded as "a+".
	EXPECT_TRUE(gui::WaitUntil([&] { return keys().size() >= 2 && keys().back() == "a"; }))
		<< "the press after the release elsewhere: " << (keys().empty() ? "none" : keys().back());

	window->Lock();
	window->Quit();
	other->Lock();
	other->Quit();
}

// A key already down when a window gains the focus is held for it: its
// repeats press nothing there and its release is no key up; a new press is
// a press.
TEST(WindowGui, AKeyDownBeforeTheFocusCameIsHeld)
{
	class UpView : public KeyView {
	public:
		UpView(BRect frame) : KeyView(frame) {}
		void KeyUp(const char* bytes, int32) override { ups.push_back(std::string(1, bytes[0])); }
		std::vector<std::string> ups;
	};
	ProbeWindow* first = new ProbeWindow(BRect(100, 100, 299, 199), "Gui first");
	first->Show();
	ProbeWindow* window = new ProbeWindow(BRect(400, 100, 599, 199), "Gui held");
	UpView* view = new UpView(window->Bounds());
	window->AddChild(view);
	view->MakeFocus();
	window->Show();
	uint32 firstId = gui::FindWindowByTitle("Gui first");
	uint32 id = gui::FindWindowByTitle("Gui held");
	ASSERT_NE(firstId, 0u);
	ASSERT_NE(id, 0u);
	// Lists all presses first and then all releases marked "^", not in the order they came. An
	// "^a" at the end therefore means that the latest release was that of a.
	auto seen = [&] {
		BAutolock lock(window);
		std::vector<std::string> all = view->keys;
		for (const std::string& up : view->ups)
			all.push_back("^" + up);
		return all;
	};

	// The press belongs to the first window. Only the repeats after the switch can reach the one
	// under test.
	gui::Run("xdotool windowactivate --sync " + std::to_string(firstId) + " keydown Return");
	gui::Run("xdotool windowactivate --sync " + std::to_string(id));
	// The server repeats the held key a while, then it is let go.
	snooze(1200000);
	gui::Run("xdotool keyup Return key a");
	EXPECT_TRUE(gui::WaitUntil([&] { return !seen().empty() && seen().back() == "^a"; }));
	std::vector<std::string> keys = seen();
	// At least one repeat of Enter must have come besides "a" and "^a", or the check on the
	// repeats below would pass on an empty list.
	ASSERT_GE(keys.size(), 3u);
	// Also proves that the release of Enter was not reported: it would stand between the two, as
	// in "a", "^\n", "^a".
	EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()), (std::vector<std::string>{"a", "^a"}));
	keys.resize(keys.size() - 2);
	// What remains must be "\n+" throughout. A plain "\n" would mean that the held Enter counted
	// as a press in this window.
	EXPECT_EQ(keys, std::vector<std::string>(keys.size(), "\n+")) << "every Enter a held key's repeat, none let go";

	window->Lock();
	window->Quit();
	first->Lock();
	first->Quit();
}

// Before, a look, feel or flags set after Show() stayed with the program:
// the window manager kept the window as it opened.
TEST(WindowGui, ALookFeelAndFlagsSetAfterShowAreInItsHints)
{
	ProbeWindow* window = new ProbeWindow(BRect(200, 200, 399, 299), "Gui kind test");
	window->Show();
	uint32 id = gui::FindWindowByTitle("Gui kind test");
	ASSERT_NE(id, 0u);
	auto has = [id](const char* property, const char* value) {
		return gui::GetProperty(id, property).find(value) != std::string::npos;
	};
	// The window manager writes this property, not the program. Seeing resize offered first makes
	// its later absence a real change.
	ASSERT_TRUE(gui::WaitUntil([&] { return has("_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE"); }))
		<< gui::GetProperty(id, "_NET_WM_ALLOWED_ACTIONS");
	EXPECT_FALSE(has("_NET_WM_STATE", "_NET_WM_STATE_MODAL"));

	{
		BAutolock lock(window);
		window->SetFeel(B_MODAL_APP_WINDOW_FEEL);
		window->SetFlags(B_NOT_RESIZABLE | B_AVOID_FOCUS);
	}
	// The window manager took both: it lists the state and no longer
	// offers to resize.
	EXPECT_TRUE(gui::WaitUntil([&] { return has("_NET_WM_STATE", "_NET_WM_STATE_MODAL"); }))
		<< gui::GetProperty(id, "_NET_WM_STATE");
	EXPECT_TRUE(gui::WaitUntil([&] { return !has("_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE"); }))
		<< gui::GetProperty(id, "_NET_WM_ALLOWED_ACTIONS");
	EXPECT_TRUE(has("_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"))
		<< gui::GetProperty(id, "_NET_WM_WINDOW_TYPE");
	std::string hints = gui::GetProperty(id, "WM_NORMAL_HINTS");
	// The window is 200 by 100 pixels, from 200 to 399 and 200 to 299. Without resizing, the
	// maximum is its present size.
	EXPECT_NE(hints.find("program specified maximum size: 200 by 100"), std::string::npos) << hints;
	// B_AVOID_FOCUS reaches the window manager as the input field of WM_HINTS.
	EXPECT_TRUE(has("WM_HINTS", "input or input focus: False")) << gui::GetProperty(id, "WM_HINTS");

	// Floating, resizable again and taking the focus.
	{
		BAutolock lock(window);
		// SetType() sets look and feel together, so the modal feel given above is replaced as
		// well.
		window->SetType(B_FLOATING_WINDOW);
		// Flags are replaced as a whole: 0 clears both B_NOT_RESIZABLE and B_AVOID_FOCUS.
		window->SetFlags(0);
	}
	EXPECT_TRUE(gui::WaitUntil([&] { return !has("_NET_WM_STATE", "_NET_WM_STATE_MODAL"); }))
		<< gui::GetProperty(id, "_NET_WM_STATE");
	EXPECT_TRUE(gui::WaitUntil([&] { return has("_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE"); }))
		<< gui::GetProperty(id, "_NET_WM_ALLOWED_ACTIONS");
	EXPECT_TRUE(has("_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY"))
		<< gui::GetProperty(id, "_NET_WM_WINDOW_TYPE");
	EXPECT_TRUE(has("WM_HINTS", "input or input focus: True")) << gui::GetProperty(id, "WM_HINTS");
	window->Lock();
	window->Quit();
}

// Before, IsFront() was IsActive(): a window raised over the active one
// without the focus did not count as in front, and the active one did.
TEST(WindowGui, OnlyTheWindowOnTopIsFront)
{
	ProbeWindow* below = new ProbeWindow(BRect(100, 100, 399, 299), "Gui front below");
	// Overlaps the first window from 150, 150 to 399, 299, so which of them is on top makes a
	// visible difference.
	ProbeWindow* above = new ProbeWindow(BRect(150, 150, 449, 349), "Gui front above");
	below->Show();
	uint32 belowId = gui::FindWindowByTitle("Gui front below");
	above->Show();
	uint32 aboveId = gui::FindWindowByTitle("Gui front above");
	ASSERT_NE(belowId, 0u);
	ASSERT_NE(aboveId, 0u);
	// Reads both answers under one lock and joins them, as in "active front" or "inactive", so a
	// wait compares the pair and a failure prints it.
	auto state = [](BWindow* window) {
		BAutolock lock(window);
		return std::string(window->IsActive() ? "active" : "inactive") + (window->IsFront() ? " front" : "");
	};
	gui::Run("xdotool windowactivate --sync " + std::to_string(aboveId));
	EXPECT_TRUE(gui::WaitUntil([&] { return state(above) == "active front" && state(below) == "inactive"; }))
		<< state(above) << ", " << state(below);

	// The one below comes to the top; the focus stays where it was.
	gui::Run("xdotool windowraise " + std::to_string(belowId));
	// Focus and stacking now disagree: the raised window is front but inactive, the other active
	// but not front. Both must hold in the same try.
	EXPECT_TRUE(gui::WaitUntil([&] { return state(below) == "inactive front" && state(above) == "active"; }))
		<< state(above) << ", " << state(below);
	above->Lock();
	above->Quit();
	below->Lock();
	below->Quit();
}
