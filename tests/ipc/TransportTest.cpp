#include <AppDefs.h>
#include <Errors.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "PeerProcess.h"
#include "RawConnection.h"
#include "TestEnvironment.h"
#include "app/LooperList.h"
#include "app/MessagePrivate.h"
#include "app/MessageTransport.h"
#include "app/MessengerPrivate.h"
#include "ipc/Frame.h"
#include "ipc/RuntimeFolder.h"
#include "ipc/Transport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <endian.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using BPrivate::MessengerAccess;

namespace {

// bigtime_t counts microseconds, so kSecond / 5 in the tests below is 200 ms.
constexpr bigtime_t kSecond = 1000000;

// Keeps what it receives, and answers 'HELO' so a peer can call back.
class RecordingHandler : public BHandler {
public:
	RecordingHandler() : BHandler("recorder") {}

	// Runs in the looper's thread while the test waits in its own, so the list is touched only
	// under fLock. The reply goes out before the lock is taken.
	void MessageReceived(BMessage* message) override
	{
		// A 'HELO' sent without waiting for a reply is recorded like any other message but not
		// answered.
		if (message->what == 'HELO' && message->IsSourceWaiting())
			message->SendReply('HEYA');
		std::lock_guard<std::mutex> guard(fLock);
		// A copy is kept because the looper deletes the message after dispatch. How it was
		// delivered is asked of the original and stored as fields, which tests read back later
		// from their own copy.
		fReceived.push_back(*message);
		fReceived.back().AddBool("was remote", message->IsSourceRemote());
		fReceived.back().AddBool("was reply", message->IsReply());
		fCondition.notify_all();
	}

	// Returns the oldest recorded message with this code. The list is searched before the first
	// wait, so a message that came earlier is found at once. Nothing is removed: a second call for
	// the same code gets the same message again. On a time-out it returns false and leaves *found
	// untouched.
	bool WaitFor(uint32 what, BMessage* found, bigtime_t timeout)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fCondition.wait_for(guard, std::chrono::microseconds(timeout), [&] {
			for (const BMessage& message : fReceived) {
				if (message.what == what) {
					*found = message;
					return true;
				}
			}
			return false;
		});
	}

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	std::vector<BMessage> fReceived;
};

class TransportTest : public testing::Test {
protected:
	void SetUp() override
	{
		test::PeerTokens peer;
		ASSERT_TRUE(test::ReadPeerTokens(fPeer, 10 * kSecond, &peer));
		MessengerAccess::Set(&fHandler, peer.team, peer.looper, peer.handler);
		MessengerAccess::Set(&fPreferred, peer.team, peer.looper, BPrivate::B_PREFERRED_TOKEN);
		MessengerAccess::Set(&fOther, peer.team, peer.other, BPrivate::B_PREFERRED_TOKEN);

		fLooper = new BLooper("test looper");
		fRecorder = new RecordingHandler;
		fLooper->AddHandler(fRecorder);
		fRecorderMessenger = BMessenger(fRecorder);
		fLooper->Run();
		// The port opens when the loop starts.
		test::WaitFor([&] { return BPrivate::Transport::IsPortAlive(current_team(), LooperToken()); }, 5000000);
		ASSERT_TRUE(BPrivate::Transport::IsPortAlive(current_team(), LooperToken()));
	}

	void TearDown() override
	{
		// Quit() needs the looper locked. It deletes the looper along with the handlers added to
		// it, so fRecorder must not be deleted separately or used afterwards.
		if (fLooper != NULL && fLooper->Lock())
			fLooper->Quit();
		BPrivate::Transport::CloseConnections();
	}

	int32 LooperToken() const { return MessengerAccess::LooperToken(fRecorderMessenger); }

	// Allows 1 s for delivery and 5 s for the reply. The longer wait lets it also be used on a
	// looper that is still finishing earlier work.
	status_t Echo(const BMessenger& target, BMessage* reply)
	{
		BMessage request('ECHO');
		return target.SendMessage(&request, reply, kSecond, 5 * kSecond);
	}

	// Made anew with the fixture for each test, so a test may block or kill its peer without
	// affecting the next.
	test::PeerProcess fPeer{"ipc_peer"};
	BMessenger fHandler;
	BMessenger fPreferred;
	BMessenger fOther;
	BLooper* fLooper = NULL;
	RecordingHandler* fRecorder = NULL;
	BMessenger fRecorderMessenger;
};

TEST_F(TransportTest, RequestReachesItsHandlerAndIsAnswered)
{
	// The first two rows reach the same handler by different routes, by its own token and as the
	// looper's preferred handler; the third goes to a different looper in the same team.
	struct {
		const char* name;
		BMessenger* target;
		const char* handler;
	} cases[] = {
		{"handler token", &fHandler, "first"},
		{"preferred handler", &fPreferred, "first"},
		{"other looper", &fOther, "other"},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.name);
		EXPECT_TRUE(entry.target->IsValid());
		EXPECT_FALSE(entry.target->IsTargetLocal());
		EXPECT_EQ(entry.target->Team(), fPeer.Team());

		BMessage request('ECHO');
		request.AddString("text", "hello there");
		request.AddMessenger("messenger", fRecorderMessenger);
		std::vector<char> big(300000, 'x');
		request.AddData("big", B_RAW_TYPE, big.data(), big.size());
		BMessage reply;
		ASSERT_EQ(entry.target->SendMessage(&request, &reply, kSecond, 5 * kSecond), B_OK);
		EXPECT_EQ(reply.what, uint32('ECHD'));
		EXPECT_TRUE(reply.IsReply());
		EXPECT_STREQ(reply.GetString("text", ""), "hello there");
		EXPECT_STREQ(reply.GetString("handler", ""), entry.handler);
		EXPECT_TRUE(reply.GetBool("remote", false));
		EXPECT_TRUE(reply.GetBool("waiting", false));
		BMessenger messenger;
		EXPECT_EQ(reply.FindMessenger("messenger", &messenger), B_OK);
		// The messenger has crossed to the peer and back and must still name the recorder in this
		// team.
		EXPECT_EQ(messenger, fRecorderMessenger);
		const void* data;
		ssize_t size;
		ASSERT_EQ(reply.FindData("big", B_RAW_TYPE, &data, &size), B_OK);
		EXPECT_EQ(size_t(size), big.size());
	}
}

TEST_F(TransportTest, PeerCallsBackThroughAMessengerItWasSent)
{
	// The peer's reply carries the answer it got from the recorder, so it has to call back before
	// it can reply. This thread is blocked in SendMessage() meanwhile; the call is served by
	// fLooper's thread.
	BMessage request('CALL');
	request.AddMessenger("target", fRecorderMessenger);
	BMessage reply;
	ASSERT_EQ(fHandler.SendMessage(&request, &reply, kSecond, 10 * kSecond), B_OK);
	EXPECT_EQ(reply.GetInt32("status", -1), B_OK);
	EXPECT_EQ(uint32(reply.GetInt32("answer", 0)), uint32('HEYA'));

	BMessage call;
	ASSERT_TRUE(fRecorder->WaitFor('HELO', &call, 5 * kSecond));
	EXPECT_TRUE(call.GetBool("was remote", false));
	EXPECT_EQ(call.GetInt32("team", -1), fPeer.Team());
}

TEST_F(TransportTest, ReplyHandlerGetsTheReplyAsAMessage)
{
	BMessage request('ECHO');
	request.AddInt32("number", 42);
	// The call returns without waiting for the answer, which is delivered to the recorder as an
	// ordinary message.
	ASSERT_EQ(fHandler.SendMessage(&request, fRecorderMessenger, kSecond), B_OK);

	BMessage reply;
	ASSERT_TRUE(fRecorder->WaitFor('ECHD', &reply, 5 * kSecond));
	EXPECT_EQ(reply.GetInt32("number", 0), 42);
	EXPECT_TRUE(reply.GetBool("was reply", false));
	EXPECT_TRUE(reply.GetBool("was remote", false));
	// The peer reports here whether its sender was waiting. The default is true, so a missing
	// field fails the check just as a wrong value does.
	EXPECT_FALSE(reply.GetBool("waiting", true));
	EXPECT_EQ(reply.GetInt32("return team", -1), current_team());
}

TEST_F(TransportTest, ReplyTimeOutEndsTheWaitAndSpoilsNothing)
{
	BMessage slow('SLOW');
	// In milliseconds: long past the 200 ms reply time-out, yet short enough for the later echo to
	// the same looper to finish within its 5 s.
	slow.AddInt32("delay", 1500);
	BMessage reply;
	bigtime_t start = system_time();
	EXPECT_EQ(fHandler.SendMessage(&slow, &reply, kSecond, kSecond / 5), B_TIMED_OUT);
	bigtime_t waited = system_time() - start;
	EXPECT_GE(waited, kSecond / 5);
	// The bound lies below the 1.5 s delay, so a wait that lasted until the late reply would fail
	// here.
	EXPECT_LT(waited, kSecond);

	// The other looper answers meanwhile; the slow one once it is done,
	// with its own reply and not the late one.
	EXPECT_EQ(Echo(fOther, &reply), B_OK);
	EXPECT_EQ(Echo(fHandler, &reply), B_OK);
	EXPECT_EQ(reply.what, uint32('ECHD'));
}

TEST_F(TransportTest, UnansweredRequestGetsNoReply)
{
	BMessage request('NORE');
	BMessage reply;
	// B_OK does not mean that the handler answered: a request dropped without a reply also
	// succeeds, and the code of the reply, B_NO_REPLY, tells the two apart.
	ASSERT_EQ(fHandler.SendMessage(&request, &reply, kSecond, 5 * kSecond), B_OK);
	EXPECT_EQ(reply.what, uint32(B_NO_REPLY));
}

TEST_F(TransportTest, GoneTargetsAreRefused)
{
	// The looper here is real and only the handler token is unknown, so the peer has to look it up
	// before the request can be refused. For goneLooper there is no port to connect to, and
	// sending fails with or without a wait.
	BMessenger goneHandler;
	MessengerAccess::Set(&goneHandler, fPeer.Team(), MessengerAccess::LooperToken(fHandler), 99999);
	BMessenger goneLooper;
	MessengerAccess::Set(&goneLooper, fPeer.Team(), 99999, BPrivate::B_PREFERRED_TOKEN);

	BMessage request('ECHO');
	BMessage reply;
	EXPECT_EQ(goneHandler.SendMessage(&request, &reply, kSecond, kSecond), B_BAD_HANDLER);
	// Without a wait the other side drops it.
	EXPECT_EQ(goneHandler.SendMessage(&request, BMessenger(), kSecond), B_OK);
	EXPECT_FALSE(goneLooper.IsValid());
	EXPECT_EQ(goneLooper.SendMessage(&request, &reply, kSecond, kSecond), B_BAD_PORT_ID);
	EXPECT_EQ(goneLooper.SendMessage(&request, BMessenger(), kSecond), B_BAD_PORT_ID);
	EXPECT_EQ(Echo(fHandler, &reply), B_OK);
}

TEST_F(TransportTest, PeerKilledMidRequestEndsTheWait)
{
	BMessage request('KILL');
	BMessage reply;
	bigtime_t start = system_time();
	EXPECT_EQ(fHandler.SendMessage(&request, &reply, kSecond, 30 * kSecond), B_BAD_PORT_ID);
	EXPECT_LT(system_time() - start, 5 * kSecond);
	// Not reaped yet, as a crashed team whose parent has not looked. Its
	// connections close while it dies, a moment before its last files do.
	test::WaitFor([&] { return !fHandler.IsValid(); }, kSecond);
	EXPECT_FALSE(fHandler.IsValid());
	EXPECT_FALSE(fOther.IsValid());
	EXPECT_EQ(Echo(fOther, &reply), B_BAD_PORT_ID);
}

TEST_F(TransportTest, PeerThatNeverReadsTimesTheSenderOut)
{
	BMessage block('BLCK');
	ASSERT_EQ(fHandler.SendMessage(&block, BMessenger(), kSecond), B_OK);

	BMessage flood('FLUD');
	// Each message carries 1 MiB, and up to 64 are sent, so what the blocked looper leaves unread
	// has to fill the buffers on the way well before the loop runs out.
	std::vector<char> big(1 << 20, 'f');
	flood.AddData("data", B_RAW_TYPE, big.data(), big.size());
	status_t status = B_OK;
	bigtime_t waited = 0;
	for (int i = 0; i < 64 && status == B_OK; i++) {
		bigtime_t start = system_time();
		status = fHandler.SendMessage(&flood, BMessenger(), kSecond / 5);
		// Overwritten on each round, so after the loop it holds the time of the send that failed,
		// which had a 200 ms limit.
		waited = system_time() - start;
	}
	EXPECT_EQ(status, B_TIMED_OUT);
	EXPECT_LT(waited, kSecond);

	// The stalled looper holds up nobody else, in its team or in ours.
	BMessage reply;
	EXPECT_EQ(Echo(fOther, &reply), B_OK);
	BMessage request('HELO');
	// This goes to the local recorder, which answers 'HELO' because the sender is waiting.
	EXPECT_EQ(fRecorderMessenger.SendMessage(&request, &reply, kSecond, kSecond), B_OK);
}

// Builds a complete frame, prefix included, for tests that write to the socket themselves. Header
// fields not set here keep their defaults.
std::vector<char> valid_frame(int32 looperToken, int32 handlerToken, uint32 what)
{
	BPrivate::FrameHeader header;
	header.looperToken = looperToken;
	header.handlerToken = handlerToken;
	BMessage message(what);
	std::vector<char> frame;
	BPrivate::BuildFrame(header, &message, &frame);
	return frame;
}

TEST_F(TransportTest, BadFrameClosesOnlyItsConnection)
{
	int32 looper = MessengerAccess::LooperToken(fHandler);
	std::vector<char> badMagic = valid_frame(looper, BPrivate::B_PREFERRED_TOKEN, 'ECHO');
	badMagic[4] ^= 0x55;
	std::vector<char> badBody = valid_frame(looper, BPrivate::B_PREFERRED_TOKEN, 'ECHO');
	for (size_t i = BPrivate::kFramePrefixSize; i < badBody.size(); i++)
		badBody[i] = char(0xa5);
	struct {
		const char* name;
		std::vector<char> bytes;
	} cases[] = {
		{"huge length", {char(0xf0), char(0xff), char(0xff), char(0xff), 'x'}},
		{"length shorter than a header", {4, 0, 0, 0, 1, 2, 3, 4}},
		{"bad magic", badMagic},
		{"body that is no message", badBody},
		{"another looper's token", valid_frame(looper + 1, BPrivate::B_PREFERRED_TOKEN, 'ECHO')},
		{"the loop's private token", valid_frame(looper, BPrivate::B_QUIT_LOOP_TOKEN, B_QUIT_LOOP_MESSAGE)},
	};

	std::string path = BPrivate::RuntimeFolder::PortPath(fPeer.Team(), looper);
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.name);
		int fd = test::connect_raw(path);
		ASSERT_GE(fd, 0);
		timeval timeout = {5, 0};
		setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
		ASSERT_EQ(send(fd, entry.bytes.data(), entry.bytes.size(), MSG_NOSIGNAL), ssize_t(entry.bytes.size()));
		char byte;
		// Closed by the peer: end of file, not the receive time-out.
		EXPECT_EQ(recv(fd, &byte, 1, 0), 0);
		close(fd);

		BMessage reply;
		EXPECT_EQ(Echo(fHandler, &reply), B_OK);
	}
}

// Only root can be another user; the folder and the socket are opened up
// for a moment so that the kernel lets the stranger connect at all, which
// leaves the peer's own check of the caller as the only guard.
TEST_F(TransportTest, FramesFromAnotherUserAreRefused)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "only root can connect as another user";
	int32 looper = MessengerAccess::LooperToken(fHandler);
	std::string folder = BPrivate::RuntimeFolder::Path();
	std::string path = BPrivate::RuntimeFolder::PortPath(fPeer.Team(), looper);
	std::vector<char> frame = valid_frame(looper, BPrivate::B_PREFERRED_TOKEN, 'ECHO');
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
	// Every folder from the test's private root down to the port.
	std::vector<std::string> folders;
	// Cuts off one path component per step and stops once the path is shorter than the root. With
	// root /t/r and folder /t/r/a/b it collects /t/r/a/b, /t/r/a and /t/r, but not /t.
	for (std::string at = folder; at.size() >= test::TemporaryRoot().size(); at = at.substr(0, at.rfind('/')))
		folders.push_back(at);
	for (const std::string& at : folders)
		ASSERT_EQ(chmod(at.c_str(), 0711), 0) << at;
	// Connecting to a Unix socket takes write permission on its file.
	ASSERT_EQ(chmod(path.c_str(), 0777), 0);

	// The path and frame are prepared before the fork: the child has only this thread, and a lock
	// held by another one at that moment would stay locked in it for good. It leaves through
	// _exit() so that no fixture or test clean-up runs twice.
	pid_t child = fork();
	if (child == 0) {
		// Should the child hang, the signal ends it, waitpid() returns and the WIFEXITED check
		// fails.
		alarm(10);
		// The group goes first: once the user is no longer root, changing it is not permitted.
		if (setgid(65534) != 0 || setuid(65534) != 0)
			_exit(10);
		int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
			_exit(11);
		send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
		timeval timeout = {5, 0};
		setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
		char byte;
		// Dropped at once (end of file, or a reset since the frame was never
		// read): never a reply and never the time-out.
		ssize_t got = recv(fd, &byte, 1, 0);
		if (got == 0 || (got < 0 && errno == ECONNRESET))
			_exit(0);
		// 12 means that the peer sent something back, 13 that the wait timed out or failed in
		// another way.
		_exit(got > 0 ? 12 : 13);
	}
	int status = 0;
	waitpid(child, &status, 0);
	// The permissions are put back before the child's status is asserted, since a failed assertion
	// leaves the test at once.
	chmod(path.c_str(), 0600);
	for (const std::string& at : folders)
		chmod(at.c_str(), 0700);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);

	BMessage reply;
	EXPECT_EQ(Echo(fHandler, &reply), B_OK);
}

// Before, a message of more fields than Unflatten takes was sent, and the
// port that got it dropped the connection it came on: B_BAD_PORT_ID, as if
// the peer had gone. Now the field past the bound is refused at the add, and
// the message goes.
TEST_F(TransportTest, AMessageOfAsManyFieldsAsCanBeReadIsDelivered)
{
	BMessage request('ECHO');
	for (int32 i = 0; i < B_MESSAGE_MAX_FIELDS; i++)
		ASSERT_EQ(request.AddInt8(std::to_string(i).c_str(), 1), B_OK) << i;
	EXPECT_EQ(request.AddInt8("one too many", 1), B_NO_MEMORY);
	BMessage reply;
	ASSERT_EQ(fHandler.SendMessage(&request, &reply, 5 * kSecond, 10 * kSecond), B_OK);
	EXPECT_EQ(reply.what, uint32('ECHD'));
	EXPECT_EQ(reply.CountNames(B_ANY_TYPE), B_MESSAGE_MAX_FIELDS);
}

// A socket listening at path, as a port listens; -1 when it cannot be made.
int listen_at(const std::string& path, int flags)
{
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
	if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 8) != 0)) {
		close(fd);
		return -1;
	}
	return fd;
}

// Before, only the messenger's making looked at the port: a new connection
// followed a link put in the socket's place to whatever it named.
TEST_F(TransportTest, APortSwappedForALinkIsNotFollowed)
{
	BMessage reply;
	ASSERT_EQ(Echo(fHandler, &reply), B_OK);
	BPrivate::Transport::CloseConnections();

	std::string path = BPrivate::RuntimeFolder::PortPath(fPeer.Team(), MessengerAccess::LooperToken(fHandler));
	std::string decoyPath = BPrivate::RuntimeFolder::Path() + "/decoy";
	int decoy = listen_at(decoyPath, SOCK_NONBLOCK);
	ASSERT_GE(decoy, 0);
	ASSERT_EQ(rename(path.c_str(), (path + ".real").c_str()), 0);
	ASSERT_EQ(symlink(decoyPath.c_str(), path.c_str()), 0);

	BMessage request('ECHO');
	EXPECT_EQ(fHandler.SendMessage(&request, BMessenger(), kSecond), B_BAD_PORT_ID);
	EXPECT_EQ(fHandler.SendMessage(&request, &reply, kSecond, kSecond), B_BAD_PORT_ID);
	int accepted = accept4(decoy, NULL, NULL, SOCK_CLOEXEC);
	EXPECT_LT(accepted, 0) << "the link was followed";
	if (accepted >= 0)
		close(accepted);

	unlink(path.c_str());
	ASSERT_EQ(rename((path + ".real").c_str(), path.c_str()), 0);
	close(decoy);
	unlink(decoyPath.c_str());
	EXPECT_EQ(Echo(fHandler, &reply), B_OK);
}

// Before, a reply whose length passed the bound of every message was taken
// for a broken peer, B_BAD_PORT_ID, as any malformed frame is. Now it is
// refused from its header, before its body is read, and told as too large.
TEST_F(TransportTest, AReplyLargerThanAnyMessageIsRefusedUnread)
{
	// A looper of a team of its own, played by this thread: its port
	// answers a request with the header of a reply too long, part of that
	// body, and waits for the sender to close.
	constexpr int32 kLooper = 999999;
	std::string path = BPrivate::RuntimeFolder::PortPath(fPeer.Team(), kLooper);
	int listening = listen_at(path, 0);
	ASSERT_GE(listening, 0);
	BMessenger target;
	MessengerAccess::Set(&target, fPeer.Team(), kLooper, BPrivate::B_PREFERRED_TOKEN);

	const size_t claims[] = {BPrivate::kFrameMaxBody + 1, UINT32_MAX - 40};
	for (size_t claimed : claims) {
		SCOPED_TRACE(claimed);
		bool closed = false;
		std::thread port([&] {
			int fd = accept4(listening, NULL, NULL, SOCK_CLOEXEC);
			if (fd < 0)
				return;
			timeval timeout = {5, 0};
			setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
			setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
			BPrivate::FrameReader reader;
			BPrivate::FrameHeader request;
			const char* body;
			size_t bodySize;
			while (reader.Next(&request, &body, &bodySize) == B_WOULD_BLOCK) {
				size_t room;
				char* space = reader.Space(&room);
				ssize_t got = recv(fd, space, room, 0);
				if (got <= 0)
					break;
				reader.Commit(size_t(got));
			}
			BPrivate::FrameHeader header;
			header.flags = BPrivate::B_FRAME_IS_REPLY;
			header.channel = request.channel;
			std::vector<char> reply;
			BPrivate::BuildFrame(header, size_t(0), &reply);
			uint32 length = htole32(uint32(claimed + BPrivate::kFramePrefixSize - 4));
			memcpy(reply.data(), &length, sizeof(length));
			reply.resize(reply.size() + 1024 * 1024, 'r');
			send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
			char byte;
			while (recv(fd, &byte, 1, 0) > 0) {
			}
			closed = errno != EAGAIN && errno != EWOULDBLOCK;
			close(fd);
		});
		BMessage request('ECHO');
		BMessage reply;
		bigtime_t start = system_time();
		EXPECT_EQ(target.SendMessage(&request, &reply, 5 * kSecond, 5 * kSecond), B_BAD_VALUE);
		EXPECT_LT(system_time() - start, 4 * kSecond);
		port.join();
		EXPECT_TRUE(closed) << "the connection was kept";
	}
	close(listening);
	unlink(path.c_str());
}

} // namespace
