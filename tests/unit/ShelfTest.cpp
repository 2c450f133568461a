/*
 * Drives a BShelf in a window on the offscreen backend and checks what it shows, what it answers
 * and what it writes. Archives go in through AddReplicant, a drop or scripting, and come back as
 * views, as zombies whose class could not be made, or as errors. A shelf reads its store from the
 * stream's current position when created and writes at the current position when saved or deleted,
 * so the tests seek before both. Calls on the shelf need the window lock, while scripting requests
 * must be sent without it, since the window's thread answers them. The later tests use a real
 * BFile and watch its inode to see when the store is replaced.
 */
#include <Shelf.h>

#include <AppDefs.h>
#include <DataIO.h>
#include <Errors.h>
#include <File.h>
#include <Message.h>
#include <Messenger.h>
#include <PropertyInfo.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

#include "app/MessagePrivate.h"
#include "app/Scripting.h"
#include "interface/ShelfRequests.h"
#include "interface/WindowPrivate.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

// A replicant class of the test program itself (it shows its Instantiate).
class ShelfUnitReplicant : public BView {
public:
	// Used to build archives; a shelf makes its copy through the archive constructor below.
	ShelfUnitReplicant(BRect frame, const char* name) : BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW) {}
	ShelfUnitReplicant(BMessage* archive) : BView(archive) {}

	// The class stays outside the unnamed namespace, because the archive carries its plain class
	// name and Instantiate is looked up by it.
	static BArchivable* Instantiate(BMessage* archive);
};

// Out of line, so that the symbol is there for instantiate_object to find.
BArchivable* ShelfUnitReplicant::Instantiate(BMessage* archive)
{
	// Refuses an archive of another class with NULL, so that no view is built from fields that are
	// not its own.
	if (!validate_instantiation(archive, "ShelfUnitReplicant"))
		return NULL;
	return new ShelfUnitReplicant(archive);
}

namespace {

const bigtime_t kTimeout = 5000000;
// Used as "add_on" by the test that gets a replicant from a library through its application.
const char* const kHostSignature = "application/x-vnd.test-shelf-host";

class OffscreenEnvironment : public testing::Environment {
public:
	// Runs before the first test, so the backend is chosen before a window is created.
	void SetUp() override { BPrivate::SetDisplayBackend("offscreen"); }
};

// Registered during static initialization. GoogleTest owns the environment and deletes it; the
// variable only gives the call a place to happen.
testing::Environment* const sOffscreen = testing::AddGlobalTestEnvironment(new OffscreenEnvironment);

// The view lives only for this call, and the archive is what remains of it. The archive is deep,
// so children would be included.
BMessage ReplicantArchive(const char* name, BRect frame)
{
	ShelfUnitReplicant view(frame, name);
	BMessage archive;
	view.Archive(&archive, true);
	return archive;
}

// Names a class and an application that do not exist, so the shelf cannot make a view of its own
// class from it. The "private" field means nothing to the shelf and shows whether the archive is
// kept whole.
BMessage ZombieArchive(const char* name)
{
	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", "NoSuchReplicantClass");
	archive.AddString("_name", name);
	archive.AddRect("_frame", BRect(5, 5, 84, 34));
	archive.AddString("add_on", "application/x-vnd.test-nobody-made-this");
	archive.AddInt32("private", 42);
	return archive;
}

std::vector<char> Flat(const BMessage& message)
{
	std::vector<char> bytes(size_t(message.FlattenedSize()));
	message.Flatten(bytes.data(), ssize_t(bytes.size()));
	return bytes;
}

// The store the shelf wrote at that position.
BMessage StoreAt(BMallocIO& io, off_t position)
{
	BMessage store;
	const char* data = static_cast<const char*>(io.Buffer());
	// Stays an empty message when the stream ends at or before the position, so a caller's check
	// fails without reading past the buffer.
	if (position < off_t(io.BufferLength()))
		store.Unflatten(data + position, ssize_t(io.BufferLength() - size_t(position)));
	return store;
}

// Copies the bytes, because callers pass a temporary store whose data is gone after the call. A
// missing field and an empty one both give an empty vector.
std::vector<char> RawAt(const BMessage& store, const char* field, int32 index)
{
	const void* data;
	ssize_t size;
	if (store.FindData(field, B_RAW_TYPE, index, &data, &size) != B_OK)
		return {};
	return std::vector<char>(static_cast<const char*>(data), static_cast<const char*>(data) + size);
}

class ShelfTest : public testing::Test {
protected:
	void SetUp() override
	{
		window = new BWindow(BRect(50, 60, 449, 359), "Shelf test", B_TITLED_WINDOW, 0);
		view = new BView(window->Bounds(), "ContainerView", B_FOLLOW_ALL, B_WILL_DRAW);
		window->AddChild(view);
		window->Show();
	}

	void TearDown() override
	{
		// The shelf goes before the window that holds its view, and both need the lock. Deleting a
		// NULL shelf does nothing, so tests may have deleted theirs already.
		if (window->Lock()) {
			delete shelf;
			window->Quit();
		}
	}

	// Overwrites the pointer without deleting the old shelf, so a second call needs DeleteShelf()
	// first. A NULL stream makes a shelf without a store.
	void NewShelf(BPositionIO* stream, bool zombies = true)
	{
		ASSERT_TRUE(window->Lock());
		shelf = stream != NULL ? new BShelf(stream, view) : new BShelf(view);
		shelf->SetDisplaysZombies(zombies);
		window->Unlock();
	}

	void DeleteShelf()
	{
		ASSERT_TRUE(window->Lock());
		delete shelf;
		// Keeps TearDown from deleting the shelf a second time.
		shelf = NULL;
		window->Unlock();
	}

	// Takes a copy of the archive, so whatever the shelf does to it does not reach the caller's
	// message.
	status_t Add(BMessage archive, BPoint where = BPoint(10, 10))
	{
		if (!window->Lock())
			return B_ERROR;
		status_t status = shelf->AddReplicant(&archive, where);
		window->Unlock();
		return status;
	}

	// An invalid messenger, the default, stands for the shelf itself. The caller must not hold the
	// window lock: the window's thread has to answer, and the request would run into its timeout.
	BMessage Send(BMessage request, BMessenger target = BMessenger())
	{
		if (!target.IsValid())
			target = BMessenger(shelf, window);
		BMessage reply;
		EXPECT_EQ(target.SendMessage(&request, &reply, kTimeout, kTimeout), B_OK);
		return reply;
	}

	// Streams outlive the shelf, however a test ends.
	BMallocIO& NewStream() { return streams.emplace_back(); }

	// A deque keeps references to its elements valid when another is added at the end, which the
	// shelves and tests rely on.
	std::deque<BMallocIO> streams;
	BWindow* window = NULL;
	BView* view = NULL;
	BShelf* shelf = NULL;
};

TEST_F(ShelfTest, RestoresWhatItSavedAndLeavesBytesBeforeThePositionAlone)
{
	BMallocIO& io = NewStream();
	const char prefix[] = "keep these bytes";
	// Writes 17 bytes, the closing zero included, so the store begins at position 17.
	io.Write(prefix, sizeof(prefix));
	const off_t start = io.Position();

	NewShelf(&io);
	ASSERT_EQ(Add(ReplicantArchive("Clock", BRect(0, 0, 49, 19)), BPoint(30, 40)), B_OK);
	ASSERT_EQ(Add(ZombieArchive("Ghost")), B_OK);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(shelf->Save(), B_OK);
	// Save() puts the position back, so the deletion below writes over the same store and not
	// behind it.
	EXPECT_EQ(io.Position(), start);
	window->Unlock();
	DeleteShelf();
	EXPECT_EQ(memcmp(io.Buffer(), prefix, sizeof(prefix)), 0);
	EXPECT_EQ(StoreAt(io, start).what, uint32('shlf'));

	io.Seek(start, SEEK_SET);
	NewShelf(&io);
	ASSERT_TRUE(window->Lock());
	ASSERT_EQ(shelf->CountReplicants(), 2);
	BView* replicant;
	uint32 id;
	status_t loadStatus;
	ASSERT_NE(shelf->ReplicantAt(0, &replicant, &id, &loadStatus), nullptr);
	EXPECT_EQ(loadStatus, B_OK);
	ASSERT_NE(dynamic_cast<ShelfUnitReplicant*>(replicant), nullptr);
	EXPECT_STREQ(replicant->Name(), "Clock");
	EXPECT_EQ(replicant->Parent(), view);
	// The archived frame is 50 by 20 pixels and moves to the drop point: 30 + 49 = 79 and 40 + 19
	// = 59.
	EXPECT_EQ(replicant->Frame(), BRect(30, 40, 79, 59));
	ASSERT_NE(shelf->ReplicantAt(1, &replicant, &id, &loadStatus), nullptr);
	// The ghost reports its failed load but still has a view on the container, as zombies are
	// displayed by default in NewShelf().
	EXPECT_NE(loadStatus, B_OK);
	ASSERT_NE(replicant, nullptr);
	EXPECT_EQ(replicant->Parent(), view);
	EXPECT_EQ(shelf->ReplicantAt(2), nullptr);
	window->Unlock();
}

TEST_F(ShelfTest, ZombiesAreWrittenBackByteForByteShownOrNot)
{
	const BMessage ghost = ZombieArchive("Ghost");
	for (bool zombies : {true, false}) {
		SCOPED_TRACE(zombies ? "zombies shown" : "zombies hidden");
		BMallocIO& io = NewStream();
		NewShelf(&io, zombies);
		ASSERT_EQ(Add(ghost), B_OK);
		io.Seek(0, SEEK_SET);
		DeleteShelf();
		// The first round reads the zombie that was added, the second one that has already been
		// through a store.
		for (int round = 0; round < 2; round++) {
			io.Seek(0, SEEK_SET);
			NewShelf(&io, zombies);
			ASSERT_TRUE(window->Lock());
			BView* shown;
			ASSERT_NE(shelf->ReplicantAt(0, &shown), nullptr);
			// A hidden zombie has no view but still counts as a replicant.
			EXPECT_EQ(shown != NULL, zombies);
			EXPECT_EQ(shelf->CountReplicants(), 1);
			window->Unlock();
			io.Seek(0, SEEK_SET);
			DeleteShelf();
			// Holds although the ghost was added at (10, 10): its stored frame is still the (5, 5)
			// it came with.
			EXPECT_EQ(RawAt(StoreAt(io, 0), "be:replicant", 0), Flat(ghost));
		}
	}
}

TEST_F(ShelfTest, UnreadableStreamsStartEmptyAndAreKept)
{
	// The fixed seed gives the same noise on each run.
	std::mt19937 random(7);
	std::vector<char> noise(3000);
	for (char& c : noise)
		c = char(random());

	BMessage foreign('abcd');
	foreign.AddString("text", "not a shelf");
	std::vector<char> foreignBytes = Flat(foreign);

	BMessage good('shlf');
	good.AddInt32("be:format", 1);
	std::vector<char> replicant = Flat(ReplicantArchive("Kept", BRect(0, 0, 9, 9)));
	good.AddData("be:replicant", B_RAW_TYPE, replicant.data(), ssize_t(replicant.size()), false);
	std::vector<char> goodBytes = Flat(good);
	std::vector<char> truncated(goodBytes.begin(), goodBytes.begin() + goodBytes.size() / 2);

	// A good store with a damaged entry: the rest comes back.
	BMessage damaged('shlf');
	damaged.AddInt32("be:format", 1);
	// A broken entry ahead of a good one, to show that reading goes on after it.
	damaged.AddData("be:replicant", B_RAW_TYPE, noise.data(), 100, false);
	damaged.AddData("be:replicant", B_RAW_TYPE, replicant.data(), ssize_t(replicant.size()), false);

	// "restored" is the number of replicants that come back, "kept" the bytes expected in
	// "be:unreadable".
	struct Case {
		const char* name;
		std::vector<char> bytes;
		int32 restored;
		std::vector<char> kept;
	} cases[] = {
		{"random", noise, 0, noise},
		{"truncated", truncated, 0, truncated},
		{"foreign", foreignBytes, 0, foreignBytes},
		{"empty", {}, 0, {}},
		{"damaged entry", Flat(damaged), 1, std::vector<char>(noise.begin(), noise.begin() + 100)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		BMallocIO& io = NewStream();
		io.Write(c.bytes.data(), c.bytes.size());
		io.Seek(0, SEEK_SET);
		NewShelf(&io);
		ASSERT_TRUE(window->Lock());
		EXPECT_EQ(shelf->CountReplicants(), c.restored);
		window->Unlock();
		ASSERT_EQ(Add(ReplicantArchive("New", BRect(0, 0, 9, 9))), B_OK);
		io.Seek(0, SEEK_SET);
		DeleteShelf();

		BMessage store = StoreAt(io, 0);
		// The new replicant follows the restored ones, so its index equals their number: 1 after
		// the damaged entry, 0 in the other cases.
		EXPECT_TRUE(store.HasData("be:replicant", B_RAW_TYPE, c.restored));
		EXPECT_EQ(RawAt(store, "be:unreadable", 0), c.kept);
		// Read again, what was kept is kept again.
		io.Seek(0, SEEK_SET);
		// This shelf gets nothing new, so what it writes can only come from what it has read.
		NewShelf(&io);
		io.Seek(0, SEEK_SET);
		DeleteShelf();
		EXPECT_EQ(RawAt(StoreAt(io, 0), "be:unreadable", 0), c.kept);
	}
}

TEST_F(ShelfTest, BadArchivesAreZombiesOrErrors)
{
	NewShelf(NULL);

	BMessage pathAddOn = ZombieArchive("Path");
	pathAddOn.ReplaceString("class", "ShelfTestReplicant");
	// "add_on" should hold an application signature. A library path there is not loaded; the
	// archive becomes a zombie.
	pathAddOn.ReplaceString("add_on", "/tmp/libshelf_test_replicants.so");
	BMessage dotsAddOn = pathAddOn;
	dotsAddOn.ReplaceString("add_on", "application/../../tmp/x");

	BMessage huge = ReplicantArchive("Huge", BRect(0, 0, 9, 9));
	huge.ReplaceRect("_frame", BRect(0, 0, 1e30f, 1e30f));
	BMessage notFinite = huge;
	notFinite.ReplaceRect("_frame", BRect(0, 0, std::numeric_limits<float>::quiet_NaN(), 5));
	BMessage hugeChild = ReplicantArchive("Parent", BRect(0, 0, 9, 9));
	// The parent's own frame is fine, so refusing it takes a look into the archived children.
	hugeChild.AddMessage("_views", &huge);

	// As deep as a message may nest, and then some: the deepest levels are
	// refused by the message itself.
	BMessage deep = ReplicantArchive("Deep", BRect(0, 0, 9, 9));
	// Wraps the archive in one more parent per step and stops when the message refuses the next
	// level. What is left is the deepest archive that could be built.
	for (int level = 0; level < 100; level++) {
		BMessage parent = ReplicantArchive("Deep", BRect(0, 0, 9, 9));
		if (parent.AddMessage("_views", &deep) != B_OK)
			break;
		deep = parent;
	}

	// "added" is true for zombies too. They take a place on the shelf, while a refused archive
	// leaves the count as it was.
	struct Case {
		const char* name;
		BMessage archive;
		bool added;
	} cases[] = {
		{"unknown class", ZombieArchive("Unknown"), true},
		{"library path in add_on", pathAddOn, true},
		{"dots in add_on", dotsAddOn, true},
		{"huge frame", huge, false},
		{"frame not finite", notFinite, false},
		{"huge frame of a child", hugeChild, false},
		{"no class", BMessage(B_ARCHIVED_OBJECT), false},
		{"deep nesting", deep, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(window->Lock());
		int32 before = shelf->CountReplicants();
		BMessage archive = c.archive;
		status_t status = shelf->AddReplicant(&archive, BPoint(1, 1));
		EXPECT_EQ(status == B_OK, c.added);
		EXPECT_EQ(shelf->CountReplicants(), before + (c.added ? 1 : 0));
		window->Unlock();
	}
	ASSERT_TRUE(window->Lock());
	status_t loadStatus;
	// Index 1 is the archive with the library path, the second one added. Its status tells that
	// the "add_on" was refused, not merely that a class was missing.
	shelf->ReplicantAt(1, NULL, NULL, &loadStatus);
	EXPECT_EQ(loadStatus, B_BAD_VALUE);
	window->Unlock();
	// Here the archive is good and only the place is not finite.
	EXPECT_EQ(Add(ReplicantArchive("Absurd place", BRect(0, 0, 9, 9)), BPoint(INFINITY, 0)), B_BAD_VALUE);
}

TEST_F(ShelfTest, LoadsALibraryOnlyThroughItsApplication)
{
	NewShelf(NULL);
	BMessage archive(B_ARCHIVED_OBJECT);
	// This program does not define the class, so a good load status means that the code came from
	// the library.
	archive.AddString("class", "ShelfTestReplicant");
	archive.AddString("_name", "FromLibrary");
	archive.AddRect("_frame", BRect(0, 0, 19, 19));
	archive.AddString("add_on", kHostSignature);
	ASSERT_EQ(Add(archive), B_OK);
	ASSERT_TRUE(window->Lock());
	BView* replicant;
	status_t loadStatus;
	shelf->ReplicantAt(0, &replicant, NULL, &loadStatus);
	EXPECT_EQ(loadStatus, B_OK);
	ASSERT_NE(replicant, nullptr);
	EXPECT_STREQ(replicant->Name(), "FromLibrary");
	window->Unlock();
}

TEST_F(ShelfTest, IdsStayWhileReplicantsLive)
{
	NewShelf(NULL);
	for (const char* name : {"A", "B", "C"})
		ASSERT_EQ(Add(ReplicantArchive(name, BRect(0, 0, 9, 9))), B_OK);
	ASSERT_TRUE(window->Lock());
	uint32 ids[3];
	for (int32 i = 0; i < 3; i++)
		shelf->ReplicantAt(i, NULL, &ids[i]);
	EXPECT_NE(ids[0], ids[1]);
	EXPECT_NE(ids[1], ids[2]);
	// Removes "B". The cast picks the overload that takes an index. Afterwards "A" stays at 0 and
	// "C" moves from 2 to 1, but both keep their IDs.
	EXPECT_EQ(shelf->DeleteReplicant(int32(1)), B_OK);
	EXPECT_EQ(shelf->IndexOf(ids[0]), 0);
	EXPECT_EQ(shelf->IndexOf(ids[1]), -1);
	EXPECT_EQ(shelf->IndexOf(ids[2]), 1);
	window->Unlock();
	ASSERT_EQ(Add(ReplicantArchive("D", BRect(0, 0, 9, 9))), B_OK);
	ASSERT_TRUE(window->Lock());
	uint32 newID;
	shelf->ReplicantAt(2, NULL, &newID);
	EXPECT_NE(newID, ids[0]);
	// The ID of the deleted "B" must not be given out again, or a client that still held it would
	// reach "D" instead.
	EXPECT_NE(newID, ids[1]);
	EXPECT_NE(newID, ids[2]);
	BView* first;
	shelf->ReplicantAt(0, &first);
	EXPECT_EQ(shelf->DeleteReplicant(first), B_OK);
	EXPECT_EQ(shelf->CountReplicants(), 2);
	EXPECT_EQ(shelf->DeleteReplicant(int32(5)), B_BAD_INDEX);
	window->Unlock();
}

TEST_F(ShelfTest, DroppedArchivesJoinTheShelf)
{
	NewShelf(NULL);
	BMessage drop = ReplicantArchive("Dropped", BRect(0, 0, 9, 9));
	drop.what = B_ARCHIVED_OBJECT;
	ASSERT_TRUE(window->Lock());
	// A drop carries its place in screen coordinates. The shelf has to turn them back into (30,
	// 40) of the view, wherever the window stands.
	BPoint where = view->ConvertToScreen(BPoint(30, 40));
	window->Unlock();
	BPrivate::MessageAccess::SetDropped(&drop, where, BPoint(0, 0));
	ASSERT_EQ(window->PostMessage(&drop, view), B_OK);
	// The drop is handled in the window's thread, so the check has to wait until the queue has
	// been worked off. The lock is not held here for the same reason.
	ASSERT_EQ(BPrivate::WindowAccess::Sync(window), B_OK);
	ASSERT_TRUE(window->Lock());
	BView* replicant;
	ASSERT_NE(shelf->ReplicantAt(0, &replicant), nullptr);
	EXPECT_EQ(replicant->Frame().LeftTop(), BPoint(30, 40));
	window->Unlock();
}

TEST_F(ShelfTest, AnswersItsScriptingSuite)
{
	NewShelf(NULL);
	ASSERT_EQ(Add(ReplicantArchive("First", BRect(0, 0, 9, 9))), B_OK);
	ASSERT_EQ(Add(ZombieArchive("Second")), B_OK);

	// Reached through the window and the view, as another program would.
	BMessage reply = Send(BPrivate::shelf_messenger_request("ContainerView"), BMessenger(window));
	BMessenger target;
	ASSERT_EQ(reply.FindMessenger("result", &target), B_OK);
	EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
	// The way through the window and the view must end at the same target as a messenger made
	// directly from the shelf.
	EXPECT_EQ(target, BMessenger(shelf, window));

	reply = Send(BPrivate::shelf_messenger_request("Nowhere"), BMessenger(window));
	EXPECT_FALSE(reply.HasMessenger("result"));
	EXPECT_EQ(reply.GetInt32("error", B_OK), B_NAME_NOT_FOUND);

	std::vector<int32> ids;
	// Lists the replicants as a client without a count would: it asks for index 0, 1, 2 until a
	// reply has no "result". That last reply must carry an error.
	for (int32 index = 0;; index++) {
		reply = Send(BPrivate::replicant_id_request(index), target);
		int32 id;
		if (reply.FindInt32("result", &id) != B_OK) {
			EXPECT_NE(reply.GetInt32("error", B_OK), B_OK);
			break;
		}
		EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
		ids.push_back(id);
	}
	ASSERT_EQ(ids.size(), 2u);

	auto byID = BPrivate::replicant_request;
	reply = Send(byID(B_GET_PROPERTY, "Name", ids[0]), target);
	EXPECT_STREQ(reply.GetString("result", ""), "First");
	EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
	reply = Send(byID(B_GET_PROPERTY, "Name", ids[1]), target);
	EXPECT_STREQ(reply.GetString("result", ""), "Second");

	// Without a property the request is for the replicant itself, and the answer is its archive.
	reply = Send(byID(B_GET_PROPERTY, NULL, ids[1]), target);
	BMessage archive;
	ASSERT_EQ(reply.FindMessage("result", &archive), B_OK);
	EXPECT_TRUE(archive.HasSameData(ZombieArchive("Second")));

	BMessage byName(B_GET_PROPERTY);
	// "ID" is added first and so resolved last, on the replicant that the name has found.
	byName.AddSpecifier("ID");
	byName.AddSpecifier("Replicant", "Second");
	EXPECT_EQ(Send(byName, target).GetInt32("result", -1), ids[1]);

	BMessage count(B_COUNT_PROPERTIES);
	count.AddSpecifier("Replicant");
	EXPECT_EQ(Send(count, target).GetInt32("result", -1), 2);

	reply = Send(byID(B_DELETE_PROPERTY, NULL, ids[0]), target);
	EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
	// The ID of a deleted replicant must give an error and not lead to the one that moved into its
	// place.
	reply = Send(byID(B_GET_PROPERTY, "Name", ids[0]), target);
	EXPECT_NE(reply.GetInt32("error", B_OK), B_OK);
	EXPECT_FALSE(reply.HasString("result"));
	EXPECT_EQ(Send(count, target).GetInt32("result", -1), 1);

	BMessage create =
		BPrivate::create_replicant_request(ReplicantArchive("Created", BRect(0, 0, 9, 9)), BPoint(10, 55));
	EXPECT_EQ(Send(create, target).GetInt32("error", -1), B_OK);
	ASSERT_TRUE(window->Lock());
	BView* created;
	// "First" is gone and "Second" is at index 0, so the created replicant is at 1.
	ASSERT_NE(shelf->ReplicantAt(1, &created), nullptr);
	EXPECT_STREQ(created->Name(), "Created");
	EXPECT_EQ(created->Frame().LeftTop(), BPoint(10, 55));
	window->Unlock();

	struct Refused {
		const char* name;
		BMessage request;
	} refused[] = {
		{"unknown property", BMessage(B_GET_PROPERTY)},
		{"range specifier", BMessage(B_GET_PROPERTY)},
		{"unknown property of a replicant", byID(B_GET_PROPERTY, "Colour", ids[1])},
	};
	// The specifiers are added here because the initializer can only set the command.
	refused[0].request.AddSpecifier("Shoes");
	refused[1].request.AddSpecifier("Replicant", 0, 2);
	for (Refused& r : refused) {
		SCOPED_TRACE(r.name);
		reply = Send(r.request, target);
		EXPECT_EQ(reply.GetInt32("error", B_OK), B_BAD_SCRIPT_SYNTAX);
		EXPECT_TRUE(reply.HasString("message"));
	}

	reply = Send(BMessage(B_GET_SUPPORTED_SUITES), target);
	bool found = false;
	const char* suite;
	// Looks through the whole list, since the reply names the suites of the base classes as well.
	for (int32 i = 0; reply.FindString("suites", i, &suite) == B_OK; i++)
		found = found || strcmp(suite, "suite/vnd.Be-shelf") == 0;
	EXPECT_TRUE(found);
	BPropertyInfo info;
	EXPECT_EQ(reply.FindFlat("messages", &info), B_OK);
}

} // namespace

namespace {

// A disk that fills up: nothing is written past its room, and a write that
// reaches it writes what fits and fails.
class FullDiskIO : public BMallocIO {
public:
	explicit FullDiskIO(size_t room) : fRoom(room) {}

	// With a room of 65536, writing 10000 bytes at 60000 stores the first 5536 and returns
	// B_DEVICE_FULL. The caller is left with a half-done write, as on a real disk.
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override
	{
		if (position < 0 || size_t(position) + size <= fRoom)
			return BMallocIO::WriteAt(position, buffer, size);
		// Compares before subtracting, because the sizes are unsigned and a position past the room
		// would wrap round to a huge number.
		size_t fits = size_t(position) < fRoom ? fRoom - size_t(position) : 0;
		if (fits > 0)
			BMallocIO::WriteAt(position, buffer, fits);
		return B_DEVICE_FULL;
	}

private:
	size_t fRoom;
};

std::vector<char> Contents(BMallocIO& io)
{
	const char* data = static_cast<const char*>(io.Buffer());
	return std::vector<char>(data, data + io.BufferLength());
}

// A zombie: its archive is written back as it came, payload and all.
BMessage BigArchive(const char* name, size_t size)
{
	// The class cannot be found, so the payload stays in the archive however often it is stored.
	BMessage archive = ZombieArchive(name);
	std::string payload(size, 'p');
	archive.AddData("payload", B_RAW_TYPE, payload.data(), ssize_t(payload.size()));
	return archive;
}

} // namespace

// Before, the store flattened to more than a message may hold: nothing of
// it could be read back, not even the small replicant.
TEST_F(ShelfTest, AReplicantThatWouldOverfillTheStoreIsRefused)
{
	// One archive of this size fits into a store and two do not, so the second is refused while
	// the first stays.
	constexpr size_t kBig = 40 * 1024 * 1024;
	BMallocIO& io = NewStream();
	NewShelf(&io);
	EXPECT_EQ(Add(ReplicantArchive("Small", BRect(0, 0, 9, 9))), B_OK);
	EXPECT_EQ(Add(BigArchive("First", kBig)), B_OK);
	EXPECT_EQ(Add(BigArchive("Second", kBig)), B_NO_MEMORY);
	BMessage drop = BigArchive("Dropped", kBig);
	drop.what = B_ARCHIVED_OBJECT;
	BPrivate::MessageAccess::SetDropped(&drop, BPoint(20, 20), BPoint(0, 0));
	ASSERT_TRUE(window->Lock());
	// Called directly under the lock, so the drop has been handled when the call returns. It gives
	// no status, and the unchanged count shows the refusal.
	shelf->MessageReceived(&drop);
	EXPECT_EQ(shelf->CountReplicants(), 2);
	io.Seek(0, SEEK_SET);
	EXPECT_EQ(shelf->Save(), B_OK);
	window->Unlock();
	DeleteShelf();

	io.Seek(0, SEEK_SET);
	NewShelf(&io);
	ASSERT_TRUE(window->Lock());
	ASSERT_EQ(shelf->CountReplicants(), 2);
	// ReplicantAt() returns the archive, which is there for the zombie as well as for the view.
	EXPECT_STREQ(shelf->ReplicantAt(0)->GetString("_name", ""), "Small");
	EXPECT_STREQ(shelf->ReplicantAt(1)->GetString("_name", ""), "First");
	window->Unlock();
}

// Save() tells of a full disk, and what was on it stays as it was, at the
// save and at deletion alike.
TEST_F(ShelfTest, AFailedWriteLeavesTheOldStoreAsItWas)
{
	// Room enough for the small store, but not for the 100 KiB archive added later.
	FullDiskIO io(64 * 1024);
	io.SetSize(0);
	NewShelf(&io);
	EXPECT_EQ(Add(ReplicantArchive("Old", BRect(0, 0, 9, 9))), B_OK);
	DeleteShelf();
	std::vector<char> old = Contents(io);
	ASSERT_FALSE(old.empty());

	io.Seek(0, SEEK_SET);
	NewShelf(&io);
	io.Seek(0, SEEK_SET);
	// Adding succeeds, since the replicant lives in memory. The full disk shows only when the
	// store is written.
	EXPECT_EQ(Add(BigArchive("Too big for the disk", 100 * 1024)), B_OK);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(shelf->Save(), B_DEVICE_FULL);
	window->Unlock();
	// The disk takes the part of a write that fits, so this holds only if the old bytes are put
	// back or were not touched.
	EXPECT_EQ(Contents(io), old);
	// Deleting the shelf saves once more and fails in the same way, with no status to tell of it.
	DeleteShelf();
	EXPECT_EQ(Contents(io), old);

	io.Seek(0, SEEK_SET);
	NewShelf(&io);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(shelf->CountReplicants(), 1);
	if (shelf->CountReplicants() == 1) {
		EXPECT_STREQ(shelf->ReplicantAt(0)->GetString("_name", ""), "Old");
	}
	window->Unlock();
	// The stream is this test's own: the shelf goes before it.
	DeleteShelf();
}

// However large the damaged part, no byte of it is lost: kept whole while a
// store can hold it, never written over when it cannot.
TEST_F(ShelfTest, ADamagedStoreLosesNoByte)
{
	// "saved" is what Save() returns. A part that no store can hold makes it refuse, since writing
	// would lose those bytes.
	struct {
		const char* name;
		size_t size;
		status_t saved;
	} cases[] = {
		{"small", 3000, B_OK},
		{"larger than half the bound", 40 * 1024 * 1024, B_OK},
		{"larger than the bound", B_MESSAGE_MAX_FLATTENED_SIZE + 1024, B_NOT_ALLOWED},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.name);
		std::vector<char> damaged(entry.size);
		std::mt19937 random(11);
		for (char& c : damaged)
			c = char(random());
		BMallocIO& io = NewStream();
		io.Write(damaged.data(), damaged.size());
		io.Seek(0, SEEK_SET);
		NewShelf(&io);
		io.Seek(0, SEEK_SET);
		ASSERT_TRUE(window->Lock());
		EXPECT_EQ(shelf->Save(), entry.saved);
		window->Unlock();
		DeleteShelf();
		if (entry.saved != B_OK) {
			// Compared inside EXPECT_TRUE, so a failure does not print megabytes of bytes.
			EXPECT_TRUE(Contents(io) == damaged);
			continue;
		}
		EXPECT_TRUE(RawAt(StoreAt(io, 0), "be:unreadable", 0) == damaged);
	}
}

namespace {

// The names and frames of the replicants stored in the file; empty when it
// holds no whole store.
std::vector<std::pair<std::string, BRect>> StoredIn(const std::string& path)
{
	std::string bytes = test::ReadFile(path);
	BMessage store;
	std::vector<std::pair<std::string, BRect>> replicants;
	if (store.Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK)
		return replicants;
	const void* data;
	ssize_t size;
	for (int32 i = 0; store.FindData("be:replicant", B_RAW_TYPE, i, &data, &size) == B_OK; i++) {
		BMessage archive;
		archive.Unflatten(static_cast<const char*>(data), size);
		replicants.emplace_back(archive.GetString("_name", ""), archive.GetRect("_frame", BRect()));
	}
	return replicants;
}

// Tells a replaced file from one written in place: a new file under the same path has another
// inode. It gives 0 when there is no file.
ino_t InodeOf(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// Before, a store was written only when its shelf was deleted: a program
// killed or crashed lost every change of its run. A file store is now
// replaced within a second of each change (one added, moved or deleted),
// once for changes that come together, and the BFile the owner holds is the
// new file.
TEST_F(ShelfTest, AFileStoreIsReplacedSoonAfterEachChange)
{
	std::string path = test::MakeTemporaryFolder("store") + "/store";
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	NewShelf(&file);
	file.Seek(0, SEEK_SET);
	using Stored = std::vector<std::pair<std::string, BRect>>;
	// Until the file holds what is expected; the files it went through.
	auto becomes = [&](const Stored& expected, std::set<ino_t>* files) {
		// Each look notes the inode as well as the contents, so a file that was there only briefly
		// is likely to be counted too.
		return test::WaitFor(
			[&] {
				files->insert(InodeOf(path));
				return StoredIn(path) == expected;
			},
			1000000, 2000);
	};

	std::set<ino_t> files;
	ino_t first = InodeOf(path);
	// The lock is held over the three additions, so the window's thread cannot act between them.
	ASSERT_TRUE(window->Lock());
	for (const char* name : {"A", "B", "C"}) {
		BMessage archive = ReplicantArchive(name, BRect(0, 0, 9, 9));
		ASSERT_EQ(shelf->AddReplicant(&archive, BPoint(10, 10)), B_OK);
	}
	window->Unlock();
	BRect at10(10, 10, 19, 19);
	EXPECT_TRUE(becomes({{"A", at10}, {"B", at10}, {"C", at10}}, &files));
	// Leaves time for a second write that should not come. After the original empty file is taken
	// out of the set, exactly one inode must remain.
	snooze(500000);
	files.insert(InodeOf(path));
	files.erase(first);
	EXPECT_EQ(files.size(), 1u) << "the three were written once";
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(file.Position(), 0);
	window->Unlock();

	ASSERT_TRUE(window->Lock());
	BView* replicant;
	shelf->ReplicantAt(0, &replicant);
	// The view is moved directly and not through the shelf, which has to notice it by itself. The
	// frame of "A" becomes 40 to 49 by 50 to 59.
	replicant->MoveTo(40, 50);
	window->Unlock();
	EXPECT_TRUE(becomes({{"A", BRect(40, 50, 49, 59)}, {"B", at10}, {"C", at10}}, &files));

	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(shelf->DeleteReplicant(1), B_OK);
	window->Unlock();
	EXPECT_TRUE(becomes({{"A", BRect(40, 50, 49, 59)}, {"C", at10}}, &files));

	// The owner's BFile is the store itself, as a later owner's save needs.
	ASSERT_TRUE(window->Lock());
	struct stat info = {};
	EXPECT_EQ(file.GetStat(&info), B_OK);
	// The file under the path is a new one by now, and the BFile opened at the start must have
	// followed it.
	EXPECT_EQ(info.st_ino, InodeOf(path));
	window->Unlock();
	DeleteShelf();
	EXPECT_EQ(StoredIn(path).size(), 2u);
}

// A replicant whose own state changed (a note's words typed) says so with
// B_REPLICANT_CHANGED, from its view or a child of it: the store holds the
// new state within a second, a burst of them written once. A view on no
// shelf that says it changes nothing.
TEST_F(ShelfTest, AReplicantThatSaysItChangedIsWrittenSoonAndOnceForABurst)
{
	std::string path = test::MakeTemporaryFolder("changed") + "/store";
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	NewShelf(&file);
	BTextView original(BRect(0, 0, 99, 29), "Note", BRect(2, 2, 97, 27), B_FOLLOW_NONE);
	original.AddChild(new BView(BRect(90, 20, 99, 29), "Handle", B_FOLLOW_NONE, 0));
	original.SetText("first");
	BMessage archive;
	// The deep archive takes the child "Handle" along, which is needed below to report a change
	// from inside the replicant.
	ASSERT_EQ(original.Archive(&archive, true), B_OK);
	ASSERT_EQ(Add(archive, BPoint(5, 5)), B_OK);
	// Reads the text of the first replicant from the file, not from the view. The two texts in
	// brackets make a missing store and a missing field visible in a failure.
	auto storedText = [&] {
		std::string bytes = test::ReadFile(path);
		BMessage store, stored;
		const void* data;
		ssize_t size;
		if (store.Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK ||
			store.FindData("be:replicant", B_RAW_TYPE, 0, &data, &size) != B_OK ||
			stored.Unflatten(static_cast<const char*>(data), size) != B_OK)
			return std::string("(no store)");
		return std::string(stored.GetString("_text", "(no text)"));
	};
	// Waits for the write caused by adding the note, so that it is not mistaken for one caused by
	// the messages below.
	ASSERT_TRUE(test::WaitFor([&] { return storedText() == "first"; }, 1000000, 2000));
	BView* plain = new BView(BRect(200, 200, 209, 209), "Plain", B_FOLLOW_NONE, 0);
	ASSERT_TRUE(window->Lock());
	view->AddChild(plain);
	window->Unlock();
	// Nothing is due: said by a view that is no replicant, it is let go.
	snooze(500000);
	ino_t before = InodeOf(path);
	window->PostMessage(B_REPLICANT_CHANGED, plain);
	snooze(500000);
	EXPECT_EQ(InodeOf(path), before) << "a view on no shelf had the store written";

	ASSERT_TRUE(window->Lock());
	BView* replicant = NULL;
	shelf->ReplicantAt(0, &replicant);
	auto* note = dynamic_cast<BTextView*>(replicant);
	ASSERT_NE(note, nullptr);
	BView* handle = note->FindView("Handle");
	ASSERT_NE(handle, nullptr);
	std::string typed = "first";
	// The lock is held throughout, so the ten messages pile up and are handled only after the
	// unlock. Note and child both report, to cover the two ways a change can be told.
	for (const char* word : {" words", " typed", " one", " by", " one"}) {
		note->Insert(note->TextLength(), word, int32(strlen(word)));
		typed += word;
		window->PostMessage(B_REPLICANT_CHANGED, note);
		window->PostMessage(B_REPLICANT_CHANGED, handle);
	}
	window->Unlock();
	bigtime_t asked = system_time();
	std::set<ino_t> files;
	EXPECT_TRUE(test::WaitFor(
		[&] {
			files.insert(InodeOf(path));
			return storedText() == typed;
		},
		1000000, 2000))
		<< storedText();
	// Measured from the unlock, the first moment at which the window can handle the messages.
	EXPECT_LT(system_time() - asked, 1000000);
	snooze(500000);
	files.insert(InodeOf(path));
	// Without the inode from before the burst, one file is left if the ten messages led to a
	// single write.
	files.erase(before);
	EXPECT_EQ(files.size(), 1u) << "the burst was written once";
	DeleteShelf();
}

// A file its owner opened for reading only is read and never written.
TEST_F(ShelfTest, AFileOpenedForReadingIsReadAndKeptAsItIs)
{
	std::string path = test::MakeTemporaryFolder("read-only") + "/store";
	{
		// The inner block closes this file before the path is opened again for reading only.
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		NewShelf(&file);
		EXPECT_EQ(Add(ReplicantArchive("Kept", BRect(0, 0, 9, 9))), B_OK);
		file.Seek(0, SEEK_SET);
		DeleteShelf();
	}
	std::string bytes = test::ReadFile(path);
	BFile file(path.c_str(), B_READ_ONLY);
	NewShelf(&file);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(shelf->CountReplicants(), 1);
	BMessage archive = ReplicantArchive("Not kept", BRect(0, 0, 9, 9));
	// The shelf itself still takes replicants; only the saving is refused.
	EXPECT_EQ(shelf->AddReplicant(&archive, BPoint(0, 0)), B_OK);
	EXPECT_EQ(shelf->Save(), B_PERMISSION_DENIED);
	window->Unlock();
	// Gives a delayed write time to happen, so that the comparison below would show it.
	snooze(500000);
	DeleteShelf();
	EXPECT_EQ(test::ReadFile(path), bytes);
}

// The store's header promises that nothing it held is dropped; that holds
// for fields the shelf does not know too.
TEST_F(ShelfTest, UnknownFieldsOfAStoreAreKeptByteForByte)
{
	BMessage inner('innr');
	inner.AddString("text", "nested");
	BMessage good('shlf');
	good.AddInt32("be:format", 1);
	// The "later:" fields cover a string, repeated numbers, data of fixed and of loose size, and a
	// nested message, because a message stores these in different ways.
	good.AddString("later:note", "written by a newer shelf");
	good.AddInt32("later:numbers", 1);
	good.AddInt32("later:numbers", 2);
	good.AddData("later:fixed", 'FIXD', "abcd", 4, true);
	good.AddData("later:fixed", 'FIXD', "efgh", 4, true);
	good.AddData("later:loose", 'LOOS', "x", 1, false);
	good.AddMessage("later:message", &inner);
	std::vector<char> replicant = Flat(ReplicantArchive("Kept", BRect(0, 0, 9, 9)));
	good.AddData("be:replicant", B_RAW_TYPE, replicant.data(), ssize_t(replicant.size()), false);
	BMallocIO& io = NewStream();
	std::vector<char> bytes = Flat(good);
	io.Write(bytes.data(), bytes.size());
	io.Seek(0, SEEK_SET);
	NewShelf(&io);
	EXPECT_EQ(Add(ReplicantArchive("New", BRect(0, 0, 9, 9))), B_OK);
	io.Seek(0, SEEK_SET);
	DeleteShelf();

	BMessage store = StoreAt(io, 0);
	// Index 1 exists only if both the restored "Kept" and the added "New" were written.
	EXPECT_TRUE(store.HasData("be:replicant", B_RAW_TYPE, 1));
	for (const char* name : {"later:note", "later:numbers", "later:fixed", "later:loose", "later:message"}) {
		SCOPED_TRACE(name);
		// Each field is copied alone into a message of its own, so the flattened bytes can be
		// compared without the replicants, which differ between the two stores.
		BMessage kept(good.what);
		BMessage written(store.what);
		type_code type;
		int32 count;
		bool fixedSize;
		ASSERT_EQ(good.GetInfo(name, &type, &count, &fixedSize), B_OK);
		for (int32 i = 0; i < count; i++) {
			const void* data;
			ssize_t size;
			ASSERT_EQ(good.FindData(name, type, i, &data, &size), B_OK);
			kept.AddData(name, type, data, size, fixedSize);
			ASSERT_EQ(store.FindData(name, type, i, &data, &size), B_OK);
			written.AddData(name, type, data, size, fixedSize);
		}
		type_code writtenType;
		int32 writtenCount;
		bool writtenFixed;
		ASSERT_EQ(store.GetInfo(name, &writtenType, &writtenCount, &writtenFixed), B_OK);
		EXPECT_EQ(writtenType, type);
		EXPECT_EQ(writtenCount, count);
		// The fixed-size flag is compared by itself, because the copies above both take it from
		// the good store and would hide a difference.
		EXPECT_EQ(writtenFixed, fixedSize);
		EXPECT_EQ(Flat(written), Flat(kept));
	}
}
