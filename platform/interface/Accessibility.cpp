#include "interface/Accessibility.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

namespace BPrivate {

namespace {

std::atomic<const AccessibilityHooks*> sHooks{nullptr};
std::once_flag sStarted;

// The module's entry: returns when the session has no accessibility bus,
// else runs the bridge's loop for the rest of the process.
typedef void (*bridge_main)();

void load_bridge()
{
	pthread_setname_np(pthread_self(), "accessibility");
	Dl_info info;
	if (dladdr(reinterpret_cast<void*>(&start_accessibility), &info) == 0 || info.dli_fname == NULL)
		return;
	std::string path = info.dli_fname;
	size_t slash = path.rfind('/');
	path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kAccessibilityModule;
	void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (module == NULL)
		return;
	bridge_main run = reinterpret_cast<bridge_main>(dlsym(module, "replicants_accessibility_main"));
	if (run != NULL)
		run();
	// Without a bus the bridge returns at once and the thread ends. The
	// module stays: the libraries it brought keep state of their own.
}

} // namespace

void set_accessibility_hooks(const AccessibilityHooks* hooks)
{
	sHooks.store(hooks);
}

const AccessibilityHooks* accessibility_hooks()
{
	return sHooks.load(std::memory_order_acquire);
}

void start_accessibility()
{
	std::call_once(sStarted, [] {
		// Without a session bus there is no accessibility bus either, and
		// asking for one must not start a bus.
		const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
		if (address == NULL || address[0] == '\0')
			return;
		const char* off = getenv("REPLICANTS_ACCESSIBILITY");
		if (off != NULL && strcmp(off, "0") == 0)
			return;
		// Off the window's thread: finding the bus takes a round trip.
		std::thread(load_bridge).detach();
	});
}

} // namespace BPrivate
