#pragma once

#include <unistd.h>

namespace BPrivate {

// A descriptor of this process, closed when its owner goes, on every path.
class FileDescriptor {
public:
	FileDescriptor() = default;
	explicit FileDescriptor(int fd) : fFD(fd) {}
	~FileDescriptor() { Reset(); }

	FileDescriptor(FileDescriptor&& other) noexcept : fFD(other.Release()) {}
	FileDescriptor& operator=(FileDescriptor&& other) noexcept
	{
		if (this != &other)
			Reset(other.Release());
		return *this;
	}

	// -1 when there is none.
	int Get() const { return fFD; }
	bool IsValid() const { return fFD >= 0; }
	// The descriptor, no longer closed here.
	int Release()
	{
		int fd = fFD;
		fFD = -1;
		return fd;
	}
	// Closes the one held, and holds fd.
	void Reset(int fd = -1)
	{
		if (fFD >= 0)
			close(fFD);
		fFD = fd;
	}

private:
	FileDescriptor(const FileDescriptor&) = delete;
	FileDescriptor& operator=(const FileDescriptor&) = delete;

	int fFD = -1;
};

} // namespace BPrivate
