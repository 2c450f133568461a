#include "TestEnvironment.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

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

std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream buffer;
	buffer << in.rdbuf();
	return buffer.str();
}

} // namespace test
