/*
 * Runs real BWindow objects on an offscreen display and checks what they do with input, focus,
 * frames, archives, scale and quitting. Input is injected through WindowAccess, a Sync lets the
 * window's thread work through it, and the test then compares the strings its views have logged.
 * Logs and counters belong to the window's thread, so the tests read them with the window locked
 * or keep them in atomics. The fixture makes one unshown window for each of its tests and quits it
 * afterwards; later tests make and quit their own. The order of the tests matters at the end,
 * where a BApplication is created.
 */
#include <Window.h>

#include <Application.h>
#include <Autolock.h>
#include <Button.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Screen.h>
#include <View.h>

#include "TestEnvironment.h"
#include "display/offscreen/OffscreenDriver.h"
#include "interface/WindowPrivate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using BPrivate::WindowAccess;

namespace {

class OffscreenEnvironment : public testing::Environment {
public:
	// Runs before the first test, so the backend is chosen before any window is constructed.
	void SetUp() override { BPrivate::SetDisplayBackend("offscreen"); }
};

// The initialiser registers the environment before main() can run the tests. googletest owns the
// object from then on and deletes it, so nothing here may.
testing::Environment* const sOffscreen = testing::AddGlobalTestEnvironment(new OffscreenEnvironment);

// Writes down every input hook it gets, read by the test with the window
// locked.
class InputView : public BView {
public:
	// B_NAVIGABLE by default, so Tab can reach the view; a test passes 0 for a view that Tab has
	// to skip.
	InputView(BRect frame, const char* name, uint32 flags = B_NAVIGABLE) : BView(frame, name, B_FOLLOW_NONE, flags) {}

	void MouseDown(BPoint where) override
	{
		events.push_back("down " + Point(where));
		// A mask set with SetMouseEventMask() lasts only until the button is released, unlike one
		// from SetEventMask(), so it has to be set anew on each press.
		if (captureOnDown)
			SetMouseEventMask(B_POINTER_EVENTS);
		// Follows the pointer until it is let go, as a view that tracks a
		// press by itself does.
		for (int i = 0; pollsOnDown && i < 5; i++) {
			BPoint at;
			uint32 buttons;
			// With the history, each call takes the next waiting mouse message. Without it the
			// buttons stay as they were while this hook blocks the window's thread, so only the
			// limit of five rounds ends the loop.
			GetMouse(&at, &buttons, pollHistory);
			events.push_back("polled " + Point(at) + " " + std::to_string(buttons));
			if (buttons == 0)
				break;
		}
	}
	void MouseUp(BPoint where) override { events.push_back("up " + Point(where)); }
	void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
	{
		// The transit code is the index, so the order has to follow the values of B_ENTERED_VIEW,
		// B_INSIDE_VIEW, B_EXITED_VIEW and B_OUTSIDE_VIEW, 0 to 3.
		static const char* const kTransits[] = {"entered", "inside", "exited", "outside"};
		events.push_back(std::string("moved ") + kTransits[transit] + " " + Point(where));
	}
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		// Logged before the key is acted on, so a Tab that takes the focus away still shows up in
		// the view that had it.
		events.push_back("key " + std::string(bytes, size_t(numBytes)));
		// Tab moves the focus on unless the view keeps it.
		if (numBytes == 1 && bytes[0] == B_TAB && tabTo != NULL)
			tabTo->MakeFocus(true);
		else
			BView::KeyDown(bytes, numBytes);
	}

	// Drops the fraction, so 10.7 is logged as 10; the tests inject whole coordinates and compare
	// exact text.
	static std::string Point(BPoint p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }

	// Filled by the hooks in the window's thread and emptied by WindowTest::EventsOf().
	std::vector<std::string> events;
	bool captureOnDown = false;
	bool pollsOnDown = false;
	bool pollHistory = true;
	// Where this view sends the focus with Tab, in an order of its own.
	BView* tabTo = NULL;
};

// Stands as the target of a shortcut or a button and counts the messages that arrive. It has to be
// added to a window, whose thread then delivers them.
class Counter : public BHandler {
public:
	Counter() : BHandler("counter") {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'shrt' || message->what == 'dflt')
			count++;
		else
			BHandler::MessageReceived(message);
	}
	// A plain int is enough because the tests read it with the window locked.
	int count = 0;
};

class WindowTest : public testing::Test {
protected:
	// A new window is locked by the thread that made it until Show() starts its own thread. That
	// is why tests may add children and set things up before Show() without calling Lock().
	void SetUp() override { window = new BWindow(BRect(50, 60, 249, 159), "Window test", B_TITLED_WINDOW, 0); }
	void TearDown() override
	{
		// Quit() needs the lock and deletes the window, so there is no Unlock() after it. A test
		// whose window has already gone sets the pointer to NULL first.
		if (window != NULL && window->Lock())
			window->Quit();
	}
	// A failed ASSERT leaves only this helper: the test goes on and reports its own failures too.
	void Sync() { ASSERT_EQ(WindowAccess::Sync(window), B_OK); }
	// Shortcuts and invokers post what they send: one more round for those.
	void SyncTwice()
	{
		// The first round handles the key, which posts for example 'shrt'; that message lands
		// behind the first round and is only sure to be handled after the second.
		Sync();
		Sync();
	}
	// Takes the log and clears it in one locked step, so each call returns just what came since
	// the last one. If the window can't be locked the result is empty.
	std::vector<std::string> EventsOf(InputView* view)
	{
		std::vector<std::string> events;
		if (window->Lock()) {
			events = view->events;
			view->events.clear();
			window->Unlock();
		}
		return events;
	}

	BWindow* window;
};

using Events = std::vector<std::string>;

} // namespace

TEST_F(WindowTest, ConstructionAndFrames)
{
	EXPECT_EQ(window->Frame(), BRect(50, 60, 249, 159));
	// Right and bottom edges are inclusive: 249 - 50 = 199 is the width of 200 pixel columns.
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 199, 99));
	EXPECT_STREQ(window->Title(), "Window test");
	EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
	EXPECT_EQ(window->Look(), B_TITLED_WINDOW_LOOK);
	EXPECT_EQ(window->Feel(), B_NORMAL_WINDOW_FEEL);
	EXPECT_TRUE(window->IsHidden());
	EXPECT_TRUE(window->IsLocked());

	BWindow* modal = new BWindow(BRect(0, 0, 10, 10), "modal", B_MODAL_WINDOW, B_NOT_RESIZABLE);
	// One window type stands for a look and a feel together, and both are checked.
	EXPECT_EQ(modal->Look(), B_MODAL_WINDOW_LOOK);
	EXPECT_EQ(modal->Feel(), B_MODAL_APP_WINDOW_FEEL);
	EXPECT_EQ(modal->Flags(), uint32(B_NOT_RESIZABLE));
	// No Lock() is needed, as this window was never shown and the test's thread still holds it
	// from the constructor.
	modal->Quit();

	window->MoveTo(10, 20);
	window->ResizeTo(99, 49);
	// ResizeTo() takes the distance between the edges, not a pixel count: 10 + 99 = 109 and 20 +
	// 49 = 69.
	EXPECT_EQ(window->Frame(), BRect(10, 20, 109, 69));
	EXPECT_EQ(window->ConvertToScreen(BPoint(1, 2)), BPoint(11, 22));
}

TEST_F(WindowTest, OffscreenScreen)
{
	BScreen screen(window);
	EXPECT_TRUE(screen.IsValid());
	EXPECT_EQ(screen.Frame(), BRect(0, 0, 1279, 1023));
	EXPECT_EQ(screen.ColorSpace(), B_RGB32);
	BScreen main;
	EXPECT_EQ(main.Frame(), BRect(0, 0, 1279, 1023));
}

TEST_F(WindowTest, ShowAndHideAreCounted)
{
	window->Show();
	EXPECT_FALSE(window->IsHidden());
	window->Hide();
	window->Hide();
	EXPECT_TRUE(window->IsHidden());
	window->Show();
	// Two calls of Hide() need two of Show(): after the first, one is still outstanding and the
	// window stays hidden.
	EXPECT_TRUE(window->IsHidden());
	window->Show();
	EXPECT_FALSE(window->IsHidden());
	Sync();
}

TEST_F(WindowTest, SizeLimitsBoundResizing)
{
	class Resized : public BWindow {
	public:
		Resized() : BWindow(BRect(0, 0, 99, 99), "limits", B_TITLED_WINDOW, 0) {}
		// The window is never shown, so no thread of its own runs; the list can only be filled if
		// the hook is called from within ResizeTo() and ResizeBy().
		void FrameResized(float width, float height) override { sizes.push_back(BPoint(width, height)); }
		std::vector<BPoint> sizes;
	};
	Resized* limited = new Resized;
	limited->SetSizeLimits(50, 150, 40, 120);
	limited->ResizeTo(500, 10);
	// Each side is limited by itself: 500 is cut to the maximum of 150, and 10 is raised to the
	// minimum of 40.
	EXPECT_EQ(limited->Bounds(), BRect(0, 0, 150, 40));
	limited->ResizeBy(-200, 50);
	// The change is added first and limited afterwards: 150 - 200 = -50 becomes 50, while 40 + 50
	// = 90 already fits.
	EXPECT_EQ(limited->Bounds(), BRect(0, 0, 50, 90));
	float minWidth, maxWidth, minHeight, maxHeight;
	limited->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	// The rectangle only serves to compare four floats at once; its fields are not edges here.
	EXPECT_EQ(BRect(minWidth, maxWidth, minHeight, maxHeight), BRect(50, 150, 40, 120));
	ASSERT_EQ(limited->sizes.size(), 2u);
	EXPECT_EQ(limited->sizes[1], BPoint(50, 90));
	// Limits that shrink below the current size resize the window.
	limited->SetSizeLimits(10, 20, 10, 20);
	EXPECT_EQ(limited->Bounds(), BRect(0, 0, 20, 20));
	limited->Quit();
}

TEST_F(WindowTest, MouseGoesToTheViewUnderThePointer)
{
	InputView* left = new InputView(BRect(0, 0, 49, 49), "left");
	InputView* right = new InputView(BRect(100, 0, 149, 49), "right");
	window->AddChild(left);
	window->AddChild(right);
	window->Show();

	WindowAccess::InjectMouseMoved(window, BPoint(10, 10));
	WindowAccess::InjectMouseMoved(window, BPoint(11, 10));
	WindowAccess::InjectMouseMoved(window, BPoint(110, 5));
	WindowAccess::InjectMouseDown(window, BPoint(112, 6));
	WindowAccess::InjectMouseUp(window, BPoint(113, 7));
	Sync();
	// The leaving move goes to the old view as well as the new one, each in its own coordinates:
	// 110,5 in the window is 110,5 for "left", which starts at 0,0, and 10,5 for "right", which
	// starts at 100.
	EXPECT_EQ(EventsOf(left), (Events{"moved entered 10,10", "moved inside 11,10", "moved exited 110,5"}));
	EXPECT_EQ(EventsOf(right), (Events{"moved entered 10,5", "down 12,6", "up 13,7"}));
}

TEST_F(WindowTest, CaptureHoldsThePointerUntilMouseUp)
{
	InputView* left = new InputView(BRect(0, 0, 49, 49), "left");
	InputView* right = new InputView(BRect(100, 0, 149, 49), "right");
	left->captureOnDown = true;
	window->AddChild(left);
	window->AddChild(right);
	window->Show();

	WindowAccess::InjectMouseDown(window, BPoint(10, 10));
	WindowAccess::InjectMouseMoved(window, BPoint(120, 10), B_PRIMARY_MOUSE_BUTTON);
	WindowAccess::InjectMouseMoved(window, BPoint(20, 10), B_PRIMARY_MOUSE_BUTTON);
	WindowAccess::InjectMouseUp(window, BPoint(120, 10));
	WindowAccess::InjectMouseMoved(window, BPoint(121, 10));
	Sync();
	// While it holds the pointer, the view is told of moves beyond its frame and of the crossings
	// of its edge, and gets the release at 120,10 although "right" lies there.
	EXPECT_EQ(EventsOf(left), (Events{"down 10,10", "moved exited 120,10", "moved entered 20,10", "up 120,10"}));
	// "right" hears nothing until the first move after the release: 121 - 100 = 21.
	EXPECT_EQ(EventsOf(right), (Events{"moved entered 21,10"}));
}

TEST_F(WindowTest, GetMouseWithItsHistoryTakesTheMovesThatWait)
{
	InputView* view = new InputView(BRect(0, 0, 99, 49), "view");
	view->pollsOnDown = true;
	window->AddChild(view);
	window->Show();
	Sync();

	// All of it waits before the press is handled.
	ASSERT_TRUE(window->Lock());
	// Injected with the lock held, so the window's thread can't start on the press before the
	// moves and the release are queued behind it.
	WindowAccess::InjectMouseDown(window, BPoint(10, 10));
	WindowAccess::InjectMouseMoved(window, BPoint(20, 10), B_PRIMARY_MOUSE_BUTTON);
	WindowAccess::InjectMouseMoved(window, BPoint(30, 12), B_PRIMARY_MOUSE_BUTTON);
	WindowAccess::InjectMouseUp(window, BPoint(40, 14));
	window->Unlock();
	Sync();
	// The moves it took are its own; the release still reaches the view.
	EXPECT_EQ(EventsOf(view), (Events{"down 10,10", "polled 20,10 1", "polled 30,12 1", "polled 40,14 0", "up 40,14"}));

	// Without it, the pointer as the window last saw it, and every move is
	// delivered.
	ASSERT_TRUE(window->Lock());
	view->pollHistory = false;
	WindowAccess::InjectMouseDown(window, BPoint(10, 20));
	WindowAccess::InjectMouseMoved(window, BPoint(20, 20), B_PRIMARY_MOUSE_BUTTON);
	WindowAccess::InjectMouseUp(window, BPoint(30, 20));
	window->Unlock();
	Sync();
	Events events = EventsOf(view);
	// The number of polls is not fixed by the test, so it checks the two events at the start and
	// the two at the end.
	ASSERT_GE(events.size(), 3u);
	EXPECT_EQ(events[0], "down 10,20");
	EXPECT_EQ(events[1], "polled 10,20 1");
	// "entered" and not "inside": the moves of the first round were taken by GetMouse(), so this
	// is the first one the view's hook gets.
	EXPECT_EQ(events[events.size() - 2], "moved entered 20,20");
	EXPECT_EQ(events.back(), "up 30,20");
}

TEST_F(WindowTest, KeysGoToTheFocusAndTabMovesIt)
{
	InputView* first = new InputView(BRect(0, 0, 9, 9), "first");
	// Without B_NAVIGABLE, and placed between the other two, so a Tab that failed to skip it would
	// show in its log.
	InputView* plain = new InputView(BRect(20, 0, 29, 9), "plain", 0);
	InputView* second = new InputView(BRect(40, 0, 49, 9), "second");
	window->AddChild(first);
	window->AddChild(plain);
	window->AddChild(second);
	window->Show();

	WindowAccess::InjectKeyDown(window, "a");
	Sync();
	ASSERT_TRUE(window->Lock());
	// The "a" had no focus view to go to, and it must not have given the focus to one either.
	EXPECT_EQ(window->CurrentFocus(), nullptr);
	first->MakeFocus();
	EXPECT_TRUE(first->IsFocus());
	window->Unlock();

	WindowAccess::InjectKeyDown(window, "b");
	WindowAccess::InjectKeyDown(window, "\t");
	WindowAccess::InjectKeyDown(window, "c");
	WindowAccess::InjectKeyDown(window, "\t");
	// The last Tab wraps from "second" to "first", and this one goes back again, which is why
	// "first" logs two Tabs and "second" ends with the focus.
	WindowAccess::InjectKeyDown(window, "\t", B_SHIFT_KEY);
	Sync();
	// The focus hears Tab first, and lets it move the focus.
	EXPECT_EQ(EventsOf(first), (Events{"key b", "key \t", "key \t"}));
	EXPECT_EQ(EventsOf(plain), Events{});
	EXPECT_EQ(EventsOf(second), (Events{"key c", "key \t"}));
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->CurrentFocus(), second);
	// A view that leaves the window takes the focus with it.
	window->RemoveChild(second);
	EXPECT_EQ(window->CurrentFocus(), nullptr);
	window->Unlock();
	// RemoveChild() hands the view back to the caller; the window no longer deletes it.
	delete second;
}

// Tab goes through the window as it shows itself, whatever order the views
// were added in: top to bottom, and along a row left to right. A view that
// keeps Tab sets an order of its own; a control disabled while it has the
// focus hands it on.
TEST_F(WindowTest, TabFollowsTheWindowTopToBottomThenLeftToRight)
{
	BView* group = new BView(BRect(0, 40, 199, 99), "group", B_FOLLOW_NONE, 0);
	InputView* lower = new InputView(BRect(10, 30, 49, 49), "lower");
	InputView* right = new InputView(BRect(100, 0, 149, 19), "right");
	// Its top is a little lower, but it stands in the same row.
	InputView* left = new InputView(BRect(10, 2, 59, 19), "left");
	// Added in an order that differs from the one on screen, so following the child list would
	// give the wrong result.
	group->AddChild(lower);
	group->AddChild(right);
	group->AddChild(left);
	InputView* top = new InputView(BRect(120, 5, 169, 24), "top");
	BButton* button = new BButton(BRect(10, 5, 89, 29), "button", "Button", new BMessage('butn'));
	window->AddChild(group);
	window->AddChild(top);
	window->AddChild(button);
	window->Show();

	// Presses the keys one after another, waits, and returns the name of the view that then has
	// the focus, or an empty string if there is none.
	auto focusAfter = [&](const char* keys, uint32 modifiers) {
		for (const char* key = keys; *key != '\0'; key++) {
			// Each key is sent as a string of its own, so "\t\t" is two presses and not one of two
			// bytes.
			const char bytes[] = {*key, '\0'};
			WindowAccess::InjectKeyDown(window, bytes, modifiers);
		}
		Sync();
		std::string name;
		if (window->Lock()) {
			name = window->CurrentFocus() != NULL ? window->CurrentFocus()->Name() : "";
			window->Unlock();
		}
		return name;
	};
	std::vector<std::string> order;
	for (int i = 0; i < 6; i++)
		order.push_back(focusAfter("\t", 0));
	// In window coordinates "button" and "top" start at y 5, "left" at 42, "right" at 40 and
	// "lower" at 70. The 2 pixels between "left" and "right" count as one row, so x decides there.
	// The sixth Tab wraps to the start.
	EXPECT_EQ(order, (Events{"button", "top", "left", "right", "lower", "button"}));
	EXPECT_EQ(focusAfter("\t", B_SHIFT_KEY), "lower");
	// Two steps back from "lower": first "right", then "left".
	EXPECT_EQ(focusAfter("\t\t", B_SHIFT_KEY), "left");

	// An order of its own: from "left" straight to "lower".
	ASSERT_TRUE(window->Lock());
	// From here on "left" handles Tab itself and no longer passes it to BView::KeyDown(), which
	// would have gone to "right".
	left->tabTo = lower;
	window->Unlock();
	EXPECT_EQ(focusAfter("\t", 0), "lower");

	// Disabled while focused, the button hands the focus to the next
	// control; disabled, it is passed over.
	ASSERT_TRUE(window->Lock());
	button->MakeFocus(true);
	button->SetEnabled(false);
	EXPECT_EQ(window->CurrentFocus(), top);
	window->Unlock();
	// Going back from "top" would reach the button; as it is disabled, the search wraps round to
	// the last view.
	EXPECT_EQ(focusAfter("\t", B_SHIFT_KEY), "lower");
	// With no other view to take it, the focus goes.
	ASSERT_TRUE(window->Lock());
	// Takes B_NAVIGABLE from every other view that Tab could reach, which leaves the button as the
	// only one.
	for (InputView* view : {lower, right, left, top})
		view->SetFlags(0);
	button->SetEnabled(true);
	button->MakeFocus(true);
	button->SetEnabled(false);
	EXPECT_EQ(window->CurrentFocus(), nullptr);
	window->Unlock();
}

TEST_F(WindowTest, TheFocusIsThePreferredHandlerAndNoOtherView)
{
	InputView* first = new InputView(BRect(0, 0, 9, 9), "first");
	InputView* second = new InputView(BRect(20, 0, 29, 9), "second");
	window->AddChild(first);
	window->AddChild(second);
	ASSERT_TRUE(window->Lock());
	first->MakeFocus();
	EXPECT_EQ(window->PreferredHandler(), first);
	second->MakeFocus();
	// The new focus takes it from the old one; two views never have it at once.
	EXPECT_FALSE(first->IsFocus());
	EXPECT_EQ(window->PreferredHandler(), second);
	// A hidden view takes no input, a view that leaves none either.
	second->Hide();
	EXPECT_EQ(window->CurrentFocus(), nullptr);
	EXPECT_EQ(window->PreferredHandler(), nullptr);
	first->MakeFocus();
	window->RemoveChild(first);
	EXPECT_EQ(window->CurrentFocus(), nullptr);
	EXPECT_EQ(window->PreferredHandler(), nullptr);
	window->Unlock();
	delete first;
}

TEST_F(WindowTest, APointerCaptureEndsWhenReleasedAndWithItsView)
{
	InputView* left = new InputView(BRect(0, 0, 49, 49), "left");
	InputView* right = new InputView(BRect(100, 0, 149, 49), "right");
	window->AddChild(left);
	window->AddChild(right);
	window->Show();
	auto capture = [&](uint32 mask) {
		ASSERT_TRUE(window->Lock());
		// SetEventMask() stays in force across presses until it is set to 0, which the two full
		// clicks below check.
		left->SetEventMask(mask);
		window->Unlock();
	};

	// Held until released, through a button going up.
	capture(B_POINTER_EVENTS);
	WindowAccess::InjectMouseDown(window, BPoint(120, 10));
	WindowAccess::InjectMouseUp(window, BPoint(120, 10));
	WindowAccess::InjectMouseDown(window, BPoint(121, 10));
	WindowAccess::InjectMouseUp(window, BPoint(121, 10));
	Sync();
	EXPECT_EQ(EventsOf(left), (Events{"down 120,10", "up 120,10", "down 121,10", "up 121,10"}));
	EXPECT_EQ(EventsOf(right), Events{});

	capture(0);
	WindowAccess::InjectMouseDown(window, BPoint(122, 10));
	Sync();
	EXPECT_EQ(EventsOf(left), Events{});
	// With the capture gone the press goes by position again: 122 - 100 = 22.
	EXPECT_EQ(EventsOf(right), (Events{"down 22,10"}));

	capture(B_POINTER_EVENTS);
	ASSERT_TRUE(window->Lock());
	// The view leaves while it still holds the pointer. If the window went on sending to it, the
	// next press would miss "right".
	window->RemoveChild(left);
	window->Unlock();
	WindowAccess::InjectMouseDown(window, BPoint(123, 10));
	Sync();
	EXPECT_EQ(EventsOf(left), Events{});
	EXPECT_EQ(EventsOf(right), (Events{"down 23,10"}));
	delete left;
}

TEST_F(WindowTest, ShortcutsComeBeforeTheFocus)
{
	InputView* view = new InputView(BRect(0, 0, 9, 9), "view");
	Counter* counter = new Counter;
	window->AddHandler(counter);
	window->AddChild(view);
	view->MakeFocus();
	window->AddShortcut('K', B_SHIFT_KEY, new BMessage('shrt'), counter);
	// Registered as 'K' and found as 'k': letter case is ignored, and the shift counts only as a
	// modifier. Command is implied here but has to be part of the injected key.
	EXPECT_TRUE(window->HasShortcut('k', B_SHIFT_KEY));
	window->Show();

	WindowAccess::InjectKeyDown(window, "k", B_COMMAND_KEY | B_SHIFT_KEY);
	WindowAccess::InjectKeyDown(window, "K", B_COMMAND_KEY | B_SHIFT_KEY);
	// Without the shift it is no shortcut: the focus view gets it.
	WindowAccess::InjectKeyDown(window, "k", B_COMMAND_KEY);
	SyncTwice();
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(counter->count, 2);
	window->RemoveShortcut('k', B_SHIFT_KEY);
	EXPECT_FALSE(window->HasShortcut('k', B_SHIFT_KEY));
	window->Unlock();
	EXPECT_EQ(EventsOf(view), (Events{"key k"}));

	WindowAccess::InjectKeyDown(window, "k", B_COMMAND_KEY | B_SHIFT_KEY);
	SyncTwice();
	ASSERT_TRUE(window->Lock());
	// Once removed, the same keys no longer send anything, so the count stays at 2.
	EXPECT_EQ(counter->count, 2);
	// Taken off the window before it is deleted, so no message can be delivered to a handler that
	// is gone.
	window->RemoveHandler(counter);
	window->Unlock();
	delete counter;
}

TEST_F(WindowTest, EnterWithoutFocusPressesTheDefaultButton)
{
	Counter* counter = new Counter;
	window->AddHandler(counter);
	BButton* button = new BButton(BRect(10, 10, 80, 30), "ok", "OK", new BMessage('dflt'));
	InputView* other = new InputView(BRect(100, 10, 120, 30), "other");
	window->AddChild(button);
	window->AddChild(other);
	// The button's message goes straight to the counter, so the count shows that the button was
	// really pressed.
	button->SetTarget(counter);
	window->SetDefaultButton(button);
	EXPECT_EQ(window->DefaultButton(), button);
	EXPECT_TRUE(button->IsDefault());
	window->Show();

	WindowAccess::InjectKeyDown(window, "\n");
	SyncTwice();
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(counter->count, 1);
	other->MakeFocus();
	window->Unlock();
	// A focus view gets Enter itself.
	WindowAccess::InjectKeyDown(window, "\n");
	SyncTwice();
	EXPECT_EQ(EventsOf(other), (Events{"key \n"}));
	ASSERT_TRUE(window->Lock());
	// Still 1: the Enter that "other" received did not press the button as well.
	EXPECT_EQ(counter->count, 1);
	window->RemoveChild(button);
	// A default button that leaves the window must not remain as a pointer, since the button is
	// deleted just below.
	EXPECT_EQ(window->DefaultButton(), nullptr);
	window->RemoveHandler(counter);
	window->Unlock();
	delete button;
	delete counter;
}

TEST_F(WindowTest, ArchiveRoundTrip)
{
	BView* outer = new BView(BRect(0, 0, 99, 49), "outer", B_FOLLOW_ALL, B_WILL_DRAW);
	outer->AddChild(new BView(BRect(5, 5, 20, 20), "inner", B_FOLLOW_RIGHT, B_NAVIGABLE));
	window->AddChild(outer);
	window->SetSizeLimits(20, 400, 30, 300);
	BMessage archive;
	// The second argument asks for the children too; without it there would be no "_views" to
	// rebuild them from.
	ASSERT_EQ(window->Archive(&archive, true), B_OK);

	// The class is looked up by the name stored in the archive and comes back as a plain
	// BArchivable, so it has to be cast.
	BWindow* copy = dynamic_cast<BWindow*>(instantiate_object(&archive));
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->Frame(), window->Frame());
	EXPECT_STREQ(copy->Title(), "Window test");
	EXPECT_EQ(copy->Type(), B_TITLED_WINDOW);
	float minWidth, maxWidth, minHeight, maxHeight;
	copy->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	EXPECT_EQ(BRect(minWidth, maxWidth, minHeight, maxHeight), BRect(20, 400, 30, 300));
	BView* inner = copy->FindView("inner");
	ASSERT_NE(inner, nullptr);
	EXPECT_EQ(inner->Window(), copy);
	// The nesting has to survive, not just the views: "inner" hangs below "outer" again and not
	// directly below the window.
	EXPECT_EQ(inner->Parent(), copy->FindView("outer"));
	EXPECT_EQ(inner->Frame(), BRect(5, 5, 20, 20));
	// The archive is still the caller's and still whole.
	EXPECT_TRUE(archive.HasMessage("_views"));
	copy->Quit();
}

TEST_F(WindowTest, NonsenseArchivesBuildWhatTheyCan)
{
	BMessage child;
	child.AddString("class", "BView");
	child.AddString("_name", "kept");
	BMessage wrong;
	wrong.AddString("class", "BWindow");
	// Fields of the wrong type, like this number in place of a rectangle, must be passed over and
	// not make the whole window fail.
	wrong.AddInt32("_frame", 3);
	wrong.AddInt32("_title", 4);
	wrong.AddInt32("_wlook", 12345);
	wrong.AddInt32("_wfeel", -9);
	wrong.AddString("_flags", "none");
	wrong.AddFloat("_sizel", 1);
	wrong.AddMessage("_views", &child);
	BMessage handler;
	handler.AddString("class", "BHandler");
	wrong.AddMessage("_views", &handler);
	wrong.AddMessage("_views", &wrong);

	BWindow* built = dynamic_cast<BWindow*>(instantiate_object(&wrong));
	ASSERT_NE(built, nullptr);
	EXPECT_EQ(built->Look(), B_TITLED_WINDOW_LOOK);
	EXPECT_EQ(built->Feel(), B_NORMAL_WINDOW_FEEL);
	// Of the three entries in "_views" only the BView becomes a child; a handler and a window are
	// no views.
	EXPECT_EQ(built->CountChildren(), 1);
	EXPECT_NE(built->FindView("kept"), nullptr);
	built->Quit();

	BMessage empty;
	// Without a class name nothing can be built, so the result is NULL and not a window full of
	// defaults.
	EXPECT_EQ(BWindow::Instantiate(&empty), nullptr);
}

TEST_F(WindowTest, QuitRequestedFromAnotherThread)
{
	window->Show();
	BMessenger messenger(window);
	BMessage reply;
	BMessage request(B_QUIT_REQUESTED);
	// Waits for the answer, with limits of five seconds each for sending and replying, so a window
	// that never answers fails the test instead of hanging it.
	ASSERT_EQ(messenger.SendMessage(&request, &reply, 5000000, 5000000), B_OK);
	EXPECT_TRUE(reply.GetBool("result", false));
	// The window agreed to quit and deletes itself in its own thread; NULL keeps TearDown() from
	// touching it.
	window = NULL;
	// The window is gone: a lock through the messenger fails.
	EXPECT_FALSE(messenger.LockTarget());
}

namespace {

// Busy with one message for as long as the test lets it.
class SlowWindow : public BWindow {
public:
	SlowWindow() : BWindow(BRect(10, 10, 109, 109), "slow", B_TITLED_WINDOW, 0) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'slow') {
			BWindow::MessageReceived(message);
			return;
		}
		busy = true;
		// The wait has a limit, so the window's thread gets free again even if the test stops
		// before it sets released.
		test::WaitFor([this] { return released.load(); }, 10000000, 1000);
		busy = false;
	}
	// Atomic because the test reads and sets these without the lock, which the window holds for as
	// long as it handles the message.
	std::atomic<bool> busy{false};
	std::atomic<bool> released{false};
};

} // namespace

TEST_F(WindowTest, ASlowWindowNeverHoldsUpAnother)
{
	SlowWindow* slow = new SlowWindow;
	slow->Show();
	window->Show();
	slow->PostMessage('slow');
	test::WaitFor([&] { return slow->busy.load(); }, 500000, 1000);
	ASSERT_TRUE(slow->busy);

	// The other window draws and answers while the first is still busy.
	ASSERT_TRUE(window->Lock());
	if (BView* child = window->ChildAt(0))
		child->Invalidate();
	window->Unlock();
	EXPECT_EQ(WindowAccess::Sync(window, 1000000), B_OK);
	// Checked again after the Sync, to show that the answer came while "slow" was still busy and
	// not after its wait had ended.
	EXPECT_TRUE(slow->busy);

	slow->released = true;
	// Lets the slow message finish before the window is locked and quit.
	EXPECT_EQ(WindowAccess::Sync(slow, 5000000), B_OK);
	if (slow->Lock())
		slow->Quit();
}

// Last in this file: from here on there is an application.
namespace {

// Counts its draws, and paints its left half in one colour.
class DrawCounter : public BView {
public:
	DrawCounter(BRect frame) : BView(frame, "drawn", B_FOLLOW_ALL, B_WILL_DRAW) {}
	void Draw(BRect) override
	{
		draws++;
		SetHighColor(make_color(200, 40, 40));
		// For bounds 199 wide the painted part ends at 99.5, so logical column 99 is the last one
		// in colour.
		FillRect(BRect(0, 0, Bounds().Width() / 2, Bounds().bottom));
	}
	// Counted in the window's thread and read by the test without the lock.
	std::atomic<int> draws{0};
};

} // namespace

// A screen of another density under one window: that window's backing
// image has the new scale's pixels and its views draw into them again; the
// other window is left as it was.
TEST(WindowScale, AScaleReportedToOneWindowRedrawsThatWindowAlone)
{
	BWindow* windows[2];
	DrawCounter* views[2];
	for (int i = 0; i < 2; i++) {
		windows[i] = new BWindow(BRect(50 + 250 * i, 60, 249 + 250 * i, 159), "Scale test", B_TITLED_WINDOW, 0);
		views[i] = new DrawCounter(windows[i]->Bounds());
		windows[i]->AddChild(views[i]);
		windows[i]->Show();
		// Waits for the first drawing, so that the counts taken below hold still until something
		// new is drawn.
		ASSERT_EQ(WindowAccess::Sync(windows[i]), B_OK);
	}
	int drawn[2] = {views[0]->draws, views[1]->draws};
	ASSERT_GT(drawn[0], 0);
	BPrivate::DisplayHandle handle;
	{
		BAutolock lock(windows[0]);
		handle = WindowAccess::NativeWindow(windows[0]);
	}
	ASSERT_EQ(BPrivate::OffscreenDriver::Default()->ReportScale(handle, 2), B_OK);
	ASSERT_EQ(WindowAccess::Sync(windows[0]), B_OK);
	// The other window is waited for as well; a redraw it should not have made would otherwise
	// come too late to be counted.
	ASSERT_EQ(WindowAccess::Sync(windows[1]), B_OK);

	EXPECT_EQ(WindowAccess::Scale(windows[0]), 2);
	EXPECT_EQ(WindowAccess::Scale(windows[1]), 1);
	EXPECT_GT(views[0]->draws, drawn[0]) << "the window with the new scale was not drawn again";
	EXPECT_EQ(views[1]->draws, drawn[1]) << "the other window was drawn again";
	// Its drawing covers the new pixels: the last logical column of the
	// painted half is painted at both of its device columns.
	rgb_color painted = make_color(200, 40, 40);
	// At scale 2, logical column 99 covers device columns 198 and 199, and 99.5 falls on the
	// second of them.
	EXPECT_EQ(WindowAccess::PixelAt(windows[0], BPoint(99.5, 50)), painted);
	// The unpainted half is compared with the same part of the other window, so the test needs no
	// fixed background colour.
	EXPECT_EQ(WindowAccess::PixelAt(windows[0], BPoint(100.5, 50)), WindowAccess::PixelAt(windows[1], BPoint(101, 50)));
	for (BWindow* window : windows) {
		ASSERT_TRUE(window->Lock());
		window->Quit();
	}
}

// Before, a look, feel or flags set once the window was open stayed with
// the window alone: its display kept what it was told at the opening.
TEST(WindowKind, ALookFeelOrFlagsSetAfterShowReachTheDisplay)
{
	BWindow* window = new BWindow(BRect(50, 60, 249, 159), "Kind test", B_TITLED_WINDOW, 0);
	window->Show();
	ASSERT_EQ(WindowAccess::Sync(window), B_OK);
	BPrivate::DisplayHandle handle;
	{
		BAutolock lock(window);
		handle = WindowAccess::NativeWindow(window);
	}
	typedef BPrivate::OffscreenDriver::Kind Kind;
	// Asks the driver, not the window, what it was last told about this window.
	auto kind = [&] {
		Kind told;
		EXPECT_TRUE(BPrivate::OffscreenDriver::Default()->KindOf(handle, &told));
		return told;
	};
	ASSERT_EQ(kind().look, B_TITLED_WINDOW_LOOK);

	// The cases run on one window and build on each other, so each expects the values the earlier
	// ones left, and their order can't be changed freely.
	struct Case {
		const char* change;
		std::function<void()> make;
		int32 look, feel;
		uint32 flags;
		bool dialog;
	};
	// SetFeel() leaves the titled look, SetType() replaces look and feel together, SetLook() then
	// keeps the floating feel, and SetFlags() keeps both. The dialog mark is expected with either
	// a modal feel or a modal look.
	Case cases[] = {
		{"SetFeel", [&] { window->SetFeel(B_MODAL_APP_WINDOW_FEEL); }, B_TITLED_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL, 0,
			true},
		{"SetType", [&] { window->SetType(B_FLOATING_WINDOW); }, B_FLOATING_WINDOW_LOOK, B_FLOATING_APP_WINDOW_FEEL, 0,
			false},
		{"SetLook", [&] { window->SetLook(B_MODAL_WINDOW_LOOK); }, B_MODAL_WINDOW_LOOK, B_FLOATING_APP_WINDOW_FEEL, 0,
			true},
		{"SetFlags", [&] { window->SetFlags(B_NOT_RESIZABLE | B_AVOID_FOCUS); }, B_MODAL_WINDOW_LOOK,
			B_FLOATING_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_AVOID_FOCUS, true},
	};
	for (const Case& entry : cases) {
		{
			BAutolock lock(window);
			entry.make();
		}
		// Read without a Sync in between, so a change has to reach the driver before the setter
		// returns.
		Kind told = kind();
		EXPECT_EQ(told.look, entry.look) << entry.change;
		EXPECT_EQ(told.feel, entry.feel) << entry.change;
		EXPECT_EQ(told.flags, entry.flags) << entry.change;
		EXPECT_EQ(told.dialog, entry.dialog) << entry.change;
	}
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

// Before, IsFront() was IsActive(): a window shown in front of the others
// but not activated was not in front.
TEST(WindowFront, OnlyTheWindowInFrontOfTheOthersIsFront)
{
	BWindow* windows[3];
	for (int i = 0; i < 3; i++) {
		windows[i] = new BWindow(BRect(50 + 20 * i, 60, 249 + 20 * i, 159), "Front test", B_TITLED_WINDOW, 0);
		windows[i]->Show();
		ASSERT_EQ(WindowAccess::Sync(windows[i]), B_OK);
	}
	// Gives one letter per window in the order they were made, so a single comparison also shows
	// that exactly one is in front.
	auto fronts = [&] {
		std::string which;
		for (BWindow* window : windows) {
			BAutolock lock(window);
			which += window->IsFront() ? "F" : "-";
		}
		return which;
	};
	// Shown last, in front.
	EXPECT_EQ(fronts(), "--F");
	windows[0]->Activate();
	ASSERT_EQ(WindowAccess::Sync(windows[0]), B_OK);
	EXPECT_EQ(fronts(), "F--");
	{
		BAutolock lock(windows[0]);
		windows[0]->Minimize(true);
	}
	// Minimizing uncovers the window below it, which is the last one shown and not the next in the
	// array.
	EXPECT_EQ(fronts(), "--F");
	windows[2]->Hide();
	EXPECT_EQ(fronts(), "-F-");
	{
		BAutolock lock(windows[0]);
		windows[0]->Minimize(false);
	}
	// Restoring a window also puts it back in front.
	EXPECT_EQ(fronts(), "F--");
	for (BWindow* window : windows) {
		ASSERT_TRUE(window->Lock());
		window->Quit();
	}
}

TEST(WindowApplication, QuitAsksEveryWindowWithItsLockHeld)
{
	// Static because the member functions of a local class can't use the automatic variables of
	// the test around it; atomic because several threads use them.
	static std::atomic<int> asked[2];
	static std::atomic<bool> allLocked{true};
	class Asked : public BWindow {
	public:
		Asked(int index, BRect frame) : BWindow(frame, "asked", B_TITLED_WINDOW, 0), fIndex(index) {}
		bool QuitRequested() override
		{
			// Once false it stays false, so a single call without the lock is enough to fail the
			// test.
			allLocked = allLocked && IsLocked();
			// The first window refuses once.
			return ++asked[fIndex] > 1 || fIndex == 1;
		}

	private:
		int fIndex;
	};
	class App : public BApplication {
	public:
		App() : BApplication("application/x-vnd.replicants-window-test") {}
		void ReadyToRun() override
		{
			(new Asked(0, BRect(0, 0, 99, 99)))->Show();
			(new Asked(1, BRect(200, 0, 299, 99)))->Show();
			windowsAtStart = CountWindows();
			// The first request is refused by window 0, the second is accepted. Both are posted
			// before the application gets to handle either.
			PostMessage(B_QUIT_REQUESTED);
			PostMessage(B_QUIT_REQUESTED);
		}
		int32 windowsAtStart = 0;
	};

	App app;
	// A bound: a quit that never comes fails here instead of hanging.
	std::thread guard([&app] {
		// Window 1 is asked only once window 0 has agreed, so its count tells that the second
		// request got through.
		if (!test::WaitFor([] { return asked[1] != 0; }, 5000000))
			app.Quit();
	});
	app.Run();
	// The guard uses app and has to end before app goes out of scope.
	guard.join();
	EXPECT_EQ(app.windowsAtStart, 2);
	EXPECT_EQ(asked[0], 2);
	// One less than window 0: the refusal ends the first round before window 1 is asked.
	EXPECT_EQ(asked[1], 1);
	EXPECT_TRUE(allLocked);
	EXPECT_EQ(app.CountWindows(), 0);
}
