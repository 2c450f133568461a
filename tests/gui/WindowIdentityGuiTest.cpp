// What the window manager learns of each program's windows, read back with
// xprop as a desktop reads it: the program's own icon in every size its
// resources carry, its class, its process and machine; and where the demo
// window opens beside what the run command shows.

#include <Message.h>
#include <Resources.h>
#include <TypeConstants.h>

#include "Programs.h"
#include "interface/SystemPalette.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

using namespace programs;

namespace {

const char* const kDesktop = "application/x-vnd.Be-TRAK";

struct Program {
	const char* name;
	const char* title;
};

const Program kPrograms[] = {
	{"Skevo", "Skevo"},
	{"Holdra", "Holdra"},
	{"Tray", "Deskbar"},
	{"Desktop", "/boot/home/Desktop"},
	{"DemoReplicants", "Demo Replicants"},
};

// _NET_WM_ICON as the program's resources say it should be: each icon of
// palette indices as its size and its pixels in full colour, the large one
// first.
std::vector<uint32> IconFromResources(const std::string& executable)
{
	std::vector<uint32> property;
	BResources resources(executable.c_str());
	const rgb_color* palette = BPrivate::system_palette();
	for (auto [type, side] : {std::pair{B_LARGE_ICON_TYPE, 32u}, std::pair{B_MINI_ICON_TYPE, 16u}}) {
		size_t size = 0;
		const uint8* indices = static_cast<const uint8*>(resources.LoadResource(type, 101, &size));
		if (indices == NULL || size != side * side)
			return {};
		property.push_back(side);
		property.push_back(side);
		for (size_t i = 0; i < size; i++) {
			rgb_color color = palette[indices[i]];
			property.push_back(indices[i] == BPrivate::kTransparentIndex
					? 0
					: 0xff000000u | uint32(color.red) << 16 | uint32(color.green) << 8 | uint32(color.blue));
		}
	}
	return property;
}

// The numbers of a 32-bit cardinal property.
std::vector<uint32> Cardinals(uint32 window, const char* name)
{
	std::string line = gui::Run("xprop -notype -id " + std::to_string(window) + " 32c " + name);
	std::vector<uint32> values;
	size_t at = line.find('=');
	if (at == std::string::npos)
		return values;
	std::istringstream numbers(line.substr(at + 1));
	std::string number;
	while (std::getline(numbers, number, ','))
		values.push_back(uint32(strtoul(number.c_str(), NULL, 0)));
	return values;
}

// A window with the decorations the window manager put round it, in root
// coordinates.
BRect OuterFrame(uint32 window)
{
	gui::Geometry geometry = {};
	if (!gui::GetGeometry(window, &geometry))
		return BRect();
	std::vector<uint32> extents = Cardinals(window, "_NET_FRAME_EXTENTS");
	extents.resize(4, 0);
	return BRect(geometry.x - float(extents[0]), geometry.y - float(extents[2]),
		geometry.x + geometry.width - 1 + float(extents[1]), geometry.y + geometry.height - 1 + float(extents[3]));
}

class WindowIdentityGuiTest : public ProgramsTest {
protected:
	void SetUp() override
	{
		ProgramsTest::SetUp();
		for (const char* store : {"Tray", "Desktop"})
			std::filesystem::remove_all(SettingsPath(store));
	}

	// The run command's programs and the demo, each window found by its
	// title.
	void StartEverything()
	{
		for (const char* program : {"Desktop", "Tray", "Skevo", "DemoReplicants"})
			Start({test::BinFolder() + "/" + program});
		for (const Program& program : kPrograms) {
			uint32 window = gui::FindWindowByTitle(program.title, kTimeout);
			ASSERT_NE(window, 0u) << program.title << " did not appear";
			fWindows.push_back(window);
		}
	}

	void TearDown() override
	{
		ProgramsTest::TearDown();
		for (const char* signature : {kDeskbar, kDesktop}) {
			BList teams;
			be_roster->GetAppList(signature, &teams);
			for (int32 i = 0; i < teams.CountItems(); i++)
				kill(team_id(reinterpret_cast<intptr_t>(teams.ItemAt(i))), SIGKILL);
		}
	}

	std::vector<uint32> fWindows;
};

TEST_F(WindowIdentityGuiTest, EveryWindowShowsItsOwnProgramsIcon)
{
	ASSERT_NO_FATAL_FAILURE(StartEverything());
	char host[256] = {};
	ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
	std::vector<std::vector<uint32>> seen;
	for (size_t i = 0; i < fWindows.size(); i++) {
		const Program& program = kPrograms[i];
		SCOPED_TRACE(program.name);
		std::vector<uint32> expected = IconFromResources(test::BinFolder() + "/" + program.name);
		ASSERT_EQ(expected.size(), 2 + 32 * 32 + 2 + 16 * 16u) << "the program carries no icon";
		std::vector<uint32> icon = Cardinals(fWindows[i], "_NET_WM_ICON");
		EXPECT_TRUE(icon == expected) << "the window's icon is not the program's: " << icon.size() << " numbers";
		seen.push_back(icon);

		EXPECT_NE(gui::GetProperty(fWindows[i], "WM_CLASS")
					  .find("\"" + std::string(program.name) + "\", \"" + program.name + "\""),
			std::string::npos)
			<< gui::GetProperty(fWindows[i], "WM_CLASS");
		EXPECT_NE(gui::GetProperty(fWindows[i], "WM_CLIENT_MACHINE").find("\"" + std::string(host) + "\""),
			std::string::npos);
		std::vector<uint32> pid = Cardinals(fWindows[i], "_NET_WM_PID");
		ASSERT_EQ(pid.size(), 1u);
		EXPECT_EQ(std::string(gui::Run("readlink /proc/" + std::to_string(pid[0]) + "/exe")),
			std::filesystem::canonical(test::BinFolder() + "/" + program.name).string() + "\n");
	}
	// No two programs share one.
	for (size_t i = 0; i < seen.size(); i++) {
		for (size_t j = i + 1; j < seen.size(); j++)
			EXPECT_FALSE(seen[i] == seen[j]) << kPrograms[i].name << " and " << kPrograms[j].name;
	}
	gui::Screenshot(0, "window-identity");
}

// Started by another name, as through a link in bin/, the instance is that
// name and the class stays the program's.
TEST_F(WindowIdentityGuiTest, AProgramStartedByALinkKeepsItsClass)
{
	std::string link = test::TemporaryRoot() + "/replicants-demo";
	std::filesystem::create_symlink(test::BinFolder() + "/DemoReplicants", link);
	Start({link});
	uint32 window = gui::FindWindowByTitle("Demo Replicants", kTimeout);
	ASSERT_NE(window, 0u);
	EXPECT_NE(gui::GetProperty(window, "WM_CLASS").find("\"replicants-demo\", \"DemoReplicants\""), std::string::npos)
		<< gui::GetProperty(window, "WM_CLASS");
}

// On the fixture's 1280 x 1024 screen the demo window covers neither the
// desk bar, the inspector, the container nor the note the desktop starts
// with.
TEST_F(WindowIdentityGuiTest, TheDemoWindowCoversNoneOfTheOthers)
{
	ASSERT_NO_FATAL_FAILURE(StartEverything());
	std::istringstream screen(gui::Run("xdotool getdisplaygeometry"));
	int width = 0;
	int height = 0;
	screen >> width >> height;
	ASSERT_EQ(width, 1280);
	ASSERT_EQ(height, 1024);

	BRect demo = OuterFrame(fWindows[4]);
	ASSERT_TRUE(demo.IsValid());
	EXPECT_TRUE(BRect(0, 0, width - 1, height - 1).Contains(demo)) << "the demo window leaves the screen";
	for (size_t i = 0; i < 3; i++) {
		BRect other = OuterFrame(fWindows[i]);
		ASSERT_TRUE(other.IsValid()) << kPrograms[i].name;
		EXPECT_FALSE(demo.Intersects(other)) << "the demo window covers " << kPrograms[i].title;
	}
	BResources desktop((test::BinFolder() + "/Desktop").c_str());
	size_t size = 0;
	const void* data = desktop.LoadResource('ARCV', "FirstReplicant", &size);
	BMessage note;
	ASSERT_NE(data, nullptr);
	ASSERT_EQ(note.Unflatten(static_cast<const char*>(data), ssize_t(size)), B_OK);
	gui::Geometry desk = {};
	ASSERT_TRUE(gui::GetGeometry(fWindows[3], &desk));
	BRect noteFrame = note.FindRect("_frame").OffsetByCopy(float(desk.x), float(desk.y));
	EXPECT_FALSE(demo.Intersects(noteFrame)) << "the demo window covers the desktop's note";
	gui::Screenshot(0, "demo-window-place");
}

} // namespace
