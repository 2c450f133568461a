// `cmake --install` into a temporary prefix, and the programs run from
// there with nothing of the build tree: the installed inspector launches
// the installed container, which loads the demo replicants' code from the
// prefix. Everything runs on the offscreen display back end.

#include "InstalledPrefix.h"

#include "app/ExecutableSearch.h"
#include "app/LaunchHints.h"

#include <filesystem>
#include <sstream>

namespace {

using namespace test;

const char* const kDemoReplicants = "application/x-vnd.tamo-DemoReplicants";

class InstallTest : public InstalledPrefixTest {
protected:
	// A clock put on the container's shelf by scripting: its code comes
	// from the prefix, and no image of the container from the build tree.
	void ExpectReplicantCodeFromThePrefix(team_id container)
	{
		BMessenger shelf = ContainerShelf();
		ASSERT_TRUE(shelf.IsValid());
		ASSERT_EQ(test::Create(shelf, test::ClockArchive("DemoClock"), BPoint(10, 15)), B_OK);
		EXPECT_EQ(test::Names(shelf), std::vector<std::string>{"DemoClock"});

		std::vector<std::string> images = ImagesOf(container);
		std::string library = sPrefix + kApplicationFolder + "libdemo_replicants.so";
		EXPECT_TRUE(Contains(images, library)) << "no " << library;
		std::string buildTree = RealPath(BUILD_DIR) + "/";
		for (const std::string& image : images)
			EXPECT_FALSE(StartsWith(RealPath(image), buildTree)) << image;
	}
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
		EXPECT_EQ(BPrivate::ExecutableSearch::ReadSignature((folder + name).c_str(), &signature), B_OK);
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
	ASSERT_EQ(BPrivate::LaunchHints::Record(kHoldra, (bin + "Holdra").c_str()), B_OK);
	ASSERT_EQ(BPrivate::LaunchHints::Record(kDemoReplicants, (bin + "DemoReplicants").c_str()), B_OK);

	team_id inspector;
	team_id container;
	ASSERT_NO_FATAL_FAILURE(StartInspector(&inspector, &container));
	EXPECT_EQ(ExecutableOf(container), sPrefix + kApplicationFolder + "Holdra");
	ExpectReplicantCodeFromThePrefix(container);
	EndInspector(inspector, container);
}

} // namespace
