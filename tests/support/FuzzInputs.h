#pragma once

// What the fuzzers keep in tests/fuzz, for the tests that replay it: each
// fuzzer's seed corpus (corpus/NAME/) and every input it ever crashed on
// (crashes/NAME/).

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace test {

inline std::filesystem::path FuzzFolder()
{
	return std::filesystem::path(__FILE__).parent_path().parent_path() / "fuzz";
}

// The files of tests/fuzz/KIND/FUZZER, KIND "corpus" or "crashes", hidden
// ones left out; none when the folder is missing.
inline std::vector<std::filesystem::path> FuzzInputs(const char* kind, const char* fuzzer)
{
	std::vector<std::filesystem::path> files;
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(FuzzFolder() / kind / fuzzer, error)) {
		if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
			files.push_back(entry.path());
	}
	return files;
}

// Feeds one kept input to a fuzzer's entry point, its name in whatever
// fails on the way.
inline void ReplayFuzzInput(const std::filesystem::path& file, int (*fuzz)(const uint8_t*, size_t))
{
	SCOPED_TRACE(file.string());
	std::string bytes = ReadFile(file.string());
	fuzz(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Seeds made by a test, as name and bytes, against their files in the
// fuzzer's corpus; with the environment variable given set, the files are
// written instead.
inline void CheckSeeds(
	const char* fuzzer, const std::vector<std::pair<std::string, std::string>>& seeds, const char* writeVariable)
{
	std::filesystem::path corpus = FuzzFolder() / "corpus" / fuzzer;
	bool write = getenv(writeVariable) != NULL;
	if (write)
		std::filesystem::create_directories(corpus);
	for (const auto& [name, bytes] : seeds) {
		std::filesystem::path file = corpus / name;
		if (write) {
			ASSERT_TRUE(WriteFile(file.string(), bytes.data(), bytes.size())) << file;
			continue;
		}
		// A change here is a change of the format: deliberate, or a bug.
		EXPECT_EQ(ReadFile(file.string()), bytes) << file << " differs; see the top of the test";
	}
}

} // namespace test
