#include <Menu.h>

#include <Application.h>
#include <Autolock.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <Window.h>

#include "TestEnvironment.h"
#include "app/LooperList.h"
#include "interface/MenuWindow.h"
#include "interface/WindowPrivate.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using BPrivate::WindowAccess;

namespace {

class OffscreenEnvironment : public testing::Environment {
public:
	void SetUp() override { BPrivate::SetDisplayBackend("offscreen"); }
};

testing::Environment* const sOffscreen = testing::AddGlobalTestEnvironment(new OffscreenEnvironment);

enum { CMD_NEW = 78, CMD_OPEN = 79, CMD_ABOUT = 82, CMD_QUIT = 83, CMD_CUT = 85, CMD_TARGET = 17 };

// Writes down the commands it gets and the menu hooks, read by the test
// with the window locked.
class RecordingWindow : public BWindow {
public:
	RecordingWindow() : BWindow(BRect(100, 100, 399, 249), "Menu test", B_TITLED_WINDOW, 0) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what < 1000) {
			commands.push_back(message->what);
			int32 index = -1;
			message->FindInt32("index", &index);
			indexes.push_back(index);
			hasWhen = message->HasInt64("when");
			hasSource = message->HasPointer("source");
			return;
		}
		BWindow::MessageReceived(message);
	}
	void MenusBeginning() override
	{
		begun++;
		openWhenBegun = openMenu;
		// As the programs do: only some items stay enabled while a menu is open.
		BMenuItem* item = KeyMenuBar() != NULL ? KeyMenuBar()->FindItem(uint32(CMD_NEW)) : NULL;
		if (item != NULL)
			item->SetEnabled(false);
	}
	void MenusEnded() override { ended++; }

	std::vector<uint32> commands;
	std::vector<int32> indexes;
	bool hasWhen = false;
	bool hasSource = false;
	int begun = 0;
	int ended = 0;
	bool openMenu = false;
	bool openWhenBegun = false;
};

// A menu whose selected item the tests can read.
class TestMenu : public BMenu {
public:
	TestMenu(const char* name) : BMenu(name) {}
	using BMenu::SelectedItem;
};

// Menus of the class given: TestMenu where a test reads the selection.
template <typename Menu = BMenu>
BMenuBar* MakeMainBar()
{
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 299, 19), "MainBar");
	BMenu* file = new Menu("File");
	file->AddItem(new BMenuItem("New", new BMessage(CMD_NEW), 'N'));
	file->AddItem(new BMenuItem("Open\xe2\x80\xa6", new BMessage(CMD_OPEN), 'O'));
	file->AddSeparatorItem();
	BMenu* recent = new Menu("Recent");
	recent->AddItem(new BMenuItem("First", new BMessage(90)));
	recent->AddItem(new BMenuItem("Second", new BMessage(91)));
	file->AddItem(recent);
	file->AddSeparatorItem();
	file->AddItem(new BMenuItem("About\xe2\x80\xa6", new BMessage(CMD_ABOUT), 'A'));
	file->AddItem(new BMenuItem("Quit", new BMessage(CMD_QUIT), 'Q'));
	bar->AddItem(file);
	BMenu* edit = new Menu("Edit");
	edit->AddItem(new BMenuItem("Cut", new BMessage(CMD_CUT), 'X'));
	bar->AddItem(edit);
	return bar;
}

BPopUpMenu* MakeTargetMenu()
{
	BPopUpMenu* menu = new BPopUpMenu("Select");
	menu->AddItem(new BMenuItem("Holdra Window", new BMessage(17)));
	menu->AddItem(new BMenuItem("Desk Bar", new BMessage(19)));
	menu->AddItem(new BMenuItem("Desktop Window", new BMessage(21)));
	return menu;
}

class MenuTest : public testing::Test {
protected:
	void SetUp() override
	{
		window = new RecordingWindow;
		bar = MakeMainBar<TestMenu>();
		window->AddChild(bar);
		window->Show();
	}
	void TearDown() override
	{
		if (window->Lock())
			window->Quit();
	}
	void Sync(BWindow* target = NULL) { ASSERT_EQ(WindowAccess::Sync(target != NULL ? target : window), B_OK); }
	// A key, handled: the window's own keys and what they post.
	void Key(const char* bytes, int32 key = 0)
	{
		ASSERT_EQ(WindowAccess::InjectKeyDown(window, bytes, 0, key), B_OK);
		Sync();
		Sync();
	}
	// The label of the selected item of a TestMenu, "" for none. The tracker
	// runs on the window's thread: with its lock the selection holds still.
	std::string SelectedIn(BMenu* menu)
	{
		std::string label;
		if (window->Lock()) {
			BMenuItem* item = static_cast<TestMenu*>(menu)->SelectedItem();
			label = item != NULL ? item->Label() : "";
			window->Unlock();
		}
		return label;
	}
	// Whether the bar draws its title at index selected.
	bool TitleSelected(int32 index)
	{
		BRect frame;
		if (window->Lock()) {
			frame = bar->ConvertToParent(bar->ItemAt(index)->Frame());
			window->Unlock();
		}
		rgb_color pixel = WindowAccess::PixelAt(window, frame.LeftTop() + BPoint(2, 4));
		rgb_color selected = ui_color(B_MENU_SELECTED_BACKGROUND_COLOR);
		return pixel.red == selected.red && pixel.green == selected.green && pixel.blue == selected.blue;
	}
	// Whether the item is wholly in view in its open menu's window, clear of
	// the scroll arrows.
	bool InView(BMenuItem* item)
	{
		bool inView = false;
		if (window->Lock()) {
			BMenu* menu = item->Menu();
			BWindow* open = menu->Window();
			if (open != NULL) {
				BRect frame = menu->ConvertToParent(item->Frame());
				BRect shown = open->Bounds();
				float scroll = menu->Bounds().top;
				bool below = scroll + shown.Height() < menu->Frame().Height();
				if (scroll > 0)
					shown.top += BPrivate::kMenuScrollArrowHeight;
				if (below)
					shown.bottom -= BPrivate::kMenuScrollArrowHeight;
				inView = shown.Contains(frame);
			}
			window->Unlock();
		}
		return inView;
	}

	// The window a menu is open in, or NULL.
	BWindow* OpenWindowOf(BMenu* menu)
	{
		BWindow* open = NULL;
		if (window->Lock()) {
			open = menu->Window();
			window->Unlock();
		}
		return open;
	}
	// The centre of an item, in the coordinates of the window its menu is in.
	BPoint CenterOf(BMenuItem* item)
	{
		BRect frame = item->Frame();
		return BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
	}
	// A click at a point of an open menu's window, and what follows it; a
	// pick may already have closed the window.
	void ClickIn(BWindow* menuWindow, BPoint where)
	{
		ASSERT_EQ(WindowAccess::InjectMouseMoved(menuWindow, where), B_OK);
		ASSERT_EQ(WindowAccess::InjectMouseDown(menuWindow, where), B_OK);
		ASSERT_EQ(WindowAccess::InjectMouseUp(menuWindow, where), B_OK);
		WindowAccess::Sync(menuWindow);
		Sync();
		Sync();
	}
	// Waits for the menu window to quit, with a bound.
	bool WaitClosed(BMenu* menu)
	{
		return test::WaitFor([&] { return OpenWindowOf(menu) == NULL; });
	}
	template <typename Value>
	Value Read(Value RecordingWindow::*member)
	{
		Value value{};
		if (window->Lock()) {
			value = window->*member;
			window->Unlock();
		}
		return value;
	}

	RecordingWindow* window;
	BMenuBar* bar;
};

// Writes the window and the open menus over it, at their screen places, into
// one PNG in the build tree, to be looked at.
void Screenshot(const char* name, const std::vector<BWindow*>& windows)
{
	std::string folder = test::BinFolder() + "/../screenshots";
	mkdir(folder.c_str(), 0755);
	BRect all;
	std::vector<std::pair<cairo_surface_t*, BRect>> images;
	for (BWindow* shown : windows) {
		std::string part = test::MakeTemporaryFolder("shot") + "/part.png";
		ASSERT_EQ(WindowAccess::RenderToPNG(shown, part.c_str()), B_OK);
		BRect frame = shown->Frame();
		images.push_back({cairo_image_surface_create_from_png(part.c_str()), frame});
		all = all.IsValid() ? all | frame : frame;
	}
	all.InsetBy(-10, -10);
	cairo_surface_t* target =
		cairo_image_surface_create(CAIRO_FORMAT_RGB24, all.IntegerWidth() + 1, all.IntegerHeight() + 1);
	cairo_t* context = cairo_create(target);
	cairo_set_source_rgb(context, 0.35, 0.45, 0.55);
	cairo_paint(context);
	for (auto& [image, frame] : images) {
		cairo_set_source_surface(context, image, frame.left - all.left, frame.top - all.top);
		cairo_paint(context);
		cairo_surface_destroy(image);
	}
	cairo_destroy(context);
	EXPECT_EQ(cairo_surface_write_to_png(target, (folder + "/" + name).c_str()), CAIRO_STATUS_SUCCESS);
	cairo_surface_destroy(target);
}

} // namespace

TEST(MenuItemsTest, FindMarkRadioAndRemove)
{
	BMenuBar* bar = MakeMainBar();
	// By command, through the submenus, and by label.
	ASSERT_NE(bar->FindItem(uint32(91)), nullptr);
	EXPECT_STREQ(bar->FindItem(uint32(91))->Label(), "Second");
	EXPECT_EQ(bar->FindItem(uint32(91))->Menu()->Supermenu()->Supermenu(), bar);
	EXPECT_EQ(bar->FindItem(uint32(CMD_CUT))->Command(), uint32(CMD_CUT));
	EXPECT_EQ(bar->FindItem(uint32(4242)), nullptr);
	ASSERT_NE(bar->FindItem("Recent"), nullptr);
	EXPECT_NE(bar->FindItem("Recent")->Submenu(), nullptr);
	EXPECT_EQ(bar->FindItem("Nothing"), nullptr);
	EXPECT_EQ(bar->FindItem((const char*)NULL), nullptr);

	BMenu* file = bar->SubmenuAt(0);
	EXPECT_EQ(file->Superitem(), bar->ItemAt(0));
	EXPECT_EQ(file->CountItems(), 7);
	EXPECT_EQ(file->IndexOf(file->FindItem(uint32(CMD_QUIT))), 6);

	// Radio mode: one mark at a time; otherwise marks are free.
	BPopUpMenu* menu = MakeTargetMenu();
	EXPECT_TRUE(menu->IsRadioMode());
	EXPECT_EQ(menu->FindMarked(), nullptr);
	menu->ItemAt(0)->SetMarked(true);
	menu->ItemAt(2)->SetMarked(true);
	EXPECT_FALSE(menu->ItemAt(0)->IsMarked());
	EXPECT_EQ(menu->FindMarked(), menu->ItemAt(2));
	EXPECT_EQ(menu->FindMarkedIndex(), 2);
	menu->SetRadioMode(false);
	menu->ItemAt(1)->SetMarked(true);
	EXPECT_TRUE(menu->ItemAt(2)->IsMarked());
	EXPECT_TRUE(menu->ItemAt(1)->IsMarked());

	// Items added and removed; bad input refused without harm.
	BMenuItem* item = new BMenuItem("Extra", new BMessage(5));
	EXPECT_FALSE(menu->AddItem(item, 9));
	EXPECT_TRUE(menu->AddItem(item, 1));
	EXPECT_FALSE(menu->AddItem(item));
	EXPECT_EQ(menu->IndexOf(item), 1);
	EXPECT_FALSE(menu->AddItem((BMenuItem*)NULL));
	EXPECT_TRUE(menu->RemoveItem(item));
	EXPECT_EQ(item->Menu(), nullptr);
	EXPECT_EQ(menu->RemoveItem(int32(17)), nullptr);
	delete item;

	// Disabling a menu disables its items and its superitem.
	file->SetEnabled(false);
	EXPECT_FALSE(file->ItemAt(0)->IsEnabled());
	EXPECT_FALSE(bar->ItemAt(0)->IsEnabled());
	file->SetEnabled(true);
	EXPECT_TRUE(file->ItemAt(0)->IsEnabled());

	EXPECT_EQ(file->FindItem(uint32(CMD_QUIT))->Shortcut(), 'Q');
	delete menu;
	delete bar;
}

TEST(MenuItemsTest, ArchiveRoundTrip)
{
	BMenuBar* bar = MakeMainBar();
	bar->FindItem(uint32(CMD_OPEN))->SetEnabled(false);
	bar->FindItem(uint32(CMD_ABOUT))->SetMarked(true);
	BMessage archive;
	ASSERT_EQ(bar->Archive(&archive, true), B_OK);
	delete bar;

	BArchivable* object = instantiate_object(&archive);
	BMenuBar* copy = dynamic_cast<BMenuBar*>(object);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->Layout(), B_ITEMS_IN_ROW);
	ASSERT_EQ(copy->CountItems(), 2);
	BMenu* file = copy->SubmenuAt(0);
	ASSERT_NE(file, nullptr);
	EXPECT_STREQ(copy->ItemAt(0)->Label(), "File");
	EXPECT_EQ(file->CountItems(), 7);
	EXPECT_NE(dynamic_cast<BSeparatorItem*>(file->ItemAt(2)), nullptr);
	EXPECT_FALSE(copy->FindItem(uint32(CMD_OPEN))->IsEnabled());
	EXPECT_TRUE(copy->FindItem(uint32(CMD_ABOUT))->IsMarked());
	uint32 modifiers = 0;
	EXPECT_EQ(copy->FindItem(uint32(CMD_QUIT))->Shortcut(&modifiers), 'Q');
	EXPECT_EQ(modifiers & B_COMMAND_KEY, uint32(B_COMMAND_KEY));
	EXPECT_STREQ(copy->FindItem(uint32(91))->Label(), "Second");
	delete copy;

	// A hostile archive: items that are not items, a submenu that is not a
	// menu; nothing breaks.
	BMessage odd;
	odd.AddString("class", "BMenu");
	BMessage notItem;
	notItem.AddString("class", "BView");
	odd.AddMessage("_items", &notItem);
	BMessage item;
	item.AddString("class", "BMenuItem");
	item.AddString("_label", "x");
	item.AddMessage("_submenu", &notItem);
	item.AddInt32("_shortcut", 400);
	odd.AddMessage("_items", &item);
	BMenu* menu = dynamic_cast<BMenu*>(instantiate_object(&odd));
	ASSERT_NE(menu, nullptr);
	ASSERT_EQ(menu->CountItems(), 1);
	EXPECT_EQ(menu->ItemAt(0)->Submenu(), nullptr);
	EXPECT_EQ(menu->ItemAt(0)->Shortcut(), 0);
	delete menu;
}

TEST(MenuFieldTest, LabelFollowsMarkedAndArchiveBuildsField)
{
	BMenuField* field = new BMenuField(BRect(0, 0, 194, 22), "TargetPopUp", "Target Shelf:  ", MakeTargetMenu());
	ASSERT_NE(field->Menu(), nullptr);
	ASSERT_NE(field->MenuItem(), nullptr);
	EXPECT_EQ(field->MenuItem()->Submenu(), field->Menu());
	EXPECT_STREQ(field->MenuItem()->Label(), "Select");
	field->Menu()->FindItem(uint32(19))->SetMarked(true);
	EXPECT_STREQ(field->MenuItem()->Label(), "Desk Bar");
	field->Menu()->FindItem(uint32(21))->SetMarked(true);
	EXPECT_STREQ(field->MenuItem()->Label(), "Desktop Window");
	EXPECT_FALSE(field->Menu()->FindItem(uint32(19))->IsMarked());
	field->SetDivider(74);
	EXPECT_EQ(field->Divider(), 74);
	EXPECT_EQ(field->MenuBar()->Frame().left, 76);
	delete field;

	// The archive as a layout writes it: the field, its bar, the bar's one
	// item holding the pop-up menu with three items, the first marked.
	BMessage menu;
	menu.AddString("class", "BPopUpMenu");
	menu.AddString("_name", "Select");
	menu.AddBool("_radio", true);
	menu.AddBool("_dyn_label", true);
	const char* const labels[] = {"Holdra Window", "Desk Bar", "Desktop Window"};
	const uint32 commands[] = {17, 19, 21};
	for (int i = 0; i < 3; i++) {
		BMessage item;
		item.AddString("class", "BMenuItem");
		item.AddString("_label", labels[i]);
		BMessage message(commands[i]);
		item.AddMessage("_msg", &message);
		if (i == 1)
			item.AddBool("_marked", true);
		menu.AddMessage("_items", &item);
	}
	BMessage barItem;
	barItem.AddString("class", "BMenuItem");
	barItem.AddString("_label", "Select");
	barItem.AddMessage("_submenu", &menu);
	BMessage barArchive;
	barArchive.AddString("class", "BMenuBar");
	barArchive.AddString("_name", "_mc_mb_");
	barArchive.AddRect("_frame", BRect(76, 3, 186, 19));
	barArchive.AddInt32("_layout", B_ITEMS_IN_ROW);
	barArchive.AddMessage("_items", &barItem);
	BMessage archive;
	archive.AddString("class", "BMenuField");
	archive.AddString("_name", "TargetPopUp");
	archive.AddRect("_frame", BRect(0, 0, 194, 22));
	archive.AddString("_label", "Target Shelf:  ");
	archive.AddFloat("_divide", 74);
	archive.AddMessage("_views", &barArchive);

	field = dynamic_cast<BMenuField*>(instantiate_object(&archive));
	ASSERT_NE(field, nullptr);
	EXPECT_STREQ(field->Label(), "Target Shelf:  ");
	EXPECT_EQ(field->Divider(), 74);
	ASSERT_NE(dynamic_cast<BPopUpMenu*>(field->Menu()), nullptr);
	ASSERT_EQ(field->Menu()->CountItems(), 3);
	EXPECT_STREQ(field->MenuItem()->Label(), "Desk Bar");
	EXPECT_EQ(field->Menu()->FindMarked(), field->Menu()->ItemAt(1));
	for (int i = 0; i < 3; i++) {
		EXPECT_STREQ(field->Menu()->ItemAt(i)->Label(), labels[i]);
		EXPECT_EQ(field->Menu()->ItemAt(i)->Command(), commands[i]);
	}
	EXPECT_TRUE(field->Menu()->IsLabelFromMarked());
	field->Menu()->FindItem(uint32(17))->SetMarked(true);
	EXPECT_STREQ(field->MenuItem()->Label(), "Holdra Window");

	// And what it archives builds the same field again.
	BMessage again;
	ASSERT_EQ(field->Archive(&again, true), B_OK);
	delete field;
	field = dynamic_cast<BMenuField*>(instantiate_object(&again));
	ASSERT_NE(field, nullptr);
	ASSERT_EQ(field->Menu()->CountItems(), 3);
	EXPECT_STREQ(field->MenuItem()->Label(), "Holdra Window");
	EXPECT_EQ(field->CountChildren(), 1);
	delete field;
}

TEST_F(MenuTest, KeyMenuBarInvokeAndShortcuts)
{
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->KeyMenuBar(), bar);
	// Invoking sends to the window, with what the platform adds.
	EXPECT_EQ(bar->FindItem(uint32(CMD_ABOUT))->Invoke(), B_OK);
	bar->FindItem(uint32(CMD_CUT))->SetEnabled(false);
	EXPECT_NE(bar->FindItem(uint32(CMD_CUT))->Invoke(), B_OK);
	// An item added later gets its shortcut too.
	bar->SubmenuAt(1)->AddItem(new BMenuItem("Paste", new BMessage(87), 'V'));
	window->Unlock();
	Sync();
	EXPECT_EQ(Read(&RecordingWindow::commands), std::vector<uint32>({CMD_ABOUT}));
	EXPECT_EQ(Read(&RecordingWindow::indexes), std::vector<int32>({5}));
	EXPECT_TRUE(Read(&RecordingWindow::hasWhen));
	EXPECT_TRUE(Read(&RecordingWindow::hasSource));

	// Control+key: the enabled item is invoked, the disabled one is not.
	const struct {
		const char* key;
		uint32 modifiers;
	} keys[] = {
		{"q", B_COMMAND_KEY}, {"x", B_COMMAND_KEY}, {"Q", B_COMMAND_KEY | B_SHIFT_KEY}, {"v", B_COMMAND_KEY}, {"q", 0}};
	for (const auto& key : keys)
		ASSERT_EQ(WindowAccess::InjectKeyDown(window, key.key, key.modifiers), B_OK);
	// Key, shortcut message to the bar, the item's message: three rounds.
	for (int round = 0; round < 3; round++)
		Sync();
	EXPECT_EQ(Read(&RecordingWindow::commands), std::vector<uint32>({CMD_ABOUT, CMD_QUIT, 87}));
	EXPECT_EQ(Read(&RecordingWindow::begun), 0);
}

TEST_F(MenuTest, MouseOpensTracksAndInvokes)
{
	BMenu* file = bar->SubmenuAt(0);
	BPoint title = CenterOf(bar->ItemAt(0));
	// A click on the title: MenusBeginning, then the menu opens and stays.
	ASSERT_EQ(WindowAccess::InjectMouseDown(window, title), B_OK);
	ASSERT_EQ(WindowAccess::InjectMouseUp(window, title), B_OK);
	Sync();
	EXPECT_EQ(Read(&RecordingWindow::begun), 1);
	BWindow* menuWindow = OpenWindowOf(file);
	ASSERT_NE(menuWindow, nullptr);
	EXPECT_EQ(menuWindow->Look(), B_NO_BORDER_WINDOW_LOOK);
	// Below the title, in screen coordinates.
	EXPECT_EQ(menuWindow->Frame().left, window->Frame().left + bar->ItemAt(0)->Frame().left);
	EXPECT_EQ(menuWindow->Frame().top, window->Frame().top + bar->Frame().bottom + 1);
	// MenusBeginning ran before the menu showed: "New" is disabled in it.
	EXPECT_FALSE(file->ItemAt(0)->IsEnabled());
	EXPECT_EQ(Read(&RecordingWindow::ended), 0);

	// Hovering the submenu's item opens it beside.
	BMenu* recent = file->SubmenuAt(3);
	ASSERT_EQ(WindowAccess::InjectMouseMoved(menuWindow, CenterOf(file->ItemAt(3))), B_OK);
	Sync(menuWindow);
	Sync();
	BWindow* recentWindow = OpenWindowOf(recent);
	ASSERT_NE(recentWindow, nullptr);
	EXPECT_GT(recentWindow->Frame().left, menuWindow->Frame().left + 40);

	Screenshot("menus-open.png", {window, menuWindow, recentWindow});

	// A click on a disabled item does nothing and leaves the menu open.
	ClickIn(menuWindow, CenterOf(file->ItemAt(0)));
	EXPECT_TRUE(WaitClosed(recent));
	EXPECT_EQ(OpenWindowOf(file), menuWindow);

	// A click on "Quit" closes the menus and sends its message.
	ClickIn(menuWindow, CenterOf(file->FindItem(uint32(CMD_QUIT))));
	EXPECT_EQ(Read(&RecordingWindow::commands), std::vector<uint32>({CMD_QUIT}));
	EXPECT_EQ(Read(&RecordingWindow::ended), 1);
	EXPECT_TRUE(WaitClosed(file));
}

// A back end may put a menu elsewhere than it was asked to (a compositor
// places pop-ups itself): the menus go by where their windows are.
TEST_F(MenuTest, AMenuPutElsewhereByItsBackEndIsTrackedThere)
{
	BMenu* file = bar->SubmenuAt(0);
	BPoint title = CenterOf(bar->ItemAt(0));
	ASSERT_EQ(WindowAccess::InjectMouseDown(window, title), B_OK);
	ASSERT_EQ(WindowAccess::InjectMouseUp(window, title), B_OK);
	Sync();
	BWindow* menuWindow = OpenWindowOf(file);
	ASSERT_NE(menuWindow, nullptr);
	ASSERT_TRUE(menuWindow->Lock());
	menuWindow->MoveBy(400, 150);
	menuWindow->Unlock();
	Sync(menuWindow);
	Sync();

	ClickIn(menuWindow, CenterOf(file->FindItem(uint32(CMD_QUIT))));
	EXPECT_EQ(Read(&RecordingWindow::commands), std::vector<uint32>({CMD_QUIT}));
	EXPECT_TRUE(WaitClosed(file));
}

TEST_F(MenuTest, EscapeAndClickOutsideClose)
{
	BMenu* file = bar->SubmenuAt(0);
	BMenu* edit = bar->SubmenuAt(1);
	BPoint fileTitle = CenterOf(bar->ItemAt(0));
	BPoint editTitle = CenterOf(bar->ItemAt(1));
	const struct {
		const char* how;
		bool escape;
		BPoint where;
	} closers[] = {{"escape", true, BPoint()}, {"click outside", false, BPoint(150, 120)}};
	for (const auto& closer : closers) {
		SCOPED_TRACE(closer.how);
		ASSERT_EQ(WindowAccess::InjectMouseDown(window, fileTitle), B_OK);
		ASSERT_EQ(WindowAccess::InjectMouseUp(window, fileTitle), B_OK);
		// Moving along the bar switches to the next title's menu.
		ASSERT_EQ(WindowAccess::InjectMouseMoved(window, editTitle), B_OK);
		Sync();
		EXPECT_TRUE(WaitClosed(file));
		ASSERT_NE(OpenWindowOf(edit), nullptr);
		if (closer.escape)
			ASSERT_EQ(WindowAccess::InjectKeyDown(window, "\x1b"), B_OK);
		else {
			ASSERT_EQ(WindowAccess::InjectMouseDown(window, closer.where), B_OK);
			ASSERT_EQ(WindowAccess::InjectMouseUp(window, closer.where), B_OK);
		}
		Sync();
		EXPECT_TRUE(WaitClosed(edit));
	}
	EXPECT_EQ(Read(&RecordingWindow::begun), 2);
	EXPECT_EQ(Read(&RecordingWindow::ended), 2);
	EXPECT_TRUE(Read(&RecordingWindow::commands).empty());

	// Keys pick an item too: down opens, down moves, Enter invokes.
	ASSERT_EQ(WindowAccess::InjectMouseDown(window, editTitle), B_OK);
	ASSERT_EQ(WindowAccess::InjectMouseUp(window, editTitle), B_OK);
	ASSERT_EQ(WindowAccess::InjectKeyDown(window, "\x1f"), B_OK);
	ASSERT_EQ(WindowAccess::InjectKeyDown(window, "\n"), B_OK);
	Sync();
	Sync();
	EXPECT_EQ(Read(&RecordingWindow::commands), std::vector<uint32>({CMD_CUT}));
	EXPECT_TRUE(WaitClosed(edit));
}

TEST_F(MenuTest, MenuFieldPicksAndRelabels)
{
	BMenuField* field = new BMenuField(BRect(10, 40, 204, 62), "TargetPopUp", "Target Shelf:  ", MakeTargetMenu());
	ASSERT_TRUE(window->Lock());
	field->SetDivider(74);
	field->Menu()->ItemAt(0)->SetMarked(true);
	window->AddChild(field);
	// The field's bar is not the window's key menu bar.
	EXPECT_EQ(window->KeyMenuBar(), bar);
	BPoint button = field->ConvertToParent(field->MenuBar()->Frame().LeftTop()) + BPoint(10, 5);
	window->Unlock();

	ASSERT_EQ(WindowAccess::InjectMouseDown(window, button), B_OK);
	ASSERT_EQ(WindowAccess::InjectMouseUp(window, button), B_OK);
	Sync();
	BWindow* menuWindow = OpenWindowOf(field->Menu());
	ASSERT_NE(menuWindow, nullptr);
	Screenshot("menu-field-open.png", {window, menuWindow});

	ClickIn(menuWindow, CenterOf(field->Menu()->ItemAt(1)));
	EXPECT_EQ(Read(&RecordingWindow::commands), std::vector<uint32>({19}));
	ASSERT_TRUE(window->Lock());
	EXPECT_STREQ(field->MenuItem()->Label(), "Desk Bar");
	EXPECT_EQ(field->Menu()->FindMarkedIndex(), 1);
	window->Unlock();
	// Not the key menu bar: no MenusBeginning.
	EXPECT_EQ(Read(&RecordingWindow::begun), 0);
	EXPECT_TRUE(WaitClosed(field->Menu()));
	Screenshot("menu-field.png", {window});
}

TEST(PopUpMenuTest, GoReturnsTheChosenItem)
{
	BPopUpMenu* menu = MakeTargetMenu();
	BMenuItem* chosen = NULL;
	std::thread go([&] { chosen = menu->Go(BPoint(300, 300), false, true); });
	// The pop-up's thread builds its window: it is found in the list of
	// loopers, and the menu is looked at only once that window answered.
	BWindow* open = NULL;
	test::WaitFor(
		[&] {
			BWindow* window = BPrivate::LooperList::Default().WindowAt(0);
			if (window != NULL && WindowAccess::Sync(window) == B_OK && menu->Window() == window)
				open = window;
			return open != NULL;
		},
		3000000);
	if (open == NULL) {
		go.detach();
		FAIL() << "the pop-up menu did not open";
	}
	BRect frame = menu->ItemAt(2)->Frame();
	BPoint where((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
	ASSERT_EQ(WindowAccess::InjectMouseMoved(open, where), B_OK);
	ASSERT_EQ(WindowAccess::InjectMouseUp(open, where), B_OK);
	go.join();
	EXPECT_EQ(chosen, menu->ItemAt(2));
	test::WaitFor([&] { return menu->Window() == NULL; }, 3000000);
	EXPECT_EQ(menu->Window(), nullptr);
	delete menu;
}

// Asynchronous, Go() returns at once while the caller's window goes on; the
// chosen item's message reaches its target, and a menu set to go by itself
// is deleted once it closes.
TEST_F(MenuTest, AnAsynchronousGoLeavesTheWindowFreeAndDeletesTheMenuAfter)
{
	static std::atomic<bool> deleted{false};
	struct GoingMenu : BPopUpMenu {
		GoingMenu() : BPopUpMenu("Select") {}
		~GoingMenu() override { deleted = true; }
	};
	GoingMenu* menu = new GoingMenu;
	for (int32 command : {17, 19, 21})
		menu->AddItem(new BMenuItem(std::to_string(command).c_str(), new BMessage(uint32(command))));
	ASSERT_TRUE(window->Lock());
	menu->SetTargetForItems(window);
	menu->SetAsyncAutoDestruct(true);
	EXPECT_TRUE(menu->AsyncAutoDestruct());
	EXPECT_EQ(menu->Go(BPoint(300, 300), true, true, true), nullptr);
	window->Unlock();
	// The menu's window, made on the menu's own thread: looked at once it
	// answered.
	BWindow* open = NULL;
	ASSERT_TRUE(test::WaitFor([&] {
		for (int32 i = 0; open == NULL && i < BPrivate::LooperList::Default().CountWindows(); i++) {
			BWindow* shown = BPrivate::LooperList::Default().WindowAt(i);
			if (shown != window && WindowAccess::Sync(shown) == B_OK && menu->Window() == shown)
				open = shown;
		}
		return open != NULL;
	})) << "the menu did not open";
	// The window answers while the menu is open.
	Sync();
	ASSERT_TRUE(open->Lock());
	BRect frame = menu->ItemAt(1)->Frame();
	open->Unlock();
	ClickIn(open, BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
	EXPECT_TRUE(test::WaitFor([] { return deleted.load(); })) << "the menu stayed";
	Sync();
	EXPECT_EQ(Read(&RecordingWindow::commands), std::vector<uint32>({19}));
}

// F10 opens the key menu bar's first menu, as a click would: MenusBeginning
// first. Up and Down go from item to item over disabled ones and separators
// and round the ends, Left and Right from menu to menu and into a submenu,
// Escape closes one level, Enter and Space invoke.
TEST_F(MenuTest, KeysDriveTheMenus)
{
	BMenu* file = bar->SubmenuAt(0);
	BMenu* recent = file->SubmenuAt(3);
	BMenu* edit = bar->SubmenuAt(1);
	const char* const kF10 = "\x10";
	Key(kF10, B_F10_KEY);
	EXPECT_EQ(Read(&RecordingWindow::begun), 1);
	ASSERT_NE(OpenWindowOf(file), nullptr);
	EXPECT_EQ(SelectedIn(file), "");
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->CurrentFocus(), bar);
	window->Unlock();

	// What is open, and selected in it, after each key.
	const struct {
		const char* key;
		BMenu* open;
		const char* selected;
	} moves[] = {
		{"\x1f", file, "Open\xe2\x80\xa6"}, // "New" is disabled
		{"\x1f", file, "Recent"}, // over the separator
		{"\x1d", recent, "First"}, // right: into the submenu
		{"\x1f", recent, "Second"},
		{"\x1f", recent, "First"}, // round the end
		{"\x1b", file, "Recent"}, // escape: back to File
		{"\x1e", file, "Open\xe2\x80\xa6"},
		{"\x1e", file, "Quit"}, // up round the top
		{"\x1d", edit, ""}, // right on an item without submenu: Edit
		{"\x1d", file, ""}, // and round to File
		{"\x1c", edit, ""}, // left round the start
		{"\x1f", edit, "Cut"},
	};
	for (const auto& move : moves) {
		SCOPED_TRACE(int(move.key[0]));
		Key(move.key);
		ASSERT_NE(OpenWindowOf(move.open), nullptr);
		EXPECT_EQ(SelectedIn(move.open), move.selected);
		for (BMenu* other : {file, recent, edit}) {
			if (other != move.open && !(other == file && move.open == recent)) {
				EXPECT_TRUE(WaitClosed(other));
			}
		}
	}

	// Escape: Edit closes, its title stays selected for Left and Right;
	// again: the bar lets go, and the keys are the window's again.
	Key("\x1b");
	EXPECT_TRUE(WaitClosed(edit));
	EXPECT_TRUE(TitleSelected(1));
	EXPECT_EQ(Read(&RecordingWindow::ended), 0);
	Key("\x1b");
	EXPECT_FALSE(TitleSelected(1));
	EXPECT_EQ(Read(&RecordingWindow::ended), 1);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->CurrentFocus(), nullptr);
	window->Unlock();
	EXPECT_TRUE(Read(&RecordingWindow::commands).empty());

	// Enter and Space invoke the item with its message.
	const struct {
		const char* move;
		const char* invoke;
		uint32 command;
		int32 index;
	} picks[] = {{"\x1f", "\n", CMD_OPEN, 1}, {"\x1e", " ", CMD_QUIT, 6}};
	for (const auto& pick : picks) {
		Key(kF10, B_F10_KEY);
		Key(pick.move);
		Key(pick.invoke);
		EXPECT_TRUE(WaitClosed(file));
		EXPECT_EQ(Read(&RecordingWindow::commands).back(), pick.command);
		EXPECT_EQ(Read(&RecordingWindow::indexes).back(), pick.index);
	}
	EXPECT_EQ(Read(&RecordingWindow::begun), 3);
	EXPECT_EQ(Read(&RecordingWindow::ended), 3);
	EXPECT_TRUE(Read(&RecordingWindow::hasWhen));

	// F10 again closes what F10 opened.
	Key(kF10, B_F10_KEY);
	ASSERT_NE(OpenWindowOf(file), nullptr);
	Key(kF10, B_F10_KEY);
	EXPECT_TRUE(WaitClosed(file));
	EXPECT_EQ(Read(&RecordingWindow::ended), 4);
}

// A menu of 200 items on a 1024-pixel screen shows what fits, with an arrow
// at each end it can scroll towards; its last item is reached by the keys,
// by pressing and resting on the lower arrow, and by the wheel.
TEST_F(MenuTest, ALongMenuScrolls)
{
	TestMenu* many = new TestMenu("Many");
	for (int i = 0; i < 200; i++)
		many->AddItem(new BMenuItem(("Item " + std::to_string(i)).c_str(), new BMessage(300 + i)));
	ASSERT_TRUE(window->Lock());
	bar->AddItem(many);
	window->Unlock();
	BMenuItem* last = many->ItemAt(199);
	BRect screen = BScreen().Frame();
	ASSERT_EQ(screen.Height(), 1023);
	auto scroll = [&] {
		BAutolock lock(window);
		return many->Bounds().top;
	};

	for (const char* way : {"keys", "arrow", "wheel"}) {
		SCOPED_TRACE(way);
		// F10, then Left round to the last title.
		Key("\x10", B_F10_KEY);
		Key("\x1c");
		BWindow* menuWindow = OpenWindowOf(many);
		ASSERT_NE(menuWindow, nullptr);
		BRect frame = menuWindow->Frame();
		EXPECT_GE(frame.top, screen.top);
		EXPECT_EQ(frame.bottom, screen.bottom);
		EXPECT_FALSE(InView(last));
		BRect bounds = menuWindow->Bounds();
		BPoint lowerArrow(40, bounds.bottom - 4);

		if (strcmp(way, "keys") == 0) {
			// Up from nothing goes round to the last item and shows it.
			Key("\x1e");
			EXPECT_EQ(SelectedIn(many), "Item 199");
			EXPECT_TRUE(InView(last));
			Key("\n");
		} else if (strcmp(way, "arrow") == 0) {
			// A press scrolls at once; resting there goes on to the end, where
			// the arrow gives way to the last item, which the release picks.
			ASSERT_EQ(WindowAccess::InjectMouseMoved(menuWindow, lowerArrow, B_PRIMARY_MOUSE_BUTTON), B_OK);
			ASSERT_EQ(WindowAccess::InjectMouseDown(menuWindow, lowerArrow), B_OK);
			Sync(menuWindow);
			Sync();
			EXPECT_GE(scroll(), 21);
			EXPECT_TRUE(test::WaitFor([&] { return InView(last); }, 15000000));
			EXPECT_EQ(SelectedIn(many), "Item 199");
			ASSERT_EQ(WindowAccess::InjectMouseUp(menuWindow, lowerArrow), B_OK);
			Sync(menuWindow);
			Sync();
		} else {
			BPoint middle(40, (bounds.top + bounds.bottom) / 2);
			ASSERT_EQ(WindowAccess::InjectMouseMoved(menuWindow, middle), B_OK);
			for (int notch = 0; notch < 70; notch++) {
				BMessage wheel(B_MOUSE_WHEEL_CHANGED);
				wheel.AddFloat("be:wheel_delta_x", 0);
				wheel.AddFloat("be:wheel_delta_y", 1);
				ASSERT_EQ(BMessenger(menuWindow).SendMessage(&wheel), B_OK);
				if (notch == 20) {
					// Scrolled part way: an arrow at each end.
					Sync(menuWindow);
					Sync();
					Sync(menuWindow);
					Screenshot("menu-long.png", {window, menuWindow});
					EXPECT_GT(scroll(), 0);
					EXPECT_FALSE(InView(last));
				}
			}
			Sync(menuWindow);
			Sync();
			EXPECT_TRUE(InView(last));
			BPoint item;
			{
				BAutolock lock(window);
				item = many->ConvertToParent(CenterOf(last));
			}
			ClickIn(menuWindow, item);
		}
		Sync();
		EXPECT_TRUE(WaitClosed(many));
		std::vector<uint32> commands = Read(&RecordingWindow::commands);
		ASSERT_FALSE(commands.empty());
		EXPECT_EQ(commands.back(), 499u);
	}
}

// A field's menu opens with its marked item over the field, shifted as
// little as keeps it on the screen; from the keyboard too, the marked item
// selected for Up and Down to go on from.
TEST_F(MenuTest, AFieldsMenuOpensOverItsMarkedItem)
{
	enum { kOver, kAtTheTop, kAtTheBottom };
	const struct {
		const char* where;
		float windowTop;
		int32 items;
		int32 marked;
		int placed;
	} cases[] = {
		{"in the middle", 300, 3, 1, kOver},
		{"near the top, the last item marked", 0, 8, 7, kAtTheTop},
		{"near the bottom, the first marked", 975, 3, 0, kAtTheBottom},
		{"taller than the screen", 300, 200, 150, kOver},
	};
	BRect screen = BScreen().Frame();
	for (const auto& place : cases) {
		SCOPED_TRACE(place.where);
		TestMenu* menu = new TestMenu("Select");
		menu->SetLabelFromMarked(true);
		for (int32 i = 0; i < place.items; i++)
			menu->AddItem(new BMenuItem(("Shelf " + std::to_string(i)).c_str(), new BMessage(500 + i)));
		menu->ItemAt(place.marked)->SetMarked(true);
		BMenuField* field = new BMenuField(BRect(10, 40, 204, 62), "TargetPopUp", "Target Shelf:  ", menu);
		ASSERT_TRUE(window->Lock());
		window->MoveTo(100, place.windowTop);
		field->SetDivider(74);
		window->AddChild(field);
		field->MakeFocus(true);
		window->Unlock();

		Key(" ");
		BWindow* menuWindow = OpenWindowOf(menu);
		ASSERT_NE(menuWindow, nullptr);
		BMenuItem* marked = menu->ItemAt(place.marked);
		EXPECT_EQ(SelectedIn(menu), marked->Label());
		EXPECT_TRUE(InView(marked));
		if (place.items == 3 && place.marked == 1) {
			Sync(menuWindow);
			Screenshot("menu-field-over-marked.png", {window, menuWindow});
		}
		BRect frame = menuWindow->Frame();
		BRect item;
		BRect button;
		{
			BAutolock lock(window);
			item = menuWindow->ConvertToScreen(menu->ConvertToParent(marked->Frame()));
			button = field->MenuBar()->ConvertToScreen(field->MenuBar()->Bounds());
		}
		EXPECT_TRUE(screen.Contains(frame));
		EXPECT_EQ(frame.left, button.left);
		float itemMiddle = (item.top + item.bottom) / 2;
		float buttonMiddle = (button.top + button.bottom) / 2;
		switch (place.placed) {
			case kOver:
				EXPECT_NEAR(itemMiddle, buttonMiddle, 1);
				break;
			case kAtTheTop:
				EXPECT_EQ(frame.top, screen.top);
				EXPECT_GT(itemMiddle, buttonMiddle);
				break;
			default:
				EXPECT_EQ(frame.bottom, screen.bottom);
				EXPECT_LT(itemMiddle, buttonMiddle);
				break;
		}

		// Down from the marked item and Enter: the next is chosen and
		// labels the field.
		int32 next = (place.marked + 1) % place.items;
		Key("\x1f");
		EXPECT_EQ(SelectedIn(menu), menu->ItemAt(next)->Label());
		Key("\n");
		EXPECT_TRUE(WaitClosed(menu));
		EXPECT_EQ(Read(&RecordingWindow::commands).back(), uint32(500 + next));
		ASSERT_TRUE(window->Lock());
		EXPECT_STREQ(field->MenuItem()->Label(), menu->ItemAt(next)->Label());
		EXPECT_EQ(window->CurrentFocus(), field);
		window->RemoveChild(field);
		window->Unlock();
		delete field;
	}
	// A field's bar is not the key menu bar: no MenusBeginning.
	EXPECT_EQ(Read(&RecordingWindow::begun), 0);
}

// A held Space opens a field's menu once and chooses nothing in it; a held
// arrow goes on moving.
TEST_F(MenuTest, AHeldKeyOpensAFieldsMenuOnce)
{
	TestMenu* menu = new TestMenu("Select");
	menu->SetLabelFromMarked(true);
	for (int32 i = 0; i < 4; i++)
		menu->AddItem(new BMenuItem(("Shelf " + std::to_string(i)).c_str(), new BMessage(500 + i)));
	menu->ItemAt(0)->SetMarked(true);
	BMenuField* field = new BMenuField(BRect(10, 40, 204, 62), "TargetPopUp", "Target Shelf:  ", menu);
	ASSERT_TRUE(window->Lock());
	window->AddChild(field);
	field->MakeFocus(true);
	window->Unlock();
	auto repeat = [&](const char* bytes) {
		BMessage message(B_KEY_DOWN);
		message.AddInt64("when", system_time());
		message.AddString("bytes", bytes);
		message.AddInt8("byte", int8(bytes[0]));
		message.AddInt32("raw_char", uint8(bytes[0]));
		message.AddInt32("modifiers", 0);
		message.AddInt32("be:key_repeat", 1);
		ASSERT_EQ(BMessenger(window).SendMessage(&message), B_OK);
		Sync();
		Sync();
	};

	Key(" ");
	ASSERT_NE(OpenWindowOf(menu), nullptr);
	for (int i = 0; i < 3; i++)
		repeat(" ");
	EXPECT_NE(OpenWindowOf(menu), nullptr) << "a repeat closed the menu";
	EXPECT_TRUE(Read(&RecordingWindow::commands).empty()) << "a repeat chose an item";
	repeat("\x1f");
	repeat("\x1f");
	EXPECT_EQ(SelectedIn(menu), "Shelf 2");
	Key("\x1b");
	EXPECT_TRUE(WaitClosed(menu));

	// Closed, the field takes no repeat for a new press.
	repeat(" ");
	EXPECT_TRUE(WaitClosed(menu));
	ASSERT_TRUE(window->Lock());
	window->RemoveChild(field);
	window->Unlock();
	delete field;
}
