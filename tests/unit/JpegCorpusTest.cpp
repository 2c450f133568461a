// Replays the fuzzer's seed corpus and every input it ever crashed on through
// the JPEG decoder, so a fixed finding stays fixed.

#include "../fuzz/JpegFuzz.cpp"

#include "FuzzInputs.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

int replay(const char* kind)
{
	int count = 0;
	for (const std::filesystem::path& file : test::FuzzInputs(kind, "JpegFuzz")) {
		test::ReplayFuzzInput(file, LLVMFuzzerTestOneInput);
		count++;
	}
	return count;
}

} // namespace

TEST(JpegCorpusTest, SeedCorpus)
{
	EXPECT_GT(replay("corpus"), 0);
}

TEST(JpegCorpusTest, Crashes)
{
	replay("crashes");
}
