// The roster between real processes: the helper applications of
// tests/ipc/roster register, are watched, launched by signature, ended
// normally and killed.

#include "TestEnvironment.h"

#include <AppDefs.h>
#include <Errors.h>
#include <List.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>

#include "app/LaunchHints.h"
#include "app/Registry.h"
#include "ipc/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Start hands this to posix_spawn, so the variables that SetUp sets with setenv reach the helpers.
extern char** environ;

namespace {

const char kSingleSignature[] = "application/x-vnd.test-roster-single";
const char kMultiSignature[] = "application/x-vnd.test-roster-multi";
const bigtime_t kStartTimeout = 10000000;
const bigtime_t kEndTimeout = 5000000;
// Generous, for a loaded machine: LaunchBench measures the real latency.
const bigtime_t kKillNoticeBound = 10000000;

std::string BinFolder()
{
	// readlink writes no terminating zero, so one byte of the buffer is kept back for it. When it
	// fails, length is -1, the path becomes empty, and so does the folder.
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	path[length > 0 ? length : 0] = '\0';
	std::string folder = path;
	return folder.substr(0, folder.rfind('/'));
}

// Waits for any process to end, child or not.
bool WaitForEnd(pid_t team, bigtime_t timeout)
{
	// waitpid works on children alone; a pidfd can be had for a process of another parent too.
	// ESRCH says that no such process is left, which counts as ended; other errors count as not
	// ended.
	int pidfd = static_cast<int>(syscall(SYS_pidfd_open, team, 0));
	if (pidfd < 0)
		return errno == ESRCH;
	pollfd watch = {pidfd, POLLIN, 0};
	// A pidfd becomes readable when its process ends, even before anyone has reaped it. poll wants
	// milliseconds, so a time-out of 5000000 µs is passed as 5000. Both a time-out and an error of
	// poll give false.
	bool ended = poll(&watch, 1, static_cast<int>(timeout / 1000)) == 1;
	close(pidfd);
	return ended;
}

int32 CountTeams(const char* signature)
{
	BList teams;
	be_roster->GetAppList(signature, &teams);
	return teams.CountItems();
}

bool HasTeam(const BList& teams, team_id team)
{
	// The list holds team ids as pointer values, not pointers to them. The id is widened to
	// intptr_t first, so that the comparison is with a pointer of the full size.
	return teams.HasItem(reinterpret_cast<void*>(static_cast<intptr_t>(team)));
}

// What the runtime folder still holds of a team.
std::vector<std::string> EntriesOf(team_id team)
{
	std::vector<std::string> found;
	// The separator belongs to the prefix: for team 12 the entries "12-" and "12." are looked for,
	// so that those of team 123 do not count.
	std::string dash = std::to_string(team) + "-";
	std::string dot = std::to_string(team) + ".";
	DIR* folder = opendir(BPrivate::RuntimeFolder::Path().c_str());
	// A folder that cannot be opened looks like one without entries. NothingIsLeftBehind therefore
	// expects entries while the team runs, before it expects none.
	if (folder == NULL)
		return found;
	while (dirent* entry = readdir(folder)) {
		std::string name = entry->d_name;
		// rfind with position 0 looks at the start of the name and nowhere else, so a number
		// further on in a name does not match.
		if (name.rfind(dash, 0) == 0 || name.rfind(dot, 0) == 0)
			found.push_back(name);
	}
	closedir(folder);
	return found;
}

// Collects the roster's notices, noting whether the team still counted as
// running when each one arrived.
class NoticeLooper : public BLooper {
public:
	struct Notice {
		uint32 what;
		std::string signature;
		team_id team;
		bool running;
		bigtime_t when;
	};

	NoticeLooper() : BLooper("notices") {}

	// Runs in the looper's thread, while WaitFor and Count are called from the test's thread;
	// fLock guards the list between them. Messages that are no roster notices go on to BLooper.
	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_SOME_APP_LAUNCHED && message->what != B_SOME_APP_QUIT) {
			BLooper::MessageReceived(message);
			return;
		}
		Notice notice;
		notice.what = message->what;
		notice.when = system_time();
		message->FindString("be:signature", &notice.signature);
		// Stays -1 when the message has no team, and then matches no helper that was really
		// started.
		notice.team = -1;
		message->FindInt32("be:team", &notice.team);
		app_info info;
		// Asked here, as the notice arrives, and not later in the test: the tests want to know
		// what the roster said at this moment. It is asked before the lock is taken, so a slow
		// answer does not hold up WaitFor.
		notice.running = be_roster->GetRunningAppInfo(notice.team, &info) == B_OK;
		std::lock_guard<std::mutex> guard(fLock);
		fNotices.push_back(notice);
		fChanged.notify_all();
	}

	// The first notice of that kind for the team.
	bool WaitFor(uint32 what, team_id team, Notice* found, bigtime_t timeout)
	{
		std::unique_lock<std::mutex> guard(fLock);
		// The condition is checked before the first sleep, so a notice that came before the call
		// is found as well. Notices stay in the list: a second call for the same kind and team
		// finds the same one. On a time-out, found is left as it was.
		return fChanged.wait_for(guard, std::chrono::microseconds(timeout), [&] {
			for (const Notice& notice : fNotices) {
				if (notice.what == what && notice.team == team) {
					*found = notice;
					return true;
				}
			}
			return false;
		});
	}

	// Counts what has arrived so far and does not wait. A test that wants to see that nothing more
	// comes has to snooze first.
	size_t Count(uint32 what, team_id team)
	{
		std::lock_guard<std::mutex> guard(fLock);
		size_t count = 0;
		for (const Notice& notice : fNotices)
			count += notice.what == what && notice.team == team;
		return count;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<Notice> fNotices;
};

// Each test starts its helpers through Start, or launches them through the roster and passes them
// to Track. Both put the team into fTeams, so that TearDown ends the helpers even when an ASSERT
// has left the test early.
class RosterTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The launch hints go to this test's own cache folder.
		setenv("XDG_CACHE_HOME", (test::TemporaryRoot() + "/cache").c_str(), 1);
		// The helpers learn the log's path from the environment, so this has to be set before the
		// first of them starts. LogHas reads the same file.
		fLog = test::MakeTemporaryFolder("log") + "/helpers.log";
		setenv("ROSTER_HELPER_LOG", fLog.c_str(), 1);
	}

	void TearDown() override
	{
		for (pid_t team : fTeams) {
			kill(team, SIGKILL);
			// A pidfd reports the end but does not reap, so waitpid follows for the helpers that
			// are children. For others it just fails, and WNOHANG keeps it from blocking on a
			// helper that outlived the time-out.
			WaitForEnd(team, kEndTimeout);
			waitpid(team, NULL, WNOHANG);
		}
	}

	// Kills a team started by hand; all it wrote to its stderr pipe.
	std::string KillAndRead(pid_t team, int errorPipe)
	{
		// The process has to be dead before the pipe is read to its end: read returns 0 only when
		// the last write end is closed, and a living helper holds one as its stderr. The zombie is
		// left for TearDown to reap.
		kill(team, SIGKILL);
		WaitForEnd(team, kEndTimeout);
		std::string told;
		char text[4096];
		ssize_t length;
		while ((length = read(errorPipe, text, sizeof(text))) > 0)
			told.append(text, size_t(length));
		close(errorPipe);
		return told;
	}

	// Started by hand, as a person would; stderr to a pipe when asked.
	pid_t Start(const char* name, const std::vector<std::string>& arguments = {}, int* errorPipe = NULL)
	{
		std::string path = BinFolder() + "/" + name;
		// The pointers in argv borrow from path and arguments, which live until posix_spawn has
		// returned. The closing NULL marks the end of the list.
		std::vector<char*> argv;
		argv.push_back(const_cast<char*>(path.c_str()));
		for (const std::string& argument : arguments)
			argv.push_back(const_cast<char*>(argument.c_str()));
		argv.push_back(NULL);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
		// Both ends are close-on-exec, so that helpers do not inherit them under their own
		// numbers. The copy that dup2 makes as stderr lacks that flag and survives the exec.
		int fds[2] = {-1, -1};
		if (errorPipe != NULL && pipe2(fds, O_CLOEXEC) == 0)
			posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
		pid_t team = -1;
		int error = posix_spawn(&team, path.c_str(), &actions, NULL, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		// The child has its own copy by now. If this one stayed open, KillAndRead would never see
		// the end of the pipe.
		if (fds[1] >= 0)
			close(fds[1]);
		// The caller owns the read end from here on and closes it, in KillAndRead or by itself. It
		// is -1 when no pipe could be made.
		if (errorPipe != NULL)
			*errorPipe = fds[0];
		EXPECT_EQ(error, 0) << path;
		if (error != 0)
			return -1;
		// A failed spawn must not get into the list: TearDown would call kill with -1, which means
		// every process the user may signal.
		fTeams.push_back(team);
		return team;
	}

	// For teams that came from be_roster->Launch and not from Start, so that TearDown ends them
	// too.
	void Track(team_id team) { fTeams.push_back(team); }

	bool WaitRegistered(team_id team)
	{
		app_info info;
		// posix_spawn returns before the helper has registered, so the roster is asked again until
		// it knows the team.
		return test::WaitFor([&] { return be_roster->GetRunningAppInfo(team, &info) == B_OK; }, kStartTimeout);
	}

	// Ends a child and collects its exit status.
	static int EndChild(pid_t team, int signal)
	{
		// Signal 0 sends nothing; SecondSingleLaunchInstanceHandsOverAndExits passes it to wait
		// for an exit that comes by itself.
		kill(team, signal);
		// The value left after a time-out. Its low seven bits are all set, so WIFEXITED is false
		// for it and a child that did not end cannot pass for one that did.
		int status = -1;
		// waitpid gives 0 while the child still runs; its pid or an error ends the wait.
		test::WaitFor([&] { return waitpid(team, &status, WNOHANG) != 0; }, kEndTimeout, 2000);
		return status;
	}

	bool LogHas(const std::string& line)
	{
		// The line break is part of what is looked for, so that "quit 12" is not found in "quit
		// 123". The helper writes in its own time, hence the wait.
		return test::WaitFor([&] { return test::ReadFile(fLog).find(line + "\n") != std::string::npos; }, kEndTimeout);
	}

	std::string fLog;
	std::vector<pid_t> fTeams;
};

TEST_F(RosterTest, RegistrationIsSeenFromOtherProcesses)
{
	pid_t single = Start("RosterSingleApp");
	pid_t multi1 = Start("RosterMultiApp");
	pid_t multi2 = Start("RosterMultiApp");
	ASSERT_TRUE(WaitRegistered(single));
	ASSERT_TRUE(WaitRegistered(multi1));
	ASSERT_TRUE(WaitRegistered(multi2));

	EXPECT_TRUE(be_roster->IsRunning(kSingleSignature));
	EXPECT_TRUE(be_roster->IsRunning("APPLICATION/X-VND.TEST-ROSTER-SINGLE"));
	EXPECT_EQ(be_roster->TeamFor(kSingleSignature), single);
	EXPECT_EQ(CountTeams(kMultiSignature), 2);
	BList all;
	be_roster->GetAppList(&all);
	// Only looks for the three helpers and does not compare the count, so other applications in
	// the list do no harm.
	EXPECT_TRUE(HasTeam(all, single) && HasTeam(all, multi1) && HasTeam(all, multi2));

	struct {
		const char* signature;
		pid_t team;
		uint32 launch;
		const char* executable;
	} cases[] = {
		{kSingleSignature, single, B_SINGLE_LAUNCH, "RosterSingleApp"},
		{kMultiSignature, multi1, B_MULTIPLE_LAUNCH, "RosterMultiApp"},
	};
	for (const auto& expected : cases) {
		SCOPED_TRACE(expected.signature);
		app_info info;
		ASSERT_EQ(be_roster->GetRunningAppInfo(expected.team, &info), B_OK);
		EXPECT_STREQ(info.signature, expected.signature);
		// The multiple-launch application is asked for by team, because two teams share its
		// signature. GetAppInfo below may answer with either, so only the signature is compared
		// there.
		EXPECT_EQ(info.team, expected.team);
		// On Linux the id of a process's main thread is the process id.
		EXPECT_EQ(info.thread, expected.team);
		EXPECT_EQ(info.flags & B_LAUNCH_MASK, expected.launch);
		ASSERT_NE(info.ref.name, nullptr);
		EXPECT_STREQ(info.ref.name, expected.executable);
		EXPECT_TRUE(be_roster->IsRunning(&info.ref));

		app_info bySignature;
		ASSERT_EQ(be_roster->GetAppInfo(expected.signature, &bySignature), B_OK);
		EXPECT_STREQ(bySignature.signature, expected.signature);

		team_id found;
		int32 looperToken;
		ASSERT_EQ(BPrivate::Registry::FindApplication(expected.signature, expected.team, &found, &looperToken), B_OK);
		EXPECT_EQ(found, expected.team);
		EXPECT_GE(looperToken, 0);
	}

	// Unknown signatures and teams.
	const char unknown[] = "application/x-vnd.test-roster-nobody";
	app_info info;
	EXPECT_FALSE(be_roster->IsRunning(unknown));
	EXPECT_LT(be_roster->TeamFor(unknown), 0);
	EXPECT_NE(be_roster->GetAppInfo(unknown, &info), B_OK);
	// This test program is a running process but no registered application, so a team id alone is
	// not enough.
	EXPECT_NE(be_roster->GetRunningAppInfo(getpid(), &info), B_OK);
	// The cast chooses the overload that takes a signature; a bare NULL would not say which one is
	// meant.
	EXPECT_EQ(be_roster->TeamFor(static_cast<const char*>(NULL)), B_BAD_VALUE);
	// The team runs, but under the other signature. That is told apart from a signature nobody
	// has, which gives B_BAD_VALUE in the next line.
	EXPECT_EQ(BPrivate::Registry::FindApplication(kMultiSignature, single, NULL, NULL), B_MISMATCHED_VALUES);
	EXPECT_EQ(BPrivate::Registry::FindApplication(unknown, -1, NULL, NULL), B_BAD_VALUE);

	// A normal end unregisters at once.
	int status = EndChild(multi1, SIGTERM);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
	EXPECT_TRUE(LogHas("quit " + std::to_string(multi1)));
	EXPECT_EQ(CountTeams(kMultiSignature), 1);
	EXPECT_EQ(be_roster->TeamFor(kMultiSignature), multi2);
}

TEST_F(RosterTest, WatchersHearOfLaunchesAndQuits)
{
	// Made with new because Quit at the end of the test deletes the looper.
	NoticeLooper* looper = new NoticeLooper();
	looper->Run();
	BMessenger target(looper);
	ASSERT_EQ(be_roster->StartWatching(target), B_OK);

	NoticeLooper::Notice notice;
	pid_t ended = Start("RosterMultiApp");
	ASSERT_TRUE(looper->WaitFor(B_SOME_APP_LAUNCHED, ended, &notice, kStartTimeout));
	EXPECT_EQ(notice.signature, kMultiSignature);
	EXPECT_TRUE(notice.running);
	EndChild(ended, SIGTERM);
	ASSERT_TRUE(looper->WaitFor(B_SOME_APP_QUIT, ended, &notice, kEndTimeout));
	EXPECT_EQ(notice.signature, kMultiSignature);
	EXPECT_FALSE(notice.running);

	// A killed application is told too, soon, and only once.
	pid_t killed = Start("RosterSingleApp");
	ASSERT_TRUE(looper->WaitFor(B_SOME_APP_LAUNCHED, killed, &notice, kStartTimeout));
	bigtime_t killTime = system_time();
	// The test does not reap this child here; TearDown does. The roster has to take a process that
	// was killed for ended without waiting for that.
	kill(killed, SIGKILL);
	ASSERT_TRUE(looper->WaitFor(B_SOME_APP_QUIT, killed, &notice, kKillNoticeBound));
	EXPECT_LT(notice.when - killTime, kKillNoticeBound);
	EXPECT_EQ(notice.signature, kSingleSignature);
	EXPECT_FALSE(notice.running);
	EXPECT_FALSE(be_roster->IsRunning(kSingleSignature));
	// Time for a second notice to arrive, if there were one; Count does not wait.
	snooze(100000);
	EXPECT_EQ(looper->Count(B_SOME_APP_QUIT, killed), 1u);

	// After StopWatching nothing more comes.
	ASSERT_EQ(be_roster->StopWatching(target), B_OK);
	EXPECT_EQ(be_roster->StopWatching(target), B_BAD_VALUE);
	pid_t unwatched = Start("RosterMultiApp");
	ASSERT_TRUE(WaitRegistered(unwatched));
	snooze(200000);
	EXPECT_EQ(looper->Count(B_SOME_APP_LAUNCHED, unwatched), 0u);

	// Watching only quits.
	ASSERT_EQ(be_roster->StartWatching(target, B_REQUEST_QUIT), B_OK);
	pid_t late = Start("RosterMultiApp");
	ASSERT_TRUE(WaitRegistered(late));
	kill(late, SIGKILL);
	ASSERT_TRUE(looper->WaitFor(B_SOME_APP_QUIT, late, &notice, kKillNoticeBound));
	EXPECT_EQ(looper->Count(B_SOME_APP_LAUNCHED, late), 0u);
	EXPECT_EQ(be_roster->StopWatching(target), B_OK);

	// A looper must be locked by the caller of Quit, which also deletes it: looper is not to be
	// used after this.
	looper->Lock();
	looper->Quit();
}

TEST_F(RosterTest, NothingIsLeftBehind)
{
	for (int signal : {SIGTERM, SIGKILL}) {
		SCOPED_TRACE(signal == SIGTERM ? "normal exit" : "killed");
		pid_t team = Start("RosterMultiApp");
		ASSERT_TRUE(WaitRegistered(team));
		// Shows that EntriesOf sees this team's entries at all; without it, finding none after the
		// end would prove nothing.
		EXPECT_FALSE(EntriesOf(team).empty());
		EndChild(team, signal);
		EXPECT_FALSE(be_roster->IsRunning(kMultiSignature));
		EXPECT_TRUE(test::WaitFor([&] { return EntriesOf(team).empty(); }, kEndTimeout));
	}

	// A registration nobody holds is removed by whoever finds it.
	std::string folder = BPrivate::RuntimeFolder::Path();
	// Linux gives out no process ids near INT32_MAX, so this registration can belong to no running
	// team.
	std::string stale = folder + "/" + BPrivate::Registry::FileName(INT32_MAX - 1);
	ASSERT_TRUE(test::WriteFile(stale, "junk", 4));
	BList teams;
	// Called for what it does on the way: going through the registrations, it removes the stale
	// one. The list itself is not looked at.
	be_roster->GetAppList(&teams);
	EXPECT_EQ(access(stale.c_str(), F_OK), -1);
}

TEST_F(RosterTest, LaunchFindsTheApplicationBySignature)
{
	team_id first = -1;
	// There is no WaitRegistered after this: the team must be known to the roster as soon as
	// Launch has returned, as TeamFor checks.
	ASSERT_EQ(be_roster->Launch(kSingleSignature, static_cast<BMessage*>(NULL), &first), B_OK);
	Track(first);
	EXPECT_GT(first, 0);
	EXPECT_EQ(be_roster->TeamFor(kSingleSignature), first);
	// It runs in a session of its own.
	EXPECT_NE(getsid(first), getsid(0));

	team_id again = -1;
	// Although this is an error, the team that already runs is still reported through the last
	// argument.
	EXPECT_EQ(be_roster->Launch(kSingleSignature, static_cast<BMessage*>(NULL), &again), B_ALREADY_RUNNING);
	EXPECT_EQ(again, first);
	EXPECT_EQ(CountTeams(kSingleSignature), 1);

	// Each launch of a multiple-launch application is a new team.
	team_id multi[2] = {-1, -1};
	const char* arguments[] = {"one", "two"};
	for (team_id& team : multi) {
		ASSERT_EQ(be_roster->Launch(kMultiSignature, 2, arguments, &team), B_OK);
		Track(team);
	}
	EXPECT_NE(multi[0], multi[1]);
	EXPECT_EQ(CountTeams(kMultiSignature), 2);

	// The applications left their hints.
	std::string hints = test::ReadFile(BPrivate::LaunchHints::Path());
	// A hint is one line: the signature, a tab, the full path of the executable. Looking for the
	// whole line checks the path to its end.
	EXPECT_NE(hints.find(std::string(kSingleSignature) + "\t" + BinFolder() + "/RosterSingleApp\n"), std::string::npos);

	EXPECT_EQ(be_roster->Launch("application/x-vnd.test-roster-nobody"), B_LAUNCH_FAILED_APP_NOT_FOUND);
	EXPECT_EQ(be_roster->Launch(static_cast<const char*>(NULL)), B_BAD_VALUE);

	for (team_id team : {first, multi[0], multi[1]}) {
		kill(team, SIGKILL);
		EXPECT_TRUE(WaitForEnd(team, kEndTimeout));
	}
	EXPECT_TRUE(test::WaitFor([] { return !be_roster->IsRunning(kSingleSignature); }, kEndTimeout));
}

TEST_F(RosterTest, LaunchPrefersTheCopyBesideTheCaller)
{
	// A copy elsewhere that registered last, as an installed one does after
	// a build tree's ran, holds the hint.
	std::string elsewhere = test::MakeTemporaryFolder("elsewhere") + "/RosterSingleApp";
	std::string bytes = test::ReadFile(BinFolder() + "/RosterSingleApp");
	ASSERT_TRUE(test::WriteFile(elsewhere, bytes.data(), bytes.size()));
	// The copy has to be one that could really be launched. Without the execute permission it
	// would be passed over for that reason, and the test would say nothing about the preference.
	ASSERT_EQ(chmod(elsewhere.c_str(), 0755), 0);
	ASSERT_EQ(BPrivate::LaunchHints::Record(kSingleSignature, elsewhere.c_str()), B_OK);

	team_id team = -1;
	ASSERT_EQ(be_roster->Launch(kSingleSignature, static_cast<BMessage*>(NULL), &team), B_OK);
	Track(team);
	char executable[PATH_MAX] = {};
	// The link in /proc names the file the team was really started from, whatever the roster says
	// of it.
	ASSERT_GT(readlink(("/proc/" + std::to_string(team) + "/exe").c_str(), executable, sizeof(executable) - 1), 0);
	EXPECT_EQ(std::string(executable), BinFolder() + "/RosterSingleApp");
}

TEST_F(RosterTest, SecondSingleLaunchInstanceHandsOverAndExits)
{
	pid_t first = Start("RosterSingleApp");
	ASSERT_TRUE(WaitRegistered(first));

	// What the first instance is to log for each start of a second one: without arguments
	// "relaunch", with two files "argv a.txt b.txt". Its own team number follows, which shows that
	// it was the first instance that received them.
	struct {
		std::vector<std::string> arguments;
		std::string told;
	} cases[] = {
		{{}, "relaunch"},
		{{"a.txt", "b.txt"}, "argv a.txt b.txt"},
	};
	for (const auto& expected : cases) {
		SCOPED_TRACE(expected.told);
		int errorPipe = -1;
		pid_t second = Start("RosterSingleApp", expected.arguments, &errorPipe);
		int status = EndChild(second, 0);
		ASSERT_TRUE(WIFEXITED(status)) << "the second instance did not exit";
		EXPECT_EQ(WEXITSTATUS(status), 0);
		char text[512] = {};
		// One read is enough: the second instance has exited, so what it wrote is already in the
		// pipe. The buffer starts as zeros and is filled to one byte less than its size, so strstr
		// finds an end.
		ssize_t length = read(errorPipe, text, sizeof(text) - 1);
		close(errorPipe);
		EXPECT_GT(length, 0);
		EXPECT_NE(strstr(text, "already running"), nullptr) << text;
		EXPECT_TRUE(LogHas(expected.told + " " + std::to_string(first)));
		EXPECT_EQ(CountTeams(kSingleSignature), 1);
		EXPECT_EQ(be_roster->TeamFor(kSingleSignature), first);
	}
}

// Before, the registration was opened for reading before its type was
// checked, and a FIFO of that name held every new application for ever.
TEST_F(RosterTest, WhatIsNoRegistrationIsSkippedAndHoldsNobody)
{
	int folderFd;
	ASSERT_EQ(BPrivate::RuntimeFolder::Open(&folderFd), B_OK);
	close(folderFd);
	std::string folder = BPrivate::RuntimeFolder::Path();
	// Entries named like registrations, with team numbers above what Linux gives to processes.
	// Opening a FIFO for reading normally blocks until somebody opens it for writing.
	std::string fifo = folder + "/2000000000.app";
	std::string directory = folder + "/2000000001.app";
	std::string link = folder + "/2000000002.app";
	std::string target = folder + "/target";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
	ASSERT_TRUE(test::WriteFile(target, "not a registration", 18));
	ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

	int errorPipe = -1;
	pid_t single = Start("RosterSingleApp", {}, &errorPipe);
	ASSERT_TRUE(WaitRegistered(single));
	EXPECT_TRUE(be_roster->IsRunning(kSingleSignature));
	EXPECT_TRUE(BMessenger(kSingleSignature).IsValid());
	EXPECT_EQ(CountTeams(kSingleSignature), 1);

	// The helper is expected to name on its stderr each of the three entries it skipped, so that
	// they are not passed over in silence.
	std::string told = KillAndRead(single, errorPipe);
	EXPECT_NE(told.find("2000000000.app"), std::string::npos) << told;
	EXPECT_NE(told.find("2000000001.app"), std::string::npos) << told;
	EXPECT_NE(told.find("2000000002.app"), std::string::npos) << told;
	unlink(fifo.c_str());
	rmdir(directory.c_str());
	unlink(link.c_str());
	unlink(target.c_str());
}

// What call returns, or B_TIMED_OUT when it has not within the time-out
// (its thread is then left blocked to the end of the test program).
status_t StatusWithin(bigtime_t timeout, std::function<status_t()> call)
{
	// Shared with the thread, which may outlive this function after a time-out and still sets the
	// value then. A promise on the stack would be gone.
	auto done = std::make_shared<std::promise<status_t>>();
	std::future<status_t> status = done->get_future();
	// Detached, because joining a thread whose call never returns would block the test just as the
	// call does.
	std::thread([call, done] { done->set_value(call()); }).detach();
	if (status.wait_for(std::chrono::microseconds(timeout)) != std::future_status::ready)
		return B_TIMED_OUT;
	return status.get();
}

TEST_F(RosterTest, AHintsFileThatIsNoFileOfOursHoldsNobody)
{
	std::string path = BPrivate::LaunchHints::Path();
	std::string folder = path.substr(0, path.rfind('/'));
	std::error_code error;
	std::filesystem::create_directories(folder, error);
	ASSERT_FALSE(error) << folder;
	std::string planted = test::MakeTemporaryFolder("planted") + "/hints";
	// A proper hint for the right signature: if the link to this file were followed, Find would
	// succeed, and the test would notice.
	std::string hint = std::string(kSingleSignature) + "\t" + planted + "\n";
	ASSERT_TRUE(test::WriteFile(planted, hint.data(), hint.size()));
	// plant puts the entry at the hints' path and returns 0 when it worked, as mkfifo and symlink
	// do; type is what lstat must still report afterwards.
	struct Case {
		const char* name;
		std::function<int()> plant;
		mode_t type;
	};
	// Each would hold or mislead a careless reader in its own way: opening the FIFO can block,
	// /dev/zero never comes to an end, and the last link leads to a file with a believable hint.
	const Case cases[] = {
		{"a FIFO", [&] { return mkfifo(path.c_str(), 0600); }, S_IFIFO},
		{"a link to a device without end", [&] { return symlink("/dev/zero", path.c_str()); }, S_IFLNK},
		{"a link to another file", [&] { return symlink(planted.c_str(), path.c_str()); }, S_IFLNK},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		unlink(path.c_str());
		ASSERT_EQ(c.plant(), 0);

		// Registering records the hint: the application starts all the same.
		int errorPipe = -1;
		pid_t single = Start("RosterSingleApp", {}, &errorPipe);
		EXPECT_TRUE(WaitRegistered(single));
		std::string found;
		EXPECT_NE(StatusWithin(kEndTimeout, [&found] { return BPrivate::LaunchHints::Find(kSingleSignature, &found); }),
			B_OK);
		EXPECT_EQ(found, "");
		status_t recorded =
			StatusWithin(kEndTimeout, [] { return BPrivate::LaunchHints::Record(kSingleSignature, "/bin/true"); });
		EXPECT_NE(recorded, B_OK);
		// Record has to refuse by itself; a call that hangs is also not B_OK, so that is ruled out
		// separately.
		EXPECT_NE(recorded, B_TIMED_OUT);

		struct stat info;
		// lstat looks at the entry itself. With stat, a link would show the type of its target,
		// and a link would never compare equal to S_IFLNK.
		ASSERT_EQ(lstat(path.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & S_IFMT, c.type) << "the planted entry was replaced";
		std::string told = KillAndRead(single, errorPipe);
		EXPECT_NE(told.find("no launch hints file of ours"), std::string::npos) << told;
	}
	unlink(path.c_str());
	// Neither the helper's registration nor Record has written through the link.
	EXPECT_EQ(test::ReadFile(planted), hint);
}

} // namespace
