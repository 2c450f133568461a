// Quit signals in storms, and a quit that never finishes: the host of a
// shelf, scripted as the inspector does, signalled as a session's end or an
// impatient user signals it.

#include <AppDefs.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>

#include "PeerProcess.h"
#include "ShelfClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using test::Create;
using test::Names;
using test::PlainArchive;

namespace {

const char* const kHostSignature = "application/x-vnd.test-shelf-host";
constexpr bigtime_t kSecond = 1000000;
constexpr bigtime_t kGrace = 5 * kSecond;
const int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::string StorePath()
{
	BPath path;
	find_directory(B_USER_SETTINGS_DIRECTORY, &path);
	path.Append("ShelfHost_data");
	return path.Path();
}

// A host whose application never finishes a quit, with the messengers of
// its window and its shelf, which answer while the application hangs.
class HangingHost {
public:
	HangingHost() : fProcess("ShelfHost", {"hang-quit"})
	{
		EXPECT_EQ(fProcess.ReadLine(10 * kSecond), "ready");
		BMessenger application(kHostSignature, fProcess.Team());
		fShelf = test::ShelfMessenger(application, "ContainerView");
		BMessage request(B_GET_PROPERTY);
		request.AddSpecifier("Messenger");
		request.AddSpecifier("Window", int32(0));
		test::Send(application, request).FindMessenger("result", &fWindow);
	}

	void Signal(int number) { kill(fProcess.Team(), number); }

	// True when it was ended by a quit signal within the time-out.
	bool EndsBySignal(bigtime_t timeout)
	{
		int status = 0;
		if (!fProcess.WaitForExit(timeout, &status))
			return false;
		return WIFSIGNALED(status) && (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGHUP);
	}

	test::PeerProcess fProcess;
	BMessenger fShelf;
	BMessenger fWindow;
};

// What the store holds, as a new host shows it.
std::vector<std::string> StoredNames()
{
	test::PeerProcess host("ShelfHost");
	EXPECT_EQ(host.ReadLine(10 * kSecond), "ready");
	return Names(test::ShelfMessenger(BMessenger(kHostSignature, host.Team()), "ContainerView"));
}

// Before, a second quit signal ended the process at once, whatever the
// quit under way was doing. Now further signals change nothing while the
// quit has 5 s to finish; one after that ends the process, and a shelf's
// change still waiting to be written is written first.
TEST(QuitSignalsTest, AQuitThatDoesNotFinishEndsAtASignalAfterItsGraceWithWhatWasPending)
{
	unlink(StorePath().c_str());
	{
		HangingHost host;
		ASSERT_TRUE(host.fShelf.IsValid());
		ASSERT_EQ(Create(host.fShelf, PlainArchive("Early"), BPoint(10, 15)), B_OK);
		host.Signal(SIGTERM);
		bigtime_t quit = system_time();
		for (int i = 0; system_time() < quit + kGrace - kSecond; i++) {
			host.Signal(kQuitSignals[i % 3]);
			snooze(20000);
		}
		EXPECT_EQ(host.fProcess.Fate(), "running") << "ended by a signal during the grace";
		snooze(quit + kGrace + 200000 - system_time());
		// Its write is due 300 ms later.
		ASSERT_EQ(Create(host.fShelf, PlainArchive("Late"), BPoint(10, 55)), B_OK);
		host.Signal(SIGHUP);
		EXPECT_TRUE(host.EndsBySignal(3 * kSecond)) << host.fProcess.Fate();
	}
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Early", "Late"}));
}

// A looper busy in a handler may be in the middle of a change: the end
// waits for it only a moment, and leaves the store as it was.
TEST(QuitSignalsTest, AnEndByASignalLeavesABusyShelfAsItWas)
{
	unlink(StorePath().c_str());
	{
		HangingHost host;
		ASSERT_TRUE(host.fWindow.IsValid());
		ASSERT_EQ(Create(host.fShelf, PlainArchive("Kept"), BPoint(10, 15)), B_OK);
		snooze(kSecond);
		ASSERT_EQ(Create(host.fShelf, PlainArchive("Lost"), BPoint(10, 55)), B_OK);
		ASSERT_EQ(host.fWindow.SendMessage('HANG'), B_OK);
		host.Signal(SIGTERM);
		snooze(kGrace + 200000);
		host.Signal(SIGTERM);
		EXPECT_TRUE(host.EndsBySignal(3 * kSecond)) << host.fProcess.Fate();
	}
	EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Kept"}));
}

} // namespace
