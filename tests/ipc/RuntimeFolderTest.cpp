/*
 * Checks where the runtime folder lies, that it is created with mode 0700, and that an unsuitable
 * one is refused with a message on stderr. The fixture redirects XDG_RUNTIME_DIR to a fresh
 * temporary folder, so the path functions and Check() work on a place the test controls. Tests
 * then prepare fFolder in a certain state before calling into the runtime folder code. The last
 * test goes one level up and shows that a looper still works inside its own team when the folder
 * is refused and it gets no port.
 */
#include <Errors.h>
#include <Looper.h>

#include "TestEnvironment.h"
#include "app/LooperPrivate.h"
#include "ipc/RuntimeFolder.h"
#include "ipc/Transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points the runtime folder below a fresh folder for one test.
class RuntimeFolderTest : public testing::Test {
protected:
	void SetUp() override
	{
		const char* saved = getenv("XDG_RUNTIME_DIR");
		fSaved = saved != NULL ? saved : "";
		fBase = test::MakeTemporaryFolder("runtime");
		setenv("XDG_RUNTIME_DIR", fBase.c_str(), 1);
		// The path the code is expected to work out; nothing is created here, so a test can put
		// something else in its place first.
		fFolder = fBase + "/replicants";
	}

	void TearDown() override { setenv("XDG_RUNTIME_DIR", fSaved.c_str(), 1); }

	std::string fSaved;
	std::string fBase;
	std::string fFolder;
};

TEST_F(RuntimeFolderTest, IsCreatedPrivate)
{
	EXPECT_EQ(BPrivate::RuntimeFolder::Path(), fFolder);
	ASSERT_EQ(BPrivate::RuntimeFolder::Check(), B_OK);
	struct stat info;
	// lstat() does not follow links, so a symbolic link would fail the directory check. The mask
	// 07777 also covers the set-id and sticky bits.
	ASSERT_EQ(lstat(fFolder.c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(info.st_mode & 07777, 0700u);
	EXPECT_EQ(BPrivate::RuntimeFolder::PortPath(12, 34), fFolder + "/12-34");
}

TEST_F(RuntimeFolderTest, FallsBackToTmpWithoutTheVariable)
{
	unsetenv("XDG_RUNTIME_DIR");
	EXPECT_EQ(BPrivate::RuntimeFolder::Path(), "/tmp/replicants-" + std::to_string(getuid()));
}

TEST_F(RuntimeFolderTest, UnsafeFolderIsRefusedWithAClearError)
{
	std::string elsewhere = test::MakeTemporaryFolder("elsewhere");
	// The target of the link has a private mode itself, which leaves the link as the reason for
	// refusal.
	chmod(elsewhere.c_str(), 0700);
	struct {
		const char* name;
		std::function<bool()> make;
		const char* told;
	} cases[] = {
		{"symbolic link", [&] { return symlink(elsewhere.c_str(), fFolder.c_str()) == 0; }, "symbolic link"},
		{"mode 0755", [&] { return mkdir(fFolder.c_str(), 0755) == 0 && chmod(fFolder.c_str(), 0755) == 0; }, "0755"},
		{"plain file", [&] { return test::WriteFile(fFolder, "x", 1); }, "not a directory"},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.name);
		std::string base = test::MakeTemporaryFolder("runtime");
		setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
		// Must be set before make() runs: the lambdas read fFolder when called, not when the table
		// is built.
		fFolder = base + "/replicants";
		ASSERT_TRUE(entry.make());

		testing::internal::CaptureStderr();
		EXPECT_NE(BPrivate::RuntimeFolder::Check(), B_OK);
		std::string told = testing::internal::GetCapturedStderr();
		EXPECT_NE(told.find(fFolder), std::string::npos) << told;
		EXPECT_NE(told.find(entry.told), std::string::npos) << told;
		// Exactly one line is expected, naming both the path and the reason.
		EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
	}
}

TEST_F(RuntimeFolderTest, FolderOfAnotherUserIsRefused)
{
	if (getuid() != 0)
		GTEST_SKIP() << "only root can give a folder away";
	ASSERT_EQ(mkdir(fFolder.c_str(), 0700), 0);
	// The mode stays 0700, so the owner is the one thing wrong with the folder.
	ASSERT_EQ(chown(fFolder.c_str(), 65534, 65534), 0);
	testing::internal::CaptureStderr();
	EXPECT_EQ(BPrivate::RuntimeFolder::Check(), B_NOT_ALLOWED);
	std::string told = testing::internal::GetCapturedStderr();
	EXPECT_NE(told.find("another user"), std::string::npos) << told;
}

TEST_F(RuntimeFolderTest, LooperRunsWithoutAPortInARefusedFolder)
{
	ASSERT_EQ(mkdir(fFolder.c_str(), 0755), 0);
	chmod(fFolder.c_str(), 0755);
	testing::internal::CaptureStderr();
	BLooper* looper = new BLooper("portless");
	// Fetched while the looper certainly exists; the token is half of the port's file name, as in
	// "12-34".
	int32 token = BPrivate::LooperAccess::Token(looper);
	looper->Run();
	// The port would be made at once when the loop starts; give it time.
	snooze(100000);
	EXPECT_FALSE(BPrivate::Transport::IsPortAlive(current_team(), token));
	EXPECT_NE(access(BPrivate::RuntimeFolder::PortPath(current_team(), token).c_str(), F_OK), 0);
	// Still reachable from its own team.
	EXPECT_EQ(looper->PostMessage('TEST'), B_OK);
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	// The text is dropped; the call is needed to end the capture and give stderr back.
	testing::internal::GetCapturedStderr();
}

} // namespace
