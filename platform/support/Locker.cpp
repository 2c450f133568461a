/*
 * A lock that its holding thread may take again, built from a mutex and a condition variable.
 * fOwner is -1 while the lock is free, fCount is how often the owner has taken it and fWaiting how
 * many threads wait for it. The methods use all three under fMutex, and a thread must call Unlock
 * once for each successful lock.
 */
#include <Locker.h>

#include <chrono>
#include <cstring>

BLocker::BLocker() : BLocker("some BLocker", true)
{}

BLocker::BLocker(const char* name) : BLocker(name, true)
{}

BLocker::BLocker(bool benaphoreStyle) : BLocker("some BLocker", benaphoreStyle)
{}

// The style flag is ignored, so both styles behave the same; a name too long for fName is cut.
BLocker::BLocker(const char* name, bool) : fOwner(-1), fCount(0), fWaiting(0)
{
	strncpy(fName, name != NULL ? name : "", sizeof(fName) - 1);
	fName[sizeof(fName) - 1] = '\0';
}

BLocker::~BLocker()
{}

bool BLocker::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
	thread_id self = find_thread(NULL);
	std::unique_lock<std::mutex> guard(fMutex);
	if (fOwner == self) {
		fCount++;
		return B_OK;
	}
	if (fOwner != -1) {
		// A timeout of 0 only tries the lock; a negative one counts as already over.
		if (timeout <= 0)
			return timeout == 0 ? B_WOULD_BLOCK : B_TIMED_OUT;
		fWaiting++;
		bool free = true;
		if (timeout == B_INFINITE_TIMEOUT) {
			// The condition is tested again after waking, since another thread may have taken the
			// lock first.
			fCondition.wait(guard, [this] { return fOwner == -1; });
		} else {
			free = fCondition.wait_for(guard, std::chrono::microseconds(timeout), [this] { return fOwner == -1; });
		}
		fWaiting--;
		if (!free)
			return B_TIMED_OUT;
	}
	fOwner = self;
	fCount = 1;
	return B_OK;
}

void BLocker::Unlock()
{
	std::lock_guard<std::mutex> guard(fMutex);
	// Only the holder may unlock; anything else is a programming error that
	// must not corrupt the lock.
	if (fOwner != find_thread(NULL) || fCount <= 0)
		return;
	if (--fCount == 0) {
		fOwner = -1;
		if (fWaiting > 0)
			fCondition.notify_one();
	}
}

thread_id BLocker::LockingThread() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fOwner;
}

bool BLocker::IsLocked() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fOwner != -1 && fOwner == find_thread(NULL);
}

int32 BLocker::CountLocks() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount;
}

int32 BLocker::CountLockRequests() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	// Two nested locks with one thread waiting give 3.
	return fCount + fWaiting;
}

// Room for a later minor version.
void BLocker::_ReservedLocker1()
{}
void BLocker::_ReservedLocker2()
{}
void BLocker::_ReservedLocker3()
{}
