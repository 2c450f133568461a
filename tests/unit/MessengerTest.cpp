/*
 * Checks how a BMessenger finds, compares, locks and reaches a target inside one team, and what it
 * answers when the target is missing, gone, silent or late. The fixture runs a looper with one
 * Responder in it. A test sends from its own thread, MessageReceived() records the message and
 * answers in the looper's thread, and the test waits for a count or a flag before it looks. A
 * looper that already runs has to be locked around AddHandler() and around the deletion of its
 * handlers.
 */
#include <Messenger.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include "TestEnvironment.h"
#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// In microseconds, so five seconds: only a send or a wait that hangs should run into it.
constexpr bigtime_t kTimeout = 5000000;

// Answers by what it gets: 'echo' with the same "text", 'slow' after a
// delay, 'mute' never; records everything, replies included.
class Responder : public BHandler {
public:
	Responder(const char* name = "responder") : BHandler(name) {}

	void MessageReceived(BMessage* message) override
	{
		{
			// This lock ends with its block, before the switch: 'slow' sleeps there, and WaitFor()
			// and Received() must get at the list meanwhile.
			std::lock_guard<std::mutex> guard(fLock);
			// A kept copy would keep the sender waiting: copies share the path.
			fReceived.push_back(*message);
			BPrivate::MessageAccess::SetReplyPath(&fReceived.back(), NULL);
			fWasDelivered.push_back(message->WasDelivered());
			fWasReply.push_back(message->IsReply());
		}
		switch (message->what) {
			case 'echo': {
				BMessage reply('ecko');
				reply.AddString("text", message->GetString("text", ""));
				message->SendReply(&reply);
				break;
			}
			case 'slow': {
				snooze(message->GetInt64("delay", 0));
				fLateReply = message->SendReply('late');
				// Set after the status is stored, since the test reads fLateReply as soon as it
				// sees this flag.
				fLateReplied = true;
				break;
			}
			case 'mute':
				break;
			default:
				BHandler::MessageReceived(message);
				break;
		}
		fCondition.notify_all();
	}

	// True once count messages are recorded, which can be before the last one is answered; false
	// after kTimeout. Messages that came before the call count too.
	bool WaitFor(size_t count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fCondition.wait_for(
			guard, std::chrono::microseconds(kTimeout), [&] { return fReceived.size() >= count; });
	}

	BMessage Received(size_t index)
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fReceived.at(index);
	}

	// Filled under the lock but read by the tests without it, so a test first waits for the count
	// and has nothing else on its way.
	std::vector<bool> fWasDelivered;
	std::vector<bool> fWasReply;
	std::atomic<status_t> fLateReply{B_OK};
	std::atomic<bool> fLateReplied{false};

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	std::vector<BMessage> fReceived;
};

// A running looper with one responder, quit at the end of the test.
class MessengerTest : public testing::Test {
protected:
	void SetUp() override
	{
		fLooper = new BLooper("target");
		fResponder = new Responder;
		fLooper->AddHandler(fResponder);
		ASSERT_GT(fLooper->Run(), 0);
	}

	void TearDown() override
	{
		// Quit() needs the lock and deletes the looper, so no Unlock() follows. The responder is
		// left to its owner and may go only after the thread that calls it has ended.
		if (fLooper->Lock())
			fLooper->Quit();
		delete fResponder;
	}

	BLooper* fLooper;
	Responder* fResponder;
};

TEST_F(MessengerTest, ConstructionChecksItsTarget)
{
	Responder loose;
	BLooper* other = new BLooper("other");
	struct Case {
		const char* name;
		const BHandler* handler;
		const BLooper* looper;
		status_t result;
	};
	// The responder belongs to fLooper: paired with "other" it mismatches, on its own it brings
	// its looper along. A looper is a handler too, so the last row is valid as well.
	const Case cases[] = {
		{"nothing", NULL, NULL, B_BAD_VALUE},
		{"handler without looper", &loose, NULL, B_BAD_HANDLER},
		{"handler of another looper", fResponder, other, B_MISMATCHED_VALUES},
		{"handler", fResponder, NULL, B_OK},
		{"handler and its looper", fResponder, fLooper, B_OK},
		{"looper", NULL, fLooper, B_OK},
		{"looper as handler", fLooper, NULL, B_OK},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		status_t result = B_ERROR;
		BMessenger messenger(test.handler, test.looper, &result);
		EXPECT_EQ(result, test.result);
		EXPECT_EQ(messenger.IsValid(), test.result == B_OK);
		EXPECT_EQ(messenger.IsTargetLocal(), test.result == B_OK);
	}
	other->Quit();

	BMessenger empty;
	EXPECT_FALSE(empty.IsValid());
	EXPECT_EQ(empty.SendMessage('none'), B_BAD_PORT_ID);
	// Until the roster exists, no other application can be found.
	status_t result = B_OK;
	BMessenger bySignature("application/x-vnd.nobody", -1, &result);
	EXPECT_NE(result, B_OK);
	EXPECT_FALSE(bySignature.IsValid());
}

TEST_F(MessengerTest, TargetComparisonAndLocking)
{
	BMessenger toHandler(fResponder);
	BMessenger toLooper(NULL, fLooper);
	BLooper* looper = NULL;
	EXPECT_EQ(toHandler.Target(&looper), fResponder);
	EXPECT_EQ(looper, fLooper);
	// The preferred handler: no handler, but the looper.
	looper = NULL;
	EXPECT_EQ(toLooper.Target(&looper), nullptr);
	EXPECT_EQ(looper, fLooper);

	EXPECT_EQ(toHandler, BMessenger(fResponder, fLooper));
	EXPECT_NE(toHandler, toLooper);
	// Just one of the two orders may hold. With the next line this is what sorting messengers or
	// using them as keys rests on.
	EXPECT_TRUE((toHandler < toLooper) != (toLooper < toHandler));
	EXPECT_FALSE(toHandler < toHandler);

	ASSERT_TRUE(toHandler.LockTarget());
	EXPECT_TRUE(fLooper->IsLocked());
	status_t fromOther = B_OK;
	// The looper's lock nests for the thread that has it, so only another thread can run into the
	// 10 ms limit. The join makes the plain variable readable below.
	std::thread([&] { fromOther = toLooper.LockTargetWithTimeout(10000); }).join();
	EXPECT_EQ(fromOther, B_TIMED_OUT);
	fLooper->Unlock();
}

TEST_F(MessengerTest, SendMessageWithAReplyGetsItsContent)
{
	BMessenger messenger(fResponder);
	BMessage request('echo');
	request.AddString("text", "hello");
	BMessage reply;
	ASSERT_EQ(messenger.SendMessage(&request, &reply, kTimeout, kTimeout), B_OK);
	EXPECT_EQ(reply.what, uint32('ecko'));
	EXPECT_STREQ(reply.GetString("text", ""), "hello");
	EXPECT_TRUE(reply.IsReply());
	ASSERT_TRUE(fResponder->WaitFor(1));
	EXPECT_TRUE(fResponder->fWasDelivered[0]);

	// The same message as request and reply.
	BMessage both('echo');
	both.AddString("text", "again");
	// The reply overwrites the request here; getting "again" back shows that the request's content
	// was sent first.
	ASSERT_EQ(messenger.SendMessage(&both, &both, kTimeout, kTimeout), B_OK);
	EXPECT_EQ(both.what, uint32('ecko'));
	EXPECT_STREQ(both.GetString("text", ""), "again");
}

TEST_F(MessengerTest, AReceiverThatDoesNotReplyAnswersNoReply)
{
	BMessenger messenger(fResponder);
	BMessage reply;
	BMessage mute('mute');
	// The status is about delivery, which worked; that nobody answered shows only in the reply's
	// code.
	ASSERT_EQ(messenger.SendMessage(&mute, &reply, kTimeout, kTimeout), B_OK);
	EXPECT_EQ(reply.what, uint32(B_NO_REPLY));

	// At the end of the handler chain, the sender hears it was not understood.
	BMessage unknown('what');
	ASSERT_EQ(messenger.SendMessage(&unknown, &reply, kTimeout, kTimeout), B_OK);
	EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
}

TEST_F(MessengerTest, AReplyTimeOutDropsTheLateReply)
{
	BMessenger messenger(fResponder);
	BMessage request('slow');
	request.AddInt64("delay", 100000);
	BMessage reply;
	bigtime_t start = system_time();
	EXPECT_EQ(messenger.SendMessage(&request, &reply, B_INFINITE_TIMEOUT, 10000), B_TIMED_OUT);
	// The sender gives up after 10 ms and the answer comes after 100 ms, so being back within 90
	// ms shows it did not wait for the answer.
	EXPECT_LT(system_time() - start, 90000);
	ASSERT_TRUE(test::WaitFor([&] { return fResponder->fLateReplied.load(); }));
	EXPECT_EQ(fResponder->fLateReply, B_BAD_PORT_ID);
	EXPECT_EQ(reply.what, 0u);
}

TEST_F(MessengerTest, RepliesGoToTheReplyHandler)
{
	BLooper* replyLooper = new BLooper("replies");
	Responder* replyHandler = new Responder("reply handler");
	replyLooper->AddHandler(replyHandler);
	replyLooper->Run();

	BMessage request('echo');
	request.AddString("text", "to the handler");
	// This send does not wait: the answer comes to the reply handler as a message of its own, in
	// the thread of replyLooper.
	ASSERT_EQ(BMessenger(fResponder).SendMessage(&request, replyHandler), B_OK);
	ASSERT_TRUE(replyHandler->WaitFor(1));
	BMessage reply = replyHandler->Received(0);
	EXPECT_EQ(reply.what, uint32('ecko'));
	EXPECT_STREQ(reply.GetString("text", ""), "to the handler");
	EXPECT_TRUE(replyHandler->fWasReply[0]);

	// A reply messenger works the same way.
	ASSERT_EQ(BMessenger(fResponder).SendMessage(&request, BMessenger(replyHandler)), B_OK);
	ASSERT_TRUE(replyHandler->WaitFor(2));

	if (replyLooper->Lock())
		replyLooper->Quit();
	delete replyHandler;
}

TEST_F(MessengerTest, AMessengerToADeletedHandlerFailsCleanly)
{
	Responder* handler = new Responder("short-lived");
	ASSERT_TRUE(fLooper->Lock());
	fLooper->AddHandler(handler);
	fLooper->Unlock();
	BMessenger messenger(handler);
	ASSERT_TRUE(messenger.IsValid());

	// Kept only as an address, the way a stale pointer reaches the API.
	BHandler* volatile stale = handler;
	ASSERT_TRUE(fLooper->Lock());
	delete handler;
	fLooper->Unlock();
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(messenger.Target(NULL), nullptr);
	// The looper still runs, so the error names the handler and not the port.
	EXPECT_EQ(messenger.SendMessage('gone'), B_BAD_HANDLER);
	BMessage reply;
	EXPECT_EQ(messenger.SendMessage('gone', &reply), B_BAD_HANDLER);
	EXPECT_FALSE(messenger.LockTarget());
	EXPECT_EQ(BMessenger(stale).IsValid(), false);
}

TEST_F(MessengerTest, AHandlerDeletedBeforeDispatchDropsTheMessage)
{
	Responder* handler = new Responder("doomed");
	ASSERT_TRUE(fLooper->Lock());
	fLooper->AddHandler(handler);
	fLooper->Unlock();
	BMessenger messenger(handler);

	// The message is queued while the looper is held, then its handler goes.
	ASSERT_TRUE(fLooper->Lock());
	std::atomic<status_t> status(B_ERROR);
	BMessage reply;
	// The send needs a thread of its own: it waits for a reply that cannot come while this thread
	// holds the looper.
	std::thread sender([&] {
		BMessage request('echo');
		status = messenger.SendMessage(&request, &reply, kTimeout, kTimeout);
	});
	// This thread's lock is the first request. A second shows that another thread now waits for
	// it, so the deletion falls into the running send.
	ASSERT_TRUE(test::WaitFor([&] { return fLooper->CountLockRequests() == 2; }));
	delete handler;
	fLooper->Unlock();
	sender.join();
	EXPECT_EQ(status, B_OK);
	EXPECT_EQ(reply.what, uint32(B_NO_REPLY));
}

TEST_F(MessengerTest, ASendWithReplyToTheCallersOwnLooperIsRefused)
{
	class SelfSender : public BHandler {
	public:
		void MessageReceived(BMessage*) override
		{
			BMessage request('self');
			BMessage reply;
			// Runs in the looper's own thread, the only one that could answer, so waiting would be
			// in vain. Were the send not refused, the one-second limit would end it.
			fResult = BMessenger(this).SendMessage(&request, &reply, B_INFINITE_TIMEOUT, 1000000);
			fDone = true;
		}
		std::atomic<status_t> fResult{B_OK};
		std::atomic<bool> fDone{false};
	};
	SelfSender* handler = new SelfSender;
	ASSERT_TRUE(fLooper->Lock());
	fLooper->AddHandler(handler);
	fLooper->Unlock();
	ASSERT_EQ(BMessenger(handler).SendMessage('go'), B_OK);
	ASSERT_TRUE(test::WaitFor([&] { return handler->fDone.load(); }));
	EXPECT_EQ(handler->fResult, B_MESSAGE_TO_SELF);
	ASSERT_TRUE(fLooper->Lock());
	delete handler;
	fLooper->Unlock();
}

TEST_F(MessengerTest, AMessengerOfAnotherTeamIsInvalidForNow)
{
	BMessenger remote;
	// The looper token is that of a looper running here, so nothing but the foreign team number
	// can make the messenger invalid.
	BPrivate::MessengerAccess::Set(&remote, current_team() + 1,
		BPrivate::MessengerAccess::LooperToken(BMessenger(fLooper)), BPrivate::B_PREFERRED_TOKEN);
	EXPECT_FALSE(remote.IsTargetLocal());
	EXPECT_FALSE(remote.IsValid());
	EXPECT_EQ(remote.SendMessage('far'), B_BAD_PORT_ID);
	BMessage reply;
	EXPECT_EQ(remote.SendMessage('far', &reply), B_BAD_PORT_ID);
	EXPECT_FALSE(remote.LockTarget());
}

} // namespace
