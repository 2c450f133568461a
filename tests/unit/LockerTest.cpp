/*
 * Checks that a BLocker counts nested locks for the thread that holds it, makes other threads wait
 * or time out, and ignores an unlock from a thread that does not hold it.
 */
#include <Locker.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(LockerTest, RecursiveForItsHolder)
{
	BLocker locker("test");
	ASSERT_TRUE(locker.Lock());
	ASSERT_TRUE(locker.Lock());
	EXPECT_EQ(locker.CountLocks(), 2);
	EXPECT_TRUE(locker.IsLocked());
	EXPECT_EQ(locker.LockingThread(), find_thread(NULL));
	locker.Unlock();
	EXPECT_TRUE(locker.IsLocked());
	locker.Unlock();
	EXPECT_FALSE(locker.IsLocked());
	EXPECT_EQ(locker.LockingThread(), -1);
}

TEST(LockerTest, OtherThreadsWaitOrTimeOut)
{
	BLocker locker;
	ASSERT_TRUE(locker.Lock());

	status_t timedOut = B_OK;
	status_t noWait = B_OK;
	std::thread([&] {
		timedOut = locker.LockWithTimeout(20000);
		// A timeout of 0 asks without waiting, so a held lock answers B_WOULD_BLOCK, while the 20
		// ms wait above ends in B_TIMED_OUT.
		noWait = locker.LockWithTimeout(0);
	}).join();
	EXPECT_EQ(timedOut, B_TIMED_OUT);
	EXPECT_EQ(noWait, B_WOULD_BLOCK);

	std::atomic<bool> got{false};
	std::thread waiter([&] {
		got = locker.LockWithTimeout(5000000) == B_OK;
		if (got)
			locker.Unlock();
	});
	snooze(20000);
	EXPECT_FALSE(got);
	locker.Unlock();
	waiter.join();
	EXPECT_TRUE(got);
}

TEST(LockerTest, UnlockByAStrangerChangesNothing)
{
	BLocker locker;
	ASSERT_TRUE(locker.Lock());
	std::thread([&] { locker.Unlock(); }).join();
	EXPECT_TRUE(locker.IsLocked());
	locker.Unlock();
}
