// The transport under pressure, between real processes: message order
// across threads, memory kept per connection, peers that never read their
// replies, and a team at its descriptor limit.

#include <AppDefs.h>
#include <Errors.h>
#include <Message.h>
#include <Messenger.h>

#include "PeerProcess.h"
#include "app/MessengerPrivate.h"
#include "ipc/Transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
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

// Resident memory of a team, in bytes; 0 when it cannot be read.
size_t ResidentBytes(team_id team)
{
	std::string path = "/proc/" + std::to_string(team) + "/status";
	FILE* file = fopen(path.c_str(), "re");
	if (file == NULL)
		return 0;
	char line[256];
	size_t kilobytes = 0;
	while (fgets(line, sizeof(line), file) != NULL) {
		if (sscanf(line, "VmRSS: %zu kB", &kilobytes) == 1)
			break;
	}
	fclose(file);
	return kilobytes * 1024;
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
	size_t before = ResidentBytes(fPeer.Team());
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
	size_t after = ResidentBytes(fPeer.Team());
	printf("peer resident: %zu MiB before, %zu MiB after %d idle senders of %zu MiB each\n", before >> 20, after >> 20,
		kSenders, kLarge >> 20);
	// Far less than one large frame per connection.
	EXPECT_LT(after, before + kLarge / 2);
}

} // namespace
