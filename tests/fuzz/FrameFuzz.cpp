// Feeds a stream of bytes to the frame reader as a peer's connection hands
// them over: in pieces whose sizes the input picks, with the reader trimmed
// between reads as a port does, straight or through a socket and
// Connection::ReadAvailable. Every frame it returns must be the bytes that
// came, cut where their length said, with a header that builds back to the
// same prefix; it refuses a stream exactly where the format says the stream
// is malformed, and holds back exactly what is not whole yet.
//
// The first byte picks how: its low three bits the sizes of the pieces,
// then whether the reader is trimmed between reads, whether the rest of the
// input is the stream itself or a script that makes one with large frames,
// and whether the bytes go through a socket.

#include <Errors.h>

#include "ipc/Connection.h"
#include "ipc/Frame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace fuzz {

enum {
	kPieceSizes = 0x07,
	kTrimBetweenReads = 0x08,
	kScripted = 0x10,
	kThroughSocket = 0x20,
};

// Bytes of the header after the length field.
constexpr size_t kHeaderSize = BPrivate::kFramePrefixSize - 4;
// A scripted stream stays below this, so that one input costs little.
constexpr size_t kMaxScriptedStream = BPrivate::kFrameMaxLength + 1024 * 1024;

inline void check(bool condition)
{
	if (!condition)
		abort();
}

inline uint32 read32(const uint8* at)
{
	return uint32(at[0]) | uint32(at[1]) << 8 | uint32(at[2]) << 16 | uint32(at[3]) << 24;
}

inline void append32(std::vector<uint8>* stream, uint32 value)
{
	for (int i = 0; i < 4; i++)
		stream->push_back(uint8(value >> (8 * i)));
}

// A script of steps: 0 and a count copy that many of the next bytes as they
// are; 1, a flags byte and three bytes of body length add a well-formed
// frame with a made-up body of that length; anything else adds its own byte.
inline std::vector<uint8> run_script(const uint8* data, size_t size)
{
	std::vector<uint8> stream;
	size_t at = 0;
	while (at < size && stream.size() < kMaxScriptedStream) {
		uint8 step = data[at++];
		if (step == 0 && at < size) {
			size_t wanted = data[at++];
			size_t count = std::min(wanted, size - at);
			stream.insert(stream.end(), data + at, data + at + count);
			at += count;
		} else if (step == 1 && at + 4 <= size) {
			uint16 flags = data[at];
			size_t body = size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 | data[at + 3];
			at += 4;
			if (stream.size() + BPrivate::kFramePrefixSize + body > kMaxScriptedStream)
				break;
			append32(&stream, uint32(kHeaderSize + body));
			append32(&stream, BPrivate::B_FRAME_MAGIC);
			stream.push_back(BPrivate::B_FRAME_VERSION);
			stream.push_back(0);
			stream.push_back(uint8(flags));
			stream.push_back(0);
			for (size_t i = 0; i < kHeaderSize - 8; i++)
				stream.push_back(uint8(i * 13 + flags));
			for (size_t i = 0; i < body; i++)
				stream.push_back(uint8(i * 7 + flags));
		} else
			stream.push_back(step);
	}
	return stream;
}

// What the format says of the bytes left at a point of the stream.
enum Verdict { kWhole, kIncomplete, kMalformed };

inline Verdict judge(const uint8* at, size_t left)
{
	if (left < 4)
		return kIncomplete;
	size_t length = read32(at);
	if (length < kHeaderSize || length > BPrivate::kFrameMaxLength)
		return kMalformed;
	if (left >= BPrivate::kFramePrefixSize &&
		(read32(at + 4) != uint32(BPrivate::B_FRAME_MAGIC) || (at[8] | at[9] << 8) != BPrivate::B_FRAME_VERSION))
		return kMalformed;
	return left >= 4 + length ? kWhole : kIncomplete;
}

// Past this many pieces the rest comes whole, so that a large frame in
// pieces of a byte costs a fuzzing run no more than a moment.
constexpr size_t kMaxPieces = 65536;

inline size_t piece_size(uint8 pattern, size_t index)
{
	if (index >= kMaxPieces)
		return SIZE_MAX;
	static const size_t kSizes[][4] = {
		{1, 1, 1, 1},
		{1, 3, 7, 2},
		{43, 44, 45, 1},
		{64, 4096, 5, 100},
		{65536, 1, 65536, 3},
		{1024 * 1024, 17, 300000, 2},
		{4, 40, 4000, 40000},
		{SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX},
	};
	return kSizes[pattern & kPieceSizes][index % 4];
}

// Hands the next piece to the reader; how much it took.
inline size_t feed(BPrivate::FrameReader* reader, BPrivate::Connection* connection, int peer, const uint8* data,
	size_t size, size_t limit)
{
	if (connection == NULL) {
		size_t room;
		char* space = reader->Space(&room);
		check(space != NULL && room >= 1);
		size_t piece = std::min({limit, room, size});
		memcpy(space, data, piece);
		reader->Commit(piece);
		return piece;
	}
	// A socket holds far less than a large frame: what it took is read at once.
	ssize_t sent = send(peer, data, std::min<size_t>({limit, size, 65536}), MSG_DONTWAIT | MSG_NOSIGNAL);
	check(sent > 0);
	check(connection->ReadAvailable(reader) == B_OK);
	return size_t(sent);
}

inline void take_stream(const uint8* stream, size_t size, uint8 how)
{
	BPrivate::FrameReader reader;
	BPrivate::Connection* connection = NULL;
	int pair[2] = {-1, -1};
	if ((how & kThroughSocket) != 0) {
		check(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0);
		connection = new BPrivate::Connection(pair[0]);
	}

	size_t fed = 0;
	size_t taken = 0;
	bool refused = false;
	for (size_t piece = 0; !refused; piece++) {
		if (fed < size)
			fed += feed(&reader, connection, pair[1], stream + fed, size - fed, piece_size(how, piece));
		while (true) {
			BPrivate::FrameHeader header;
			const char* body;
			size_t bodySize;
			status_t status = reader.Next(&header, &body, &bodySize);
			Verdict verdict = judge(stream + taken, fed - taken);
			if (status == B_WOULD_BLOCK) {
				check(verdict == kIncomplete);
				break;
			}
			if (status != B_OK) {
				check(status == B_BAD_DATA && verdict == kMalformed);
				// The port drops the connection: nothing after it is read.
				refused = true;
				break;
			}
			check(verdict == kWhole);
			check(bodySize == read32(stream + taken) - kHeaderSize);
			check(taken + BPrivate::kFramePrefixSize + bodySize <= fed);
			check(memcmp(body, stream + taken + BPrivate::kFramePrefixSize, bodySize) == 0);
			std::vector<char> again;
			check(BPrivate::BuildFrame(header, bodySize, &again) == B_OK);
			check(again.size() == BPrivate::kFramePrefixSize + bodySize);
			check(memcmp(again.data(), stream + taken, BPrivate::kFramePrefixSize) == 0);
			taken += BPrivate::kFramePrefixSize + bodySize;
		}
		if (fed == size)
			break;
		if ((how & kTrimBetweenReads) != 0)
			reader.Trim();
	}
	check(refused || reader.IsEmpty() == (taken == fed));
	reader.Trim();

	delete connection;
	if (pair[1] >= 0)
		close(pair[1]);
}

inline void feed_input(const uint8* data, size_t size)
{
	if (size == 0)
		return;
	uint8 how = data[0];
	if ((how & kScripted) != 0) {
		std::vector<uint8> stream = run_script(data + 1, size - 1);
		take_stream(stream.data(), stream.size(), how);
	} else
		take_stream(data + 1, size - 1, how);
}

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzz::feed_input(data, size);
	return 0;
}
