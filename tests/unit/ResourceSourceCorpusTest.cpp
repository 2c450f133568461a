// Replays the resource compiler's fuzzer corpus and every input it ever
// crashed on through the parser and the fuzzer's checks, so a fixed finding
// stays fixed. The seeds are the programs' own sources (their files read as
// "data.bin"), one source of every kind of value, and sources with errors.

#include "../fuzz/ResourceSourceFuzz.cpp"

#include "FuzzInputs.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

} // namespace

TEST(ResourceSourceCorpusTest, SeedsCompileUnlessTheyAreErrors)
{
	std::vector<fs::path> seeds = test::FuzzInputs("corpus", "ResourceSourceFuzz");
	EXPECT_GE(seeds.size(), 9u);
	for (const fs::path& file : seeds) {
		SCOPED_TRACE(file.string());
		std::string source = fuzz::source_folder() + "/source.rdef";
		ASSERT_TRUE(fs::copy_file(file, source, fs::copy_options::overwrite_existing));
		std::vector<uint8> blob;
		int32 count = 0;
		std::string error;
		bool compiled = fuzz::compile(source, &blob, &count, &error);
		bool isError = file.filename().string().rfind("error-", 0) == 0;
		EXPECT_EQ(compiled, !isError) << error;
		if (compiled) {
			EXPECT_GT(count, 0);
			EXPECT_FALSE(blob.empty());
		}
	}
}

TEST(ResourceSourceCorpusTest, CorpusAndCrashesReplayCleanly)
{
	for (const fs::path& file : test::FuzzInputs("corpus", "ResourceSourceFuzz"))
		test::ReplayFuzzInput(file, LLVMFuzzerTestOneInput);
	for (const fs::path& file : test::FuzzInputs("crashes", "ResourceSourceFuzz"))
		test::ReplayFuzzInput(file, LLVMFuzzerTestOneInput);
}

TEST(ResourceSourceCorpusTest, AnErrorSaysWhere)
{
	std::string source = fuzz::source_folder() + "/source.rdef";
	std::string text = "resource 'CSTR' 1 = string \"a\";\nresource 'CSTR' 1 = string \"b\";\n";
	ASSERT_TRUE(test::WriteFile(source, text.data(), text.size()));
	std::vector<uint8> blob;
	int32 count = 0;
	std::string error;
	ASSERT_FALSE(fuzz::compile(source, &blob, &count, &error));
	EXPECT_EQ(error.rfind(source + ":2: ", 0), 0u) << error;
}
