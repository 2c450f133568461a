#pragma once

#include <StorageDefs.h>

#include <sys/types.h>

class BEntry;
struct entry_ref;
struct stat;

// An open file system node. Paths, entries and refs are followed through
// symbolic links to the node they name.
class B_EXPORT BNode {
public:
	BNode();
	BNode(const entry_ref* ref);
	BNode(const BEntry* entry);
	BNode(const char* path);
	BNode(const BNode& node);
	virtual ~BNode();

	status_t InitCheck() const;

	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const char* path);
	void Unset();

	virtual status_t GetStat(struct stat* info) const;
	status_t GetModificationTime(time_t* modificationTime) const;

	// An exclusive advisory lock (flock); B_BUSY when another holds it.
	status_t Lock();
	status_t Unlock();
	status_t Sync();

	// A new descriptor of the node that the caller closes; -1 on failure.
	int Dup();

	BNode& operator=(const BNode& node);
	bool operator==(const BNode& node) const;
	bool operator!=(const BNode& node) const;

protected:
	// Opens path with open(2) flags (O_CLOEXEC is added).
	status_t _Open(const char* path, int openFlags, mode_t createMode = 0);

	int fFd;
	status_t fStatus;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedNode1();
	virtual void _ReservedNode2();
	virtual void _ReservedNode3();
	[[maybe_unused]] uint32 _reservedNode[4];
};
