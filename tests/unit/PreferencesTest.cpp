#include <TPreferences.h>

#include "TestEnvironment.h"

#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Flattenable.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const uint32 kPreferencesWhat = 'pref';
const char* const kRelativePath = "Skevo/preferences";

// Every test gets a settings folder of its own, not yet created.
class PreferencesTest : public testing::Test {
protected:
	void SetUp() override
	{
		const char* old = getenv("XDG_CONFIG_HOME");
		// Copied into a string before setenv runs, as the pointer from getenv may not survive a
		// change of the environment.
		fOldSettings = old != NULL ? old : "";
		// Only the parent exists. The missing config folder lets tests see whether a store creates
		// what it needs.
		fSettings = test::MakeTemporaryFolder("settings") + "/config";
		setenv("XDG_CONFIG_HOME", fSettings.c_str(), 1);
	}

	void TearDown() override { setenv("XDG_CONFIG_HOME", fOldSettings.c_str(), 1); }

	std::string FilePath() const { return fSettings + "/" + kRelativePath; }

	std::string fSettings;
	std::string fOldSettings;
};

// Gives the exact bytes a message has on disk, so tests can compare files byte by byte and not
// just by content.
std::string Flattened(const BMessage& message)
{
	std::string bytes(message.FlattenedSize(), '\0');
	EXPECT_EQ(message.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
	return bytes;
}

// Reads the one message at the start of a file, as the store does.
status_t ReadMessage(const std::string& path, BMessage* message)
{
	BFile file(path.c_str(), B_READ_ONLY);
	if (file.InitCheck() != B_OK)
		return file.InitCheck();
	return message->Unflatten(&file);
}

TEST_F(PreferencesTest, FirstRunCreatesTheFolderAndSavesOnDeletion)
{
	BFile missing(FilePath().c_str(), B_READ_ONLY);
	// The status of opening a missing file is taken from the system here, and the store must
	// report the same one.
	status_t openError = missing.InitCheck();
	ASSERT_NE(openError, B_OK);

	TPreferences* store = new TPreferences(kRelativePath);
	// The constructor already makes the folder, long before there is a file to put in it.
	EXPECT_TRUE(std::filesystem::is_directory(fSettings + "/Skevo"));
	EXPECT_EQ(store->InitCheck(), openError);
	EXPECT_EQ(store->what, kPreferencesWhat);
	EXPECT_TRUE(store->IsEmpty());

	EXPECT_EQ(store->SetRect("WindowFrame", BRect(285, 93, 587, 540)), B_OK);
	EXPECT_EQ(store->SetInt32("TargetShelf", 17), B_OK);
	// Setting touches only the message; the file comes with the deletion.
	EXPECT_FALSE(std::filesystem::exists(FilePath()));
	// The store is itself the message and is gone after the delete, so its content is copied
	// beforehand.
	BMessage expected(*store);
	// The destructor writes the file.
	delete store;

	std::string bytes = test::ReadFile(FilePath());
	EXPECT_EQ(bytes, Flattened(expected));
	BMessage saved;
	ASSERT_EQ(saved.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
	EXPECT_EQ(saved.what, kPreferencesWhat);
	EXPECT_TRUE(saved.HasSameData(expected));

	TPreferences again(kRelativePath);
	EXPECT_EQ(again.InitCheck(), B_OK);
	EXPECT_TRUE(again.HasSameData(expected));
}

// A flattenable of a type code of its own, for SetFlat.
class Number : public BFlattenable {
public:
	explicit Number(int32 value = 0) : fValue(value) {}

	bool IsFixedSize() const override { return true; }
	type_code TypeCode() const override { return 'tNUM'; }
	ssize_t FlattenedSize() const override { return sizeof(fValue); }

	status_t Flatten(void* buffer, ssize_t size) const override
	{
		if (size < ssize_t(sizeof(fValue)))
			return B_BAD_VALUE;
		memcpy(buffer, &fValue, sizeof(fValue));
		return B_OK;
	}

	status_t Unflatten(type_code code, const void* buffer, ssize_t size) override
	{
		if (code != TypeCode() || size != ssize_t(sizeof(fValue)))
			return B_BAD_VALUE;
		memcpy(&fValue, buffer, sizeof(fValue));
		return B_OK;
	}

private:
	int32 fValue;
};

// One member of the Set family: how a plain message adds value number n of
// the type, and how the store sets it.
struct SetCase {
	const char* name;
	// Used with plain messages to build the expected result, and with a store to prepare the field
	// that set will change.
	std::function<status_t(BMessage&, const char*, int)> add;
	// Must produce the same value as add for the same n, otherwise the comparisons between store
	// and plain message mean nothing.
	std::function<status_t(TPreferences&, const char*, int)> set;
};

const type_code kDataType = 'tDAT';

// Lists one case for each type. The tests pass n from 0 to 2, which is also as far as the refs
// reach.
std::vector<SetCase> SetCases()
{
	// Static because the lambdas capture nothing and still use the refs after this function has
	// returned.
	static std::vector<entry_ref> refs = {entry_ref(1, 2, "zero"), entry_ref(1, 2, "one"), entry_ref(3, 4, "two")};
	// The values differ for each n except for Bool, where 0 and 2 are both false. Its replaced
	// first value therefore looks unchanged, but an extra value or a changed second one would
	// still show.
	return {
		{"Ref", [](BMessage& m, const char* f, int n) { return m.AddRef(f, &refs[n]); },
			[](TPreferences& p, const char* f, int n) { return p.SetRef(f, &refs[n]); }},
		{"Data",
			[](BMessage& m, const char* f, int n) {
				int32 value = 100 + n;
				return m.AddData(f, kDataType, &value, sizeof(value), true, 1);
			},
			[](TPreferences& p, const char* f, int n) {
				int32 value = 100 + n;
				return p.SetData(f, kDataType, &value, sizeof(value));
			}},
		{"Flat",
			[](BMessage& m, const char* f, int n) {
				Number number(n);
				return m.AddFlat(f, &number, 1);
			},
			[](TPreferences& p, const char* f, int n) {
				Number number(n);
				return p.SetFlat(f, &number);
			}},
		{"Message",
			[](BMessage& m, const char* f, int n) {
				BMessage value(200 + n);
				return m.AddMessage(f, &value);
			},
			[](TPreferences& p, const char* f, int n) {
				BMessage value(200 + n);
				return p.SetMessage(f, &value);
			}},
		{"Rect", [](BMessage& m, const char* f, int n) { return m.AddRect(f, BRect(n, n, n + 10, n + 20)); },
			[](TPreferences& p, const char* f, int n) { return p.SetRect(f, BRect(n, n, n + 10, n + 20)); }},
		{"Point", [](BMessage& m, const char* f, int n) { return m.AddPoint(f, BPoint(n, -n)); },
			[](TPreferences& p, const char* f, int n) { return p.SetPoint(f, BPoint(n, -n)); }},
		{"String", [](BMessage& m, const char* f, int n) { return m.AddString(f, std::string(n + 1, 'x').c_str()); },
			[](TPreferences& p, const char* f, int n) { return p.SetString(f, std::string(n + 1, 'x').c_str()); }},
		{"Double", [](BMessage& m, const char* f, int n) { return m.AddDouble(f, n + 0.5); },
			[](TPreferences& p, const char* f, int n) { return p.SetDouble(f, n + 0.5); }},
		{"Float", [](BMessage& m, const char* f, int n) { return m.AddFloat(f, n + 0.25f); },
			[](TPreferences& p, const char* f, int n) { return p.SetFloat(f, n + 0.25f); }},
		{"Int64", [](BMessage& m, const char* f, int n) { return m.AddInt64(f, (int64(1) << 40) + n); },
			[](TPreferences& p, const char* f, int n) { return p.SetInt64(f, (int64(1) << 40) + n); }},
		{"Int32", [](BMessage& m, const char* f, int n) { return m.AddInt32(f, 70000 + n); },
			[](TPreferences& p, const char* f, int n) { return p.SetInt32(f, 70000 + n); }},
		{"Int16", [](BMessage& m, const char* f, int n) { return m.AddInt16(f, int16(300 + n)); },
			[](TPreferences& p, const char* f, int n) { return p.SetInt16(f, int16(300 + n)); }},
		{"Int8", [](BMessage& m, const char* f, int n) { return m.AddInt8(f, int8(-n)); },
			[](TPreferences& p, const char* f, int n) { return p.SetInt8(f, int8(-n)); }},
		{"Bool", [](BMessage& m, const char* f, int n) { return m.AddBool(f, n == 1); },
			[](TPreferences& p, const char* f, int n) { return p.SetBool(f, n == 1); }},
	};
}

TEST_F(PreferencesTest, SetReplacesTheFirstValueOrAddsTheField)
{
	for (const SetCase& c : SetCases()) {
		SCOPED_TRACE(c.name);
		// A file of its own, as each store saves when it goes.
		TPreferences store((std::string("Replace/") + c.name).c_str());
		// A field with two values keeps its second one.
		ASSERT_EQ(c.add(store, "Several", 0), B_OK);
		ASSERT_EQ(c.add(store, "Several", 1), B_OK);
		// For Int32 the field goes from 70000, 70001 to 70002, 70001: only index 0 is replaced and
		// the count stays at two.
		EXPECT_EQ(c.set(store, "Several", 2), B_OK);
		// A missing field is created with one value.
		EXPECT_EQ(c.set(store, "Fresh", 1), B_OK);

		// Built by plain adds in the resulting order, with the replaced value first.
		BMessage expected(kPreferencesWhat);
		c.add(expected, "Several", 2);
		c.add(expected, "Several", 1);
		c.add(expected, "Fresh", 1);
		EXPECT_TRUE(store.HasSameData(expected));
	}
}

TEST_F(PreferencesTest, SetOnAFieldOfAnotherTypeReturnsTheAddStatus)
{
	for (const SetCase& c : SetCases()) {
		SCOPED_TRACE(c.name);
		TPreferences store((std::string("Taken/") + c.name).c_str());
		// A name holds one type only; bool is the odd one out for Bool.
		const char* name = "Taken";
		// The field must have another type than the one under test. A bool serves for all cases
		// but Bool itself, which gets an int32.
		if (strcmp(c.name, "Bool") == 0)
			ASSERT_EQ(store.AddInt32(name, 5), B_OK);
		else
			ASSERT_EQ(store.AddBool(name, true), B_OK);
		BMessage before(store);

		BMessage plain(before);
		// A plain add on a copy shows which error the type conflict gives, so the test need not
		// name the status.
		status_t added = c.add(plain, name, 0);
		EXPECT_NE(added, B_OK);
		EXPECT_EQ(c.set(store, name, 0), added);
		// A refused set must leave the existing field as it was.
		EXPECT_TRUE(store.HasSameData(before));
	}
}

TEST_F(PreferencesTest, AShorterSaveOverALongerFileLoadsAsTheShorterMessage)
{
	BMessage longer(kPreferencesWhat);
	longer.AddString("Padding", std::string(4000, 'p').c_str());
	longer.AddInt32("TargetShelf", 21);
	std::filesystem::create_directories(fSettings + "/Skevo");
	std::string old = Flattened(longer);
	ASSERT_TRUE(test::WriteFile(FilePath(), old.data(), old.size()));

	BMessage shorter;
	{
		TPreferences store(kRelativePath);
		ASSERT_EQ(store.InitCheck(), B_OK);
		EXPECT_TRUE(store.HasSameData(longer));
		store.RemoveName("Padding");
		EXPECT_EQ(store.SetInt32("TargetShelf", 19), B_OK);
		shorter = store;
	}

	std::string bytes = test::ReadFile(FilePath());
	std::string fresh = Flattened(shorter);
	ASSERT_LT(fresh.size(), old.size());
	// Replaced whole: nothing of the old is left after the new message.
	EXPECT_EQ(bytes, fresh);

	TPreferences store(kRelativePath);
	EXPECT_EQ(store.InitCheck(), B_OK);
	EXPECT_TRUE(store.HasSameData(shorter));
}

// Bytes that are no settings, in the file or in a note the settings are a
// link to, go aside whole beside themselves before the save writes there.
TEST_F(PreferencesTest, ADamagedFileReportsTheReadErrorAndGoesAsideWhole)
{
	std::string garbage;
	for (int i = 0; i < 600; i++)
		garbage.push_back(char((i * 37 + 11) & 0xff));
	std::filesystem::create_directories(fSettings + "/Skevo");
	ASSERT_TRUE(test::WriteFile(FilePath(), garbage.data(), garbage.size()));
	BMessage probe;
	status_t readError = ReadMessage(FilePath(), &probe);
	ASSERT_NE(readError, B_OK);

	BMessage saved;
	{
		TPreferences store(kRelativePath);
		EXPECT_EQ(store.InitCheck(), readError);
		// The owner stores its defaults over whatever the read left.
		store.what = kPreferencesWhat;
		EXPECT_EQ(store.SetRect("WindowFrame", BRect(457, 288, 837, 568)), B_OK);
		saved = store;
	}

	std::string bytes = test::ReadFile(FilePath());
	std::string fresh = Flattened(saved);
	ASSERT_LT(fresh.size(), garbage.size());
	EXPECT_EQ(bytes, fresh);
	std::vector<std::string> aside;
	for (const auto& entry : std::filesystem::directory_iterator(fSettings + "/Skevo")) {
		if (entry.path().filename().string().find(".damaged-") != std::string::npos)
			aside.push_back(entry.path().string());
	}
	ASSERT_EQ(aside.size(), 1u);
	EXPECT_EQ(test::ReadFile(aside[0]), garbage);

	TPreferences store(kRelativePath);
	EXPECT_EQ(store.InitCheck(), B_OK);
	EXPECT_TRUE(store.HasSameData(saved));

	// A note of the user's the settings are a link to: it goes aside whole.
	std::string note = test::MakeTemporaryFolder("notes") + "/note.txt";
	ASSERT_TRUE(test::WriteFile(note, garbage.data(), garbage.size()));
	std::filesystem::remove(FilePath());
	std::filesystem::create_symlink(note, FilePath());
	{
		TPreferences linked(kRelativePath);
		linked.SetRect("WindowFrame", BRect(1, 2, 3, 4));
	}
	std::string noteAside;
	for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(note).parent_path())) {
		if (entry.path().filename().string().rfind("note.txt.damaged-", 0) == 0)
			noteAside = entry.path().string();
	}
	EXPECT_EQ(test::ReadFile(noteAside), garbage);
}

// A settings folder below a plain file: found, but neither the folder nor
// the file can be made, so the store starts empty and saves nothing.
TEST_F(PreferencesTest, ASettingsFolderThatCannotBeMadeIsNeverWritten)
{
	// A file stands where a folder would be needed, so nothing can be created below it, whatever
	// rights the user has.
	std::string plain = test::MakeTemporaryFolder("plain") + "/file";
	ASSERT_TRUE(test::WriteFile(plain, "x", 1));
	std::string settings = plain + "/config";
	setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
	BPath found;
	// Looking the folder up succeeds although it does not exist, so the failure comes later, when
	// the store tries to make it.
	ASSERT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, &found), B_OK);

	{
		TPreferences store(kRelativePath);
		EXPECT_EQ(store.InitCheck(), B_NOT_A_DIRECTORY);
		EXPECT_TRUE(store.IsEmpty());
		// Setting still works in memory. It also gives the destructor something it could try to
		// save.
		EXPECT_EQ(store.SetInt32("TargetShelf", 17), B_OK);
	}
	EXPECT_EQ(test::ReadFile(plain), "x");
}

// Returns the first user id from 61000 to 64999 without a passwd entry. If all are taken it
// returns 0, which is root and therefore serves the caller as "none found".
uid_t UnknownUser()
{
	for (uid_t uid = 61000; uid < 65000; uid++) {
		if (getpwuid(uid) == NULL)
			return uid;
	}
	return 0;
}

// Runs in a child with no home of any kind, so that the settings folder
// cannot be found; exits 0 when the store behaved.
void RunWithoutSettingsFolder(uid_t uid, const std::string& workFolder)
{
	// The work folder becomes the current one first: the new user may not
	// pass through the folders above it.
	if (chdir(workFolder.c_str()) != 0)
		_exit(2);
	// The order matters: groups and group id must change while the process is still root, because
	// after setuid it may no longer do so. A process that is not root keeps its user.
	if (getuid() == 0 && (setgroups(0, NULL) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
		fprintf(stderr, "cannot become user %u\n", unsigned(uid));
		_exit(3);
	}
	// With both variables gone and no passwd entry, no source for a home folder is left.
	unsetenv("HOME");
	unsetenv("XDG_CONFIG_HOME");

	BPath found;
	status_t notFound = find_directory(B_COMMON_SETTINGS_DIRECTORY, &found);
	if (notFound == B_OK) {
		fprintf(stderr, "the settings folder was found at %s\n", found.Path());
		_exit(4);
	}
	{
		TPreferences store(kRelativePath);
		// Even without a folder the store must be usable: empty, with its usual what, and
		// reporting the lookup's own error.
		if (store.InitCheck() != notFound || !store.IsEmpty() || store.what != kPreferencesWhat) {
			fprintf(stderr, "status %d, empty %d\n", int(store.InitCheck()), int(store.IsEmpty()));
			_exit(5);
		}
		// Leaves something unsaved, so the end of the scope would write a file if the store had a
		// place for it.
		store.SetInt32("TargetShelf", 17);
	}
	// The current folder is the work folder, so a file written under a relative path would turn up
	// here.
	if (!std::filesystem::is_empty(".")) {
		fprintf(stderr, "something was written\n");
		_exit(6);
	}
	// Ends the child at once, without the exit handlers it inherited from the test program. Each
	// failure above has a code of its own, which tells the step that failed.
	_exit(0);
}

TEST_F(PreferencesTest, AStoreWhoseFolderIsNotFoundIsNeverWritten)
{
	// Only a user without a passwd entry has no home to fall back on.
	uid_t uid = getuid() == 0 ? UnknownUser() : getuid();
	// Zero means that root found no free user id. The other condition catches an ordinary user,
	// who has a home in the passwd entry and cannot switch to another id.
	if (uid == 0 || getpwuid(uid) != NULL)
		GTEST_SKIP() << "needs root, or a user without a passwd entry";
	std::string work = test::MakeTemporaryFolder("work");
	// The other user must be able to write here. Otherwise an empty folder would prove only a lack
	// of permission and not that the store left it alone.
	std::filesystem::permissions(work, std::filesystem::perms::all);

	// Runs in a child process, so the changed user, folder and environment do not reach the tests
	// that follow.
	EXPECT_EXIT(RunWithoutSettingsFolder(uid, work), testing::ExitedWithCode(0), "");
}

} // namespace
