#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The program checks itself; here it runs as its own process, with a bound.
TEST(ApiProgramTest, RunsEveryStepAndExitsCleanly)
{
	std::string text;
	int status = test::RunCommand("timeout -s KILL 30 '" + test::BinFolder() + "/ApiProgram'", &text);
	EXPECT_EQ(status, 0) << text;
	EXPECT_EQ(text.find("FAILED"), std::string::npos) << text;
	EXPECT_NE(text.find("ok three ticks arrived"), std::string::npos) << text;
	EXPECT_NE(text.find("ok Run returned"), std::string::npos) << text;
}
