#pragma once

#include <Entry.h>
#include <Messenger.h>
#include <OS.h>

class BList;
class BMessage;

#include <StorageDefs.h>

enum {
	B_SINGLE_LAUNCH = 0x0,
	B_MULTIPLE_LAUNCH = 0x1,
	B_EXCLUSIVE_LAUNCH = 0x2,
	B_LAUNCH_MASK = 0x3,
	B_BACKGROUND_APP = 0x4,
	B_ARGV_ONLY = 0x8
};

enum { B_REQUEST_LAUNCHED = 0x1, B_REQUEST_QUIT = 0x2, B_REQUEST_ACTIVATED = 0x4 };

// What the roster knows of a running application: its main thread, team,
// port, launch flags, executable and signature.
struct B_EXPORT app_info {
	app_info() : thread(-1), team(-1), port(-1), flags(B_SINGLE_LAUNCH), signature() {}
	~app_info() {}

	thread_id thread;
	team_id team;
	port_id port;
	uint32 flags;
	entry_ref ref;
	char signature[B_MIME_TYPE_LENGTH];
};

// The running applications of this user, without a daemon: every
// application registers itself in the runtime folder, and whoever asks reads
// the registrations there. A crashed application never counts as running.
class B_EXPORT BRoster {
public:
	BRoster();
	~BRoster();

	// Case does not count in signatures.
	bool IsRunning(const char* signature) const;
	bool IsRunning(entry_ref* ref) const;
	// The first running team with that signature or executable; B_ERROR
	// when there is none, B_BAD_VALUE for a NULL argument.
	team_id TeamFor(const char* signature) const;
	team_id TeamFor(entry_ref* ref) const;

	// Team ids, as (intptr_t) items, in the order they were started.
	void GetAppList(BList* teamIDList) const;
	void GetAppList(const char* signature, BList* teamIDList) const;

	status_t GetAppInfo(const char* signature, app_info* info) const;
	status_t GetAppInfo(entry_ref* ref, app_info* info) const;
	status_t GetRunningAppInfo(team_id team, app_info* info) const;

	// B_SOME_APP_LAUNCHED and B_SOME_APP_QUIT, with "be:signature",
	// "be:team", "be:thread", "be:flags" and "be:ref", go to the target
	// until StopWatching; the target may be in another team.
	status_t StartWatching(BMessenger target, uint32 eventMask = B_REQUEST_LAUNCHED | B_REQUEST_QUIT) const;
	status_t StopWatching(BMessenger target) const;

	// Finds the executable whose resources carry the signature (the folder
	// of this executable, the hint each application leaves when it runs,
	// the install folder, then PATH) and starts it in a session of its own.
	// Returns once it has registered, with its team. When the launch flags
	// forbid a second instance, the running one gets the message (or the
	// arguments) instead and the result is B_ALREADY_RUNNING, with its team.
	// B_LAUNCH_FAILED_APP_NOT_FOUND when no executable carries the signature.
	status_t Launch(const char* signature, BMessage* initialMessage = NULL, team_id* appTeam = NULL) const;
	status_t Launch(const char* signature, BList* messageList, team_id* appTeam = NULL) const;
	status_t Launch(const char* signature, int argc, const char* const* args, team_id* appTeam = NULL) const;

private:
	BRoster(const BRoster&) = delete;
	BRoster& operator=(const BRoster&) = delete;
};

// Valid for the whole program, with or without an application.
extern B_EXPORT const BRoster* be_roster;
