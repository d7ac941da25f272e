#include "win/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// A stand-in for the window layer's event queue: each round of
// ProcessMessages runs the events queued so far.
struct EventQueue {
    std::deque<std::function<void()>> pending;
    int rounds = 0;
    void run()
    {
        ++rounds;
        for (auto n = pending.size(); n > 0 && !pending.empty(); --n) {
            auto e = std::move(pending.front());
            pending.pop_front();
            e();
        }
    }
};

class DelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win::setProcessMessagesHook([this] { queue.run(); });
    }
    void TearDown() override { win::setProcessMessagesHook({}); }
    EventQueue queue;
};

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

TEST_F(DelayTest, WaitsItsTimeWhileQueuedEventsRun)
{
    std::vector<std::string> ran;
    queue.pending.push_back([&] { ran.push_back("paint"); });
    queue.pending.push_back([&] {
        ran.push_back("timer");
        queue.pending.push_back([&] { ran.push_back("queued by timer"); });
    });
    const auto t0 = Clock::now();
    const std::uint64_t tick0 = win::tickCount();
    win::delay(120);
    EXPECT_GE(msSince(t0), 120);
    EXPECT_GE(win::tickCount() - tick0, 120u);
    EXPECT_EQ(ran, (std::vector<std::string>{"paint", "timer", "queued by timer"}));
    EXPECT_GT(queue.rounds, 1);
}

// A handler that waits too (the program's handlers do) does not cut the
// outer wait short.
TEST_F(DelayTest, NestedWaitsEachWaitTheirTime)
{
    long long inner = -1;
    queue.pending.push_back([&] {
        const auto t = Clock::now();
        win::delay(80);
        inner = msSince(t);
    });
    const auto t0 = Clock::now();
    win::delay(50);
    EXPECT_GE(inner, 80);
    EXPECT_GE(msSince(t0), 80);
}

TEST_F(DelayTest, ZeroOrNegativeDispatchesOnceAndReturns)
{
    for (int ms : {0, -1, -100000}) {
        queue.rounds = 0;
        win::delay(ms);
        EXPECT_EQ(queue.rounds, 1) << ms;
    }
}

// An event of the wait tells the program to end: the wait ends at once,
// after that round of events, however long it was to be.
TEST_F(DelayTest, AStopThatHoldsEndsTheWaitAfterItsRound)
{
    bool ending = false;
    queue.pending.push_back([&] { ending = true; });
    const auto t0 = Clock::now();
    win::delay(60000, [&] { return ending; });
    EXPECT_LT(msSince(t0), 5000);
    EXPECT_EQ(queue.rounds, 1);
    // A stop that never holds leaves the wait its whole time.
    const auto t1 = Clock::now();
    win::delay(40, [] { return false; });
    EXPECT_GE(msSince(t1), 40);
}

TEST(Delay, WorksWithoutAHook)
{
    win::setProcessMessagesHook({});
    const auto t0 = Clock::now();
    win::delay(30);
    EXPECT_GE(msSince(t0), 30);
}

} // namespace

namespace {

TEST_F(DelayTest, AnInstalledClockTakesTheWaitsWithoutWaiting)
{
    std::vector<int> asked;
    win::setDelayHook([&](int ms) { asked.push_back(ms); });
    bool ran = false;
    queue.pending.push_back([&] { ran = true; });
    const auto t0 = Clock::now();
    win::delay(8000);
    win::delay(3000);
    win::setDelayHook({});
    EXPECT_LT(msSince(t0), 1000);
    EXPECT_EQ(asked, (std::vector<int>{8000, 3000}));
    EXPECT_TRUE(ran); // events still run once per wait
    win::delay(1);    // the real wait again
}

} // namespace
