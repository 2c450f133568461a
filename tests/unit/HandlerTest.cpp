/*
 * Tests BHandler by itself and inside a looper: name, archive, next-handler chain, locking and
 * scripting specifiers. The chain test sends synchronous messages to a running looper, so the
 * counters change in the looper's thread and are read once the reply is in. The locking test takes
 * one handler into a looper, out of it and in again, and deletes it while it belongs there.
 */
#include <Handler.h>

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr bigtime_t kTimeout = 5000000;

// Counts what reaches it, and passes everything on.
class Counter : public BHandler {
public:
	Counter(const char* name) : BHandler(name) {}
	void MessageReceived(BMessage* message) override
	{
		fCount++;
		BHandler::MessageReceived(message);
	}
	// Atomic, since the looper's thread adds to it and the test's thread reads it.
	std::atomic<int> fCount{0};
};

TEST(HandlerTest, NameAndArchive)
{
	BHandler handler("first");
	EXPECT_STREQ(handler.Name(), "first");
	handler.SetName("second");
	EXPECT_STREQ(handler.Name(), "second");
	handler.SetName(NULL);
	EXPECT_EQ(handler.Name(), nullptr);
	EXPECT_EQ(handler.Looper(), nullptr);

	BHandler named("archived");
	BMessage archive;
	ASSERT_EQ(named.Archive(&archive), B_OK);
	EXPECT_STREQ(archive.GetString("_name", ""), "archived");
	EXPECT_STREQ(archive.GetString("class", ""), "BHandler");

	std::unique_ptr<BArchivable> object(instantiate_object(&archive));
	BHandler* copy = dynamic_cast<BHandler*>(object.get());
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy->Name(), "archived");

	BMessage notAHandler;
	notAHandler.AddString("class", "BSomethingElse");
	// An archive of another class, or none at all, gives NULL and not a half-filled handler.
	EXPECT_EQ(BHandler::Instantiate(&notAHandler), nullptr);
	EXPECT_EQ(BHandler::Instantiate(NULL), nullptr);
}

TEST(HandlerTest, UnhandledMessagesWalkTheChainToNotUnderstood)
{
	BLooper* looper = new BLooper("chain");
	Counter* first = new Counter("first");
	Counter* second = new Counter("second");
	looper->AddHandler(first);
	looper->AddHandler(second);
	first->SetNextHandler(second);
	// The self link must leave second in place: a chain that led back to its own start would pass
	// an unhandled message round without end.
	first->SetNextHandler(first);
	EXPECT_EQ(first->NextHandler(), second);
	looper->Run();

	struct Case {
		const char* name;
		uint32 what;
		status_t error;
	};
	const Case cases[] = {
		{"unknown message", 'huh?', B_MESSAGE_NOT_UNDERSTOOD},
		{"scripting message", B_GET_PROPERTY, B_BAD_SCRIPT_SYNTAX},
	};
	int expected = 0;
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		BMessage request(test.what);
		BMessage reply;
		ASSERT_EQ(BMessenger(first).SendMessage(&request, &reply, kTimeout, kTimeout), B_OK);
		expected++;
		// Both cases get the same reply code; the "error" field tells them apart.
		EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
		EXPECT_EQ(reply.GetInt32("error", B_OK), test.error);
		EXPECT_EQ(first->fCount, expected);
		EXPECT_EQ(second->fCount, expected);
	}

	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	// Quit() deletes the looper but not the handlers added to it.
	delete first;
	delete second;
}

TEST(HandlerTest, LockLooperFollowsTheHandlersLooper)
{
	BHandler* loose = new BHandler("loose");
	EXPECT_FALSE(loose->LockLooper());
	EXPECT_EQ(loose->LockLooperWithTimeout(1000), B_BAD_VALUE);

	BLooper* looper = new BLooper("owner");
	looper->AddHandler(loose);
	looper->Run();
	ASSERT_TRUE(loose->LockLooper());
	EXPECT_TRUE(looper->IsLocked());
	status_t fromOther = B_OK;
	// The lock is recursive within a thread, so the timeout has to be provoked from another one.
	// join() comes before fromOther is read.
	std::thread([&] { fromOther = loose->LockLooperWithTimeout(10000); }).join();
	EXPECT_EQ(fromOther, B_TIMED_OUT);

	// Removed from its looper, it has nothing to lock.
	EXPECT_TRUE(looper->RemoveHandler(loose));
	// With no looper any more, the handler has nothing to release; the looper's own Unlock() gives
	// back the lock taken above.
	loose->UnlockLooper();
	looper->Unlock();
	EXPECT_FALSE(loose->LockLooper());

	// A handler deleted while it belonged to a looper leaves it.
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(loose);
	// A looper counts itself among its handlers: 2 with loose, 1 without.
	EXPECT_EQ(looper->CountHandlers(), 2);
	delete loose;
	EXPECT_EQ(looper->CountHandlers(), 1);
	looper->Quit();
}

TEST(HandlerTest, BasicSpecifierResolution)
{
	BHandler handler("scripted");
	BMessage message(B_GET_PROPERTY);
	EXPECT_EQ(handler.ResolveSpecifier(&message, 0, NULL, B_DIRECT_SPECIFIER, NULL), &handler);
	EXPECT_EQ(handler.ResolveSpecifier(&message, 0, NULL, B_DIRECT_SPECIFIER, "Messenger"), &handler);
	EXPECT_EQ(handler.ResolveSpecifier(&message, 0, NULL, B_DIRECT_SPECIFIER, "NoSuchProperty"), nullptr);
	BMessage suites;
	EXPECT_EQ(handler.GetSupportedSuites(&suites), B_OK);
	EXPECT_EQ(handler.GetSupportedSuites(NULL), B_BAD_VALUE);
}

} // namespace
