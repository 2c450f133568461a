// Replays the fuzzer's seed corpus and every input it ever crashed on through
// the resource reader, so a fixed finding stays fixed.

#include "../fuzz/ResourcesFuzz.cpp"

#include "FuzzInputs.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

int replay(const char* kind)
{
	int count = 0;
	for (const std::filesystem::path& file : test::FuzzInputs(kind, "ResourcesFuzz")) {
		test::ReplayFuzzInput(file, LLVMFuzzerTestOneInput);
		count++;
	}
	return count;
}

} // namespace

TEST(ResourcesCorpusTest, SeedCorpus)
{
	EXPECT_GT(replay("corpus"), 0);
}

TEST(ResourcesCorpusTest, Crashes)
{
	replay("crashes");
}

TEST(ResourcesCorpusTest, WrappedBlobIsFound)
{
	// The wrapper the fuzzer uses must itself be a file the reader accepts.
	BPrivate::ResourceWriter writer;
	ASSERT_EQ(writer.AddResource('CSTR', 1, "x", "y", 2), B_OK);
	std::vector<uint8> blob;
	ASSERT_EQ(writer.Flatten(&blob), B_OK);
	std::vector<uint8> elf = fuzz::wrap_in_elf(blob.data(), blob.size());
	BMemoryIO file(static_cast<const void*>(elf.data()), elf.size());
	off_t offset;
	size_t size;
	ASSERT_EQ(BPrivate::find_elf_section(&file, off_t(elf.size()), ".rsrc", &offset, &size), B_OK);
	ASSERT_EQ(size, blob.size());
	BPrivate::ResourceReader reader;
	EXPECT_EQ(reader.SetTo(elf.data() + offset, size), B_OK);
	EXPECT_EQ(reader.CountEntries(), 1);
}
