#pragma once

#include <SupportDefs.h>

// A stream of bytes that can be read and written in order.
class B_EXPORT BDataIO {
public:
	BDataIO();
	virtual ~BDataIO();

	// Read and Write return the number of bytes moved, or a negative error.
	virtual ssize_t Read(void* buffer, size_t size) = 0;
	virtual ssize_t Write(const void* buffer, size_t size) = 0;

	// Loop until all bytes are moved; a short stream is B_PARTIAL_READ/WRITE.
	status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = NULL);
	status_t WriteExactly(const void* buffer, size_t size, size_t* bytesWritten = NULL);

private:
	// Deleted here, so no derived stream gets an implicit copy; one that offers copying, as BFile
	// does, must construct this base afresh.
	BDataIO(const BDataIO&) = delete;
	BDataIO& operator=(const BDataIO&) = delete;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedDataIO1();
	virtual void _ReservedDataIO2();
	virtual void _ReservedDataIO3();
	[[maybe_unused]] uint32 _reservedDataIO[4];
};

// A stream of bytes read and written at any position: a file, a buffer in
// memory; a shelf keeps its store in one.
class B_EXPORT BPositionIO : public BDataIO {
public:
	BPositionIO();
	virtual ~BPositionIO();

	virtual ssize_t Read(void* buffer, size_t size);
	virtual ssize_t Write(const void* buffer, size_t size);

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;

	virtual status_t SetSize(off_t size);
	virtual status_t GetSize(off_t* size) const;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedPositionIO1();
	virtual void _ReservedPositionIO2();
	virtual void _ReservedPositionIO3();
	[[maybe_unused]] uint32 _reservedPositionIO[4];
};

// A growing buffer in memory.
class B_EXPORT BMallocIO : public BPositionIO {
public:
	BMallocIO();
	virtual ~BMallocIO();

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	virtual off_t Seek(off_t position, uint32 seekMode);
	virtual off_t Position() const;
	virtual status_t SetSize(off_t size);

	void SetBlockSize(size_t blockSize);
	// The internal block itself, not a copy: don't keep the pointer across calls that can grow the
	// buffer.
	const void* Buffer() const { return fData; }
	size_t BufferLength() const { return fLength; }

private:
	status_t _Reserve(size_t size);

	size_t fBlockSize;
	size_t fMallocSize;
	size_t fLength;
	char* fData;
	off_t fPosition;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedMallocIO1();
	virtual void _ReservedMallocIO2();
	virtual void _ReservedMallocIO3();
	[[maybe_unused]] uint32 _reservedMallocIO[4];
};

// A fixed buffer in memory, read-only when built from a const pointer.
class B_EXPORT BMemoryIO : public BPositionIO {
public:
	BMemoryIO(void* data, size_t length);
	// Constness of the argument picks the overload: a string literal lands here, a plain char
	// array in the writable one.
	BMemoryIO(const void* data, size_t length);
	virtual ~BMemoryIO();

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	virtual off_t Seek(off_t position, uint32 seekMode);
	virtual off_t Position() const;
	virtual status_t SetSize(off_t size);

private:
	bool fReadOnly;
	char* fBuffer;
	size_t fLength;
	size_t fBufferSize;
	off_t fPosition;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedMemoryIO1();
	virtual void _ReservedMemoryIO2();
	virtual void _ReservedMemoryIO3();
	[[maybe_unused]] uint32 _reservedMemoryIO[4];
};

// Both equal B_IO_ERROR, so the status alone can't tell a short stream from another I/O error.
enum { B_PARTIAL_READ = B_IO_ERROR, B_PARTIAL_WRITE = B_IO_ERROR };
