/*
 * Drives scroll bars, a scroll view and their target in a window on the offscreen backend. The
 * bar's value and the target's bounds are checked from both sides: set through the bar, by
 * scrolling the target, and by injected mouse events. The window's own thread handles those
 * events, so the lock has to be released for them and taken again before anything is read. The
 * last tests cover the range a list gives its bar and the rebuilding of an archived scroll view.
 */
#include <ListItem.h>
#include <ListView.h>
#include <Message.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <View.h>
#include <Window.h>

#include "interface/WindowPrivate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using BPrivate::WindowAccess;

namespace {

// In microseconds; a window that does not get through its events in 5 seconds fails the test.
constexpr bigtime_t kTimeout = 5000000;

// A running offscreen window with a 200 by 100 view in a scroll view with
// both bars; the test holds the window's lock except while events run.
class ScrollBarTest : public testing::Test {
protected:
	// Chosen once for the suite, before the first window is created.
	static void SetUpTestSuite() { BPrivate::SetDisplayBackend("offscreen"); }

	void SetUp() override
	{
		fWindow = new BWindow(BRect(100, 100, 399, 299), "Scrolling", B_TITLED_WINDOW, 0);
		fTarget = new BView(BRect(0, 0, 199, 99), "target", B_FOLLOW_ALL, B_WILL_DRAW);
		fScroll = new BScrollView("scroll", fTarget, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, true, true);
		fScroll->MoveTo(10, 10);
		fWindow->AddChild(fScroll);
		fVertical = fScroll->ScrollBar(B_VERTICAL);
		fHorizontal = fScroll->ScrollBar(B_HORIZONTAL);
		fWindow->Show();
		Settle();
		// The lock is taken only after Settle, so the window's thread could finish showing the
		// window first.
		ASSERT_TRUE(fWindow->Lock());
	}

	void TearDown() override
	{
		// A failed ASSERT can leave a test with or without the lock. Releasing it if held and
		// taking it anew gives Quit the one lock it needs; Quit then destroys the window together
		// with its views.
		if (fWindow->IsLocked())
			fWindow->Unlock();
		if (fWindow->Lock())
			fWindow->Quit();
	}

	// Waits until the window has handled its events. A lock held by the caller is released
	// meanwhile, since the window's thread could not work otherwise, and is taken again
	// afterwards; a caller without the lock stays without it.
	void Settle()
	{
		bool locked = fWindow->IsLocked();
		if (locked)
			fWindow->Unlock();
		ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
		if (locked) {
			ASSERT_TRUE(fWindow->Lock());
		}
	}

	// A point of the vertical bar in window coordinates.
	BPoint OnBar(BPoint local) { return fVertical->ConvertToScreen(local) - fWindow->Frame().LeftTop(); }

	// To be called with the lock held, and returns with it held, so a test can read the bar's
	// value at once.
	void Click(BPoint where)
	{
		fWindow->Unlock();
		WindowAccess::InjectMouseDown(fWindow, where);
		WindowAccess::InjectMouseUp(fWindow, where);
		Settle();
		ASSERT_TRUE(fWindow->Lock());
	}

	BWindow* fWindow;
	BView* fTarget;
	BScrollView* fScroll;
	BScrollBar* fVertical;
	BScrollBar* fHorizontal;
};

TEST_F(ScrollBarTest, ScrollViewWrapsItsTarget)
{
	EXPECT_EQ(fTarget->Parent(), fScroll);
	EXPECT_EQ(fTarget->Frame().LeftTop(), BPoint(2, 2));
	ASSERT_NE(fVertical, nullptr);
	ASSERT_NE(fHorizontal, nullptr);
	EXPECT_STREQ(fVertical->Name(), "_VSB_");
	EXPECT_STREQ(fHorizontal->Name(), "_HSB_");
	EXPECT_EQ(fVertical->Target(), fTarget);
	EXPECT_EQ(fTarget->ScrollBar(B_VERTICAL), fVertical);
	EXPECT_EQ(fTarget->ScrollBar(B_HORIZONTAL), fHorizontal);
	EXPECT_EQ(fVertical->Orientation(), B_VERTICAL);

	// The geometry the layouts were drawn with: a list at (2,2)-(251,107)
	// in a scroll view of 269 by 125 with its bars at these frames.
	BView list(BRect(2, 2, 251, 107), "list", B_FOLLOW_ALL, 0);
	EXPECT_EQ(BScrollView::FrameFor(&list, true, true, B_FANCY_BORDER), BRect(0, 0, 269, 125));
	// The plain border widens the frame by 1 on each side, so right goes from 251 to 252. Below,
	// without a border, the vertical bar moves only the right edge, to 266, and the bottom stays
	// at 107.
	EXPECT_EQ(BScrollView::FrameFor(&list, false, false, B_PLAIN_BORDER), BRect(1, 1, 252, 108));
	EXPECT_EQ(BScrollView::FrameFor(&list, false, true, B_NO_BORDER), BRect(2, 2, 266, 107));
	// Allocated with new because the scroll view takes the target as its child and deletes it; the
	// scroll view itself can live on the stack.
	BView* target = new BView(BRect(2, 2, 251, 107), "list", B_FOLLOW_ALL, 0);
	BScrollView scroll("LibraryScroll", target, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, true, true);
	EXPECT_EQ(scroll.ScrollBar(B_VERTICAL)->Frame(), BRect(254, 1, 268, 110));
	EXPECT_EQ(scroll.ScrollBar(B_HORIZONTAL)->Frame(), BRect(1, 110, 254, 124));
}

TEST_F(ScrollBarTest, RangeProportionAndValueStayInBounds)
{
	struct Case {
		float min, max;
		float value;
		float expected;
	} cases[] = {
		{0, 300, 120, 120}, {0, 300, 500, 300}, {0, 300, -5, 0}, {0, 300, 10.4f, 10},
		{50, 40, 45, 50}, // max below min: an empty range at min
	};
	// Values outside the range stop at its nearer end, so 500 in 0..300 gives 300, and fractions
	// are rounded, so 10.4 gives 10.
	for (const Case& test : cases) {
		fVertical->SetRange(test.min, test.max);
		fVertical->SetValue(test.value);
		EXPECT_EQ(fVertical->Value(), test.expected) << test.min << ".." << test.max << " " << test.value;
	}
	float min, max;
	// The last case asked for 50..40, which is kept as 50..50.
	fVertical->GetRange(&min, &max);
	EXPECT_EQ(min, 50);
	EXPECT_EQ(max, 50);
	// Shrinking the range pulls the value, and the target, in.
	fVertical->SetRange(0, 300);
	fVertical->SetValue(250);
	EXPECT_EQ(fTarget->Bounds().top, 250);
	fVertical->SetRange(0, 100);
	EXPECT_EQ(fVertical->Value(), 100);
	EXPECT_EQ(fTarget->Bounds().top, 100);

	// Proportions are held between 0 and 1.
	fVertical->SetProportion(1.5f);
	EXPECT_EQ(fVertical->Proportion(), 1.0f);
	fVertical->SetProportion(-1);
	EXPECT_EQ(fVertical->Proportion(), 0.0f);
	fVertical->SetSteps(3, 30);
	float small, large;
	fVertical->GetSteps(&small, &large);
	EXPECT_EQ(small, 3);
	EXPECT_EQ(large, 30);
}

TEST_F(ScrollBarTest, ValueAndTargetMoveTogether)
{
	fVertical->SetRange(0, 400);
	fHorizontal->SetRange(0, 400);
	fVertical->SetValue(120);
	EXPECT_EQ(fTarget->Bounds().LeftTop(), BPoint(0, 120));
	fHorizontal->SetValue(30);
	EXPECT_EQ(fTarget->Bounds().LeftTop(), BPoint(30, 120));
	EXPECT_EQ(fTarget->Bounds().Height(), 99) << "scrolling moves the bounds, not their size";
	// The target scrolled by itself: the bars follow.
	fTarget->ScrollTo(BPoint(5, 60));
	EXPECT_EQ(fVertical->Value(), 60);
	EXPECT_EQ(fHorizontal->Value(), 5);
	fTarget->ScrollBy(0, 10);
	EXPECT_EQ(fVertical->Value(), 70);
	// Without a target the bar only keeps its value.
	fVertical->SetTarget(static_cast<BView*>(NULL));
	// Detaching works both ways: the view forgets the bar as well.
	EXPECT_EQ(fTarget->ScrollBar(B_VERTICAL), nullptr);
	fVertical->SetValue(10);
	// The bar now stands at 10, while the view stays at 70 where it was last scrolled.
	EXPECT_EQ(fTarget->Bounds().top, 70);
	fVertical->SetTarget("target");
	EXPECT_EQ(fVertical->Target(), fTarget);
}

TEST_F(ScrollBarTest, ArrowsTrackAndKnobFollowTheMouse)
{
	fVertical->SetRange(0, 400);
	fVertical->SetSteps(7, 50);
	fVertical->SetProportion(0.2f);
	BRect bar = fVertical->Bounds();
	float middle = (bar.left + bar.right) / 2;

	// 3 pixels from the end lies within the arrow button, and 20 pixels, used further down, lies
	// beyond it on the track.
	Click(OnBar(BPoint(middle, bar.bottom - 3)));
	EXPECT_EQ(fVertical->Value(), 7) << "the down arrow steps by the small step";
	Click(OnBar(BPoint(middle, bar.top + 3)));
	EXPECT_EQ(fVertical->Value(), 0);
	Click(OnBar(BPoint(middle, bar.bottom - 20)));
	EXPECT_EQ(fVertical->Value(), 50) << "the track pages by the big step";
	EXPECT_EQ(fTarget->Bounds().top, 50);

	// Dragging the knob by the length of the free track moves it from one
	// end of the range to the other.
	fVertical->SetValue(0);
	// The arrows are as long as the bar is wide. For a bar 15 wide and 104 high, the track is 104
	// - 2 * 14 = 76, the knob round(15.2) = 15 and its free way 61 pixels.
	float arrow = bar.Width() + 1;
	float track = bar.Height() + 1 - 2 * (arrow - 1);
	float knob = roundf(track * 0.2f);
	BPoint grab(middle, arrow + 3);
	fWindow->Unlock();
	WindowAccess::InjectMouseDown(fWindow, OnBar(grab));
	// Half of the free way should give half of 400. One pixel stands for several units of the
	// range, hence the tolerance of 3 below.
	WindowAccess::InjectMouseMoved(fWindow, OnBar(grab + BPoint(0, (track - knob) / 2)), B_PRIMARY_MOUSE_BUTTON);
	Settle();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_NEAR(fVertical->Value(), 200, 3);
	fWindow->Unlock();
	// The button has not been released since the press, so this continues the same drag. 500
	// pixels go far past the end, and the value has to stop at 400.
	WindowAccess::InjectMouseMoved(fWindow, OnBar(grab + BPoint(0, 500)), B_PRIMARY_MOUSE_BUTTON);
	WindowAccess::InjectMouseUp(fWindow, OnBar(grab + BPoint(0, 500)));
	Settle();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fVertical->Value(), 400);
	EXPECT_EQ(fTarget->Bounds().top, 400);

	// An empty range ignores the mouse.
	fVertical->SetRange(0, 0);
	Click(OnBar(BPoint(middle, bar.bottom - 3)));
	EXPECT_EQ(fVertical->Value(), 0);
}

TEST_F(ScrollBarTest, ListTellsItsBarItsDataHeight)
{
	BListView* list = new BListView(BRect(0, 0, 149, 79), "list");
	BScrollView* scroll = new BScrollView("listScroll", list, B_FOLLOW_NONE, 0, false, true);
	fWindow->AddChild(scroll);
	BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
	// The test owns the items and the list only points to them, so they must outlive their place
	// in it.
	std::unique_ptr<BStringItem> items[20];
	for (auto& item : items) {
		item = std::make_unique<BStringItem>("item");
		list->AddItem(item.get());
	}
	float itemHeight = items[0]->Height();
	float min, max;
	bar->GetRange(&min, &max);
	// The list is 80 pixels high, from 0 to 79, so what can be scrolled is the height of all items
	// less 80.
	EXPECT_EQ(max, 20 * itemHeight - 80);
	EXPECT_NEAR(bar->Proportion(), 80 / (20 * itemHeight), 1e-5);
	float small, large;
	bar->GetSteps(&small, &large);
	EXPECT_EQ(small, itemHeight);
	// Fewer items than fit: nothing to scroll.
	list->RemoveItems(2, 18);
	bar->GetRange(&min, &max);
	EXPECT_EQ(max, 0);
	EXPECT_EQ(bar->Proportion(), 1.0f);
	// The items are destroyed at the end of this test, but the list lives until TearDown, so it
	// has to let go of them first.
	list->MakeEmpty();
}

TEST_F(ScrollBarTest, ArchivesAndFindsItsPartsAgain)
{
	BListView* list = new BListView(BRect(2, 2, 251, 107), "LibraryList", B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL);
	list->SetSelectionMessage(new BMessage(43));
	BScrollView scroll("LibraryScroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, true, true, B_PLAIN_BORDER);
	// The range is set before the value, because SetValue limits the value to the range in force.
	scroll.ScrollBar(B_HORIZONTAL)->SetRange(0, 400);
	scroll.ScrollBar(B_HORIZONTAL)->SetProportion(0.4f);
	scroll.ScrollBar(B_HORIZONTAL)->SetSteps(1, 10);
	scroll.ScrollBar(B_HORIZONTAL)->SetValue(20);

	BMessage archive;
	// The second argument asks for a deep archive, which includes the target and both bars as
	// children.
	ASSERT_EQ(scroll.Archive(&archive, true), B_OK);
	std::unique_ptr<BScrollView> copy(dynamic_cast<BScrollView*>(instantiate_object(&archive)));
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->Border(), B_PLAIN_BORDER);
	// The three are the list and its two bars.
	EXPECT_EQ(copy->CountChildren(), 3) << "no new bars next to the archived ones";
	BListView* listCopy = dynamic_cast<BListView*>(copy->FindView("LibraryList"));
	ASSERT_NE(listCopy, nullptr);
	EXPECT_EQ(copy->Target(), listCopy);
	EXPECT_EQ(listCopy->SelectionCommand(), 43u);
	BScrollBar* horizontal = copy->ScrollBar(B_HORIZONTAL);
	BScrollBar* vertical = copy->ScrollBar(B_VERTICAL);
	ASSERT_NE(horizontal, nullptr);
	ASSERT_NE(vertical, nullptr);
	// Pointers do not survive in an archive, so the links between bars and target have to be made
	// anew and must lead to the copied list, not to the original.
	EXPECT_EQ(horizontal->Target(), listCopy);
	EXPECT_EQ(vertical->Target(), listCopy);
	EXPECT_EQ(listCopy->ScrollBar(B_HORIZONTAL), horizontal);
	EXPECT_EQ(horizontal->Orientation(), B_HORIZONTAL);
	float min, max, small, large;
	horizontal->GetRange(&min, &max);
	horizontal->GetSteps(&small, &large);
	EXPECT_EQ(max, 400);
	EXPECT_EQ(small, 1);
	EXPECT_EQ(large, 10);
	EXPECT_FLOAT_EQ(horizontal->Proportion(), 0.4f);
	EXPECT_EQ(horizontal->Value(), 20);
	EXPECT_EQ(horizontal->Frame(), scroll.ScrollBar(B_HORIZONTAL)->Frame());
}

} // namespace
