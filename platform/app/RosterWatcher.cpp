/*
 * Tells registered messengers when applications start and end, from one background thread.
 * AddWatcher starts that thread with the first watch and RemoveWatcher stops it with the last. The
 * thread sleeps in poll on a wake eventfd, an inotify descriptor and a pidfd for each known team;
 * file events lead to _Launched or _Quit, a readable pidfd to _Quit, and both hand their notices
 * to _Notify. Callers and thread share the watches and the seen list under fLock, while
 * fControlLock is taken before it and keeps starts and stops apart.
 */
#include "app/RosterWatcher.h"

#include <AppDefs.h>
#include <Entry.h>
#include <Errors.h>
#include <Message.h>
#include <Roster.h>

#include "ipc/RuntimeFolder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A watcher that cannot take a notice this fast must not hold up the others.
const bigtime_t kDeliveryTimeout = 250000;
const size_t kSeenTeams = 64;

// Returns -1 on failure. The descriptor turns readable when the process ends, so poll can wait for
// it.
int open_pidfd(team_id team)
{
	return static_cast<int>(syscall(SYS_pidfd_open, team, 0));
}

} // namespace

namespace BPrivate {

RosterWatcher& RosterWatcher::Default()
{
	// Never destroyed: the thread is stopped at exit, before the statics it
	// uses are gone.
	static RosterWatcher* sWatcher = new RosterWatcher();
	return *sWatcher;
}

RosterWatcher::RosterWatcher() : fQuitting(false), fRunning(false)
{}

status_t RosterWatcher::AddWatcher(const BMessenger& target, uint32 events)
{
	if (target.Team() < 0 || (events & (B_REQUEST_LAUNCHED | B_REQUEST_QUIT)) == 0)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> control(fControlLock);
	{
		std::lock_guard<std::mutex> guard(fLock);
		for (Watch& watch : fWatches) {
			if (watch.target == target) {
				watch.events = events;
				return B_OK;
			}
		}
	}
	// The thread may already run without watches, when _Notify dropped the last one; it is then
	// used again.
	if (!fThread.joinable()) {
		status_t status = _Start();
		if (status != B_OK)
			return status;
	}
	std::lock_guard<std::mutex> guard(fLock);
	fWatches.push_back(Watch{target, events});
	return B_OK;
}

status_t RosterWatcher::RemoveWatcher(const BMessenger& target)
{
	std::lock_guard<std::mutex> control(fControlLock);
	bool empty;
	{
		std::lock_guard<std::mutex> guard(fLock);
		size_t before = fWatches.size();
		std::erase_if(fWatches, [&](const Watch& watch) { return watch.target == target; });
		if (fWatches.size() == before)
			return B_BAD_VALUE;
		empty = fWatches.empty();
	}
	// fLock is free again here: _Stop joins the thread, which may need that lock in _Seen or
	// _Notify before it can end.
	if (empty)
		_Stop();
	return B_OK;
}

void RosterWatcher::_StopAtExit()
{
	RosterWatcher& watcher = Default();
	std::lock_guard<std::mutex> control(watcher.fControlLock);
	{
		std::lock_guard<std::mutex> guard(watcher.fLock);
		watcher.fWatches.clear();
	}
	watcher._Stop();
}

status_t RosterWatcher::_Start()
{
	status_t status = RuntimeFolder::Open(&fFolderFd);
	if (status != B_OK)
		return status;
	fInotifyFd.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
	fWakeFd.Reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
	// The folder is watched before it is read, so nothing registers unseen
	// between the two.
	if (!fInotifyFd.IsValid() || !fWakeFd.IsValid() ||
		inotify_add_watch(fInotifyFd.Get(), RuntimeFolder::Path().c_str(),
			IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR) < 0) {
		// errno is read first, as the closes in _CloseAll may overwrite it.
		status = status_from_errno(errno);
		_CloseAll();
		return status;
	}
	// Records who runs already without telling anyone, and before the thread exists, as fTeams has
	// no lock of its own.
	_Rescan(false);

	static bool sAtExit = false;
	if (!sAtExit) {
		atexit(_StopAtExit);
		sAtExit = true;
	}
	// Must be cleared before the thread starts: after an earlier _Stop it is still true and _Run
	// would return at once.
	fQuitting = false;
	fThread = std::thread([this] { _Run(); });
	fRunning = true;
	return B_OK;
}

void RosterWatcher::_Stop()
{
	if (!fThread.joinable())
		return;
	// Set before the write, so the woken thread sees it. The eventfd stays readable until read, so
	// a write that comes before poll still ends the wait.
	fQuitting = true;
	uint64_t one = 1;
	ssize_t written = write(fWakeFd.Get(), &one, sizeof(one));
	(void)written;
	fThread.join();
	{
		std::lock_guard<std::mutex> guard(fLock);
		// Cleared under fLock, so a WaitForTeam caller cannot test it and then miss the wake-up
		// below.
		fRunning = false;
		fSeen.clear();
	}
	fSeenChanged.notify_all();
	_CloseAll();
}

void RosterWatcher::_CloseAll()
{
	for (auto& entry : fTeams)
		close(entry.second.pidfd);
	fTeams.clear();
	for (FileDescriptor* fd : {&fWakeFd, &fInotifyFd, &fFolderFd})
		fd->Reset();
}

void RosterWatcher::_Run()
{
	std::vector<pollfd> fds;
	std::vector<team_id> teams;
	while (!fQuitting) {
		fds.clear();
		teams.clear();
		fds.push_back(pollfd{fWakeFd.Get(), POLLIN, 0});
		fds.push_back(pollfd{fInotifyFd.Get(), POLLIN, 0});
		for (const auto& entry : fTeams) {
			fds.push_back(pollfd{entry.second.pidfd, POLLIN, 0});
			// Keeps teams[i - 2] the team of fds[i]: with two teams known, fds[3] belongs to
			// teams[1]. The copy stays valid while _Quit erases from fTeams.
			teams.push_back(entry.first);
		}
		if (poll(fds.data(), fds.size(), -1) < 0) {
			if (errno == EINTR)
				continue;
			break;
		}
		if (fds[0].revents != 0) {
			uint64_t count;
			ssize_t ignored = read(fWakeFd.Get(), &count, sizeof(count));
			(void)ignored;
			if (fQuitting)
				break;
		}
		// Ended teams first: a quit notice never waits for the folder.
		for (size_t i = 2; i < fds.size(); i++) {
			if (fds[i].revents != 0)
				_Quit(teams[i - 2]);
		}
		if (fds[1].revents != 0)
			_ReadEvents();
	}
}

void RosterWatcher::_ReadEvents()
{
	alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
	for (;;) {
		ssize_t count = read(fInotifyFd.Get(), buffer, sizeof(buffer));
		if (count <= 0)
			return;
		for (ssize_t offset = 0; offset < count;) {
			const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + offset);
			offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
			// The kernel dropped events, so the folder itself is compared with fTeams to find what
			// was missed.
			if ((event->mask & IN_Q_OVERFLOW) != 0) {
				_Rescan(true);
				continue;
			}
			team_id team;
			if (event->len == 0 || !Registry::ParseFileName(event->name, &team))
				continue;
			if ((event->mask & IN_MOVED_TO) != 0) {
				_Launched(team, true);
				// Comes after _Launched, so the sends have been tried before WaitForTeam returns.
				_Seen(team);
			} else if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0)
				_Quit(team);
		}
	}
}

void RosterWatcher::_Rescan(bool notify)
{
	std::vector<AppRegistration> running;
	if (Registry::GetRunning(&running) != B_OK)
		return;
	std::set<team_id> current;
	for (const AppRegistration& registration : running)
		current.insert(registration.team);
	// Collected first, because _Quit erases from fTeams and would invalidate the loop's iterator.
	std::vector<team_id> gone;
	for (const auto& entry : fTeams) {
		if (current.count(entry.first) == 0)
			gone.push_back(entry.first);
	}
	for (team_id team : gone)
		_Quit(team);
	for (team_id team : current)
		_Launched(team, notify);
}

void RosterWatcher::WaitForTeam(team_id team, bigtime_t timeout)
{
	if (!fRunning)
		return;
	std::unique_lock<std::mutex> guard(fLock);
	// fSeen keeps past teams, so a registration taken in shortly before this call ends the wait at
	// once. _Stop ends it as well.
	fSeenChanged.wait_for(guard, std::chrono::microseconds(timeout),
		[&] { return !fRunning || std::find(fSeen.begin(), fSeen.end(), team) != fSeen.end(); });
}

void RosterWatcher::_Seen(team_id team)
{
	std::lock_guard<std::mutex> guard(fLock);
	fSeen.push_back(team);
	if (fSeen.size() > kSeenTeams)
		fSeen.pop_front();
	fSeenChanged.notify_all();
}

void RosterWatcher::_Launched(team_id team, bool notify)
{
	if (fTeams.count(team) != 0)
		return;
	Team entry;
	// Watched before the lock is checked, so its end cannot slip between.
	entry.pidfd = open_pidfd(team);
	bool running = false;
	if (Registry::ReadRegistration(fFolderFd.Get(), Registry::FileName(team).c_str(), &entry.registration, &running) !=
		B_OK) {
		if (entry.pidfd >= 0)
			close(entry.pidfd);
		return;
	}
	if (!running || entry.pidfd < 0) {
		// It registered and ended before it could be watched: it was
		// running, so both are told.
		if (entry.pidfd >= 0)
			close(entry.pidfd);
		if (notify) {
			_Notify(B_SOME_APP_LAUNCHED, B_REQUEST_LAUNCHED, entry.registration);
			_Notify(B_SOME_APP_QUIT, B_REQUEST_QUIT, entry.registration);
		}
		return;
	}
	// Only entries with a valid pidfd get here, which the poll in _Run and the close in _Quit rely
	// on.
	auto inserted = fTeams.emplace(team, entry);
	if (notify)
		_Notify(B_SOME_APP_LAUNCHED, B_REQUEST_LAUNCHED, inserted.first->second.registration);
}

void RosterWatcher::_Quit(team_id team)
{
	auto found = fTeams.find(team);
	if (found == fTeams.end())
		return;
	// Copied and erased before the notice. The same end can arrive as a readable pidfd and as a
	// file event; the second finds no entry and sends nothing.
	Team entry = found->second;
	fTeams.erase(found);
	close(entry.pidfd);
	// A killed team leaves its registration unlocked; reading it removes it.
	Registry::ReadRegistration(fFolderFd.Get(), Registry::FileName(team).c_str(), NULL);
	_Notify(B_SOME_APP_QUIT, B_REQUEST_QUIT, entry.registration);
}

void RosterWatcher::_Notify(uint32 what, uint32 event, const AppRegistration& registration)
{
	// Copied out so that no send holds fLock. The time-out counts per target: four stuck ones
	// delay the thread by a second.
	std::vector<BMessenger> targets;
	{
		std::lock_guard<std::mutex> guard(fLock);
		for (const Watch& watch : fWatches) {
			if ((watch.events & event) != 0)
				targets.push_back(watch.target);
		}
	}
	if (targets.empty())
		return;

	BMessage notice(what);
	notice.AddString("be:signature", registration.signature);
	notice.AddInt32("be:team", registration.team);
	notice.AddInt32("be:thread", registration.thread);
	notice.AddInt32("be:flags", static_cast<int32>(registration.flags));
	entry_ref ref;
	if (!registration.executable.empty() && get_ref_for_path(registration.executable.c_str(), &ref) == B_OK)
		notice.AddRef("be:ref", &ref);

	for (const BMessenger& target : targets) {
		BMessage copy(notice);
		status_t status = target.SendMessage(&copy, static_cast<BHandler*>(NULL), kDeliveryTimeout);
		// A watcher that is gone for good stops watching.
		if (status == B_BAD_PORT_ID || status == B_BAD_HANDLER) {
			std::lock_guard<std::mutex> guard(fLock);
			std::erase_if(fWatches, [&](const Watch& watch) { return watch.target == target; });
		}
	}
}

} // namespace BPrivate
