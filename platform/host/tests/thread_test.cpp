/*
 * Tests a counting semaphore and a lock its holder may take again. Lock checks run on a second
 * thread, since the holder's own attempt would succeed.
 */
#include "nuvra/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace nuvra;

TEST(SemaphoreTest, CountsAreTakenOncePerPost)
{
    Semaphore s(1);
    // Zero means a count was taken. The one initial count goes here, so the next two attempts
    // fail.
    EXPECT_EQ(s.trywait(), 0);
    EXPECT_NE(s.trywait(), 0);
    EXPECT_NE(s.trywait(10), 0);
    std::thread poster([&] { s.post(); });
    s.wait();
    poster.join();
    EXPECT_NE(s.trywait(), 0);
}

TEST(SpinLockTest, HolderMayRelockAndOthersWait)
{
    SpinLock lock(0);
    CSMutex outer(lock);
    {
        CSMutex inner(lock); // the holder takes it again without deadlock
        bool otherGotIt = true;
        std::thread([&] {
            otherGotIt = lock.tryLock();
            if (otherGotIt) lock.unlock();
        }).join();
        EXPECT_FALSE(otherGotIt);
    }
    bool stillHeld = true;
    std::thread([&] {
        stillHeld = !lock.tryLock();
        if (!stillHeld) lock.unlock();
    }).join();
    EXPECT_TRUE(stillHeld) << "one unlock must not release a lock taken twice";
}
