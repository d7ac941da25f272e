/*
 * Builds a counting semaphore from a mutex and a condition variable, and a SpinLock that forwards
 * to its mutex member.
 */
#include "nuvra/thread.h"

#include <chrono>

namespace nuvra {

Semaphore::Semaphore(int initialCount) : count(initialCount) {}

void Semaphore::post()
{
    {
        std::lock_guard<std::mutex> l(mutex);
        ++count;
    }
    // Notified after unlocking, so the woken thread does not run straight into a held mutex.
    available.notify_one();
}

void Semaphore::wait()
{
    std::unique_lock<std::mutex> l(mutex);
    // The condition covers spurious wake-ups and a post that came before the wait.
    available.wait(l, [this] { return count > 0; });
    --count;
}

int Semaphore::trywait()
{
    std::lock_guard<std::mutex> l(mutex);
    // Never blocks for a count: 0 means one was taken, -1 that none was left.
    if (count <= 0) return -1;
    --count;
    return 0;
}

int Semaphore::trywait(unsigned milliseconds)
{
    std::unique_lock<std::mutex> l(mutex);
    // The result is that of the condition, so a count that arrives right at the deadline is still
    // taken.
    if (!available.wait_for(l, std::chrono::milliseconds(milliseconds), [this] { return count > 0; }))
        return -1;
    --count;
    return 0;
}

SpinLock::SpinLock(int) {}
void SpinLock::lock() { mutex.lock(); }
bool SpinLock::tryLock() { return mutex.try_lock(); }
void SpinLock::unlock() { mutex.unlock(); }

} // namespace nuvra
