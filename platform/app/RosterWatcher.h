#pragma once

#include <Messenger.h>

#include "app/Registry.h"
#include "kernel/FileDescriptor.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace BPrivate {

// The roster's watch thread. It runs from the first watch to the last: it
// follows the runtime folder with inotify, where registrations appear and
// go, and every registered team with a pidfd, which ends the moment the
// team does, crash or not. Each watcher messenger, in this team or another,
// gets B_SOME_APP_LAUNCHED and B_SOME_APP_QUIT ("be:signature", "be:team",
// "be:thread", "be:flags" and "be:ref"). A quit notice is sent only when the
// application no longer counts as running, and once per team.
class RosterWatcher {
public:
	static RosterWatcher& Default();

	// events: B_REQUEST_LAUNCHED and B_REQUEST_QUIT. Watching again with
	// the same messenger changes its events.
	status_t AddWatcher(const BMessenger& target, uint32 events);
	// B_BAD_VALUE when the messenger does not watch.
	status_t RemoveWatcher(const BMessenger& target);

	// Waits, at most for the time-out, until the thread has taken in the
	// registration of the team, so that a launch from this process is
	// told to its watchers before Launch returns. At once when nobody here
	// watches.
	void WaitForTeam(team_id team, bigtime_t timeout);

private:
	struct Watch {
		BMessenger target;
		uint32 events;
	};
	struct Team {
		AppRegistration registration;
		int pidfd;
	};

	RosterWatcher();

	static void _StopAtExit();
	status_t _Start();
	void _Stop();
	void _Run();
	void _ReadEvents();
	void _Rescan(bool notify);
	void _Launched(team_id team, bool notify);
	void _Seen(team_id team);
	void _Quit(team_id team);
	void _Notify(uint32 what, uint32 event, const AppRegistration& registration);
	void _CloseAll();

	// Held while the thread starts or stops; fLock guards the watches.
	std::mutex fControlLock;
	std::mutex fLock;
	std::vector<Watch> fWatches;
	std::thread fThread;
	std::atomic<bool> fQuitting;
	std::atomic<bool> fRunning;
	// The teams whose registration the thread took in last, for WaitForTeam.
	std::deque<team_id> fSeen;
	std::condition_variable fSeenChanged;
	FileDescriptor fWakeFd;
	FileDescriptor fInotifyFd;
	FileDescriptor fFolderFd;
	// The thread's own, once it runs.
	std::map<team_id, Team> fTeams;
};

} // namespace BPrivate
