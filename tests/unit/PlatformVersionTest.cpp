// The version the headers give, and the version node every symbol of the
// platform's library carries, which is what makes a library built against a
// later minor version fail when it is loaded rather than at its first call.

#include <SupportDefs.h>

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

static_assert(REPLICANTS_CHECK_VERSION(REPLICANTS_VERSION_MAJOR, REPLICANTS_VERSION_MINOR, REPLICANTS_VERSION_PATCH));
static_assert(REPLICANTS_CHECK_VERSION(0, 99, 99));
static_assert(!REPLICANTS_CHECK_VERSION(REPLICANTS_VERSION_MAJOR + 1, 0, 0));
static_assert(!REPLICANTS_CHECK_VERSION(REPLICANTS_VERSION_MAJOR, REPLICANTS_VERSION_MINOR + 1, 0));
static_assert(
	!REPLICANTS_CHECK_VERSION(REPLICANTS_VERSION_MAJOR, REPLICANTS_VERSION_MINOR, REPLICANTS_VERSION_PATCH + 1));

TEST(PlatformVersionTest, EverySymbolOfTheLibraryCarriesItsVersionNode)
{
	std::string table;
	ASSERT_EQ(test::RunCommand("objdump -T '" + test::BinFolder() + "/libreplicants.so.1'", &table), 0) << table;
	const std::string node = "REPLICANTS_" + std::to_string(REPLICANTS_VERSION_MAJOR);
	std::istringstream lines(table);
	int defined = 0;
	for (std::string line; std::getline(lines, line);) {
		// Defined symbols of the library's own: a section, not *UND*.
		if (line.find(" .text") == std::string::npos && line.find(" .data") == std::string::npos &&
			line.find(" .bss") == std::string::npos && line.find(" .rodata") == std::string::npos)
			continue;
		defined++;
		EXPECT_NE(line.find(node), std::string::npos) << line;
	}
	EXPECT_GT(defined, 1000);
}
