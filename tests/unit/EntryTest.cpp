/*
 * Runs BEntry against real files, folders and links in a temporary folder, from construction
 * through link following and parent lookup to renaming and removal. Each test starts from
 * real_folder and compares whole path strings obtained through path_of. The recurring rule is that
 * an entry is valid as soon as its folder exists, so InitCheck and Exists are checked separately.
 */
#include <Entry.h>

#include <Path.h>
#include <StorageDefs.h>

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The folder is resolved with realpath because the tests compare full paths. If the temporary
// folder were itself reached through a link, a followed entry could report another prefix than the
// expected string.
std::string real_folder()
{
	std::string folder = test::MakeTemporaryFolder("entry");
	char resolved[PATH_MAX];
	EXPECT_NE(realpath(folder.c_str(), resolved), nullptr);
	return resolved;
}

// A failed lookup gives an empty string, so the comparison in the test fails with a readable
// message and no invalid path is touched.
std::string path_of(const BEntry& entry)
{
	BPath path;
	return entry.GetPath(&path) == B_OK ? path.Path() : "";
}

} // namespace

TEST(EntryTest, InitCheckNeedsOnlyTheFolder)
{
	std::string root = real_folder();
	ASSERT_TRUE(test::WriteFile(root + "/file", "x", 1));

	struct Case {
		std::string path;
		status_t status;
		bool exists;
	};
	// A missing leaf still gives B_OK, a missing folder above it gives B_ENTRY_NOT_FOUND, and a
	// plain file in the place of that folder gives B_NOT_A_DIRECTORY.
	const std::vector<Case> cases = {
		{root + "/file", B_OK, true},
		{root, B_OK, true},
		{"/", B_OK, true},
		{root + "/missing", B_OK, false},
		{root + "/missing/leaf", B_ENTRY_NOT_FOUND, false},
		{root + "/file/leaf", B_NOT_A_DIRECTORY, false},
		{"", B_BAD_VALUE, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		BEntry entry(c.path.c_str());
		EXPECT_EQ(entry.InitCheck(), c.status);
		EXPECT_EQ(entry.Exists(), c.exists);
	}
	EXPECT_EQ(BEntry(static_cast<const char*>(NULL)).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BEntry().InitCheck(), B_NO_INIT);
}

TEST(EntryTest, TraverseFollowsSymbolicLinks)
{
	std::string root = real_folder();
	ASSERT_TRUE(test::WriteFile(root + "/target", "x", 1));
	// A relative target counts from the folder that holds the link, not from the working
	// directory. The chain link below uses an absolute target, so both kinds are followed.
	ASSERT_EQ(symlink("target", (root + "/link").c_str()), 0);
	ASSERT_EQ(symlink((root + "/link").c_str(), (root + "/chain").c_str()), 0);
	ASSERT_EQ(symlink("missing", (root + "/dangling").c_str()), 0);
	ASSERT_EQ(symlink("loop-b", (root + "/loop-a").c_str()), 0);
	ASSERT_EQ(symlink("loop-a", (root + "/loop-b").c_str()), 0);

	BEntry link((root + "/link").c_str());
	EXPECT_TRUE(link.IsSymLink());
	EXPECT_FALSE(link.IsFile());
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(link.GetName(name), B_OK);
	EXPECT_STREQ(name, "link");

	// With traversal on, chain leads to link and link leads to target, so the path reported is
	// that of the last step.
	BEntry followed((root + "/chain").c_str(), true);
	EXPECT_TRUE(followed.IsFile());
	EXPECT_EQ(path_of(followed), root + "/target");

	BEntry dangling((root + "/dangling").c_str(), true);
	EXPECT_EQ(dangling.InitCheck(), B_OK);
	EXPECT_FALSE(dangling.Exists());
	EXPECT_EQ(path_of(dangling), root + "/missing");

	EXPECT_EQ(BEntry((root + "/loop-a").c_str(), true).InitCheck(), B_LINK_LIMIT);
	EXPECT_TRUE(BEntry((root + "/loop-a").c_str(), false).IsSymLink());
}

TEST(EntryTest, RefParentAndPath)
{
	std::string root = real_folder();
	ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
	// Dots in the folder part are resolved when the entry is set, so sub must exist first, while
	// item may be missing.
	BEntry entry((root + "/sub/../sub/item").c_str());
	ASSERT_EQ(entry.InitCheck(), B_OK);
	EXPECT_EQ(path_of(entry), root + "/sub/item");

	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);
	EXPECT_STREQ(ref.name, "item");
	EXPECT_TRUE(BEntry(&ref) == entry);

	BEntry parent;
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	EXPECT_EQ(path_of(parent), root + "/sub");
	EXPECT_TRUE(parent.IsDirectory());

	BEntry top("/");
	EXPECT_EQ(top.GetParent(&parent), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BEntry().GetRef(&ref), B_NO_INIT);
}

TEST(EntryTest, RenameAndRemove)
{
	std::string root = real_folder();
	ASSERT_TRUE(test::WriteFile(root + "/one", "1", 1));
	ASSERT_TRUE(test::WriteFile(root + "/two", "2", 1));

	BEntry entry((root + "/one").c_str());
	ASSERT_EQ(entry.Rename("renamed"), B_OK);
	EXPECT_EQ(path_of(entry), root + "/renamed");
	EXPECT_FALSE(BEntry((root + "/one").c_str()).Exists());
	EXPECT_EQ(test::ReadFile(root + "/renamed"), "1");

	// Without the second argument an existing target is refused and both files stay as they were.
	// The entry still names renamed, which the forced rename that follows depends on.
	EXPECT_EQ(entry.Rename((root + "/two").c_str()), B_FILE_EXISTS);
	EXPECT_EQ(test::ReadFile(root + "/two"), "2");
	ASSERT_EQ(entry.Rename((root + "/two").c_str(), true), B_OK);
	EXPECT_EQ(test::ReadFile(root + "/two"), "1");

	// Removing the file leaves the entry set: its folder still exists, so InitCheck stays B_OK and
	// a second Remove reports the missing file.
	ASSERT_EQ(entry.Remove(), B_OK);
	EXPECT_FALSE(entry.Exists());
	EXPECT_EQ(entry.InitCheck(), B_OK);
	EXPECT_EQ(entry.Remove(), B_ENTRY_NOT_FOUND);

	ASSERT_EQ(mkdir((root + "/folder").c_str(), 0755), 0);
	BEntry folder((root + "/folder").c_str());
	EXPECT_EQ(folder.Remove(), B_OK);
	EXPECT_FALSE(folder.Exists());
}
