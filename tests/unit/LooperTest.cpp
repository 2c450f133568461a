/*
 * Runs real loopers on their own threads and checks dispatch, locking, quitting and descriptor
 * polling from the test's thread. A typical test creates a looper with new, calls Run(), posts
 * messages and then waits, with a time limit, for a recorder or an atomic flag before it looks at
 * results. Loopers are not deleted by the tests: Quit(), called with the lock held, ends and
 * deletes them. A pointer kept from before the end is then used to check that late calls are
 * refused.
 */
#include <Looper.h>

#include <Autolock.h>
#include <Handler.h>
#include <Message.h>
#include <MessageQueue.h>
#include <Messenger.h>

#include "TestEnvironment.h"
#include "app/LooperPrivate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// In microseconds, so 5 seconds; a lost message makes a test fail after that time instead of
// hanging.
constexpr bigtime_t kTimeout = 5000000;

// Records what it receives, and on which thread.
class Recorder : public BHandler {
public:
	Recorder(const char* name = "recorder", BLooper* owner = NULL) : BHandler(name), fOwner(owner) {}

	void MessageReceived(BMessage* message) override
	{
		// The looper's thread writes here while the test's thread may be counting, so both go
		// through fLock.
		std::lock_guard<std::mutex> guard(fLock);
		fWhats.push_back(message->what);
		// -1 stands for a message without an index, which no counted message uses.
		fIndexes.push_back(message->GetInt32("index", -1));
		fThreads.push_back(find_thread(NULL));
		// A TestLooper's recorder is called directly and is not added to the looper, so its own
		// Looper() would give no looper to ask; fOwner fills that gap.
		BLooper* looper = fOwner != NULL ? fOwner : Looper();
		fLocked.push_back(looper != NULL && looper->IsLocked());
		fCondition.notify_all();
	}

	// Returns false on a timeout. The condition is checked under fLock before sleeping, so
	// messages that came before the call count too, and more than count also satisfies it.
	bool WaitFor(size_t count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fCondition.wait_for(guard, std::chrono::microseconds(kTimeout), [&] { return fWhats.size() >= count; });
	}

	size_t Count()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fWhats.size();
	}

	// Entry i of these four vectors describes the same message. Tests read them without fLock,
	// which relies on WaitFor() having seen the last expected message first.
	std::vector<uint32> fWhats;
	std::vector<int32> fIndexes;
	std::vector<thread_id> fThreads;
	std::vector<bool> fLocked;

private:
	BLooper* fOwner;
	std::mutex fLock;
	std::condition_variable fCondition;
};

// A looper that tells when it is destroyed and passes what it gets to a
// recorder; 'quit' makes it quit from its own thread.
class TestLooper : public BLooper {
public:
	TestLooper(std::atomic<bool>* destroyed = NULL, const char* name = "test looper")
		: BLooper(name), fRecorder("recorder", this), fDestroyed(destroyed)
	{}
	// The flag belongs to the test and has to outlive the looper, since it is written from
	// whichever thread deletes the looper.
	~TestLooper() override
	{
		if (fDestroyed != NULL)
			*fDestroyed = true;
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'quit') {
			// Quit() on the looper's own thread ends in its deletion, so no member may be touched
			// after this call.
			Quit();
			return;
		}
		if (message->what == 'ping') {
			message->SendReply('pong');
			return;
		}
		fRecorder.MessageReceived(message);
	}

	// Runs on the looper's thread while the test changes or reads the same two values from its
	// own, hence the atomics.
	bool QuitRequested() override
	{
		fQuitRequests++;
		return fAllowQuit;
	}

	Recorder fRecorder;
	std::atomic<bool> fAllowQuit{true};
	std::atomic<int> fQuitRequests{0};

private:
	std::atomic<bool>* fDestroyed;
};

// What a pointer kept past a looper's end may still be used for: each use
// fails instead of touching the freed looper. Calls through such a pointer
// are what is tested here, so the sanitizer's check of the object's dynamic
// type at each call, which would read the freed memory itself, is off.
__attribute__((no_sanitize("vptr"))) void ExpectGone(BLooper* kept)
{
	EXPECT_FALSE(kept->Lock());
	// B_BAD_VALUE rather than B_TIMED_OUT tells a looper that is gone from one that is merely held
	// by somebody else.
	EXPECT_EQ(kept->LockWithTimeout(1000), B_BAD_VALUE);
	EXPECT_FALSE(kept->IsLocked());
	EXPECT_EQ(kept->PostMessage('late'), B_BAD_PORT_ID);
	EXPECT_FALSE(kept->LockLooper());
	EXPECT_FALSE(BMessenger(kept).IsValid());
}

// Quit() needs the lock, and there is no Unlock() afterwards because the looper is gone by then.
// If Lock() fails, nothing is done.
void QuitLooper(BLooper* looper)
{
	if (looper->Lock())
		looper->Quit();
}

TEST(LooperTest, DispatchesPostedMessagesInOrderOnItsThread)
{
	TestLooper* looper = new TestLooper;
	// Run() also gives up the lock that the creating thread has held since construction; until
	// then nothing could be dispatched.
	thread_id thread = looper->Run();
	ASSERT_GT(thread, 0);
	EXPECT_EQ(looper->Thread(), thread);
	EXPECT_EQ(BLooper::LooperForThread(thread), looper);
	EXPECT_EQ(looper->Team(), current_team());

	constexpr int kCount = 200;
	for (int i = 0; i < kCount; i++) {
		BMessage message('tick');
		message.AddInt32("index", i);
		ASSERT_EQ(looper->PostMessage(&message), B_OK);
	}
	// Waiting for all 200 first means the vectors no longer grow while the loop below reads them.
	ASSERT_TRUE(looper->fRecorder.WaitFor(kCount));
	for (int i = 0; i < kCount; i++) {
		EXPECT_EQ(looper->fRecorder.fIndexes[i], i);
		EXPECT_EQ(looper->fRecorder.fThreads[i], thread);
		EXPECT_TRUE(looper->fRecorder.fLocked[i]);
	}
	QuitLooper(looper);
}

// What waits behind the message being dispatched can be seen, and is then
// dispatched as it would have been.
TEST(LooperTest, TheQueueShowsWhatWaits)
{
	// Keeps its thread busy inside 'hold' until released, so that later messages pile up in the
	// queue where the test can inspect them.
	class Holder : public BLooper {
	public:
		void MessageReceived(BMessage* message) override
		{
			if (message->what == 'hold') {
				held = true;
				test::WaitFor([this] { return release.load(); }, 10000000, 1000);
			}
			// Reached by 'hold' only after its release, yet it is still recorded first, because
			// the messages behind it cannot be dispatched before it returns.
			seen.push_back(message->what);
		}
		std::atomic<bool> held{false};
		std::atomic<bool> release{false};
		std::vector<uint32> seen;
	};
	Holder* looper = new Holder;
	BMessageQueue* queue = looper->MessageQueue();
	ASSERT_NE(queue, nullptr);
	looper->Run();
	looper->PostMessage('hold');
	// Once held is set, 'hold' has left the queue, so the queue is empty although the looper is
	// busy.
	ASSERT_TRUE(test::WaitFor([&] { return looper->held.load(); }));
	EXPECT_TRUE(queue->IsEmpty());
	for (uint32 what : {'tick', 'othr', 'tick'})
		looper->PostMessage(what);
	EXPECT_EQ(queue->CountMessages(), 3);
	ASSERT_TRUE(queue->Lock());
	ASSERT_NE(queue->FindMessage(uint32('tick')), nullptr);
	// The queue holds tick, othr, tick at positions 0, 1, 2. Occurrence 1 of 'tick' is therefore
	// the message at position 2, and occurrence 2 does not exist. The int32 cast selects the
	// lookup by position.
	EXPECT_EQ(queue->FindMessage('tick', 1), queue->FindMessage(int32(2)));
	EXPECT_EQ(queue->FindMessage(int32(1))->what, uint32('othr'));
	EXPECT_EQ(queue->FindMessage('tick', 2), nullptr);
	EXPECT_EQ(queue->FindMessage('none'), nullptr);
	queue->Unlock();
	looper->release = true;
	ASSERT_TRUE(test::WaitFor([&] { return queue->IsEmpty(); }));
	// An empty queue does not prove that the last message has been handled. Dispatch needs the
	// looper's lock, so holding it keeps seen still during the comparison.
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->seen, (std::vector<uint32>{'hold', 'tick', 'othr', 'tick'}));
	looper->Quit();
}

TEST(LooperTest, DispatchesToTheHandlerThePreferredHandlerOrTheLooper)
{
	TestLooper* looper = new TestLooper;
	Recorder* handler = new Recorder("handler");
	Recorder* preferred = new Recorder("preferred");
	looper->AddHandler(handler);
	looper->AddHandler(preferred);
	// The looper counts as its own first handler: looper 0, handler 1, preferred 2.
	EXPECT_EQ(looper->CountHandlers(), 3);
	EXPECT_EQ(looper->HandlerAt(0), looper);
	EXPECT_EQ(looper->IndexOf(preferred), 2);
	EXPECT_EQ(handler->Looper(), looper);
	EXPECT_EQ(handler->NextHandler(), looper);
	looper->Run();

	// No preferred handler yet: a NULL handler means the looper.
	ASSERT_EQ(looper->PostMessage('nopr', NULL), B_OK);
	// Waits before a preferred handler is set, so 'nopr' cannot end up there.
	ASSERT_TRUE(looper->fRecorder.WaitFor(1));

	ASSERT_TRUE(looper->Lock());
	looper->SetPreferredHandler(preferred);
	looper->Unlock();
	EXPECT_EQ(looper->PreferredHandler(), preferred);

	ASSERT_EQ(looper->PostMessage('hand', handler), B_OK);
	ASSERT_EQ(looper->PostMessage('pref', NULL), B_OK);
	// Without a handler argument the message goes to the looper itself, even though a preferred
	// handler is set; an explicit NULL picks the preferred one.
	ASSERT_EQ(looper->PostMessage('loop'), B_OK);
	ASSERT_EQ(BMessenger(NULL, looper).SendMessage('msgp'), B_OK);
	ASSERT_EQ(BMessenger(handler).SendMessage('msgh'), B_OK);
	// Each recorder gets two messages, the looper's including the earlier 'nopr'. Order is
	// compared only within one recorder.
	ASSERT_TRUE(handler->WaitFor(2));
	ASSERT_TRUE(preferred->WaitFor(2));
	ASSERT_TRUE(looper->fRecorder.WaitFor(2));
	EXPECT_EQ(handler->fWhats, (std::vector<uint32>{'hand', 'msgh'}));
	EXPECT_EQ(preferred->fWhats, (std::vector<uint32>{'pref', 'msgp'}));
	EXPECT_EQ(looper->fRecorder.fWhats, (std::vector<uint32>{'nopr', 'loop'}));

	// A handler of another looper, or one that belongs to none.
	BLooper* other = new BLooper("other");
	Recorder* foreign = new Recorder("foreign");
	other->AddHandler(foreign);
	Recorder loose;
	EXPECT_EQ(looper->PostMessage('frgn', foreign), B_BAD_VALUE);
	EXPECT_EQ(looper->PostMessage('loos', &loose), B_BAD_VALUE);
	EXPECT_EQ(looper->PostMessage(static_cast<BMessage*>(NULL)), B_BAD_VALUE);
	// This looper never ran, so it is deleted right here; foreign survives it and stays the test's
	// to delete.
	other->Quit();
	delete foreign;

	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->RemoveHandler(preferred));
	EXPECT_FALSE(looper->RemoveHandler(preferred));
	// A looper cannot be removed from itself. Removing the preferred handler also clears that role
	// and brings the count from 3 to 2.
	EXPECT_FALSE(looper->RemoveHandler(looper));
	EXPECT_EQ(looper->PreferredHandler(), nullptr);
	EXPECT_EQ(preferred->Looper(), nullptr);
	EXPECT_EQ(looper->CountHandlers(), 2);
	looper->Quit();
	delete preferred;
	// The looper's end detached the handler it still had.
	EXPECT_EQ(handler->Looper(), nullptr);
	delete handler;
}

TEST(LooperTest, QuitFromItsOwnThreadDeletesItAndLeavesNothingToLock)
{
	std::atomic<bool> destroyed(false);
	TestLooper* looper = new TestLooper(&destroyed);
	BLooper* kept = looper;
	looper->Run();
	// Made while the looper is alive, so the checks below show an existing messenger turning
	// invalid, not one that was invalid from the start.
	BMessenger messenger(looper);
	ASSERT_TRUE(messenger.IsValid());

	ASSERT_EQ(looper->PostMessage('quit'), B_OK);
	ASSERT_TRUE(test::WaitFor([&] { return destroyed.load(); }));

	ExpectGone(kept);
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_FALSE(messenger.LockTarget());
	EXPECT_EQ(messenger.SendMessage('late'), B_BAD_PORT_ID);
	// Starts out non-null so that Target() can be seen to reset it.
	BLooper* target = kept;
	EXPECT_EQ(messenger.Target(&target), nullptr);
	EXPECT_EQ(target, nullptr);
}

TEST(LooperTest, QuitFromAnotherThreadWaitsForTheEnd)
{
	std::atomic<bool> destroyed(false);
	TestLooper* looper = new TestLooper(&destroyed);
	BLooper* kept = looper;
	thread_id thread = looper->Run();
	for (int i = 0; i < 50; i++)
		looper->PostMessage('work');

	ASSERT_TRUE(looper->Lock());
	// Locked twice so that Quit() has to cope with a nested lock: were one level left held, the
	// looper's thread could not finish.
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	// Checked without waiting, because Quit() from another thread returns only after the looper
	// has been deleted.
	EXPECT_TRUE(destroyed);
	EXPECT_EQ(BLooper::LooperForThread(thread), nullptr);
	ExpectGone(kept);
}

TEST(LooperTest, QuitOnALooperThatNeverRanDeletesItAtOnce)
{
	std::atomic<bool> destroyed(false);
	TestLooper* looper = new TestLooper(&destroyed);
	BLooper* kept = looper;
	// A new looper is held by the thread that made it.
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(looper->CountLocks(), 1);
	// Stays undispatched, as there is no thread to take it; Quit() must not wait for it.
	looper->PostMessage('wait');
	looper->Quit();
	EXPECT_TRUE(destroyed);
	ExpectGone(kept);
}

TEST(LooperTest, QuitRequestedFalseKeepsItRunning)
{
	std::atomic<bool> destroyed(false);
	TestLooper* looper = new TestLooper(&destroyed);
	looper->fAllowQuit = false;
	looper->Run();
	BMessenger messenger(looper);

	BMessage reply;
	BMessage quitRequest(B_QUIT_REQUESTED);
	// Waits for the reply, so QuitRequested() has run and been counted by the time this returns.
	// The two limits are for delivery and for the reply.
	ASSERT_EQ(messenger.SendMessage(&quitRequest, &reply, kTimeout, kTimeout), B_OK);
	EXPECT_EQ(reply.what, uint32(B_REPLY));
	// The default is true, so a reply lacking "result" fails here as well.
	EXPECT_FALSE(reply.GetBool("result", true));
	EXPECT_EQ(looper->fQuitRequests, 1);
	BMessage ping('ping');
	// An answered ping proves the loop still runs after the refused quit.
	ASSERT_EQ(messenger.SendMessage(&ping, &reply, kTimeout, kTimeout), B_OK);
	EXPECT_EQ(reply.what, uint32('pong'));
	EXPECT_FALSE(destroyed);

	looper->fAllowQuit = true;
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
	EXPECT_TRUE(test::WaitFor([&] { return destroyed.load(); }));
}

TEST(LooperTest, ALockedLooperBlocksOtherThreadsUntilUnlocked)
{
	TestLooper* looper = new TestLooper;
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->LockingThread(), find_thread(NULL));

	status_t timedOut = B_OK;
	// Tried from a second thread because the holder's own Lock() would nest and succeed. The join
	// makes timedOut readable afterwards.
	std::thread([&] { timedOut = looper->LockWithTimeout(20000); }).join();
	EXPECT_EQ(timedOut, B_TIMED_OUT);

	std::atomic<bool> acquired(false);
	std::thread waiter([&] {
		if (looper->Lock()) {
			acquired = true;
			looper->Unlock();
		}
	});
	// The count includes the holder: one holding plus one waiting makes 2. From then on the waiter
	// is known to be blocked, and the pause gives a wrongly granted lock time to show.
	ASSERT_TRUE(test::WaitFor([&] { return looper->CountLockRequests() == 2; }));
	snooze(20000);
	EXPECT_FALSE(acquired);
	looper->Unlock();
	waiter.join();
	EXPECT_TRUE(acquired);

	// While locked, nothing is dispatched.
	ASSERT_TRUE(looper->Lock());
	looper->PostMessage('held');
	snooze(20000);
	EXPECT_EQ(looper->fRecorder.Count(), 0u);
	looper->Unlock();
	EXPECT_TRUE(looper->fRecorder.WaitFor(1));
	QuitLooper(looper);
}

TEST(LooperTest, AWaiterForTheLockOfAQuittingLooperFails)
{
	// The looper quits from its own thread while another thread waits for
	// its lock; the lock is never free in between.
	class SlowQuitter : public BLooper {
	public:
		void MessageReceived(BMessage* message) override
		{
			if (message->what == 'quit') {
				fDispatching = true;
				// Dispatch already holds the lock, so a count of 2 means the other thread is
				// waiting. Quit() then follows without the lock being released.
				test::WaitFor([this] { return CountLockRequests() == 2; });
				Quit();
			}
		}
		std::atomic<bool> fDispatching{false};
	};
	struct Case {
		const char* name;
		bool run;
	};
	// The variable named test does not hide the namespace in test::WaitFor, since lookup of a name
	// before :: ignores variables.
	for (const Case& test : {Case{"running", true}, Case{"never ran", false}}) {
		SCOPED_TRACE(test.name);
		SlowQuitter* looper = new SlowQuitter;
		// -1 means no answer yet, 1 that the lock was obtained, 0 that it was refused.
		std::atomic<int> result(-1);
		if (test.run) {
			looper->Run();
			looper->PostMessage('quit');
			// The waiter may start only once the looper's thread is dispatching; earlier, it could
			// find the lock free and succeed.
			ASSERT_TRUE(test::WaitFor([&] { return looper->fDispatching.load(); }));
		}
		std::thread waiter([&] {
			if (looper->Lock()) {
				result = 1;
				looper->Unlock();
			} else
				result = 0;
		});
		// Here the test's thread still holds the lock from construction, so it plays the part the
		// looper's thread has in the other case.
		if (!test.run) {
			ASSERT_TRUE(test::WaitFor([&] { return looper->CountLockRequests() == 2; }));
			looper->Quit();
		}
		waiter.join();
		EXPECT_EQ(result, 0);
	}
}

TEST(LooperTest, DetachedCurrentMessageBelongsToTheCaller)
{
	class Detacher : public BLooper {
	public:
		void MessageReceived(BMessage* message) override
		{
			EXPECT_EQ(CurrentMessage(), message);
			EXPECT_TRUE(message->WasDelivered());
			std::lock_guard<std::mutex> guard(fLock);
			// Detaching hands the message over, so fKept must delete it and the looper no longer
			// has a current message. fLock is needed because the test polls fKept.
			fKept.reset(DetachCurrentMessage());
			EXPECT_EQ(CurrentMessage(), nullptr);
		}
		std::mutex fLock;
		std::unique_ptr<BMessage> fKept;
	};
	Detacher* looper = new Detacher;
	looper->Run();
	BMessage message('keep');
	message.AddString("text", "kept");
	looper->PostMessage(&message);
	ASSERT_TRUE(test::WaitFor([&] {
		std::lock_guard<std::mutex> guard(looper->fLock);
		return looper->fKept != NULL;
	}));
	std::unique_ptr<BMessage> kept;
	{
		std::lock_guard<std::mutex> guard(looper->fLock);
		// Ownership moves out under the lock, so the message can be read without it and outlives
		// the looper.
		kept = std::move(looper->fKept);
	}
	EXPECT_STREQ(kept->GetString("text", ""), "kept");
	QuitLooper(looper);
}

TEST(LooperTest, PollSourcesRunOnTheLooperThreadWithTheLockHeld)
{
	int pipeFDs[2];
	// O_NONBLOCK lets the callback read until the pipe is empty; a blocking read would stall the
	// looper's thread after the last byte.
	ASSERT_EQ(pipe2(pipeFDs, O_CLOEXEC | O_NONBLOCK), 0);
	TestLooper* looper = new TestLooper;
	std::atomic<int> calls(0);
	std::atomic<bool> lockedInCallback(false);
	std::atomic<thread_id> callbackThread(-1);
	// Added before Run(), while the creating thread still holds the looper.
	ASSERT_EQ(BPrivate::LooperAccess::AddPollSource(looper, pipeFDs[0], POLLIN,
				  [&, looper](short revents) {
					  char buffer[16];
					  // Bytes left in the pipe would make poll report the descriptor as readable
					  // again at once.
					  while (read(pipeFDs[0], buffer, sizeof(buffer)) > 0) {
					  }
					  // Stored before calls is raised, so a test that sees calls at 1 also sees
					  // these two values set.
					  lockedInCallback = looper->IsLocked();
					  callbackThread = find_thread(NULL);
					  if ((revents & POLLIN) != 0)
						  calls++;
				  }),
		B_OK);
	// A descriptor can have one source only, and a negative one is refused.
	EXPECT_EQ(BPrivate::LooperAccess::AddPollSource(looper, pipeFDs[0], POLLIN, [](short) {}), B_NAME_IN_USE);
	EXPECT_EQ(BPrivate::LooperAccess::AddPollSource(looper, -1, POLLIN, [](short) {}), B_BAD_VALUE);
	thread_id thread = looper->Run();
	// Only the looper's own thread may change its sources once it runs.
	EXPECT_EQ(BPrivate::LooperAccess::RemovePollSource(looper, pipeFDs[0]), B_NOT_ALLOWED);

	ASSERT_EQ(write(pipeFDs[1], "x", 1), 1);
	ASSERT_TRUE(test::WaitFor([&] { return calls >= 1; }));
	EXPECT_TRUE(lockedInCallback);
	EXPECT_EQ(callbackThread, thread);

	// Messages still flow beside the descriptor.
	looper->PostMessage('also');
	EXPECT_TRUE(looper->fRecorder.WaitFor(1));
	QuitLooper(looper);
	// Closed after the looper has ended, so its thread is no longer polling the descriptor; the
	// callback's captured locals are also out of use by then.
	close(pipeFDs[0]);
	close(pipeFDs[1]);
}

TEST(LooperTest, AutolockHoldsALooperForAScope)
{
	TestLooper* looper = new TestLooper;
	looper->Run();
	{
		BAutolock lock(looper);
		EXPECT_TRUE(lock.IsLocked());
		EXPECT_TRUE(looper->IsLocked());
	}
	// Leaving the scope released the lock; since IsLocked() asks about the calling thread, this
	// also shows that none is left over from construction.
	EXPECT_FALSE(looper->IsLocked());

	BLocker locker("plain");
	{
		BAutolock lock(locker);
		EXPECT_TRUE(lock.IsLocked());
		EXPECT_TRUE(locker.IsLocked());
	}
	EXPECT_FALSE(locker.IsLocked());
	// With no locker there is nothing to hold, and IsLocked() reports false. The cast selects the
	// BLocker constructor.
	BAutolock none(static_cast<BLocker*>(NULL));
	EXPECT_FALSE(none.IsLocked());
	QuitLooper(looper);
}

} // namespace
