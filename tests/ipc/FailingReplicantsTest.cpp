// Replicants of other programs that fail in the container as a writer's
// can: a crash sets the one that ran aside, with the inspector starting the
// container again and with the desk bar started again by hand; every way a
// replicant fails to come to life has a reason of its own, which the shelf
// answers; two programs' classes of one name each run their own code. The
// programs run on the offscreen display back end.

#include <AppDefs.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <Roster.h>
#include <View.h>
#include <image.h>

#include "PeerProcess.h"
#include "ShelfClient.h"
#include "TestEnvironment.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using test::Create;
using test::Ids;
using test::Names;
using test::PlainArchive;
using test::Send;
using test::Status;
using test::WaitFor;

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
const char* const kDeskbar = "application/x-vnd.Be-TSKB";
const char* const kFailing = "application/x-vnd.test-failing-replicants";
constexpr bigtime_t kStartTimeout = 10000000;

std::string SettingsPath(const char* relative)
{
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path, true);
	path.Append(relative);
	return path.Path();
}

// The archive of a view of a class only a replicant library has.
BMessage ArchiveOf(const char* className, const char* name, const char* signature)
{
	BMessage archive = PlainArchive(name);
	archive.ReplaceString("class", className);
	if (signature != NULL)
		archive.AddString("add_on", signature);
	return archive;
}

// One that crashes in its third Draw().
BMessage Crasher()
{
	BMessage archive = ArchiveOf("TroubleView", "Crasher", kFailing);
	archive.AddInt32("crash_at_draw", 3);
	return archive;
}

BMessage Get(const BMessenger& shelf, int32 id, const char* property = NULL)
{
	return Send(shelf, test::ByID(B_GET_PROPERTY, property, id));
}

BMessenger ContainerShelf(team_id team = -1)
{
	return test::ShelfMessenger(BMessenger(kHoldra, team), "ContainerView");
}

// The lines the program said on its standard error that begin so.
std::vector<std::string> Said(test::PeerProcess& process, const char* start, bigtime_t wait = 300000)
{
	std::vector<std::string> said;
	for (std::string line; !(line = process.ReadLine(wait)).empty();) {
		if (line.rfind(start, 0) == 0)
			said.push_back(line);
	}
	return said;
}

bool HasImage(team_id team, const char* fileName)
{
	int32 cookie = 0;
	image_info info;
	while (get_next_image_info(team, &cookie, &info) == B_OK) {
		std::string name = info.name;
		if (name.substr(name.rfind('/') + 1) == fileName)
			return true;
	}
	return false;
}

class FailingReplicantsTest : public testing::Test {
protected:
	void SetUp() override
	{
		setenv("REPLICANTS_DISPLAY", "offscreen", 1);
		std::filesystem::remove_all(SettingsPath("Holdra"));
		std::filesystem::remove_all(SettingsPath("Tray"));
	}
};

// Each mistake a writer makes gives its own reason: in the create's reply,
// in the shelf's "Status" by id, index and name, and once on the host's
// standard error. None takes the container down.
TEST_F(FailingReplicantsTest, EveryZombieSaysWhy)
{
	const std::string bin = std::filesystem::canonical(test::BinFolder()).string();
	const std::string library = "libfailing_replicants.so has no ";
	struct Case {
		const char* mistake;
		BMessage archive;
		std::string status;
	} cases[] = {
		// First: once the failing program's library is loaded, its class is
		// found there whatever "add_on" says.
		{"an \"add_on\" naming another program", ArchiveOf("TroubleView", "Stray", "application/x-vnd.test-oops-one"),
			"zombie: liboops_one.so has no TroubleView::Instantiate(BMessage*) the platform can find: it is missing, "
			"or defined inside the class, where it is never emitted, or not exported"},
		{"no Instantiate", ArchiveOf("NoInstantiateView", "None", kFailing),
			"zombie: " + library +
				"NoInstantiateView::Instantiate(BMessage*) the platform can find: it is missing, or defined inside the "
				"class, where it is never emitted, or not exported"},
		{"Instantiate defined inside the class", ArchiveOf("InlineInstantiateView", "Inline", kFailing),
			"zombie: " + library +
				"InlineInstantiateView::Instantiate(BMessage*) the platform can find: it is missing, or defined "
				"inside the class, where it is never emitted, or not exported"},
		{"Instantiate not exported", ArchiveOf("HiddenInstantiateView", "Hidden", kFailing),
			"zombie: " + library +
				"HiddenInstantiateView::Instantiate(BMessage*) the platform can find: it is defined but not exported "
				"(build it with default visibility)"},
		{"Instantiate taking const BMessage*", ArchiveOf("ConstInstantiateView", "Const", kFailing),
			"zombie: " + library +
				"ConstInstantiateView::Instantiate(BMessage*) the platform can find: it defines "
				"ConstInstantiateView::Instantiate(BMessage const*), which must take BMessage* instead"},
		{"Instantiate making nothing", ArchiveOf("NothingView", "Nothing", kFailing),
			"zombie: NothingView::Instantiate returned nothing"},
		{"no \"add_on\"", ArchiveOf("UnheardOfView", "Unheard", NULL),
			"zombie: no code loaded here has UnheardOfView::Instantiate(BMessage*), and the archive names no program "
			"(\"add_on\") whose library has it"},
		{"no \"be:replicant_library\"", ArchiveOf("UnheardOfView", "Bare", "application/x-vnd.test-no-library"),
			"zombie: the program " + bin +
				"/NoLibraryProgram (application/x-vnd.test-no-library) names no replicant library (no "
				"\"be:replicant_library\" among its resources)"},
		{"no program", ArchiveOf("UnheardOfView", "Orphan", "application/x-vnd.test-nobody"),
			"zombie: no program has the signature application/x-vnd.test-nobody (looked at the running programs, " +
				bin + ", the launch hints, "},
		{"a symbol the platform lacks", ArchiveOf("LaterView", "Later", "application/x-vnd.test-missing-symbol"),
			"zombie: " + bin + "/libneeds_missing_symbol.so could not be loaded: " + bin +
				"/libneeds_missing_symbol.so: undefined symbol: _ZN8BPrivate27function_of_a_later_versionEv"},
		{"another major version of the platform",
			ArchiveOf("OtherView", "Other", "application/x-vnd.test-other-version"),
			"zombie: " + bin +
				"/libother_version_replicant.so needs libreplicants.so.2, another major version of the platform than "
				"this program's libreplicants.so.1"},
	};

	test::PeerProcess container("Holdra", {}, true);
	BMessenger shelf;
	ASSERT_TRUE(WaitFor([&] { return (shelf = ContainerShelf(container.Team())).IsValid(); }));
	float y = 10;
	for (Case& entry : cases) {
		SCOPED_TRACE(entry.mistake);
		BMessage create(B_CREATE_PROPERTY);
		create.AddMessage("data", &entry.archive);
		create.AddPoint("location", BPoint(10, y));
		y += 30;
		BMessage reply = Send(shelf, create);
		EXPECT_EQ(reply.GetInt32("error", B_ERROR), B_OK) << "a zombie is still added";
		std::string status = reply.GetString("status", "");
		EXPECT_EQ(status.substr(0, entry.status.size()), entry.status);
		int32 id = Ids(shelf).back();
		EXPECT_EQ(Status(shelf, id), status);
	}
	ASSERT_TRUE(shelf.IsValid()) << "the container is up";
	EXPECT_FALSE(HasImage(container.Team(), "libreplicants.so.2")) << "another version entered the process";

	// By index and by name, as the scripting tool asks, which prints a
	// create's status too.
	auto script = [](std::vector<std::string> words) {
		words.insert(words.begin(), {"-t", "5"});
		test::PeerProcess tool("scripting", words);
		std::string output;
		for (std::string line = tool.ReadLine(kStartTimeout); !line.empty(); line = tool.ReadLine(kStartTimeout))
			output += (output.empty() ? "" : "\n") + line;
		tool.WaitForExit(kStartTimeout);
		return output;
	};
	EXPECT_EQ(script({"get", "Status", "of", "Replicant", "5", "of", "Shelf", "of", "View", "ContainerView", "of",
				  "Window", "0", "of", kHoldra}),
		"zombie: NothingView::Instantiate returned nothing");
	EXPECT_EQ(script({"get", "Status", "of", "Replicant", "Nothing", "of", "Shelf", "of", "View", "ContainerView", "of",
				  "Window", "0", "of", kHoldra}),
		"zombie: NothingView::Instantiate returned nothing");
	const std::string file = test::TemporaryRoot() + "/nothing.archive";
	std::string flat(size_t(cases[5].archive.FlattenedSize()), '\0');
	cases[5].archive.Flatten(flat.data(), ssize_t(flat.size()));
	ASSERT_TRUE(test::WriteFile(file, flat.data(), flat.size()));
	EXPECT_EQ(script({"create", "Replicant", "of", "Shelf", "of", "View", "ContainerView", "of", "Window", "0", "of",
				  kHoldra, "from", file}),
		"status = zombie: NothingView::Instantiate returned nothing");

	// A plain view is live.
	ASSERT_EQ(Create(shelf, PlainArchive("Plain"), BPoint(200, 10)), B_OK);
	EXPECT_EQ(Status(shelf, Ids(shelf).back()), "live");

	ASSERT_EQ(BMessenger(kHoldra, container.Team()).SendMessage(B_QUIT_REQUESTED), B_OK);
	std::vector<std::string> said = Said(container, "shelf: ");
	for (Case& entry : cases) {
		SCOPED_TRACE(entry.mistake);
		std::string name = entry.archive.GetString("_name", "");
		std::string line = "shelf: " + name + " is a zombie: " + entry.status.substr(8);
		int times = 0;
		for (const std::string& text : said)
			times += text.rfind(line, 0) == 0 ? 1 : 0;
		EXPECT_EQ(times, entry.archive.GetString("_name", "") == std::string("Nothing") ? 2 : 1)
			<< "said once a zombie";
	}
	EXPECT_TRUE(container.WaitForExit(kStartTimeout));
}

// Two programs whose replicant classes are both called OopsView: each
// replicant is made, archived and drawn by its own program's code, in one
// container and after a restart.
TEST_F(FailingReplicantsTest, ClassesOfOneNameEachRunTheirOwnCode)
{
	auto madeBy = [](const BMessenger& shelf) {
		std::vector<std::string> makers;
		for (int32 id : Ids(shelf)) {
			BMessage archive;
			Get(shelf, id).FindMessage("result", &archive);
			makers.push_back(archive.GetString("made_by", "?"));
			EXPECT_EQ(Status(shelf, id), "live");
		}
		return makers;
	};
	{
		test::PeerProcess container("Holdra");
		BMessenger shelf;
		ASSERT_TRUE(WaitFor([&] { return (shelf = ContainerShelf(container.Team())).IsValid(); }));
		ASSERT_EQ(
			Create(shelf, ArchiveOf("OopsView", "First", "application/x-vnd.test-oops-one"), BPoint(10, 10)), B_OK);
		ASSERT_EQ(
			Create(shelf, ArchiveOf("OopsView", "Second", "application/x-vnd.test-oops-two"), BPoint(10, 50)), B_OK);
		EXPECT_EQ(madeBy(shelf), (std::vector<std::string>{"one", "two"}));
		ASSERT_EQ(BMessenger(kHoldra, container.Team()).SendMessage(B_QUIT_REQUESTED), B_OK);
		EXPECT_TRUE(container.EndsCleanly(kStartTimeout));
	}
	test::PeerProcess container("Holdra");
	BMessenger shelf;
	ASSERT_TRUE(WaitFor([&] { return (shelf = ContainerShelf(container.Team())).IsValid(); }));
	EXPECT_EQ(madeBy(shelf), (std::vector<std::string>{"one", "two"}));
	ASSERT_EQ(BMessenger(kHoldra, container.Team()).SendMessage(B_QUIT_REQUESTED), B_OK);
	EXPECT_TRUE(container.EndsCleanly(kStartTimeout));
}

// A replicant that crashes its host in its third Draw(), with the inspector
// running: the inspector starts the container again once, the container
// then stays up, and the crasher is a zombie set aside where it stood, its
// archive as it came; the other replicant lives.
TEST_F(FailingReplicantsTest, ACrashSetsTheReplicantAsideOnceWithTheInspectorRunning)
{
	std::filesystem::remove_all(SettingsPath("Skevo"));
	test::PeerProcess inspector("Skevo");
	BMessenger shelf;
	ASSERT_TRUE(WaitFor([&] { return (shelf = ContainerShelf()).IsValid(); }, 2 * kStartTimeout));
	team_id first = shelf.Team();
	ASSERT_EQ(Create(shelf, PlainArchive("Survivor"), BPoint(10, 15)), B_OK);
	// Kept in the store soon after it came, as any replicant is.
	snooze(1000000);
	// The container dies on the crasher at once, before the store holds it:
	// no answer may come.
	BMessage create(B_CREATE_PROPERTY);
	BMessage crasher = Crasher();
	create.AddMessage("data", &crasher);
	create.AddPoint("location", BPoint(40, 60));
	BMessage reply;
	shelf.SendMessage(&create, &reply, kStartTimeout, kStartTimeout);
	ASSERT_TRUE(WaitFor([&] { return !BMessenger(kHoldra, first).IsValid(); })) << "the crasher did not crash";

	// Started again by the inspector; watched for a while, it stays.
	std::set<team_id> teams;
	bigtime_t until = system_time() + 3 * kStartTimeout / 2;
	while (system_time() < until) {
		BMessenger now = ContainerShelf();
		if (now.IsValid())
			teams.insert(now.Team());
		snooze(100000);
	}
	EXPECT_EQ(teams.size(), 1u) << "the container was started again more than once";
	ASSERT_FALSE(teams.empty()) << "the inspector did not start the container again";
	shelf = ContainerShelf();
	ASSERT_TRUE(shelf.IsValid());
	EXPECT_NE(shelf.Team(), first);
	EXPECT_EQ(Names(shelf), (std::vector<std::string>{"Survivor", "Crasher"}));
	std::vector<int32> ids = Ids(shelf);
	ASSERT_EQ(ids.size(), 2u);
	EXPECT_EQ(Status(shelf, ids[0]), "live");
	EXPECT_EQ(Status(shelf, ids[1]), "zombie: set aside after it crashed (SIGSEGV)");
	BMessage archive;
	ASSERT_EQ(Get(shelf, ids[1]).FindMessage("result", &archive), B_OK);
	EXPECT_TRUE(archive.HasSameData(crasher)) << "its bytes are kept";
	BMessage frame(B_GET_PROPERTY);
	frame.AddSpecifier("Frame");
	frame.AddSpecifier("View", int32(1));
	frame.AddSpecifier("View", "ContainerView");
	frame.AddSpecifier("Window", int32(0));
	EXPECT_EQ(Send(BMessenger(kHoldra, shelf.Team()), frame).FindRect("result").LeftTop(), BPoint(40, 60))
		<< "it stands where it was put";
	BMessenger(kHoldra, shelf.Team()).SendMessage(B_QUIT_REQUESTED);
	inspector.Kill();
	WaitFor([] { return !ContainerShelf().IsValid(); });
}

// The desk bar crashes once, started again by hand it stays up: its own
// replicant lives and the crasher is set aside.
TEST_F(FailingReplicantsTest, TheDeskBarStartedAgainSetsTheCrasherAside)
{
	auto deskbarShelf = [](team_id team) {
		return test::ShelfMessenger(BMessenger(kDeskbar, team), "Status", "Deskbar");
	};
	{
		test::PeerProcess deskbar("Tray");
		BMessenger shelf;
		ASSERT_TRUE(WaitFor([&] { return (shelf = deskbarShelf(deskbar.Team())).IsValid(); }));
		EXPECT_EQ(Names(shelf).size(), 1u) << "its own clock";
		BMessage create(B_CREATE_PROPERTY);
		BMessage crasher = Crasher();
		create.AddMessage("data", &crasher);
		create.AddPoint("location", BPoint(2, 2));
		BMessage reply;
		shelf.SendMessage(&create, &reply, kStartTimeout, kStartTimeout);
		int status = 0;
		ASSERT_TRUE(deskbar.WaitForExit(kStartTimeout, &status)) << "the crasher did not crash";
		EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
		// It died as it would have; a sanitizer's build reports the fault
		// and exits instead.
		if (test::kMemoryIsMeasured) {
			EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
		}
	}
	test::PeerProcess deskbar("Tray");
	BMessenger shelf;
	ASSERT_TRUE(WaitFor([&] { return (shelf = deskbarShelf(deskbar.Team())).IsValid(); }));
	snooze(1000000);
	ASSERT_TRUE(deskbarShelf(deskbar.Team()).IsValid()) << "the desk bar crashed again";
	std::vector<int32> ids = Ids(shelf);
	ASSERT_EQ(ids.size(), 2u);
	EXPECT_EQ(Status(shelf, ids[0]), "live");
	EXPECT_EQ(Status(shelf, ids[1]), "zombie: set aside after it crashed (SIGSEGV)");
	ASSERT_EQ(BMessenger(kDeskbar, deskbar.Team()).SendMessage(B_QUIT_REQUESTED), B_OK);
	EXPECT_TRUE(deskbar.EndsCleanly(kStartTimeout));
}

// A replicant's program and library copied into folders of every kind: code
// is loaded only from files nobody else may change, in folders nobody else
// may write but for a sticky one holding the user's own files. The program
// is found on PATH, as a copy run from there would be.
TEST_F(FailingReplicantsTest, ReplicantCodeOthersMayChangeIsNeverLoaded)
{
	const std::string from = test::BinFolder() + "/elsewhere/";
	const std::string program = "Oops_elsewhere";
	const std::string library = "liboops_elsewhere.so";
	struct Case {
		const char* name;
		mode_t folderMode;
		mode_t programMode;
		mode_t libraryMode;
		bool strangerOwnsProgram;
		std::string status;
	} cases[] = {
		{"a folder of the user's own", 0755, 0755, 0755, false, "live"},
		{"a sticky folder everyone may write", 01777, 0755, 0755, false, "live"},
		{"a folder everyone may write", 0777, 0755, 0755, false,
			"zombie: the program FOLDER/" + program + " lies in FOLDER, which everyone may write"},
		{"a program its group may write", 0755, 0775, 0755, false,
			"zombie: the program FOLDER/" + program + " may be changed by others: its group or everyone may write it"},
		{"a library everyone may write", 0755, 0755, 0757, false,
			"zombie: the replicant library FOLDER/" + library +
				" may be changed by others: its group or everyone may write it"},
		{"a program of another user", 0755, 0755, 0755, true,
			"zombie: the program FOLDER/" + program + " belongs to another user"},
	};
	const std::string path = getenv("PATH") != NULL ? getenv("PATH") : "";
	int number = 0;
	for (const Case& entry : cases) {
		SCOPED_TRACE(entry.name);
		if (entry.strangerOwnsProgram && geteuid() != 0)
			continue;
		std::string folder = test::TemporaryRoot() + "/copy-" + std::to_string(number++);
		std::filesystem::create_directory(folder);
		for (const std::string& file : {program, library})
			std::filesystem::copy_file(from + file, folder + "/" + file);
		ASSERT_EQ(chmod((folder + "/" + program).c_str(), entry.programMode), 0);
		ASSERT_EQ(chmod((folder + "/" + library).c_str(), entry.libraryMode), 0);
		if (entry.strangerOwnsProgram) {
			ASSERT_EQ(chown((folder + "/" + program).c_str(), 65534, 65534), 0);
		}
		ASSERT_EQ(chmod(folder.c_str(), entry.folderMode), 0);
		setenv("PATH", (folder + ":" + path).c_str(), 1);
		test::PeerProcess container("Holdra");
		setenv("PATH", path.c_str(), 1);
		BMessenger shelf;
		ASSERT_TRUE(WaitFor([&] { return (shelf = ContainerShelf(container.Team())).IsValid(); }));
		BMessage create(B_CREATE_PROPERTY);
		BMessage archive = ArchiveOf("OopsView", "Copy", "application/x-vnd.test-oops-elsewhere");
		create.AddMessage("data", &archive);
		create.AddPoint("location", BPoint(10, 10));
		std::string status = Send(shelf, create).GetString("status", "");
		std::string expected = entry.status;
		for (size_t at; (at = expected.find("FOLDER")) != std::string::npos;)
			expected.replace(at, 6, folder);
		EXPECT_EQ(status, expected);
		EXPECT_EQ(HasImage(container.Team(), library.c_str()), expected == "live") << "its code is loaded or not";
		ASSERT_EQ(BMessenger(kHoldra, container.Team()).SendMessage(B_QUIT_REQUESTED), B_OK);
		EXPECT_TRUE(container.EndsCleanly(kStartTimeout));
	}
}

// A crash in the host's own code, however it comes, sets nothing aside:
// the replicant that happened to be there lives at the next start.
TEST_F(FailingReplicantsTest, AHostsOwnCrashSetsNothingAside)
{
	{
		test::PeerProcess container("Holdra");
		BMessenger shelf;
		ASSERT_TRUE(WaitFor([&] { return (shelf = ContainerShelf(container.Team())).IsValid(); }));
		ASSERT_EQ(
			Create(shelf, ArchiveOf("OopsView", "Bystander", "application/x-vnd.test-oops-one"), BPoint(10, 10)), B_OK);
		// Kept in the store soon after it came.
		snooze(1000000);
		kill(container.Team(), SIGSEGV);
		ASSERT_TRUE(container.WaitForExit(kStartTimeout));
	}
	test::PeerProcess container("Holdra");
	BMessenger shelf;
	ASSERT_TRUE(WaitFor([&] { return (shelf = ContainerShelf(container.Team())).IsValid(); }));
	std::vector<int32> ids = Ids(shelf);
	ASSERT_EQ(ids.size(), 1u);
	EXPECT_EQ(Status(shelf, ids[0]), "live");
	ASSERT_EQ(BMessenger(kHoldra, container.Team()).SendMessage(B_QUIT_REQUESTED), B_OK);
	EXPECT_TRUE(container.EndsCleanly(kStartTimeout));
}

} // namespace
