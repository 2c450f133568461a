/*
 * Runs BInvoker against a live looper to check what it sends, where it goes and which calls it
 * refuses. The fixture starts a BLooper with two recording handlers, one as the target and one for
 * replies. Tests invoke from their own thread while the handlers record in the looper's thread, so
 * a test has to wait for the expected number of messages before it reads the recorded vectors.
 */
#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

constexpr bigtime_t kTimeout = 5000000;

class Sink : public BHandler {
public:
	Sink(const char* name = "sink") : BHandler(name) {}

	void MessageReceived(BMessage* message) override
	{
		// An 'askr' is answered with 'answ', which goes to the handler the invoker named for
		// replies.
		if (message->what == 'askr')
			message->SendReply('answ');
		std::lock_guard<std::mutex> guard(fLock);
		fReceived.push_back(message->what);
		fTexts.push_back(message->GetString("text", ""));
		// Kept for its address alone: the looper deletes the message after dispatch, so the
		// pointer may be compared but not followed.
		fPointers.push_back(message);
		fCondition.notify_all();
	}

	bool WaitFor(size_t count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fCondition.wait_for(
			guard, std::chrono::microseconds(kTimeout), [&] { return fReceived.size() >= count; });
	}

	// Read by the tests without the lock, which holds only once WaitFor() has returned and no
	// further message is on its way.
	std::vector<uint32> fReceived;
	std::vector<std::string> fTexts;
	std::vector<const BMessage*> fPointers;

private:
	std::mutex fLock;
	std::condition_variable fCondition;
};

class InvokerTest : public testing::Test {
protected:
	void SetUp() override
	{
		fLooper = new BLooper("invoked");
		fSink = new Sink;
		fReplies = new Sink("replies");
		fLooper->AddHandler(fSink);
		fLooper->AddHandler(fReplies);
		fLooper->Run();
	}
	void TearDown() override
	{
		// Quit() needs the looper locked and ends its loop; the sinks are deleted after it, when
		// no message can reach them.
		if (fLooper->Lock())
			fLooper->Quit();
		delete fSink;
		delete fReplies;
	}

	BLooper* fLooper;
	Sink* fSink;
	Sink* fReplies;
};

TEST_F(InvokerTest, InvokeSendsACopy)
{
	BMessage* model = new BMessage('clik');
	model->AddString("text", "first");
	BInvoker invoker(model, fSink);
	EXPECT_EQ(invoker.Message(), model);
	EXPECT_EQ(invoker.Command(), uint32('clik'));
	EXPECT_TRUE(invoker.IsTargetLocal());
	BLooper* looper = NULL;
	EXPECT_EQ(invoker.Target(&looper), fSink);
	EXPECT_EQ(looper, fLooper);
	EXPECT_EQ(invoker.Messenger(), BMessenger(fSink));

	ASSERT_EQ(invoker.Invoke(), B_OK);
	// The sink must still report "first": Invoke() sent the model as it stood at the call.
	model->ReplaceString("text", "changed");
	BMessage other('othr');
	other.AddString("text", "given");
	ASSERT_EQ(invoker.Invoke(&other), B_OK);
	ASSERT_TRUE(fSink->WaitFor(2));
	EXPECT_EQ(fSink->fReceived, (std::vector<uint32>{'clik', 'othr'}));
	EXPECT_EQ(fSink->fTexts, (std::vector<std::string>{"first", "given"}));
	EXPECT_NE(fSink->fPointers[0], model);
	EXPECT_NE(fSink->fPointers[1], &other);
}

TEST_F(InvokerTest, MessageTargetAndReplyHandler)
{
	BInvoker invoker;
	EXPECT_EQ(invoker.Invoke(), B_BAD_VALUE);
	EXPECT_EQ(invoker.Command(), 0u);
	// A message but nowhere to send it.
	invoker.SetMessage(new BMessage('none'));
	EXPECT_EQ(invoker.Invoke(), B_BAD_PORT_ID);

	// Ownership passes: the old message is deleted, the new one kept.
	invoker.SetMessage(new BMessage('askr'));
	EXPECT_EQ(invoker.Command(), uint32('askr'));
	Sink loose;
	// A handler that belongs to no looper cannot be a target.
	EXPECT_EQ(invoker.SetTarget(&loose), B_BAD_HANDLER);
	EXPECT_EQ(invoker.SetTarget(NULL, fLooper), B_OK);
	EXPECT_EQ(invoker.SetTarget(BMessenger(fSink)), B_OK);
	EXPECT_EQ(invoker.SetHandlerForReply(fReplies), B_OK);
	EXPECT_EQ(invoker.HandlerForReply(), fReplies);
	EXPECT_EQ(invoker.SetTimeout(1000), B_OK);
	EXPECT_EQ(invoker.Timeout(), 1000);

	ASSERT_EQ(invoker.Invoke(), B_OK);
	ASSERT_TRUE(fReplies->WaitFor(1));
	EXPECT_EQ(fReplies->fReceived[0], uint32('answ'));
	invoker.SetMessage(NULL);
	EXPECT_EQ(invoker.Message(), nullptr);
}

} // namespace
