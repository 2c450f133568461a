/*
 * Finds, describes, watches and starts applications, with the registry's files as the one source
 * of what is running. The queries read the registrations afresh at each call and copy what they
 * find into the caller's structures; watching is passed on to the process-wide watcher. The public
 * launch calls gather their messages or arguments into vectors and meet in launch(), which finds
 * the executable, asks for a conflicting instance, and otherwise forks the program and waits for
 * its registration. That wait has to be set up before the fork, and messages go out only once a
 * registration has supplied the looper token to address.
 */
#include <Roster.h>

#include <AppDefs.h>
#include <Errors.h>
#include <List.h>
#include <Message.h>

#include "app/ExecutableSearch.h"
#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"
#include "app/Registry.h"
#include "app/RosterWatcher.h"
#include "ipc/RuntimeFolder.h"
#include "kernel/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using BPrivate::AppRegistration;
using BPrivate::ExecutableSearch;
using BPrivate::FileDescriptor;
using BPrivate::Registry;

extern char** environ;

namespace {

BRoster sRoster;

// Long enough for a slow start under a sanitizer.
const bigtime_t kRegistrationTimeout = 10000000;
const bigtime_t kDeliveryTimeout = 1000000;
// The watch thread of this process only has to read one file.
const bigtime_t kWatcherTimeout = 1000000;

void fill_app_info(const AppRegistration& registration, app_info* info)
{
	info->thread = registration.thread;
	info->team = registration.team;
	info->port = -1;
	info->flags = registration.flags;
	// strncpy() leaves no terminator when the signature fills the field, so the last byte is set
	// by hand; a longer signature is cut.
	strncpy(info->signature, registration.signature.c_str(), sizeof(info->signature) - 1);
	info->signature[sizeof(info->signature) - 1] = '\0';
	// Emptied first, so a ref left in the caller's structure is not taken for this application's
	// if the path gives none.
	info->ref = entry_ref();
	get_ref_for_path(registration.executable.c_str(), &info->ref);
}

// Compares device and inode instead of the text, so links and different spellings of one path
// match. A path that cannot be examined matches nothing, not even itself.
bool same_file(const std::string& a, const std::string& b)
{
	struct stat first;
	struct stat second;
	return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
		first.st_ino == second.st_ino;
}

// The registry lists by team, so with several instances of one file the lowest team wins. found
// may be NULL when only the answer matters, and is untouched when there is no match.
bool find_by_ref(const entry_ref* ref, AppRegistration* found)
{
	if (ref == NULL)
		return false;
	std::string path = BPrivate::ref_path(*ref);
	std::vector<AppRegistration> list;
	if (path.empty() || Registry::GetRunning(&list) != B_OK)
		return false;
	for (const AppRegistration& registration : list) {
		if (same_file(path, registration.executable)) {
			if (found != NULL)
				*found = registration;
			return true;
		}
	}
	return false;
}

// Launching --------------------------------------------------------------

// What the launching side learns over the pipe from the two children.
struct SpawnReport {
	enum { kTeam = 1, kExecFailed = 2, kForkFailed = 3 };
	int32 kind;
	int32 value;
};

// Called between fork and exec, so it does no more than write(). A report is far smaller than a
// pipe's atomic limit, so those of the two children cannot mix, in whichever order they come.
void write_report(int fd, int32 kind, int32 value)
{
	SpawnReport report = {kind, value};
	ssize_t ignored = write(fd, &report, sizeof(report));
	(void)ignored;
}

// Starts the program in a session of its own, as a grandchild, so it is
// nobody's child here and needs nobody to wait for it. Only 0-2 pass to it:
// its input is /dev/null, its output and errors stay ours.
status_t spawn_detached(const std::string& path, const std::vector<std::string>& arguments, team_id* team)
{
	// Built before the fork, since allocating in the child could hang on a lock another thread
	// held. The pointers borrow from path and arguments, which outlive the exec.
	std::vector<char*> argv;
	argv.push_back(const_cast<char*>(path.c_str()));
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(NULL);

	int pipeFds[2];
	// Close-on-exec is what signals success: a working execve() closes the grandchild's write end,
	// and the parent reads end of file without any report.
	if (pipe2(pipeFds, O_CLOEXEC) != 0)
		return BPrivate::status_from_errno(errno);
	// The children end with _exit(): only the parent's are closed by these.
	FileDescriptor readEnd(pipeFds[0]);
	FileDescriptor writeEnd(pipeFds[1]);
	FileDescriptor nullFd(open("/dev/null", O_RDONLY | O_CLOEXEC));

	pid_t child = fork();
	if (child == 0) {
		// Between fork and exec only what is safe after a fork of a process
		// with threads.
		setsid();
		pid_t grandchild = fork();
		if (grandchild == 0) {
			if (nullFd.IsValid())
				dup2(nullFd.Get(), STDIN_FILENO);
			// Marks the descriptors instead of closing them, because the write end is still needed
			// to report a failed execve().
			syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
			struct sigaction defaultAction = {};
			defaultAction.sa_handler = SIG_DFL;
			// Ignored signals and the signal mask survive an exec, so both are reset here;
			// otherwise the program would start deaf to whatever this process ignores or blocks.
			// SIGKILL and SIGSTOP cannot be changed.
			for (int signal = 1; signal < NSIG; signal++) {
				if (signal != SIGKILL && signal != SIGSTOP)
					sigaction(signal, &defaultAction, NULL);
			}
			sigset_t none;
			sigemptyset(&none);
			sigprocmask(SIG_SETMASK, &none, NULL);
			execve(argv[0], argv.data(), environ);
			// Reached only when execve() failed. The parent goes by the kind alone; the errno is
			// not turned into its status.
			write_report(writeEnd.Get(), SpawnReport::kExecFailed, errno);
			_exit(127);
		}
		if (grandchild < 0)
			write_report(writeEnd.Get(), SpawnReport::kForkFailed, errno);
		else
			write_report(writeEnd.Get(), SpawnReport::kTeam, grandchild);
		_exit(0);
	}
	// Saved before the descriptors are closed, which may change errno.
	int error = errno;
	// The parent's own write end must go before the read loop, or the pipe would never reach its
	// end and the loop would block for good.
	writeEnd.Reset();
	nullFd.Reset();
	if (child < 0)
		return BPrivate::status_from_errno(error);
	// Reaps the middle child, which exits right after its report, so no zombie stays behind.
	while (waitpid(child, NULL, 0) < 0 && errno == EINTR) {
	}

	// The pipe closes when the grandchild has exec'd (or failed to), and
	// the middle child has exited.
	status_t status = B_LAUNCH_FAILED;
	team_id started = -1;
	SpawnReport report;
	// The two children race. Team 500 followed by end of file gives B_OK and 500; team 500
	// followed by a failed exec gives the failure, as the later report overrides; a failed exec
	// read first ends the loop, and the team is not looked at.
	for (;;) {
		ssize_t count = read(readEnd.Get(), &report, sizeof(report));
		if (count < 0 && errno == EINTR)
			continue;
		if (count != sizeof(report))
			break;
		if (report.kind == SpawnReport::kTeam) {
			started = report.value;
			status = B_OK;
		} else {
			status = report.kind == SpawnReport::kExecFailed ? status_t(B_LAUNCH_FAILED_EXECUTABLE)
															 : status_t(B_LAUNCH_FAILED);
			break;
		}
	}
	if (status == B_OK)
		*team = started;
	return status;
}

// Follows the runtime folder from before the start, so the new team's
// registration cannot slip by unseen.
class RegistrationWait {
public:
	// Registrations are renamed into place, hence IN_MOVED_TO. If the watch cannot be set up the
	// descriptor stays invalid and Wait() polls instead; without the folder, Wait() returns
	// B_NO_INIT.
	RegistrationWait()
	{
		if (BPrivate::RuntimeFolder::Open(&fFolderFd) != B_OK)
			return;
		fInotifyFd.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
		if (fInotifyFd.IsValid() &&
			inotify_add_watch(fInotifyFd.Get(), BPrivate::RuntimeFolder::Path().c_str(), IN_MOVED_TO | IN_ONLYDIR) < 0)
			fInotifyFd.Reset();
	}

	// B_OK once it has registered; B_LAUNCH_FAILED when it ended first;
	// B_TIMED_OUT.
	status_t Wait(team_id team, bigtime_t timeout, AppRegistration* registration)
	{
		if (!fFolderFd.IsValid())
			return B_NO_INIT;
		std::string name = Registry::FileName(team);
		// Becomes readable when the team ends. It is needed because the program is no child of
		// this process and cannot be waited for; it is invalid when the team is already gone.
		FileDescriptor pidfd(static_cast<int>(syscall(SYS_pidfd_open, team, 0)));
		bigtime_t deadline = system_time() + timeout;
		status_t status = B_TIMED_OUT;
		for (;;) {
			// Read before the clock and the pidfd are looked at, so a registration that is already
			// there counts even when no time is left.
			if (Registry::ReadRegistration(fFolderFd.Get(), name.c_str(), registration) == B_OK) {
				status = B_OK;
				break;
			}
			bigtime_t left = deadline - system_time();
			if (left <= 0 || !pidfd.IsValid()) {
				status = !pidfd.IsValid() ? status_t(B_LAUNCH_FAILED) : status_t(B_TIMED_OUT);
				break;
			}
			pollfd fds[2] = {{pidfd.Get(), POLLIN, 0}, {fInotifyFd.Get(), POLLIN, 0}};
			// Without inotify, it looks again every few milliseconds.
			bool watching = fInotifyFd.IsValid();
			// Microseconds to milliseconds, rounded up so that the last fraction does not spin:
			// 400 left waits 1 ms, 10000000 left would be 10001 and is capped at 1000. The cap
			// also makes it look again each second if no event comes.
			int wait = watching ? static_cast<int>(std::min<bigtime_t>(left / 1000 + 1, 1000)) : 5;
			int ready = poll(fds, watching ? 2 : 1, wait);
			if (ready < 0 && errno != EINTR)
				break;
			if (fds[0].revents != 0) {
				// The team has ended, but the registration is read once more before the launch is
				// called failed.
				status = Registry::ReadRegistration(fFolderFd.Get(), name.c_str(), registration) == B_OK
					? status_t(B_OK)
					: status_t(B_LAUNCH_FAILED);
				break;
			}
			if (watching && fds[1].revents != 0) {
				char buffer[4096];
				// The events' contents do not matter, as the registration is read again anyway.
				// They are drained because unread ones would make the next poll() return at once;
				// the descriptor is non-blocking, so the loop ends when it is empty.
				while (read(fInotifyFd.Get(), buffer, sizeof(buffer)) > 0) {
				}
			}
		}
		return status;
	}

private:
	FileDescriptor fFolderFd;
	FileDescriptor fInotifyFd;
};

// The typed NULL picks the overload with a reply handler. launch() does not look at the result, so
// a message that fails to arrive does not change what it returns.
status_t deliver(const AppRegistration& registration, BMessage* message)
{
	BMessenger messenger;
	BPrivate::MessengerAccess::Set(
		&messenger, registration.team, registration.looperToken, BPrivate::B_PREFERRED_TOKEN);
	return messenger.SendMessage(message, static_cast<BHandler*>(NULL), kDeliveryTimeout);
}

// The executable counts as the first argument, as on a command line: two arguments give an argc of
// 3 and three argv strings. The folder is left out when it cannot be read.
BMessage argv_message(const std::string& executable, const std::vector<std::string>& arguments)
{
	BMessage message(B_ARGV_RECEIVED);
	message.AddInt32("argc", static_cast<int32>(arguments.size() + 1));
	message.AddString("argv", executable);
	for (const std::string& argument : arguments)
		message.AddString("argv", argument);
	char folder[PATH_MAX];
	if (getcwd(folder, sizeof(folder)) != NULL)
		message.AddString("cwd", folder);
	return message;
}

// Messages are delivered to the instance that ends up running; arguments
// go on the command line of a new one, or as B_ARGV_RECEIVED to one that
// already runs.
status_t launch(const char* signature, const std::vector<BMessage*>& messages,
	const std::vector<std::string>* arguments, team_id* appTeam)
{
	if (signature == NULL || signature[0] == '\0' || strlen(signature) >= B_MIME_TYPE_LENGTH)
		return B_BAD_VALUE;
	std::string path;
	status_t status = ExecutableSearch::Find(signature, &path);
	if (status != B_OK)
		return status;
	uint32 flags = ExecutableSearch::ReadLaunchFlags(path.c_str());

	AppRegistration running;
	bool alreadyRunning = Registry::FindConflict(signature, flags, path.c_str(), &running);
	if (!alreadyRunning) {
		// Made before the spawn on purpose: a watch added afterwards could miss a program that
		// registers quickly.
		RegistrationWait wait;
		team_id team = -1;
		status = spawn_detached(path, arguments != NULL ? *arguments : std::vector<std::string>(), &team);
		if (status != B_OK)
			return status;
		status = wait.Wait(team, kRegistrationTimeout, &running);
		if (status == B_LAUNCH_FAILED) {
			// It may have found an instance that started meanwhile, and
			// handed its arguments over to it.
			if (!Registry::FindConflict(signature, flags, path.c_str(), &running))
				return B_LAUNCH_FAILED;
			alreadyRunning = true;
			// Keeps them from being sent a second time below; the messages are still delivered to
			// that instance.
			arguments = NULL;
		} else if (status != B_OK) {
			// Slow to start, but started.
			if (appTeam != NULL)
				*appTeam = team;
			return B_OK;
		} else
			BPrivate::RosterWatcher::Default().WaitForTeam(team, kWatcherTimeout);
	}

	if (alreadyRunning && arguments != NULL && !arguments->empty()) {
		BMessage message = argv_message(path, *arguments);
		deliver(running, &message);
	}
	for (BMessage* message : messages) {
		if (message != NULL)
			deliver(running, message);
	}
	if (appTeam != NULL)
		*appTeam = running.team;
	// B_ALREADY_RUNNING is no failure to reach the application: the messages and arguments have
	// been sent and *appTeam names the instance that got them.
	return alreadyRunning ? status_t(B_ALREADY_RUNNING) : status_t(B_OK);
}

} // namespace

const BRoster* be_roster = &sRoster;

BRoster::BRoster()
{}

BRoster::~BRoster()
{}

bool BRoster::IsRunning(const char* signature) const
{
	// Failures come back from TeamFor() as negative status codes, so the sign is enough to tell
	// them from a team.
	return TeamFor(signature) >= 0;
}

bool BRoster::IsRunning(entry_ref* ref) const
{
	return find_by_ref(ref, NULL);
}

team_id BRoster::TeamFor(const char* signature) const
{
	if (signature == NULL)
		return B_BAD_VALUE;
	std::vector<AppRegistration> list;
	if (Registry::GetRunning(&list, signature) != B_OK || list.empty())
		return B_ERROR;
	// The lowest team when several instances run, since the list is ordered by team.
	return list.front().team;
}

team_id BRoster::TeamFor(entry_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	AppRegistration found;
	return find_by_ref(ref, &found) ? found.team : B_ERROR;
}

void BRoster::GetAppList(BList* teamIDList) const
{
	// A NULL signature asks the registry for every application.
	GetAppList(NULL, teamIDList);
}

void BRoster::GetAppList(const char* signature, BList* teamIDList) const
{
	if (teamIDList == NULL)
		return;
	std::vector<AppRegistration> list;
	if (Registry::GetRunning(&list, signature) != B_OK)
		return;
	// Teams are stored as the pointer values themselves, not as pointers to anything, so there is
	// nothing to free. They are added after whatever the list already holds.
	for (const AppRegistration& registration : list)
		teamIDList->AddItem(reinterpret_cast<void*>(static_cast<intptr_t>(registration.team)));
}

status_t BRoster::GetAppInfo(const char* signature, app_info* info) const
{
	if (signature == NULL || info == NULL)
		return B_BAD_VALUE;
	std::vector<AppRegistration> list;
	if (Registry::GetRunning(&list, signature) != B_OK || list.empty())
		return B_ERROR;
	fill_app_info(list.front(), info);
	return B_OK;
}

status_t BRoster::GetAppInfo(entry_ref* ref, app_info* info) const
{
	if (ref == NULL || info == NULL)
		return B_BAD_VALUE;
	AppRegistration found;
	if (!find_by_ref(ref, &found))
		return B_ERROR;
	fill_app_info(found, info);
	return B_OK;
}

status_t BRoster::GetRunningAppInfo(team_id team, app_info* info) const
{
	if (info == NULL)
		return B_BAD_VALUE;
	AppRegistration found;
	// The registry's own status is passed on, so an unknown team gives B_BAD_TEAM_ID where the
	// lookups by signature or ref give B_ERROR.
	status_t status = Registry::GetTeam(team, &found);
	if (status != B_OK)
		return status;
	fill_app_info(found, info);
	return B_OK;
}

status_t BRoster::StartWatching(BMessenger target, uint32 eventMask) const
{
	return BPrivate::RosterWatcher::Default().AddWatcher(target, eventMask);
}

status_t BRoster::StopWatching(BMessenger target) const
{
	return BPrivate::RosterWatcher::Default().RemoveWatcher(target);
}

// The message stays the caller's; launch() only sends it.
status_t BRoster::Launch(const char* signature, BMessage* initialMessage, team_id* appTeam) const
{
	std::vector<BMessage*> messages;
	if (initialMessage != NULL)
		messages.push_back(initialMessage);
	return launch(signature, messages, NULL, appTeam);
}

status_t BRoster::Launch(const char* signature, BList* messageList, team_id* appTeam) const
{
	std::vector<BMessage*> messages;
	if (messageList != NULL) {
		// NULL items are copied along and skipped by launch().
		for (int32 i = 0; i < messageList->CountItems(); i++)
			messages.push_back(static_cast<BMessage*>(messageList->ItemAt(i)));
	}
	return launch(signature, messages, NULL, appTeam);
}

// args holds only the arguments proper; the program's path is put in front of them later. A NULL
// among the first argc refuses the whole call before anything is started.
status_t BRoster::Launch(const char* signature, int argc, const char* const* args, team_id* appTeam) const
{
	if (argc < 0 || (argc > 0 && args == NULL))
		return B_BAD_VALUE;
	std::vector<std::string> arguments;
	for (int i = 0; i < argc; i++) {
		if (args[i] == NULL)
			return B_BAD_VALUE;
		arguments.push_back(args[i]);
	}
	return launch(signature, std::vector<BMessage*>(), &arguments, appTeam);
}
