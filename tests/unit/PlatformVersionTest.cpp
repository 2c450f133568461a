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

// Every symbol the library defines carries the version node of its side:
// the API REPLICANTS_1, the private side (BPrivate) REPLICANTS_PRIVATE_1;
// and no instance of a standard-library template is shown at all.
TEST(PlatformVersionTest, EverySymbolOfTheLibraryCarriesTheVersionNodeOfItsSide)
{
	std::string table;
	ASSERT_EQ(test::RunCommand("objdump -TC '" + test::BinFolder() + "/libreplicants.so.1'", &table), 0) << table;
	const std::string api = " REPLICANTS_" + std::to_string(REPLICANTS_VERSION_MAJOR) + " ";
	const std::string privateSide = " REPLICANTS_PRIVATE_" + std::to_string(REPLICANTS_VERSION_MAJOR) + " ";
	std::istringstream lines(table);
	int defined = 0;
	int privateDefined = 0;
	for (std::string line; std::getline(lines, line);) {
		// Defined symbols of the library's own: a section, not *UND*.
		if (line.find(" .text") == std::string::npos && line.find(" .data") == std::string::npos &&
			line.find(" .bss") == std::string::npos && line.find(" .rodata") == std::string::npos)
			continue;
		defined++;
		size_t at = line.find(api);
		bool isPrivate = false;
		if (at == std::string::npos) {
			at = line.find(privateSide);
			isPrivate = at != std::string::npos;
		}
		ASSERT_NE(at, std::string::npos) << line;
		// What follows the node is the demangled name, a template's return
		// type first.
		std::string name = line.substr(line.find_first_not_of(' ', at + 1));
		name = name.substr(name.find(' ') + 1);
		bool namesPrivate =
			name.find("BPrivate::") != std::string::npos && name.find("BPrivate::") < name.find_first_of("(<");
		EXPECT_EQ(isPrivate, namesPrivate) << line;
		EXPECT_FALSE(name.rfind("std::", 0) == 0 || name.find(" std::") < name.find('(') ||
			name.rfind("__gnu_cxx::", 0) == 0 || name.find("for std::") != std::string::npos)
			<< "a standard-library instance is shown: " << line;
		privateDefined += isPrivate ? 1 : 0;
	}
	EXPECT_GT(defined, 1000);
	EXPECT_GT(privateDefined, 0);
}
