// Images of other teams: their listing read from their mappings, and the
// unload of an add-on that another team loaded, which that team decides.

#include <image.h>

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "TestEnvironment.h"
#include "app/AddOnRequests.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr bigtime_t kStartTimeout = 10000000;
constexpr bigtime_t kRequestTimeout = 5000000;
constexpr uint32 MSG_DROP_GADGET = 'drop';
constexpr uint32 MSG_BE_BUSY = 'busy';
constexpr uid_t kNobody = 65534;

std::string BinFolder()
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return ".";
	path[length] = '\0';
	std::string exe = path;
	return exe.substr(0, exe.rfind('/'));
}

std::vector<image_info> Listing(team_id team, status_t* status = NULL)
{
	std::vector<image_info> images;
	int32 cookie = 0;
	image_info info;
	status_t result;
	while ((result = get_next_image_info(team, &cookie, &info)) == B_OK)
		images.push_back(info);
	if (status != NULL)
		*status = images.empty() ? result : B_OK;
	return images;
}

const image_info* FindByName(const std::vector<image_info>& images, const std::string& fragment)
{
	for (const image_info& info : images) {
		if (std::string(info.name).find(fragment) != std::string::npos)
			return &info;
	}
	return NULL;
}

// The files a team maps with execute permission, each with its lowest
// mapped address, read here independently of the image kit.
std::map<std::string, uintptr_t> ExecutableFiles(pid_t pid)
{
	std::map<std::string, uintptr_t> lowest;
	std::set<std::string> executable;
	std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
	std::string line;
	while (std::getline(maps, line)) {
		std::istringstream fields(line);
		std::string range, permissions, offset, device, path;
		unsigned long long node = 0;
		fields >> range >> permissions >> offset >> device >> node;
		std::getline(fields >> std::ws, path);
		if (node == 0 || path.empty() || path[0] != '/')
			continue;
		uintptr_t start = std::stoull(range.substr(0, range.find('-')), NULL, 16);
		if (lowest.count(path) == 0 || start < lowest[path])
			lowest[path] = start;
		if (permissions.find('x') != std::string::npos)
			executable.insert(path);
	}
	std::map<std::string, uintptr_t> result;
	for (const std::string& path : executable)
		result[path] = lowest[path];
	return result;
}

// Whether the team has mapped its libraries and sleeps in the kernel.
bool WaitUntilAsleep(pid_t pid, bigtime_t timeout)
{
	return test::WaitFor(
		[pid] {
			std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
			std::string stat;
			std::getline(file, stat);
			size_t close = stat.rfind(')');
			bool sleeping = close != std::string::npos && stat.compare(close + 1, 3, " S ") == 0;
			bool loaded = false;
			for (const auto& [path, start] : ExecutableFiles(pid))
				loaded = loaded || path.find("/libc.so") != std::string::npos;
			return sleeping && loaded;
		},
		timeout, 5000);
}

// A process of this test; killed and reaped when the test ends, however it
// ends.
class Child {
public:
	Child() : fPid(-1), fOutput(-1) {}
	~Child()
	{
		Kill();
		if (fOutput >= 0)
			close(fOutput);
	}

	bool Spawn(const std::vector<std::string>& arguments, bool captureOutput)
	{
		std::vector<char*> argv;
		for (const std::string& argument : arguments)
			argv.push_back(const_cast<char*>(argument.c_str()));
		argv.push_back(NULL);
		int pipeFds[2] = {-1, -1};
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		if (captureOutput) {
			if (pipe2(pipeFds, O_CLOEXEC) != 0)
				return false;
			posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
		}
		int error = posix_spawnp(&fPid, argv[0], &actions, NULL, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		if (captureOutput) {
			close(pipeFds[1]);
			fOutput = pipeFds[0];
		}
		if (error != 0)
			fPid = -1;
		return error == 0;
	}

	// A child that runs as another user.
	bool SpawnAs(uid_t user, const char* program, const char* argument)
	{
		fPid = fork();
		if (fPid == 0) {
			if (setgid(user) == 0 && setuid(user) == 0)
				execlp(program, program, argument, (char*)NULL);
			_exit(127);
		}
		return fPid > 0;
	}

	// Waits for a line that is wanted; every line before it goes to *output.
	bool WaitForLine(const std::string& wanted, bigtime_t timeout, std::string* output = NULL)
	{
		bigtime_t deadline = system_time() + timeout;
		std::string& text = output != NULL ? *output : fText;
		while (text.find(wanted + "\n") == std::string::npos) {
			bigtime_t left = deadline - system_time();
			if (left <= 0)
				return false;
			pollfd pollFd = {fOutput, POLLIN, 0};
			if (poll(&pollFd, 1, int(left / 1000) + 1) <= 0)
				return false;
			char buffer[256];
			ssize_t got = read(fOutput, buffer, sizeof(buffer));
			if (got <= 0)
				return false;
			text.append(buffer, size_t(got));
		}
		return true;
	}

	bool WaitForExit(bigtime_t timeout)
	{
		if (fPid <= 0)
			return true;
		if (!test::WaitFor([this] { return waitpid(fPid, NULL, WNOHANG) == fPid; }, timeout))
			return false;
		fPid = -1;
		return true;
	}

	void Kill()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGKILL);
		waitpid(fPid, NULL, 0);
		fPid = -1;
	}

	pid_t Pid() const { return fPid; }

private:
	pid_t fPid;
	int fOutput;
	std::string fText;
};

// The host's application messenger, from the line it prints, so a request
// can reach it without the roster.
bool HostMessenger(const std::string& output, BMessenger* messenger)
{
	const std::string prefix = "messenger ";
	size_t start = output.find(prefix);
	if (start == std::string::npos)
		return false;
	start += prefix.size();
	std::string flat;
	for (size_t i = start; i + 1 < output.size() && output[i] != '\n'; i += 2)
		flat.push_back(char(std::stoi(output.substr(i, 2), NULL, 16)));
	BMessage address;
	return address.Unflatten(flat.data(), ssize_t(flat.size())) == B_OK &&
		address.FindMessenger("application", messenger) == B_OK;
}

} // namespace

TEST(ImageTeamsTest, AnotherTeamIsListedFromItsMappings)
{
	Child sleeper;
	ASSERT_TRUE(sleeper.Spawn({"sleep", "5"}, false));
	team_id team = sleeper.Pid();
	// The spawn returns as the exec starts; compare once the loader is done
	// and the program sleeps.
	ASSERT_TRUE(WaitUntilAsleep(team, kStartTimeout));

	std::vector<image_info> images = Listing(team);
	ASSERT_FALSE(images.empty());
	char exe[PATH_MAX];
	ssize_t length = readlink(("/proc/" + std::to_string(team) + "/exe").c_str(), exe, sizeof(exe) - 1);
	ASSERT_GT(length, 0);
	exe[length] = '\0';
	EXPECT_STREQ(images[0].name, exe);
	EXPECT_EQ(images[0].type, B_APP_IMAGE);
	ASSERT_NE(FindByName(images, "/libc.so"), nullptr);

	// Exactly the executable files of its mappings, each once, each at the
	// lowest address the team maps it.
	std::map<std::string, uintptr_t> expected = ExecutableFiles(team);
	ASSERT_EQ(images.size(), expected.size());
	for (size_t i = 0; i < images.size(); i++) {
		SCOPED_TRACE(images[i].name);
		ASSERT_EQ(expected.count(images[i].name), 1u);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(images[i].text), expected[images[i].name]);
		if (i > 0) {
			EXPECT_EQ(images[i].type, B_LIBRARY_IMAGE) << "another team's add-ons are not known";
		}
	}

	std::vector<image_info> again = Listing(team);
	ASSERT_EQ(again.size(), images.size());
	for (size_t i = 0; i < images.size(); i++)
		EXPECT_EQ(again[i].id, images[i].id);
	image_info info;
	ASSERT_EQ(get_image_info(images[0].id, &info), B_OK);
	EXPECT_STREQ(info.name, exe);
	// Ids are per team: this team's libc is another image.
	EXPECT_NE(FindByName(Listing(B_CURRENT_TEAM), "/libc.so")->id, FindByName(images, "/libc.so")->id);

	sleeper.Kill();
	EXPECT_EQ(get_image_info(images[0].id, &info), B_BAD_IMAGE_ID);
	int32 cookie = 0;
	EXPECT_EQ(get_next_image_info(team, &cookie, &info), B_BAD_TEAM_ID);
	EXPECT_EQ(unload_add_on(images[1].id), B_BAD_IMAGE_ID);
}

TEST(ImageTeamsTest, TeamOfAnotherUserIsRefused)
{
	if (getuid() != 0)
		GTEST_SKIP() << "needs root to start a process of another user";
	Child other;
	ASSERT_TRUE(other.SpawnAs(kNobody, "sleep", "5"));
	// Until it has dropped to the other user it is still ours.
	status_t status = B_OK;
	test::WaitFor(
		[&] {
			Listing(other.Pid(), &status);
			return status == B_BAD_TEAM_ID;
		},
		kStartTimeout);
	EXPECT_EQ(status, B_BAD_TEAM_ID);
}

TEST(ImageTeamsTest, AnotherTeamAnswersUnloadRequests)
{
	Child host;
	ASSERT_TRUE(host.Spawn({BinFolder() + "/ImageAddOnHost", BinFolder() + "/ImageTestAddOn.so"}, true));
	std::string output;
	ASSERT_TRUE(host.WaitForLine("ready", kStartTimeout, &output));
	BMessenger application;
	ASSERT_TRUE(HostMessenger(output, &application));
	ASSERT_EQ(application.Team(), host.Pid());

	std::vector<image_info> images = Listing(host.Pid());
	const image_info* addOn = FindByName(images, "/ImageTestAddOn.so");
	ASSERT_NE(addOn, nullptr);
	EXPECT_EQ(BPrivate::send_unload_add_on_request(application, *addOn, kRequestTimeout), B_BUSY);
	EXPECT_EQ(BPrivate::send_unload_add_on_request(application, images[0], kRequestTimeout), B_NOT_ALLOWED);
	BMessage drop(MSG_DROP_GADGET);
	BMessage reply;
	ASSERT_EQ(application.SendMessage(&drop, &reply, kRequestTimeout, kRequestTimeout), B_OK);
	EXPECT_EQ(BPrivate::send_unload_add_on_request(application, *addOn, kRequestTimeout), B_OK);
	image_info info;
	EXPECT_EQ(get_image_info(addOn->id, &info), B_BAD_IMAGE_ID);
	EXPECT_EQ(BPrivate::send_unload_add_on_request(application, *addOn, kRequestTimeout), B_BAD_IMAGE_ID);

	// A team that is gone answers nothing, and the wait ends.
	host.Kill();
	EXPECT_NE(BPrivate::send_unload_add_on_request(application, *addOn, kRequestTimeout), B_OK);
}

TEST(ImageTeamsTest, AnotherTeamUnloadsItsAddOnOnlyWhenIdle)
{
	std::string addOn = BinFolder() + "/ImageTestAddOn.so";
	Child host;
	ASSERT_TRUE(host.Spawn({BinFolder() + "/ImageAddOnHost", addOn}, true));
	ASSERT_TRUE(host.WaitForLine("ready", kStartTimeout));
	team_id team = host.Pid();

	std::vector<image_info> images = Listing(team);
	const image_info* listed = FindByName(images, "/ImageTestAddOn.so");
	ASSERT_NE(listed, nullptr);
	image_id image = listed->id;
	status_t status;
	BMessenger application(NULL, team, &status);
	ASSERT_EQ(status, B_OK) << "the roster finds the host's application by its team";

	// Its object lives; its executable and libraries were never add-ons.
	EXPECT_EQ(unload_add_on(image), B_BUSY);
	EXPECT_EQ(unload_add_on(images[0].id), B_NOT_ALLOWED);
	EXPECT_EQ(unload_add_on(FindByName(images, "/libc.so")->id), B_NOT_ALLOWED);
	image_info info;
	EXPECT_EQ(get_image_info(image, &info), B_OK);

	BMessage drop(MSG_DROP_GADGET);
	BMessage reply;
	ASSERT_EQ(application.SendMessage(&drop, &reply, kRequestTimeout, kRequestTimeout), B_OK);
	EXPECT_EQ(unload_add_on(image), B_OK);
	EXPECT_EQ(get_image_info(image, &info), B_BAD_IMAGE_ID);
	EXPECT_EQ(FindByName(Listing(team), "/ImageTestAddOn.so"), nullptr);
	EXPECT_EQ(unload_add_on(image), B_BAD_IMAGE_ID);

	application.SendMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(host.WaitForExit(kStartTimeout));
}

namespace {

// A team too busy to answer an unload is told so within the bound, which the
// caller may choose; the plain call waits a second at most.
TEST(ImageTeamsTest, ABusyTeamAnswersNoUnloadInTime)
{
	Child host;
	ASSERT_TRUE(host.Spawn({BinFolder() + "/ImageAddOnHost", BinFolder() + "/ImageTestAddOn.so"}, true));
	ASSERT_TRUE(host.WaitForLine("ready", kStartTimeout));
	std::vector<image_info> images = Listing(host.Pid());
	const image_info* listed = FindByName(images, "/ImageTestAddOn.so");
	ASSERT_NE(listed, nullptr);
	image_id image = listed->id;
	status_t status;
	BMessenger application(NULL, host.Pid(), &status);
	ASSERT_EQ(status, B_OK);

	struct {
		const char* name;
		std::function<status_t()> unload;
	} cases[] = {
		{"the plain call", [&] { return unload_add_on(image); }},
		{"with a bound of its own", [&] { return BPrivate::unload_add_on(image, 200000); }},
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.name);
		// Busy for longer than the plain call waits, shorter than it once did.
		BMessage busy(MSG_BE_BUSY);
		busy.AddInt64("microseconds", 2000000);
		BMessage reply;
		ASSERT_EQ(application.SendMessage(&busy, &reply, kRequestTimeout, kRequestTimeout), B_OK);
		EXPECT_EQ(test.unload(), B_TIMED_OUT);
		// Once the team is idle again it answers for itself.
		::test::WaitFor([&] { return test.unload() != B_TIMED_OUT; }, 5000000, 50000);
		EXPECT_EQ(test.unload(), B_BUSY);
	}
	application.SendMessage(B_QUIT_REQUESTED);
	EXPECT_TRUE(host.WaitForExit(kStartTimeout));
}

} // namespace
