/*
 * Turns paths into entry_refs and back, then sends a ref through its flattened bytes and checks
 * that shortened or altered bytes are refused.
 */
#include <Entry.h>

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

TEST(EntryRefTest, RefForPathNamesFolderAndLeaf)
{
	std::string folder = test::MakeTemporaryFolder("refs");
	entry_ref ref;
	// The leaf was not created, yet the call succeeds, since the folder alone has to exist. The
	// lookup of /missing/leaf below fails for that reason.
	ASSERT_EQ(get_ref_for_path((folder + "/not-yet").c_str(), &ref), B_OK);
	EXPECT_STREQ(ref.name, "not-yet");
	EXPECT_EQ(BPrivate::ref_path(ref), folder + "/not-yet");

	entry_ref copy = ref;
	EXPECT_EQ(copy, ref);
	copy.set_name("other");
	EXPECT_NE(copy, ref);

	EXPECT_EQ(get_ref_for_path((folder + "/missing/leaf").c_str(), &ref), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(get_ref_for_path("", &ref), B_BAD_VALUE);

	entry_ref root;
	ASSERT_EQ(get_ref_for_path("/", &root), B_OK);
	EXPECT_EQ(BPrivate::ref_path(root), "/");
}

TEST(EntryRefTest, FlattenedRefRoundTripsAndRejectsDamage)
{
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path((test::TemporaryRoot() + "/file").c_str(), &ref), B_OK);
	std::vector<char> bytes(BPrivate::flattened_ref_size(ref));
	ASSERT_EQ(BPrivate::flatten_ref(ref, bytes.data(), bytes.size()), B_OK);

	entry_ref back;
	ASSERT_EQ(BPrivate::unflatten_ref(&back, bytes.data(), bytes.size()), B_OK);
	EXPECT_EQ(back, ref);
	EXPECT_EQ(BPrivate::ref_path(back), BPrivate::ref_path(ref));

	EXPECT_NE(BPrivate::unflatten_ref(&back, bytes.data(), bytes.size() - 1), B_OK);
	EXPECT_NE(BPrivate::unflatten_ref(&back, bytes.data(), 10), B_OK);
	// The buffer has its full length again here, so the refusal must come from the changed byte
	// and not from the size.
	bytes[16] = char(0xff);
	EXPECT_NE(BPrivate::unflatten_ref(&back, bytes.data(), bytes.size()), B_OK);
}
