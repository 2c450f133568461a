/*
 * Holds a locker or looper for a scope; the destructor unlocks only if the constructor's Lock
 * succeeded, so NULL or a failed lock is left alone.
 */
#include <Autolock.h>

#include <Looper.h>

BAutolock::BAutolock(BLocker* locker) : fLocker(locker), fLooper(NULL), fLocked(locker != NULL && locker->Lock())
{}

BAutolock::BAutolock(BLocker& locker) : fLocker(&locker), fLooper(NULL), fLocked(locker.Lock())
{}

BAutolock::BAutolock(BLooper* looper) : fLocker(NULL), fLooper(looper), fLocked(looper != NULL && looper->Lock())
{}

BAutolock::~BAutolock()
{
	if (!fLocked)
		return;
	if (fLooper != NULL)
		fLooper->Unlock();
	else
		fLocker->Unlock();
}
