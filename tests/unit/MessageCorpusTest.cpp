// The fuzzer's seeds are real messages made here; this test replays them,
// and every crash the fuzzer ever kept, through Unflatten.
//
// To write the seeds again after a deliberate change of the flattened form:
//   MESSAGE_WRITE_SEEDS=1 ./MessageCorpusTest --gtest_filter='*Seeds*'

#include <Message.h>

#include <Entry.h>
#include <Messenger.h>

#include "app/MessagePrivate.h"
#include "app/MessengerPrivate.h"

#include "FuzzInputs.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The buffer is exactly FlattenedSize() bytes, so Flatten has to fit the size it announced. The
// check is an EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
// function that has a result.
std::string Flatten(const BMessage& message)
{
	std::string bytes(message.FlattenedSize(), '\0');
	EXPECT_EQ(message.Flatten(bytes.data(), bytes.size()), B_OK);
	return bytes;
}

// Pairs a file name with the message that file holds. The values must be the same on every run,
// because SeedsAreCurrent hands their flattened bytes to CheckSeeds. A name must start with
// "seed-", the prefix by which the replay test knows a file that has to be accepted.
std::vector<std::pair<std::string, BMessage>> Seeds()
{
	std::vector<std::pair<std::string, BMessage>> seeds;

	seeds.emplace_back("seed-empty", BMessage());

	BMessage command('CMD_');
	command.AddInt32("value", 42);
	seeds.emplace_back("seed-command", command);

	BMessage scalars('SCLR');
	scalars.AddInt8("int8", -8);
	scalars.AddUInt8("uint8", 8);
	scalars.AddInt16("int16", -16);
	scalars.AddUInt16("uint16", 16);
	scalars.AddInt32("int32", -32);
	scalars.AddUInt32("uint32", 32);
	scalars.AddInt64("int64", -64);
	scalars.AddUInt64("uint64", 64);
	scalars.AddBool("bool", true);
	scalars.AddFloat("float", 1.5f);
	scalars.AddDouble("double", -2.5);
	// A fixed number rather than the address of a real object, which would change the seed's bytes
	// from run to run.
	scalars.AddPointer("pointer", reinterpret_cast<void*>(0x1000));
	seeds.emplace_back("seed-scalars", scalars);

	BMessage strings('STRS');
	strings.AddString("names", "first");
	strings.AddString("names", "");
	strings.AddString("names", "caf\xc3\xa9");
	strings.AddString("quote", "say \"hi\"\n");
	seeds.emplace_back("seed-strings", strings);

	BMessage geometry('GEOM');
	geometry.AddRect("frame", BRect(10, 20, 310, 220));
	geometry.AddRect("frame", BRect());
	geometry.AddPoint("where", BPoint(5.5f, -3));
	seeds.emplace_back("seed-geometry", geometry);

	BMessage leaf('LEAF');
	leaf.AddString("text", "leaf");
	BMessage branch('BRCH');
	// Adding the leaf twice gives a repeated message field below the top level: TREE holds one
	// BRCH, which holds two LEAFs.
	branch.AddMessage("leaf", &leaf);
	branch.AddMessage("leaf", &leaf);
	BMessage tree('TREE');
	tree.AddMessage("branch", &branch);
	seeds.emplace_back("seed-nested", tree);

	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Replicant", "Clock");
	request.AddSpecifier("Shelf");
	request.AddSpecifier("View", "Desk");
	// The cast picks the index overload; a plain 0 could also be taken as a null string pointer.
	request.AddSpecifier("Window", int32(0));
	request.AddSpecifier("Item", 2, 3);
	request.PopSpecifier();
	seeds.emplace_back("seed-scripting", request);

	BMessage reply(B_REPLY);
	BMessenger messenger;
	// Fixed numbers again, so that the seed does not depend on the process that writes it.
	BPrivate::MessengerAccess::Set(&messenger, 1234, 5, -2);
	reply.AddMessenger("result", messenger);
	reply.AddInt32("error", B_OK);
	BPrivate::MessageAccess::SetIsReply(&reply, true);
	seeds.emplace_back("seed-reply", reply);

	BMessage refs(B_REFS_RECEIVED);
	entry_ref ref(3, 4, "file.txt");
	ref.set_directory_path("/home/user/documents");
	refs.AddRef("refs", &ref);
	seeds.emplace_back("seed-refs", refs);

	BMessage raw('RAW_');
	raw.AddData("fixed", 'FIXD', "abcd", 4, true);
	raw.AddData("fixed", 'FIXD', "efgh", 4, true);
	raw.AddData("variable", B_RAW_TYPE, "x", 1, false);
	raw.AddData("variable", B_RAW_TYPE, "", 0, false);
	// The length has to be given, since the value starts with a NUL byte. With the two above, this
	// field has values of 1, 0 and 3 bytes.
	raw.AddData("variable", B_RAW_TYPE, "\x00\xff\x7f", 3, false);
	seeds.emplace_back("seed-raw", raw);

	BMessage drop(B_SIMPLE_DATA);
	drop.AddString("be:types", "text/plain");
	BPrivate::MessageAccess::SetDropped(&drop, BPoint(40, 50), BPoint(2, 3));
	seeds.emplace_back("seed-drop", drop);

	BMessage view(B_ARCHIVED_OBJECT);
	view.AddString("class", "BStringView");
	view.AddString("_name", "Label");
	view.AddRect("_frame", BRect(0, 0, 100, 16));
	BMessage window(B_ARCHIVED_OBJECT);
	window.AddString("class", "BWindow");
	window.AddString("_name", "Inspector");
	window.AddMessage("_views", &view);
	window.AddMessage("_views", &view);
	window.AddString("add_on", "application/x-vnd.example");
	seeds.emplace_back("seed-archive", window);

	BMessage many('MANY');
	for (int32 i = 0; i < 100; i++)
		many.AddInt32(("field" + std::to_string(i)).c_str(), i);
	seeds.emplace_back("seed-many", many);

	return seeds;
}

// Accepts either outcome of Unflatten but holds each to its rule: refused input leaves the message
// empty, and accepted input must flatten back to the same bytes and survive a second round trip.
// The what text names the input in a failure.
void Replay(const std::string& bytes, const std::string& what)
{
	BMessage message;
	if (message.Unflatten(bytes.data(), bytes.size()) != B_OK) {
		EXPECT_TRUE(message.IsEmpty()) << what;
		return;
	}
	std::string again = Flatten(message);
	// Only the front of the input is compared, because Unflatten ignores bytes after the size in
	// the header, and those are not written again.
	EXPECT_EQ(again, bytes.substr(0, again.size())) << what;
	BMessage copy;
	EXPECT_EQ(copy.Unflatten(again.data(), again.size()), B_OK) << what;
	EXPECT_TRUE(copy.HasSameData(message)) << what;
	// The text is dropped; the call makes the printing code run over whatever input was accepted.
	message.ToString();
}

} // namespace

TEST(MessageCorpusTest, SeedsAreCurrent)
{
	std::vector<std::pair<std::string, std::string>> seeds;
	for (const auto& [name, message] : Seeds())
		seeds.emplace_back(name, Flatten(message));
	test::CheckSeeds("MessageFuzz", seeds, "MESSAGE_WRITE_SEEDS");
}

TEST(MessageCorpusTest, CorpusAndCrashesReplayCleanly)
{
	std::vector<fs::path> seeds = test::FuzzInputs("corpus", "MessageFuzz");
	// Without this, a missing or empty corpus directory would let the loop below pass without
	// replaying anything. More files than seeds are fine.
	EXPECT_GE(seeds.size(), Seeds().size());
	for (const fs::path& file : seeds) {
		std::string bytes = test::ReadFile(file.string());
		// Only the seeds must unflatten. Other corpus files may be malformed, and Replay alone
		// judges them.
		if (file.filename().string().rfind("seed-", 0) == 0) {
			BMessage message;
			EXPECT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK) << file;
		}
		Replay(bytes, file.string());
	}
	for (const fs::path& file : test::FuzzInputs("crashes", "MessageFuzz"))
		Replay(test::ReadFile(file.string()), file.string());
}
