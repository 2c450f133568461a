/*
 * Drives a real BApplication inside the test process and checks which signatures it accepts, how
 * its loop starts and what makes Run() return. TestApp notes each hook call in plain fields and
 * then calls whatever callback a test has set. Since Run() blocks the test's thread, a test queues
 * its messages beforehand or sends them from fOnReady, and looks at the notes once Run() is back.
 * RunBound keeps a stuck loop from hanging the test. An application has to be destroyed before the
 * next is made, because be_app holds a single one.
 */
#include <Application.h>

#include <Entry.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>

#include "app/LooperPrivate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// In microseconds, so 5 s.
constexpr bigtime_t kTimeout = 5000000;
const char kSignature[] = "application/x-vnd.test-app";

// Ends a Run() that overstays its bound, and says so.
class RunBound {
public:
	// The application must outlive this object, whose thread may still call Quit() on it. The
	// tests therefore give it a scope of its own around Run().
	RunBound(BApplication* app)
		: fThread([this, app] {
			  std::unique_lock<std::mutex> guard(fLock);
			  // The predicate covers spurious wakeups and an fDone set before this thread began to
			  // wait. The result is false just when time ran out with fDone still unset.
			  if (!fCondition.wait_for(guard, std::chrono::microseconds(kTimeout), [this] { return fDone; })) {
				  fExpired = true;
				  app->Quit();
			  }
		  })
	{}
	~RunBound()
	{
		{
			// The inner scope releases fLock before the join. The waiting thread needs that lock
			// to return from wait_for, so joining with it held would deadlock.
			std::lock_guard<std::mutex> guard(fLock);
			fDone = true;
			fCondition.notify_all();
		}
		// Joining first also makes the read of fExpired free of a race with the thread that sets
		// it.
		fThread.join();
		EXPECT_FALSE(fExpired) << "Run() did not return in time";
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	bool fDone = false;
	bool fExpired = false;
	// Declared last because members are initialised in this order: the lock, condition and flags
	// must exist before the thread starts to use them.
	std::thread fThread;
};

class TestApp : public BApplication {
public:
	TestApp() : BApplication(kSignature) {}

	void ReadyToRun() override
	{
		fReadyToRunCalls++;
		fLaunchingInReadyToRun = IsLaunching();
		// A marker among the message codes, so that one vector shows the order of ReadyToRun and
		// the messages.
		fEvents.push_back('RTR!');
		if (fOnReady)
			fOnReady(this);
	}

	// The code is noted before anything is done with it, so even the 'quit' that ends the loop
	// shows up in fEvents. B_QUIT_REQUESTED leads to QuitRequested() and leaves no entry here.
	void MessageReceived(BMessage* message) override
	{
		fEvents.push_back(message->what);
		if (fOnMessage)
			fOnMessage(message->what);
		if (message->what == 'quit')
			Quit();
		else
			BApplication::MessageReceived(message);
	}

	bool QuitRequested() override
	{
		fQuitRequests++;
		// Counts down the refusals: with 1, the first request is refused and the second gets the
		// base class's answer.
		if (fRefuseQuits > 0) {
			fRefuseQuits--;
			if (fOnRefuse)
				fOnRefuse(this);
			return false;
		}
		return BApplication::QuitRequested();
	}

	std::function<void(TestApp*)> fOnReady;
	std::function<void(TestApp*)> fOnRefuse;
	std::function<void(uint32)> fOnMessage;
	std::vector<uint32> fEvents;
	int fReadyToRunCalls = 0;
	bool fLaunchingInReadyToRun = false;
	int fQuitRequests = 0;
	int fRefuseQuits = 0;
};

TEST(ApplicationTest, SignaturesAreChecked)
{
	struct Case {
		const char* signature;
		status_t result;
	};
	const Case cases[] = {
		{"application/x-vnd.good", B_OK},
		{"Application/X-Vnd.Mixed-Case", B_OK},
		{NULL, B_BAD_VALUE},
		{"", B_BAD_VALUE},
		{"application/", B_BAD_VALUE},
		{"text/plain", B_BAD_VALUE},
		{"x-vnd.no-supertype", B_BAD_VALUE},
		{"application/two/slashes", B_BAD_VALUE},
		{"application/with space", B_BAD_VALUE},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.signature != NULL ? test.signature : "(null)");
		status_t error = B_ERROR;
		// Given a place for the error, the constructor reports a bad signature there and returns.
		// Without one it ends the process, as the next test shows.
		BApplication* app = new BApplication(test.signature, &error);
		EXPECT_EQ(error, test.result);
		EXPECT_EQ(app->InitCheck(), test.result);
		EXPECT_EQ(be_app == app, test.result == B_OK);
		EXPECT_EQ(be_app_messenger.IsValid(), test.result == B_OK);
		// A live application would make the next case fail with B_NOT_ALLOWED, whatever its
		// signature.
		delete app;
		EXPECT_EQ(be_app, nullptr);
		EXPECT_FALSE(be_app_messenger.IsValid());
	}

	std::string tooLong = "application/" + std::string(B_MIME_TYPE_LENGTH, 'x');
	// Starts as B_OK, so the check below passes only if the constructor wrote its error.
	status_t error = B_OK;
	BApplication longOne(tooLong.c_str(), &error);
	EXPECT_EQ(error, B_BAD_VALUE);
}

TEST(ApplicationTest, ABadSignatureEndsTheProcess)
{
	// EXPECT_EXIT runs the statement in a child process, so the exit with status 1 leaves the test
	// itself running.
	EXPECT_EXIT({ BApplication app("text/plain"); }, testing::ExitedWithCode(1), "not a valid application signature");
}

TEST(ApplicationTest, OnlyOneApplicationAtATime)
{
	status_t error = B_ERROR;
	BApplication first(kSignature, &error);
	ASSERT_EQ(error, B_OK);
	BApplication second("application/x-vnd.second", &error);
	EXPECT_EQ(error, B_NOT_ALLOWED);
	EXPECT_EQ(be_app, &first);
}

TEST(ApplicationTest, RunCallsReadyToRunFirstAndReturnsAfterQuit)
{
	TestApp app;
	EXPECT_TRUE(app.IsLaunching());
	// Queued before Run(): still after ReadyToRun.
	ASSERT_EQ(app.PostMessage('earl'), B_OK);
	ASSERT_EQ(app.PostMessage('quit'), B_OK);
	ASSERT_EQ(app.PostMessage('next'), B_OK);
	thread_id thread;
	{
		RunBound bound(&app);
		thread = app.Run();
	}
	EXPECT_EQ(thread, find_thread(NULL));
	EXPECT_EQ(app.Thread(), find_thread(NULL));
	EXPECT_EQ(app.fReadyToRunCalls, 1);
	EXPECT_TRUE(app.fLaunchingInReadyToRun);
	EXPECT_FALSE(app.IsLaunching());
	// Quit() from the application's thread ends Run() after that message.
	EXPECT_EQ(app.fEvents, (std::vector<uint32>{'RTR!', 'earl', 'quit'}));
}

TEST(ApplicationTest, QuitRequestedFalseKeepsItRunning)
{
	TestApp app;
	app.fRefuseQuits = 1;
	// The first request uses up the one refusal, so 'stay' is still handled. The second is granted
	// and ends the loop with 'gone' left in the queue.
	app.fOnReady = [](TestApp* self) {
		self->PostMessage(B_QUIT_REQUESTED);
		self->PostMessage('stay');
		self->PostMessage(B_QUIT_REQUESTED);
		self->PostMessage('gone');
	};
	{
		RunBound bound(&app);
		app.Run();
	}
	EXPECT_EQ(app.fQuitRequests, 2);
	EXPECT_EQ(app.fEvents, (std::vector<uint32>{'RTR!', 'stay'}));
}

// SIGTERM, SIGINT and SIGHUP, as a session's end sends them, ask the
// application to quit as the user does, in its own loop.
TEST(ApplicationTest, QuitSignalsAskTheApplicationToQuit)
{
	for (int number : {SIGTERM, SIGINT, SIGHUP}) {
		SCOPED_TRACE(strsignal(number));
		TestApp app;
		app.fOnReady = [number](TestApp*) { kill(getpid(), number); };
		{
			RunBound bound(&app);
			app.Run();
		}
		EXPECT_EQ(app.fQuitRequests, 1);
	}
	// A quit refused: the next signal asks again.
	TestApp app;
	app.fRefuseQuits = 1;
	app.fOnReady = [](TestApp*) { kill(getpid(), SIGTERM); };
	// Once the refusal has been dealt with.
	app.fOnRefuse = [](TestApp* self) { self->PostMessage('agin'); };
	// 'agin' was queued during the refusal, so it is handled after QuitRequested() has returned
	// false. The second SIGTERM thus finds no quit under way and counts as a new request.
	app.fOnMessage = [](uint32 what) {
		if (what == 'agin')
			kill(getpid(), SIGTERM);
	};
	{
		RunBound bound(&app);
		app.Run();
	}
	EXPECT_EQ(app.fQuitRequests, 2);
}

// Further signals change nothing while the quit the first asked for has
// its 5 s; one after that ends the process, even when the loop never got
// to that quit.
TEST(ApplicationTest, AQuitSignalPastTheGraceOfAQuitUnderWayEndsTheProcess)
{
	EXPECT_EXIT(
		{
			TestApp app;
			app.fOnReady = [](TestApp*) {
				kill(getpid(), SIGTERM);
				kill(getpid(), SIGINT);
				kill(getpid(), SIGHUP);
				// Sleeping here keeps the loop from reaching the requested quit. 5.5 s is past the
				// 5 s grace, and the line printed next proves that the first three signals did not
				// kill the process.
				snooze(5500000);
				fprintf(stderr, "lived through the grace\n");
				kill(getpid(), SIGTERM);
				// Returning at once would let the loop serve the waiting quit and end normally,
				// where the test expects death by the signal.
				snooze(kTimeout);
			};
			app.Run();
		},
		testing::KilledBySignal(SIGTERM), "lived through the grace");
}

TEST(ApplicationTest, QuitFromAnotherThreadEndsRun)
{
	TestApp app;
	std::thread quitter;
	app.fOnReady = [&quitter](TestApp* self) {
		quitter = std::thread([self] {
			ASSERT_TRUE(self->Lock());
			// Quit() called directly does not ask QuitRequested(), hence the count of 0 below.
			self->Quit();
			self->Unlock();
		});
	};
	{
		RunBound bound(&app);
		app.Run();
	}
	quitter.join();
	EXPECT_EQ(app.fQuitRequests, 0);
}

TEST(ApplicationTest, QuitRequestedAsksTheWindows)
{
	// A plain looper standing in for a window. Its flags are atomics owned by the test, as several
	// threads use them and they must still be readable after the window is gone.
	class FakeWindow : public BLooper {
	public:
		FakeWindow(std::atomic<bool>* allow, std::atomic<int>* asked, std::atomic<bool>* destroyed)
			: BLooper("window"), fAllow(allow), fAsked(asked), fDestroyed(destroyed)
		{}
		~FakeWindow() override { *fDestroyed = true; }
		bool QuitRequested() override
		{
			(*fAsked)++;
			// Asked with its lock held, from the application's thread.
			EXPECT_TRUE(IsLocked());
			return *fAllow;
		}

	private:
		std::atomic<bool>* fAllow;
		std::atomic<int>* fAsked;
		std::atomic<bool>* fDestroyed;
	};

	TestApp app;
	std::atomic<bool> allow(false);
	std::atomic<int> asked(0);
	std::atomic<bool> destroyed(false);
	FakeWindow* window = new FakeWindow(&allow, &asked, &destroyed);
	// The cast pointer serves the test as an identity to compare with WindowAt(), not as a BWindow
	// to call.
	BPrivate::LooperAccess::SetWindow(window, reinterpret_cast<BWindow*>(window));
	window->Run();
	EXPECT_EQ(app.CountWindows(), 1);
	EXPECT_EQ(app.WindowAt(0), reinterpret_cast<BWindow*>(window));
	EXPECT_EQ(app.WindowAt(1), nullptr);

	// Gives the permission from within the application's queue, so it falls exactly between the
	// two quit requests.
	class Allower : public BHandler {
	public:
		Allower(std::atomic<bool>* allow) : fAllow(allow) {}
		void MessageReceived(BMessage* message) override
		{
			if (message->what == 'allw')
				*fAllow = true;
		}
		std::atomic<bool>* fAllow;
	};
	Allower allower(&allow);
	app.AddHandler(&allower);
	// The window refuses the first request, 'kept' proves the loop went on, and the second request
	// finds the window willing. 'allw' goes straight to its handler and so is missing from
	// fEvents.
	app.fOnReady = [&allower](TestApp* self) {
		self->PostMessage(B_QUIT_REQUESTED);
		self->PostMessage('kept');
		self->PostMessage('allw', &allower);
		self->PostMessage(B_QUIT_REQUESTED);
	};
	{
		RunBound bound(&app);
		app.Run();
	}
	EXPECT_EQ(asked, 2);
	EXPECT_TRUE(destroyed);
	EXPECT_EQ(app.CountWindows(), 0);
	EXPECT_EQ(app.fEvents, (std::vector<uint32>{'RTR!', 'kept'}));
	// The handler lives on the stack and is destroyed before the application, so it has to leave
	// the looper first.
	app.RemoveHandler(&allower);
}

// A window that quits by itself asks the application to quit on the way; the
// application's Run() returns only once that window is destroyed, so what
// the window saves when it goes is saved before the program ends.
TEST(ApplicationTest, RunEndsAfterAWindowThatQuitByItself)
{
	class SavingWindow : public BLooper {
	public:
		SavingWindow(std::atomic<bool>* saved) : BLooper("window"), fSaved(saved) {}
		// The request reaches the application while this window is already
		// gone from its list of windows.
		~SavingWindow() override
		{
			be_app->PostMessage(B_QUIT_REQUESTED);
			// Long enough that a Run() returning without waiting for this destructor would find
			// the saved flag still false.
			snooze(300000);
			*fSaved = true;
		}
		void MessageReceived(BMessage* message) override
		{
			if (message->what == 'bye ')
				Quit();
			else
				BLooper::MessageReceived(message);
		}

	private:
		std::atomic<bool>* fSaved;
	};

	TestApp app;
	std::atomic<bool> saved(false);
	SavingWindow* window = new SavingWindow(&saved);
	BPrivate::LooperAccess::SetWindow(window, reinterpret_cast<BWindow*>(window));
	window->Run();
	// Handled in the window's own thread, so the quit begins there and not with the application.
	app.fOnReady = [window](TestApp*) { window->PostMessage('bye '); };
	{
		RunBound bound(&app);
		app.Run();
	}
	EXPECT_TRUE(saved);
	EXPECT_EQ(app.CountWindows(), 0);
}

TEST(ApplicationTest, AppInfoAndMessengers)
{
	TestApp app;
	app_info info;
	ASSERT_EQ(app.GetAppInfo(&info), B_OK);
	EXPECT_STREQ(info.signature, kSignature);
	EXPECT_EQ(info.team, current_team());
	EXPECT_EQ(info.thread, find_thread(NULL));
	// Without a launch-flags resource an application may run many times.
	EXPECT_EQ(info.flags & B_LAUNCH_MASK, uint32(B_MULTIPLE_LAUNCH));
	ASSERT_NE(info.ref.name, nullptr);
	EXPECT_STREQ(info.ref.name, "ApplicationTest");
	EXPECT_EQ(app.GetAppInfo(NULL), B_BAD_VALUE);

	EXPECT_TRUE(be_app_messenger.IsValid());
	BLooper* looper = NULL;
	// A NULL handler together with a looper means that the messenger targets the looper itself.
	EXPECT_EQ(be_app_messenger.Target(&looper), nullptr);
	EXPECT_EQ(looper, &app);

	status_t result = B_ERROR;
	// Differs from kSignature in case, yet must find the same application; -1 stands for whichever
	// team has it.
	BMessenger bySignature("APPLICATION/x-vnd.test-app", -1, &result);
	EXPECT_EQ(result, B_OK);
	EXPECT_EQ(bySignature, be_app_messenger);
	BMessenger otherTeam(kSignature, current_team() + 1, &result);
	EXPECT_NE(result, B_OK);
	EXPECT_FALSE(otherTeam.IsValid());
	EXPECT_EQ(BLooper::LooperForThread(find_thread(NULL)), &app);
}

} // namespace
