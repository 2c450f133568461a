// Flatten and unflatten throughput, for many small fields and for one large
// one, and the cost of building and reading a message of many fields.

#include <Message.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

// FieldNames, AddMixedFields and the lookup loop all run to this count, so a list of names passed
// to AddMixedFields must hold at least this many.
const int32 kFieldCount = 1000;
const size_t kLargeSize = 1 << 20;

std::vector<std::string> FieldNames()
{
	std::vector<std::string> names;
	for (int32 i = 0; i < kFieldCount; i++)
		names.push_back("field " + std::to_string(i));
	return names;
}

// The type follows i % 5, which gives 200 fields of each of five types. Field 7, for example, is
// the rectangle (0, 0, 7, 7), since 7 % 5 is 2.
void AddMixedFields(BMessage* message, const std::vector<std::string>& names)
{
	for (int32 i = 0; i < kFieldCount; i++) {
		const char* name = names[i].c_str();
		switch (i % 5) {
			case 0:
				message->AddInt32(name, i);
				break;
			case 1:
				message->AddString(name, "a string value of some length");
				break;
			case 2:
				message->AddRect(name, BRect(0, 0, i, i));
				break;
			case 3:
				message->AddDouble(name, i * 0.5);
				break;
			case 4:
				message->AddBool(name, true);
				break;
		}
	}
}

BMessage MixedMessage()
{
	BMessage message('MIXD');
	AddMixedFields(&message, FieldNames());
	return message;
}

BMessage LargeMessage()
{
	std::string data(kLargeSize, 'x');
	BMessage message('LARG');
	message.AddData("data", B_RAW_TYPE, data.data(), data.size());
	return message;
}

void Flatten(benchmark::State& state, const BMessage& message)
{
	// Allocated once, outside the timed loop, so only the size computation and the flattening are
	// timed.
	std::vector<char> buffer(message.FlattenedSize());
	for (auto _ : state) {
		ssize_t size = message.FlattenedSize();
		if (message.Flatten(buffer.data(), size) != B_OK)
			state.SkipWithError("flatten failed");
		benchmark::DoNotOptimize(buffer.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * buffer.size());
}

void Unflatten(benchmark::State& state, const BMessage& message)
{
	std::vector<char> buffer(message.FlattenedSize());
	message.Flatten(buffer.data(), buffer.size());
	// Reused by each pass, so from the second pass on Unflatten works on a message that already
	// has contents.
	BMessage copy;
	for (auto _ : state) {
		if (copy.Unflatten(buffer.data(), buffer.size()) != B_OK)
			state.SkipWithError("unflatten failed");
		benchmark::DoNotOptimize(copy.what);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * buffer.size());
}

void BM_FlattenMixed(benchmark::State& state)
{
	// The temporary message is built before the timed loop and lives until Flatten returns.
	Flatten(state, MixedMessage());
}

void BM_UnflattenMixed(benchmark::State& state)
{
	Unflatten(state, MixedMessage());
}

void BM_FlattenLarge(benchmark::State& state)
{
	Flatten(state, LargeMessage());
}

void BM_UnflattenLarge(benchmark::State& state)
{
	Unflatten(state, LargeMessage());
}

// Building a message of many fields and finding each of them again: linear
// in the field count, not quadratic.
void BM_AddAndFindMixed(benchmark::State& state)
{
	// Made ahead of the loop to keep the string formatting out of the measured time.
	std::vector<std::string> names = FieldNames();
	for (auto _ : state) {
		// A new message each pass, so that fields do not pile up under the same names; its
		// destruction is timed too.
		BMessage message('MIXD');
		AddMixedFields(&message, names);
		int64 found = 0;
		for (int32 i = 0; i < kFieldCount; i++)
			found += message.HasData(names[i].c_str(), B_ANY_TYPE);
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * kFieldCount);
}

} // namespace

// The hostile case of the flattened form: 64 MiB of the smallest fields
// (19 bytes each, names of three bytes) or of empty values (4 bytes each). "cost" is the heap the
// unflattened message holds per flattened byte; a refused one holds none.
std::string TinyMessage(bool values)
{
	const size_t size = B_MESSAGE_MAX_FLATTENED_SIZE;
	// The header takes 24 bytes, and the single field "v" another 13 before its values, hence 37.
	// At 64 MiB this gives 3,532,044 fields or 16,777,206 values.
	const uint32 count = values ? uint32((size - 37) / 4) : uint32((size - 24) / 19);
	std::string bytes(size, '\0');
	char* at = bytes.data();
	// Writes in host byte order and checks no bounds: count is what keeps the writes inside bytes,
	// which must not be resized while at is in use.
	auto put32 = [&at](uint32 value) {
		memcpy(at, &value, 4);
		at += 4;
	};
	memcpy(at, "RMSG\x01\x00\x00\x00", 8);
	at += 8;
	// Holds the place of the total length, filled in at offset 8 once the size is known.
	put32(0);
	put32('TINY');
	put32(uint32(-1));
	put32(values ? 1 : count);
	if (values) {
		put32(B_RAW_TYPE);
		// The length of the name, 1 for "v", goes in the upper 16 bits.
		put32(1u << 16);
		put32(count);
		*at++ = 'v';
	}
	for (uint32 i = 0; i < count; i++) {
		if (!values) {
			put32(B_RAW_TYPE);
			put32(3u << 16);
			put32(1);
			// Names differ and hold no NUL.
			char name[3] = {char(1 + i % 255), char(1 + i / 255 % 255), char(1 + i / 65025)};
			// The three bytes are the base-255 digits of i, lowest first, each plus one: 256 gives
			// 2, 2, 1. The last reaches only 55 at this count, so it cannot wrap.
			memcpy(at, name, 3);
			at += 3;
			put32(0);
		} else {
			put32(0);
		}
	}
	// The division in count rounds down, which leaves 4 unused bytes with fields and 3 with
	// values.
	bytes.resize(size_t(at - bytes.data()));
	uint32 length = uint32(bytes.size());
	memcpy(bytes.data() + 8, &length, 4);
	return bytes;
}

void UnflattenTiny(benchmark::State& state, bool values)
{
	std::string bytes = TinyMessage(values);
	size_t cost = 0;
	status_t status = B_OK;
	for (auto _ : state) {
		BMessage message;
		// Blocks in use within the arenas plus those mapped directly, as malloc may serve large
		// requests by mmap.
		size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
		status = message.Unflatten(bytes.data(), ssize_t(bytes.size()));
		// Read while message is still alive, so what it holds is counted. Each pass overwrites
		// cost and status, and the counters report the last one.
		cost = mallinfo2().uordblks + mallinfo2().hblkhd - before;
	}
	state.counters["refused"] = status != B_OK ? 1 : 0;
	state.counters["cost"] = double(cost) / double(bytes.size());
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_UnflattenTinyFields(benchmark::State& state)
{
	UnflattenTiny(state, false);
}

void BM_UnflattenTinyValues(benchmark::State& state)
{
	UnflattenTiny(state, true);
}

BENCHMARK(BM_FlattenMixed);
BENCHMARK(BM_UnflattenMixed);
BENCHMARK(BM_FlattenLarge);
BENCHMARK(BM_UnflattenLarge);
BENCHMARK(BM_AddAndFindMixed);
BENCHMARK(BM_UnflattenTinyFields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnflattenTinyValues)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
