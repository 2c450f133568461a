#pragma once

#include <OS.h>

#include <string>
#include <vector>

namespace BPrivate {

// This process's arguments, argv[0] first; empty when unreadable.
std::vector<std::string> own_arguments();

// What one running application publishes about itself.
struct AppRegistration {
	std::string signature;
	team_id team = -1;
	thread_id thread = -1;
	uint32 flags = 0;
	int32 looperToken = -1;
	std::string portPath;
	std::string executable;
};

// The registry of running applications, without a daemon: each application
// publishes "<team>.app" in the runtime folder, written whole and renamed
// into place, and holds an exclusive flock on it for its life. The kernel
// drops the lock when the process ends however it ends, so a registration
// counts only while its lock is held; whoever finds one without its lock
// removes it.
class B_PRIVATE_EXPORT Registry {
public:
	// Registers this process's application. Checking for a running instance
	// and registering happen under the folder's lock, so two single-launch
	// instances started at once cannot both get in. B_ALREADY_RUNNING, with
	// that instance in *running, when the launch flags forbid a second one.
	// Any other failure leaves the application unregistered.
	static status_t Register(const char* signature, int32 looperToken, thread_id thread, AppRegistration* running);
	static void Unregister();
	// What BApplication calls: registers, and when another instance must
	// be the only one, hands this one's arguments to it (B_ARGV_RECEIVED,
	// or B_SILENT_RELAUNCH without arguments), says so on stderr and
	// returns B_ALREADY_RUNNING. Other failures are told on stderr; the
	// application then runs unregistered.
	static status_t RegisterApplication(const char* signature, int32 looperToken, thread_id thread);

	// The launch flags of this process's executable (B_MULTIPLE_LAUNCH when
	// it says nothing); read once.
	static uint32 OwnLaunchFlags();

	// Every running application, or those of one signature (case does not
	// count), ordered by team. Stale registrations found on the way are
	// removed.
	static status_t GetRunning(std::vector<AppRegistration>* list, const char* signature = NULL);
	// B_BAD_TEAM_ID when that team has no live registration.
	static status_t GetTeam(team_id team, AppRegistration* registration);

	// What BMessenger(signature, team) addresses: the application looper of
	// the given team (its signature must match when one is given), or of any
	// running instance of the signature when team is negative. B_BAD_VALUE
	// when there is none, B_MISMATCHED_VALUES when the team runs another
	// signature.
	static status_t FindApplication(const char* signature, team_id team, team_id* foundTeam, int32* looperToken);

	// Whether another instance forbids starting one of this signature and
	// executable with these flags; the first such instance goes to *running.
	static bool FindConflict(const char* signature, uint32 flags, const char* executable, AppRegistration* running);

	// Reads a registration by its file name in the folder open as folderFd.
	// B_OK only while it is held; a stale one is removed (B_ENTRY_NOT_FOUND).
	static status_t ReadRegistration(int folderFd, const char* name, AppRegistration* registration);
	// The same, but B_OK for a stale one too, which is read before it is
	// removed; *running tells which it was.
	static status_t ReadRegistration(int folderFd, const char* name, AppRegistration* registration, bool* running);

	// "<team>.app", and its inverse (false for any other name).
	static std::string FileName(team_id team);
	static bool ParseFileName(const char* name, team_id* team);
};

} // namespace BPrivate
