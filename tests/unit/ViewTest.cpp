/*
 * Checks BView in offscreen windows: how frames follow a resize, how the view tree is kept, what
 * drawing, scrolling and tiling leave in the window's image, and what archives restore. Tests
 * build a tree in the fixture's window, and those about pixels then call ShowAndSync(), which
 * waits for the window's thread to draw before the image is read. PaintView counts its draws,
 * which tells which views a redraw reached. Once a window is shown, its lock must be released
 * before a Sync(), or its thread can't work. The archive tests need no window.
 */
#include <View.h>

#include <Bitmap.h>
#include <Font.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include "display/Display.h"
#include "interface/WindowPrivate.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using BPrivate::WindowAccess;

namespace {

// Windows of these tests draw into their backing image only.
class OffscreenEnvironment : public testing::Environment {
public:
	void SetUp() override { BPrivate::SetDisplayBackend("offscreen"); }
};

// Registered while statics are initialised, so the backend is chosen before the first test makes a
// window; the test framework owns the object and deletes it.
testing::Environment* const sOffscreen = testing::AddGlobalTestEnvironment(new OffscreenEnvironment);

bool SameColor(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Counts its Draw() calls and fills itself with its high colour.
class PaintView : public BView {
public:
	PaintView(BRect frame, const char* name, rgb_color color, uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP)
		: BView(frame, name, mode, B_WILL_DRAW)
	{
		SetHighColor(color);
	}

	// Fills all its bounds whatever the update rectangle is, and keeps that rectangle so a test
	// can check which part was asked for. It runs in the window's thread, so tests read the
	// counter with the window locked.
	void Draw(BRect updateRect) override
	{
		draws++;
		lastUpdate = updateRect;
		FillRect(Bounds());
	}

	int draws = 0;
	BRect lastUpdate;
};

// A window that is shown and quit by the test, with a lock helper.
class ViewInWindow : public testing::Test {
protected:
	// Rectangles include their right and bottom edges, so this window is 200 by 100 pixels, with
	// bounds 0 to 199 by 0 to 99.
	void SetUp() override { window = new BWindow(BRect(100, 100, 299, 199), "View test", B_TITLED_WINDOW, 0); }
	void TearDown() override
	{
		if (window->Lock())
			window->Quit();
	}
	void ShowAndSync()
	{
		window->Show();
		ASSERT_EQ(WindowAccess::Sync(window), B_OK);
	}

	BWindow* window;
};

} // namespace

TEST_F(ViewInWindow, ResizingModesFollowTheParent)
{
	// The views all start at 10 to 59 both ways, and the parent grows by 50. An edge that follows
	// right or bottom moves by 50; following both sides stretches the view to 109; the centre
	// moves by half, 25, which gives 35 to 84. An axis without a mode keeps its left or top.
	struct Case {
		const char* name;
		uint32 mode;
		BRect expected;
	} cases[] = {
		{"all", B_FOLLOW_ALL_SIDES, BRect(10, 10, 109, 109)},
		{"left-right-top", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 109, 59)},
		{"bottom only", B_FOLLOW_BOTTOM, BRect(10, 60, 59, 109)},
		{"none", B_FOLLOW_NONE, BRect(10, 10, 59, 59)},
		{"right-bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(60, 60, 109, 109)},
		{"h-center", B_FOLLOW_H_CENTER | B_FOLLOW_TOP, BRect(35, 10, 84, 59)},
		{"top-bottom", B_FOLLOW_TOP_BOTTOM | B_FOLLOW_LEFT, BRect(10, 10, 59, 109)},
	};
	for (const Case& c : cases) {
		BView* view = new BView(BRect(10, 10, 59, 59), c.name, c.mode, 0);
		window->AddChild(view);
	}
	window->ResizeBy(50, 50);
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 249, 149));
	for (const Case& c : cases) {
		BView* view = window->FindView(c.name);
		ASSERT_NE(view, nullptr) << c.name;
		EXPECT_EQ(view->Frame(), c.expected) << c.name;
	}
}

TEST_F(ViewInWindow, NestedViewsFollowTheirOwnParent)
{
	BView* outer = new BView(BRect(0, 0, 199, 99), "outer", B_FOLLOW_ALL, 0);
	BView* inner = new BView(BRect(5, 5, 194, 24), "inner", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0);
	BView* corner = new BView(BRect(180, 80, 189, 89), "corner", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, 0);
	outer->AddChild(inner);
	outer->AddChild(corner);
	window->AddChild(outer);
	// The size is right minus left, so the bounds become 0 to 299 by 0 to 149: 100 wider and 50
	// taller. The outer view passes that on to its children, and the corner moves from 180, 80 to
	// 280, 130.
	window->ResizeTo(299, 149);
	EXPECT_EQ(outer->Frame(), BRect(0, 0, 299, 149));
	EXPECT_EQ(inner->Frame(), BRect(5, 5, 294, 24));
	EXPECT_EQ(corner->Frame(), BRect(280, 130, 289, 139));
	EXPECT_EQ(corner->ConvertToScreen(BPoint(0, 0)), BPoint(100 + 280, 100 + 130));
	EXPECT_EQ(inner->ConvertFromScreen(BPoint(110, 110)), BPoint(5, 5));
}

TEST_F(ViewInWindow, TreeAndFindView)
{
	BView* a = new BView(BRect(0, 0, 50, 50), "a", B_FOLLOW_NONE, 0);
	BView* b = new BView(BRect(0, 0, 10, 10), "b", B_FOLLOW_NONE, 0);
	BView* c = new BView(BRect(20, 0, 30, 10), "c", B_FOLLOW_NONE, 0);
	a->AddChild(b);
	// The second argument is the sibling to go in front of, so c becomes the first child and b the
	// second.
	a->AddChild(c, b);
	window->AddChild(a);
	EXPECT_EQ(window->FindView("c"), c);
	EXPECT_EQ(window->FindView("missing"), nullptr);
	// The cast picks the search by name over the one by point.
	EXPECT_EQ(window->FindView((const char*)NULL), nullptr);
	EXPECT_EQ(a->ChildAt(0), c);
	EXPECT_EQ(c->NextSibling(), b);
	EXPECT_EQ(b->PreviousSibling(), c);
	EXPECT_EQ(b->Parent(), a);
	EXPECT_EQ(b->Window(), window);
	EXPECT_EQ(window->CountChildren(), 1);
	EXPECT_EQ(window->FindView(BPoint(25, 5)), c);

	// A view cannot be added twice or under itself.
	a->AddChild(b);
	// a is already b's parent, so adding it here would close a loop; both calls are refused and
	// the count stays at 2.
	b->AddChild(a);
	EXPECT_EQ(a->CountChildren(), 2);

	EXPECT_TRUE(a->RemoveChild(b));
	EXPECT_EQ(b->Window(), nullptr);
	EXPECT_FALSE(a->RemoveChild(b));
	// A removed view belongs to the caller again; a and c go with the window.
	delete b;
}

TEST_F(ViewInWindow, FillRectAndLinesGiveTheirPixels)
{
	class Drawing : public BView {
	public:
		Drawing() : BView(BRect(0, 0, 199, 99), "drawing", B_FOLLOW_ALL, B_WILL_DRAW) {}
		void Draw(BRect) override
		{
			SetHighColor(255, 0, 0);
			FillRect(BRect(10, 10, 19, 19));
			SetHighColor(0, 0, 255);
			StrokeLine(BPoint(0, 50), BPoint(9, 50));
			SetHighColor(0, 0, 0);
			SetLowColor(255, 255, 255);
			// The pattern alternates the two colours like a chessboard: the high colour at 40, 40,
			// the low one at 41, 40 and the high one again at 41, 41.
			FillRect(BRect(40, 40, 47, 47), B_MIXED_COLORS);
			SetHighColor(0, 128, 0);
			StrokeRect(BRect(60, 60, 69, 69));
		}
	};
	BView* view = new Drawing;
	view->SetViewColor(200, 200, 200);
	window->AddChild(view);
	ShowAndSync();

	const rgb_color red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, gray = {200, 200, 200, 255};
	const rgb_color black = {0, 0, 0, 255}, white = {255, 255, 255, 255}, green = {0, 128, 0, 255};
	// Several probes sit on either side of an edge: 19 is the last filled pixel and 20 shows the
	// view colour, which was painted before Draw() ran.
	struct Probe {
		BPoint where;
		rgb_color color;
	} probes[] = {
		{BPoint(10, 10), red},
		{BPoint(19, 19), red},
		{BPoint(20, 19), gray},
		{BPoint(9, 10), gray},
		{BPoint(0, 50), blue},
		{BPoint(9, 50), blue},
		{BPoint(10, 50), gray},
		{BPoint(0, 49), gray},
		{BPoint(40, 40), black},
		{BPoint(41, 40), white},
		{BPoint(40, 41), white},
		{BPoint(41, 41), black},
		{BPoint(60, 60), green},
		{BPoint(69, 69), green},
		{BPoint(65, 60), green},
		{BPoint(65, 65), gray},
	};
	for (const Probe& probe : probes) {
		rgb_color pixel = WindowAccess::PixelAt(window, probe.where);
		EXPECT_TRUE(SameColor(pixel, probe.color)) << probe.where.x << "," << probe.where.y << " is " << int(pixel.red)
												   << "," << int(pixel.green) << "," << int(pixel.blue);
	}

	std::string path = test::MakeTemporaryFolder("png") + "/window.png";
	ASSERT_EQ(WindowAccess::RenderToPNG(window, path.c_str()), B_OK);
	std::string bytes = test::ReadFile(path);
	ASSERT_GT(bytes.size(), 8u);
	EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

TEST_F(ViewInWindow, InvalidationDrawsOnlyIntersectingViews)
{
	PaintView* left = new PaintView(BRect(0, 0, 49, 49), "left", make_color(255, 0, 0));
	PaintView* right = new PaintView(BRect(100, 0, 149, 49), "right", make_color(0, 255, 0));
	PaintView* child = new PaintView(BRect(10, 10, 19, 19), "child", make_color(0, 0, 255));
	right->AddChild(child);
	window->AddChild(left);
	window->AddChild(right);
	ShowAndSync();
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(left->draws, 1);
	EXPECT_EQ(right->draws, 1);
	EXPECT_EQ(child->draws, 1);
	// Parents draw before children: the child's blue is on top.
	EXPECT_TRUE(SameColor(WindowAccess::PixelAt(window, BPoint(115, 15)), make_color(0, 0, 255)));

	// This part of the right view lies clear of the child at 10 to 19, so neither the child nor
	// the left view draws again.
	right->Invalidate(BRect(30, 30, 39, 39));
	window->Unlock();
	ASSERT_EQ(WindowAccess::Sync(window), B_OK);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(left->draws, 1);
	EXPECT_EQ(right->draws, 2);
	EXPECT_EQ(right->lastUpdate, BRect(30, 30, 39, 39));
	EXPECT_EQ(child->draws, 1);

	child->Invalidate();
	window->Unlock();
	ASSERT_EQ(WindowAccess::Sync(window), B_OK);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(left->draws, 1);
	EXPECT_EQ(child->draws, 2);
	// The parent is drawn under the child's area first.
	EXPECT_EQ(right->draws, 3);
	EXPECT_EQ(right->lastUpdate, BRect(10, 10, 19, 19));
	window->Unlock();
}

TEST_F(ViewInWindow, ABurstOfInvalidationsIsDrawnAndShownOnceARefresh)
{
	// Each invalidates itself on a message, as a ticking clock does.
	class TickView : public PaintView {
	public:
		TickView(BRect frame) : PaintView(frame, "tick", make_color(0, 0, 0)) {}
		void MessageReceived(BMessage* message) override
		{
			if (message->what == 'tick')
				Invalidate();
			else
				PaintView::MessageReceived(message);
		}
	};
	std::vector<TickView*> views;
	for (int i = 0; i < 100; i++) {
		// Ten columns of 20 pixels and ten rows of 10 fill the window: number 37 goes to column 7,
		// row 3, at 140, 30.
		views.push_back(new TickView(BRect(0, 0, 19, 9).OffsetByCopy(float(i % 10) * 20, float(i / 10) * 10)));
		window->AddChild(views.back());
	}
	ShowAndSync();
	ASSERT_TRUE(window->Lock());
	// Read after the first drawing, so that the frames of showing the window aren't counted.
	int32 framesBefore = WindowAccess::FramesShown(window);
	window->Unlock();

	bigtime_t start = system_time();
	for (TickView* view : views)
		ASSERT_EQ(BMessenger(view, window).SendMessage('tick'), B_OK);
	ASSERT_EQ(WindowAccess::Sync(window), B_OK);
	bigtime_t elapsed = system_time() - start;
	ASSERT_TRUE(window->Lock());
	int32 frames = WindowAccess::FramesShown(window) - framesBefore;
	EXPECT_GE(frames, 1);
	// The division gives the whole refreshes that fit in the elapsed time, and the 2 allows for a
	// frame at either end. A burst that takes less than one refresh may thus show 2 frames, not
	// 100.
	EXPECT_LE(frames, elapsed / BPrivate::kDisplayRefresh + 2) << "in " << elapsed << " us";
	// Nothing is lost: every view drew again.
	for (TickView* view : views)
		EXPECT_GE(view->draws, 2);
	window->Unlock();
}

TEST_F(ViewInWindow, ScrollingMovesTheContent)
{
	PaintView* view = new PaintView(BRect(0, 0, 99, 99), "scrolled", make_color(0, 0, 0));
	PaintView* inner = new PaintView(BRect(50, 50, 59, 59), "inner", make_color(255, 0, 0));
	view->AddChild(inner);
	window->AddChild(view);
	// The bounds' origin becomes 40, 45 while the size stays. The inner view's 50, 50 thus lands
	// at 10, 5 in the window, and the pixel to its left shows the outer view's black.
	view->ScrollTo(BPoint(40, 45));
	EXPECT_EQ(view->Bounds(), BRect(40, 45, 139, 144));
	EXPECT_EQ(inner->ConvertToScreen(BPoint(0, 0)), BPoint(100 + 10, 100 + 5));
	ShowAndSync();
	EXPECT_TRUE(SameColor(WindowAccess::PixelAt(window, BPoint(10, 5)), make_color(255, 0, 0)));
	EXPECT_TRUE(SameColor(WindowAccess::PixelAt(window, BPoint(9, 5)), make_color(0, 0, 0)));
}

TEST_F(ViewInWindow, TiledViewBitmap)
{
	BBitmap bitmap(BRect(0, 0, 1, 1), B_RGB32);
	uint32* bits = static_cast<uint32*>(bitmap.Bits());
	ASSERT_NE(bits, nullptr);
	// Counted in pixels of four bytes, since a row in memory can be longer than its two pixels.
	int32 perRow = bitmap.BytesPerRow() / 4;
	bits[0] = 0xffff0000;
	bits[1] = 0xff00ff00;
	bits[perRow] = 0xff0000ff;
	bits[perRow + 1] = 0xffffffff;
	BView* view = new BView(BRect(0, 0, 19, 19), "tiled", B_FOLLOW_NONE, B_WILL_DRAW);
	// The bitmap is local to the test and is gone by the time TearDown() quits the window, so the
	// view can't rely on it.
	view->SetViewBitmap(&bitmap);
	// The view keeps its own copy.
	bits[0] = 0;
	window->AddChild(view);
	ShowAndSync();
	EXPECT_TRUE(SameColor(WindowAccess::PixelAt(window, BPoint(0, 0)), make_color(255, 0, 0)));
	EXPECT_TRUE(SameColor(WindowAccess::PixelAt(window, BPoint(2, 0)), make_color(255, 0, 0)));
	EXPECT_TRUE(SameColor(WindowAccess::PixelAt(window, BPoint(3, 0)), make_color(0, 255, 0)));
	// The tile repeats every 2 pixels: column 18 is even and row 1 is the lower one, so this is
	// the first pixel of the bitmap's second row.
	EXPECT_TRUE(SameColor(WindowAccess::PixelAt(window, BPoint(18, 1)), make_color(0, 0, 255)));
}

TEST(ViewArchive, DeepRoundTrip)
{
	BView parent(BRect(1, 2, 101, 52), "parent", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS);
	parent.SetViewColor(10, 20, 30);
	parent.SetHighColor(40, 50, 60);
	parent.SetLowColor(70, 80, 90);
	BFont font(be_bold_font);
	font.SetSize(14);
	parent.SetFont(&font);
	BView* child = new BView(BRect(5, 5, 25, 25), "child", B_FOLLOW_RIGHT, 0);
	child->AddChild(new BView(BRect(1, 1, 2, 2), "grandchild", B_FOLLOW_NONE, B_NAVIGABLE));
	parent.AddChild(child);

	BMessage archive;
	ASSERT_EQ(parent.Archive(&archive, true), B_OK);
	const char* className = NULL;
	EXPECT_EQ(archive.FindString("class", &className), B_OK);
	EXPECT_STREQ(className, "BView");

	BArchivable* object = instantiate_object(&archive);
	BView* copy = dynamic_cast<BView*>(object);
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy->Name(), "parent");
	EXPECT_EQ(copy->Frame(), parent.Frame());
	EXPECT_EQ(copy->ResizingMode(), uint32(B_FOLLOW_ALL));
	EXPECT_EQ(copy->Flags(), uint32(B_WILL_DRAW | B_FRAME_EVENTS));
	EXPECT_EQ(copy->ViewColor(), make_color(10, 20, 30));
	EXPECT_EQ(copy->HighColor(), make_color(40, 50, 60));
	EXPECT_EQ(copy->LowColor(), make_color(70, 80, 90));
	BFont copiedFont;
	copy->GetFont(&copiedFont);
	EXPECT_FLOAT_EQ(copiedFont.Size(), 14);
	EXPECT_EQ(copiedFont.FamilyAndStyle(), font.FamilyAndStyle());
	BView* grandchild = copy->FindView("grandchild");
	ASSERT_NE(grandchild, nullptr);
	EXPECT_EQ(grandchild->Flags(), uint32(B_NAVIGABLE));
	// The middle view is reached through its child, and its mode shows that it was rebuilt with
	// its own fields too.
	EXPECT_EQ(grandchild->Parent()->ResizingMode(), uint32(B_FOLLOW_RIGHT));

	BMessage shallow;
	ASSERT_EQ(parent.Archive(&shallow, false), B_OK);
	EXPECT_FALSE(shallow.HasMessage("_views"));
	delete copy;
}

TEST(ViewArchive, NonsenseBuildsWhatItCan)
{
	// Apart from the class, the fields have a wrong type or an unusable value: the high colour has
	// two bytes where four are needed, the font size is negative, and the children aren't
	// messages.
	BMessage wrongTypes;
	wrongTypes.AddString("class", "BView");
	wrongTypes.AddString("_frame", "not a rect");
	wrongTypes.AddString("_resize_mode", "x");
	wrongTypes.AddInt32("_color", 5);
	wrongTypes.AddData("_hcolor", B_RGB_COLOR_TYPE, "ab", 2);
	wrongTypes.AddFloat("_fflt", -3);
	wrongTypes.AddString("_fname", "only a family");
	wrongTypes.AddInt32("_views", 7);
	BMessage notAView;
	notAView.AddString("class", "BHandler");
	BMessage unknown;
	unknown.AddString("class", "NoSuchClassAnywhere");
	BMessage noClass;
	noClass.AddRect("_frame", BRect(0, 0, 1, 1));
	// Keeps the bad fields but swaps the number under "_views" for three real messages, none of
	// which makes a view: one names another class, one an unknown class and one no class.
	BMessage withChildren(wrongTypes);
	withChildren.RemoveName("_views");
	withChildren.AddMessage("_views", &notAView);
	withChildren.AddMessage("_views", &unknown);
	withChildren.AddMessage("_views", &noClass);
	BMessage infinite;
	infinite.AddString("class", "BView");
	// Finite, but far beyond what an int32 holds, and with the bottom above the top.
	infinite.AddRect("_frame", BRect(0, 0, 1e30f, -1e30f));

	for (BMessage* archive : {&wrongTypes, &withChildren, &infinite}) {
		BView* view = dynamic_cast<BView*>(instantiate_object(archive));
		ASSERT_NE(view, nullptr);
		EXPECT_EQ(view->CountChildren(), 0);
		delete view;
	}
	// Called directly, Instantiate() has to check the class itself, as no lookup by name has gone
	// before it.
	EXPECT_EQ(BView::Instantiate(&notAView), nullptr);
	EXPECT_EQ(BView::Instantiate(NULL), nullptr);
}
