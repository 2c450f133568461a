#pragma once

// A session bus of the benchmark's own with the accessibility bus's
// launcher on it, as a desktop session starts them. Start() leaves
// DBUS_SESSION_BUS_ADDRESS unset: a program started with Address() in its
// environment meets the bus.

#include "SystemSession.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

class AccessibilityBus {
public:
	~AccessibilityBus() { Stop(); }

	bool Start()
	{
		FILE* output = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
		if (output == NULL)
			return false;
		char address[512] = "", pid[32] = "";
		bool read = fgets(address, sizeof(address), output) != NULL && fgets(pid, sizeof(pid), output) != NULL;
		pclose(output);
		if (!read)
			return false;
		fAddress = address;
		fAddress.erase(fAddress.find_last_not_of("\n") + 1);
		fBusPid = atoi(pid);
		setenv("DBUS_SESSION_BUS_ADDRESS", fAddress.c_str(), 1);
		fLauncher = fork();
		if (fLauncher == 0) {
			setpgid(0, 0);
			execl("/usr/libexec/at-spi-bus-launcher", "at-spi-bus-launcher", "--launch-immediately", (char*)NULL);
			_exit(127);
		}
		// The launcher names the bus once it is up.
		bool up = wait_until(
			[] {
				FILE* answer =
					popen("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
						  "org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null",
						"r");
				std::string text;
				char buffer[256];
				while (answer != NULL && fgets(buffer, sizeof(buffer), answer) != NULL)
					text += buffer;
				if (answer != NULL)
					pclose(answer);
				return text.find("true") != std::string::npos;
			},
			10000000, 100000);
		unsetenv("DBUS_SESSION_BUS_ADDRESS");
		return up;
	}

	void Stop()
	{
		if (fLauncher > 0) {
			kill(-fLauncher, SIGTERM);
			pid_t launcher = fLauncher;
			wait_until([&] { return waitpid(launcher, NULL, WNOHANG) == launcher; }, 3000000, 10000);
			kill(-fLauncher, SIGKILL);
			fLauncher = -1;
		}
		if (fBusPid > 0)
			kill(fBusPid, SIGKILL);
		fBusPid = -1;
	}

	const std::string& Address() const { return fAddress; }

private:
	std::string fAddress;
	pid_t fBusPid = -1;
	pid_t fLauncher = -1;
};

} // namespace bench
