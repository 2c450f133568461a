// Images of this team and the add-ons it loads: listings, ids, symbols, and
// the answer a team gives when another asks it to unload an add-on.

#include <image.h>

#include <AppDefs.h>
#include <Archivable.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "TestEnvironment.h"
#include "app/AddOnRequests.h"
#include "kernel/ImageList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Exported by the test program, for a symbol lookup in the executable.
extern "C" int image_test_executable_marker()
{
	// The tests look this function up by name and compare its address; none of them calls it.
	return 3;
}

namespace {

// The mangled form of AddOnGadget::Instantiate(BMessage*). A change of that class name or
// signature in the add-on must be repeated here, or the lookups find nothing.
constexpr char kGadgetInstantiate[] = "_ZN11AddOnGadget11InstantiateEP8BMessage";

// Takes the folder from the running program's own path, so the add-ons are found whatever the
// working directory is.
std::string BinFolder()
{
	char path[PATH_MAX];
	// readlink writes no terminating NUL, so one byte is held back for the one added below.
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return ".";
	path[length] = '\0';
	std::string exe = path;
	// Cuts at the last slash: "/build/bin/ImageTest" gives "/build/bin".
	return exe.substr(0, exe.rfind('/'));
}

// Gives a full path, since load_add_on does not find a bare file name even when the file lies
// beside the program.
std::string AddOnPath(const char* name = "ImageTestAddOn.so")
{
	return BinFolder() + "/" + name;
}

// Walks the images with a cookie that starts at 0 and that each call moves on. Any error ends the
// walk, so a bad team gives an empty list here and not a status.
std::vector<image_info> Listing(team_id team)
{
	std::vector<image_info> images;
	int32 cookie = 0;
	image_info info;
	while (get_next_image_info(team, &cookie, &info) == B_OK)
		images.push_back(info);
	return images;
}

// Returns the first image whose path contains the fragment, or NULL. The pointer leads into the
// vector passed in, so with a temporary list it may only be compared with NULL.
const image_info* FindByName(const std::vector<image_info>& images, const std::string& fragment)
{
	for (const image_info& info : images) {
		if (std::string(info.name).find(fragment) != std::string::npos)
			return &info;
	}
	return NULL;
}

// Loads the test add-on for one test and unloads what is left at its end.
class AddOn {
public:
	// A failed load leaves an error code in fImage, so tests check that Image() is above 0 before
	// they rely on it.
	AddOn() : fImage(load_add_on(AddOnPath().c_str())) {}
	~AddOn()
	{
		// Loads are counted, so this repeats until unloading fails, which also covers a test that
		// loaded the add-on twice or has already unloaded it.
		while (fImage > 0 && unload_add_on(fImage) == B_OK) {
		}
	}

	image_id Image() const { return fImage; }

	// Makes an object whose code lives in the add-on. The caller owns it and must delete it before
	// the add-on is unloaded, since its destructor goes away with the image.
	BArchivable* MakeGadget() const
	{
		BArchivable* (*make)() = NULL;
		if (get_image_symbol(fImage, "image_test_make_gadget", B_SYMBOL_TYPE_TEXT, (void**)&make) != B_OK)
			return NULL;
		return make();
	}

private:
	image_id fImage;
};

// A looper that answers unload requests as an application does.
class RequestLooper : public BLooper {
public:
	RequestLooper(bool answers) : BLooper("unload requests"), fAnswers(answers) {}

	void MessageReceived(BMessage* message) override
	{
		// A message that is not an unload request falls through to BLooper. With fAnswers false
		// the requests do too, which plays a team that does not know them.
		if (fAnswers && BPrivate::handle_add_on_request(message))
			return;
		BLooper::MessageReceived(message);
	}

private:
	bool fAnswers;
};

} // namespace

TEST(ImageTest, OwnTeamListsExecutableFirstThenItsLibraries)
{
	char exe[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
	ASSERT_GT(length, 0);
	exe[length] = '\0';

	std::vector<image_info> images = Listing(B_CURRENT_TEAM);
	ASSERT_GE(images.size(), 3u);
	EXPECT_EQ(images[0].type, B_APP_IMAGE);
	EXPECT_STREQ(images[0].name, exe);
	const image_info* libc = FindByName(images, "/libc.so");
	ASSERT_NE(libc, nullptr);
	EXPECT_EQ(libc->type, B_LIBRARY_IMAGE);

	std::set<image_id> ids;
	// The sequence must equal the position in the list. With no add-on loaded, everything after
	// the executable has to be a library.
	for (size_t i = 0; i < images.size(); i++) {
		const image_info& info = images[i];
		SCOPED_TRACE(info.name);
		EXPECT_EQ(info.name[0], '/');
		EXPECT_GT(info.id, 0);
		EXPECT_EQ(info.sequence, int32(i));
		EXPECT_NE(info.text, nullptr);
		EXPECT_GT(info.text_size, 0);
		EXPECT_GT(info.node, ino_t(0));
		if (i > 0) {
			EXPECT_EQ(info.type, B_LIBRARY_IMAGE);
		}
		ids.insert(info.id);
	}
	// A file is mapped in several segments, which must be folded into one entry; a repeated id
	// would make the set smaller than the list.
	EXPECT_EQ(ids.size(), images.size()) << "one entry per mapped file";
	EXPECT_EQ(FindByName(images, "[vdso]"), nullptr);
	EXPECT_EQ(FindByName(images, "[heap]"), nullptr);
	EXPECT_EQ(FindByName(images, "locale-archive"), nullptr) << "a data file is no image";

	// The image holding a function of ours, and one of libc (one that no
	// sanitizer stands in for), are those listed.
	Dl_info where;
	ASSERT_NE(dladdr(reinterpret_cast<void*>(&image_test_executable_marker), &where), 0);
	// dladdr gives the address at which the object is mapped, which must be the text address in
	// the listing.
	EXPECT_EQ(where.dli_fbase, images[0].text);
	ASSERT_NE(dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &where), 0);
	EXPECT_EQ(where.dli_fbase, libc->text);
}

TEST(ImageTest, IdsStayTheSameAcrossCallsAndTeamSpellings)
{
	std::vector<image_info> first = Listing(B_CURRENT_TEAM);
	// The constant, the process id and current_team() all name this team, and must lead to the
	// same ids in the same order.
	for (team_id team : {team_id(B_CURRENT_TEAM), team_id(getpid()), current_team()}) {
		std::vector<image_info> again = Listing(team);
		ASSERT_EQ(again.size(), first.size());
		for (size_t i = 0; i < first.size(); i++) {
			EXPECT_EQ(again[i].id, first[i].id);
			EXPECT_STREQ(again[i].name, first[i].name);
		}
	}
	// Looking an image up by its id must agree with the entry from the walk.
	for (const image_info& listed : first) {
		image_info info;
		ASSERT_EQ(get_image_info(listed.id, &info), B_OK);
		EXPECT_EQ(info.id, listed.id);
		EXPECT_EQ(info.type, listed.type);
		EXPECT_STREQ(info.name, listed.name);
		EXPECT_EQ(info.text, listed.text);
	}
}

TEST(ImageTest, BadArgumentsAndTeamsAreErrors)
{
	image_info info;
	int32 cookie = 0;
	EXPECT_EQ(get_next_image_info(B_CURRENT_TEAM, NULL, &info), B_BAD_VALUE);
	EXPECT_EQ(get_next_image_info(B_CURRENT_TEAM, &cookie, NULL), B_BAD_VALUE);
	cookie = -1;
	EXPECT_EQ(get_next_image_info(B_CURRENT_TEAM, &cookie, &info), B_BAD_VALUE);
	// A cookie beyond the last image gives the same status as the normal end of a walk.
	cookie = INT32_MAX;
	EXPECT_EQ(get_next_image_info(B_CURRENT_TEAM, &cookie, &info), B_BAD_VALUE) << "past the end";

	// A thread of this team is not a team, even though /proc shows it.
	std::atomic<team_id> thread{-1};
	std::atomic<bool> done{false};
	std::thread waiting([&] {
		thread = team_id(syscall(SYS_gettid));
		// Keeps the thread alive while its id is tried below; once it ended, /proc would no longer
		// show it and the case would prove nothing.
		test::WaitFor([&] { return done.load(); }, 10000000, 1000);
	});
	test::WaitFor([&] { return thread >= 0; }, 10000000, 1000);
	for (team_id team : {team_id(-1), team_id(-12345), team_id(INT32_MAX), thread.load()}) {
		// Starts afresh for each team, so the error comes from the team and not from the used-up
		// cookie above.
		cookie = 0;
		EXPECT_EQ(get_next_image_info(team, &cookie, &info), B_BAD_TEAM_ID) << team;
	}
	// Lets the thread finish before the join; a std::thread destroyed while still joinable ends
	// the program.
	done = true;
	waiting.join();

	for (image_id id : {image_id(0), image_id(-1), image_id(INT32_MAX)}) {
		EXPECT_EQ(get_image_info(id, &info), B_BAD_IMAGE_ID) << id;
		EXPECT_EQ(unload_add_on(id), B_BAD_IMAGE_ID) << id;
		void* symbol;
		EXPECT_EQ(get_image_symbol(id, "malloc", B_SYMBOL_TYPE_ANY, &symbol), B_BAD_IMAGE_ID) << id;
	}
	std::vector<image_info> images = Listing(B_CURRENT_TEAM);
	ASSERT_FALSE(images.empty());
	// The id is valid here, so the missing result pointer alone causes the error.
	EXPECT_EQ(get_image_info(images[0].id, NULL), B_BAD_VALUE);
	// Only what was loaded as an add-on can be unloaded.
	EXPECT_EQ(unload_add_on(images[0].id), B_BAD_IMAGE_ID);
	EXPECT_EQ(unload_add_on(FindByName(images, "/libc.so")->id), B_BAD_IMAGE_ID);
}

TEST(ImageTest, AddOnLoadsListsAndUnloads)
{
	std::string path = AddOnPath();
	image_id image = load_add_on(path.c_str());
	ASSERT_GT(image, 0) << path;
	image_info info;
	ASSERT_EQ(get_image_info(image, &info), B_OK);
	EXPECT_EQ(info.type, B_ADD_ON_IMAGE);
	EXPECT_STREQ(info.name, path.c_str());
	std::vector<image_info> images = Listing(B_CURRENT_TEAM);
	const image_info* listed = FindByName(images, "/ImageTestAddOn.so");
	ASSERT_NE(listed, nullptr);
	EXPECT_EQ(listed->id, image);
	EXPECT_EQ(listed->type, B_ADD_ON_IMAGE);

	// Each load needs its own unload; the image stays until the last.
	EXPECT_EQ(load_add_on(path.c_str()), image);
	EXPECT_EQ(unload_add_on(image), B_OK);
	EXPECT_EQ(get_image_info(image, &info), B_OK);
	EXPECT_EQ(unload_add_on(image), B_OK);
	EXPECT_EQ(get_image_info(image, &info), B_BAD_IMAGE_ID);
	EXPECT_EQ(FindByName(Listing(B_CURRENT_TEAM), "/ImageTestAddOn.so"), nullptr);
	// One unload more than there were loads is an error.
	EXPECT_EQ(unload_add_on(image), B_BAD_IMAGE_ID);

	// Loaded again, the same file is the same image.
	AddOn again;
	// The id outlives the unload: a file loaded again gets its former number back.
	EXPECT_EQ(again.Image(), image);
}

TEST(ImageTest, SymbolsAreFoundByKindInTheirOwnImage)
{
	AddOn addOn;
	ASSERT_GT(addOn.Image(), 0);
	void* symbol = NULL;
	ASSERT_EQ(get_image_symbol(addOn.Image(), "image_test_answer", B_SYMBOL_TYPE_TEXT, &symbol), B_OK);
	EXPECT_EQ(reinterpret_cast<int32 (*)()>(symbol)(), 7);
	ASSERT_EQ(get_image_symbol(addOn.Image(), "image_test_value", B_SYMBOL_TYPE_DATA, &symbol), B_OK);
	EXPECT_EQ(*static_cast<int32*>(symbol), 42);
	// B_SYMBOL_TYPE_ANY accepts either kind, while the first two rows of the table below show that
	// a wrong kind counts as not found.
	EXPECT_EQ(get_image_symbol(addOn.Image(), "image_test_value", B_SYMBOL_TYPE_ANY, &symbol), B_OK);

	std::vector<image_info> images = Listing(B_CURRENT_TEAM);
	image_id app = images[0].id;
	image_id libc = FindByName(images, "/libc.so")->id;
	// A lookup stays within the image named: malloc is found in libc but not through the add-on or
	// the executable that use it. An unknown kind, such as 3, is a bad value and not a missing
	// entry.
	struct Case {
		image_id image;
		const char* name;
		int32 type;
		status_t expected;
	} cases[] = {
		{addOn.Image(), "image_test_answer", B_SYMBOL_TYPE_DATA, B_ENTRY_NOT_FOUND},
		{addOn.Image(), "image_test_value", B_SYMBOL_TYPE_TEXT, B_ENTRY_NOT_FOUND},
		{addOn.Image(), "image_test_nothing", B_SYMBOL_TYPE_ANY, B_ENTRY_NOT_FOUND},
		{addOn.Image(), "malloc", B_SYMBOL_TYPE_ANY, B_ENTRY_NOT_FOUND},
		{addOn.Image(), "image_test_answer", 3, B_BAD_VALUE},
		{libc, "malloc", B_SYMBOL_TYPE_TEXT, B_OK},
		{libc, "image_test_executable_marker", B_SYMBOL_TYPE_ANY, B_ENTRY_NOT_FOUND},
		{app, "image_test_executable_marker", B_SYMBOL_TYPE_TEXT, B_OK},
		// One that no sanitizer's runtime, linked into the executable, defines.
		{app, "gnu_get_libc_version", B_SYMBOL_TYPE_ANY, B_ENTRY_NOT_FOUND},
	};
	for (const Case& test : cases) {
		symbol = NULL;
		EXPECT_EQ(get_image_symbol(test.image, test.name, test.type, &symbol), test.expected) << test.name;
	}
	EXPECT_EQ(get_image_symbol(app, "image_test_executable_marker", B_SYMBOL_TYPE_TEXT, &symbol), B_OK);
	// The address found must be the one the program itself uses for the function.
	EXPECT_EQ(symbol, reinterpret_cast<void*>(&image_test_executable_marker));
	EXPECT_EQ(get_image_symbol(app, NULL, B_SYMBOL_TYPE_ANY, &symbol), B_BAD_VALUE);
	EXPECT_EQ(get_image_symbol(app, "malloc", B_SYMBOL_TYPE_ANY, NULL), B_BAD_VALUE);
}

TEST(ImageTest, LoadFailuresAreStatuses)
{
	std::string folder = test::MakeTemporaryFolder("addons");
	std::string text = folder + "/text.so";
	// 13 is the length of the text without its NUL. The file exists but is no library, which must
	// be told apart from a missing file.
	ASSERT_TRUE(test::WriteFile(text, "not a library", 13));
	// The paths point into folder and text, so both strings must outlive the table.
	struct Case {
		const char* path;
		status_t expected;
	} cases[] = {
		{"", B_BAD_VALUE},
		{"/nonexistent/ImageTestAddOn.so", B_ENTRY_NOT_FOUND},
		{"ImageTestAddOn.so", B_ENTRY_NOT_FOUND},
		{folder.c_str(), B_NOT_AN_EXECUTABLE},
		{text.c_str(), B_NOT_AN_EXECUTABLE},
	};
	for (const Case& test : cases)
		EXPECT_EQ(load_add_on(test.path), test.expected) << test.path;
	EXPECT_EQ(load_add_on(NULL), B_BAD_VALUE);
	// A symbol that cannot be resolved is reported by the load itself, not at the first call, and
	// the failed load must leave no image listed.
	EXPECT_EQ(load_add_on(AddOnPath("ImageTestBrokenAddOn.so").c_str()), B_MISSING_SYMBOL);
	EXPECT_EQ(FindByName(Listing(B_CURRENT_TEAM), "ImageTestBrokenAddOn"), nullptr);
}

TEST(ImageTest, ArchivingFindsClassesInAddOnsWithLocalSymbols)
{
	AddOn addOn;
	ASSERT_GT(addOn.Image(), 0);
	// The global lookup must miss the symbol; otherwise the search through the add-ons below would
	// prove nothing.
	EXPECT_EQ(dlsym(RTLD_DEFAULT, kGadgetInstantiate), nullptr) << "add-ons keep their symbols to themselves";
	image_id found = -1;
	void* instantiate = BPrivate::find_add_on_symbol(kGadgetInstantiate, &found);
	ASSERT_NE(instantiate, nullptr);
	EXPECT_EQ(found, addOn.Image());
	// The reverse way, from a code address to the add-on that holds it; an address in a plain
	// library gives -1.
	EXPECT_EQ(BPrivate::add_on_for_address(instantiate), addOn.Image());
	EXPECT_EQ(BPrivate::add_on_for_address(reinterpret_cast<void*>(&gnu_get_libc_version)), -1);
	EXPECT_EQ(BPrivate::find_add_on_symbol("image_test_nothing", &found), nullptr);
	EXPECT_EQ(BPrivate::find_add_on_symbol("malloc", &found), nullptr) << "a dependency's symbol";

	BMessage archive;
	archive.AddString("class", "AddOnGadget");
	// Calls the function found as unarchiving would, with an archive that names the class.
	BArchivable* object = reinterpret_cast<instantiation_func>(instantiate)(&archive);
	ASSERT_NE(object, nullptr);
	BMessage again;
	EXPECT_EQ(object->Archive(&again), B_OK);
	EXPECT_STREQ(again.GetString("class", ""), "AddOnGadget");
	// Has to come before the end of the test, where addOn unloads the code of this object.
	delete object;
}

TEST(ImageTest, UnloadRequestIsRefusedWhileObjectsLive)
{
	AddOn addOn;
	ASSERT_GT(addOn.Image(), 0);
	image_info info;
	ASSERT_EQ(get_image_info(addOn.Image(), &info), B_OK);
	BArchivable* gadget = addOn.MakeGadget();
	ASSERT_NE(gadget, nullptr);
	// Objects are counted only when noted, and MakeGadget does not do it, so the test notes the
	// gadget itself.
	BPrivate::note_object_from_add_on(gadget, addOn.Image());
	EXPECT_EQ(BPrivate::ImageList::Default().CountObjects(addOn.Image()), 1);

	BMessage request;
	ASSERT_EQ(BPrivate::make_unload_add_on_request(info, &request), B_OK);
	// One living object is enough to refuse: unloading now would leave the gadget with a virtual
	// table that is no longer mapped.
	EXPECT_EQ(BPrivate::unload_add_on_for_request(&request), B_BUSY);
	EXPECT_EQ(get_image_info(addOn.Image(), &info), B_OK);

	// Forgetting drops the count to 0, so the same request succeeds below.
	BPrivate::forget_object(gadget);
	delete gadget;
	EXPECT_EQ(BPrivate::unload_add_on_for_request(&request), B_OK);
	EXPECT_EQ(get_image_info(addOn.Image(), &info), B_BAD_IMAGE_ID);
	// The request outlives the image it names, so a repeat finds nothing to unload.
	EXPECT_EQ(BPrivate::unload_add_on_for_request(&request), B_BAD_IMAGE_ID) << "gone";
}

TEST(ImageTest, UnloadRequestNamesOnlyAddOns)
{
	std::vector<image_info> images = Listing(B_CURRENT_TEAM);
	BMessage request;
	const image_info* app = &images[0];
	for (const image_info* image : {app, FindByName(images, "/libc.so")}) {
		ASSERT_EQ(BPrivate::make_unload_add_on_request(*image, &request), B_OK);
		EXPECT_EQ(BPrivate::unload_add_on_for_request(&request), B_NOT_ALLOWED) << image->name;
	}
	image_info unknown = images[0];
	// Listed images have a node above 0, so this request matches none. That differs from the
	// executable and libc, which are found but may not be unloaded.
	unknown.node = 0;
	ASSERT_EQ(BPrivate::make_unload_add_on_request(unknown, &request), B_OK);
	EXPECT_EQ(BPrivate::unload_add_on_for_request(&request), B_BAD_IMAGE_ID);

	// Each message has one fault: a missing field, another command, or a field of the wrong type.
	BMessage missingNode(BPrivate::B_UNLOAD_ADD_ON_REQUEST);
	missingNode.AddInt64("device", 1);
	BMessage otherCommand(B_QUIT_REQUESTED);
	otherCommand.AddInt64("device", 1);
	otherCommand.AddInt64("node", 1);
	BMessage wrongType(BPrivate::B_UNLOAD_ADD_ON_REQUEST);
	wrongType.AddString("device", "1");
	wrongType.AddInt64("node", 1);
	// The cast gives NULL the pointer type of the others, without which the list's type could not
	// be deduced.
	for (const BMessage* bad : {&missingNode, &otherCommand, &wrongType, static_cast<BMessage*>(NULL)})
		EXPECT_EQ(BPrivate::unload_add_on_for_request(bad), B_BAD_VALUE);
	// False tells the looper that the message is not its concern, so it passes on to the normal
	// handling.
	EXPECT_FALSE(BPrivate::handle_add_on_request(&otherCommand));
	EXPECT_FALSE(BPrivate::handle_add_on_request(NULL));
}

TEST(ImageTest, UnloadRequestTravelsAsAMessage)
{
	AddOn addOn;
	ASSERT_GT(addOn.Image(), 0);
	image_info info;
	ASSERT_EQ(get_image_info(addOn.Image(), &info), B_OK);
	BArchivable* gadget = addOn.MakeGadget();
	BPrivate::note_object_from_add_on(gadget, addOn.Image());

	RequestLooper* deaf = new RequestLooper(false);
	RequestLooper* answering = new RequestLooper(true);
	ASSERT_GT(deaf->Run(), 0);
	ASSERT_GT(answering->Run(), 0);
	constexpr bigtime_t kTimeout = 5000000;
	// A team that leaves the request unhandled counts as refusing it, while a messenger without a
	// target counts as a bad team.
	EXPECT_EQ(BPrivate::send_unload_add_on_request(BMessenger(deaf), info, kTimeout), B_NOT_ALLOWED);
	EXPECT_EQ(BPrivate::send_unload_add_on_request(BMessenger(), info, kTimeout), B_BAD_TEAM_ID);
	// The status found in the looper comes back to the sender: busy while the gadget lives, B_OK
	// once it is forgotten.
	EXPECT_EQ(BPrivate::send_unload_add_on_request(BMessenger(answering), info, kTimeout), B_BUSY);
	BPrivate::forget_object(gadget);
	delete gadget;
	EXPECT_EQ(BPrivate::send_unload_add_on_request(BMessenger(answering), info, kTimeout), B_OK);
	EXPECT_EQ(get_image_info(addOn.Image(), &info), B_BAD_IMAGE_ID);

	// Quit needs the lock and deletes the looper, so neither is deleted here. The casts give both
	// pointers one type for the list.
	for (BLooper* looper : {static_cast<BLooper*>(deaf), static_cast<BLooper*>(answering)}) {
		if (looper->Lock())
			looper->Quit();
	}
}

TEST(ImageTest, ObjectsAreCountedOnlyForLoadedAddOns)
{
	BPrivate::ImageList& list = BPrivate::ImageList::Default();
	std::vector<image_info> images = Listing(B_CURRENT_TEAM);
	BArchivable notFromAnAddOn;
	// The executable is no add-on, so the note is ignored and the count stays 0.
	BPrivate::note_object_from_add_on(&notFromAnAddOn, images[0].id);
	EXPECT_EQ(list.CountObjects(images[0].id), 0);
	// Forgetting an object that was never counted, or NULL, must do no harm.
	BPrivate::forget_object(&notFromAnAddOn);
	BPrivate::forget_object(NULL);

	// A local unload, which asks nothing, leaves no count behind for the
	// next load of the same file.
	image_id image;
	{
		// The inner scope ends with the add-on unloaded while its object is still noted, so the
		// unload itself has to clear the count.
		AddOn addOn;
		image = addOn.Image();
		BPrivate::note_object_from_add_on(&notFromAnAddOn, image);
		EXPECT_EQ(list.CountObjects(image), 1);
	}
	AddOn again;
	EXPECT_EQ(again.Image(), image);
	// The id is the same as before, so a count left behind would show up here as 1 and block later
	// unload requests.
	EXPECT_EQ(list.CountObjects(image), 0);
}
