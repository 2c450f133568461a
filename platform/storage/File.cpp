/*
 * Opens regular files and does their input and output through the descriptor fFd. The SetTo forms
 * for a ref and an entry end in the one for a path, which opens without blocking, turns away
 * whatever is not a regular file, and only then restores blocking and records the mode. The later
 * calls return fStatus when the file is not open, and turn errno into a status when a system call
 * fails.
 */
#include <File.h>

#include <Entry.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The open(2) flags of an open mode; -1 for a mode that makes no sense.
int open_flags(uint32 openMode)
{
	int flags;
	switch (openMode & B_ACCESS_MODE_MASK) {
		case B_READ_ONLY:
			flags = O_RDONLY;
			break;
		case B_WRITE_ONLY:
			flags = O_WRONLY;
			break;
		case B_READ_WRITE:
			flags = O_RDWR;
			break;
		// The mask lets through a value that is none of the three access modes.
		default:
			return -1;
	}
	if ((openMode & B_CREATE_FILE) != 0) {
		flags |= O_CREAT;
		// Looked at only when creating, since O_EXCL has no defined meaning without O_CREAT for a
		// regular file.
		if ((openMode & B_FAIL_IF_EXISTS) != 0)
			flags |= O_EXCL;
	}
	// Linux truncates with O_RDONLY too, when the caller may write the file.
	if ((openMode & B_ERASE_FILE) != 0)
		flags |= O_TRUNC;
	// O_APPEND moves to the end before each write, so data added by others meanwhile is not
	// overwritten.
	if ((openMode & B_OPEN_AT_END) != 0)
		flags |= O_APPEND;
	return flags;
}

} // namespace

BFile::BFile() : fMode(0)
{}

BFile::BFile(const BFile& file) : BNode(), BPositionIO(), fMode(0)
{
	*this = file;
}

BFile::BFile(const entry_ref* ref, uint32 openMode) : fMode(0)
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode) : fMode(0)
{
	SetTo(entry, openMode);
}

BFile::BFile(const char* path, uint32 openMode) : fMode(0)
{
	SetTo(path, openMode);
}

BFile::~BFile()
{}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	// A failed SetTo does not keep the earlier file. The status is set after Unset, so that the
	// reason is what InitCheck finds.
	if (ref == NULL) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	// The temporary string lives until the call returns, so the pointer stays valid throughout.
	return SetTo(BPrivate::ref_path(*ref).c_str(), openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	entry_ref ref;
	status_t status = entry != NULL ? entry->GetRef(&ref) : B_BAD_VALUE;
	if (status != B_OK) {
		Unset();
		return fStatus = status;
	}
	return SetTo(&ref, openMode);
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	int flags = open_flags(openMode);
	if (flags < 0) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	// Without blocking: a FIFO or a device there must not hang the open.
	status_t status = _Open(path, flags | O_NONBLOCK, 0666);
	struct stat info;
	if (status != B_OK) {
		// A FIFO without a reader refuses a writer: it is no file all the
		// same.
		if (path != NULL && stat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
			return fStatus = B_BAD_TYPE;
		return status;
	}

	if (fstat(fFd, &info) != 0) {
		// errno is read before Unset, whose own calls could change it.
		status = BPrivate::status_from_errno(errno);
		Unset();
		return fStatus = status;
	}
	// A folder can be opened for reading, so a successful open does not yet mean a file.
	if (!S_ISREG(info.st_mode)) {
		Unset();
		return fStatus = S_ISDIR(info.st_mode) ? status_t(B_IS_A_DIRECTORY) : status_t(B_BAD_TYPE);
	}
	// Only the open had to be non-blocking. The other flags, O_APPEND among them, are read back
	// and kept.
	fcntl(fFd, F_SETFL, fcntl(fFd, F_GETFL) & ~O_NONBLOCK);
	fMode = openMode;
	// O_APPEND acts only when writing; this seek makes Position and the first Read start at the
	// end as well.
	if ((openMode & B_OPEN_AT_END) != 0 && lseek(fFd, 0, SEEK_END) < 0) {
		status = BPrivate::status_from_errno(errno);
		Unset();
		return fStatus = status;
	}
	return B_OK;
}

// Goes by the mode the file was opened with, not by its permissions now.
bool BFile::IsReadable() const
{
	uint32 access = fMode & B_ACCESS_MODE_MASK;
	return fStatus == B_OK && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool BFile::IsWritable() const
{
	uint32 access = fMode & B_ACCESS_MODE_MASK;
	return fStatus == B_OK && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

// May give fewer bytes than asked for, and 0 at the end of the file. A call interrupted by a
// signal before it moved any data is simply repeated.
ssize_t BFile::Read(void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	ssize_t result;
	do {
		result = read(fFd, buffer, size);
	} while (result < 0 && errno == EINTR);
	return result >= 0 ? result : BPrivate::status_from_errno(errno);
}

// May write less than size; the caller has to go on from the count returned.
ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	ssize_t result;
	do {
		result = write(fFd, buffer, size);
	} while (result < 0 && errno == EINTR);
	return result >= 0 ? result : BPrivate::status_from_errno(errno);
}

// pread leaves the file position alone, so this can be mixed with Read and Seek.
ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	if (position < 0)
		return B_BAD_VALUE;
	ssize_t result;
	do {
		result = pread(fFd, buffer, size, position);
	} while (result < 0 && errno == EINTR);
	return result >= 0 ? result : BPrivate::status_from_errno(errno);
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	if (position < 0)
		return B_BAD_VALUE;
	ssize_t result;
	do {
		result = pwrite(fFd, buffer, size, position);
	} while (result < 0 && errno == EINTR);
	return result >= 0 ? result : BPrivate::status_from_errno(errno);
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (fStatus != B_OK)
		return fStatus;
	// Linux has further seek modes, such as SEEK_DATA and SEEK_HOLE, which are refused here.
	if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
		return B_BAD_VALUE;
	off_t result = lseek(fFd, position, int(seekMode));
	return result >= 0 ? result : BPrivate::status_from_errno(errno);
}

off_t BFile::Position() const
{
	if (fStatus != B_OK)
		return fStatus;
	// Moving by 0 from the current position changes nothing and returns it.
	off_t result = lseek(fFd, 0, SEEK_CUR);
	return result >= 0 ? result : BPrivate::status_from_errno(errno);
}

status_t BFile::SetSize(off_t size)
{
	if (fStatus != B_OK)
		return fStatus;
	if (size < 0)
		return B_BAD_VALUE;
	// ftruncate would report a descriptor not open for writing as an invalid argument; checking
	// first gives the clearer error.
	if (!IsWritable())
		return B_PERMISSION_DENIED;
	int result;
	do {
		// A larger size fills the gap with zeros, a smaller one cuts the end off. The file
		// position stays, even if it is then past the end.
		result = ftruncate(fFd, size);
	} while (result < 0 && errno == EINTR);
	return result == 0 ? B_OK : BPrivate::status_from_errno(errno);
}

status_t BFile::GetSize(off_t* size) const
{
	if (size == NULL)
		return B_BAD_VALUE;
	struct stat info;
	status_t status = GetStat(&info);
	// On failure the caller's value is left as it was.
	if (status == B_OK)
		*size = info.st_size;
	return status;
}

BFile& BFile::operator=(const BFile& file)
{
	if (this != &file) {
		BNode::operator=(file);
		// The mode has to go along with the node, as IsReadable, IsWritable and SetSize judge by
		// it.
		fMode = file.fMode;
	}
	return *this;
}

// Room for a later minor version.
void BFile::_ReservedFile1()
{}
void BFile::_ReservedFile2()
{}
void BFile::_ReservedFile3()
{}
