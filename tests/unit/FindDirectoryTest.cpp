/*
 * Checks where find_directory places the standard folders and how create_directory builds missing
 * ones. The answers depend on HOME and XDG_CONFIG_HOME, so the tests set these through
 * ScopedVariable, which restores them when its scope ends. Since the environment belongs to the
 * whole process, these tests must not run beside other threads that read or change it.
 */
#include <FindDirectory.h>

#include <Directory.h>
#include <Path.h>

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_folder(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Sets an environment variable for one test and puts it back afterwards.
class ScopedVariable {
public:
	// The name is kept as a pointer and must outlive the object, which string literals do. A NULL
	// value removes the variable for the scope.
	ScopedVariable(const char* name, const char* value) : fName(name)
	{
		const char* previous = getenv(name);
		fHad = previous != NULL;
		// The old value is copied because the pointer from getenv may become invalid once the
		// variable changes. fHad tells a variable that was unset from one that was set but empty.
		if (fHad)
			fPrevious = previous;
		if (value != NULL)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}
	~ScopedVariable()
	{
		if (fHad)
			setenv(fName, fPrevious.c_str(), 1);
		else
			unsetenv(fName);
	}

private:
	const char* fName;
	bool fHad;
	std::string fPrevious;
};

} // namespace

TEST(FindDirectoryTest, SettingsFollowXdgConfigHome)
{
	std::string root = test::MakeTemporaryFolder("find");
	std::string config = root + "/xdg/config";
	ScopedVariable xdg("XDG_CONFIG_HOME", config.c_str());

	for (directory_which which : {B_USER_SETTINGS_DIRECTORY, B_COMMON_SETTINGS_DIRECTORY, B_USER_CONFIG_DIRECTORY}) {
		SCOPED_TRACE(which);
		BPath path;
		ASSERT_EQ(find_directory(which, &path), B_OK);
		EXPECT_STREQ(path.Path(), config.c_str());
	}
	// Asking for a path must not create the folder. That happens below, when the create argument
	// is true, and it includes the missing xdg folder above config.
	EXPECT_FALSE(is_folder(config));

	BPath path;
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
	EXPECT_TRUE(is_folder(config));

	char buffer[B_PATH_NAME_LENGTH];
	ASSERT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, -1, false, buffer, sizeof(buffer)), B_OK);
	EXPECT_EQ(std::string(buffer), config);
	// Four bytes cannot hold the path and its terminator, so the call must fail and not hand back
	// a shortened path.
	EXPECT_NE(find_directory(B_COMMON_SETTINGS_DIRECTORY, -1, false, buffer, 4), B_OK);
	EXPECT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, -1, false, NULL, 0), B_BAD_VALUE);
}

TEST(FindDirectoryTest, FallsBackToHome)
{
	std::string home = test::MakeTemporaryFolder("home");
	ScopedVariable homeVariable("HOME", home.c_str());
	ScopedVariable xdg("XDG_CONFIG_HOME", NULL);

	BPath path;
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
	EXPECT_EQ(std::string(path.Path()), home + "/.config");
	EXPECT_TRUE(is_folder(home + "/.config"));
	ASSERT_EQ(find_directory(B_USER_DIRECTORY, &path), B_OK);
	EXPECT_EQ(std::string(path.Path()), home);

	// A relative XDG variable does not count.
	{
		// When this block ends, the variable goes back to being unset, as the outer guard left it.
		ScopedVariable relative("XDG_CONFIG_HOME", "relative/config");
		ASSERT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, &path), B_OK);
		EXPECT_EQ(std::string(path.Path()), home + "/.config");
	}

	// This second guard on HOME saves the temporary folder. Destructors run in reverse order, so
	// it puts that folder back first and homeVariable then restores the value from before the
	// test.
	ScopedVariable noHome("HOME", NULL);
	ASSERT_EQ(find_directory(B_USER_DIRECTORY, &path), B_OK);
	// Without HOME the user's folder comes from the password database.
	struct passwd* entry = getpwuid(getuid());
	ASSERT_NE(entry, nullptr);
	EXPECT_STREQ(path.Path(), entry->pw_dir);
}

TEST(FindDirectoryTest, OtherFolders)
{
	BPath path;
	ASSERT_EQ(find_directory(B_SYSTEM_TEMP_DIRECTORY, &path), B_OK);
	EXPECT_STREQ(path.Path(), "/tmp");
	ASSERT_EQ(find_directory(B_COMMON_TEMP_DIRECTORY, &path), B_OK);
	EXPECT_STREQ(path.Path(), "/tmp");
	for (directory_which which : {B_DESKTOP_DIRECTORY, B_TRASH_DIRECTORY, B_SYSTEM_DIRECTORY, B_COMMON_DIRECTORY,
			 B_USER_ADDONS_DIRECTORY, B_USER_CACHE_DIRECTORY, B_APPS_DIRECTORY, B_COMMON_ADDONS_DIRECTORY}) {
		SCOPED_TRACE(which);
		ASSERT_EQ(find_directory(which, &path), B_OK);
		// Where these folders lie is left open, so the test asks just for an absolute path.
		EXPECT_EQ(path.Path()[0], '/');
	}
	EXPECT_EQ(find_directory(directory_which(12345), &path), B_BAD_VALUE);
	// A failed lookup clears the path, so the result of the last successful call cannot be
	// mistaken for an answer.
	EXPECT_EQ(path.InitCheck(), B_NO_INIT);
	EXPECT_EQ(find_directory(B_USER_DIRECTORY, static_cast<BPath*>(NULL)), B_BAD_VALUE);
}

TEST(FindDirectoryTest, CreateDirectory)
{
	std::string root = test::MakeTemporaryFolder("create");
	std::string deep = root + "/a/b/c";
	EXPECT_EQ(create_directory(deep.c_str(), 0755), B_OK);
	EXPECT_TRUE(is_folder(deep));
	// A folder that already exists counts as success, so callers need not check beforehand.
	EXPECT_EQ(create_directory(deep.c_str(), 0755), B_OK);
	// Doubled slashes, a dot component and a trailing slash are accepted, and d is created beside
	// the existing c.
	EXPECT_EQ(create_directory((root + "//a/./b/d/").c_str(), 0755), B_OK);
	EXPECT_TRUE(is_folder(root + "/a/b/d"));

	ASSERT_TRUE(test::WriteFile(root + "/file", "x", 1));
	EXPECT_EQ(create_directory((root + "/file").c_str(), 0755), B_NOT_A_DIRECTORY);
	EXPECT_EQ(create_directory((root + "/file/below").c_str(), 0755), B_NOT_A_DIRECTORY);
	EXPECT_EQ(create_directory(NULL, 0755), B_BAD_VALUE);
	EXPECT_EQ(create_directory("", 0755), B_BAD_VALUE);
}
