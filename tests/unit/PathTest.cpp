/*
 * Checks how BPath joins, normalizes, takes apart and flattens paths, partly on names that do not
 * exist and partly on a temporary folder with real folders and a link. Plain joining works on the
 * text alone, while normalizing needs the disk, so only those tests create files. Failures are
 * read from InitCheck or the returned status, and a path that failed to initialize has a null
 * Path.
 */
#include <Path.h>

#include <Entry.h>
#include <TypeConstants.h>

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Resolves links in the temporary folder's own path. Otherwise a linked parent would make
// normalized results differ from the expected strings built on it.
std::string real_folder()
{
	std::string folder = test::MakeTemporaryFolder("path");
	char resolved[PATH_MAX];
	EXPECT_NE(realpath(folder.c_str(), resolved), nullptr);
	return resolved;
}

} // namespace

TEST(PathTest, JoinsWithoutNormalizing)
{
	// The folder does not exist, so success here shows that a plain join never asks the disk.
	BPath path("/no/such/folder", "leaf");
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_STREQ(path.Path(), "/no/such/folder/leaf");
	EXPECT_STREQ(path.Leaf(), "leaf");

	EXPECT_EQ(path.Append("more/deep"), B_OK);
	EXPECT_STREQ(path.Path(), "/no/such/folder/leaf/more/deep");
	EXPECT_STREQ(path.Leaf(), "deep");

	EXPECT_EQ(BPath("/", "top").InitCheck(), B_OK);
	EXPECT_STREQ(BPath("/", "top").Path(), "/top");
	EXPECT_STREQ(BPath("/a/", "b").Path(), "/a/b");
	EXPECT_STREQ(BPath("/a", "").Path(), "/a");

	// The part to append must be relative: a leading slash is refused, not taken as a new start.
	EXPECT_EQ(path.Append("/absolute"), B_BAD_VALUE);
	EXPECT_EQ(BPath("/a", "/b").InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BPath(static_cast<const char*>(NULL)).InitCheck(), B_BAD_VALUE);
}

TEST(PathTest, NormalizesDotsSlashesAndLinks)
{
	std::string root = real_folder();
	ASSERT_EQ(mkdir((root + "/a").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((root + "/b").c_str(), 0755), 0);
	ASSERT_EQ(symlink((root + "/a").c_str(), (root + "/link").c_str()), 0);

	struct Case {
		std::string path;
		bool normalize;
		status_t status;
		std::string expected;
	};
	// A dot component or a doubled slash forces normalizing even where the flag is false; a link
	// by itself is followed only where it is true. The last component may be missing but its
	// folder may not: link/missing becomes a/missing, while missing/leaf fails.
	const std::vector<Case> cases = {
		{root + "/a/../b", false, B_OK, root + "/b"},
		{root + "//a/./", false, B_OK, root + "/a"},
		{root + "/a/.", false, B_OK, root + "/a"},
		{root + "/a/..", false, B_OK, root},
		{root + "/link", true, B_OK, root + "/a"},
		{root + "/link", false, B_OK, root + "/link"},
		{root + "/link/missing", true, B_OK, root + "/a/missing"},
		{root + "/a/missing", true, B_OK, root + "/a/missing"},
		{root + "/missing/leaf", true, B_ENTRY_NOT_FOUND, ""},
		{root + "/missing/./leaf", false, B_ENTRY_NOT_FOUND, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		BPath path(c.path.c_str(), NULL, c.normalize);
		EXPECT_EQ(path.InitCheck(), c.status);
		if (c.status == B_OK) {
			EXPECT_STREQ(path.Path(), c.expected.c_str());
		} else {
			EXPECT_EQ(path.Path(), nullptr);
		}
	}

	// A relative path is taken from the working folder.
	char previous[PATH_MAX];
	ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
	ASSERT_EQ(chdir(root.c_str()), 0);
	// Made absolute in the constructor, so returning to the previous folder before the check does
	// not change it.
	BPath relative("a/new");
	ASSERT_EQ(chdir(previous), 0);
	EXPECT_STREQ(relative.Path(), (root + "/a/new").c_str());

	BPath appended(root.c_str());
	// The link is followed before the dots are applied: link leads to a, whose parent is root,
	// which gives root/b.
	EXPECT_EQ(appended.Append("link/../b", true), B_OK);
	EXPECT_STREQ(appended.Path(), (root + "/b").c_str());
}

TEST(PathTest, ParentLeafAndUnset)
{
	BPath path("/usr/lib");
	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/usr");
	// The same object is source and target, so the old path must be read before it is replaced.
	ASSERT_EQ(parent.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/");
	EXPECT_STREQ(parent.Leaf(), "");
	EXPECT_EQ(parent.GetParent(&parent), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(path.GetParent(NULL), B_BAD_VALUE);

	EXPECT_TRUE(path == "/usr/lib");
	EXPECT_TRUE(path == BPath("/usr", "lib"));
	EXPECT_TRUE(path != BPath("/usr"));

	path.Unset();
	EXPECT_EQ(path.InitCheck(), B_NO_INIT);
	EXPECT_EQ(path.Path(), nullptr);
	EXPECT_EQ(path.Leaf(), nullptr);
	EXPECT_EQ(path.GetParent(&parent), B_NO_INIT);
	// An unset path refuses Append with B_BAD_VALUE, while GetParent answers B_NO_INIT.
	EXPECT_EQ(path.Append("x"), B_BAD_VALUE);
	EXPECT_TRUE(path == BPath());
}

TEST(PathTest, FlattensAsEntryRef)
{
	std::string root = real_folder();
	// The file itself is never created: a ref names an entry within its folder, so only the folder
	// must exist.
	BPath path(root.c_str(), "file");
	EXPECT_EQ(path.TypeCode(), type_code(B_REF_TYPE));
	EXPECT_TRUE(path.AllowsTypeCode(B_REF_TYPE));
	EXPECT_FALSE(path.IsFixedSize());

	ssize_t size = path.FlattenedSize();
	ASSERT_GT(size, 0);
	std::vector<char> buffer(size);
	ASSERT_EQ(path.Flatten(buffer.data(), size), B_OK);
	BPath copy;
	ASSERT_EQ(copy.Unflatten(B_REF_TYPE, buffer.data(), size), B_OK);
	EXPECT_TRUE(copy == path);
	EXPECT_EQ(copy.Unflatten(B_STRING_TYPE, buffer.data(), size), B_BAD_VALUE);

	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(path.Path(), &ref), B_OK);
	EXPECT_TRUE(BPath(&ref) == path);
	BEntry entry(path.Path());
	EXPECT_TRUE(BPath(&entry) == path);
}
