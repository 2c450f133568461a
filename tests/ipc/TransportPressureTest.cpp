// The transport under pressure, between real processes: message order
// across threads, memory kept per connection, peers that never read their
// replies, and a team at its descriptor limit.

#include <AppDefs.h>
#include <Errors.h>
#include <Message.h>
#include <Messenger.h>

#include "PeerProcess.h"
#include "RawConnection.h"
#include "TestEnvironment.h"
#include "app/MessageTransport.h"
#include "app/MessengerPrivate.h"
#include "ipc/Frame.h"
#include "ipc/RuntimeFolder.h"
#include "ipc/Transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <linux/sockios.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using BPrivate::MessengerAccess;

namespace {

constexpr bigtime_t kSecond = 1000000;

class TransportPressureTest : public testing::Test {
protected:
	void SetUp() override
	{
		test::PeerTokens peer;
		ASSERT_TRUE(test::ReadPeerTokens(fPeer, 10 * kSecond, &peer));
		MessengerAccess::Set(&fHandler, peer.team, peer.looper, peer.handler);
	}

	void TearDown() override { BPrivate::Transport::CloseConnections(); }

	std::string PortPath() const
	{
		return BPrivate::RuntimeFolder::PortPath(fHandler.Team(), MessengerAccess::LooperToken(fHandler));
	}

	// Raw connections to the port, as many as it lets be made.
	std::vector<int> Crowd(int count) const;

	// The peer's resident memory once it has answered a request; 0 when it
	// did not answer.
	size_t ResidentAnswering()
	{
		BMessage echo('ECHO');
		BMessage reply;
		if (fHandler.SendMessage(&echo, &reply, 5 * kSecond, 5 * kSecond) != B_OK)
			return 0;
		return test::ResidentBytes(fPeer.Team());
	}

	// A flooder of the handler, told the rest of its command line.
	std::unique_ptr<test::PeerProcess> Flooder(std::vector<std::string> arguments) const
	{
		arguments.insert(arguments.begin(),
			{std::to_string(fHandler.Team()), std::to_string(MessengerAccess::LooperToken(fHandler)),
				std::to_string(MessengerAccess::HandlerToken(fHandler))});
		return std::make_unique<test::PeerProcess>("ipc_flooder", arguments);
	}

	test::PeerProcess fPeer{"ipc_peer"};
	BMessenger fHandler;
};

// Before, a sender's messages went out on whatever connection was idle, and
// while another thread held one for its request, a few of 20,000 came in out
// of order. The race is given many chances, in a bounded number of rounds.
TEST_F(TransportPressureTest, OneThreadsMessagesArriveInOrderBesideRequests)
{
	constexpr int kRounds = 4;
	constexpr int32 kMessages = 10000;
	std::string payload(16 * 1024, 'p');
	for (int round = 0; round < kRounds; round++) {
		SCOPED_TRACE(round);
		std::atomic<bool> sending{true};
		std::atomic<int> requestErrors{0};
		std::thread requester([&] {
			while (sending) {
				BMessage request('ECHO');
				BMessage reply;
				if (fHandler.SendMessage(&request, &reply, 5 * kSecond, 5 * kSecond) != B_OK)
					requestErrors++;
			}
		});
		int32 sendErrors = 0;
		for (int32 i = 0; i < kMessages; i++) {
			BMessage message('SEQN');
			message.AddInt32("n", i);
			// Some large ones, which take longer to go through.
			if (i % 8 == 0)
				message.AddData("payload", B_RAW_TYPE, payload.data(), ssize_t(payload.size()));
			if (fHandler.SendMessage(&message, BMessenger(), 5 * kSecond) != B_OK)
				sendErrors++;
		}
		sending = false;
		requester.join();
		EXPECT_EQ(sendErrors, 0);
		EXPECT_EQ(requestErrors, 0);

		BMessage report('SEQR');
		BMessage reply;
		ASSERT_EQ(fHandler.SendMessage(&report, &reply, 5 * kSecond, 10 * kSecond), B_OK);
		EXPECT_EQ(reply.GetInt32("received", -1), kMessages);
		int32 outOfOrder = reply.GetInt32("out of order", -1);
		EXPECT_EQ(outOfOrder, 0);
		if (outOfOrder != 0) {
			printf("%d of %d out of order\n", int(outOfOrder), int(kMessages));
			break;
		}
	}
}

// Before, the buffer grown for one large frame stayed with its connection:
// about 120 MiB for each idle sender after a 60 MiB message.
TEST_F(TransportPressureTest, ALargeFrameLeavesNoLargeBufferBehind)
{
	constexpr int kSenders = 4;
	constexpr size_t kLarge = 60 * 1024 * 1024;
	BMessage echo('ECHO');
	BMessage reply;
	ASSERT_EQ(fHandler.SendMessage(&echo, &reply, 5 * kSecond, 5 * kSecond), B_OK);
	size_t before = test::ResidentBytes(fPeer.Team());
	ASSERT_GT(before, 0u);

	std::vector<std::thread> senders;
	std::atomic<int> errors{0};
	for (int i = 0; i < kSenders; i++) {
		senders.emplace_back([&] {
			BMessage large('LARG');
			std::string payload(kLarge, 'l');
			large.AddData("payload", B_RAW_TYPE, payload.data(), ssize_t(payload.size()));
			if (fHandler.SendMessage(&large, BMessenger(), 20 * kSecond) != B_OK)
				errors++;
			// On the same connection: once it is answered, the large one was
			// delivered and the connection is at rest.
			BMessage request('ECHO');
			BMessage answer;
			if (fHandler.SendMessage(&request, &answer, 20 * kSecond, 20 * kSecond) != B_OK)
				errors++;
		});
	}
	for (std::thread& sender : senders)
		sender.join();
	EXPECT_EQ(errors, 0);
	size_t after = test::ResidentBytes(fPeer.Team());
	printf("peer resident: %zu MiB before, %zu MiB after %d idle senders of %zu MiB each\n", before >> 20, after >> 20,
		kSenders, kLarge >> 20);
	// Far less than one large frame per connection.
	if (test::kMemoryIsMeasured) {
		EXPECT_LT(after, before + kLarge / 2);
	}
}

// Writes a frame whole, however slowly the port takes it: a frame given up
// halfway would leave the stream malformed, and a port drops a peer for
// that as well. 0, or the errno that ended it (EPIPE or ECONNRESET once the
// port has dropped the peer, ETIMEDOUT past the deadline).
int SendWhole(int fd, const std::vector<char>& frame, bigtime_t timeout)
{
	bigtime_t deadline = system_time() + timeout;
	size_t sent = 0;
	while (sent < frame.size()) {
		ssize_t count = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
		if (count > 0) {
			sent += size_t(count);
			continue;
		}
		if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
			return errno;
		if (system_time() >= deadline)
			return ETIMEDOUT;
	}
	return 0;
}

// A request from a thread of its own, so on a connection of its own, as a
// new client makes it, with both time-outs alike; how long it took.
status_t AskAsNewClient(const BMessenger& target, bigtime_t timeout, bigtime_t* took)
{
	status_t status = B_ERROR;
	std::thread([&] {
		BMessage request('ECHO');
		BMessage answer;
		bigtime_t start = system_time();
		status = target.SendMessage(&request, &answer, timeout, timeout);
		*took = system_time() - start;
	}).join();
	return status;
}

std::vector<int> TransportPressureTest::Crowd(int count) const
{
	std::vector<int> crowd;
	for (int i = 0; i < count; i++) {
		int fd = test::connect_raw(PortPath());
		if (fd < 0)
			break;
		crowd.push_back(fd);
	}
	return crowd;
}

// Before, each reply to a peer that did not read held the looper up to five
// seconds, and eight such peers kept it from answering anyone for 30 s.
TEST_F(TransportPressureTest, PeersThatNeverReadHoldUpNobody)
{
	constexpr int kPeers = 8;
	constexpr int kRequests = 100;
	std::string path = PortPath();
	// Each request asks for a reply of 256 KiB: far more in all than a
	// socket holds, and more than a peer may leave unread.
	BMessage echo('ECHO');
	std::string payload(256 * 1024, 'e');
	echo.AddData("payload", B_RAW_TYPE, payload.data(), ssize_t(payload.size()));
	// False once the port has dropped the peer.
	auto sendRequests = [&](int fd, int first, int count) {
		for (int request = first; request < first + count; request++) {
			BPrivate::FrameHeader header;
			header.flags = BPrivate::B_FRAME_WANTS_REPLY;
			header.looperToken = MessengerAccess::LooperToken(fHandler);
			header.handlerToken = MessengerAccess::HandlerToken(fHandler);
			header.channel = uint64(request + 1);
			std::vector<char> frame;
			EXPECT_EQ(BPrivate::BuildFrame(header, &echo, &frame), B_OK);
			int error = SendWhole(fd, frame, 10 * kSecond);
			if (error == EPIPE || error == ECONNRESET)
				return false;
			EXPECT_EQ(error, 0) << "the port took no request for 10 s: " << strerror(error);
			if (error != 0)
				return false;
		}
		return true;
	};
	// Enough requests for replies that fill each peer's socket.
	constexpr int kFirst = 4;
	std::vector<int> peers;
	for (int i = 0; i < kPeers; i++) {
		int fd = test::connect_raw(path);
		ASSERT_GE(fd, 0);
		peers.push_back(fd);
		// A send waits a second at a time, so the deadline of a whole frame
		// is kept.
		timeval sendTimeout = {1, 0};
		setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof(sendTimeout));
		ASSERT_TRUE(sendRequests(fd, 0, kFirst)) << "dropped before its replies were due";
	}

	// Answered at once; the bound, far below what the stalls took before,
	// leaves room for a loaded machine.
	BMessage request('ECHO');
	BMessage reply;
	bigtime_t start = system_time();
	EXPECT_EQ(fHandler.SendMessage(&request, &reply, 10 * kSecond, 10 * kSecond), B_OK);
	printf(
		"answered after %lld ms beside %d peers that never read\n", (long long)(system_time() - start) / 1000, kPeers);
	for (int fd : peers)
		sendRequests(fd, kFirst, kRequests - kFirst);

	// Each of them is dropped once its queue is full: waited for without
	// reading, since what a peer reads leaves room in its queue, and a port
	// still answering the last requests would then never fill it. After
	// what was already in its socket comes the end.
	for (int fd : peers) {
		pollfd hangUp = {fd, POLLRDHUP, 0};
		EXPECT_EQ(poll(&hangUp, 1, 20000), 1) << "the peer was not dropped in 20 s";
		timeval timeout = {20, 0};
		setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
		char buffer[65536];
		ssize_t got;
		while ((got = recv(fd, buffer, sizeof(buffer), 0)) > 0) {
		}
		EXPECT_TRUE(got == 0 || errno == ECONNRESET) << "the peer was not dropped";
		close(fd);
	}
}

int CountDescriptors(team_id team)
{
	return test::CountTeamEntries(team, "fd");
}

// CPU time a team has used, user and system, in microseconds.
bigtime_t CPUTime(team_id team)
{
	std::string path = "/proc/" + std::to_string(team) + "/stat";
	FILE* file = fopen(path.c_str(), "re");
	if (file == NULL)
		return -1;
	char buffer[1024];
	size_t size = fread(buffer, 1, sizeof(buffer) - 1, file);
	fclose(file);
	buffer[size] = '\0';
	// The fields after the name, which may hold anything, in parentheses.
	const char* at = strrchr(buffer, ')');
	unsigned long user = 0;
	unsigned long system = 0;
	if (at == NULL || sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
		return -1;
	return bigtime_t(user + system) * 1000000 / sysconf(_SC_CLK_TCK);
}

// Before, at the descriptor limit accept4() failed, the listening socket
// stayed readable and the looper spun at full speed for as long as that
// lasted.
TEST_F(TransportPressureTest, AtTheDescriptorLimitThePortNeitherSpinsNorStops)
{
	constexpr int kCrowd = 64;
	constexpr bigtime_t kWindow = kSecond;
	BMessage echo('ECHO');
	BMessage reply;
	ASSERT_EQ(fHandler.SendMessage(&echo, &reply, 5 * kSecond, 5 * kSecond), B_OK);
	int open = CountDescriptors(fPeer.Team());
	ASSERT_GT(open, 0);
	rlimit limit = {rlim_t(open + 16), rlim_t(open + 16)};
	ASSERT_EQ(prlimit(fPeer.Team(), RLIMIT_NOFILE, &limit, NULL), 0);

	std::vector<int> crowd = Crowd(kCrowd);
	ASSERT_EQ(crowd.size(), size_t(kCrowd));
	// The peer has taken what it could and sits at its limit.
	snooze(kWindow / 5);
	bigtime_t cpu = CPUTime(fPeer.Team());
	snooze(kWindow);
	cpu = CPUTime(fPeer.Team()) - cpu;
	printf("peer used %lld ms of CPU in %lld ms at its descriptor limit\n", (long long)cpu / 1000,
		(long long)kWindow / 1000);
	EXPECT_LT(cpu, kWindow / 5);

	// A peer already connected is answered.
	EXPECT_EQ(fHandler.SendMessage(&echo, &reply, 2 * kSecond, 2 * kSecond), B_OK);

	// Once descriptors are free again, a new connection is taken.
	for (int fd : crowd)
		close(fd);
	status_t status = B_ERROR;
	std::thread([&] { status = fHandler.SendMessage(&echo, &reply, 5 * kSecond, 5 * kSecond); }).join();
	EXPECT_EQ(status, B_OK);
}

// A crowd of connections takes no more than a bounded share of the port's
// team, and those already connected are answered meanwhile.
TEST_F(TransportPressureTest, APortKeepsABoundedNumberOfConnections)
{
	constexpr int kCap = 256;
	constexpr int kCrowd = kCap + 64;
	BMessage echo('ECHO');
	BMessage reply;
	ASSERT_EQ(fHandler.SendMessage(&echo, &reply, 5 * kSecond, 5 * kSecond), B_OK);
	int open = CountDescriptors(fPeer.Team());
	std::vector<int> crowd = Crowd(kCrowd);
	ASSERT_EQ(crowd.size(), size_t(kCrowd));
	EXPECT_EQ(fHandler.SendMessage(&echo, &reply, 2 * kSecond, 2 * kSecond), B_OK);
	int held = CountDescriptors(fPeer.Team()) - open;
	printf("peer holds %d of %d connections\n", held, kCrowd);
	EXPECT_LE(held, kCap);
	for (int fd : crowd)
		close(fd);
	status_t status = B_ERROR;
	std::thread([&] { status = fHandler.SendMessage(&echo, &reply, 5 * kSecond, 5 * kSecond); }).join();
	EXPECT_EQ(status, B_OK);
}

} // namespace

namespace {

// The most a team holds resident, sampled every 5 ms until Stop().
class ResidentPeak {
public:
	ResidentPeak(team_id team, size_t before)
		: fMost(before), fThread([this, team] {
			  while (fSampling) {
				  fMost = std::max(fMost.load(), test::ResidentBytes(team));
				  snooze(5000);
			  }
		  })
	{}
	~ResidentPeak() { Stop(); }

	void Stop()
	{
		fSampling = false;
		if (fThread.joinable())
			fThread.join();
	}
	size_t Most() const { return fMost; }

private:
	std::atomic<size_t> fMost;
	std::atomic<bool> fSampling{true};
	std::thread fThread;
};

// Before, the port read all that its peers sent into an unbounded queue:
// four peers flooding a looper that takes 0.5 ms a message made it grow by
// 20 to 30 MiB here (by gigabytes, with peers that never stop), a request
// waited most of a second behind them, and a send that only tried timed
// out and closed its connection. Now a sender waits for room; one that gives up (a
// time-out, or 0 to only try) sends again, and the receiver sees each
// message once, in each sender's order.
TEST_F(TransportPressureTest, AFloodOfSeveralPeersIsHeldToThePortsCapacity)
{
	constexpr int kFlooders = 5;
	constexpr int32 kWork = 500;
	// The time-out of each flooder: one only tries, one waits a little,
	// two as long as it takes. The last sends frames too large to go at
	// once, which its time-out cuts: its next ones must not overtake them.
	const bigtime_t timeouts[kFlooders] = {0, 20000, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT, 20000};
	const int32 counts[kFlooders] = {1500, 1500, 1500, 1500, 60};
	const size_t sizes[kFlooders] = {16 * 1024, 16 * 1024, 16 * 1024, 16 * 1024, 160 * 1024};
	int32 total = 0;
	for (int32 count : counts)
		total += count;
	BMessage reply;
	size_t before = ResidentAnswering();
	ASSERT_GT(before, 0u);

	std::vector<std::unique_ptr<test::PeerProcess>> flooders;
	for (int i = 0; i < kFlooders; i++) {
		flooders.push_back(Flooder({std::to_string(i), std::to_string(counts[i]), std::to_string(sizes[i]),
			std::to_string(timeouts[i]), std::to_string(kWork)}));
		ASSERT_GT(flooders.back()->Team(), 0);
	}

	// Meanwhile the receiver's memory stays low and a request is answered.
	ResidentPeak most(fPeer.Team(), before);
	bigtime_t slowest = 0;
	int unanswered = 0;
	bigtime_t end = system_time() + 90 * kSecond;
	std::vector<bool> done(kFlooders, false);
	auto running = [&] {
		bool any = false;
		for (int i = 0; i < kFlooders; i++) {
			done[i] = done[i] || flooders[i]->WaitForExit(0);
			any = any || !done[i];
		}
		return any;
	};
	while (running() && system_time() < end) {
		bigtime_t start = system_time();
		BMessage request('ECHO');
		BMessage answer;
		if (fHandler.SendMessage(&request, &answer, 10 * kSecond, 10 * kSecond) != B_OK)
			unanswered++;
		slowest = std::max(slowest, system_time() - start);
		snooze(50000);
	}
	most.Stop();
	int32 wouldBlock = 0;
	int32 timedOut = 0;
	for (int i = 0; i < kFlooders; i++) {
		std::string line = flooders[i]->ReadLine(10 * kSecond);
		int sent = -1;
		int timed = 0;
		int would = 0;
		int failed = -1;
		EXPECT_EQ(
			sscanf(line.c_str(), "sent %d timed-out %d would-block %d failed %d", &sent, &timed, &would, &failed), 4)
			<< "flooder " << i << ": " << line;
		EXPECT_EQ(sent, counts[i]) << "flooder " << i;
		EXPECT_EQ(failed, 0) << "flooder " << i;
		wouldBlock += would;
		timedOut += timed;
	}
	printf("peer resident: %zu MiB before, at most %zu MiB during a flood of %d messages from %d peers; "
		   "a request answered in %lld ms at the slowest; %d sends would block, %d timed out\n",
		before >> 20, most.Most() >> 20, int(total), kFlooders, (long long)slowest / 1000, int(wouldBlock),
		int(timedOut));
	EXPECT_EQ(unanswered, 0);
	EXPECT_GT(wouldBlock, 0);
	EXPECT_GT(timedOut, 0);
	// The queue's 200 messages (3.2 MiB of small ones, 9.4 MiB if the
	// large ones were all there) and a turn per connection; before, 20 to
	// 30 MiB more.
	if (test::kMemoryIsMeasured) {
		EXPECT_LT(most.Most(), before + 16 * 1024 * 1024);
	}

	// The last messages may still wait in their connections, behind others.
	BMessage report('SEQR');
	report.AddBool("keep", true);
	bigtime_t settled = system_time() + 30 * kSecond;
	do {
		ASSERT_EQ(fHandler.SendMessage(&report, &reply, 10 * kSecond, 30 * kSecond), B_OK);
	} while (reply.GetInt32("received", -1) < total && system_time() < settled && snooze(100000) == B_OK);
	EXPECT_EQ(reply.GetInt32("received", -1), total);
	EXPECT_EQ(reply.GetInt32("out of order", -1), 0);
}

// Before, with 1,200 idle connections held the port kept 256 and took no
// more: a new client's request waited in the backlog until an idle one
// closed. Now each new client closes the one idle the longest, never one
// with a request in flight.
TEST_F(TransportPressureTest, IdleConnectionsAtTheBoundKeepNobodyOut)
{
	constexpr int kIdle = 1200;
	rlimit limit;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
	if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < rlim_t(kIdle + 256))
		GTEST_SKIP() << "this process may not hold " << kIdle << " connections";
	rlimit raised = limit;
	raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(kIdle + 1024) : limit.rlim_max;
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);

	// A request held unanswered on a connection of its own, before the crowd.
	int held = test::connect_raw(PortPath());
	ASSERT_GE(held, 0);
	BMessage hold('HOLD');
	BPrivate::FrameHeader header;
	header.flags = BPrivate::B_FRAME_WANTS_REPLY;
	header.looperToken = MessengerAccess::LooperToken(fHandler);
	header.handlerToken = MessengerAccess::HandlerToken(fHandler);
	header.channel = 7;
	std::vector<char> frame;
	ASSERT_EQ(BPrivate::BuildFrame(header, &hold, &frame), B_OK);
	ASSERT_EQ(SendWhole(held, frame, 5 * kSecond), 0);
	BMessage echo('ECHO');
	BMessage reply;
	ASSERT_EQ(fHandler.SendMessage(&echo, &reply, 5 * kSecond, 5 * kSecond), B_OK);

	std::vector<int> crowd = Crowd(kIdle);
	ASSERT_EQ(crowd.size(), size_t(kIdle));
	// Each new client from a thread of its own, so on a new connection.
	for (int client = 0; client < 2; client++) {
		bigtime_t took = 0;
		status_t status = AskAsNewClient(fHandler, 2 * kSecond, &took);
		printf("a new client answered in %lld ms beside %d idle connections\n", (long long)took / 1000, kIdle);
		EXPECT_EQ(status, B_OK) << "client " << client;
	}

	// The held request's connection was kept: its answer comes.
	BMessage release('RELS');
	EXPECT_EQ(fHandler.SendMessage(&release, &reply, 5 * kSecond, 5 * kSecond), B_OK);
	BPrivate::FrameReader reader;
	BPrivate::FrameHeader answer;
	const char* body = NULL;
	size_t bodySize = 0;
	status_t status = B_WOULD_BLOCK;
	bigtime_t deadline = system_time() + 5 * kSecond;
	while (status == B_WOULD_BLOCK && system_time() < deadline) {
		pollfd ready = {held, POLLIN, 0};
		if (poll(&ready, 1, 100) <= 0)
			continue;
		size_t room;
		char* space = reader.Space(&room);
		ssize_t got = recv(held, space, room, MSG_DONTWAIT);
		if (got <= 0)
			break;
		reader.Commit(size_t(got));
		status = reader.Next(&answer, &body, &bodySize);
	}
	ASSERT_EQ(status, B_OK) << "the connection with a request in flight was closed";
	EXPECT_EQ(answer.channel, 7u);
	BMessage answered;
	ASSERT_EQ(answered.Unflatten(body, bodySize), B_OK);
	EXPECT_EQ(answered.what, uint32('HELD'));

	close(held);
	for (int fd : crowd)
		close(fd);
	BPrivate::Transport::CloseConnections();
	setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

namespace {

// Requests one at a time, each as a new client makes it, until the
// deadline or until more() says no: how many went unanswered within the
// time-out, and the slowest answer.
struct Answers {
	int unanswered = 0;
	int asked = 0;
	bigtime_t slowest = 0;
};

Answers AskUntil(const BMessenger& target, bigtime_t deadline, bigtime_t timeout, const std::function<bool()>& more)
{
	Answers answers;
	while (system_time() < deadline && more()) {
		bigtime_t took = 0;
		if (AskAsNewClient(target, timeout, &took) != B_OK)
			answers.unanswered++;
		answers.slowest = std::max(answers.slowest, took);
		answers.asked++;
		snooze(50000);
	}
	return answers;
}

// Before, four peers sending empty messages as fast as they could grew the
// receiver by about 100 MB a second: what the port read ahead of its queue
// was bounded in messages, not in bytes, and once the peers were gone all
// of it went into the queue at once, so requests waited seconds behind it.
// Now a connection is read only once what the port holds of it is queued,
// a bounded amount at a time, and what a closed peer left goes into the
// queue as room comes.
TEST_F(TransportPressureTest, AFloodOfEmptyMessagesIsBoundedInBytesAndLeavesNoBacklog)
{
	constexpr int kFlooders = 4;
	constexpr bigtime_t kFlood = 5 * kSecond;
	constexpr size_t kBound = 40 * 1024 * 1024;
	size_t before = ResidentAnswering();
	ASSERT_GT(before, 0u);

	std::vector<std::unique_ptr<test::PeerProcess>> flooders;
	for (int i = 0; i < kFlooders; i++) {
		flooders.push_back(Flooder({"empty"}));
		ASSERT_GT(flooders.back()->Team(), 0);
	}
	// A receiver that runs away ends the flood early, before it takes the
	// machine's memory.
	ResidentPeak most(fPeer.Team(), before);
	auto bounded = [&] { return !test::kMemoryIsMeasured || most.Most() < before + 4 * kBound; };
	Answers during = AskUntil(fHandler, system_time() + kFlood, 5 * kSecond, bounded);
	for (auto& flooder : flooders)
		flooder->Kill();
	Answers after = AskUntil(fHandler, system_time() + 2 * kSecond, kSecond, [] { return true; });
	most.Stop();
	printf("peer resident: %zu MiB before, at most %zu MiB during a flood of empty messages from %d peers; "
		   "requests answered in %lld ms at the slowest during it (%d of %d unanswered), %lld ms after it "
		   "(%d of %d unanswered)\n",
		before >> 20, most.Most() >> 20, kFlooders, (long long)during.slowest / 1000, during.unanswered, during.asked,
		(long long)after.slowest / 1000, after.unanswered, after.asked);
	if (test::kMemoryIsMeasured) {
		EXPECT_LT(most.Most(), before + kBound);
	}
	EXPECT_EQ(during.unanswered, 0);
	EXPECT_EQ(after.unanswered, 0);
	EXPECT_GT(after.asked, 0);
}

// Before, 300 connections each holding one byte of a frame, or a frame's
// header alone, kept every new client out for as long as they were held:
// at the bound the port closed only connections with nothing unread. Now a
// frame left incomplete for longer than a request waits is closed, and at
// the bound such a connection counts as idle.
TEST_F(TransportPressureTest, ConnectionsThatHoldPartOfAFrameKeepNobodyOut)
{
	constexpr int kHolders = 300;
	BMessage echo('ECHO');
	BMessage reply;
	ASSERT_EQ(fHandler.SendMessage(&echo, &reply, 5 * kSecond, 5 * kSecond), B_OK);
	BPrivate::FrameHeader header;
	header.looperToken = MessengerAccess::LooperToken(fHandler);
	header.handlerToken = MessengerAccess::HandlerToken(fHandler);
	std::vector<char> frame;
	ASSERT_EQ(BPrivate::BuildFrame(header, &echo, &frame), B_OK);
	std::vector<int> holders = Crowd(kHolders);
	ASSERT_EQ(holders.size(), size_t(kHolders));
	for (size_t i = 0; i < holders.size(); i++) {
		// One byte of the length, or the length and the header and nothing
		// of the body.
		size_t part = i % 2 == 0 ? 1 : BPrivate::kFramePrefixSize;
		ASSERT_EQ(send(holders[i], frame.data(), part, MSG_NOSIGNAL), ssize_t(part));
	}
	// Until the port has taken as many as it keeps, and read what they sent.
	auto read = [&] {
		int drained = 0;
		for (int fd : holders) {
			int unread = 0;
			drained += ioctl(fd, SIOCOUTQ, &unread) == 0 && unread == 0 ? 1 : 0;
		}
		return drained >= 256;
	};
	ASSERT_TRUE(test::WaitFor(read, 10 * kSecond));

	// A client that came with them is answered once their frames are
	// overdue.
	bigtime_t took = 0;
	status_t status = AskAsNewClient(fHandler, 15 * kSecond, &took);
	printf("a client beside %d connections that hold part of a frame was answered in %lld ms\n", kHolders,
		(long long)took / 1000);
	EXPECT_EQ(status, B_OK);

	// From then on every new client is answered at once.
	int asked = 0;
	Answers answers = AskUntil(fHandler, system_time() + 10 * kSecond, kSecond, [&] { return asked++ < 5; });
	printf("then %d of %d new clients unanswered within a second, the slowest in %lld ms\n", answers.unanswered,
		answers.asked, (long long)answers.slowest / 1000);
	EXPECT_EQ(answers.unanswered, 0);
	EXPECT_EQ(answers.asked, 5);

	// The port closed those it took.
	int closed = 0;
	for (int fd : holders) {
		pollfd hangUp = {fd, POLLRDHUP, 0};
		if (poll(&hangUp, 1, 0) == 1)
			closed++;
		close(fd);
	}
	printf("%d of %d closed by the port\n", closed, kHolders);
	EXPECT_GE(closed, 256);
}

} // namespace
