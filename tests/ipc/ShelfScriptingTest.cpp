// Scripts the shelf of another process as the inspector does: by the host's
// signature, window 0, view "ContainerView"; and restarts the host to see
// its store come back whole.

#include <AppDefs.h>
#include <Errors.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <View.h>
#include <image.h>

#include "PeerProcess.h"
#include "ShelfClient.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

using test::ByID;
using test::Create;
using test::Ids;
using test::Names;
using test::PlainArchive;
using test::Send;
using test::ZombieArchive;

namespace {

const char* const kHostSignature = "application/x-vnd.test-shelf-host";
const bigtime_t kStartTimeout = 10000000;
const bigtime_t kReplyTimeout = test::kShelfReplyTimeout;

std::string StorePath()
{
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path);
	path.Append("ShelfHost_data");
	return path.Path();
}

BMessenger ShelfMessenger()
{
	return test::ShelfMessenger(BMessenger(kHostSignature), "ContainerView");
}

BMessage LibraryArchive(const char* name)
{
	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", "ShelfTestReplicant");
	archive.AddString("_name", name);
	archive.AddRect("_frame", BRect(0, 0, 39, 19));
	archive.AddString("add_on", kHostSignature);
	return archive;
}

// Asks the host to quit and waits until its shelf has written the store.
void QuitHost(test::PeerProcess& host)
{
	BMessenger application(kHostSignature, host.Team());
	ASSERT_EQ(application.SendMessage(B_QUIT_REQUESTED), B_OK);
	EXPECT_EQ(host.ReadLine(kStartTimeout), "saved");
	host.Kill();
}

TEST(ShelfScriptingTest, ScriptedAsTheInspectorDoesAndKeptAcrossARestart)
{
	unlink(StorePath().c_str());
	std::vector<std::string> before;
	std::vector<int32> idsBefore;
	{
		test::PeerProcess host("ShelfHost");
		ASSERT_EQ(host.ReadLine(kStartTimeout), "ready");
		BMessenger shelf = ShelfMessenger();
		ASSERT_TRUE(shelf.IsValid());
		EXPECT_EQ(shelf.Team(), host.Team());
		EXPECT_TRUE(Ids(shelf).empty());

		EXPECT_EQ(Create(shelf, LibraryArchive("FromLibrary"), BPoint(10, 15)), B_OK);
		EXPECT_EQ(Create(shelf, PlainArchive("Plain"), BPoint(10, 55)), B_OK);
		EXPECT_EQ(Create(shelf, ZombieArchive("Ghost"), BPoint(10, 95)), B_OK);
		EXPECT_EQ(Create(shelf, PlainArchive("Doomed"), BPoint(10, 135)), B_OK);
		std::vector<int32> ids = Ids(shelf);
		ASSERT_EQ(ids.size(), 4u);
		EXPECT_EQ(Names(shelf), (std::vector<std::string>{"FromLibrary", "Plain", "Ghost", "Doomed"}));

		// The archive of a live replicant is its own, saved now.
		BMessage reply = Send(shelf, ByID(B_GET_PROPERTY, NULL, ids[0]));
		EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
		BMessage archive;
		ASSERT_EQ(reply.FindMessage("result", &archive), B_OK);
		EXPECT_STREQ(archive.GetString("class", ""), "ShelfTestReplicant");
		EXPECT_EQ(archive.GetInt32("count", 0), 1);

		reply = Send(shelf, ByID(B_DELETE_PROPERTY, NULL, ids[3]));
		EXPECT_EQ(reply.GetInt32("error", -1), B_OK);
		reply = Send(shelf, ByID(B_GET_PROPERTY, "Name", ids[3]));
		EXPECT_NE(reply.GetInt32("error", B_OK), B_OK);
		EXPECT_FALSE(reply.HasString("result"));
		idsBefore = Ids(shelf);
		EXPECT_EQ(idsBefore, (std::vector<int32>{ids[0], ids[1], ids[2]}));
		before = Names(shelf);
		QuitHost(host);
	}

	test::PeerProcess host("ShelfHost");
	ASSERT_EQ(host.ReadLine(kStartTimeout), "ready");
	BMessenger shelf = ShelfMessenger();
	ASSERT_TRUE(shelf.IsValid());
	EXPECT_EQ(Names(shelf), before);
	std::vector<int32> ids = Ids(shelf);
	ASSERT_EQ(ids.size(), 3u);
	BMessage archive;
	Send(shelf, ByID(B_GET_PROPERTY, NULL, ids[0])).FindMessage("result", &archive);
	// Archived at the quit and again now: it came back to life in between.
	EXPECT_EQ(archive.GetInt32("count", 0), 2);
	Send(shelf, ByID(B_GET_PROPERTY, NULL, ids[2])).FindMessage("result", &archive);
	EXPECT_TRUE(archive.HasSameData(ZombieArchive("Ghost")));
	QuitHost(host);
}

// A replicant whose code crashes brings down only its host, and only once:
// the next start holds what the store held, and the replicant too, set
// aside as a zombie that says why.
TEST(ShelfScriptingTest, ACrashingReplicantIsSetAsideAndKept)
{
	unlink(StorePath().c_str());
	{
		test::PeerProcess host("ShelfHost");
		ASSERT_EQ(host.ReadLine(kStartTimeout), "ready");
		BMessenger shelf = ShelfMessenger();
		ASSERT_TRUE(shelf.IsValid());
		EXPECT_EQ(Create(shelf, PlainArchive("Survivor"), BPoint(10, 15)), B_OK);
		QuitHost(host);
	}
	{
		test::PeerProcess host("ShelfHost");
		ASSERT_EQ(host.ReadLine(kStartTimeout), "ready");
		BMessenger shelf = ShelfMessenger();
		ASSERT_TRUE(shelf.IsValid());
		BMessage archive = LibraryArchive("Crasher");
		archive.ReplaceString("class", "CrashingReplicant");
		BMessage create(B_CREATE_PROPERTY);
		create.AddMessage("data", &archive);
		create.AddPoint("location", BPoint(10, 55));
		BMessage reply;
		// The host dies on it: no answer comes.
		EXPECT_NE(shelf.SendMessage(&create, &reply, kReplyTimeout, kReplyTimeout), B_OK);
		EXPECT_TRUE(test::WaitFor([&] { return !shelf.IsValid(); }, 5000000)) << "the host is gone";
	}
	test::PeerProcess host("ShelfHost");
	ASSERT_EQ(host.ReadLine(kStartTimeout), "ready");
	BMessenger shelf = ShelfMessenger();
	ASSERT_TRUE(shelf.IsValid());
	EXPECT_EQ(Names(shelf), (std::vector<std::string>{"Survivor", "Crasher"}));
	std::vector<int32> ids = Ids(shelf);
	ASSERT_EQ(ids.size(), 2u);
	EXPECT_EQ(test::Status(shelf, ids[0]), "live");
	EXPECT_EQ(test::Status(shelf, ids[1]), "zombie: set aside after it crashed (SIGABRT)");
	QuitHost(host);
}

// The image of the host's replicant library, as another team sees it.
const image_info* ReplicantLibrary(const std::vector<image_info>& images)
{
	for (const image_info& info : images) {
		std::string name = info.name;
		if (name.size() >= 28 && name.compare(name.size() - 28, 28, "/libshelf_test_replicants.so") == 0)
			return &info;
	}
	return NULL;
}

std::vector<image_info> Images(team_id team)
{
	std::vector<image_info> images;
	int32 cookie = 0;
	image_info info;
	while (get_next_image_info(team, &cookie, &info) == B_OK)
		images.push_back(info);
	return images;
}

// Unloading a replicant library from another team is refused while a
// replicant made from it lives, succeeds once the last one is gone, and the
// next replicant of that library loads it again and comes up live.
TEST(ShelfScriptingTest, ALibraryUnloadsOnceItsLastReplicantIsGone)
{
	unlink(StorePath().c_str());
	test::PeerProcess host("ShelfHost");
	ASSERT_EQ(host.ReadLine(kStartTimeout), "ready");
	BMessenger shelf = ShelfMessenger();
	ASSERT_TRUE(shelf.IsValid());
	ASSERT_EQ(Create(shelf, LibraryArchive("First"), BPoint(10, 15)), B_OK);
	ASSERT_EQ(Create(shelf, LibraryArchive("Second"), BPoint(10, 55)), B_OK);
	std::vector<int32> ids = Ids(shelf);
	ASSERT_EQ(ids.size(), 2u);

	std::vector<image_info> images = Images(host.Team());
	const image_info* library = ReplicantLibrary(images);
	ASSERT_NE(library, nullptr);
	image_id image = library->id;
	EXPECT_EQ(unload_add_on(image), B_BUSY);
	EXPECT_EQ(Send(shelf, ByID(B_DELETE_PROPERTY, NULL, ids[0])).GetInt32("error", -1), B_OK);
	EXPECT_EQ(unload_add_on(image), B_BUSY) << "one replicant of it still lives";
	EXPECT_EQ(Send(shelf, ByID(B_DELETE_PROPERTY, NULL, ids[1])).GetInt32("error", -1), B_OK);
	EXPECT_EQ(unload_add_on(image), B_OK);
	EXPECT_EQ(ReplicantLibrary(Images(host.Team())), nullptr) << "the library is gone from the host at once";
	image_info info;
	EXPECT_NE(get_image_info(image, &info), B_OK);

	// A replicant of that library arriving now is live, not a placeholder:
	// its own code archives it, counting one more.
	ASSERT_EQ(Create(shelf, LibraryArchive("Again"), BPoint(10, 95)), B_OK);
	ids = Ids(shelf);
	ASSERT_EQ(ids.size(), 1u);
	BMessage archive;
	ASSERT_EQ(Send(shelf, ByID(B_GET_PROPERTY, NULL, ids[0])).FindMessage("result", &archive), B_OK);
	EXPECT_EQ(archive.GetInt32("count", 0), 1);
	images = Images(host.Team());
	library = ReplicantLibrary(images);
	ASSERT_NE(library, nullptr) << "loaded again";
	EXPECT_EQ(library->id, image) << "the same file keeps its id";
	EXPECT_EQ(unload_add_on(image), B_BUSY);
	QuitHost(host);
}

int CountThreads(team_id team)
{
	return test::CountTeamEntries(team, "task");
}

int32 CountWindows()
{
	BMessage request(B_COUNT_PROPERTIES);
	request.AddSpecifier("Window");
	return Send(BMessenger(kHostSignature), request).GetInt32("result", -1);
}

// Archives of classes that are no view are refused before anything of them
// is made: no window opens, no thread starts, and a class whose making
// would kill the host never runs.
TEST(ShelfScriptingTest, RefusesWhatIsNoViewBeforeMakingIt)
{
	unlink(StorePath().c_str());
	test::PeerProcess host("ShelfHost");
	ASSERT_EQ(host.ReadLine(kStartTimeout), "ready");
	BMessenger shelf = ShelfMessenger();
	ASSERT_TRUE(shelf.IsValid());
	int32 windows = CountWindows();
	EXPECT_EQ(windows, 1);

	BMessage window(B_ARCHIVED_OBJECT);
	window.AddString("class", "BWindow");
	window.AddRect("_frame", BRect(50, 50, 249, 149));
	window.AddString("_title", "Opened by a drop");
	BMessage looper(B_ARCHIVED_OBJECT);
	looper.AddString("class", "BLooper");
	looper.AddString("_name", "Started by a drop");
	BMessage alert(B_ARCHIVED_OBJECT);
	alert.AddString("class", "BAlert");
	alert.AddString("_text", "Shown by a drop");
	alert.AddString("_button", "OK");
	BMessage trap = LibraryArchive("Trap");
	trap.ReplaceString("class", "ShelfTestLooper");
	struct {
		const char* name;
		BMessage archive;
	} cases[] = {{"window", window}, {"looper", looper}, {"alert", alert}, {"library looper", trap}};
	for (auto& entry : cases) {
		SCOPED_TRACE(entry.name);
		int threads = CountThreads(host.Team());
		EXPECT_EQ(Create(shelf, entry.archive, BPoint(10, 10)), B_BAD_TYPE);
		ASSERT_TRUE(shelf.IsValid());
		EXPECT_TRUE(Ids(shelf).empty());
		EXPECT_EQ(CountWindows(), windows);
		EXPECT_EQ(CountThreads(host.Team()), threads);
	}
	// A view still comes in.
	EXPECT_EQ(Create(shelf, LibraryArchive("Welcome"), BPoint(10, 15)), B_OK);
	EXPECT_EQ(Names(shelf), (std::vector<std::string>{"Welcome"}));
	QuitHost(host);
}

// Before, the shelf took both big replicants, could then not write its
// store, and after a restart not even the small one was back.
TEST(ShelfScriptingTest, ACreateThatWouldOverfillTheStoreAnswersAnError)
{
	unlink(StorePath().c_str());
	std::string payload(40 * 1024 * 1024, 'p');
	BMessage big = ZombieArchive("Big");
	big.AddData("payload", B_RAW_TYPE, payload.data(), ssize_t(payload.size()));
	{
		test::PeerProcess host("ShelfHost");
		ASSERT_EQ(host.ReadLine(kStartTimeout), "ready");
		BMessenger shelf = ShelfMessenger();
		ASSERT_TRUE(shelf.IsValid());
		EXPECT_EQ(Create(shelf, PlainArchive("Small"), BPoint(10, 15)), B_OK);
		EXPECT_EQ(Create(shelf, big, BPoint(10, 55)), B_OK);
		EXPECT_EQ(Create(shelf, big, BPoint(10, 95)), B_NO_MEMORY);
		EXPECT_EQ(Names(shelf), (std::vector<std::string>{"Small", "Big"}));
		QuitHost(host);
	}
	test::PeerProcess host("ShelfHost");
	ASSERT_EQ(host.ReadLine(kStartTimeout), "ready");
	BMessenger shelf = ShelfMessenger();
	ASSERT_TRUE(shelf.IsValid());
	EXPECT_EQ(Names(shelf), (std::vector<std::string>{"Small", "Big"}));
	QuitHost(host);
}

TEST(ShelfScriptingTest, RefusesWhatItDoesNotKnow)
{
	unlink(StorePath().c_str());
	test::PeerProcess host("ShelfHost");
	ASSERT_EQ(host.ReadLine(kStartTimeout), "ready");

	BMessage noView(B_GET_PROPERTY);
	noView.AddSpecifier("Messenger");
	noView.AddSpecifier("Shelf");
	noView.AddSpecifier("View", "Status");
	noView.AddSpecifier("Window", int32(0));
	BMessage reply = Send(BMessenger(kHostSignature), noView);
	EXPECT_FALSE(reply.HasMessenger("result"));
	EXPECT_NE(reply.GetInt32("error", B_OK), B_OK);

	BMessenger shelf = ShelfMessenger();
	ASSERT_TRUE(shelf.IsValid());
	reply = Send(shelf, ByID(B_GET_PROPERTY, "Name", 12345));
	EXPECT_NE(reply.GetInt32("error", B_OK), B_OK);
	BMessage create(B_CREATE_PROPERTY);
	reply = Send(shelf, create);
	EXPECT_NE(reply.GetInt32("error", B_OK), B_OK);
	QuitHost(host);
}

} // namespace
