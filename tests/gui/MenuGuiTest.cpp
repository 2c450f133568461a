#include <Menu.h>

#include <Autolock.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "GuiSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class DisplayEnvironment : public testing::Environment {
public:
	// A fatal failure here keeps googletest from running the tests at all.
	void SetUp() override { ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture"; }
};

// Registered during static initialization, so it is in place before the tests run. Googletest owns
// the environment and deletes it.
testing::Environment* const sDisplay = testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// CMD_MANY is a base: item i of the long menu sends CMD_MANY + i, so 200 items use 1000 to 1199.
enum { CMD_NEW = 1, CMD_QUIT = 6, CMD_MANY = 1000 };

class MenuWindowUnderTest : public BWindow {
public:
	MenuWindowUnderTest() : BWindow(BRect(120, 120, 419, 319), "Menu GUI test", B_TITLED_WINDOW, 0) {}
	void MessageReceived(BMessage* message) override
	{
		if (message->what == CMD_QUIT || message->what == CMD_NEW || message->what >= CMD_MANY) {
			// Stored before the count rises, so a test that waits for count and then reads last
			// gets the matching command.
			last = message->what;
			count++;
			return;
		}
		BWindow::MessageReceived(message);
	}
	void MenusBeginning() override { begun++; }
	void MenusEnded() override { ended++; }

	// Raised by the window's hooks and polled by the test without the window's lock, hence atomic.
	std::atomic<uint32> last{0};
	std::atomic<int> count{0};
	std::atomic<int> begun{0};
	std::atomic<int> ended{0};
};

// A menu belongs to a window only while it is open, so NULL means closed. The lock ends on return:
// the answer may be out of date by the time it is used.
BWindow* OpenWindowOf(BWindow* window, BMenu* menu)
{
	BAutolock lock(window);
	return menu->Window();
}

void ClickOnScreen(BPoint where)
{
	gui::Run("xdotool mousemove " + std::to_string(int(where.x)) + " " + std::to_string(int(where.y)) + " click 1");
}

} // namespace

TEST(MenuGui, ClickOpensPicksAndClosesOnTheDisplay)
{
	MenuWindowUnderTest* window = new MenuWindowUnderTest;
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 299, 19), "MainBar");
	BMenu* file = new BMenu("File");
	file->AddItem(new BMenuItem("New", new BMessage(CMD_NEW), 'N'));
	file->AddItem(new BMenuItem("Quit", new BMessage(CMD_QUIT), 'Q'));
	bar->AddItem(file);
	window->AddChild(bar);
	window->Show();
	uint32 native = gui::FindWindowByTitle("Menu GUI test");
	ASSERT_NE(native, 0u);
	ASSERT_TRUE(gui::WaitUntil([&] { return !window->IsHidden() && window->Frame().left > 0; }));

	// A click on the title opens the menu, an override-redirect window below it.
	BRect title;
	{
		// The bar sits at the window's origin, so the item's frame in the bar also serves as a
		// position in the window for the click.
		BAutolock lock(window);
		title = bar->ItemAt(0)->Frame();
	}
	ASSERT_TRUE(gui::ClickAt(native, int(title.left + 10), int(title.top + 10)));
	ASSERT_TRUE(gui::WaitUntil([&] { return OpenWindowOf(window, file) != NULL; }));
	EXPECT_EQ(window->begun, 1);
	BWindow* menuWindow = OpenWindowOf(window, file);
	// The menu has a window before it has necessarily drawn itself; 0.2 seconds lets the picture
	// show it.
	snooze(200000);
	EXPECT_FALSE(gui::Screenshot(0, "menu-open").empty());

	// A click on "Quit" sends its message and closes the menu.
	BRect quit;
	{
		// An open menu lives in a window of its own, so that window is locked and does the
		// conversion to screen coordinates.
		BAutolock lock(menuWindow);
		quit = menuWindow->ConvertToScreen(file->ItemAt(1)->Frame());
	}
	ClickOnScreen(BPoint(quit.left + 20, (quit.top + quit.bottom) / 2));
	ASSERT_TRUE(gui::WaitUntil([&] { return window->count == 1; }));
	EXPECT_EQ(window->last, uint32(CMD_QUIT));
	EXPECT_TRUE(gui::WaitUntil([&] { return OpenWindowOf(window, file) == NULL && window->ended == 1; }));

	// Opened again, a click far outside every window closes it: the menu
	// holds the pointer.
	ASSERT_TRUE(gui::ClickAt(native, int(title.left + 10), int(title.top + 10)));
	ASSERT_TRUE(gui::WaitUntil([&] { return OpenWindowOf(window, file) != NULL; }));
	snooze(100000);
	// The window was asked to cover 120 to 419 by 120 to 319, so this point is well to its right
	// and below it.
	ClickOnScreen(BPoint(700, 550));
	EXPECT_TRUE(gui::WaitUntil([&] { return OpenWindowOf(window, file) == NULL; }));
	// Still 1 from the click on "Quit": closing the menu this way picks nothing.
	EXPECT_EQ(window->count, 1);

	// The shortcut works with no menu open.
	gui::Run("xdotool key ctrl+n");
	EXPECT_TRUE(gui::WaitUntil([&] { return window->count == 2; }));
	EXPECT_EQ(window->last, uint32(CMD_NEW));

	// Quit() needs the lock held and destroys the window with its views, so the pointer must not
	// be used afterwards.
	window->Lock();
	window->Quit();
}

// Before, the menu's window was another client than the window pressed,
// which held the pointer until the release: the menu asked for it again
// every 10 ms, and a click outside right after the release went by it.
TEST(MenuGui, AMenuOpenedUnderLoadHoldsThePointerAtOnce)
{
	MenuWindowUnderTest* window = new MenuWindowUnderTest;
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 299, 19), "MainBar");
	BMenu* file = new BMenu("File");
	file->AddItem(new BMenuItem("New", new BMessage(CMD_NEW), 'N'));
	bar->AddItem(file);
	window->AddChild(bar);
	window->Show();
	uint32 native = gui::FindWindowByTitle("Menu GUI test");
	ASSERT_NE(native, 0u);
	gui::Geometry at = {};
	ASSERT_TRUE(gui::WaitUntil([&] { return gui::GetGeometry(native, &at) && !window->IsHidden(); }));
	BRect title;
	{
		BAutolock lock(window);
		title = bar->ItemAt(0)->Frame();
	}

	// Every core busy, the program's threads among the rest.
	std::atomic<bool> busy(true);
	std::vector<std::thread> load;
	for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); i++) {
		load.emplace_back([&busy] {
			bigtime_t end = system_time() + 10000000;
			while (busy && system_time() < end) {
			}
		});
	}
	int x = at.x + int(title.left) + 10, y = at.y + int(title.top) + 10;
	gui::Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
	bool opened = gui::WaitUntil([&] { return OpenWindowOf(window, file) != NULL; });
	snooze(100000);
	// Let go on the title: the menu stays open and holds the pointer.
	bool held = gui::PointerHeldAfter({{gui::PointerStep::kRelease, x, y}});
	busy = false;
	for (std::thread& thread : load)
		thread.join();
	EXPECT_TRUE(opened) << "the press opened no menu";
	EXPECT_TRUE(held) << "the pointer was free the moment the button was let go";

	ClickOnScreen(BPoint(700, 550));
	EXPECT_TRUE(gui::WaitUntil([&] { return OpenWindowOf(window, file) == NULL; }));
	EXPECT_EQ(window->count, 0);
	window->Lock();
	window->Quit();
}

// A menu of 200 items on the 1024-pixel screen: it opens from F10 down to
// the screen's bottom with an arrow there; resting the pointer on the arrow
// and the wheel scroll it, an arrow then at each end; End and Return pick
// the last item.
TEST(MenuGui, ALongMenuScrollsOnTheDisplay)
{
	MenuWindowUnderTest* window = new MenuWindowUnderTest;
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 299, 19), "MainBar");
	BMenu* many = new BMenu("Many");
	for (int i = 0; i < 200; i++)
		many->AddItem(new BMenuItem(("Item " + std::to_string(i)).c_str(), new BMessage(CMD_MANY + i)));
	bar->AddItem(many);
	window->AddChild(bar);
	window->Show();
	uint32 native = gui::FindWindowByTitle("Menu GUI test");
	ASSERT_NE(native, 0u);
	// Key events go to the active window, so without this F10 could reach another one.
	gui::Run("xdotool windowactivate --sync " + std::to_string(native));
	gui::Run("sleep 0.3");
	auto scroll = [&] {
		BAutolock lock(window);
		// Scrolling moves a view's bounds over its content, so the top is the distance scrolled.
		return many->Bounds().top;
	};

	gui::Run("xdotool key F10");
	ASSERT_TRUE(gui::WaitUntil([&] { return OpenWindowOf(window, many) != NULL; })) << "F10 opened no menu";
	EXPECT_EQ(window->begun, 1);
	BWindow* menuWindow = OpenWindowOf(window, many);
	BRect frame;
	{
		BAutolock lock(menuWindow);
		frame = menuWindow->Frame();
	}
	// Rows count from 0 and a BRect includes its edges, so 1023 is the last of 1024 rows.
	EXPECT_EQ(frame.bottom, 1023);
	snooze(200000);
	EXPECT_FALSE(gui::Screenshot(0, "menu-long-open").empty());

	gui::Run("xdotool mousemove " + std::to_string(int(frame.left + 30)) + " " + std::to_string(int(frame.bottom - 4)));
	EXPECT_TRUE(gui::WaitUntil([&] { return scroll() > 200; })) << "resting on the arrow did not scroll";
	// The pointer leaves the arrow before the position is noted; otherwise the arrow could go on
	// scrolling and pass for the wheel. Button 5 is the wheel turned down.
	gui::Run("xdotool mousemove " + std::to_string(int(frame.left + 30)) + " " + std::to_string(int(frame.top + 300)));
	float rested = scroll();
	gui::Run("xdotool click --repeat 5 --delay 30 5");
	EXPECT_TRUE(gui::WaitUntil([&] { return scroll() > rested; })) << "the wheel did not scroll";
	snooze(200000);
	EXPECT_FALSE(gui::Screenshot(0, "menu-long-scrolled").empty());

	gui::Run("xdotool key End Return");
	EXPECT_TRUE(gui::WaitUntil([&] { return window->count == 1; }));
	EXPECT_EQ(window->last, uint32(CMD_MANY + 199));
	EXPECT_TRUE(gui::WaitUntil([&] { return OpenWindowOf(window, many) == NULL && window->ended == 1; }));

	window->Lock();
	window->Quit();
}
