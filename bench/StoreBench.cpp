// A shelf keeping its store current in a real file: the time from a
// replicant's creation to the store holding it whole on disk (for a shelf of
// 1 and of 1,000 replicants), and what keeping the store of 1,000 replicants
// current costs per change: the CPU time of the write and the bytes written.

#include <File.h>
#include <Message.h>
#include <OS.h>
#include <Shelf.h>
#include <View.h>
#include <Window.h>

#include "interface/WindowPrivate.h"

#include "Figures.h"
#include "SystemSession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kChanges = 20;
constexpr int kCostedChanges = 8;
// Within a second of a change, the goal.
constexpr bigtime_t kGoal = 1000000;
// A store not written by then counts as written then: the goal is not met,
// and the benchmark still ends.
constexpr bigtime_t kWriteTimeout = 10 * kGoal;

BMessage archive_of(const std::string& name)
{
	BView view(BRect(0, 0, 19, 9), name.c_str(), B_FOLLOW_NONE, 0);
	BMessage archive;
	view.Archive(&archive);
	return archive;
}

// The number of replicants the file holds whole; -1 when it holds no store.
int32 stored_count(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	BMessage store;
	if (store.Unflatten(bytes.data(), ssize_t(bytes.size())) != B_OK)
		return -1;
	type_code type;
	int32 count = 0;
	return store.GetInfo("be:replicant", &type, &count) == B_OK ? count : 0;
}

bigtime_t process_cpu()
{
	timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// What this process has written, in bytes.
long long written_bytes()
{
	std::ifstream io("/proc/self/io");
	std::string key;
	long long value;
	while (io >> key >> value) {
		if (key == "wchar:")
			return value;
	}
	return 0;
}

struct Figures {
	bigtime_t median = 0;
	bigtime_t worst = 0;
	bigtime_t cpu = 0;
	long long bytes = 0;
};

// Replicants added one at a time to a shelf that starts with count: each
// timed until the file holds it, then others costed.
Figures measure(const std::string& folder, int32 count)
{
	std::string path = folder + "/store-" + std::to_string(count);
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	BWindow* window = new BWindow(BRect(0, 0, 399, 299), "Store bench", B_TITLED_WINDOW, 0);
	BView* view = new BView(window->Bounds(), "ContainerView", B_FOLLOW_ALL, B_WILL_DRAW);
	window->AddChild(view);
	window->Show();
	window->Lock();
	BShelf* shelf = new BShelf(&file, view);
	file.Seek(0, SEEK_SET);
	for (int32 i = 0; i < count; i++) {
		BMessage archive = archive_of("Replicant " + std::to_string(i));
		shelf->AddReplicant(&archive, BPoint(float(i % 20) * 20, float(i / 20) * 10));
	}
	window->Unlock();
	bench::wait_until([&] { return count == 0 || stored_count(path) == count; }, kWriteTimeout, 10000);

	auto add = [&](const std::string& name) {
		window->Lock();
		BMessage archive = archive_of(name);
		shelf->AddReplicant(&archive, BPoint(0, 0));
		window->Unlock();
	};
	std::vector<bigtime_t> times;
	for (int i = 0; i < kChanges; i++) {
		bigtime_t start = system_time();
		add("Timed " + std::to_string(i));
		bench::wait_until([&] { return stored_count(path) == count + i + 1; }, kWriteTimeout);
		times.push_back(system_time() - start);
	}
	std::sort(times.begin(), times.end());
	Figures figures;
	figures.median = times[times.size() / 2];
	figures.worst = times.back();

	// Unwatched: the process does nothing else while the store is written.
	bigtime_t cpu = process_cpu();
	long long bytes = written_bytes();
	// Each change is one write: the next comes after it is done.
	for (int i = 0; i < kCostedChanges; i++) {
		add("Costed " + std::to_string(i));
		snooze(kGoal + 200000);
	}
	figures.cpu = (process_cpu() - cpu) / kCostedChanges;
	figures.bytes = (written_bytes() - bytes) / kCostedChanges;

	window->Lock();
	delete shelf;
	window->Quit();
	return figures;
}

} // namespace

int main()
{
	BPrivate::SetDisplayBackend("offscreen");
	char pattern[] = "/tmp/store-bench.XXXXXX";
	if (mkdtemp(pattern) == NULL) {
		perror("mkdtemp");
		return 1;
	}
	std::string folder = pattern;
	for (int32 count : {0, 1000}) {
		Figures figures = measure(folder, count);
		std::string shelf = count == 0 ? "store current, a new shelf" : "store current, shelf of 1,000";
		bench::record_figure(shelf + ": creation to store on disk",
			"median %.0f ms, worst %.0f ms over %d changes (goal: within 1 s, %s; before: only at the quit)",
			figures.median / 1000.0, figures.worst / 1000.0, kChanges, bench::verdict(figures.worst <= kGoal));
		if (count > 0) {
			bench::record_figure(shelf + ": cost per change", "%.1f ms CPU, %.2f MB written", figures.cpu / 1000.0,
				double(figures.bytes) / 1e6);
		}
	}
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
	return 0;
}
