// What the accessibility bridge reads of a window, without a bus: the
// roles, names, states and children of the views a program shows, a read
// that gives up on a busy window while the others answer, and a view
// forgotten once it is gone.

#include <Alert.h>
#include <Box.h>
#include <Button.h>
#include <ListItem.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <ScrollBar.h>
#include <StringView.h>
#include <Window.h>

#include "TestEnvironment.h"
#include "accessibility/Reader.h"
#include "app/LooperList.h"
#include "interface/Accessibility.h"
#include "interface/WindowPrivate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace BPrivate;

namespace {

// ATK numbers its states from 0 instead of giving masks, so a state becomes a mask by shifting:
// state 3 gives 8. Widening to guint64 before the shift keeps states numbered 31 and up from
// overflowing an int.
constexpr guint64 bit(AtkStateType state)
{
	return guint64(1) << state;
}

int32 token_of(BWindow* window)
{
	// Stays -1 if Find writes no token, so a key made from it then carries -1 as its window.
	int32 token = -1;
	LooperList::Default().Find(window, &token);
	return token;
}

// The reader is told of every view that goes, as by the bridge's hooks.
AccessibilityHooks sReaderHooks = {};

// Gives each test a window that is not yet shown, filled by one panel to which the test adds its
// views before calling Show. Key and Read then ask the reader about those views from the test's
// thread, while the window runs on its own.
class AccessibilityReaderTest : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		// Chosen before SetUp makes the first window, so that each window here is made for the
		// offscreen backend.
		BPrivate::SetDisplayBackend("offscreen");
		sReaderHooks.forgetView = [](BView* view) { forget_live_view(view); };
		// The table is handed over by address and stays in use between tests, so a field changed
		// later in sReaderHooks takes effect without another call. EveryChangeOfAListsItemsIsTold
		// counts on that.
		set_accessibility_hooks(&sReaderHooks);
	}

	void SetUp() override
	{
		fWindow = new BWindow(BRect(100, 100, 419, 339), "Reader", B_TITLED_WINDOW, 0);
		fPanel = new BView(fWindow->Bounds(), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
		fWindow->AddChild(fPanel);
	}

	void TearDown() override
	{
		// Quit wants the window locked and deletes it, so no Unlock follows. A test that quits
		// fWindow itself must set it to null, or it would be quit a second time here.
		for (BWindow* window : {fWindow, fOther}) {
			if (window != nullptr && window->Lock())
				window->Quit();
		}
	}

	// A failed assertion in here ends only this helper; the calling test goes on.
	void Show(BWindow* window)
	{
		window->Show();
		// Shown and idle once a lock is had.
		ASSERT_TRUE(window->Lock());
		window->Unlock();
	}

	// Holds for views in fWindow only, whose token it uses. For a view of another window the key
	// has to be written out, as the busy window test does.
	NodeKey Key(BView* view) { return NodeKey{NODE_VIEW, token_of(fWindow), view, nullptr}; }

	// For nodes that must be readable: a failure is recorded, yet the test goes on with a NodeInfo
	// that may hold only its defaults. Where a read may rightly fail, call read_node itself.
	NodeInfo Read(const NodeKey& key)
	{
		NodeInfo info;
		EXPECT_TRUE(read_node(key, &info));
		return info;
	}

	BWindow* fWindow = nullptr;
	BWindow* fOther = nullptr;
	BView* fPanel = nullptr;
};

TEST_F(AccessibilityReaderTest, EachViewHasTheRoleNameAndStatesAUserSees)
{
	BButton* go = new BButton(BRect(10, 10, 80, 30), "go", "Go", new BMessage('go  '));
	BButton* stop = new BButton(BRect(90, 10, 160, 30), "stop", "Stop", new BMessage('stop'));
	BStringView* label = new BStringView(BRect(10, 40, 100, 55), "label", "Hello");
	BBox* box = new BBox(BRect(10, 60, 150, 120), "box");
	BListView* list = new BListView(BRect(160, 60, 300, 120), "list");
	BScrollBar* bar = new BScrollBar(BRect(300, 60, 314, 120), "bar", NULL, 0, 50, B_VERTICAL);
	BPopUpMenu* choices = new BPopUpMenu("choices");
	choices->AddItem(new BMenuItem("One", new BMessage('one ')));
	BMenuField* field = new BMenuField(BRect(10, 130, 200, 150), "field", "Pick:", choices);
	// Right above the list: its name. "Hello" is beside it, not above.
	BStringView* heading = new BStringView(BRect(160, 42, 300, 56), "heading", "Items:");
	// A box whose label is a view is called by what that view says.
	BBox* framed = new BBox(BRect(10, 160, 150, 230), "framed");
	for (BView* view : std::initializer_list<BView*>{go, stop, label, box, heading, list, bar, field, framed})
		fPanel->AddChild(view);
	// The two boxes take the two kinds of label, a text and a view. Only the text is read back
	// below as a NODE_BOX_LABEL child.
	box->SetLabel("Group");
	framed->SetLabel(new BStringView(BRect(0, 0, 60, 14), "framedLabel", "Framed"));
	go->SetEnabled(false);
	fWindow->SetDefaultButton(stop);
	// A list does not own its items.
	BStringItem first("first"), second("second");
	list->AddItem(&first);
	list->AddItem(&second);
	list->Select(1);
	bar->SetValue(20);
	Show(fWindow);

	// Bits in present must all be set and bits in absent must all be clear; a zero mask asks
	// nothing, since states & 0 equals 0.
	struct Case {
		BView* view;
		AtkRole role;
		const char* name;
		guint64 present;
		guint64 absent;
	};
	// The two states are checked as a pair: the disabled button must have lost both, and most of
	// the other views must have both.
	const guint64 enabled = bit(ATK_STATE_ENABLED) | bit(ATK_STATE_SENSITIVE);
	for (const Case& expected : {
			 Case{go, ATK_ROLE_PUSH_BUTTON, "Go", 0, enabled},
			 Case{stop, ATK_ROLE_PUSH_BUTTON, "Stop", enabled | bit(ATK_STATE_DEFAULT), 0},
			 Case{label, ATK_ROLE_LABEL, "Hello", enabled | bit(ATK_STATE_SHOWING), 0},
			 Case{box, ATK_ROLE_PANEL, "Group", enabled, 0},
			 Case{framed, ATK_ROLE_PANEL, "Framed", enabled, 0},
			 Case{list, ATK_ROLE_LIST, "Items:", enabled, bit(ATK_STATE_MULTISELECTABLE)},
			 Case{bar, ATK_ROLE_SCROLL_BAR, "", bit(ATK_STATE_VERTICAL), 0},
			 Case{field, ATK_ROLE_COMBO_BOX, "Pick:", enabled, 0},
		 }) {
		NodeInfo info = Read(Key(expected.view));
		SCOPED_TRACE(expected.name);
		EXPECT_EQ(info.role, expected.role);
		EXPECT_EQ(info.name, expected.name);
		// Compared with the mask itself, not with zero, so that every bit is required: for Stop,
		// ENABLED, SENSITIVE and DEFAULT together. A test for nonzero would pass with one of the
		// three.
		EXPECT_EQ(info.states & expected.present, expected.present);
		EXPECT_EQ(info.states & expected.absent, 0u);
		EXPECT_TRUE(info.parent == Key(fPanel));
	}
	EXPECT_TRUE(Read(Key(go)).clickable);
	// The window's thread is running by now, so the button's place is taken under the lock, which
	// is given back before the reader is asked.
	ASSERT_TRUE(fWindow->Lock());
	BRect onScreen = go->ConvertToScreen(go->Bounds());
	fWindow->Unlock();
	EXPECT_EQ(Read(Key(go)).screen, onScreen);

	// The list's items, the second selected.
	NodeInfo items = Read(Key(list));
	// An assertion, because children[1] is indexed below and a shorter list would be read past its
	// end.
	ASSERT_EQ(items.children.size(), 2u);
	// Selection is told as indices into children, so Select(1) above reads as the single entry 1.
	EXPECT_EQ(items.selected, std::vector<int32>{1});
	NodeInfo selected = Read(items.children[1]);
	EXPECT_EQ(selected.role, ATK_ROLE_LIST_ITEM);
	EXPECT_EQ(selected.name, "second");
	EXPECT_NE(selected.states & bit(ATK_STATE_SELECTED), 0u);
	EXPECT_EQ(Read(items.children[0]).states & bit(ATK_STATE_SELECTED), 0u);

	// The box's label is a label of its own, its first child.
	NodeInfo group = Read(Key(box));
	ASSERT_EQ(group.children.size(), 1u);
	EXPECT_EQ(group.children[0].kind, NODE_BOX_LABEL);
	NodeInfo boxLabel = Read(group.children[0]);
	EXPECT_EQ(boxLabel.role, ATK_ROLE_LABEL);
	EXPECT_EQ(boxLabel.name, "Group");
	EXPECT_NE(boxLabel.states & bit(ATK_STATE_SHOWING), 0u);
	EXPECT_TRUE(boxLabel.parent == Key(box));
	EXPECT_TRUE(boxLabel.screen.IsValid());
	ASSERT_TRUE(fWindow->Lock());
	// SetLabel takes a text or a view, so a bare nullptr would be ambiguous; the cast picks the
	// text form, and a null text takes the label away.
	box->SetLabel(static_cast<const char*>(nullptr));
	fWindow->Unlock();
	// The key comes from the read made before the label was removed: a key kept by a client must
	// fail once its node is gone, though the box itself is still there.
	NodeInfo none;
	EXPECT_FALSE(read_node(group.children[0], &none)) << "the label went with the box's text";
	EXPECT_TRUE(Read(Key(box)).children.empty());

	// The scroll bar's value and range.
	NodeInfo value = Read(Key(bar));
	EXPECT_EQ(value.value, 20);
	EXPECT_EQ(value.minimum, 0);
	EXPECT_EQ(value.maximum, 50);

	// The frame: its title, the panel below it, the application above.
	NodeInfo frame = Read(NodeKey{NODE_WINDOW, token_of(fWindow), nullptr, nullptr});
	EXPECT_EQ(frame.role, ATK_ROLE_FRAME);
	EXPECT_EQ(frame.name, "Reader");
	ASSERT_EQ(frame.children.size(), 1u);
	EXPECT_TRUE(frame.children[0] == Key(fPanel));
	EXPECT_EQ(frame.parent.kind, NODE_APPLICATION);
	ASSERT_TRUE(fWindow->Lock());
	// The two items are locals that die when this test returns, while the list lives until
	// TearDown quits the window. It must let go of them first, under the lock because the window
	// is running.
	list->MakeEmpty();
	fWindow->Unlock();
}

TEST_F(AccessibilityReaderTest, AMenuBarShowsItsMenusAndItemsWithShortcutsAndMarks)
{
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 319, 19), "bar");
	BMenu* file = new BMenu("File");
	BMenuItem* open = new BMenuItem("Open", new BMessage('open'), 'O');
	BMenuItem* wrap = new BMenuItem("Wrap", new BMessage('wrap'));
	BMenuItem* close = new BMenuItem("Close", new BMessage('clos'));
	file->AddItem(open);
	file->AddSeparatorItem();
	file->AddItem(wrap);
	file->AddItem(close);
	wrap->SetMarked(true);
	close->SetEnabled(false);
	bar->AddItem(file);
	fPanel->AddChild(bar);
	Show(fWindow);

	NodeInfo menus = Read(Key(bar));
	EXPECT_EQ(menus.role, ATK_ROLE_MENU_BAR);
	// The bar has one child, the File menu itself; the menu's items are one level further down.
	ASSERT_EQ(menus.children.size(), 1u);
	NodeInfo menu = Read(menus.children[0]);
	EXPECT_EQ(menu.role, ATK_ROLE_MENU);
	EXPECT_EQ(menu.name, "File");
	// The separator counts as a child, so the indices are Open 0, separator 1, Wrap 2 and Close 3.
	ASSERT_EQ(menu.children.size(), 4u);
	EXPECT_TRUE(menu.parent == Key(bar));

	NodeInfo first = Read(menu.children[0]);
	EXPECT_EQ(first.role, ATK_ROLE_MENU_ITEM);
	EXPECT_EQ(first.name, "Open");
	EXPECT_TRUE(first.clickable);
	// The shortcut was given as a capital 'O' but reads in lower case after its modifier.
	EXPECT_EQ(first.keybinding, "<Control>o");
	EXPECT_TRUE(first.parent == menus.children[0]);
	EXPECT_EQ(Read(menu.children[1]).role, ATK_ROLE_SEPARATOR);
	EXPECT_NE(Read(menu.children[2]).states & bit(ATK_STATE_CHECKED), 0u);
	EXPECT_EQ(Read(menu.children[3]).states & bit(ATK_STATE_ENABLED), 0u);
}

TEST_F(AccessibilityReaderTest, AnOpenPopUpMenuReadsAsAMenuOfItsItems)
{
	BPopUpMenu* menu = new BPopUpMenu("Targets");
	menu->AddItem(new BMenuItem("Container", new BMessage('cont')));
	menu->AddItem(new BMenuItem("Desk Bar", new BMessage('desk')));
	BMenuItem* chosen = nullptr;
	// Go returns only when the menu is done with, so it gets a thread of its own while this one
	// reads the open menu. With false the chosen item is returned without sending its message;
	// with true the menu stays open though no button is held.
	std::thread go([&] { chosen = menu->Go(BPoint(300, 300), false, true); });
	// The pop-up's thread builds its window; it is found as a screen
	// reader finds it, among the application's windows.
	NodeKey key;
	test::WaitFor(
		[&] {
			// A default NodeKey stands for the application, whose children are the keys of its
			// windows.
			NodeInfo application = Read(NodeKey{});
			for (const NodeKey& window : application.children) {
				NodeInfo info;
				// Plain read_node, since a window that cannot be read at this moment is no
				// failure: the next round tries again.
				if (read_node(window, &info) && info.role == ATK_ROLE_MENU)
					key = window;
			}
			return key.kind == NODE_WINDOW;
		},
		3000000);
	BLooper* looper = nullptr;
	std::shared_ptr<LooperControl> control = LooperList::Default().Find(key.window, &looper);
	BWindow* open = dynamic_cast<BWindow*>(looper);
	if (key.kind != NODE_WINDOW || open == nullptr) {
		go.detach();
		FAIL() << "the pop-up menu did not open";
	}
	NodeInfo popup = Read(key);
	EXPECT_EQ(popup.role, ATK_ROLE_MENU);
	EXPECT_EQ(popup.name, "Targets");
	EXPECT_EQ(popup.parent.kind, NODE_APPLICATION);
	ASSERT_EQ(popup.children.size(), 2u);
	NodeInfo item = Read(popup.children[1]);
	EXPECT_EQ(item.role, ATK_ROLE_MENU_ITEM);
	EXPECT_EQ(item.name, "Desk Bar");
	EXPECT_TRUE(item.parent == key);

	ASSERT_TRUE(open->Lock());
	// The item's frame is read under the lock of the menu's window, and its middle is used as a
	// point in that window: a frame from 20 to 40 gives 30.
	BRect frame = menu->ItemAt(1)->Frame();
	open->Unlock();
	BPoint where((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
	// There is no press: the move brings the pointer onto the second item and the release picks
	// it, which lets Go return.
	ASSERT_EQ(WindowAccess::InjectMouseMoved(open, where), B_OK);
	ASSERT_EQ(WindowAccess::InjectMouseUp(open, where), B_OK);
	go.join();
	// Written by the other thread without a lock, chosen may be read only after the join.
	EXPECT_EQ(chosen, menu->ItemAt(1));
	// The menu goes back to its item once its window is gone.
	control.reset();
	// The menu may be deleted only when its window has left the list, so this wait must stay
	// before the delete.
	test::WaitFor([&] { return LooperList::Default().Find(key.window, &looper) == nullptr; }, 3000000);
	delete menu;
}

// What the interface kit tells the bridge: windows coming and going, a
// menu field's label.
std::vector<std::pair<BWindow*, bool>> sShown;
std::vector<std::pair<BWindow*, BView*>> sNamed;
// Guards sShown and sNamed, as the hooks may be called on a window's thread while the test runs on
// another.
std::mutex sHeardLock;

TEST_F(AccessibilityReaderTest, WindowsComingAndGoingAndAMenuFieldsLabelAreTold)
{
	// The windows' threads may still read the table after it is taken away.
	static AccessibilityHooks hooks = {};
	// This table replaces the fixture's whole table, so it has to forget views as well, or the
	// reader would not hear of those that go meanwhile.
	hooks.forgetView = [](BView* view) { forget_live_view(view); };
	hooks.windowShown = [](BWindow* window, bool shown) {
		std::lock_guard<std::mutex> guard(sHeardLock);
		sShown.emplace_back(window, shown);
	};
	hooks.nameChanged = [](BWindow* window, BView* view) {
		std::lock_guard<std::mutex> guard(sHeardLock);
		sNamed.emplace_back(window, view);
	};
	set_accessibility_hooks(&hooks);
	BPopUpMenu* choices = new BPopUpMenu("choices");
	BMenuField* field = new BMenuField(BRect(10, 130, 200, 150), "field", "Pick:", choices);
	fPanel->AddChild(field);
	Show(fWindow);
	// Kept for comparing addresses only; the window is deleted by the time the checks use it.
	BWindow* window = fWindow;
	ASSERT_TRUE(fWindow->Lock());
	field->SetLabel("Target:");
	fWindow->Hide();
	fWindow->Show();
	fWindow->Quit();
	// Keeps TearDown from locking a deleted window.
	fWindow = nullptr;
	set_accessibility_hooks(&sReaderHooks);
	std::lock_guard<std::mutex> guard(sHeardLock);
	// Exactly one entry: the hooks were already set when the field was made with "Pick:", so
	// making it tells nothing and only SetLabel does.
	EXPECT_EQ(sNamed, (std::vector<std::pair<BWindow*, BView*>>{{window, field}}));
	// Show, Hide, Show and Quit, in that order, give true, false, true, false.
	ASSERT_EQ(sShown.size(), 4u);
	EXPECT_EQ(sShown[0].first, window);
	EXPECT_EQ(sShown[0].second, true);
	EXPECT_EQ(sShown[1].second, false);
	EXPECT_EQ(sShown[2].second, true);
	EXPECT_EQ(sShown[3].second, false) << "a window that quits goes";
}

// An alert without a title of its own is titled with the program's name,
// and says what it says as its description.
TEST_F(AccessibilityReaderTest, AnAlertIsCalledByItsProgramAndDescribedByWhatItSays)
{
	BAlert* alert = new BAlert("", "Really go?", "Cancel", "Go");
	alert->Show();
	ASSERT_TRUE(alert->Lock());
	alert->Unlock();
	NodeInfo frame = Read(NodeKey{NODE_WINDOW, token_of(alert), nullptr, nullptr});
	EXPECT_EQ(frame.role, ATK_ROLE_ALERT);
	EXPECT_EQ(frame.name, "AccessibilityReaderTest");
	EXPECT_EQ(frame.description, "Really go?");
	if (alert->Lock())
		alert->Quit();
}

TEST_F(AccessibilityReaderTest, ABusyWindowDelaysOnlyItsOwnAnswers)
{
	fOther = new BWindow(BRect(500, 100, 600, 200), "Other", B_TITLED_WINDOW, 0);
	BView* otherPanel = new BView(fOther->Bounds(), "other", B_FOLLOW_ALL, B_WILL_DRAW);
	fOther->AddChild(otherPanel);
	Show(fWindow);
	Show(fOther);

	// The window is busy for a second.
	std::atomic<bool> locked{false};
	std::thread busy([&] {
		if (fWindow->Lock()) {
			// Set only once the lock is held, so the reads below cannot begin before the window is
			// really busy.
			locked = true;
			snooze(1000000);
			fWindow->Unlock();
		}
	});
	test::WaitFor([&] { return locked.load(); }, 10000000, 1000);

	NodeInfo info;
	bigtime_t start = system_time();
	EXPECT_FALSE(read_node(Key(fPanel), &info)) << "read while the window was busy";
	bigtime_t waited = system_time() - start;
	// The lower bound, with a tenth allowed for timing, shows that the read did wait for the lock.
	// The upper one lies below the second the lock is held, so a read that waited for its release
	// would fail.
	EXPECT_GE(waited, kReadTimeout * 9 / 10);
	EXPECT_LT(waited, 900000) << "waited for the busy window";

	start = system_time();
	EXPECT_TRUE(read_node(NodeKey{NODE_VIEW, token_of(fOther), otherPanel, nullptr}, &info));
	// The busy thread is joined only after this, so the other window has to answer without waiting
	// out a timeout.
	EXPECT_LT(system_time() - start, kReadTimeout) << "another window waited for the busy one";
	busy.join();
	// Free again, it is only tried, and its own thread may hold it a moment
	// for what waited meanwhile: it answers at a later try.
	EXPECT_TRUE(test::WaitFor([&] { return read_node(Key(fPanel), &info); }, 2000000));
}

TEST_F(AccessibilityReaderTest, AViewOrItemThatIsGoneIsNotRead)
{
	BStringView* label = new BStringView(BRect(10, 40, 100, 55), "label", "Gone soon");
	BListView* list = new BListView(BRect(160, 60, 300, 120), "list");
	BStringItem* item = new BStringItem("leaving");
	fPanel->AddChild(label);
	fPanel->AddChild(list);
	list->AddItem(item);
	Show(fWindow);
	NodeKey labelKey = Key(label);
	NodeKey itemKey = NodeKey{NODE_LIST_ITEM, token_of(fWindow), list, item};
	NodeInfo info;
	// Both keys must work first, or their failing below would prove nothing about removal.
	ASSERT_TRUE(read_node(labelKey, &info));
	ASSERT_TRUE(read_node(itemKey, &info));

	ASSERT_TRUE(fWindow->Lock());
	// A view has to leave its parent before it is deleted. From here on labelKey and itemKey hold
	// addresses of deleted objects, which the reader must refuse.
	label->RemoveSelf();
	delete label;
	// The cast picks the overload taking an index, since a plain 0 could also be a null item
	// pointer. It returns the item, which the caller then owns.
	delete list->RemoveItem(int32(0));
	fWindow->Unlock();
	EXPECT_FALSE(read_node(labelKey, &info));
	EXPECT_FALSE(read_node(itemKey, &info));
	NodeInfo panel = Read(Key(fPanel));
	EXPECT_EQ(panel.children.size(), 1u);
}

// Before, only adding and removing one item told the bridge: a list
// emptied, sorted or rearranged kept its old children for a screen reader.
TEST_F(AccessibilityReaderTest, EveryChangeOfAListsItemsIsTold)
{
	// Statics, so that the hook can reach them without capturing anything.
	static std::atomic<int32> sTold;
	static BListView* sList;
	sTold = 0;
	sReaderHooks.itemsChanged = [](BListView* changed) {
		// Other lists are ignored, so only changes to the list under test are counted.
		if (changed == sList)
			sTold++;
	};
	BListView* list = new BListView(BRect(160, 60, 300, 120), "list");
	sList = list;
	fPanel->AddChild(list);
	Show(fWindow);

	// Joins the names as the reader gives them, each followed by a space, so an empty list gives
	// an empty string. It is called with the window unlocked.
	auto names = [&] {
		std::string read;
		for (const NodeKey& child : Read(Key(list)).children)
			read += Read(child).name + " ";
		return read;
	};
	struct Case {
		const char* change;
		std::function<bool()> make;
		const char* reads;
	};
	// The order matters, as each change starts from what the one before left. From "c b a d",
	// swapping 0 and 2 gives "a b c d", and moving 0 to 3 gives "b c d a".
	std::vector<Case> cases = {
		{"SwapItems", [&] { return list->SwapItems(0, 2); }, "a b c d "},
		{"MoveItem", [&] { return list->MoveItem(0, 3); }, "b c d a "},
		{"SortItems",
			[&] {
				// As with qsort, the comparison gets pointers to the list's slots, so each
				// argument is a pointer to an item pointer.
				list->SortItems([](const void* a, const void* b) {
					return strcmp(
						(*static_cast<BStringItem* const*>(a))->Text(), (*static_cast<BStringItem* const*>(b))->Text());
				});
				return true;
			},
			"a b c d "},
		{"ReplaceItem",
			[&] {
				// The list does not own its items, so the old one is fetched before it is replaced
				// and deleted only when the list no longer holds it.
				BListItem* old = list->ItemAt(1);
				bool replaced = list->ReplaceItem(1, new BStringItem("e"));
				delete old;
				return replaced;
			},
			"a e c d "},
		{"RemoveItems",
			[&] {
				BListItem* first = list->ItemAt(1);
				BListItem* second = list->ItemAt(2);
				bool removed = list->RemoveItems(1, 2);
				delete first;
				delete second;
				return removed;
			},
			"a d "},
		{"MakeEmpty",
			[&] {
				std::vector<BListItem*> items;
				// The pointers are gathered first, because after MakeEmpty the list can no longer
				// name the items to delete.
				for (int32 i = 0; i < list->CountItems(); i++)
					items.push_back(list->ItemAt(i));
				list->MakeEmpty();
				for (BListItem* item : items)
					delete item;
				return true;
			},
			""},
	};
	ASSERT_TRUE(fWindow->Lock());
	for (const char* text : {"c", "b", "a", "d"})
		list->AddItem(new BStringItem(text));
	fWindow->Unlock();
	for (const Case& entry : cases) {
		ASSERT_TRUE(fWindow->Lock());
		// Counted anew for every change, and only required to grow, since one change may tell more
		// than once.
		int32 before = sTold;
		EXPECT_TRUE(entry.make()) << entry.change;
		EXPECT_GT(sTold, before) << entry.change << " told nothing";
		fWindow->Unlock();
		EXPECT_EQ(names(), entry.reads) << entry.change;
	}
	// The table outlives this test, so the hook is taken out before TearDown destroys the list.
	sReaderHooks.itemsChanged = nullptr;
	sList = nullptr;
}

} // namespace
