#pragma once

#include <DataIO.h>
#include <Node.h>
#include <StorageDefs.h>

// A regular file opened for reading, writing or both. The open modes are in
// StorageDefs.h; new files get mode 0666 less the umask. A link is followed
// to its target; anything there but a regular file is refused without
// blocking (B_IS_A_DIRECTORY for a folder, B_BAD_TYPE for a FIFO, a device
// or a socket).
class B_EXPORT BFile : public BNode, public BPositionIO {
public:
	BFile();
	BFile(const BFile& file);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	BFile(const char* path, uint32 openMode);
	virtual ~BFile();

	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	status_t SetTo(const char* path, uint32 openMode);

	bool IsReadable() const;
	bool IsWritable() const;

	virtual ssize_t Read(void* buffer, size_t size);
	virtual ssize_t Write(const void* buffer, size_t size);
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);

	// The new position, or a negative error.
	virtual off_t Seek(off_t position, uint32 seekMode);
	virtual off_t Position() const;

	virtual status_t SetSize(off_t size);
	virtual status_t GetSize(off_t* size) const;

	BFile& operator=(const BFile& file);

private:
	uint32 fMode;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedFile1();
	virtual void _ReservedFile2();
	virtual void _ReservedFile3();
	[[maybe_unused]] uint32 _reservedFile[4];
};
