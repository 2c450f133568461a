// The resources of Skevo and Holdra, compiled from their sources into two
// test programs: the layouts are built and checked by those programs
// themselves (they read their own resources), the identity is read here
// from the files, as the platform reads it, without running them.

#include <File.h>
#include <Message.h>
#include <Resources.h>

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// A version record is five 4-byte numbers (bytes 0 to 19), a short text of 84 - 20 = 64 bytes and
// a long text of 340 - 84 = 256 bytes.
constexpr size_t kVersionRecord = 340;
constexpr size_t kShortOffset = 20;
constexpr size_t kLongOffset = 84;

// What one test program is expected to carry; the parameter of the ProgramResources tests.
struct Identity {
	const char* program;
	const char* signature;
	int32 launchFlags;
	uint32 version[5]; // major, middle, minor, variety, internal
	const char* shortText;
	// The position is also the resource id of the 'ARCV' layout; NULL means the program has no
	// layout with that id.
	const char* layouts[2];
};

const Identity kPrograms[] = {
	{"SkevoLayouts", "application/x-vnd.test-skevo-layouts", 0, {0, 0, 0, 0, 0}, "Skevo for Replicants",
		{"InfoWindow", "PopUpMenu"}},
	{"HoldraLayouts", "application/x-vnd.test-holdra-layouts", 1, {1, 0, 0, 2, 0}, "A Container for Replicants",
		{"ContainerWindow", NULL}},
};

// Reads a little-endian number byte by byte, so neither the alignment of the data nor the byte
// order of the host matters: 02 01 00 00 gives 0x102. Each byte is widened before its shift, which
// keeps a high top byte out of the sign bit of an int.
uint32 ReadUInt32(const uint8* bytes)
{
	return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
}

// A size of 0 gives true, so a text that fills its field exactly would pass too.
bool AllZero(const uint8* bytes, size_t size)
{
	for (size_t i = 0; i < size; i++) {
		if (bytes[i] != 0)
			return false;
	}
	return true;
}

class ProgramResources : public testing::TestWithParam<Identity> {};

// The programs build their windows from their own layouts and check them.
TEST_P(ProgramResources, LayoutsBuildTheirWindows)
{
	std::string output;
	std::string program = test::BinFolder() + "/" + GetParam().program;
	// Exit status 0 means the program's own tests passed; otherwise its output becomes the failure
	// text.
	int status = test::RunCommand(program + " --gtest_brief=1", &output);
	EXPECT_EQ(status, 0) << output;
}

TEST_P(ProgramResources, IdentityResources)
{
	const Identity& expected = GetParam();
	BFile file((test::BinFolder() + "/" + expected.program).c_str(), B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BResources resources(&file);
	ASSERT_EQ(resources.InitCheck(), B_OK);

	size_t size = 0;
	const char* signature = static_cast<const char*>(resources.LoadResource('MIMS', "BEOS:APP_SIG", &size));
	ASSERT_NE(signature, nullptr);
	// The resource includes the terminating zero, so the comparison takes the full size and adds a
	// '\0' to the expected text.
	EXPECT_EQ(std::string(signature, size), std::string(expected.signature) + '\0');
	const char* type = static_cast<const char*>(resources.LoadResource('MIMS', "BEOS:TYPE", &size));
	ASSERT_NE(type, nullptr);
	EXPECT_EQ(std::string(type, size), std::string("application/x-vnd.Be-elfexecutable") + '\0');

	const uint8* flags = static_cast<const uint8*>(resources.LoadResource('APPF', "BEOS:APP_FLAGS", &size));
	ASSERT_NE(flags, nullptr);
	// Stops the test here if the size is wrong, since ReadUInt32() reads four bytes without
	// checking.
	ASSERT_EQ(size, 4u);
	EXPECT_EQ(int32(ReadUInt32(flags)), expected.launchFlags);

	const uint8* version = static_cast<const uint8*>(resources.LoadResource('APPV', "BEOS:APP_VERSION", &size));
	ASSERT_NE(version, nullptr);
	// The resource holds two records back to back. The checks below read up to the end of the
	// second one, so this size has to be right first.
	ASSERT_EQ(size, 2 * kVersionRecord);
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(ReadUInt32(version + 4 * i), expected.version[i]) << i;
	const char* shortText = reinterpret_cast<const char*>(version + kShortOffset);
	EXPECT_STREQ(shortText, expected.shortText);
	// From the end of the text to the end of its field there must be zeros, the terminator among
	// them. "Skevo for Replicants" has 20 characters, so bytes 40 to 83 are checked, 44 in all.
	size_t shortLength = strlen(expected.shortText);
	EXPECT_TRUE(AllZero(version + kShortOffset + shortLength, kLongOffset - kShortOffset - shortLength));
	EXPECT_TRUE(AllZero(version + kLongOffset, kVersionRecord - kLongOffset)) << "long text not empty";
	EXPECT_TRUE(AllZero(version + kVersionRecord, kVersionRecord)) << "second record not zero";

	// Icons: palette indices, 255 transparent; neither blank nor opaque.
	struct {
		type_code type;
		const char* name;
		// One byte per pixel: 32 x 32 = 1024 for the large icon, 16 x 16 = 256 for the mini icon.
		size_t size;
	} icons[] = {{'ICON', "BEOS:L:STD_ICON", 1024}, {'MICN', "BEOS:M:STD_ICON", 256}};
	for (const auto& icon : icons) {
		int32 id = 0;
		size_t length = 0;
		ASSERT_TRUE(resources.GetResourceInfo(icon.type, icon.name, &id, &length)) << icon.name;
		EXPECT_EQ(id, 101);
		EXPECT_EQ(length, icon.size);
		const uint8* pixels = static_cast<const uint8*>(resources.LoadResource(icon.type, icon.name, &size));
		ASSERT_NE(pixels, nullptr);
		size_t transparent = 0;
		for (size_t i = 0; i < size; i++)
			transparent += pixels[i] == 255;
		EXPECT_GT(transparent, 0u) << icon.name;
		// Fewer than half the pixels may be transparent: at most 511 of 1024, or 127 of 256.
		EXPECT_LT(transparent, size / 2) << icon.name;
	}

	const void* types = resources.LoadResource('MSGG', "BEOS:FILE_TYPES", &size);
	ASSERT_NE(types, nullptr);
	// Starts with a nonzero what, so the 0 expected below can only come from the unflattened data.
	BMessage fileTypes('none');
	ASSERT_EQ(fileTypes.Unflatten(static_cast<const char*>(types)), B_OK);
	EXPECT_EQ(fileTypes.what, 0u);
	EXPECT_TRUE(fileTypes.IsEmpty());

	for (int32 id = 0; id < 2; id++) {
		const char* name = expected.layouts[id];
		if (name == NULL)
			continue;
		// Starts at -1 so that a failed lookup cannot pass for id 0.
		int32 found = -1;
		size_t length = 0;
		EXPECT_TRUE(resources.GetResourceInfo('ARCV', name, &found, &length)) << name;
		EXPECT_EQ(found, id) << name;
	}
}

// Nothing but the resources the programs are documented to carry.
TEST_P(ProgramResources, NoOtherResources)
{
	const Identity& expected = GetParam();
	BResources resources((test::BinFolder() + "/" + expected.program).c_str());
	ASSERT_EQ(resources.InitCheck(), B_OK);
	using Entry = std::tuple<type_code, int32, std::string>;
	// Comparing whole sets catches a missing resource as well as an extra one, and the order in
	// the file does not matter.
	std::set<Entry> wanted = {
		{'APPF', 1, "BEOS:APP_FLAGS"},
		{'APPV', 1, "BEOS:APP_VERSION"},
		{'ICON', 101, "BEOS:L:STD_ICON"},
		{'MICN', 101, "BEOS:M:STD_ICON"},
		{'MIMS', 1, "BEOS:APP_SIG"},
		{'MIMS', 2, "BEOS:TYPE"},
		{'MSGG', 1, "BEOS:FILE_TYPES"},
	};
	for (int32 id = 0; id < 2; id++) {
		if (expected.layouts[id] != NULL)
			wanted.insert({'ARCV', id, expected.layouts[id]});
	}
	// Holdra's program also carries the picture that DropZonePicture looks into.
	if (strcmp(expected.program, "HoldraLayouts") == 0)
		wanted.insert({'JPEG', 1, "DropZone.jpeg"});

	std::set<Entry> found;
	type_code type;
	int32 id;
	const char* name;
	size_t length;
	// Walks the resources by index until GetResourceInfo() reports that there is none at that
	// index.
	for (int32 index = 0; resources.GetResourceInfo(index, &type, &id, &name, &length); index++)
		found.insert({type, id, name});
	EXPECT_EQ(found, wanted);
}

// The drop-zone picture: a progressive JFIF file.
TEST(HoldraResources, DropZonePicture)
{
	BResources resources((test::BinFolder() + "/HoldraLayouts").c_str());
	ASSERT_EQ(resources.InitCheck(), B_OK);
	size_t size = 0;
	const uint8* bytes = static_cast<const uint8*>(resources.LoadResource('JPEG', "DropZone.jpeg", &size));
	ASSERT_NE(bytes, nullptr);
	// The checks below read up to byte 10, the zero that ends "JFIF", so the size is asserted
	// first.
	ASSERT_GT(size, 11u);
	EXPECT_EQ(bytes[0], 0xff);
	EXPECT_EQ(bytes[1], 0xd8);
	EXPECT_EQ(memcmp(bytes + 6, "JFIF", 5), 0);
	bool progressive = false;
	// Looks for ff c2, the marker that starts a progressive frame, and stops at the first hit. The
	// bound i + 1 < size keeps the second byte of the pair inside the data.
	for (size_t i = 2; i + 1 < size && !progressive; i++)
		progressive = bytes[i] == 0xff && bytes[i + 1] == 0xc2;
	EXPECT_TRUE(progressive);
}

// Launching by a program's signature starts that program and nothing else:
// no other executable of the build carries it.
TEST(ProgramSignatures, OnlyTheProgramsCarryThem)
{
	const struct {
		const char* signature;
		const char* program;
	} programs[] = {{"application/x-vnd.tamo-Skevo", "Skevo"}, {"application/x-vnd.tamo-Holdra", "Holdra"}};
	std::string folder = test::BinFolder();
	DIR* directory = opendir(folder.c_str());
	ASSERT_NE(directory, nullptr);
	int checked = 0;
	while (dirent* entry = readdir(directory)) {
		std::string path = folder + "/" + entry->d_name;
		struct stat info;
		// Folders, other special entries and files that cannot be executed are passed over.
		if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0)
			continue;
		BResources resources(path.c_str());
		if (resources.InitCheck() != B_OK)
			continue;
		// Counted before the signature is looked up, so executables with resources but no
		// signature count as well. The total shows at the end that the loop did examine something.
		checked++;
		size_t size = 0;
		const char* signature = static_cast<const char*>(resources.LoadResource('MIMS', "BEOS:APP_SIG", &size));
		if (signature == NULL)
			continue;
		// The size limits the search for the terminator, so a signature stored without one is not
		// read past its end.
		std::string carried(signature, strnlen(signature, size));
		// Checks both directions: whoever carries a signature must have the program's name, and a
		// file with the program's name must carry its signature.
		for (const auto& program : programs) {
			if (carried == program.signature) {
				EXPECT_STREQ(entry->d_name, program.program) << "carries the signature of " << program.program;
			}
			// The program itself, once built, carries its own.
			if (strcmp(entry->d_name, program.program) == 0) {
				EXPECT_EQ(carried, program.signature);
			}
		}
	}
	closedir(directory);
	EXPECT_GT(checked, 2) << "executables with resources in " << folder;
}

// Runs each ProgramResources test once per entry of kPrograms and names the run after the program,
// so a failure shows which one it was.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramResources, testing::ValuesIn(kPrograms),
	[](const testing::TestParamInfo<Identity>& test) { return std::string(test.param.program); });

} // namespace
