/*
 * Keeps one open descriptor and a status that tells whether it may be used. An entry is turned
 * into a ref, a ref into a path, and _Open() opens the path after dropping what was held. A copy
 * has its own descriptor for the same open file, so position and locks are shared with the source.
 */
#include <Node.h>

#include <Entry.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

BNode::BNode() : fFd(-1), fStatus(B_NO_INIT)
{}

BNode::BNode(const entry_ref* ref) : fFd(-1), fStatus(B_NO_INIT)
{
	SetTo(ref);
}

BNode::BNode(const BEntry* entry) : fFd(-1), fStatus(B_NO_INIT)
{
	SetTo(entry);
}

BNode::BNode(const char* path) : fFd(-1), fStatus(B_NO_INIT)
{
	SetTo(path);
}

BNode::BNode(const BNode& node) : fFd(-1), fStatus(B_NO_INIT)
{
	*this = node;
}

BNode::~BNode()
{
	Unset();
}

status_t BNode::InitCheck() const
{
	return fStatus;
}

status_t BNode::_Open(const char* path, int openFlags, mode_t createMode)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	int fd;
	do {
		fd = open(path, openFlags | O_CLOEXEC, createMode);
	} while (fd < 0 && errno == EINTR);
	if (fd < 0)
		return fStatus = BPrivate::status_from_errno(errno);
	fFd = fd;
	return fStatus = B_OK;
}

status_t BNode::SetTo(const entry_ref* ref)
{
	if (ref == NULL) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}
	return SetTo(BPrivate::ref_path(*ref).c_str());
}

status_t BNode::SetTo(const BEntry* entry)
{
	entry_ref ref;
	status_t status = entry != NULL ? entry->GetRef(&ref) : B_BAD_VALUE;
	if (status != B_OK) {
		Unset();
		return fStatus = status;
	}
	return SetTo(&ref);
}

// The O_PATH fallback is enough for GetStat() and comparisons, but the kernel refuses flock() and
// fsync() on such a descriptor, so Lock() and Sync() fail although InitCheck() gives B_OK.
status_t BNode::SetTo(const char* path)
{
	status_t status = _Open(path, O_RDONLY);
	// A node that may not be read can still be looked at.
	if (status == B_PERMISSION_DENIED)
		status = _Open(path, O_PATH);
	return status;
}

void BNode::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fStatus = B_NO_INIT;
}

status_t BNode::GetStat(struct stat* info) const
{
	if (info == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return fstat(fFd, info) == 0 ? B_OK : BPrivate::status_from_errno(errno);
}

status_t BNode::GetModificationTime(time_t* modificationTime) const
{
	if (modificationTime == NULL)
		return B_BAD_VALUE;
	struct stat info;
	status_t status = GetStat(&info);
	if (status == B_OK)
		*modificationTime = info.st_mtime;
	return status;
}

// Does not wait: a lock held through another open of the file gives B_BUSY. A copy of this node
// shares the lock, so Unlock() on either releases it for both.
status_t BNode::Lock()
{
	if (fStatus != B_OK)
		return fStatus;
	if (flock(fFd, LOCK_EX | LOCK_NB) == 0)
		return B_OK;
	return errno == EWOULDBLOCK ? B_BUSY : BPrivate::status_from_errno(errno);
}

status_t BNode::Unlock()
{
	if (fStatus != B_OK)
		return fStatus;
	return flock(fFd, LOCK_UN) == 0 ? B_OK : BPrivate::status_from_errno(errno);
}

status_t BNode::Sync()
{
	if (fStatus != B_OK)
		return fStatus;
	return fsync(fFd) == 0 ? B_OK : BPrivate::status_from_errno(errno);
}

// The caller owns the descriptor and must close it.
int BNode::Dup()
{
	if (fStatus != B_OK)
		return -1;
	return fcntl(fFd, F_DUPFD_CLOEXEC, 0);
}

BNode& BNode::operator=(const BNode& node)
{
	// Unset() below would close the very descriptor that is to be duplicated.
	if (this == &node)
		return *this;
	Unset();
	// A source that failed leaves this node at B_NO_INIT; its error code is not taken over.
	if (node.fStatus == B_OK) {
		fFd = fcntl(node.fFd, F_DUPFD_CLOEXEC, 0);
		fStatus = fFd >= 0 ? B_OK : BPrivate::status_from_errno(errno);
	}
	return *this;
}

// Device and inode decide, so two hard links to one file are equal. Two nodes without a file are
// equal as well.
bool BNode::operator==(const BNode& node) const
{
	if (fStatus != B_OK || node.fStatus != B_OK)
		return fStatus != B_OK && node.fStatus != B_OK;
	struct stat mine;
	struct stat other;
	if (fstat(fFd, &mine) != 0 || fstat(node.fFd, &other) != 0)
		return false;
	return mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

bool BNode::operator!=(const BNode& node) const
{
	return !(*this == node);
}

// Room for a later minor version.
void BNode::_ReservedNode1()
{}
void BNode::_ReservedNode2()
{}
void BNode::_ReservedNode3()
{}
