/*
 * Runs the resource compiler as a separate program on sources written to temporary folders, then
 * checks its exit status, its printed text and the files it leaves. One large source holds a value
 * of every kind; its output is loaded through BResources and compared with bytes and a message
 * built by hand. The other tests feed it faulty sources, files that cannot be read as ordinary
 * ones, and pairs of sources. The source text and the expected values are tied by type and id, so
 * a change to one needs the same change to the other.
 */
#include <Resources.h>

#include <GraphicsDefs.h>
#include <Message.h>

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string rc_path()
{
	return test::BinFolder() + "/replicants-rc";
}

// Runs rc with arguments; its exit status, with what it printed in *output;
// ended after seconds when that is given.
int run_rc(const std::string& arguments, std::string* output = NULL, int seconds = 0)
{
	// With 10 seconds the command starts with "timeout 10 "; with 0 there is no limit. Only the
	// program's path is quoted here, so callers quote the paths in their arguments.
	std::string bound = seconds > 0 ? "timeout " + std::to_string(seconds) + " " : std::string();
	return test::RunCommand(bound + "'" + rc_path() + "' " + arguments, output);
}

// Lays the values end to end in the machine's own byte order. T must be named by the caller, since
// it sets the width: {1, 0} is two bytes as uint8 but eight as int32.
template <typename T>
std::vector<uint8> bytes_of(std::initializer_list<T> values)
{
	std::vector<uint8> bytes;
	for (T value : values) {
		size_t at = bytes.size();
		bytes.resize(at + sizeof(T));
		memcpy(bytes.data() + at, &value, sizeof(T));
	}
	return bytes;
}

// Copies just the characters; a caller that expects a terminating NUL has to put it in the text.
std::vector<uint8> bytes_of(const std::string& text)
{
	return std::vector<uint8>(text.begin(), text.end());
}

// Field by field: names, types, counts and every value; nested messages
// are compared the same way.
void expect_same_message(const BMessage& expected, const BMessage& actual, const std::string& where)
{
	SCOPED_TRACE(where);
	EXPECT_EQ(expected.what, actual.what);
	// Equal counts here, together with finding each expected name below, rule out extra fields in
	// the actual message.
	ASSERT_EQ(expected.CountNames(B_ANY_TYPE), actual.CountNames(B_ANY_TYPE));
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; expected.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		type_code actualType;
		int32 actualCount;
		// Looked up by name and not by position, so the order of the fields does not matter.
		ASSERT_EQ(actual.GetInfo(name, &actualType, &actualCount), B_OK) << name;
		EXPECT_EQ(actualType, type) << name;
		ASSERT_EQ(actualCount, count) << name;
		for (int32 index = 0; index < count; index++) {
			if (type == B_MESSAGE_TYPE) {
				BMessage mine;
				BMessage theirs;
				ASSERT_EQ(expected.FindMessage(name, index, &mine), B_OK);
				ASSERT_EQ(actual.FindMessage(name, index, &theirs), B_OK);
				// Going down field by field lets a failure show its path, such as
				// "layout/_views/inner". An ASSERT that fails in there ends only that inner call.
				expect_same_message(mine, theirs, where + "/" + name);
				continue;
			}
			const void* mine;
			const void* theirs;
			ssize_t mineSize;
			ssize_t theirSize;
			ASSERT_EQ(expected.FindData(name, type, index, &mine, &mineSize), B_OK);
			ASSERT_EQ(actual.FindData(name, type, index, &theirs, &theirSize), B_OK);
			// Must hold before memcmp(), which reads mineSize bytes from both sides.
			ASSERT_EQ(mineSize, theirSize) << name;
			EXPECT_EQ(memcmp(mine, theirs, mineSize), 0) << name << " #" << index;
		}
	}
}

// A raw string, so the escapes reach the compiler undecoded. The numbers sit at the ends of their
// ranges, and hexadecimal may give the bit pattern of a signed value: 0x80 as int8 is -128 and
// 0xffffffff as int32 is -1, while a decimal 128 for int8 is an error tested further down.
const char kEveryKind[] = R"(# One resource of every kind.
resource 'CSTR' 1 "text" = string "line\n\ttab \"quoted\" back\\slash \x41 "
	"joined \xc3\xbc ü";
resource 'BYTE' 2 = int8 -128, 127, 0x80;
resource 'UBYT' 3 = uint8 255;
resource 'SHRT' 4 = int16 -32768;
resource 'USHT' 5 = uint16 0xffff;
resource 'LONG' 6 "list" = int32 -1, 0x7fffffff, 0xffffffff, +3;
resource 'ULNG' 7 = uint32 4294967295;
resource 'LLNG' 8 = int64 -9223372036854775808;
resource 'ULLG' 9 = uint64 0xffffffffffffffff;
resource 'BOOL' 10 = bool true, false;
resource 'FLOT' 11 = float 11.9873046875, -0.5, 1e-3, 7;
resource 'DBLE' 12 = double 0.1, -2.5e300;
resource 'BPNT' 13 = point (1.5, -2);
resource 'RECT' 14 = rect (0, 0, 99.5, 49);
resource 'RGBC' 15 = rgb (1, 2, 3), (4, 5, 6, 7);
resource 'RAWT' 16 "bytes" = hex "00 01 fe ff" "AB";
resource 'RAWT' 17 "included" = file "data.bin";  // beside this source
resource 'APPV' 18 = version {
	major = 1; middle = 2; minor = 3; variety = final; internal = 9;
	short = "1.2.3";
	long = "Example 1.2.3";
};
resource 'APPV' 19 = version { major = 2; } system { major = 5; variety = 1; long = "system"; };
resource 0x41424344 20 = int32 7;
resource 'MSGG' 21 "layout" = message('_ABR') {
	int8 "i8" = -8;
	uint8 "u8" = 200;
	int16 "i16" = -1600;
	uint16 "u16" = 60000;
	int32 "i32" = -320000, 5;
	uint32 "u32" = 0xdeadbeef;
	int64 "i64" = -6400000000;
	uint64 "u64" = 18446744073709551615;
	bool "yes" = true;
	float "f" = 11.9873046875;
	double "d" = 0.1;
	string "s" = "text", "more";
	point "p" = (3, 4.25);
	rect "r" = (1, 2, 3, 4);
	rgb "c" = (10, 20, 30);
	raw 'ABCD' "raw" = hex "0102", file "data.bin";
	message "_views" = ('_VW_') {
		string "_name" = "first";
		message "inner" = (1234) {
			message "innermost" = {
				int32 "depth" = 3;
			};
		};
	}, {
		string "_name" = "second";
	};
	message "_views" = ('_VW_') {
		string "_name" = "third";
	};
};
)";

} // namespace

TEST(ResourceCompilerTest, EveryKindReadsBackExactly)
{
	std::string folder = test::MakeTemporaryFolder("rc");
	ASSERT_TRUE(test::WriteFile(folder + "/source.rdef", kEveryKind, strlen(kEveryKind)));
	// Holds a zero and 0xff, so an include that treated the file as text or stopped at a NUL would
	// show. It must exist before the compiler runs, as the source names it twice.
	const uint8 included[] = {0, 1, 2, 0xff, 'x'};
	ASSERT_TRUE(test::WriteFile(folder + "/data.bin", included, sizeof(included)));

	std::string output;
	ASSERT_EQ(run_rc("-o '" + folder + "/out.rsrc' -d '" + folder + "/out.d' '" + folder + "/source.rdef'", &output), 0)
		<< output;
	// A successful run prints nothing, not even a warning.
	EXPECT_EQ(output, "");

	BResources resources((folder + "/out.rsrc").c_str());
	ASSERT_EQ(resources.InitCheck(), B_OK);
	// Returns a copy of a resource's bytes. A missing one fails here and gives an empty vector, so
	// the comparison fails as well instead of reading through NULL.
	auto bytes = [&](type_code type, int32 id) {
		size_t size = 0;
		const uint8* data = static_cast<const uint8*>(resources.LoadResource(type, id, &size));
		EXPECT_NE(data, nullptr) << id;
		return data != NULL ? std::vector<uint8>(data, data + size) : std::vector<uint8>();
	};

	// The two literals in the source are joined with nothing between them; the space after "A"
	// comes from the first. The escaped \xc3\xbc and the typed ü must give the same two bytes.
	std::string text = "line\n\ttab \"quoted\" back\\slash A joined \xc3\xbc \xc3\xbc";
	// The terminator is part of a string resource's size.
	text += '\0';
	EXPECT_EQ(bytes('CSTR', 1), bytes_of(text));
	EXPECT_EQ(bytes('BYTE', 2), bytes_of<int8>({-128, 127, -128}));
	EXPECT_EQ(bytes('UBYT', 3), bytes_of<uint8>({255}));
	EXPECT_EQ(bytes('SHRT', 4), bytes_of<int16>({-32768}));
	EXPECT_EQ(bytes('USHT', 5), bytes_of<uint16>({0xffff}));
	EXPECT_EQ(bytes('LONG', 6), bytes_of<int32>({-1, 0x7fffffff, -1, 3}));
	EXPECT_EQ(bytes('ULNG', 7), bytes_of<uint32>({4294967295u}));
	EXPECT_EQ(bytes('LLNG', 8), bytes_of<int64>({INT64_MIN}));
	EXPECT_EQ(bytes('ULLG', 9), bytes_of<uint64>({UINT64_MAX}));
	EXPECT_EQ(bytes('BOOL', 10), bytes_of<uint8>({1, 0}));
	EXPECT_EQ(bytes('FLOT', 11), bytes_of<float>({11.9873046875f, -0.5f, 1e-3f, 7.0f}));
	EXPECT_EQ(bytes('DBLE', 12), bytes_of<double>({0.1, -2.5e300}));
	EXPECT_EQ(bytes('BPNT', 13), bytes_of<float>({1.5f, -2.0f}));
	EXPECT_EQ(bytes('RECT', 14), bytes_of<float>({0, 0, 99.5f, 49}));
	// A colour given with three numbers gets an alpha of 255; the second one brings its own, 7.
	EXPECT_EQ(bytes('RGBC', 15), bytes_of<uint8>({1, 2, 3, 255, 4, 5, 6, 7}));
	EXPECT_EQ(bytes('RAWT', 16), bytes_of<uint8>({0, 1, 0xfe, 0xff, 0xab}));
	EXPECT_EQ(bytes('RAWT', 17), std::vector<uint8>(included, included + sizeof(included)));
	// 0x41424344 is the same type code as 'ABCD', since its bytes are the letters' codes.
	EXPECT_EQ(bytes('ABCD', 20), bytes_of<int32>({7}));

	std::vector<uint8> version = bytes('APPV', 18);
	// Two blocks of 340 bytes, the application's and the system's. Each has five 32-bit numbers
	// (20 bytes), a short text of 64 and a long one of 256, so the texts start at 20 and 84.
	ASSERT_EQ(version.size(), 680u);
	// The order is major, middle, minor, variety, internal; "final" is stored as 5.
	EXPECT_EQ(std::vector<uint8>(version.begin(), version.begin() + 20), bytes_of<uint32>({1, 2, 3, 5, 9}));
	EXPECT_STREQ(reinterpret_cast<const char*>(version.data() + 20), "1.2.3");
	EXPECT_STREQ(reinterpret_cast<const char*>(version.data() + 84), "Example 1.2.3");
	// The source gives no system part, yet its block is still there, filled with zeros.
	EXPECT_EQ(std::vector<uint8>(version.begin() + 340, version.end()), std::vector<uint8>(340, 0));
	std::vector<uint8> both = bytes('APPV', 19);
	ASSERT_EQ(both.size(), 680u);
	// Fields left out of the source are 0: only major and variety were given for the system.
	EXPECT_EQ(std::vector<uint8>(both.begin() + 340, both.begin() + 360), bytes_of<uint32>({5, 0, 0, 1, 0}));
	EXPECT_STREQ(reinterpret_cast<const char*>(both.data() + 340 + 84), "system");

	// The same message as resource 21, made with the BMessage calls. A name added twice holds two
	// values, as a comma does in the source.
	BMessage expected('_ABR');
	expected.AddInt8("i8", -8);
	expected.AddUInt8("u8", 200);
	expected.AddInt16("i16", -1600);
	expected.AddUInt16("u16", 60000);
	expected.AddInt32("i32", -320000);
	expected.AddInt32("i32", 5);
	expected.AddUInt32("u32", 0xdeadbeef);
	expected.AddInt64("i64", -6400000000LL);
	expected.AddUInt64("u64", UINT64_MAX);
	expected.AddBool("yes", true);
	expected.AddFloat("f", 11.9873046875f);
	expected.AddDouble("d", 0.1);
	expected.AddString("s", "text");
	expected.AddString("s", "more");
	expected.AddPoint("p", BPoint(3, 4.25f));
	expected.AddRect("r", BRect(1, 2, 3, 4));
	rgb_color color = {10, 20, 30, 255};
	expected.AddData("c", B_RGB_COLOR_TYPE, &color, sizeof(color));
	// The last argument says that the items are not of a fixed size, as the two under "raw" are 2
	// and 5 bytes long.
	expected.AddData("raw", 'ABCD', "\x01\x02", 2, false);
	expected.AddData("raw", 'ABCD', included, sizeof(included), false);
	// Built from the inside out, because AddMessage() takes the contents as they are at the time
	// of the call.
	BMessage innermost;
	innermost.AddInt32("depth", 3);
	BMessage inner(1234);
	inner.AddMessage("innermost", &innermost);
	BMessage first('_VW_');
	first.AddString("_name", "first");
	first.AddMessage("inner", &inner);
	// No code: the second message in the source's list names none, and it does not inherit '_VW_'
	// from the first.
	BMessage second;
	second.AddString("_name", "second");
	BMessage third('_VW_');
	third.AddString("_name", "third");
	expected.AddMessage("_views", &first);
	expected.AddMessage("_views", &second);
	// Comes from a separate "_views" statement in the source, which adds to the field of that name
	// instead of replacing it.
	expected.AddMessage("_views", &third);

	size_t size = 0;
	const char* flat = static_cast<const char*>(resources.LoadResource('MSGG', "layout", &size));
	ASSERT_NE(flat, nullptr);
	BMessage actual;
	ASSERT_EQ(actual.Unflatten(flat, ssize_t(size)), B_OK);
	expect_same_message(expected, actual, "layout");
	EXPECT_TRUE(expected.HasSameData(actual));

	// The depfile names the output, the source and the included file.
	std::string depfile = test::ReadFile(folder + "/out.d");
	// rfind() with position 0 can match only at the start, so this tests for a prefix.
	EXPECT_EQ(depfile.rfind(folder + "/out.rsrc:", 0), 0u) << depfile;
	EXPECT_NE(depfile.find(folder + "/source.rdef"), std::string::npos) << depfile;
	EXPECT_NE(depfile.find(folder + "/data.bin"), std::string::npos) << depfile;

	ASSERT_EQ(run_rc("--dump '" + folder + "/out.rsrc'", &output), 0) << output;
	EXPECT_NE(output.find("'CSTR' 1 \"text\" "), std::string::npos) << output;
	EXPECT_NE(output.find("'MSGG' 21 \"layout\""), std::string::npos) << output;
	// This text is found only inside a nested message, so the dump has to print the contents of
	// messages and not just their headers.
	EXPECT_NE(output.find("third"), std::string::npos) << output;
}

TEST(ResourceCompilerTest, ErrorsNameFileAndLine)
{
	// The line counts from 1, and the message is a fragment that the printed error must contain.
	struct Case {
		const char* source;
		int line;
		const char* message;
	};
	const Case cases[] = {
		{"\n\nresource 'CST' 1 = string \"x\";", 3, "four characters"},
		{"resource 'CSTR' 1 = strin \"x\";", 1, "unknown kind"},
		{"resource 'CSTR' 1 = string \"x\"\n", 2, "expected ';'"},
		{"# comment\nresource 'BYTE' 1 = int8 128;", 2, "out of range"},
		{"resource 'ULNG' 1 = uint32 -1;", 1, "negative"},
		{"resource 'ULLG' 1 = uint64 18446744073709551616;", 1, "out of range"},
		{"resource 'LONG' 1 = int32 12abc;", 1, "not an integer"},
		{"resource 'FLOT' 1 = float 1.5.2;", 1, "not a number"},
		{"resource 'CSTR' 1 = string \"open;\n", 1, "unterminated"},
		{"resource 'CSTR' 1 = string \"a\\q\";", 1, "unknown escape"},
		{"resource 'CSTR' 1 = string \"a\\x00b\";", 1, "NUL"},
		{"resource 'RAWT' 1 = hex \"abc\";", 1, "even number"},
		{"resource 'RAWT' 1 = hex \"zz\";", 1, "hex digit"},
		{"\nresource 'RAWT' 1 = file \"missing.bin\";", 2, "cannot read"},
		// A folder opens as a file would, and fails only as it is read.
		{"\nresource 'RAWT' 1 = file \".\";", 2, "cannot read"},
		{"resource 'MSGG' 1 = message {\n\tint32 \"a\" = 1;\n\tstring \"a\" = \"x\";\n};", 3, "another type"},
		{"resource 'MSGG' 1 = message {\n\tint32 \"a\" = 1;\n", 3, "not closed"},
		{"resource 'MSGG' 1 = message {\n\tvector \"a\" = 1;\n};", 2, "unknown kind of field"},
		{"resource 'LONG' 1 = int32 1;\nresource 'LONG' 1 = int32 2;", 2, "defined twice"},
		{"resource 'LONG' 1 \"n\" = int32 1;\nresource 'LONG' 2 \"n\" = int32 2;", 2, "defined twice"},
		{"resource 'APPV' 1 = version { short = \"0123456789012345678901234567890123456789\"\n"
		 "\t\"012345678901234567890123\"; };",
			1, "longer than 63"},
		{"resource 'APPV' 1 = version { variety = omega; };", 1, "unknown variety"},
		{"resource 'RAWT' 1 = raw 'ABCD' \"x\";", 1, "raw is a kind of message field"},
		{"resource 'LONG' 1 = int32 1; @", 1, "unexpected character"},
	};
	std::string folder = test::MakeTemporaryFolder("rc-errors");
	std::string out = folder + "/out.rsrc";
	for (const Case& c : cases) {
		SCOPED_TRACE(c.source);
		// The same file is overwritten for each case, so the trace above is what tells the cases
		// apart.
		std::string source = folder + "/bad.rdef";
		ASSERT_TRUE(test::WriteFile(source, c.source, strlen(c.source)));
		std::string output;
		EXPECT_NE(run_rc("-o '" + out + "' '" + source + "'", &output), 0);
		std::string prefix = source + ":" + std::to_string(c.line) + ": ";
		// The error has to be the first thing printed, in the form "path:line: ".
		EXPECT_EQ(output.rfind(prefix, 0), 0u) << output;
		EXPECT_NE(output.find(c.message), std::string::npos) << output;
	}

	// Too deep for a message to be read back.
	std::string deep = "resource 'MSGG' 1 = message ";
	// Each round opens one message and the "{}" adds the innermost, which makes
	// B_MESSAGE_MAX_NESTING + 2 messages in all, counting the outermost. The second loop closes as
	// many as the first opened.
	for (int i = 0; i < B_MESSAGE_MAX_NESTING + 1; i++)
		deep += "{ message \"m\" = ";
	deep += "{}";
	for (int i = 0; i < B_MESSAGE_MAX_NESTING + 1; i++)
		deep += "; }";
	deep += ";";
	ASSERT_TRUE(test::WriteFile(folder + "/deep.rdef", deep.data(), deep.size()));
	std::string output;
	EXPECT_NE(run_rc("-o '" + out + "' '" + folder + "/deep.rdef'", &output), 0);
	EXPECT_NE(output.find("nest"), std::string::npos) << output;
}

TEST(ResourceCompilerTest, AFifoADeviceOrAnEndlessFileIsRefusedAtOnce)
{
	std::string folder = test::MakeTemporaryFolder("rc-special");
	std::string fifo = folder + "/fifo";
	// Nobody writes to this fifo, so a plain open for reading would block.
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	// Sparse: larger than any resource without taking the disk.
	std::string huge = folder + "/huge.bin";
	// truncate() needs an existing file, so an empty one is made first and then stretched to 257
	// MiB.
	ASSERT_TRUE(test::WriteFile(huge, "", 0));
	ASSERT_EQ(truncate(huge.c_str(), off_t(257) * 1024 * 1024), 0);
	struct Case {
		std::string file;
		const char* reason;
	};
	const Case cases[] = {
		{fifo, "not a regular file"},
		{"/dev/zero", "not a regular file"},
		{huge, "larger than a resource can be"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		// Included by a source, and given as the source itself.
		std::string source = folder + "/includes.rdef";
		std::string text = "resource 'RAWT' 1 = file \"" + c.file + "\";\n";
		ASSERT_TRUE(test::WriteFile(source, text.data(), text.size()));
		// Each file is tried on both ways in, so a check made only for includes or only for
		// sources would not pass.
		for (const std::string& given : {source, c.file}) {
			std::string output;
			// A compiler that blocks or reads for ever is ended by timeout(1): 124.
			int status = run_rc("-o '" + folder + "/out.rsrc' '" + given + "'", &output, 10);
			EXPECT_NE(status, 0) << output;
			// The check above accepts 124 as a failure like others, so running out of time has to
			// be excluded on its own.
			EXPECT_NE(status, 124) << "still reading " << given;
			EXPECT_NE(output.find("cannot read"), std::string::npos) << output;
			EXPECT_NE(output.find(c.reason), std::string::npos) << output;
		}
	}
}

TEST(ResourceCompilerTest, DuplicatesAcrossSources)
{
	std::string folder = test::MakeTemporaryFolder("rc-two");
	const char first[] = "resource 'CSTR' 1 \"name\" = string \"a\";\n";
	const char second[] = "\nresource 'CSTR' 2 = string \"b\";\nresource 'CSTR' 1 = string \"c\";\n";
	ASSERT_TRUE(test::WriteFile(folder + "/first.rdef", first, strlen(first)));
	ASSERT_TRUE(test::WriteFile(folder + "/second.rdef", second, strlen(second)));
	std::string output;
	EXPECT_NE(
		run_rc("-o '" + folder + "/out.rsrc' '" + folder + "/first.rdef' '" + folder + "/second.rdef'", &output), 0);
	// The later definition is the error's place, and the text also points to the earlier one.
	EXPECT_EQ(output.rfind(folder + "/second.rdef:3: ", 0), 0u) << output;
	EXPECT_NE(output.find(folder + "/first.rdef:1"), std::string::npos) << output;

	// Without the clash both compile into one blob.
	const char third[] = "resource 'CSTR' 3 = string \"c\";\n";
	ASSERT_TRUE(test::WriteFile(folder + "/third.rdef", third, strlen(third)));
	ASSERT_EQ(
		run_rc("-o '" + folder + "/out.rsrc' '" + folder + "/first.rdef' '" + folder + "/third.rdef'", &output), 0)
		<< output;
	BResources resources((folder + "/out.rsrc").c_str());
	// One resource is looked up by name and the other by id, each from a different source, so both
	// must have reached the blob.
	EXPECT_TRUE(resources.HasResource('CSTR', "name"));
	EXPECT_TRUE(resources.HasResource('CSTR', 3));
}
