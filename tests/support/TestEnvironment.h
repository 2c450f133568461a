#pragma once

#include <OS.h>

#include <functional>
#include <string>

// A sanitizer that brings its own allocator keeps what is freed: resident
// and heap figures then say nothing about ours.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TEST_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TEST_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace test {

#ifdef TEST_SANITIZER_ALLOCATOR
constexpr bool kMemoryIsMeasured = false;
#else
constexpr bool kMemoryIsMeasured = true;
#endif

// Polls until the condition holds, every interval; false after the
// time-out.
inline bool WaitFor(const std::function<bool()>& condition, bigtime_t timeout = 10000000, bigtime_t interval = 10000)
{
	bigtime_t deadline = system_time() + timeout;
	while (!condition()) {
		if (system_time() >= deadline)
			return false;
		snooze(interval);
	}
	return true;
}

// The private folder of this test program: HOME, XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR all point below it while the tests run.
const std::string& TemporaryRoot();

// A fresh, empty folder below the temporary root.
std::string MakeTemporaryFolder(const char* prefix = "dir");

// Writes bytes to a file, creating it; false on failure.
bool WriteFile(const std::string& path, const void* data, size_t size);
std::string ReadFile(const std::string& path);

// The folder of the running test program, where every executable of the
// build lands.
std::string BinFolder();

// Runs a shell command with its standard error joined to its output, which
// goes to *output; the exit status, or -1 when it did not exit normally.
int RunCommand(const std::string& command, std::string* output = NULL);

} // namespace test
