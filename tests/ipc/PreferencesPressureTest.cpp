// A program's settings store killed at every moment of a save.

#include "PeerProcess.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

constexpr bigtime_t kSecond = 1000000;

// What a run found of the last save: the letter and the size of its one
// value, or 0 when the file held no whole settings.
struct Held {
	char letter = 0;
	size_t size = 0;
};

Held ParseHeld(const std::string& line)
{
	Held held;
	if (sscanf(line.c_str(), "held %c %zu", &held.letter, &held.size) != 2 || held.letter == 'm')
		held = Held();
	return held;
}

// Before, the settings were written over in place: a save that failed
// half way, on a full disk or killed, left a file of the new settings'
// start and the old ones' rest, which held no settings, and the next run
// started from the defaults. Now the file holds the settings before the
// save or after it, whole.
TEST(PreferencesPressureTest, ASaveThatFailsOrIsKilledAtAnyMomentLeavesTheOldSettingsOrTheNew)
{
	constexpr size_t kSize = 24 * 1024 * 1024;
	constexpr int kTries = 8;
	// What each letter was saved with: sizes that differ, so that a file
	// half old and half new shows.
	std::map<char, size_t> saved;
	bigtime_t took = 0;
	{
		test::PeerProcess writer("preferences_writer", {"a", std::to_string(kSize)});
		EXPECT_EQ(writer.ReadLine(20 * kSecond), "held nothing");
		ASSERT_EQ(writer.ReadLine(20 * kSecond), "saving");
		bigtime_t start = system_time();
		ASSERT_EQ(writer.ReadLine(20 * kSecond), "saved");
		took = system_time() - start;
		ASSERT_TRUE(writer.EndsCleanly(20 * kSecond));
		saved['a'] = kSize;
	}
	printf("a save of %zu MiB takes %lld ms\n", kSize >> 20, (long long)took / 1000);

	// A save that runs out of room half way.
	{
		std::string limit = std::to_string(kSize + 4 * 1024 * 1024);
		test::PeerProcess writer("preferences_writer", {"z", std::to_string(kSize + 8 * 1024 * 1024), limit});
		EXPECT_EQ(writer.ReadLine(20 * kSecond), "held a " + std::to_string(kSize));
		EXPECT_TRUE(writer.EndsCleanly(20 * kSecond));
	}

	std::mt19937 random(12345);
	for (int i = 0; i <= kTries; i++) {
		char letter = char('b' + i);
		size_t size = kSize + size_t(i % 2) * 8 * 1024 * 1024;
		test::PeerProcess writer("preferences_writer", {std::string(1, letter), std::to_string(size)});
		std::string line = writer.ReadLine(20 * kSecond);
		Held held = ParseHeld(line);
		auto found = saved.find(held.letter);
		EXPECT_TRUE(found != saved.end() && found->second == held.size) << "try " << i << ": " << line;
		ASSERT_EQ(writer.ReadLine(20 * kSecond), "saving");
		if (i == kTries)
			break;
		saved[letter] = size;
		snooze(bigtime_t(std::uniform_int_distribution<int64>(0, took + took / 4)(random)));
		writer.Kill();
	}
}

} // namespace
