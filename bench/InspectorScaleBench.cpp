// The inspector against a large shelf: a stand-in for the desk bar whose
// shelf holds 1,000, 10,000 or 20,000 plain replicants, the inspector
// started with it as its stored target, on the offscreen display. Once its
// list has filled (or after kFillTimeout), for kMeasure: a scripting request
// to its window (the count of its replicant list) every 20 ms, its answer
// time at p95 and at most, the count it gives (it must stay the shelf's),
// and the inspector's CPU time over the span as a share of one core and per
// tick. Then the same with a shelf of 10 and a team that maps 20,000 or
// 60,000 small files executable, each an image in its library list; and a
// shelf of three whose second has a name of 60 MiB, with the inspector's
// most resident memory over the span.
// INSPECTOR_BENCH_BEFORE=PATH measures another build's Skevo by turns with
// this one, in the same run; the argument "names" measures the last alone.

#include <Message.h>
#include <Messenger.h>
#include <View.h>

#include "app/MessageTransport.h"
#include "interface/ShelfRequests.h"

#include "Figures.h"
#include "SystemSession.h"

#include <FindDirectory.h>
#include <Path.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kDeskbar = "application/x-vnd.Be-TSKB";
const char* const kSkevo = "application/x-vnd.tamo-Skevo";
constexpr int32 kTargetDeskbar = 19;
constexpr bigtime_t kStartTimeout = 20000000;
constexpr bigtime_t kFillTimeout = 40000000;
constexpr bigtime_t kMeasure = 10000000;
constexpr bigtime_t kAskPeriod = 20000;
constexpr bigtime_t kAskTimeout = 5000000;
constexpr double kTickSeconds = 0.5;
constexpr double kAnswerGoal = 100;
constexpr double kCpuGoal = 0.05;

struct Outcome {
	bool filled = false;
	double fillSeconds = 0;
	double p95 = 0;
	double most = 0;
	int32 fewest = 0;
	int32 most_items = 0;
	double cpuShare = 0;
	double cpuPerTick = 0;
	int unanswered = 0;
	long mostResident = 0;
};

std::string SkevoSettings()
{
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path, true);
	path.Append("Skevo");
	std::filesystem::create_directories(path.Path());
	path.Append("preferences");
	return path.Path();
}

void StoreTarget()
{
	BMessage stored;
	stored.AddInt32("TargetShelf", kTargetDeskbar);
	std::vector<char> bytes(size_t(stored.FlattenedSize()));
	stored.Flatten(bytes.data(), ssize_t(bytes.size()));
	std::ofstream file(SkevoSettings(), std::ios::binary | std::ios::trunc);
	file.write(bytes.data(), std::streamsize(bytes.size()));
}

// The stand-in's shelf with count plain views, created in batches.
bool FillShelf(const BMessenger& shelf, int32 count)
{
	constexpr int32 kBatch = 500;
	for (int32 first = 0; first < count; first += kBatch) {
		std::vector<BMessage> requests;
		for (int32 i = first; i < std::min(count, first + kBatch); i++) {
			BView view(BRect(0, 0, 9, 9), ("Replicant " + std::to_string(i)).c_str(), B_FOLLOW_NONE, B_WILL_DRAW);
			BMessage archive;
			view.Archive(&archive);
			BMessage create =
				BPrivate::create_replicant_request(archive, BPoint(float(i % 25) * 11, float(i / 25 % 15) * 11));
			requests.push_back(create);
		}
		std::vector<BMessage> replies;
		std::vector<status_t> statuses;
		BPrivate::send_requests(shelf, requests, &replies, &statuses, system_time() + kStartTimeout, 1 << 20);
		for (size_t i = 0; i < statuses.size(); i++) {
			if (statuses[i] != B_OK || replies[i].GetInt32("error", B_ERROR) != B_OK)
				return false;
		}
	}
	return true;
}

// The count of the inspector's replicant list, -1 when it did not answer.
int32 CountItems(const BMessenger& window, double* milliseconds, const char* list)
{
	BMessage count(B_COUNT_PROPERTIES);
	count.AddSpecifier("Item");
	count.AddSpecifier("View", list);
	BMessage reply;
	bigtime_t start = system_time();
	status_t status = window.SendMessage(&count, &reply, kAskTimeout, kAskTimeout);
	*milliseconds = double(system_time() - start) / 1000.0;
	return status == B_OK ? reply.GetInt32("result", -1) : -1;
}

constexpr uint32 MSG_MAP_FILES = 'mapf';

// With images > 0 the library list is watched, and filled once it holds at
// least that many.
constexpr size_t kHugeName = 60 * 1024 * 1024;

// A shelf of "First", a name of 60 MiB and "Last".
bool FillWithHugeName(const BMessenger& shelf)
{
	std::string huge(kHugeName, 'h');
	for (const char* name : {"First", huge.c_str(), "Last"}) {
		BView view(BRect(0, 0, 9, 9), name, B_FOLLOW_NONE, B_WILL_DRAW);
		BMessage archive;
		view.Archive(&archive);
		BMessage create = BPrivate::create_replicant_request(archive, BPoint(2, 2));
		BMessage reply;
		if (shelf.SendMessage(&create, &reply, kStartTimeout, kStartTimeout) != B_OK ||
			reply.GetInt32("error", B_ERROR) != B_OK)
			return false;
	}
	return true;
}

bool Measure(bench::SystemSession& session, const std::string& skevo, int32 replicants, int32 images, Outcome* outcome,
	bool hugeName = false)
{
	const char* list = images > 0 ? "LibraryList" : "ReplicantList";
	auto full = [&](int32 items) { return images > 0 ? items >= images : items >= (hugeName ? 2 : replicants); };
	pid_t standIn = session.Start("ShelfStandIn", {kDeskbar, "Deskbar", "Status"});
	BMessenger shelf;
	if (standIn <= 0 ||
		!bench::wait_until(
			[&] {
				shelf = bench::shelf_messenger(kDeskbar, "Status");
				return shelf.IsValid();
			},
			kStartTimeout, 20000))
		return false;
	if (hugeName ? !FillWithHugeName(shelf) : !FillShelf(shelf, replicants))
		return false;
	if (images > 0) {
		std::string folder = std::string(getenv("HOME")) + "/images";
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder);
		BMessage map(MSG_MAP_FILES);
		map.AddString("folder", folder.c_str());
		map.AddInt32("count", images);
		BMessage reply;
		if (BMessenger(kDeskbar).SendMessage(&map, &reply, 10 * kStartTimeout, 10 * kStartTimeout) != B_OK ||
			reply.GetInt32("result", 0) != images)
			return false;
	}
	StoreTarget();

	pid_t inspector = session.Start(skevo);
	BMessenger window;
	if (inspector <= 0 ||
		!bench::wait_until(
			[&] {
				window = bench::window_messenger(kSkevo);
				return window.IsValid();
			},
			kStartTimeout, 20000))
		return false;
	bigtime_t start = system_time();
	double ignored;
	outcome->filled = bench::wait_until([&] { return full(CountItems(window, &ignored, list)); }, kFillTimeout, 100000);
	outcome->fillSeconds = double(system_time() - start) / 1e6;

	double cpuBefore = 0;
	double cpuAfter = 0;
	long resident;
	bench::process_usage(inspector, &cpuBefore, &resident);
	std::vector<double> times;
	outcome->fewest = INT32_MAX;
	outcome->most_items = -1;
	bigtime_t began = system_time();
	while (system_time() - began < kMeasure) {
		double milliseconds;
		int32 items = CountItems(window, &milliseconds, list);
		times.push_back(milliseconds);
		double cpu;
		if (bench::process_usage(inspector, &cpu, &resident))
			outcome->mostResident = std::max(outcome->mostResident, resident);
		if (items < 0)
			outcome->unanswered++;
		else {
			outcome->fewest = std::min(outcome->fewest, items);
			outcome->most_items = std::max(outcome->most_items, items);
		}
		snooze(kAskPeriod);
	}
	double seconds = double(system_time() - began) / 1e6;
	bench::process_usage(inspector, &cpuAfter, &resident);
	std::sort(times.begin(), times.end());
	outcome->p95 = times.empty() ? 0 : times[std::min(times.size() - 1, size_t(double(times.size()) * 0.95))];
	outcome->most = times.empty() ? 0 : times.back();
	outcome->cpuShare = (cpuAfter - cpuBefore) / seconds;
	outcome->cpuPerTick = (cpuAfter - cpuBefore) / (seconds / kTickSeconds) * 1000;

	session.EndAll();
	return true;
}

std::string Describe(const Outcome& outcome, int32 items)
{
	char text[400];
	snprintf(text, sizeof(text),
		"list %s (%d..%d of %d, %.1f s to fill), answers p95 %.1f ms (most %.1f, %d unanswered), "
		"%.1f %% of a core (%.1f ms per tick)",
		outcome.filled ? "filled" : "never settled", int(outcome.fewest), int(outcome.most_items), int(items),
		outcome.fillSeconds, outcome.p95, outcome.most, outcome.unanswered, outcome.cpuShare * 100, outcome.cpuPerTick);
	return text;
}

} // namespace

int main(int argc, char** argv)
{
	bool namesOnly = argc > 1 && strcmp(argv[1], "names") == 0;
	bench::SystemSession session;
	setenv("REPLICANTS_DISPLAY", "offscreen", 1);
	if (!session.IsReady())
		return 1;
	const char* before = getenv("INSPECTOR_BENCH_BEFORE");
	const struct {
		int32 replicants;
		int32 images;
	} cases[] = {{1000, 0}, {10000, 0}, {20000, 0}, {10, 20000}, {10, 60000}};
	for (const auto& scale : cases) {
		if (namesOnly)
			break;
		Outcome after;
		if (!Measure(session, "Skevo", scale.replicants, scale.images, &after)) {
			fprintf(stderr, "the inspector or the shelf did not come up for %d replicants, %d images\n",
				int(scale.replicants), int(scale.images));
			return 1;
		}
		int32 items = scale.images > 0 ? scale.images : scale.replicants;
		bool large = items >= 10000;
		bool whole = scale.images > 0 ? after.fewest >= items : after.fewest == items && after.most_items == items;
		bool met = after.filled && whole && after.unanswered == 0 &&
			(!large || (after.p95 <= kAnswerGoal && after.cpuShare < kCpuGoal));
		std::string line = Describe(after, items);
		if (before != NULL) {
			Outcome earlier;
			if (Measure(session, before, scale.replicants, scale.images, &earlier))
				line += "; before: " + Describe(earlier, items);
		}
		std::string name = scale.images > 0 ? "inspector at " + std::to_string(scale.images) + " images"
											: "inspector at " + std::to_string(scale.replicants) + " replicants";
		bench::record_figure(name, "%s (goal: the list holds all%s: %s)", line.c_str(),
			large ? ", answers within 100 ms at p95, under 5 % of a core" : "", bench::verdict(met));
	}

	Outcome after;
	if (!Measure(session, "Skevo", 3, 0, &after, true))
		return 1;
	std::string line = Describe(after, 2) + ", at most " + std::to_string(after.mostResident / 1024 / 1024) + " MB";
	if (before != NULL) {
		Outcome earlier;
		if (Measure(session, before, 3, 0, &earlier, true))
			line += "; before: " + Describe(earlier, 2) + ", at most " +
				std::to_string(earlier.mostResident / 1024 / 1024) + " MB";
	}
	bench::record_figure("inspector with a name of 60 MiB", "%s (goal: the other two listed, memory bounded: %s)",
		line.c_str(), bench::verdict(after.filled && after.fewest == 2 && after.mostResident < 100 * 1024 * 1024));
	return 0;
}
