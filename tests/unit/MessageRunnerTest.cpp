/*
 * Runs message runners against a live looper and counts what arrives. A runner sends a 'tick'
 * message to a handler, which counts it on the looper's thread under a lock, while the test thread
 * blocks on a condition variable until the count is high enough. Tests that must show nothing more
 * is sent then let several intervals pass, drain the queue and count again. The fixture builds the
 * looper, handler and message for each test and takes them down afterwards.
 */
#include <MessageRunner.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

// Both are in microseconds: a wait gives up after 5 seconds, and sends are 5 milliseconds apart.
constexpr bigtime_t kTimeout = 5000000;
constexpr bigtime_t kInterval = 5000;

class Tally : public BHandler {
public:
	Tally() : BHandler("tally") {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		// The payload is checked along with the code, so a message that arrives without its fields
		// is not counted.
		if (message->what == 'tick' && message->GetInt32("value", 0) == 42)
			fCount++;
		fCondition.notify_all();
	}

	bool WaitFor(int count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		// Gives false if the time runs out first. An endless runner may already have passed the
		// goal, hence >= and not ==.
		return fCondition.wait_for(guard, std::chrono::microseconds(kTimeout), [&] { return fCount >= count; });
	}

	int Count()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fCount;
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	int fCount = 0;
};

class MessageRunnerTest : public testing::Test {
protected:
	void SetUp() override
	{
		fLooper = new BLooper("runner target");
		fTally = new Tally;
		fLooper->AddHandler(fTally);
		fLooper->Run();
		fMessage.what = 'tick';
		fMessage.AddInt32("value", 42);
	}
	void TearDown() override
	{
		// Quit needs the looper locked. The handler is deleted after that, since the looper's
		// thread calls into it.
		if (fLooper->Lock())
			fLooper->Quit();
		delete fTally;
	}

	// Lets several intervals pass, then makes sure the looper has dispatched
	// whatever was sent in them.
	void Settle()
	{
		snooze(kInterval * 6);
		BMessage reply;
		BMessage sync('sync');
		// The looper answers this after the messages queued ahead of it, so waiting for the reply
		// drains them.
		BMessenger(fLooper).SendMessage(&sync, &reply, kTimeout, kTimeout);
	}

	BLooper* fLooper;
	Tally* fTally;
	BMessage fMessage;
};

TEST_F(MessageRunnerTest, ACountedRunnerSendsThatManyTimes)
{
	BMessageRunner runner(BMessenger(fTally), &fMessage, kInterval, 3);
	ASSERT_EQ(runner.InitCheck(), B_OK);
	ASSERT_TRUE(fTally->WaitFor(3));
	Settle();
	EXPECT_EQ(fTally->Count(), 3);
	// Its work done, the runner has nothing to tell.
	EXPECT_EQ(runner.GetInfo(NULL, NULL), B_BAD_VALUE);
}

TEST_F(MessageRunnerTest, AnEndlessRunnerStopsWhenDeleted)
{
	BMessageRunner* runner = new BMessageRunner(BMessenger(fTally), fMessage, kInterval);
	ASSERT_EQ(runner->InitCheck(), B_OK);
	bigtime_t interval = 0;
	int32 count = 0;
	ASSERT_EQ(runner->GetInfo(&interval, &count), B_OK);
	EXPECT_EQ(interval, kInterval);
	EXPECT_EQ(count, -1);
	ASSERT_TRUE(fTally->WaitFor(5));

	delete runner;
	// What was sent before the destructor returned may still be queued.
	Settle();
	int afterDelete = fTally->Count();
	Settle();
	EXPECT_EQ(fTally->Count(), afterDelete);
}

TEST_F(MessageRunnerTest, IntervalAndCountCanChange)
{
	// 10 seconds is longer than WaitFor allows, so the test passes only if SetInterval replaces
	// the wait already under way.
	BMessageRunner runner(BMessenger(fTally), &fMessage, 10000000, -1);
	ASSERT_EQ(runner.InitCheck(), B_OK);
	ASSERT_EQ(runner.SetCount(2), B_OK);
	ASSERT_EQ(runner.SetInterval(kInterval), B_OK);
	bigtime_t interval = 0;
	int32 count = 0;
	ASSERT_EQ(runner.GetInfo(&interval, &count), B_OK);
	EXPECT_EQ(interval, kInterval);
	EXPECT_EQ(count, 2);
	ASSERT_TRUE(fTally->WaitFor(2));
	Settle();
	EXPECT_EQ(fTally->Count(), 2);
	EXPECT_EQ(runner.SetInterval(kInterval), B_BAD_VALUE);
}

TEST_F(MessageRunnerTest, BadArgumentsAreRefused)
{
	BLooper* gone = new BLooper("gone");
	BMessenger goneMessenger(gone);
	// The messenger has to be made while its looper still exists; quitting then leaves it pointing
	// at nothing.
	gone->Quit();
	struct Case {
		const char* name;
		BMessenger target;
		const BMessage* message;
		bigtime_t interval;
		int32 count;
	};
	const Case cases[] = {
		{"no message", BMessenger(fTally), NULL, kInterval, 1},
		{"no target", BMessenger(), &fMessage, kInterval, 1},
		{"target gone", goneMessenger, &fMessage, kInterval, 1},
		{"zero interval", BMessenger(fTally), &fMessage, 0, 1},
		{"zero count", BMessenger(fTally), &fMessage, kInterval, 0},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		BMessageRunner runner(test.target, test.message, test.interval, test.count);
		EXPECT_EQ(runner.InitCheck(), B_BAD_VALUE);
		EXPECT_EQ(runner.SetInterval(kInterval), B_BAD_VALUE);
		EXPECT_EQ(runner.GetInfo(NULL, NULL), B_BAD_VALUE);
	}
	// An endless count is refused here, as the caller gets no object to delete to end the sending.
	EXPECT_EQ(BMessageRunner::StartSending(BMessenger(fTally), &fMessage, kInterval, -1), B_BAD_VALUE);
}

TEST_F(MessageRunnerTest, StartSendingAndATargetThatGoes)
{
	ASSERT_EQ(BMessageRunner::StartSending(BMessenger(fTally), &fMessage, kInterval, 2), B_OK);
	ASSERT_TRUE(fTally->WaitFor(2));

	// Its target quits while it runs: the messages are dropped.
	BLooper* shortLived = new BLooper("short-lived");
	shortLived->Run();
	BMessageRunner runner(BMessenger(shortLived), &fMessage, kInterval);
	ASSERT_EQ(runner.InitCheck(), B_OK);
	snooze(kInterval * 3);
	ASSERT_TRUE(shortLived->Lock());
	shortLived->Quit();
	snooze(kInterval * 3);
	// Losing the target does not end the runner: it still reports its settings.
	EXPECT_EQ(runner.GetInfo(NULL, NULL), B_OK);
}

} // namespace
