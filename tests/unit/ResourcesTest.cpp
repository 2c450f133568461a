/*
 * Checks how resources are read from a program's ELF section, from a plain blob file and from
 * bytes in memory. The valid input comes from ResourceWriter or from the built fixture program,
 * whose contents one shared helper verifies both before and after stripping. The later tests
 * damage copies of that valid input and hand them to ResourceReader, find_elf_section or
 * BResources, confirming first that the undamaged form is accepted, so that a refusal can be put
 * down to the damage.
 */
#include <Resources.h>

#include <DataIO.h>
#include <File.h>
#include <Message.h>

#include "TestEnvironment.h"
#include "storage/ElfSection.h"
#include "storage/ResourceFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using BPrivate::ResourceReader;
using BPrivate::ResourceWriter;

namespace {

std::string fixture_path()
{
	return test::BinFolder() + "/ResourcesFixture";
}

int run(const std::string& command, std::string* output = NULL)
{
	return test::RunCommand(command, output);
}

// The path must not contain a single quote, which would end the quoting early.
std::string shell_quoted(const std::string& path)
{
	return "'" + path + "'";
}

// Four entries whose order, names and sizes the tests below rely on: they count on 4 entries, on
// "second" being 7 bytes with its NUL, and on the first two sharing a type. The last two cover a
// negative id without a name and a resource without data.
std::vector<uint8> sample_blob()
{
	ResourceWriter writer;
	EXPECT_EQ(writer.AddResource('CSTR', 1, "one", "first", 6), B_OK);
	EXPECT_EQ(writer.AddResource('CSTR', 2, "two", "second", 7), B_OK);
	EXPECT_EQ(writer.AddResource('LONG', -5, NULL, "\x2a\0\0\0", 4), B_OK);
	EXPECT_EQ(writer.AddResource('RAWT', 9, "empty", NULL, 0), B_OK);
	std::vector<uint8> blob;
	EXPECT_EQ(writer.Flatten(&blob), B_OK);
	return blob;
}

// Writes the low byte first whatever the machine's order, so 1000 becomes e8 03 00 00. The four
// bytes from at must already exist in the blob.
void put_u32(std::vector<uint8>* blob, size_t at, uint32 value)
{
	for (int i = 0; i < 4; i++)
		(*blob)[at + i] = uint8(value >> (8 * i));
}

// Checks the resources that fixture.rdef gives the fixture program.
void expect_fixture_resources(BResources& resources)
{
	ASSERT_EQ(resources.InitCheck(), B_OK);
	size_t size = 0;
	const char* greeting = static_cast<const char*>(resources.LoadResource('CSTR', 1, &size));
	ASSERT_NE(greeting, nullptr);
	// The text has 22 characters; the length of 23 takes in the NUL that is stored with a string
	// resource.
	EXPECT_EQ(std::string(greeting, size), std::string("Hello from the fixture", 23));

	int32 answer = 0;
	EXPECT_EQ(resources.ReadResource('LONG', 2, &answer, 0, sizeof(answer)), B_OK);
	EXPECT_EQ(answer, 42);

	const void* payload = resources.LoadResource('RAWT', "payload", &size);
	ASSERT_NE(payload, nullptr);
	EXPECT_EQ(std::string(static_cast<const char*>(payload), size), "Raw bytes taken from a file beside the source.\n");

	const uint8* version = static_cast<const uint8*>(resources.LoadResource('APPV', 1, &size));
	// The size is checked before the fixed offsets below are read. The numbers are then copied out
	// with memcpy, which needs no alignment of the resource data.
	ASSERT_EQ(size, 680u);
	uint32 numbers[5];
	memcpy(numbers, version, sizeof(numbers));
	EXPECT_EQ(numbers[0], 1u);
	EXPECT_EQ(numbers[3], 2u);
	EXPECT_EQ(numbers[4], 4u);
	EXPECT_STREQ(reinterpret_cast<const char*>(version + 20), "1.2.3");
	EXPECT_STREQ(reinterpret_cast<const char*>(version + 84), "Fixture 1.2.3");

	const char* layout = static_cast<const char*>(resources.LoadResource('MSGG', "layout", &size));
	ASSERT_NE(layout, nullptr);
	BMessage message;
	ASSERT_EQ(message.Unflatten(layout, ssize_t(size)), B_OK);
	EXPECT_EQ(message.what, uint32('_ABR'));
	EXPECT_STREQ(message.FindString("class"), "BWindow");
	EXPECT_EQ(message.FindRect("_frame"), BRect(10, 20, 310, 220));
	BMessage view;
	// Index 1 is the second item of the field.
	ASSERT_EQ(message.FindMessage("_views", 1, &view), B_OK);
	EXPECT_STREQ(view.FindString("_name"), "Remove");
}

} // namespace

TEST(ResourcesTest, ReadsTheFixtureExecutable)
{
	BResources resources(fixture_path().c_str());
	expect_fixture_resources(resources);

	int32 id;
	const char* name;
	size_t size;
	EXPECT_TRUE(resources.GetResourceInfo('CSTR', "greeting", &id, &size));
	EXPECT_EQ(id, 1);
	// The cast selects the lookup by type and index within that type. A bare literal followed by 0
	// could also fit the form that takes an overall index and a type pointer.
	EXPECT_TRUE(resources.GetResourceInfo(type_code('LONG'), 0, &id, &name, &size));
	EXPECT_STREQ(name, "answer");
	EXPECT_EQ(size, 4u);
}

TEST(ResourcesTest, SurvivesStrip)
{
	if (run("command -v strip") != 0)
		GTEST_SKIP() << "strip is not installed";
	// Works on a copy, because strip rewrites its file and other tests read the fixture itself.
	std::string copy = test::MakeTemporaryFolder("strip") + "/stripped";
	ASSERT_EQ(run("cp " + shell_quoted(fixture_path()) + " " + shell_quoted(copy)), 0);
	std::string output;
	ASSERT_EQ(run("strip --strip-all " + shell_quoted(copy), &output), 0) << output;

	BResources resources(copy.c_str());
	expect_fixture_resources(resources);
	// The stripped program must also still run and find its own resources, not just be readable
	// from outside.
	ASSERT_EQ(run(shell_quoted(copy) + " --self", &output), 0) << output;
	EXPECT_EQ(output, "Hello from the fixture\n");
}

TEST(ResourcesTest, ProgramReadsItsOwnResources)
{
	std::string output;
	ASSERT_EQ(run(shell_quoted(fixture_path()) + " --self", &output), 0) << output;
	EXPECT_EQ(output, "Hello from the fixture\n");

	// This test program carries no resources section, so it is no resource file.
	BFile self("/proc/self/exe", B_READ_ONLY);
	BResources own(&self);
	// A valid ELF file without the section gives B_ENTRY_NOT_FOUND, unlike a text file, which
	// gives B_BAD_VALUE below. Lookups on such an object simply fail.
	EXPECT_EQ(own.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(own.GetResourceInfo(0, NULL, NULL, NULL, NULL));
}

TEST(ResourcesTest, ReadsABlobFile)
{
	std::vector<uint8> blob = sample_blob();
	std::string path = test::MakeTemporaryFolder("blob") + "/blob.rsrc";
	ASSERT_TRUE(test::WriteFile(path, blob.data(), blob.size()));

	BFile file(path.c_str(), B_READ_ONLY);
	BResources resources(&file);
	ASSERT_EQ(resources.InitCheck(), B_OK);
	EXPECT_TRUE(resources.HasResource('CSTR', 2));
	EXPECT_TRUE(resources.HasResource('CSTR', "one"));
	EXPECT_FALSE(resources.HasResource('CSTR', 3));
	// The entry with id -5 has no name and reports "" further down, yet a search for the empty
	// name does not match it.
	EXPECT_FALSE(resources.HasResource('LONG', ""));

	size_t size = 0;
	// FindResource hands out a copy that the caller frees, unlike the pointers from LoadResource,
	// which are not freed here.
	char* copy = static_cast<char*>(resources.FindResource('CSTR', "two", &size));
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(size, 7u);
	EXPECT_STREQ(copy, "second");
	free(copy);
	void* empty = resources.FindResource('RAWT', 9, &size);
	// An empty resource still gives a non-null pointer, so null keeps its meaning of not found.
	EXPECT_NE(empty, nullptr);
	EXPECT_EQ(size, 0u);
	free(empty);

	// By index over all, by index within a type, and by pointer.
	type_code type;
	int32 id;
	const char* name;
	int32 count = 0;
	while (resources.GetResourceInfo(count, &type, &id, &name, &size))
		count++;
	EXPECT_EQ(count, 4);
	EXPECT_TRUE(resources.GetResourceInfo(type_code('CSTR'), 1, &id, &name, &size));
	EXPECT_EQ(id, 2);
	EXPECT_FALSE(resources.GetResourceInfo(type_code('CSTR'), 2, &id, &name, &size));
	EXPECT_TRUE(resources.GetResourceInfo('LONG', -5, &name, &size));
	EXPECT_STREQ(name, "");
	const void* data = resources.LoadResource('LONG', -5, &size);
	// The pointer that LoadResource returned identifies its entry, so type, id and name can be
	// found from the data alone.
	EXPECT_TRUE(resources.GetResourceInfo(data, &type, &id, &size, &name));
	EXPECT_EQ(type, type_code('LONG'));

	char part[3] = {};
	// Bytes 2 and 3 of "second" are "co"; the zeroed third byte of the buffer ends the string. The
	// next read starts at 6 and wants 2 bytes, but the resource ends at 7, so it is refused.
	EXPECT_EQ(resources.ReadResource('CSTR', 2, part, 2, 2), B_OK);
	EXPECT_STREQ(part, "co");
	EXPECT_EQ(resources.ReadResource('CSTR', 2, part, 6, 2), B_BAD_VALUE);
	EXPECT_EQ(resources.ReadResource('CSTR', 7, part, 0, 1), B_ENTRY_NOT_FOUND);

	EXPECT_EQ(resources.SetTo(&file, true), B_UNSUPPORTED);
	// The refused SetTo also drops what was loaded before, so a resource found earlier is gone.
	EXPECT_FALSE(resources.HasResource('CSTR', 2));
}

TEST(ResourcesTest, RefusesOtherFiles)
{
	std::string folder = test::MakeTemporaryFolder("other");
	ASSERT_TRUE(test::WriteFile(folder + "/text", "just some text", 14));
	ASSERT_TRUE(test::WriteFile(folder + "/empty", "", 0));
	EXPECT_EQ(BResources((folder + "/text").c_str()).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BResources((folder + "/empty").c_str()).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BResources((folder + "/missing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BResources(static_cast<const BFile*>(NULL)).InitCheck(), B_BAD_VALUE);
	BFile unset;
	// A file object that was never opened passes on its own B_NO_INIT status.
	EXPECT_EQ(BResources(&unset).InitCheck(), B_NO_INIT);
}

TEST(ResourcesTest, CorruptBlobsAreErrors)
{
	std::vector<uint8> blob = sample_blob();
	ResourceReader reader;
	ASSERT_EQ(reader.SetTo(blob.data(), blob.size()), B_OK);
	ASSERT_EQ(reader.CountEntries(), 4);

	// Every truncation.
	for (size_t size = 0; size < blob.size(); size++)
		EXPECT_NE(reader.SetTo(blob.data(), size), B_OK) << size;

	const size_t firstEntry = BPrivate::kResourceHeaderSize;
	struct Case {
		const char* what;
		size_t at;
		uint32 value;
	};
	// The offsets follow the layout: the count is at 8 and the total size at 12 in the header, and
	// each entry takes 24 bytes with its id at 4, name at 8 and 12, data at 16 and 20. A name
	// length of 2 cuts "one" short, so a letter stands where the NUL is due. Lengths of 0xffffffff
	// would wrap a 32-bit sum back into range. The last case gives the second 'CSTR' entry the id
	// of the first.
	const Case cases[] = {
		{"version", 4, 2},
		{"count too big", 8, 0xffffffff},
		{"count past the table room", 8, 1000},
		{"size beyond the bytes", 12, uint32(blob.size() + 1)},
		{"size below the header", 12, 4},
		{"name inside the table", firstEntry + 8, 0},
		{"name past the end", firstEntry + 8, 0xfffffff0},
		{"name without its NUL", firstEntry + 12, 2},
		{"name length overflowing", firstEntry + 12, 0xffffffff},
		{"data inside the table", firstEntry + 16, 4},
		{"data past the end", firstEntry + 16, uint32(blob.size())},
		{"data size too big", firstEntry + 20, 0xffffffff},
		{"repeated type and id", firstEntry + 24 + 4, 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// Starts from the intact blob each time, so one field alone is wrong.
		std::vector<uint8> bad = blob;
		put_u32(&bad, c.at, c.value);
		EXPECT_NE(reader.SetTo(bad.data(), bad.size()), B_OK);
	}

	// Through BResources a damaged blob is B_BAD_DATA.
	std::vector<uint8> bad = blob;
	put_u32(&bad, 8, 1000);
	std::string path = test::MakeTemporaryFolder("corrupt") + "/bad.rsrc";
	ASSERT_TRUE(test::WriteFile(path, bad.data(), bad.size()));
	EXPECT_EQ(BResources(path.c_str()).InitCheck(), B_BAD_DATA);

	// Random damage never crashes, and what is accepted stays in bounds.
	std::mt19937 random(1234);
	for (int round = 0; round < 2000; round++) {
		std::vector<uint8> mutated = blob;
		int changes = 1 + random() % 8;
		for (int i = 0; i < changes; i++)
			mutated[random() % mutated.size()] = uint8(random());
		// Damage that touches only resource data can leave a valid blob. In that case the entries
		// must still point into this buffer, which the reader refers to without copying, so the
		// buffer has to outlive its use.
		if (reader.SetTo(mutated.data(), mutated.size()) != B_OK)
			continue;
		for (int32 i = 0; i < reader.CountEntries(); i++) {
			const BPrivate::ResourceEntry* entry = reader.EntryAt(i);
			EXPECT_GE(entry->data, mutated.data());
			EXPECT_LE(entry->data + entry->size, mutated.data() + mutated.size());
		}
	}
	std::vector<uint8> noise(4096);
	for (uint8& byte : noise)
		byte = uint8(random());
	EXPECT_NE(reader.SetTo(noise.data(), noise.size()), B_OK);
}

TEST(ResourcesTest, DamagedElfFilesAreErrors)
{
	std::string text = test::ReadFile(fixture_path());
	ASSERT_GT(text.size(), 64u);
	std::vector<uint8> elf(text.begin(), text.end());
	off_t offset;
	size_t size;
	{
		BMemoryIO file(static_cast<const void*>(elf.data()), elf.size());
		ASSERT_EQ(BPrivate::find_elf_section(&file, off_t(elf.size()), ".rsrc", &offset, &size), B_OK);
		EXPECT_EQ(BPrivate::find_elf_section(&file, off_t(elf.size()), ".nothing", &offset, &size), B_NAME_NOT_FOUND);
		// Ten bytes are too few for an ELF header, which is a bad file and not a missing section.
		EXPECT_EQ(BPrivate::find_elf_section(&file, 10, ".rsrc", &offset, &size), B_BAD_VALUE);
	}

	struct Case {
		const char* what;
		size_t at;
		int bytes;
		uint64 value;
	};
	// Positions in the 64-bit ELF header: class at 4, byte order at 5, section table offset at 40,
	// entry size at 58 and index of the names section at 62. The huge offset lies so close to the
	// top of 64 bits that adding a table size wraps around. An entry size of 16 is below the 64
	// bytes of a section header.
	const Case cases[] = {
		{"32-bit class", 4, 1, 1},
		{"big-endian", 5, 1, 2},
		{"table past the end", 40, 8, elf.size()},
		{"huge table offset", 40, 8, ~uint64(0) - 8},
		{"small entries", 58, 2, 16},
		{"names index out of range", 62, 2, 0xfff0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::vector<uint8> bad = elf;
		for (int i = 0; i < c.bytes; i++)
			bad[c.at + i] = uint8(c.value >> (8 * i));
		BMemoryIO file(static_cast<const void*>(bad.data()), bad.size());
		status_t status = BPrivate::find_elf_section(&file, off_t(bad.size()), ".rsrc", &offset, &size);
		EXPECT_NE(status, B_OK);
		// A damaged file must not look like a sound one that merely lacks the section, since
		// callers tell the two apart by this status.
		EXPECT_NE(status, B_NAME_NOT_FOUND);
	}
}
