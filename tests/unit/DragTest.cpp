/*
 * Checks that a view can be dragged by its BDragger handle and that drops reach the right view,
 * using the offscreen display back end. The fixture's window holds a DragTestReplicant to drag
 * from and a DropView that records what lands on it. Tests inject mouse events or call DragSession
 * themselves, then wait in WindowAccess::Sync, because the window works in its own thread. The
 * back end keeps the last drag until it is taken, so SetUp empties it before each test.
 */
#include <AppDefs.h>
#include <Dragger.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "display/offscreen/OffscreenDriver.h"
#include "interface/DragSession.h"
#include "interface/WindowPrivate.h"

#include <TestEnvironment.h>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using BPrivate::DragSession;
using BPrivate::WindowAccess;

// At namespace scope, so instantiate_object finds its Instantiate by symbol.
class DragTestReplicant : public BView {
public:
	DragTestReplicant(BRect frame) : BView(frame, "replicant", B_FOLLOW_NONE, B_WILL_DRAW)
	{
		// BRect edges are inclusive, so the handle is 8 by 8 pixels in the lower right corner. For
		// the 100 by 50 frame used here the bounds are (0, 0, 99, 49) and the handle covers (92,
		// 42) to (99, 49).
		BRect bounds = Bounds();
		AddChild(new BDragger(BRect(bounds.right - 7, bounds.bottom - 7, bounds.right, bounds.bottom), this,
			B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
	}
	// Adds no handle: the archived one comes back with the children, and a second would break the
	// count of one that the test expects.
	DragTestReplicant(BMessage* archive) : BView(archive) {}

	static BArchivable* Instantiate(BMessage* archive);

	status_t Archive(BMessage* into, bool deep) const override
	{
		status_t status = BView::Archive(into, deep);
		return status == B_OK ? into->AddString("add_on", "application/x-vnd.test-Drag") : status;
	}
};

BArchivable* DragTestReplicant::Instantiate(BMessage* archive)
{
	// NULL for an archive that names another class, before anything is read from it.
	return validate_instantiation(archive, "DragTestReplicant") ? new DragTestReplicant(archive) : NULL;
}

namespace {

constexpr bigtime_t kTimeout = 5000000;

// The last drag the offscreen back end kept, with its message; false when
// none started since the last call.
bool TakeLastDrag(BMessage* message, BRect* dragRect = NULL)
{
	BPrivate::DisplayDrag drag;
	if (!BPrivate::OffscreenDriver::Default()->TakeLastDrag(&drag))
		return false;
	if (dragRect != NULL)
		*dragRect = drag.rect;
	// The bytes hold a token and not the message, so MessageOf has to find the message that
	// belongs to it. The rectangle has been handed out by then, even if this fails.
	return DragSession::MessageOf(drag.bytes, message);
}

// Keeps every dropped message that reaches it.
class DropView : public BView {
public:
	DropView(BRect frame) : BView(frame, "drops", B_FOLLOW_NONE, B_WILL_DRAW) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->WasDropped()) {
			// Drops arrive in the window's thread while the test reads from its own, so both
			// vectors are touched under this lock.
			std::lock_guard<std::mutex> guard(fLock);
			fDrops.push_back(*message);
			// The drop point is in screen coordinates. It is converted here, in the window's
			// thread, and kept at the same index as its message.
			fLocalPoints.push_back(ConvertFromScreen(message->DropPoint()));
			return;
		}
		BView::MessageReceived(message);
	}

	// Returns a copy, which the test can go through without the lock while further drops arrive.
	std::vector<BMessage> Drops()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fDrops;
	}

	std::vector<BPoint> LocalPoints()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fLocalPoints;
	}

private:
	std::mutex fLock;
	std::vector<BMessage> fDrops;
	std::vector<BPoint> fLocalPoints;
};

class DragTest : public testing::Test {
protected:
	// Runs once before the first test, so the back end is chosen before a window is made.
	static void SetUpTestSuite() { BPrivate::SetDisplayBackend("offscreen"); }

	void SetUp() override
	{
		BMessage ignored;
		// Throws away a drag left by an earlier test, which would otherwise pass for this one's.
		TakeLastDrag(&ignored);
		fWindow = new BWindow(BRect(100, 100, 399, 299), "Drag", B_TITLED_WINDOW, 0);
		fReplicant = new DragTestReplicant(BRect(10, 10, 109, 59));
		fWindow->AddChild(fReplicant);
		fDrops = new DropView(BRect(150, 20, 249, 119));
		fWindow->AddChild(fDrops);
		fWindow->Show();
		ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
	}

	void TearDown() override
	{
		// Quit() needs the lock and destroys the window along with its views and the lock itself,
		// so there is nothing to unlock or delete afterwards.
		if (fWindow->Lock())
			fWindow->Quit();
	}

	BWindow* fWindow;
	DragTestReplicant* fReplicant;
	DropView* fDrops;
};

} // namespace

TEST_F(DragTest, DraggingTheHandleCarriesADeepArchiveOfTheTarget)
{
	// The handle covers (102, 52)-(109, 59) of the window.
	ASSERT_EQ(WindowAccess::InjectMouseDown(fWindow, BPoint(105, 55)), B_OK);
	ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
	BMessage archive;
	EXPECT_FALSE(TakeLastDrag(&archive)) << "a press alone is not a drag";
	// The pointer goes from (105, 55) to (120, 70), 15 pixels each way with the button held, which
	// turns the press into a drag.
	ASSERT_EQ(WindowAccess::InjectMouseMoved(fWindow, BPoint(120, 70), B_PRIMARY_MOUSE_BUTTON), B_OK);
	ASSERT_EQ(WindowAccess::InjectMouseUp(fWindow, BPoint(120, 70)), B_OK);
	ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);

	BRect dragRect;
	ASSERT_TRUE(TakeLastDrag(&archive, &dragRect));
	EXPECT_EQ(archive.what, uint32(B_ARCHIVED_OBJECT));
	EXPECT_STREQ(archive.GetString("class", ""), "DragTestReplicant");
	EXPECT_STREQ(archive.GetString("add_on", ""), "application/x-vnd.test-Drag");
	BMessage handle;
	ASSERT_EQ(archive.FindMessage("_views", &handle), B_OK) << "deep: the handle travels inside";
	EXPECT_STREQ(handle.GetString("class", ""), "BDragger");
	// The target's frame in the handle's coordinates, (-92, -42, 7, 7), kept
	// where it was against the pointer at the press: 15 pixels on.
	EXPECT_EQ(dragRect, BRect(-77, -27, 22, 22));

	BArchivable* object = instantiate_object(&archive);
	DragTestReplicant* copy = dynamic_cast<DragTestReplicant*>(object);
	ASSERT_NE(copy, nullptr);
	ASSERT_EQ(copy->CountChildren(), 1);
	BDragger* dragger = dynamic_cast<BDragger*>(copy->ChildAt(0));
	ASSERT_NE(dragger, nullptr);
	// The copy was never attached to a window, so it is deleted directly and takes its handle with
	// it.
	delete copy;
}

TEST_F(DragTest, ADropReachesTheViewUnderThePointOrNothing)
{
	struct Case {
		BPoint where;
		bool reaches;
	} cases[] = {
		{BPoint(160, 30), true},
		{BPoint(249, 119), true},
		{BPoint(40, 150), false}, // the window, but no view of it there
		{BPoint(400, 150), false}, // outside the window
		{BPoint(-5, -5), false},
	};
	BMessage message('tEST');
	message.AddString("text", "hello");
	// Counts the drops so far. A case that should reach nothing must leave it unchanged, so a
	// stray delivery shows up as a wrong size.
	size_t expected = 0;
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::Message() << test.where.x << ", " << test.where.y);
		ASSERT_EQ(DragSession::DropAt(fWindow, &message, test.where, BPoint(3, 4)), B_OK);
		ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
		if (test.reaches)
			expected++;
		std::vector<BMessage> drops = fDrops->Drops();
		ASSERT_EQ(drops.size(), expected);
		if (!test.reaches)
			continue;
		const BMessage& drop = drops.back();
		EXPECT_TRUE(drop.WasDropped());
		EXPECT_STREQ(drop.GetString("text", ""), "hello");
		BPoint offset;
		// The window's origin is (100, 100) on the screen: a drop at (160, 30) reports (260, 130)
		// and lands at (10, 10) in the view.
		EXPECT_EQ(drop.DropPoint(&offset), test.where + BPoint(100, 100));
		EXPECT_EQ(offset, BPoint(3, 4));
		EXPECT_EQ(fDrops->LocalPoints().back(), test.where - BPoint(150, 20));
	}
}

// The window under a drop asks the drag's team for the message by the token
// the back end carried, and gets it once; a token of no drag of the team's,
// or one already answered, brings nothing.
TEST_F(DragTest, ADropAsksForTheMessageOnceByItsToken)
{
	BMessage message('tEST');
	message.AddString("text", "hello");
	ASSERT_TRUE(fWindow->Lock());
	fDrops->DragMessage(&message, BRect(0, 0, 19, 9));
	fWindow->Unlock();
	BPrivate::DisplayDrag drag;
	ASSERT_TRUE(BPrivate::OffscreenDriver::Default()->TakeLastDrag(&drag));
	EXPECT_EQ(drag.bytes.find("hello"), std::string::npos) << "the message itself went to the back end";

	// The same drag with another number.
	BMessage token;
	ASSERT_EQ(token.Unflatten(drag.bytes.data(), ssize_t(drag.bytes.size())), B_OK);
	// Changes the number alone, so the forged bytes still read as a well-formed token and get past
	// the parsing that stops "not a drag".
	token.ReplaceInt64("be:nonce", token.GetInt64("be:nonce", 0) + 1);
	std::string forged(size_t(token.FlattenedSize()), '\0');
	ASSERT_EQ(token.Flatten(forged.data(), ssize_t(forged.size())), B_OK);

	const BPoint kInDrops(160, 30);
	ASSERT_TRUE(fWindow->Lock());
	// The answer depends on both the place and the bytes: a view under the point and a readable
	// token give a copy, while a point outside the window or junk is refused.
	EXPECT_EQ(DragSession::AnswerAt(fWindow, kInDrops, drag.bytes), BPrivate::kDropCopied);
	EXPECT_EQ(DragSession::AnswerAt(fWindow, BPoint(400, 30), drag.bytes), BPrivate::kDropRefused);
	EXPECT_EQ(DragSession::AnswerAt(fWindow, kInDrops, "not a drag"), BPrivate::kDropRefused);
	EXPECT_FALSE(DragSession::Dropped(fWindow, kInDrops, "not a drag"));
	// True means that the drop was taken up, not that a message came: the forged token is accepted
	// here and still delivers nothing.
	EXPECT_TRUE(DragSession::Dropped(fWindow, kInDrops, forged));
	fWindow->Unlock();
	// Dropped() returns before the message is there, as it has to be asked for first. Several
	// rounds give the request and its answer time to pass through the loop.
	for (int i = 0; i < 3; i++)
		ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
	EXPECT_TRUE(fDrops->Drops().empty()) << "a forged token brought the message";

	// Both drops of the same token are taken up, but the first uses up the message, so one arrives
	// in all.
	for (int drop = 0; drop < 2; drop++) {
		ASSERT_TRUE(fWindow->Lock());
		EXPECT_TRUE(DragSession::Dropped(fWindow, kInDrops, drag.bytes));
		fWindow->Unlock();
		for (int i = 0; i < 3; i++)
			ASSERT_EQ(WindowAccess::Sync(fWindow, kTimeout), B_OK);
	}
	std::vector<BMessage> drops = fDrops->Drops();
	ASSERT_EQ(drops.size(), 1u);
	EXPECT_STREQ(drops[0].GetString("text", ""), "hello");
	EXPECT_EQ(fDrops->LocalPoints().back(), kInDrops - BPoint(150, 20));
}
