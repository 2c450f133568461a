// Every test program runs in a private temporary home with its own settings
// and runtime folders, and under a watchdog that ends it instead of letting
// it hang.

#include "TestEnvironment.h"

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace test {
void SetTemporaryRoot(const std::string& root);
}

namespace {

constexpr unsigned kWatchdogSeconds = 100;

void OnWatchdog(int)
{
	static const char text[] = "test watchdog: the test program ran too long, giving up\n";
	ssize_t ignored = write(STDERR_FILENO, text, sizeof(text) - 1);
	(void)ignored;
	_exit(124);
}

} // namespace

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	// The test framework's flags are no application's options.
	BPrivate::leave_command_line_to_program();

	char pattern[] = "/tmp/platform-test.XXXXXX";
	if (mkdtemp(pattern) == NULL) {
		perror("mkdtemp");
		return 1;
	}
	std::string root = pattern;
	std::string home = root + "/home";
	std::string config = home + "/.config";
	std::string cache = home + "/.cache";
	std::string runtime = root + "/run";
	std::filesystem::create_directories(config);
	std::filesystem::create_directories(runtime);
	chmod(runtime.c_str(), 0700);
	setenv("HOME", home.c_str(), 1);
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);
	setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
	// Launch hints live there: a test must not follow, or leave, the user's.
	setenv("XDG_CACHE_HOME", cache.c_str(), 1);
	// A developer's scale override must not reach the programs tested.
	unsetenv("REPLICANTS_SCALE");
	// Nor the session's accessibility bus: the tests that want one start
	// their own.
	unsetenv("DBUS_SESSION_BUS_ADDRESS");
	// Windows need no display, unless the tier gives one (the GUI tests
	// ask for x11).
	setenv("REPLICANTS_DISPLAY", "offscreen", 0);
	test::SetTemporaryRoot(root);

	signal(SIGALRM, OnWatchdog);
	alarm(kWatchdogSeconds);

	int result = RUN_ALL_TESTS();

	std::error_code ignored;
	std::filesystem::remove_all(root, ignored);
	return result;
}
