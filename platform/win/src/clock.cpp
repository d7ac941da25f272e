#include "win/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace win {

namespace {
std::function<void()>& hook()
{
    static std::function<void()> h;
    return h;
}
std::function<void(int)>& delayHook()
{
    static std::function<void(int)> h;
    return h;
}
} // namespace

void setDelayHook(std::function<void(int ms)> h) { delayHook() = std::move(h); }

std::uint64_t tickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void setProcessMessagesHook(std::function<void()> h) { hook() = std::move(h); }

void processMessages()
{
    // A copy, so a hook that replaces itself while running stays alive.
    if (auto h = hook()) h();
}

void delay(int ms) { delay(ms, {}); }

void delay(int ms, const std::function<bool()>& stop)
{
    // Measured on the monotonic clock at full precision: no wrap-around and
    // no rounding to whole ticks, so the wait never ends early however long
    // the machine has been up.
    if (auto h = delayHook()) {
        processMessages();
        h(ms);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    for (;;) {
        processMessages();
        const Clock::time_point now = Clock::now();
        if (now >= end || (stop && stop())) return;
        // Yield a little between rounds rather than spinning a core; the
        // step is short enough for the windows to stay responsive.
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(5)));
    }
}

} // namespace win
