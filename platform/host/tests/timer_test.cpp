/*
 * Tests the queue that carries methods from other threads to the one that pumps it. Timer::execute
 * called on a worker queues a heap-allocated SyncMethod and calls the wake hook; processPending
 * then runs the queued methods in order on the calling thread. Each method deletes itself at the
 * end of run.
 */
#include "nuvra/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using nuvra::Timer;

namespace {

struct Record : Timer::SyncMethod {
    Record(std::vector<int>& log, int value, int& deleted) : log(log), value(value), deleted(deleted) {}
    // Counts through a reference to the test's local, so the number can be read after the object
    // is gone.
    ~Record() override { ++deleted; }
    void run() override
    {
        log.push_back(value);
        delete this;
    }
    std::vector<int>& log;
    int value;
    int& deleted;
};

} // namespace

TEST(TimerTest, QueuedMethodsRunInOrderWhenPumpedAndDeleteThemselves)
{
    std::vector<int> log;
    int deleted = 0;
    std::atomic<int> wakes{0};
    Timer::setWakeHook([&] { ++wakes; });
    std::thread([&] {
        Timer::execute(new Record(log, 1, deleted), false);
        Timer::execute(new Record(log, 2, deleted), false);
    }).join();
    // Both calls have returned, yet nothing has run: without waiting, execute only queues.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Timer::pendingCount(), 2);
    EXPECT_EQ(wakes.load(), 2);
    EXPECT_EQ(Timer::processPending(), 2);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(deleted, 2);
    Timer::setWakeHook({});
}

TEST(TimerTest, AWaitingCallerContinuesAfterTheMainThreadRanIt)
{
    std::vector<int> log;
    int deleted = 0;
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        // With true, execute returns only after the method has run.
        Timer::execute(new Record(log, 7, deleted), true);
        returned = true;
    });
    while (Timer::pendingCount() == 0) std::this_thread::yield();
    // Nothing has pumped the queue yet, so the caller must still be waiting.
    EXPECT_FALSE(returned.load());
    Timer::processPending();
    caller.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(log, std::vector<int>{7});
}

namespace {

// Queues a copy of itself each time it runs.
struct Requeue : Timer::SyncMethod {
    explicit Requeue(int& runs) : runs(runs) {}
    void run() override
    {
        ++runs;
        // Queued in the middle of a pump. Were it run in the same pump, processPending would never
        // finish.
        Timer::execute(new Requeue(runs), false);
        delete this;
    }
    int& runs;
};

} // namespace

TEST(TimerTest, APumpRunsOnlyWhatWasQueuedBeforeIt)
{
    int runs = 0;
    std::thread([&] { Timer::execute(new Requeue(runs), false); }).join();
    EXPECT_EQ(Timer::processPending(), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Timer::pendingCount(), 1) << "queued while pumping: left for the next pump";
    Timer::processPending();
    EXPECT_EQ(runs, 2);
}
