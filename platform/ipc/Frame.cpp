/*
 * Turns message headers into little-endian frames and cuts a received byte stream back into them.
 * FrameReader holds unread bytes between fStart and fEnd of one buffer: a caller gets room from
 * Space(), receives into it, reports the count to Commit(), then asks PeekHeader() or Next() for a
 * frame. Next() hands out a pointer into that buffer, so a later Space() or Trim() may move or
 * free the body. Nothing here locks, so a reader needs one user at a time.
 */
#include "ipc/Frame.h"

#include <Errors.h>

#include <algorithm>
#include <cstring>
#include <endian.h>
#include <new>
#include <sys/mman.h>

namespace BPrivate {

namespace {

// The length field does not count itself: 44 - 4 = 40, the length a frame without a body carries.
constexpr size_t kHeaderSize = kFramePrefixSize - 4;
// The buffer starts at this and doubles only as far as bytes really come.
constexpr size_t kInitialBuffer = 64 * 1024;
// Capacity alone tells how a buffer was obtained, so _Resize() and _Release() must test against
// this same bound.
constexpr size_t kMappedBuffer = 1024 * 1024;

void put16(char* at, uint16 value)
{
	value = htole16(value);
	// Copied bytewise because fields may lie unaligned, such as the 64-bit channel at offset 20.
	memcpy(at, &value, sizeof(value));
}

void put32(char* at, uint32 value)
{
	value = htole32(value);
	memcpy(at, &value, sizeof(value));
}

void put64(char* at, uint64 value)
{
	value = htole64(value);
	memcpy(at, &value, sizeof(value));
}

uint16 get16(const char* at)
{
	uint16 value;
	memcpy(&value, at, sizeof(value));
	return le16toh(value);
}

uint32 get32(const char* at)
{
	uint32 value;
	memcpy(&value, at, sizeof(value));
	return le32toh(value);
}

uint64 get64(const char* at)
{
	uint64 value;
	memcpy(&value, at, sizeof(value));
	return le64toh(value);
}

} // namespace

status_t BuildFrame(const FrameHeader& header, size_t bodySize, std::vector<char>* out)
{
	if (out == NULL || bodySize > kFrameMaxBody)
		return B_BAD_VALUE;
	out->resize(kFramePrefixSize + bodySize);
	char* at = out->data();
	// A 100-byte body gives a 144-byte vector and a length field of 140.
	put32(at, uint32(kHeaderSize + bodySize));
	put32(at + 4, B_FRAME_MAGIC);
	put16(at + 8, B_FRAME_VERSION);
	put16(at + 10, header.flags);
	put32(at + 12, uint32(header.looperToken));
	put32(at + 16, uint32(header.handlerToken));
	put64(at + 20, header.channel);
	put32(at + 28, uint32(header.replyTeam));
	put32(at + 32, uint32(header.replyLooper));
	put32(at + 36, uint32(header.replyHandler));
	put32(at + 40, uint32(header.status));
	return B_OK;
}

// Needs a whole prefix at the pointer, and its offsets must match those in BuildFrame(). Signed
// fields travel as their 32 bits, so a token of -1 comes back as -1.
void FrameReader::_ReadHeader(const char* at, FrameHeader* header)
{
	header->flags = get16(at + 10);
	header->looperToken = int32(get32(at + 12));
	header->handlerToken = int32(get32(at + 16));
	header->channel = get64(at + 20);
	header->replyTeam = int32(get32(at + 28));
	header->replyLooper = int32(get32(at + 32));
	header->replyHandler = int32(get32(at + 36));
	header->status = int32(get32(at + 40));
}

FrameReader::FrameReader() : fData(NULL), fCapacity(0), fStart(0), fEnd(0)
{}

FrameReader::~FrameReader()
{
	_Release();
}

char* FrameReader::Space(size_t* size)
{
	if (fStart == fEnd)
		fStart = fEnd = 0;
	size_t held = fEnd - fStart;
	size_t wanted = kInitialBuffer;
	// A frame whose length is known may need more room, but the buffer
	// grows by doubling what it holds once that fills it, never straight to
	// a claimed length, and not at every read: each growth copies it all.
	if (held >= 4) {
		size_t frame = 4 + size_t(get32(fData + fStart));
		size_t span = fCapacity - fStart;
		// With 65536 bytes held in a full buffer and a megabyte claimed, this asks for 131072;
		// while spare room remains, it asks for no more than the present span.
		if (frame > kInitialBuffer)
			wanted = std::min(frame, std::max(kInitialBuffer, span > held ? span : 2 * held));
	}
	if (fStart > 0 && fCapacity - fStart < wanted) {
		memmove(fData, fData + fStart, held);
		fEnd -= fStart;
		fStart = 0;
	}
	if (fCapacity < fStart + wanted)
		_Resize(fStart + wanted);
	// A full buffer can get here when the frame at its front fits 64 KiB. At least one byte must
	// be free, since recv() into no room returns 0, which Connection takes for a closed peer.
	if (fCapacity - fEnd < 1)
		_Resize(fCapacity * 2);
	*size = fCapacity - fEnd;
	return fData + fEnd;
}

// Large buffers are mapped rather than taken from the heap: the heap would
// keep their pages once they are given back, the kernel takes them.
void FrameReader::_Resize(size_t capacity)
{
	// The new capacity must be at least the bytes held, which are moved to the front first.
	size_t held = fEnd - fStart;
	if (fStart > 0 && held > 0)
		memmove(fData, fData + fStart, held);
	fStart = 0;
	fEnd = held;
	bool mapped = fCapacity >= kMappedBuffer;
	char* data;
	// Mapped to mapped, the kernel can move the pages without a copy. If it fails, the old buffer
	// and its offsets are still valid.
	if (capacity >= kMappedBuffer && mapped) {
		void* moved = mremap(fData, fCapacity, capacity, MREMAP_MAYMOVE);
		if (moved == MAP_FAILED)
			throw std::bad_alloc();
		fData = static_cast<char*>(moved);
		fCapacity = capacity;
		return;
	}
	if (capacity >= kMappedBuffer) {
		void* made = mmap(NULL, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (made == MAP_FAILED)
			throw std::bad_alloc();
		data = static_cast<char*>(made);
	} else
		data = new char[capacity];
	if (held > 0)
		memcpy(data, fData, held);
	// Released after the copy and before fCapacity changes, because the old capacity decides
	// between munmap() and delete[].
	_Release();
	fData = data;
	fCapacity = capacity;
}

void FrameReader::_Release()
{
	if (fData == NULL)
		return;
	if (fCapacity >= kMappedBuffer)
		munmap(fData, fCapacity);
	else
		delete[] fData;
	fData = NULL;
	fCapacity = 0;
}

void FrameReader::Trim()
{
	size_t held = fEnd - fStart;
	if (held == 0) {
		_Release();
		// _Release() leaves the offsets alone, as _Resize() relies on, so they are reset here.
		fStart = fEnd = 0;
	} else if (fCapacity > kInitialBuffer && held <= kInitialBuffer / 2)
		_Resize(kInitialBuffer);
}

void FrameReader::Commit(size_t size)
{
	fEnd += std::min(size, fCapacity - fEnd);
}

status_t FrameReader::PeekHeader(FrameHeader* header, size_t* bodySize) const
{
	size_t available = fEnd - fStart;
	const char* at = fData + fStart;
	// A length above the maximum is not refused here, unlike in _Check(), so ReadFrame() can still
	// report the header of an oversized frame.
	if (available >= 4 && get32(at) < kHeaderSize)
		return B_BAD_DATA;
	if (available < kFramePrefixSize)
		return B_WOULD_BLOCK;
	size_t length = get32(at);
	if (get32(at + 4) != uint32(B_FRAME_MAGIC) || get16(at + 8) != B_FRAME_VERSION)
		return B_BAD_DATA;
	_ReadHeader(at, header);
	*bodySize = length - kHeaderSize;
	return B_OK;
}

bool FrameReader::HasNext() const
{
	size_t length;
	return _Check(&length) != B_WOULD_BLOCK;
}

status_t FrameReader::_Check(size_t* length) const
{
	size_t available = fEnd - fStart;
	if (available < 4)
		return B_WOULD_BLOCK;
	const char* at = fData + fStart;
	*length = get32(at);
	if (*length < kHeaderSize || *length > kFrameMaxLength)
		return B_BAD_DATA;
	// The header is checked as soon as it is there, before a long body.
	if (available >= kFramePrefixSize) {
		if (get32(at + 4) != uint32(B_FRAME_MAGIC) || get16(at + 8) != B_FRAME_VERSION)
			return B_BAD_DATA;
	}
	// A length of 140 is complete at 144 bytes, the length field included.
	return available < 4 + *length ? B_WOULD_BLOCK : B_OK;
}

size_t FrameReader::Missing() const
{
	size_t available = fEnd - fStart;
	if (available == 0)
		return 0;
	if (available < kFramePrefixSize)
		return kFramePrefixSize - available;
	// With 100 bytes of a 144-byte frame there, 44 are missing; with 10 there, the answer is 34,
	// the rest of the prefix.
	size_t frame = 4 + size_t(get32(fData + fStart));
	return frame > available ? frame - available : 0;
}

status_t FrameReader::Next(FrameHeader* header, const char** body, size_t* bodySize)
{
	size_t length;
	status_t status = _Check(&length);
	// Nothing is consumed on failure, so a malformed frame stays in front and gives the same error
	// again.
	if (status != B_OK)
		return status;

	const char* at = fData + fStart;
	_ReadHeader(at, header);
	*body = at + kFramePrefixSize;
	*bodySize = length - kHeaderSize;
	fStart += 4 + length;
	// Nothing is moved until the next Space(), so the body stays put.
	return B_OK;
}

} // namespace BPrivate
