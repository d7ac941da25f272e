#pragma once
// Counting semaphore and the host's re-entrant lock with its scope guard.
#include <condition_variable>
#include <mutex>

namespace nuvra {

class Semaphore {
public:
    explicit Semaphore(int initialCount = 0);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void post();
    void wait();
    // 0 when a count was taken, -1 otherwise.
    int trywait();
    int trywait(unsigned milliseconds);

private:
    std::mutex mutex;
    std::condition_variable available;
    int count;
};

// A lock that its holder may take again; each lock needs its unlock.
class SpinLock {
public:
    explicit SpinLock(int spinCount = 0);
    SpinLock(const SpinLock&) = delete;
    SpinLock& operator=(const SpinLock&) = delete;

    void lock();
    bool tryLock();
    void unlock();

private:
    std::recursive_mutex mutex;
};

// Holds a SpinLock for the scope.
class CSMutex {
public:
    explicit CSMutex(SpinLock& lock) : held(&lock) { held->lock(); }
    explicit CSMutex(SpinLock* lock) : held(lock)
    {
        if (held) held->lock();
    }
    ~CSMutex()
    {
        if (held) held->unlock();
    }
    CSMutex(const CSMutex&) = delete;
    CSMutex& operator=(const CSMutex&) = delete;

private:
    SpinLock* held;
};

} // namespace nuvra
