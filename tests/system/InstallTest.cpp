// `cmake --install` into a temporary prefix, and the programs run from
// there with nothing of the build tree: the installed inspector launches
// the installed container, which loads the demo replicants' code from the
// prefix. Everything runs on the offscreen display back end.

#include "TestEnvironment.h"

#include <Errors.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Roster.h>
#include <image.h>

#include "ShelfClient.h"
#include "app/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const kHoldra = "application/x-vnd.tamo-Holdra";
const char* const kDemoReplicants = "application/x-vnd.tamo-DemoReplicants";
const char* const kApplicationFolder = "/lib/replicants/";
constexpr bigtime_t kStartTimeout = 10000000;
constexpr bigtime_t kEndTimeout = 5000000;

std::string sPrefix;

std::string RealPath(const std::string& path)
{
	char resolved[PATH_MAX];
	return realpath(path.c_str(), resolved) != NULL ? std::string(resolved) : std::string();
}

std::string ExecutableOf(team_id team)
{
	return RealPath("/proc/" + std::to_string(team) + "/exe");
}

bool StartsWith(const std::string& text, const std::string& start)
{
	return text.compare(0, start.size(), start) == 0;
}

template <typename Condition>
bool WaitFor(Condition condition, bigtime_t timeout)
{
	bigtime_t deadline = system_time() + timeout;
	while (!condition()) {
		if (system_time() >= deadline)
			return false;
		snooze(20000);
	}
	return true;
}

bool Ended(team_id team)
{
	int status;
	waitpid(team, &status, WNOHANG);
	return kill(team, 0) != 0;
}

std::vector<std::string> ImagesOf(team_id team)
{
	std::vector<std::string> images;
	int32 cookie = 0;
	image_info info;
	while (get_next_image_info(team, &cookie, &info) == B_OK)
		images.push_back(info.name);
	return images;
}

class InstallTest : public testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sPrefix = RealPath(test::MakeTemporaryFolder("prefix"));
		std::string output;
		int status = test::RunCommand(
			std::string("'") + CMAKE_COMMAND + "' --install '" + BUILD_DIR + "' --prefix '" + sPrefix + "'", &output);
		ASSERT_EQ(status, 0) << output;
	}

	// Each test with its own settings, store and launch hints.
	void SetUp() override
	{
		setenv("XDG_CONFIG_HOME", test::MakeTemporaryFolder("config").c_str(), 1);
		setenv("XDG_CACHE_HOME", test::MakeTemporaryFolder("cache").c_str(), 1);
	}

	void TearDown() override
	{
		for (team_id team : fTeams) {
			kill(team, SIGKILL);
			WaitFor([team] { return Ended(team); }, kEndTimeout);
		}
	}

	// Starts an installed program as a person's desktop would, with the
	// prefix's bin/ on PATH and nothing of the build tree there.
	team_id Start(const char* program)
	{
		std::vector<std::string> variables;
		for (char** variable = environ; *variable != NULL; variable++) {
			if (!StartsWith(*variable, "PATH=") && !StartsWith(*variable, "DISPLAY=") &&
				!StartsWith(*variable, "REPLICANTS_DISPLAY="))
				variables.push_back(*variable);
		}
		variables.push_back("PATH=" + sPrefix + "/bin:/usr/bin:/bin");
		variables.push_back("REPLICANTS_DISPLAY=offscreen");
		std::vector<char*> envp;
		for (std::string& variable : variables)
			envp.push_back(variable.data());
		envp.push_back(NULL);
		std::string path = sPrefix + "/bin/" + program;
		char* argv[] = {path.data(), NULL};
		pid_t team = -1;
		EXPECT_EQ(posix_spawn(&team, path.c_str(), NULL, NULL, argv, envp.data()), 0) << path;
		fTeams.push_back(team);
		return team;
	}

	// The inspector from the prefix, and the container it launched.
	void StartInspector(team_id* inspector, team_id* container)
	{
		*inspector = Start("Skevo");
		ASSERT_TRUE(WaitFor([&] { return be_roster->TeamFor(kHoldra) > 0; }, kStartTimeout));
		*container = be_roster->TeamFor(kHoldra);
		fTeams.push_back(*container);
	}

	// The inspector quits; the container follows it.
	void EndInspector(team_id inspector, team_id container)
	{
		kill(inspector, SIGTERM);
		EXPECT_TRUE(WaitFor([&] { return Ended(inspector) && Ended(container); }, kEndTimeout));
	}

	// A clock put on the container's shelf by scripting: its code comes
	// from the prefix, and no image of the container from the build tree.
	void ExpectReplicantCodeFromThePrefix(team_id container)
	{
		BMessenger shelf;
		ASSERT_TRUE(WaitFor(
			[&] {
				shelf = test::ShelfMessenger(BMessenger(kHoldra), "ContainerView");
				return shelf.IsValid();
			},
			kStartTimeout));
		ASSERT_EQ(test::Create(shelf, test::ClockArchive("DemoClock"), BPoint(10, 15)), B_OK);
		EXPECT_EQ(test::Names(shelf), std::vector<std::string>{"DemoClock"});

		std::vector<std::string> images = ImagesOf(container);
		std::string library = sPrefix + kApplicationFolder + "libdemo_replicants.so";
		EXPECT_NE(std::find(images.begin(), images.end(), library), images.end()) << "no " << library;
		std::string buildTree = RealPath(BUILD_DIR) + "/";
		for (const std::string& image : images)
			EXPECT_FALSE(StartsWith(RealPath(image), buildTree)) << image;
	}

	std::vector<team_id> fTeams;
};

TEST_F(InstallTest, PutsEverythingUnderThePrefix)
{
	// The applications live together; bin/ leads to them.
	std::string folder = sPrefix + kApplicationFolder;
	std::istringstream applications(INSTALLED_APPLICATIONS);
	std::string pair;
	while (applications >> pair) {
		SCOPED_TRACE(pair);
		std::string name = pair.substr(0, pair.find(':'));
		std::string command = pair.substr(pair.find(':') + 1);
		EXPECT_TRUE(std::filesystem::is_symlink(sPrefix + "/bin/" + command));
		EXPECT_EQ(RealPath(sPrefix + "/bin/" + command), folder + name);
		// Every command has its manual page.
		EXPECT_TRUE(std::filesystem::is_regular_file(sPrefix + "/share/man/man1/" + command + ".1.gz"));
		if (name == "scripting")
			continue;
		// Its resources came along.
		std::string signature;
		EXPECT_EQ(BPrivate::Registry::ReadSignature((folder + name).c_str(), &signature), B_OK);
		EXPECT_EQ(access((folder + name).c_str(), X_OK), 0);
	}
	EXPECT_TRUE(std::filesystem::is_regular_file(folder + "libdemo_replicants.so"));

	// Each desktop entry starts a program of bin/ and names an icon that is
	// there in every size.
	int entries = 0;
	for (const auto& entry : std::filesystem::directory_iterator(sPrefix + "/share/applications")) {
		SCOPED_TRACE(entry.path().string());
		entries++;
		std::istringstream lines(test::ReadFile(entry.path()));
		std::string line;
		std::string exec;
		std::string icon;
		while (std::getline(lines, line)) {
			if (StartsWith(line, "Exec="))
				exec = line.substr(5, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 5);
			if (StartsWith(line, "Icon="))
				icon = line.substr(5);
		}
		EXPECT_EQ(access((sPrefix + "/bin/" + exec).c_str(), X_OK), 0) << exec;
		for (const char* size : {"16x16", "32x32", "48x48", "128x128"})
			EXPECT_TRUE(
				std::filesystem::is_regular_file(sPrefix + "/share/icons/hicolor/" + size + "/apps/" + icon + ".png"))
				<< icon << " " << size;
	}
	EXPECT_GE(entries, 2);
}

TEST_F(InstallTest, TheInstalledInspectorRunsTheInstalledContainer)
{
	team_id inspector;
	team_id container;
	ASSERT_NO_FATAL_FAILURE(StartInspector(&inspector, &container));
	EXPECT_EQ(ExecutableOf(inspector), sPrefix + kApplicationFolder + "Skevo");
	EXPECT_EQ(ExecutableOf(container), sPrefix + kApplicationFolder + "Holdra");
	ExpectReplicantCodeFromThePrefix(container);
	EndInspector(inspector, container);
}

TEST_F(InstallTest, HintsIntoTheBuildTreeDoNotLeadThere)
{
	// As after scripts/run-programs: the build tree's programs ran last.
	std::string bin = RealPath(BUILD_DIR) + "/bin/";
	ASSERT_EQ(BPrivate::Registry::RecordHint(kHoldra, (bin + "Holdra").c_str()), B_OK);
	ASSERT_EQ(BPrivate::Registry::RecordHint(kDemoReplicants, (bin + "DemoReplicants").c_str()), B_OK);

	team_id inspector;
	team_id container;
	ASSERT_NO_FATAL_FAILURE(StartInspector(&inspector, &container));
	EXPECT_EQ(ExecutableOf(container), sPrefix + kApplicationFolder + "Holdra");
	ExpectReplicantCodeFromThePrefix(container);
	EndInspector(inspector, container);
}

} // namespace
