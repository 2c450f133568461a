/*
 * Byte streams in layers. The exact transfers loop over Read and Write; the positioned layer
 * builds those two from ReadAt and WriteAt and then moves the position by what was transferred;
 * the two concrete classes keep the bytes in a growing heap block or in a fixed buffer given by
 * the caller. ReadAt and WriteAt themselves leave the position alone. A position may lie past the
 * end, where both classes read 0 bytes.
 */
#include <DataIO.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

BDataIO::BDataIO()
{}

BDataIO::~BDataIO()
{}

// A short read is no error here: with 10 bytes wanted and 4 given, the next call asks for 6 at
// offset 4. A Read of 0 ends the loop with B_PARTIAL_READ. bytesRead, if given, is set on failure
// too.
status_t BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead)
{
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		ssize_t got = Read(static_cast<char*>(buffer) + done, size - done);
		if (got < 0) {
			status = got;
			break;
		}
		if (got == 0) {
			status = B_PARTIAL_READ;
			break;
		}
		done += got;
	}
	if (bytesRead != NULL)
		*bytesRead = done;
	return status;
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size, size_t* bytesWritten)
{
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		ssize_t put = Write(static_cast<const char*>(buffer) + done, size - done);
		if (put < 0) {
			status = put;
			break;
		}
		// Without this stop a stream that takes nothing more, such as a full BMemoryIO, would keep
		// the loop running for ever.
		if (put == 0) {
			status = B_PARTIAL_WRITE;
			break;
		}
		done += put;
	}
	if (bytesWritten != NULL)
		*bytesWritten = done;
	return status;
}

BPositionIO::BPositionIO()
{}

BPositionIO::~BPositionIO()
{}

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t got = ReadAt(position, buffer, size);
	// An error or the end of the data leaves the position where it was.
	if (got > 0)
		Seek(position + got, SEEK_SET);
	return got;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	ssize_t put = WriteAt(position, buffer, size);
	if (put > 0)
		Seek(position + put, SEEK_SET);
	return put;
}

status_t BPositionIO::SetSize(off_t)
{
	return B_ERROR;
}

status_t BPositionIO::GetSize(off_t* size) const
{
	if (size == NULL)
		return B_BAD_VALUE;
	// Seek is not const; measuring the end moves nothing for good.
	BPositionIO* self = const_cast<BPositionIO*>(this);
	off_t position = self->Position();
	off_t end = self->Seek(0, SEEK_END);
	self->Seek(position, SEEK_SET);
	if (end < 0)
		return static_cast<status_t>(end);
	*size = end;
	return B_OK;
}

// BMallocIO

BMallocIO::BMallocIO() : fBlockSize(256), fMallocSize(0), fLength(0), fData(NULL), fPosition(0)
{}

BMallocIO::~BMallocIO()
{
	free(fData);
}

status_t BMallocIO::_Reserve(size_t size)
{
	if (size <= fMallocSize)
		return B_OK;
	// Doubling keeps a run of small writes from reallocating each time, and the result is rounded
	// up to whole blocks. With blocks of 256 and nothing allocated, 300 gives 512; a later 600
	// gives max(600, 1024) = 1024.
	size_t capacity = std::max(size, fMallocSize * 2);
	capacity = (capacity + fBlockSize - 1) / fBlockSize * fBlockSize;
	char* data = static_cast<char*>(realloc(fData, capacity));
	// A failed realloc leaves the old block alone, so fData still holds the data.
	if (data == NULL)
		return B_NO_MEMORY;
	fData = data;
	fMallocSize = capacity;
	return B_OK;
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	if (size_t(position) >= fLength)
		return 0;
	size_t count = std::min(size, fLength - size_t(position));
	memcpy(buffer, fData + position, count);
	return count;
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	size_t end = size_t(position) + size;
	// The sum wraps when it does not fit; _Reserve would then see a small size and the copy would
	// run past the block.
	if (end < size_t(position))
		return B_BAD_VALUE;
	status_t status = _Reserve(end);
	if (status != B_OK)
		return status;
	// realloc does not clear memory: with a length of 10 and a write at 15, bytes 10 to 14 are
	// zeroed here.
	if (size_t(position) > fLength)
		memset(fData + fLength, 0, position - fLength);
	memcpy(fData + position, buffer, size);
	fLength = std::max(fLength, end);
	return size;
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
	off_t base;
	switch (seekMode) {
		case SEEK_SET:
			base = 0;
			break;
		case SEEK_CUR:
			base = fPosition;
			break;
		case SEEK_END:
			base = fLength;
			break;
		default:
			return B_BAD_VALUE;
	}
	if (base + position < 0)
		return B_BAD_VALUE;
	fPosition = base + position;
	return fPosition;
}

off_t BMallocIO::Position() const
{
	return fPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
	if (size < 0)
		return B_BAD_VALUE;
	if (size == 0) {
		free(fData);
		fData = NULL;
		fMallocSize = 0;
		fLength = 0;
		return B_OK;
	}
	status_t status = _Reserve(size);
	if (status != B_OK)
		return status;
	if (size_t(size) > fLength)
		memset(fData + fLength, 0, size - fLength);
	// Shrinking keeps the block, and only a size of 0 frees it; fPosition is not moved in either
	// case.
	fLength = size;
	return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
	fBlockSize = blockSize > 0 ? blockSize : 1;
}

// BMemoryIO

BMemoryIO::BMemoryIO(void* data, size_t length)
	: fReadOnly(false), fBuffer(static_cast<char*>(data)), fLength(length), fBufferSize(length), fPosition(0)
{}

// The const is cast away only to share fBuffer; fReadOnly makes WriteAt and SetSize refuse before
// they touch anything.
BMemoryIO::BMemoryIO(const void* data, size_t length)
	: fReadOnly(true),
	  fBuffer(static_cast<char*>(const_cast<void*>(data))),
	  fLength(length),
	  fBufferSize(length),
	  fPosition(0)
{}

BMemoryIO::~BMemoryIO()
{}

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	if (size_t(position) >= fLength)
		return 0;
	size_t count = std::min(size, fLength - size_t(position));
	memcpy(buffer, fBuffer + position, count);
	return count;
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (buffer == NULL || position < 0)
		return B_BAD_VALUE;
	if (size_t(position) >= fBufferSize)
		return 0;
	// fBufferSize is the fixed room, fLength the part that counts as content. With room for 8, a
	// write of 5 at position 6 is cut to 2 bytes and returns 2.
	size_t count = std::min(size, fBufferSize - size_t(position));
	memcpy(fBuffer + position, buffer, count);
	fLength = std::max(fLength, size_t(position) + count);
	return count;
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	off_t base;
	switch (seekMode) {
		case SEEK_SET:
			base = 0;
			break;
		case SEEK_CUR:
			base = fPosition;
			break;
		case SEEK_END:
			base = fLength;
			break;
		default:
			return B_BAD_VALUE;
	}
	if (base + position < 0)
		return B_BAD_VALUE;
	fPosition = base + position;
	return fPosition;
}

off_t BMemoryIO::Position() const
{
	return fPosition;
}

status_t BMemoryIO::SetSize(off_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (size < 0 || size_t(size) > fBufferSize)
		return B_BAD_VALUE;
	fLength = size;
	return B_OK;
}

// Room for a later minor version.
void BDataIO::_ReservedDataIO1()
{}
void BDataIO::_ReservedDataIO2()
{}
void BDataIO::_ReservedDataIO3()
{}

// Room for a later minor version.
void BPositionIO::_ReservedPositionIO1()
{}
void BPositionIO::_ReservedPositionIO2()
{}
void BPositionIO::_ReservedPositionIO3()
{}

// Room for a later minor version.
void BMallocIO::_ReservedMallocIO1()
{}
void BMallocIO::_ReservedMallocIO2()
{}
void BMallocIO::_ReservedMallocIO3()
{}

// Room for a later minor version.
void BMemoryIO::_ReservedMemoryIO1()
{}
void BMemoryIO::_ReservedMemoryIO2()
{}
void BMemoryIO::_ReservedMemoryIO3()
{}
