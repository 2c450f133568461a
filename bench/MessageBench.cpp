// Flatten and unflatten throughput, for many small fields and for one large
// one, and the cost of building and reading a message of many fields.

#include <Message.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const int32 kFieldCount = 1000;
const size_t kLargeSize = 1 << 20;

std::vector<std::string> FieldNames()
{
	std::vector<std::string> names;
	for (int32 i = 0; i < kFieldCount; i++)
		names.push_back("field " + std::to_string(i));
	return names;
}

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
	std::vector<std::string> names = FieldNames();
	for (auto _ : state) {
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

BENCHMARK(BM_FlattenMixed);
BENCHMARK(BM_UnflattenMixed);
BENCHMARK(BM_FlattenLarge);
BENCHMARK(BM_UnflattenLarge);
BENCHMARK(BM_AddAndFindMixed);

BENCHMARK_MAIN();
