// A window written only against the API, of the kind both programs show: a
// menu bar, a box whose label is a pop-up menu field, two scrolled lists,
// buttons and a string view. A person (xdotool) opens the menus, picks a
// pop-up item, selects a list item, presses buttons, answers an alert and
// closes the window; each step yields the message the platform promises.
// Screenshots of the window and of the alert land in the build tree.

#include <Alert.h>
#include <Autolock.h>
#include <Box.h>
#include <Button.h>
#include <Invoker.h>
#include <ListItem.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <ScrollView.h>
#include <StringView.h>
#include <Window.h>

#include "GuiSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum {
	CMD_DELETE = 9,
	CMD_TARGET_CONTAINER = 17,
	CMD_TARGET_DESKBAR = 19,
	CMD_TARGET_DESKTOP = 21,
	CMD_ABOUT = 82,
	CMD_QUIT = 83,
	CMD_SELECTED = 116,
	MSG_ANSWER = 'dupr'
};

std::atomic<bool> sQuitRequested{false};

class DesktopWindow : public BWindow {
public:
	DesktopWindow() : BWindow(BRect(200, 100, 501, 546), "Desktop window test", B_TITLED_WINDOW, B_NOT_ZOOMABLE)
	{
		BView* top = new BView(Bounds(), "InfoView", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		top->SetViewColor(216, 216, 216);
		AddChild(top);

		BMenuBar* bar = new BMenuBar(BRect(0, 0, 301, 19), "MainBar");
		BMenu* file = new BMenu("File");
		file->AddItem(new BMenuItem("About\xe2\x80\xa6", new BMessage(CMD_ABOUT), 'A'));
		file->AddSeparatorItem();
		file->AddItem(new BMenuItem("Quit", new BMessage(CMD_QUIT), 'Q'));
		bar->AddItem(file);
		top->AddChild(bar);
		fFile = file;

		fBox = new BBox(BRect(7, 30, 294, 430), "MainBox", B_FOLLOW_ALL_SIDES);
		top->AddChild(fBox);
		BPopUpMenu* targets = new BPopUpMenu("Select");
		targets->AddItem(new BMenuItem("Holdra Window", new BMessage(CMD_TARGET_CONTAINER)));
		targets->AddItem(new BMenuItem("Deskbar", new BMessage(CMD_TARGET_DESKBAR)));
		targets->AddItem(new BMenuItem("Desktop Window", new BMessage(CMD_TARGET_DESKTOP)));
		targets->ItemAt(0)->SetMarked(true);
		fField = new BMenuField(BRect(0, 0, 194, 22), "TargetPopUp", "Target Shelf:  ", targets);
		fField->SetDivider(74);
		fBox->SetLabel(fField);

		fBox->AddChild(new BStringView(BRect(12, 24, 105, 38), NULL, "Loaded Replicants:"));
		fReplicants =
			new BListView(BRect(12, 41, 261, 146), "ReplicantList", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES);
		fReplicants->SetSelectionMessage(new BMessage(CMD_SELECTED));
		for (const char* name : {"Clock", "Note", "Zombie"})
			fReplicants->AddItem(new BStringItem(name));
		fBox->AddChild(new BScrollView("ReplicantScroll", fReplicants, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, true, true));

		fBox->AddChild(new BStringView(BRect(13, 208, 99, 222), NULL, "Loaded Libraries:"));
		fLibraries = new BListView(BRect(12, 229, 261, 334), "LibraryList");
		for (const char* name : {"/usr/lib/libone.so", "/usr/lib/libtwo.so"})
			fLibraries->AddItem(new BStringItem(name));
		fBox->AddChild(new BScrollView("LibraryScroll", fLibraries, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, true, true));

		fDelete = new BButton(BRect(16, 173, 91, 197), "DeleteButton", "Delete", new BMessage(CMD_DELETE));
		fBox->AddChild(fDelete);
		fBox->AddChild(new BButton(BRect(118, 173, 233, 197), "CopyButton", "Copy to Container ...", NULL));
		fBox->AddChild(new BButton(BRect(18, 363, 93, 387), "UnloadButton", "Unload ...", NULL));
	}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fReceived.push_back(*message);
	}

	// A list does not own its items.
	~DesktopWindow() override
	{
		for (BListView* list : {fReplicants, fLibraries}) {
			while (list->CountItems() > 0)
				delete list->RemoveItem(list->CountItems() - 1);
		}
	}

	// The window is gone once it has agreed: the test reads the answer here.
	bool QuitRequested() override
	{
		sQuitRequested = true;
		return true;
	}

	size_t Count(uint32 what)
	{
		std::lock_guard<std::mutex> guard(fLock);
		return size_t(std::count_if(
			fReceived.begin(), fReceived.end(), [what](const BMessage& message) { return message.what == what; }));
	}

	// The first message received with that code, waiting for it.
	bool Received(uint32 what, BMessage* found = NULL)
	{
		return gui::WaitUntil([&] {
			std::lock_guard<std::mutex> guard(fLock);
			for (const BMessage& message : fReceived) {
				if (message.what == what) {
					if (found != NULL)
						*found = message;
					return true;
				}
			}
			return false;
		});
	}

	BMenu* fFile;
	BBox* fBox;
	BMenuField* fField;
	BListView* fReplicants;
	BListView* fLibraries;
	BButton* fDelete;

private:
	std::mutex fLock;
	std::vector<BMessage> fReceived;
};

void click_on_screen(BPoint where)
{
	gui::Run("xdotool mousemove " + std::to_string(int(where.x)) + " " + std::to_string(int(where.y)) + " click 1");
}

// The centre of a rectangle of a view, on the screen.
BPoint centre_of(BView* view, BRect rect)
{
	BAutolock lock(view->Window());
	BRect screen = view->ConvertToScreen(rect);
	return BPoint((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2);
}

BWindow* open_window_of(BWindow* window, BMenu* menu)
{
	BAutolock lock(window);
	return menu->Window() != window ? menu->Window() : NULL;
}

// Opens a menu by clicking at a point and picks one of its items.
void pick(BWindow* window, BMenu* menu, BPoint opener, int32 index)
{
	click_on_screen(opener);
	ASSERT_TRUE(gui::WaitUntil([&] { return open_window_of(window, menu) != NULL; })) << "the menu opened";
	BWindow* menuWindow = open_window_of(window, menu);
	snooze(100000);
	BPoint item;
	{
		BAutolock lock(menuWindow);
		item = menuWindow->ConvertToScreen(menu->ItemAt(index)->Frame()).LeftTop() + BPoint(20, 5);
	}
	click_on_screen(item);
	ASSERT_TRUE(gui::WaitUntil([&] { return open_window_of(window, menu) == NULL; })) << "the menu closed";
}

} // namespace

TEST(DesktopWindowGui, APersonDrivesEveryControl)
{
	ASSERT_TRUE(gui::UseFixtureDisplay()) << "no display from the GUI fixture";
	DesktopWindow* window = new DesktopWindow;
	window->Show();
	uint32 native = gui::FindWindowByTitle("Desktop window test");
	ASSERT_NE(native, 0u);
	gui::Run("xdotool windowactivate --sync " + std::to_string(native));
	snooze(300000);

	// The File menu.
	BMenuBar* bar;
	BRect title;
	{
		BAutolock lock(window);
		bar = window->KeyMenuBar();
		ASSERT_NE(bar, nullptr);
		title = bar->ItemAt(0)->Frame();
	}
	pick(window, window->fFile, centre_of(bar, title), 0);
	EXPECT_TRUE(window->Received(CMD_ABOUT));

	// The pop-up in the box's label.
	BMenuBar* fieldBar;
	{
		BAutolock lock(window);
		fieldBar = window->fField->MenuBar();
	}
	pick(window, window->fField->Menu(), centre_of(fieldBar, fieldBar->Bounds()), 1);
	EXPECT_TRUE(window->Received(CMD_TARGET_DESKBAR));
	{
		BAutolock lock(window);
		BMenuItem* marked = window->fField->Menu()->FindMarked();
		ASSERT_NE(marked, nullptr);
		EXPECT_STREQ(marked->Label(), "Deskbar");
	}

	// A list item, then a button.
	BRect second;
	{
		BAutolock lock(window);
		second = window->fReplicants->ItemFrame(1);
	}
	click_on_screen(centre_of(window->fReplicants, second));
	BMessage selection;
	ASSERT_TRUE(window->Received(CMD_SELECTED, &selection));
	EXPECT_EQ(selection.FindInt32("index"), 1);
	{
		BAutolock lock(window);
		EXPECT_EQ(window->fReplicants->CurrentSelection(), 1);
	}
	click_on_screen(centre_of(window->fDelete, window->fDelete->Bounds()));
	EXPECT_TRUE(window->Received(CMD_DELETE));

	// A Space held on the focused button presses it once, however long the
	// key repeats.
	{
		BAutolock lock(window);
		window->fDelete->MakeFocus(true);
	}
	size_t presses = window->Count(CMD_DELETE);
	gui::Run("xdotool windowactivate --sync " + std::to_string(native) + " keydown space sleep 1 keyup space");
	snooze(300000);
	EXPECT_EQ(window->Count(CMD_DELETE), presses + 1) << "a held Space pressed the button again and again";

	snooze(200000);
	EXPECT_FALSE(gui::Screenshot(native, "desktop-window").empty());

	// An alert, answered from the keyboard: Enter presses the default button.
	BAlert* alert = new BAlert("", "Warning, not all replicants are importable. Are you willing to give it a try?",
		"Cancel", "Import", NULL, B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
	alert->Go(new BInvoker(new BMessage(MSG_ANSWER), window));
	uint32 alertNative = 0;
	ASSERT_TRUE(gui::WaitUntil([&] {
		std::string ids = gui::Run("xdotool search --onlyvisible --class . 2>/dev/null");
		for (size_t at = 0; at < ids.size();) {
			uint32 id = uint32(strtoul(ids.c_str() + at, NULL, 10));
			if (id != 0 && id != native &&
				gui::GetProperty(id, "WM_TRANSIENT_FOR").find("window id") != std::string::npos)
				alertNative = id;
			size_t end = ids.find('\n', at);
			at = end == std::string::npos ? ids.size() : end + 1;
		}
		return alertNative != 0;
	})) << "the alert appeared";
	snooze(300000);
	EXPECT_FALSE(gui::Screenshot(alertNative, "alert").empty());
	gui::Run("xdotool windowactivate --sync " + std::to_string(alertNative) + " key Return");
	BMessage answer;
	ASSERT_TRUE(window->Received(MSG_ANSWER, &answer));
	EXPECT_EQ(answer.FindInt32("which"), 1);

	// The window manager's close box.
	gui::Run("xdotool windowactivate --sync " + std::to_string(native) + " key --clearmodifiers alt+F4");
	EXPECT_TRUE(gui::WaitUntil([] { return sQuitRequested.load(); }));
}
