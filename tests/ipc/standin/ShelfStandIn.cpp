// Stands in for a program whose shelf the inspector scripts, in the ways a
// real one can fail: "ShelfStandIn SIGNATURE WINDOW VIEW" registers under the
// signature at run time (it carries no resources) with one window of that
// name whose view of that name carries a shelf kept in memory. Messages to
// the application switch its faults on and off, each with a bool "on":
// MSG_FAIL_NAMES makes the shelf refuse every "Name" request,
// MSG_ANSWER_GARBAGE makes it answer every request with fields of the wrong
// types; MSG_SLOW_APPLICATION, with an int64 "delay", makes the application
// answer each scripting request that much later (its shelf stays prompt);
// MSG_CHURN_LIBRARIES, with a string "folder" and an int32 "count", loads
// and unloads copies of that folder's "source.so" in that many slots at
// random, all the time, from a thread of its own; MSG_MAP_FILES, with a
// string "folder" and an int32 "count", maps that many new small files of
// that folder executable, as libraries are, and answers once they are.
// It prints "ready" once it counts as running and quits on
// B_QUIT_REQUESTED or after two minutes.

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Shelf.h>
#include <View.h>
#include <Window.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum {
	MSG_FAIL_NAMES = 'fnam',
	MSG_ANSWER_GARBAGE = 'garb',
	MSG_SLOW_APPLICATION = 'slow',
	MSG_CHURN_LIBRARIES = 'chrn',
	MSG_MAP_FILES = 'mapf'
};
constexpr bigtime_t kLifetime = 120000000;

std::atomic<bool> sFailNames{false};
std::atomic<bool> sAnswerGarbage{false};
std::atomic<bigtime_t> sApplicationDelay{0};

// "Name" of "Replicant" ...: the request's specifier below the current one.
bool AsksForName(const BMessage* message)
{
	BMessage below(*message);
	int32 index;
	BMessage specifier;
	int32 form;
	const char* property = NULL;
	return below.PopSpecifier() == B_OK && below.GetCurrentSpecifier(&index, &specifier, &form, &property) == B_OK &&
		property != NULL && strcmp(property, "Name") == 0;
}

// Libraries come and go: about half of the slots hold one at any time, and
// each load is a new file, copied from the folder's "source.so", removed
// again once unloaded.
// Each file a page, mapped readable and executable; they stay mapped.
int32 MapFiles(const std::string& folder, int32 count)
{
	std::vector<char> page(4096, 0);
	int32 mapped = 0;
	for (int32 i = 0; i < count; i++) {
		std::string path = folder + "/" + std::to_string(i) + ".image";
		int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		if (fd < 0)
			continue;
		if (write(fd, page.data(), page.size()) == ssize_t(page.size()) &&
			mmap(NULL, page.size(), PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0) != MAP_FAILED)
			mapped++;
		close(fd);
	}
	return mapped;
}

void ChurnLibraries(std::string folder, int32 count)
{
	std::vector<void*> handles(static_cast<size_t>(count), nullptr);
	std::vector<std::string> paths(static_cast<size_t>(count));
	std::minstd_rand random(1);
	for (uint64 generation = 0;; generation++) {
		size_t i = random() % handles.size();
		if (handles[i] != nullptr) {
			dlclose(handles[i]);
			handles[i] = nullptr;
			std::filesystem::remove(paths[i]);
			continue;
		}
		paths[i] = folder + "/" + std::to_string(generation) + ".so";
		std::error_code error;
		std::filesystem::copy_file(folder + "/source.so", paths[i], error);
		if (!error)
			handles[i] = dlopen(paths[i].c_str(), RTLD_NOW | RTLD_LOCAL);
	}
}

class StandInShelf : public BShelf {
public:
	StandInShelf(BView* view) : BShelf(view, true, NULL) {}

	void MessageReceived(BMessage* message) override
	{
		int32 index;
		BMessage specifier;
		int32 form;
		const char* property = NULL;
		bool scripting = message->GetCurrentSpecifier(&index, &specifier, &form, &property) == B_OK;
		if (scripting && sAnswerGarbage) {
			BMessage reply(B_REPLY);
			reply.AddString("result", "garbage");
			reply.AddString("error", "garbage");
			reply.AddFloat("id", 1.5f);
			message->SendReply(&reply);
			return;
		}
		if (scripting && sFailNames && AsksForName(message)) {
			BMessage reply(B_REPLY);
			reply.AddInt32("error", B_ERROR);
			message->SendReply(&reply);
			return;
		}
		BShelf::MessageReceived(message);
	}
};

class StandIn : public BApplication {
public:
	StandIn(const char* signature) : BApplication(signature), fTimeLimit(NULL) {}
	~StandIn() override { delete fTimeLimit; }

	void ReadyToRun() override
	{
		BMessage quit(B_QUIT_REQUESTED);
		fTimeLimit = new BMessageRunner(be_app_messenger, &quit, kLifetime, 1);
		printf("ready\n");
		fflush(stdout);
	}

	BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property) override
	{
		if (sApplicationDelay > 0)
			snooze(sApplicationDelay);
		return BApplication::ResolveSpecifier(message, index, specifier, what, property);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == MSG_SLOW_APPLICATION)
			sApplicationDelay = message->GetInt64("delay", 0);
		else if (message->what == MSG_CHURN_LIBRARIES)
			std::thread(ChurnLibraries, std::string(message->GetString("folder", ".")), message->GetInt32("count", 1))
				.detach();
		else if (message->what == MSG_MAP_FILES) {
			BMessage reply(B_REPLY);
			reply.AddInt32("result", MapFiles(message->GetString("folder", "."), message->GetInt32("count", 0)));
			message->SendReply(&reply);
		} else if (message->what == MSG_FAIL_NAMES)
			sFailNames = message->GetBool("on", false);
		else if (message->what == MSG_ANSWER_GARBAGE)
			sAnswerGarbage = message->GetBool("on", false);
		else
			BApplication::MessageReceived(message);
	}

private:
	BMessageRunner* fTimeLimit;
};

class ShelfWindow : public BWindow {
public:
	ShelfWindow(const char* name, const char* viewName)
		: BWindow(BRect(100, 100, 399, 299), name, B_TITLED_WINDOW, B_QUIT_ON_WINDOW_CLOSE), fShelf(NULL)
	{
		BView* view = new BView(Bounds(), viewName, B_FOLLOW_ALL, B_WILL_DRAW);
		AddChild(view);
		fShelf = new StandInShelf(view);
	}

	// The shelf goes before its view.
	bool QuitRequested() override
	{
		delete fShelf;
		fShelf = NULL;
		return true;
	}

private:
	StandInShelf* fShelf;
};

} // namespace

int main(int argc, char** argv)
{
	if (argc != 4) {
		fprintf(stderr, "usage: ShelfStandIn SIGNATURE WINDOW VIEW\n");
		return 2;
	}
	StandIn application(argv[1]);
	(new ShelfWindow(argv[2], argv[3]))->Show();
	application.Run();
	return 0;
}
