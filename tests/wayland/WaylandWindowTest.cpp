#include <Window.h>

#include <Autolock.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>

#include "accessibility/Reader.h"
#include "app/LooperList.h"
#include "interface/InterfaceDefsPrivate.h"

#include "GuiSupport.h"
#include "WaylandSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Windows of this process on a compositor of its own: one for the whole
// program, since a process has one connection to its display.

namespace {

wayland::Compositor* sCompositor = NULL;
std::string sWhyNot;

class CompositorEnvironment : public testing::Environment {
public:
	void SetUp() override
	{
		if (!wayland::Compositor::Installed(&sWhyNot))
			return;
		sCompositor = new wayland::Compositor;
		ASSERT_TRUE(sCompositor->Start()) << sCompositor->Failure();
		sCompositor->UseForPrograms();
	}
	void TearDown() override
	{
		delete sCompositor;
		sCompositor = NULL;
	}
};

testing::Environment* const sEnvironment = testing::AddGlobalTestEnvironment(new CompositorEnvironment);

class WaylandWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (sCompositor == NULL)
			GTEST_SKIP() << "no compositor can run here: " << sWhyNot;
	}
};

class ProbeWindow : public BWindow {
public:
	ProbeWindow(BRect frame, const char* title, uint32 flags = 0) : BWindow(frame, title, B_TITLED_WINDOW, flags) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what >= 'a000' && message->what <= 'z999') {
			last = message->what;
			count++;
			return;
		}
		BWindow::MessageReceived(message);
	}
	void MenusEnded() override { ended++; }
	bool QuitRequested() override
	{
		quitRequested = true;
		return false;
	}

	std::atomic<uint32> last{0};
	std::atomic<int> count{0};
	std::atomic<int> ended{0};
	std::atomic<bool> quitRequested{false};
};

class ColorView : public BView {
public:
	ColorView(BRect frame, rgb_color color) : BView(frame, "color", B_FOLLOW_ALL, B_WILL_DRAW) { SetViewColor(color); }
	void KeyDown(const char* bytes, int32) override
	{
		keys.push_back(std::string(1, bytes[0]) + (BPrivate::key_repeats(this) ? "+" : ""));
	}
	void MouseDown(BPoint where) override { clicked = where; }

	std::vector<std::string> keys;
	BPoint clicked = BPoint(-1, -1);
};

void Close(BWindow* window)
{
	// Quit() deletes the window: no BAutolock here.
	window->Lock();
	window->Quit();
}

} // namespace

TEST_F(WaylandWindowTest, AWindowIsAToplevelWithItsTitleTheProgramsNameAndItsSize)
{
	ProbeWindow* window = new ProbeWindow(BRect(100, 100, 299, 199), "Wayland identity");
	window->Show();
	wayland::Toplevel toplevel;
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland identity", &toplevel));
	EXPECT_EQ(toplevel.appId, "WaylandWindowTest");
	EXPECT_EQ(toplevel.pid, getpid());
	EXPECT_EQ(toplevel.content.Width(), 199);
	EXPECT_EQ(toplevel.content.Height(), 99);

	// A new title reaches the compositor.
	window->Lock();
	window->SetTitle("Wayland identity renamed");
	window->Unlock();
	EXPECT_TRUE(sCompositor->FindToplevel("Wayland identity renamed", &toplevel));
	Close(window);
	EXPECT_TRUE(
		gui::WaitUntil([&] { return !sCompositor->FindToplevel("Wayland identity renamed", &toplevel, false, 0); }));
}

TEST_F(WaylandWindowTest, ItsViewsAreDrawnAndClicksAndKeysArrive)
{
	ProbeWindow* window = new ProbeWindow(BRect(300, 200, 499, 349), "Wayland draw");
	ColorView* left = new ColorView(BRect(0, 0, 99, 149), make_color(220, 30, 30));
	ColorView* right = new ColorView(BRect(100, 0, 199, 149), make_color(30, 160, 30));
	window->AddChild(left);
	window->AddChild(right);
	window->Lock();
	left->MakeFocus();
	window->Unlock();
	window->Show();
	wayland::Toplevel toplevel;
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland draw", &toplevel));

	std::string path;
	ASSERT_TRUE(gui::WaitUntil([&] {
		path = sCompositor->Screenshot("wayland-draw", toplevel.content);
		return !path.empty() && gui::PixelOf(path, 150, 75) == "30,160,30";
	})) << path;
	EXPECT_EQ(gui::PixelOf(path, 0, 0), "220,30,30");
	EXPECT_EQ(gui::PixelOf(path, 99, 149), "220,30,30");
	EXPECT_EQ(gui::PixelOf(path, 100, 0), "30,160,30");

	wayland::Pointer pointer(sCompositor->Socket());
	ASSERT_TRUE(pointer.IsValid());
	pointer.Click(toplevel.content.left + 150, toplevel.content.top + 40);
	ASSERT_TRUE(gui::WaitUntil([&] {
		BAutolock lock(window);
		return right->clicked != BPoint(-1, -1);
	}));
	{
		BAutolock lock(window);
		EXPECT_EQ(right->clicked, BPoint(50, 40));
	}
	sCompositor->Type("ab");
	EXPECT_TRUE(gui::WaitUntil([&] {
		BAutolock lock(window);
		return left->keys == std::vector<std::string>{"a", "b"};
	}));
	Close(window);
}

// A dead key and the letter after it make one character, through the
// compose table of the user's locale, as on X11.
TEST_F(WaylandWindowTest, ADeadKeyAndALetterMakeOneCharacter)
{
	class TextKeys : public BView {
	public:
		explicit TextKeys(BRect frame) : BView(frame, "keys", B_FOLLOW_ALL, B_WILL_DRAW) {}
		void KeyDown(const char* bytes, int32 numBytes) override { typed.append(bytes, size_t(numBytes)); }
		std::string typed;
	};
	ProbeWindow* window = new ProbeWindow(BRect(100, 100, 299, 199), "Wayland compose");
	TextKeys* view = new TextKeys(window->Bounds());
	window->AddChild(view);
	window->Lock();
	view->MakeFocus();
	window->Unlock();
	window->Show();
	wayland::Toplevel toplevel;
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland compose", &toplevel));
	sCompositor->Type("-k dead_acute ex");
	EXPECT_TRUE(gui::WaitUntil([&] {
		BAutolock lock(window);
		return view->typed == "\xc3\xa9x";
	})) <<
		[&] {
			BAutolock lock(window);
			return view->typed;
		}();
	Close(window);
}

// The compositor leaves repeating a held key to its client, at the rate
// and after the delay it says (sway's: 25 a second after 600 ms).
TEST_F(WaylandWindowTest, AHeldKeyRepeatsAtTheCompositorsRate)
{
	ProbeWindow* window = new ProbeWindow(BRect(100, 100, 299, 199), "Wayland repeat");
	ColorView* view = new ColorView(window->Bounds(), make_color(200, 200, 200));
	window->AddChild(view);
	window->Lock();
	view->MakeFocus();
	window->Unlock();
	window->Show();
	wayland::Toplevel toplevel;
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland repeat", &toplevel));
	snooze(200000);

	sCompositor->Type("-P x -s 1600 -p x");
	std::vector<std::string> keys;
	gui::WaitUntil(
		[&] {
			BAutolock lock(window);
			keys = view->keys;
			return false;
		},
		300000);
	ASSERT_FALSE(keys.empty());
	EXPECT_EQ(keys[0], "x");
	// About a second of repeats at 25 a second, give or take the machine.
	EXPECT_GE(keys.size(), 12u);
	EXPECT_LE(keys.size(), 32u);
	EXPECT_EQ(std::vector<std::string>(keys.begin() + 1, keys.end()), std::vector<std::string>(keys.size() - 1, "x+"));

	// Let go, it stops.
	snooze(300000);
	{
		BAutolock lock(window);
		EXPECT_EQ(view->keys.size(), keys.size());
	}
	Close(window);
}

TEST_F(WaylandWindowTest, TheCompositorKeepsItsSizeLimits)
{
	ProbeWindow* window = new ProbeWindow(BRect(100, 100, 299, 199), "Wayland limits");
	window->Lock();
	window->SetSizeLimits(150, 400, 80, 300);
	window->Unlock();
	window->Show();
	wayland::Toplevel toplevel;
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland limits", &toplevel));

	sCompositor->Message("'[title=\"Wayland limits\"] resize set width 60 px height 40 px'");
	snooze(300000);
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland limits", &toplevel));
	EXPECT_GE(toplevel.content.Width(), 150);
	EXPECT_GE(toplevel.content.Height(), 80);
	// Within them, the window takes the size the compositor gives it (the
	// size set is its frame's, borders and title bar included).
	sCompositor->Message("'[title=\"Wayland limits\"] resize set width 320 px height 240 px'");
	ASSERT_TRUE(gui::WaitUntil([&] {
		BAutolock lock(window);
		return window->Bounds().Width() > 250 && sCompositor->FindToplevel("Wayland limits", &toplevel, false, 0) &&
			window->Bounds().Width() == toplevel.content.Width() &&
			window->Bounds().Height() == toplevel.content.Height();
	})) << toplevel.content.Width()
		<< "x" << toplevel.content.Height();
	Close(window);
}

TEST_F(WaylandWindowTest, TheCloseBoxAsksTheWindow)
{
	ProbeWindow* window = new ProbeWindow(BRect(100, 100, 299, 199), "Wayland close");
	window->Show();
	wayland::Toplevel toplevel;
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland close", &toplevel));
	sCompositor->Message("'[title=\"Wayland close\"] kill'");
	EXPECT_TRUE(gui::WaitUntil([&] { return window->quitRequested.load(); }));
	Close(window);
}

TEST_F(WaylandWindowTest, AMenuIsAPopUpThatPicksAndClosesWhenTheCompositorSays)
{
	ProbeWindow* window = new ProbeWindow(BRect(120, 120, 419, 319), "Wayland menu");
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 299, 19), "MainBar");
	BMenu* file = new BMenu("File");
	file->AddItem(new BMenuItem("New", new BMessage('new1')));
	file->AddItem(new BMenuItem("Quit", new BMessage('quit')));
	bar->AddItem(file);
	window->AddChild(bar);
	window->Show();
	wayland::Toplevel toplevel;
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland menu", &toplevel));
	auto openMenu = [&] {
		BAutolock lock(window);
		return file->Window();
	};
	BRect title;
	BPoint origin;
	{
		BAutolock lock(window);
		title = bar->ItemAt(0)->Frame();
		origin = window->Frame().LeftTop();
	}
	// Shown, its title drawn, where the compositor has it now.
	ASSERT_TRUE(gui::WaitUntil([&] {
		std::string shown = sCompositor->Screenshot("wayland-menu-bar", toplevel.content);
		return !shown.empty() && gui::DarkestIn(shown, int(title.left), int(title.top), 40, 18) < 100 &&
			sCompositor->FindToplevel("Wayland menu", &toplevel, false, 0);
	}));
	wayland::Pointer pointer(sCompositor->Socket());
	ASSERT_TRUE(pointer.IsValid());
	BPoint content = toplevel.content.LeftTop();
	pointer.Click(content.x + title.left + 10, content.y + title.top + 10);
	ASSERT_TRUE(gui::WaitUntil([&] { return openMenu() != NULL; }));
	BWindow* menuWindow = openMenu();
	// Where the compositor put it, as the parent sees it.
	BRect quit;
	ASSERT_TRUE(gui::WaitUntil([&] {
		BAutolock lock(menuWindow);
		quit = file->ItemAt(1)->Frame();
		quit.OffsetBy(menuWindow->Frame().LeftTop() - origin);
		return menuWindow->Frame().top > origin.y;
	}));
	snooze(200000);
	std::string path = sCompositor->Screenshot("wayland-menu-open", toplevel.content);
	ASSERT_FALSE(path.empty());
	// The menu shows under its title, over the window's plain background.
	EXPECT_NE(gui::PixelOf(path, int(quit.left + 2), int(quit.top + 2)), gui::PixelOf(path, 200, 150));

	pointer.Click(content.x + quit.left + 20, content.y + (quit.top + quit.bottom) / 2);
	ASSERT_TRUE(gui::WaitUntil([&] { return window->count == 1; }));
	EXPECT_EQ(window->last, uint32('quit'));
	EXPECT_TRUE(gui::WaitUntil([&] { return openMenu() == NULL && window->ended == 1; }));

	// Opened again, a click where no window of ours is closes it: the
	// compositor dismisses the pop-up.
	pointer.Click(content.x + title.left + 10, content.y + title.top + 10);
	ASSERT_TRUE(gui::WaitUntil([&] { return openMenu() != NULL; }));
	snooze(200000);
	pointer.Click(1200, 1000);
	EXPECT_TRUE(gui::WaitUntil([&] { return openMenu() == NULL; }));
	EXPECT_EQ(window->count, 1);
	Close(window);
}

// The compositor places windows: a program's move is a hint it keeps to
// itself, and reads back as it asked; the screen is the output's.
TEST_F(WaylandWindowTest, AMoveIsTheProgramsOwnAndTheScreenIsTheOutputs)
{
	EXPECT_EQ(BScreen().Frame(), BRect(0, 0, 1279, 1023));
	ProbeWindow* window = new ProbeWindow(BRect(100, 100, 299, 199), "Wayland placement");
	window->Show();
	wayland::Toplevel toplevel;
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland placement", &toplevel));
	BRect placed = toplevel.content;
	{
		BAutolock lock(window);
		EXPECT_EQ(window->Frame(), BRect(100, 100, 299, 199));
		window->MoveTo(500, 400);
		EXPECT_EQ(window->Frame(), BRect(500, 400, 699, 499));
		window->CenterOnScreen();
		EXPECT_EQ(window->Frame().Width(), 199);
	}
	snooze(300000);
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland placement", &toplevel));
	EXPECT_EQ(toplevel.content, placed);
	Close(window);
}

// The compositor never says where a window is: a screen reader is told
// where a view is in its window, whichever kind of place it asks for.
TEST_F(WaylandWindowTest, AScreenReaderIsToldWhereAViewIsInItsWindow)
{
	ProbeWindow* window = new ProbeWindow(BRect(100, 100, 299, 199), "Wayland reader");
	BView* view = new ColorView(BRect(20, 30, 69, 59), rgb_color{0, 0, 255, 255});
	view->SetResizingMode(B_FOLLOW_NONE);
	window->AddChild(view);
	window->Show();
	wayland::Toplevel toplevel;
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland reader", &toplevel));
	int32 token = -1;
	BPrivate::LooperList::Default().Find(window, &token);
	BPrivate::NodeInfo info;
	ASSERT_TRUE(BPrivate::read_node(BPrivate::NodeKey{BPrivate::NODE_VIEW, token, view, nullptr}, &info));
	EXPECT_FALSE(info.placed);
	BRect inWindow = info.screen.OffsetByCopy(-info.windowFrame.left, -info.windowFrame.top);
	EXPECT_EQ(inWindow, BRect(20, 30, 69, 59));
	Close(window);
}

// A key already down when a window gains the keyboard is held for it, as on
// X11: no press, no repeat and no key up there; a new press is a press.
TEST_F(WaylandWindowTest, AKeyDownBeforeTheKeyboardCameIsHeld)
{
	class UpView : public ColorView {
	public:
		UpView(BRect frame) : ColorView(frame, make_color(200, 200, 200)) {}
		void KeyUp(const char* bytes, int32) override { keys.push_back("^" + std::string(1, bytes[0])); }
	};
	ProbeWindow* first = new ProbeWindow(BRect(100, 100, 299, 199), "Wayland first");
	first->Show();
	wayland::Toplevel toplevel;
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland first", &toplevel));
	ProbeWindow* window = new ProbeWindow(BRect(400, 100, 599, 199), "Wayland held");
	UpView* view = new UpView(window->Bounds());
	window->AddChild(view);
	window->Lock();
	view->MakeFocus();
	window->Unlock();
	window->Show();
	ASSERT_TRUE(sCompositor->FindToplevel("Wayland held", &toplevel));
	sCompositor->Message("'[title=\"Wayland first\"] focus'");
	snooze(200000);

	// Enter goes down in the first window, the keyboard moves while it is
	// held, and it is let go in the second, where a goes down and up.
	std::thread typist([] { sCompositor->Type("-P Return -s 1500 -p Return -s 100 a"); });
	snooze(400000 + 700000);
	sCompositor->Message("'[title=\"Wayland held\"] focus'");
	typist.join();
	std::vector<std::string> keys;
	EXPECT_TRUE(gui::WaitUntil([&] {
		BAutolock lock(window);
		keys = view->keys;
		return !keys.empty() && keys.back() == "^a";
	}));
	EXPECT_EQ(keys, (std::vector<std::string>{"a", "^a"}));
	Close(window);
	Close(first);
}
