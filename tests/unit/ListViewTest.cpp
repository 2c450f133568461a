/*
 * Drives a BListView inside an offscreen window, both by direct calls and by injected keys, clicks
 * and scripting messages. The list sends its selection and invocation messages to a recorder that
 * lives in the same window, so they are handled in the window's thread. A test starts with the
 * window locked, calls Settle() to let pending messages through, and then examines what the
 * recorder took in. The list does not own its items: the fixture or the test deletes them, and has
 * to take them out of the list first.
 */
#include <ListItem.h>
#include <ListView.h>
#include <Message.h>
#include <Messenger.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <View.h>
#include <Window.h>

#include "interface/WindowPrivate.h"

#include <gtest/gtest.h>

#include <climits>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using BPrivate::WindowAccess;

namespace {

constexpr bigtime_t kTimeout = 5000000;
constexpr uint32 kSelected = 'rsel';
constexpr uint32 kInvoked = 'rinv';

// Collects the list's messages in the window's thread for the test's thread to read; the mutex
// covers the vector they share.
class Recorder : public BHandler {
public:
	Recorder() : BHandler("recorder") {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		// Stores a copy, because the window deletes the message once it has been handled.
		fMessages.push_back(*message);
		fCondition.notify_all();
	}

	size_t Count()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages.size();
	}

	// Gives an empty message when nothing was recorded.
	BMessage Last()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages.empty() ? BMessage() : fMessages.back();
	}

	// Hands over the messages and leaves the recorder empty, so the next check sees only what
	// arrived after this call.
	std::vector<BMessage> Take()
	{
		std::lock_guard<std::mutex> guard(fLock);
		std::vector<BMessage> taken;
		taken.swap(fMessages);
		return taken;
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	std::vector<BMessage> fMessages;
};

// An item that counts how often it is drawn.
class CountingItem : public BStringItem {
public:
	CountingItem(const char* text, int* draws) : BStringItem(text), fDraws(draws) {}
	void DrawItem(BView* owner, BRect frame, bool complete) override
	{
		(*fDraws)++;
		BStringItem::DrawItem(owner, frame, complete);
	}

private:
	// The counter belongs to the test and has to outlive the item's last drawing.
	int* fDraws;
};

// The list lives in a running offscreen window; the test holds the
// window's lock while it talks to the list directly.
class ListViewTest : public testing::Test {
protected:
	static void SetUpTestSuite() { BPrivate::SetDisplayBackend("offscreen"); }

	// Leaves the window locked for the test body, which may therefore call the list directly.
	void SetUp() override
	{
		fWindow = new BWindow(BRect(100, 100, 399, 299), "Lists", B_TITLED_WINDOW, 0);
		fRecorder = new Recorder;
		// The recorder joins the window before it becomes the list's target, since a handler
		// without a looper is refused as a target.
		fWindow->AddHandler(fRecorder);
		fList = new BListView(BRect(10, 10, 209, 109), "ReplicantList");
		fList->SetSelectionMessage(new BMessage(kSelected));
		fList->SetInvocationMessage(new BMessage(kInvoked));
		fList->SetTarget(fRecorder);
		fWindow->AddChild(fList);
		// Each item's text is its starting index, so a text read back tells which item it is.
		for (int i = 0; i < 5; i++) {
			fItems[i] = new BStringItem(std::to_string(i).c_str());
			fList->AddItem(fItems[i]);
		}
		fWindow->Show();
		Settle();
		ASSERT_TRUE(fWindow->Lock());
	}

	void TearDown() override
	{
		// A test may end with the lock held or given back, for example after a failed assertion,
		// so both cases are brought to the same state first.
		if (fWindow->IsLocked())
			fWindow->Unlock();
		if (fWindow->Lock()) {
			// Takes the items out before the window goes and the list with it; they are deleted
			// below by the fixture, their owner.
			fList->MakeEmpty();
			fWindow->Quit();
		}
		for (BStringItem* item : fItems)
			delete item;
		delete fRecorder;
	}

	// Lets the window handle what was posted, with the lock given back.
	void Settle()
	{
		bool locked = fWindow->IsLocked();
		if (locked)
			fWindow->Unlock();
		// Handling one message can post another to the same window, such as the list's selection
		// message to the recorder. The second round waits for those.
		ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
		ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
		// Restores the lock as it was found, so the helper works in both states.
		if (locked) {
			ASSERT_TRUE(fWindow->Lock());
		}
	}

	// Reads the "index" entries in order until one is missing. A message without the field gives
	// an empty vector, which differs from the {-1} sent when nothing is selected.
	std::vector<int32> Indexes(const BMessage& message)
	{
		std::vector<int32> indexes;
		int32 index;
		for (int32 i = 0; message.FindInt32("index", i, &index) == B_OK; i++)
			indexes.push_back(index);
		return indexes;
	}

	BWindow* fWindow;
	Recorder* fRecorder;
	BListView* fList;
	BStringItem* fItems[5];
};

TEST_F(ListViewTest, AddsAndRemovesItemsInPlace)
{
	EXPECT_EQ(fList->CountItems(), 5);
	EXPECT_FALSE(fList->IsEmpty());
	EXPECT_EQ(fList->FirstItem(), fItems[0]);
	EXPECT_EQ(fList->LastItem(), fItems[4]);
	EXPECT_EQ(fList->IndexOf(fItems[3]), 3);
	EXPECT_TRUE(fList->HasItem(fItems[2]));

	BStringItem extra("extra");
	// With five items, valid places run from 0 to 5; 7 and -1 are refused and leave the list as it
	// was.
	EXPECT_FALSE(fList->AddItem(&extra, 7));
	EXPECT_FALSE(fList->AddItem(&extra, -1));
	EXPECT_FALSE(fList->AddItem(NULL));
	EXPECT_FALSE(fList->AddItem(fItems[0])) << "an item is in a list once";
	ASSERT_TRUE(fList->AddItem(&extra, 1));
	EXPECT_EQ(fList->ItemAt(1), &extra);
	EXPECT_EQ(fList->ItemAt(2), fItems[1]);
	EXPECT_EQ(fList->ItemAt(6), nullptr);
	EXPECT_EQ(fList->ItemAt(-1), nullptr);

	// Items stack without gaps, and a point finds its item.
	for (int32 i = 1; i < fList->CountItems(); i++)
		EXPECT_EQ(fList->ItemFrame(i).top, fList->ItemFrame(i - 1).bottom + 1);
	BRect second = fList->ItemFrame(1);
	// A frame's Height() is bottom minus top, one less than the rows it covers: an item 12 high
	// has a frame from 0 to 11.
	EXPECT_EQ(second.Height() + 1, extra.Height());
	EXPECT_EQ(fList->IndexOf(BPoint(5, second.top + 2)), 1);
	EXPECT_EQ(fList->IndexOf(BPoint(5, fList->ItemFrame(5).bottom + 1)), -1);

	// This item lives on the stack, so it has to leave the list before the test returns.
	EXPECT_EQ(fList->RemoveItem(1), &extra);
	EXPECT_FALSE(fList->RemoveItem(&extra));
	EXPECT_EQ(fList->RemoveItem(99), nullptr);
	// Asks for ten items from index 3 when only two are left; the count is cut to what is there
	// and the call still succeeds.
	EXPECT_TRUE(fList->RemoveItems(3, 10));
	EXPECT_EQ(fList->CountItems(), 3);
	EXPECT_TRUE(fList->AddItem(fItems[3]));
	EXPECT_TRUE(fList->AddItem(fItems[4]));
	EXPECT_EQ(fRecorder->Count(), 0u) << "nothing was selected: no selection message";
}

TEST_F(ListViewTest, SelectionSendsItsMessageWithTheIndex)
{
	EXPECT_LT(fList->CurrentSelection(), 0);
	fList->Select(2);
	EXPECT_EQ(fList->CurrentSelection(), 2);
	EXPECT_TRUE(fItems[2]->IsSelected());
	fList->Select(2);
	fList->Select(4);
	EXPECT_FALSE(fItems[2]->IsSelected()) << "a single-selection list keeps one";
	// There is no item 42, so the selection stays at 4 and nothing is sent. Of the four calls,
	// only the first Select(2) and Select(4) send a message.
	fList->Select(42);
	Settle();
	std::vector<BMessage> sent = fRecorder->Take();
	ASSERT_EQ(sent.size(), 2u) << "selecting what is selected sends nothing";
	EXPECT_EQ(sent[0].what, kSelected);
	EXPECT_EQ(Indexes(sent[0]), std::vector<int32>{2});
	EXPECT_EQ(Indexes(sent[1]), std::vector<int32>{4});
	void* source = NULL;
	EXPECT_EQ(sent[1].FindPointer("source", &source), B_OK);
	EXPECT_EQ(source, fList);

	// Removing the selected item deselects it and says so.
	EXPECT_EQ(fList->RemoveItem(4), fItems[4]);
	EXPECT_FALSE(fItems[4]->IsSelected());
	EXPECT_LT(fList->CurrentSelection(), 0);
	Settle();
	sent = fRecorder->Take();
	ASSERT_EQ(sent.size(), 1u);
	// An index of -1 says that the selection is now empty.
	EXPECT_EQ(Indexes(sent[0]), std::vector<int32>{-1});
	// Removing an item above the selection keeps it selected.
	fList->AddItem(fItems[4]);
	fList->Select(3);
	// Items below the removed one move up: the selected item goes from index 3 to 2 without a
	// message.
	fList->RemoveItem(0);
	EXPECT_EQ(fList->CurrentSelection(), 2);
	fList->AddItem(fItems[0], 0);
	fList->DeselectAll();
	Settle();
	// One message from Select(3) and one from DeselectAll(); removing and inserting above the
	// selection added none.
	EXPECT_EQ(fRecorder->Take().size(), 2u);
}

// A list answers for its items and its selection by scripting; setting the
// selection selects as a click does, with its message.
TEST_F(ListViewTest, AnswersForItsItemsAndSelection)
{
	// The window's thread answers the requests. If the test kept the lock while waiting for a
	// reply, that thread could not get to them.
	fWindow->Unlock();
	BMessenger window(fWindow);
	// Sends one scripting request and returns the reply. INT32_MIN as data means no "data" field,
	// and a negative index means a plain specifier for the property.
	auto request = [&](uint32 what, const char* property, int32 index, int32 data) {
		BMessage message(what);
		if (data != INT32_MIN)
			message.AddInt32("data", data);
		if (index >= 0)
			message.AddSpecifier(property, index);
		else
			message.AddSpecifier(property);
		// Specifiers are resolved from the last one added, so the window first finds the view by
		// name and the list then handles the property.
		message.AddSpecifier("View", "ReplicantList");
		BMessage reply;
		EXPECT_EQ(window.SendMessage(&message, &reply, kTimeout, kTimeout), B_OK);
		return reply;
	};
	EXPECT_EQ(request(B_COUNT_PROPERTIES, "Item", -1, INT32_MIN).GetInt32("result", -1), 5);
	EXPECT_STREQ(request(B_GET_PROPERTY, "Item", 3, INT32_MIN).GetString("result", ""), "3");
	EXPECT_EQ(request(B_GET_PROPERTY, "Item", 9, INT32_MIN).GetInt32("error", B_OK), B_BAD_INDEX);
	EXPECT_FALSE(request(B_GET_PROPERTY, "Selection", -1, INT32_MIN).HasInt32("result"));

	EXPECT_EQ(request(B_SET_PROPERTY, "Selection", -1, 2).GetInt32("error", -1), B_OK);
	EXPECT_EQ(request(B_GET_PROPERTY, "Selection", -1, INT32_MIN).GetInt32("result", -1), 2);
	EXPECT_EQ(request(B_SET_PROPERTY, "Selection", -1, 7).GetInt32("error", B_OK), B_BAD_INDEX);
	EXPECT_EQ(request(B_SET_PROPERTY, "Selection", -1, -1).GetInt32("error", -1), B_OK);
	EXPECT_FALSE(request(B_GET_PROPERTY, "Selection", -1, INT32_MIN).HasInt32("result"));
	Settle();
	std::vector<BMessage> sent = fRecorder->Take();
	// Setting 2 and then -1 sends a message each; the refused index 7 sends none.
	ASSERT_EQ(sent.size(), 2u);
	EXPECT_EQ(Indexes(sent[0]), std::vector<int32>{2});
	EXPECT_EQ(Indexes(sent[1]), std::vector<int32>{-1});
	ASSERT_TRUE(fWindow->Lock());
}

TEST_F(ListViewTest, MultipleSelectionExtends)
{
	fList->SetListType(B_MULTIPLE_SELECTION_LIST);
	fList->Select(1);
	fList->Select(3, true);
	// CurrentSelection(n) gives the nth selected index in ascending order, and a negative number
	// past the last one.
	EXPECT_EQ(fList->CurrentSelection(0), 1);
	EXPECT_EQ(fList->CurrentSelection(1), 3);
	EXPECT_LT(fList->CurrentSelection(2), 0);
	// Extends {1, 3} by the range 0 to 2, giving {0, 1, 2, 3}. Deselect(0) then leaves {1, 2, 3},
	// and DeselectExcept(2, 3) leaves {2, 3}.
	fList->Select(0, 2, true);
	EXPECT_EQ(fList->CurrentSelection(3), 3);
	fList->Deselect(0);
	fList->DeselectExcept(2, 3);
	EXPECT_EQ(fList->CurrentSelection(0), 2);
	Settle();
	EXPECT_EQ(Indexes(fRecorder->Last()), (std::vector<int32>{2, 3}));
	// Back to a single selection keeps the first.
	fList->SetListType(B_SINGLE_SELECTION_LIST);
	EXPECT_EQ(fList->CurrentSelection(0), 2);
	EXPECT_LT(fList->CurrentSelection(1), 0);
}

TEST_F(ListViewTest, MakeEmptyLeavesTheItemsToTheirOwner)
{
	fList->Select(1);
	Settle();
	fRecorder->Take();
	fList->MakeEmpty();
	EXPECT_TRUE(fList->IsEmpty());
	EXPECT_EQ(fList->CurrentSelection(), -1);
	// Still alive and usable, and no longer selected.
	EXPECT_STREQ(fItems[1]->Text(), "1");
	EXPECT_FALSE(fItems[1]->IsSelected());
	Settle();
	// Emptying the list ended the selection of item 1, which is reported once.
	EXPECT_EQ(fRecorder->Take().size(), 1u);
	for (BStringItem* item : fItems)
		EXPECT_TRUE(fList->AddItem(item));
}

// Records each text it is shown and ends the walk at "2" by returning true.
bool StopAtTwo(BListItem* item, void* data)
{
	auto* seen = static_cast<std::vector<std::string>*>(data);
	seen->push_back(static_cast<BStringItem*>(item)->Text());
	return seen->back() == "2";
}

// A global because this form of callback is given no data pointer; it has to be reset before each
// walk.
int sCount = 0;
bool CountAll(BListItem*)
{
	sCount++;
	return false;
}

TEST_F(ListViewTest, DoForEachStopsOnTrue)
{
	std::vector<std::string> seen;
	fList->DoForEach(StopAtTwo, &seen);
	EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2"}));
	sCount = 0;
	fList->DoForEach(CountAll);
	EXPECT_EQ(sCount, 5);
}

TEST_F(ListViewTest, KeyboardAndMouseSelectAndInvoke)
{
	fList->MakeFocus(true);
	fWindow->Unlock();
	struct Step {
		const char* key;
		int32 selection;
	} steps[] = {
		{"\x1f", 0}, // down with no selection: the first
		{"\x1f", 1}, {"\x1f", 2}, {"\x1e", 1}, // up
		{"\x04", 4}, // end
		{"\x1f", 4}, // stays at the last
		{"\x01", 0}, // home
	};
	for (const Step& step : steps) {
		WindowAccess::InjectKeyDown(fWindow, step.key);
		Settle();
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_EQ(fList->CurrentSelection(), step.selection) << "after key " << int(step.key[0]);
		fWindow->Unlock();
	}
	// Drops the selection messages the keys caused, so that only the invocation is left to count.
	fRecorder->Take();
	WindowAccess::InjectKeyDown(fWindow, "\n");
	Settle();
	std::vector<BMessage> invoked = fRecorder->Take();
	ASSERT_EQ(invoked.size(), 1u);
	EXPECT_EQ(invoked[0].what, kInvoked);
	// The last key was home, so Enter invokes item 0.
	EXPECT_EQ(Indexes(invoked[0]), std::vector<int32>{0});

	// A click selects; a second click on the same item invokes.
	ASSERT_TRUE(fWindow->Lock());
	BRect frame = fList->ItemFrame(3);
	fWindow->Unlock();
	// Mouse positions are in window coordinates: the list starts at (10, 10) and is not scrolled,
	// so this lies 20 to the right of its edge and 2 below the top of item 3.
	BPoint where(10 + 20, 10 + frame.top + 2);
	WindowAccess::InjectMouseDown(fWindow, where, B_PRIMARY_MOUSE_BUTTON, 1);
	WindowAccess::InjectMouseUp(fWindow, where);
	Settle();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fList->CurrentSelection(), 3);
	fWindow->Unlock();
	std::vector<BMessage> sent = fRecorder->Take();
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].what, kSelected);
	// The last argument is now a click count of 2. The item is already selected, so the invocation
	// is the only message.
	WindowAccess::InjectMouseDown(fWindow, where, B_PRIMARY_MOUSE_BUTTON, 2);
	WindowAccess::InjectMouseUp(fWindow, where);
	Settle();
	sent = fRecorder->Take();
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_EQ(sent[0].what, kInvoked);
	EXPECT_EQ(Indexes(sent[0]), std::vector<int32>{3});
	ASSERT_TRUE(fWindow->Lock());
}

TEST_F(ListViewTest, DrawsOnlyTheVisibleItems)
{
	fList->MakeEmpty();
	int draws = 0;
	// Owns the items while the list merely refers to them, so the list is emptied before this
	// vector is destroyed.
	std::vector<std::unique_ptr<CountingItem>> many;
	for (int i = 0; i < 1000; i++) {
		many.push_back(std::make_unique<CountingItem>(std::to_string(i).c_str(), &draws));
		fList->AddItem(many.back().get());
	}
	BScrollView* scroll = new BScrollView("scroll", fList, B_FOLLOW_NONE, 0, false, true);
	fWindow->AddChild(scroll);
	BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
	float min, max;
	bar->GetRange(&min, &max);
	float visible = fList->Bounds().Height() + 1;
	// The bar's range ends where the last item touches the bottom of the view: with items 12 high
	// and 100 visible, 12000 - 100 = 11900.
	EXPECT_EQ(max, 1000 * many[0]->Height() - visible);
	EXPECT_NEAR(bar->Proportion(), visible / (1000 * many[0]->Height()), 1e-4);
	Settle();
	// Reset after the first drawing has settled, so only the redraw asked for by Invalidate() is
	// counted.
	draws = 0;
	fList->Invalidate();
	Settle();
	// The two extra allow for items cut off at the top and bottom edges: 100 visible at 12 each
	// gives 8 + 2 = 10.
	int perScreen = int(visible / many[0]->Height()) + 2;
	EXPECT_GT(draws, 0);
	EXPECT_LE(draws, perScreen);

	// Selecting far down and scrolling to it moves the bar with it.
	fList->Select(900);
	fList->ScrollToSelection();
	EXPECT_EQ(bar->Value(), fList->Bounds().top);
	EXPECT_TRUE(fList->ItemFrame(900).Intersects(fList->Bounds()));
	// Scrolling nearly to the end must not draw the items passed on the way, so the same limit
	// applies.
	draws = 0;
	Settle();
	EXPECT_LE(draws, perScreen);
	fList->MakeEmpty();
	// With no items there is nothing to scroll, and the bar goes back to the top.
	EXPECT_EQ(bar->Value(), 0);
}

TEST_F(ListViewTest, ArchivesItsMessagesTypeAndItems)
{
	fList->SetListType(B_MULTIPLE_SELECTION_LIST);
	fList->Select(1);
	fList->Select(3, true);
	BMessage archive;
	ASSERT_EQ(fList->Archive(&archive, true), B_OK);
	// The cast gives null if the archive makes an object of another class, and the assertion below
	// stops the test then.
	std::unique_ptr<BListView> copy(dynamic_cast<BListView*>(instantiate_object(&archive)));
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->ListType(), B_MULTIPLE_SELECTION_LIST);
	EXPECT_EQ(copy->SelectionCommand(), kSelected);
	EXPECT_EQ(copy->InvocationCommand(), kInvoked);
	ASSERT_EQ(copy->CountItems(), 5);
	EXPECT_STREQ(static_cast<BStringItem*>(copy->ItemAt(4))->Text(), "4");
	EXPECT_EQ(copy->CurrentSelection(0), 1);
	EXPECT_EQ(copy->CurrentSelection(1), 3);
	// The copy's items are its owner's to delete.
	while (!copy->IsEmpty())
		delete copy->RemoveItem(int32(0));

	// A shallow archive leaves the items out, so the list made from it is empty.
	BMessage shallow;
	ASSERT_EQ(fList->Archive(&shallow, false), B_OK);
	std::unique_ptr<BListView> empty(dynamic_cast<BListView*>(instantiate_object(&shallow)));
	ASSERT_NE(empty, nullptr);
	EXPECT_TRUE(empty->IsEmpty());
}

} // namespace

// A held key repeats: each repeat moves the selection again, and the
// selection stays in view.
TEST_F(ListViewTest, HeldKeysRepeat)
{
	fList->MakeEmpty();
	std::vector<std::unique_ptr<BStringItem>> items;
	for (int i = 0; i < 40; i++) {
		items.emplace_back(new BStringItem(("Item " + std::to_string(i)).c_str()));
		fList->AddItem(items.back().get());
	}
	fList->MakeFocus(true);
	// A page is the rows that fit, less one.
	int32 page = int32((fList->Bounds().Height() + 1) / (fList->ItemFrame(0).Height() + 1)) - 1;
	fWindow->Unlock();
	// Each key is pressed, then repeated.
	const struct {
		const char* key;
		int repeats;
		int32 selection;
	} holds[] = {
		{"\x1f", 4, 4}, // down from none: the first, then four more
		{"\x0c", 2, 4 + 3 * page}, // page down
		{"\x0b", 1, 4 + page}, // page up
		{"\x04", 3, 39}, // end, and its repeats stay there
		{"\x1e", 5, 33},
		{"\x01", 2, 0},
	};
	// Each key starts from where the last one ended, and one press with n repeats makes n + 1
	// steps. If eight rows fit, page is 7 and the selection runs 4, 25, 11, 39, 33, 0.
	for (const auto& hold : holds) {
		SCOPED_TRACE(int(hold.key[0]));
		WindowAccess::InjectKeyDown(fWindow, hold.key);
		for (int i = 0; i < hold.repeats; i++) {
			// Repeats are sent as key messages of their own, marked by "be:key_repeat", behind the
			// press that began the hold.
			BMessage repeat(B_KEY_DOWN);
			repeat.AddInt64("when", system_time());
			repeat.AddString("bytes", hold.key);
			repeat.AddInt32("be:key_repeat", 1);
			ASSERT_EQ(BMessenger(fWindow).SendMessage(&repeat), B_OK);
		}
		Settle();
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_EQ(fList->CurrentSelection(), hold.selection);
		EXPECT_TRUE(fList->Bounds().Contains(fList->ItemFrame(hold.selection)));
		fWindow->Unlock();
	}
	ASSERT_TRUE(fWindow->Lock());
	// The local items are destroyed when the test returns, before TearDown() runs, so the list has
	// to let go of them here.
	fList->MakeEmpty();
}

// Typing selects the first item that starts with what was typed, whatever
// the case: within a second each key extends the prefix, after a pause a
// new one starts. The selection message goes as for a click, and the item
// is scrolled into view.
TEST_F(ListViewTest, TypingSelectsByPrefix)
{
	fList->MakeEmpty();
	std::vector<std::unique_ptr<BStringItem>> items;
	// These take indexes 0 to 5, the twenty spares 6 to 25, and "Zebra" 26, far enough down that
	// selecting it has to scroll the list.
	for (const char* text : {"Bar clock", "Beta", "Clock", "Desk note", "Note", "note two"})
		items.emplace_back(new BStringItem(text));
	for (int i = 0; i < 20; i++)
		items.emplace_back(new BStringItem(("Spare " + std::to_string(i)).c_str()));
	items.emplace_back(new BStringItem("Zebra"));
	for (auto& item : items)
		fList->AddItem(item.get());
	fList->MakeFocus(true);
	fWindow->Unlock();
	fRecorder->Take();

	// The keys' own times: no test waits a second.
	constexpr bigtime_t kSecond = 1000000;
	bigtime_t start = system_time();
	// Each time is an offset from start. The pause is measured from the previous key, not from the
	// first: "e" comes 1.1 seconds after "n" but 0.1 after "t", so the prefix is still growing to
	// "note".
	const struct {
		const char* typed;
		bigtime_t at;
		int32 selection;
	} keys[] = {
		{"n", 0, 4}, // "Note" before "note two"
		{"O", kSecond / 2, 4},
		{"t", kSecond, 4},
		{"e", kSecond + 100000, 4},
		{" ", kSecond + 200000, 5}, // "note " only "note two" has
		{"b", 3 * kSecond, 0}, // after a pause: "b"
		{"e", 3 * kSecond + 900000, 1}, // "be"
		{"c", 5 * kSecond, 2},
		{"x", 5 * kSecond + 100000, 2}, // "cx" is nothing: the selection stays
		{"z", 7 * kSecond, 26},
	};
	// Nothing is selected at first, so the first key has to cause a message.
	int32 last = -1;
	for (const auto& key : keys) {
		SCOPED_TRACE(key.typed);
		ASSERT_EQ(WindowAccess::InjectKeyDown(fWindow, key.typed, 0, 0, start + key.at), B_OK);
		Settle();
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_EQ(fList->CurrentSelection(), key.selection);
		EXPECT_TRUE(fList->Bounds().Contains(fList->ItemFrame(key.selection)));
		fWindow->Unlock();
		std::vector<BMessage> sent = fRecorder->Take();
		// A key that leaves the selection where it was, such as "O" or the unmatched "x", must not
		// send a message.
		if (key.selection == last) {
			EXPECT_TRUE(sent.empty());
		} else {
			ASSERT_EQ(sent.size(), 1u);
			EXPECT_EQ(sent[0].what, kSelected);
			EXPECT_EQ(Indexes(sent[0]), std::vector<int32>{key.selection});
		}
		last = key.selection;
	}
	ASSERT_TRUE(fWindow->Lock());
	// As above, the items go out of scope before TearDown(), so they leave the list while the lock
	// is held.
	fList->MakeEmpty();
}
