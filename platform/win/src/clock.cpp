#include "win/clock.h"

#include <chrono>
#include <thread>

namespace win {

namespace {
std::function<void()>& hook()
{
    static std::function<void()> h;
    return h;
}
}  // namespace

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
    if (auto h = hook())
        h();
}

void delay(int ms)
{
    // Measured on a 64-bit monotonic clock: no wrap-around, so the wait
    // never ends early however long the machine has been up.
    const std::uint64_t start = tickCount();
    const std::uint64_t wanted = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
    for (;;) {
        processMessages();
        const std::uint64_t elapsed = tickCount() - start;
        if (elapsed >= wanted)
            return;
        // Yield a little between rounds rather than spinning a core; the
        // step is short enough for the windows to stay responsive.
        const std::uint64_t left = wanted - elapsed;
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 5 ? left : 5));
    }
}

}  // namespace win
