/*
 * Gives tests a place on disk to work in and a way to run other programs. The root is set once
 * before the tests run, and folders made below it share one counter, so two calls with the prefix
 * "dir" give "dir-0" and then "dir-1".
 */
#include "TestEnvironment.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

namespace {
std::string sRoot;
std::atomic<int> sCounter{0};
} // namespace

void SetTemporaryRoot(const std::string& root)
{
	sRoot = root;
}

const std::string& TemporaryRoot()
{
	return sRoot;
}

std::string MakeTemporaryFolder(const char* prefix)
{
	std::string path = sRoot + "/" + prefix + "-" + std::to_string(sCounter++);
	std::filesystem::create_directories(path);
	return path;
}

bool WriteFile(const std::string& path, const void* data, size_t size)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
	return bool(out);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream buffer;
	buffer << in.rdbuf();
	return buffer.str();
}

std::string BinFolder()
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return ".";
	std::string self(path, length);
	return self.substr(0, self.rfind('/'));
}

int RunCommand(const std::string& command, std::string* output)
{
	FILE* pipe = popen((command + " 2>&1").c_str(), "r");
	if (pipe == NULL)
		return -1;
	std::string text;
	char buffer[512];
	size_t done;
	// Drained to the end before pclose(), which waits for the command: one blocked on a full pipe
	// would never finish.
	while ((done = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		text.append(buffer, done);
	int status = pclose(pipe);
	if (output != NULL)
		*output = text;
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace test
