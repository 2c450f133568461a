// The frame reader's fuzzer has seeds made here from real frames; this test
// replays them, and every input the fuzzer ever crashed on, through the
// fuzzer's own checks.
//
// To write the seeds again after a deliberate change of the frame format:
//   FRAME_WRITE_SEEDS=1 ./FrameCorpusTest --gtest_filter='*Seeds*'

#include "../fuzz/FrameFuzz.cpp"

#include <AppDefs.h>
#include <Message.h>

#include "FuzzInputs.h"
#include "TestEnvironment.h"
#include "app/MessageTransport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The real BuildFrame makes the bytes, so the seeds follow the frame format. The message may be
// NULL for a frame that carries a status alone. EXPECT is used because ASSERT cannot return from a
// function with a result.
std::string frame_of(const BPrivate::FrameHeader& header, const BMessage* message)
{
	std::vector<char> frame;
	EXPECT_EQ(BPrivate::BuildFrame(header, message, &frame), B_OK);
	return std::string(frame.begin(), frame.end());
}

// The first byte of a fuzzer input says how the rest is fed to the reader: a small number,
// optionally combined with the flags named in Seeds.
std::string seed(uint8 how, const std::string& stream)
{
	return std::string(1, char(how)) + stream;
}

// A script step that makes a well-formed frame with a body of that length.
std::string scripted_frame(uint8 flags, size_t body)
{
	std::string step(1, '\x01');
	step += char(flags);
	// The length takes three bytes, highest first: 70000 is 0x011170 and becomes 01, 11, 70. A
	// body of 16 MiB or more would lose its upper bits here.
	step += char(body >> 16);
	step += char(body >> 8);
	step += char(body);
	return step;
}

// Pairs each seed's file name with its bytes. The contents must come out the same on each run,
// because SeedsAreCurrent hands this list to CheckSeeds.
std::vector<std::pair<std::string, std::string>> Seeds()
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Replicant", int32(0));
	request.AddSpecifier("Shelf");
	request.AddSpecifier("View", "ContainerView");
	request.AddSpecifier("Window", int32(0));
	BPrivate::FrameHeader asking;
	asking.flags = BPrivate::B_FRAME_WANTS_REPLY;
	asking.looperToken = 3;
	asking.handlerToken = -2;
	asking.channel = 17;
	std::string requestFrame = frame_of(asking, &request);

	BMessage reply(B_REPLY);
	reply.AddInt32("error", B_OK);
	reply.AddString("result", "Clock");
	BPrivate::FrameHeader answering;
	answering.flags = BPrivate::B_FRAME_IS_REPLY;
	// The reply uses the request's channel, 17, while the refusal below has its own, 18.
	answering.channel = 17;
	std::string replyFrame = frame_of(answering, &reply);

	BPrivate::FrameHeader refusing;
	refusing.flags = BPrivate::B_FRAME_IS_REPLY | BPrivate::B_FRAME_STATUS_ONLY;
	refusing.channel = 18;
	refusing.status = B_BAD_HANDLER;
	// With no message, the refusal is carried by the status in the header alone.
	std::string statusFrame = frame_of(refusing, NULL);

	BMessage note('NOTE');
	note.AddString("text", "hello");
	BPrivate::FrameHeader posting;
	posting.flags = BPrivate::B_FRAME_HAS_REPLY_TO;
	posting.looperToken = 5;
	posting.handlerToken = 9;
	posting.replyTeam = 1234;
	posting.replyLooper = 1;
	posting.replyHandler = -2;
	std::string postFrame = frame_of(posting, &note);

	std::string badMagic = replyFrame;
	// Flipping one bit always changes the byte, whatever it holds. Byte 4 lies just behind the
	// four length bytes, so the length still fits the frame.
	badMagic[4] ^= 0x20;
	std::string shortLength = replyFrame;
	// The first four bytes become 12, 0, 0, 0 while the rest of the frame stays, so the stated
	// length no longer matches the data.
	shortLength[0] = 12;
	shortLength[1] = shortLength[2] = shortLength[3] = 0;

	using fuzz::kScripted;
	using fuzz::kThroughSocket;
	using fuzz::kTrimBetweenReads;
	// The damaged seeds start with a whole frame or follow one with more data, except for the
	// short length, which stands alone. The scripted seeds describe large frames and do not
	// contain them: the one with a 2 MiB body takes 16 bytes, one for the mode, five for each of
	// two frames and five for the raw step. That raw step begins with a NUL, so its string needs
	// an explicit length.
	return {
		{"seed-request", seed(0, requestFrame)},
		{"seed-request-in-small-pieces", seed(1, requestFrame + replyFrame)},
		{"seed-replies-across-the-header", seed(2 | kTrimBetweenReads, replyFrame + statusFrame + replyFrame)},
		{"seed-reply-to", seed(3, postFrame)},
		{"seed-truncated", seed(6, requestFrame + replyFrame.substr(0, replyFrame.size() - 3))},
		{"seed-bad-magic", seed(7, requestFrame + badMagic + replyFrame)},
		{"seed-short-length", seed(0, shortLength)},
		{"seed-through-a-socket", seed(kThroughSocket | kTrimBetweenReads | 4, postFrame + requestFrame)},
		{"seed-large-frames",
			seed(kScripted | kTrimBetweenReads | 5,
				scripted_frame(0, 2 * 1024 * 1024) + scripted_frame(2, 100) + std::string("\x00\x03xyz", 5))},
		{"seed-large-frames-through-a-socket",
			seed(kScripted | kThroughSocket | 4, scripted_frame(1, 70000) + scripted_frame(0, 0))},
	};
}

} // namespace

TEST(FrameCorpusTest, SeedsAreCurrent)
{
	test::CheckSeeds("FrameFuzz", Seeds(), "FRAME_WRITE_SEEDS");
}

TEST(FrameCorpusTest, CorpusAndCrashesReplayCleanly)
{
	std::vector<fs::path> seeds = test::FuzzInputs("corpus", "FrameFuzz");
	// The corpus may hold more inputs than the seeds, but not fewer. Without this check an empty
	// or misplaced folder would let the loop pass with nothing replayed. The crash folder has no
	// such minimum, since it may well be empty.
	EXPECT_GE(seeds.size(), Seeds().size());
	for (const fs::path& file : seeds)
		test::ReplayFuzzInput(file, LLVMFuzzerTestOneInput);
	for (const fs::path& file : test::FuzzInputs("crashes", "FrameFuzz"))
		test::ReplayFuzzInput(file, LLVMFuzzerTestOneInput);
}

// The checks themselves: a reader that took a frame wrongly is caught.
TEST(FrameCorpusTest, TheVerdictFollowsTheFormat)
{
	BMessage message('TEST');
	BPrivate::FrameHeader header;
	std::string frame = frame_of(header, &message);
	const uint8* bytes = reinterpret_cast<const uint8*>(frame.data());
	EXPECT_EQ(fuzz::judge(bytes, frame.size()), fuzz::kWhole);
	EXPECT_EQ(fuzz::judge(bytes, frame.size() - 1), fuzz::kIncomplete);
	// Three bytes do not even complete the length at the front, so the verdict has to be to wait
	// for more.
	EXPECT_EQ(fuzz::judge(bytes, 3), fuzz::kIncomplete);
	std::string wrong = frame;
	// The same changed byte is judged twice: with the whole frame present it makes the frame
	// malformed, with 43 bytes the answer is still incomplete.
	wrong[8] = 2;
	EXPECT_EQ(fuzz::judge(reinterpret_cast<const uint8*>(wrong.data()), wrong.size()), fuzz::kMalformed);
	EXPECT_EQ(fuzz::judge(reinterpret_cast<const uint8*>(wrong.data()), 43), fuzz::kIncomplete)
		<< "the header is judged only once it is all there";

	// A step starting with 1 builds a frame, and one starting with 0 copies as many raw bytes as
	// its second byte says. The stream is therefore the prefix, 1000 bytes of body and the two
	// letters.
	std::string script = scripted_frame(0, 1000) + std::string("\x00\x02zz", 4);
	std::vector<uint8> stream = fuzz::run_script(reinterpret_cast<const uint8*>(script.data()), script.size());
	ASSERT_EQ(stream.size(), BPrivate::kFramePrefixSize + 1000 + 2);
	// The two bytes after the frame do not spoil the verdict, which concerns the first frame in
	// the stream.
	EXPECT_EQ(fuzz::judge(stream.data(), stream.size()), fuzz::kWhole);
}
