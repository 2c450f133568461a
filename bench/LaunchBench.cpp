// Launches a small application by its signature a thousand times and kills
// each one with SIGKILL, measuring how long the roster takes to tell a
// watcher that it quit (kill to B_SOME_APP_QUIT in the watcher's looper),
// and how long Launch takes until the application has registered. The
// helper application (RosterMultiApp) must be built in the bin folder.
//
// It runs in a private runtime and cache folder of its own.

#include <AppDefs.h>
#include <Errors.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char kSignature[] = "application/x-vnd.test-roster-multi";
const int kLaunches = 1000;
const auto kNoticeTimeout = std::chrono::seconds(5);

class QuitWatcher : public BLooper {
public:
	QuitWatcher() : BLooper("quit watcher") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_SOME_APP_QUIT) {
			BLooper::MessageReceived(message);
			return;
		}
		int32 team = -1;
		message->FindInt32("be:team", &team);
		std::lock_guard<std::mutex> guard(fLock);
		fTeam = team;
		fWhen = system_time();
		fChanged.notify_all();
	}

	// When the quit notice of the team came; -1 when it did not in time.
	bigtime_t WaitForQuit(team_id team)
	{
		std::unique_lock<std::mutex> guard(fLock);
		if (!fChanged.wait_for(guard, kNoticeTimeout, [&] { return fTeam == team; }))
			return -1;
		return fWhen;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	team_id fTeam = -1;
	bigtime_t fWhen = 0;
};

bigtime_t percentile(std::vector<bigtime_t> values, double fraction)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
	return values[index];
}

void BM_LaunchAndKill(benchmark::State& state)
{
	QuitWatcher* watcher = new QuitWatcher();
	watcher->Run();
	BMessenger target(watcher);
	if (be_roster->StartWatching(target, B_REQUEST_QUIT) != B_OK) {
		state.SkipWithError("cannot watch the roster");
		return;
	}

	std::vector<bigtime_t> noticeLatencies;
	std::vector<bigtime_t> launchTimes;
	for (auto _ : state) {
		team_id team = -1;
		bigtime_t start = system_time();
		status_t status = be_roster->Launch(kSignature, static_cast<BMessage*>(NULL), &team);
		bigtime_t launched = system_time();
		if (status != B_OK || team <= 0) {
			state.SkipWithError("Launch failed: is RosterMultiApp built beside this program?");
			break;
		}
		kill(team, SIGKILL);
		bigtime_t killed = system_time();
		bigtime_t noticed = watcher->WaitForQuit(team);
		if (noticed < 0) {
			state.SkipWithError("no quit notice within the time-out");
			break;
		}
		launchTimes.push_back(launched - start);
		noticeLatencies.push_back(noticed - killed);
	}

	be_roster->StopWatching(target);
	watcher->Lock();
	watcher->Quit();

	if (noticeLatencies.empty())
		return;
	state.counters["quit_notice_median_us"] = static_cast<double>(percentile(noticeLatencies, 0.5));
	state.counters["quit_notice_worst_us"] =
		static_cast<double>(*std::max_element(noticeLatencies.begin(), noticeLatencies.end()));
	state.counters["launch_median_us"] = static_cast<double>(percentile(launchTimes, 0.5));
	printf("%zu launches and kills: quit notice after kill: median %lld us, 99%% %lld us, worst %lld us; "
		   "Launch until registered: median %lld us, worst %lld us\n",
		noticeLatencies.size(), static_cast<long long>(percentile(noticeLatencies, 0.5)),
		static_cast<long long>(percentile(noticeLatencies, 0.99)),
		static_cast<long long>(*std::max_element(noticeLatencies.begin(), noticeLatencies.end())),
		static_cast<long long>(percentile(launchTimes, 0.5)),
		static_cast<long long>(*std::max_element(launchTimes.begin(), launchTimes.end())));
}

BENCHMARK(BM_LaunchAndKill)->Iterations(kLaunches)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	char pattern[] = "/tmp/launch-bench.XXXXXX";
	if (mkdtemp(pattern) == NULL) {
		perror("mkdtemp");
		return 1;
	}
	std::string root = pattern;
	std::filesystem::create_directories(root + "/run");
	std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
	setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
	setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);

	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();

	std::error_code ignored;
	std::filesystem::remove_all(root, ignored);
	return 0;
}
