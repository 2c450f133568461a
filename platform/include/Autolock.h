#pragma once

#include <Locker.h>

class BLooper;

// Holds a lock (a locker's or a looper's) for the life of a scope.
class B_EXPORT BAutolock {
public:
	BAutolock(BLocker* locker);
	BAutolock(BLocker& locker);
	BAutolock(BLooper* looper);
	~BAutolock();

	bool IsLocked() const { return fLocked; }

private:
	BAutolock(const BAutolock&) = delete;
	BAutolock& operator=(const BAutolock&) = delete;

	BLocker* fLocker;
	BLooper* fLooper;
	bool fLocked;
};
