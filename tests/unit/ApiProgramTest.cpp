#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string bin_folder()
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return ".";
	std::string self(path, length);
	return self.substr(0, self.rfind('/'));
}

} // namespace

// The program checks itself; here it runs as its own process, with a bound.
TEST(ApiProgramTest, RunsEveryStepAndExitsCleanly)
{
	std::string command = "timeout -s KILL 30 '" + bin_folder() + "/ApiProgram' 2>&1";
	FILE* output = popen(command.c_str(), "r");
	ASSERT_NE(output, nullptr);
	std::string text;
	char line[512];
	while (fgets(line, sizeof(line), output) != NULL)
		text += line;
	int status = pclose(output);
	ASSERT_TRUE(WIFEXITED(status)) << text;
	EXPECT_EQ(WEXITSTATUS(status), 0) << text;
	EXPECT_EQ(text.find("FAILED"), std::string::npos) << text;
	EXPECT_NE(text.find("ok three ticks arrived"), std::string::npos) << text;
	EXPECT_NE(text.find("ok Run returned"), std::string::npos) << text;
}
