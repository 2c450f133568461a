// The platform as a developer gets it from `cmake --install`: the template
// replicant program built out of the tree against the prefix alone, run on
// the X server, its replicant created in the installed container by
// scripting, alive there with its code from the template's folder, and back
// after the container's restart; and a program built with nothing but
// `pkg-config --cflags --libs replicants`.

#include "GuiSupport.h"
#include "InstalledPrefix.h"

#include <cstdlib>

namespace {

using namespace test;

const char* const kHello = "application/x-vnd.example-HelloReplicant";

// Runs a command with the environment this process has, less anything
// that could lead a build to another copy of the platform.
int Build(const std::string& command, std::string* output)
{
	return RunCommand(
		"env -u CMAKE_PREFIX_PATH -u PKG_CONFIG_PATH -u CPATH -u LIBRARY_PATH -u LD_LIBRARY_PATH " + command, output);
}

// What the template's replicant looks like in its archive, as the program
// itself writes it.
BMessage HelloArchive(int32 clicks)
{
	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", "HelloView");
	archive.AddString("_name", "HelloView");
	archive.AddRect("_frame", BRect(0, 0, 159, 49));
	archive.AddInt32("hello:clicks", clicks);
	archive.AddString("add_on", kHello);
	return archive;
}

class KitTest : public InstalledPrefixTest {
protected:
	// The real paths of a team's images.
	static std::vector<std::string> RealImagesOf(team_id team)
	{
		std::vector<std::string> images;
		for (const std::string& image : ImagesOf(team))
			images.push_back(RealPath(image));
		return images;
	}

	// The template's library and the platform's, from where they were put,
	// are loaded in the container; nothing of this tree is.
	void ExpectHelloCodeLoaded(team_id container, const std::string& templateFolder)
	{
		std::vector<std::string> images = RealImagesOf(container);
		EXPECT_TRUE(Contains(images, templateFolder + "/libhello_replicant.so")) << "no template library";
		EXPECT_TRUE(Contains(images, RealPath(sPrefix + "/lib/libreplicants.so.1"))) << "no platform library";
		for (const std::string& image : images)
			EXPECT_FALSE(StartsWith(image, std::string(SOURCE_DIR) + "/")) << image;
	}
};

TEST_F(KitTest, TheTemplateBuiltAgainstThePrefixAloneLivesInTheInstalledContainer)
{
	ASSERT_TRUE(gui::UseFixtureDisplay());
	std::string display = getenv("DISPLAY");
	std::string folder = RealPath(MakeTemporaryFolder("hello-build"));
	std::string source = sPrefix + "/share/doc/replicants-dev/examples/replicant";
	std::string output;
	ASSERT_EQ(
		Build(std::string("'") + CMAKE_COMMAND + "' -S '" + source + "' -B '" + folder +
				"' -G Ninja -DCMAKE_PREFIX_PATH='" + sPrefix + "' && '" + CMAKE_COMMAND + "' --build '" + folder + "'",
			&output),
		0)
		<< output;
	// The package it found is the prefix's, and nothing of this tree went
	// into the build.
	std::string cache = ReadFile(folder + "/CMakeCache.txt");
	EXPECT_NE(cache.find("Replicants_DIR:PATH=" + sPrefix + "/lib/cmake/Replicants"), std::string::npos);
	EXPECT_EQ(ReadFile(folder + "/build.ninja").find(SOURCE_DIR), std::string::npos);

	// The program runs and shows its window; its run leaves the hint by
	// which a host finds it later.
	team_id hello = Start(folder + "/HelloReplicant", display);
	EXPECT_NE(gui::FindWindowByTitle("Hello Replicant"), 0u);
	ASSERT_TRUE(WaitFor([] { return be_roster->TeamFor(kHello) > 0; }, kStartTimeout));
	ASSERT_EQ(BMessenger(kHello).SendMessage(B_QUIT_REQUESTED), B_OK);
	EXPECT_TRUE(WaitFor([hello] { return Ended(hello); }, kEndTimeout));

	team_id inspector;
	team_id container;
	ASSERT_NO_FATAL_FAILURE(StartInspector(&inspector, &container, display));
	BMessenger shelf = ContainerShelf();
	ASSERT_TRUE(shelf.IsValid());
	ASSERT_EQ(Create(shelf, HelloArchive(3), BPoint(10, 15)), B_OK);
	EXPECT_EQ(Names(shelf), std::vector<std::string>{"HelloView"});
	ExpectHelloCodeLoaded(container, folder);
	EndInspector(inspector, container);

	ASSERT_NO_FATAL_FAILURE(StartInspector(&inspector, &container, display));
	shelf = ContainerShelf();
	ASSERT_TRUE(shelf.IsValid());
	EXPECT_EQ(Names(shelf), std::vector<std::string>{"HelloView"});
	ExpectHelloCodeLoaded(container, folder);
	EndInspector(inspector, container);
}

TEST_F(KitTest, AProgramBuiltWithPkgConfigAloneLinksAndRuns)
{
	std::string program = MakeTemporaryFolder("pkg-config") + "/PkgConfigProgram";
	std::string output;
	ASSERT_EQ(Build("PKG_CONFIG_LIBDIR='" + sPrefix + "/lib/pkgconfig' sh -c \"'" CXX_COMPILER "' '" +
					  PKG_CONFIG_PROGRAM + "' -o '" + program + "' \\$(pkg-config --cflags --libs replicants)\"",
				  &output),
		0)
		<< output;
	// Run as from a prefix the loader does not search by itself.
	ASSERT_EQ(
		RunCommand("LD_LIBRARY_PATH='" + sPrefix + "/lib' REPLICANTS_DISPLAY=offscreen '" + program + "'", &output), 0)
		<< output;
	EXPECT_EQ(output, "hello from pkg-config\n");

	// Plain paths, as a reader of a build log expects them.
	ASSERT_EQ(
		RunCommand("PKG_CONFIG_LIBDIR='" + sPrefix + "/lib/pkgconfig' pkg-config --cflags replicants", &output), 0);
	EXPECT_EQ(output, "-I" + sPrefix + "/include/replicants -Wno-multichar \n");
	ASSERT_EQ(
		RunCommand(
			"PKG_CONFIG_LIBDIR='" + sPrefix + "/lib/pkgconfig' pkg-config --variable=cxx_standard replicants", &output),
		0);
	EXPECT_EQ(output, "c++17\n");
}

} // namespace
