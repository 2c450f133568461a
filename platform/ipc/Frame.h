#pragma once

#include <SupportDefs.h>

#include <cstddef>
#include <vector>

namespace BPrivate {

// One message on a connection: a 32-bit length of what follows, a fixed
// header, then the flattened message (absent for a bare status). All
// little-endian. The wire knows the body only as bytes.
enum {
	B_FRAME_MAGIC = 'rFRM',
	B_FRAME_VERSION = 1,
};

enum {
	// The sender waits on this connection for a reply with the same channel.
	B_FRAME_WANTS_REPLY = 0x1,
	// The message answers another.
	B_FRAME_IS_REPLY = 0x2,
	// The reply team, looper and handler name a messenger.
	B_FRAME_HAS_REPLY_TO = 0x4,
	// No message: only the status, for a request that could not be delivered.
	B_FRAME_STATUS_ONLY = 0x8,
};

struct FrameHeader {
	uint16 flags = 0;
	int32 looperToken = -1;
	int32 handlerToken = -1;
	uint64 channel = 0;
	int32 replyTeam = -1;
	int32 replyLooper = -1;
	int32 replyHandler = -1;
	int32 status = 0;
};

// Bytes of the length field plus the header.
constexpr size_t kFramePrefixSize = 4 + 40;
// The most a body holds: a flattened message at its bound, which the
// application kit holds equal to B_MESSAGE_MAX_FLATTENED_SIZE.
constexpr size_t kFrameMaxBody = 64 * 1024 * 1024;
// Frames longer than this are refused before they are read.
constexpr size_t kFrameMaxLength = 40 + kFrameMaxBody;

// Lays out a whole frame in *out with room for a body of bodySize bytes,
// which the caller writes at kFramePrefixSize: B_BAD_VALUE beyond the bound.
B_PRIVATE_EXPORT status_t BuildFrame(const FrameHeader& header, size_t bodySize, std::vector<char>* out);

// Gathers the bytes of a connection and cuts them into frames. A length
// beyond the bound is refused at once, and the buffer only grows as bytes
// arrive, so a false length costs nothing.
class B_PRIVATE_EXPORT FrameReader {
public:
	FrameReader();
	~FrameReader();
	FrameReader(const FrameReader&) = delete;
	FrameReader& operator=(const FrameReader&) = delete;

	// Room for at least minimum bytes at the end of the buffer, for read().
	char* Space(size_t* size);
	void Commit(size_t size);

	// B_OK with the next frame (the body stays valid until the next call),
	// B_WOULD_BLOCK while it is incomplete, B_BAD_DATA for a malformed one.
	status_t Next(FrameHeader* header, const char** body, size_t* bodySize);
	bool IsEmpty() const { return fStart == fEnd; }
	// The bytes it holds.
	size_t Size() const { return fEnd - fStart; }
	// True when Next() has an answer other than B_WOULD_BLOCK: a whole
	// frame, or a malformed one.
	bool HasNext() const;
	// The bytes still to come of the frame begun: of its length and header
	// while they are incomplete, then of its body; 0 when none is begun.
	size_t Missing() const;
	// The header of the next frame and the body size it claims, once that
	// much of it is there, before the body: B_OK; B_WOULD_BLOCK until then;
	// B_BAD_DATA for a malformed header.
	status_t PeekHeader(FrameHeader* header, size_t* bodySize) const;
	// Forgets what it holds but keeps its buffer.
	void Reset() { fStart = fEnd = 0; }
	// Gives back the buffer once it holds nothing, or one grown for a large
	// frame once what it holds is small again, so that a connection at rest
	// costs no buffer at all. Bodies returned by Next() are gone after it.
	void Trim();

private:
	static void _ReadHeader(const char* at, FrameHeader* header);
	// B_OK when a whole frame is there, B_WOULD_BLOCK, B_BAD_DATA; the
	// length it claims once that is there.
	status_t _Check(size_t* length) const;
	void _Resize(size_t capacity);
	void _Release();

	char* fData;
	size_t fCapacity;
	size_t fStart;
	size_t fEnd;
};

} // namespace BPrivate
