// Replays the fuzzer's seed corpus and every input it ever crashed on through
// the resource reader, so a fixed finding stays fixed.

#include "../fuzz/ResourcesFuzz.cpp"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kFuzzFolder = std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz";

int replay(const std::filesystem::path& folder)
{
	int count = 0;
	std::error_code error;
	if (!std::filesystem::is_directory(folder, error))
		return 0;
	for (const auto& file : std::filesystem::directory_iterator(folder)) {
		if (!file.is_regular_file() || file.path().filename().string()[0] == '.')
			continue;
		SCOPED_TRACE(file.path().string());
		std::string bytes = test::ReadFile(file.path().string());
		LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
		count++;
	}
	return count;
}

} // namespace

TEST(ResourcesCorpusTest, SeedCorpus)
{
	EXPECT_GT(replay(kFuzzFolder / "corpus" / "ResourcesFuzz"), 0);
}

TEST(ResourcesCorpusTest, Crashes)
{
	replay(kFuzzFolder / "crashes" / "ResourcesFuzz");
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
