// A hang of a screen test fails it instead of blocking the run: after the
// given time in the event loop the modal forms are cancelled and the
// program is ended (each loop returns); when the event loop does not run at
// all, the process ends after twice that time.
//
// The end is told through an atomic flag as well as the lock: once Qt has
// started a child process (as the demo data is made), the thread sanitizer
// no longer sees the main thread's locks order its writes, and a plain flag
// read by the watching thread is reported as a race.
#pragma once
#include <vcl/forms.h>

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace census::test {

class ScreenWatchdog {
public:
    explicit ScreenWatchdog(std::chrono::seconds limit)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [limit] {
            ADD_FAILURE() << "the test hung for " << limit.count()
                          << " s (a modal form nobody answered, or a loop); its windows were closed";
            for (int i = 0; i < vcl::Screen->FormCount(); ++i)
                if (vcl::Screen->Forms(i)->Modal()) vcl::Screen->Forms(i)->SetModalResult(vcl::mrCancel);
            vcl::Application->Terminate();
        });
        timer_.start(std::chrono::milliseconds(limit));
        hard_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (cv_.wait_for(lock, 2 * limit, [this] { return done_.load(); })) return;
            std::fprintf(stderr, "the test hung outside the event loop; the process ends\n");
            std::_Exit(1);
        });
    }
    ~ScreenWatchdog()
    {
        timer_.stop();
        {
            std::lock_guard lock(mutex_);
            done_.store(true);
        }
        cv_.notify_all();
        hard_.join();
    }
    ScreenWatchdog(const ScreenWatchdog&) = delete;
    ScreenWatchdog& operator=(const ScreenWatchdog&) = delete;

private:
    QTimer timer_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> done_{false};
    std::thread hard_;
};

} // namespace census::test
