#pragma once

#include <OS.h>

#include <condition_variable>
#include <mutex>

// A recursive lock: the thread that holds it may lock it again, and must
// unlock it as many times.
class B_EXPORT BLocker {
public:
	BLocker();
	BLocker(const char* name);
	BLocker(bool benaphoreStyle);
	BLocker(const char* name, bool benaphoreStyle);
	virtual ~BLocker();

	status_t InitCheck() const { return B_OK; }

	bool Lock();
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();

	thread_id LockingThread() const;
	bool IsLocked() const;
	int32 CountLocks() const;
	int32 CountLockRequests() const;
	const char* Name() const { return fName; }

private:
	BLocker(const BLocker&) = delete;
	BLocker& operator=(const BLocker&) = delete;

	char fName[B_OS_NAME_LENGTH];
	mutable std::mutex fMutex;
	std::condition_variable fCondition;
	thread_id fOwner;
	int32 fCount;
	int32 fWaiting;

private:
	// Room for the virtual methods a later minor version adds, and for its members.
	virtual void _ReservedLocker1();
	virtual void _ReservedLocker2();
	virtual void _ReservedLocker3();
	[[maybe_unused]] uint32 _reservedLocker[4];
};
