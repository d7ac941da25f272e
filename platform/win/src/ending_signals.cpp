#include "win/ending_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace win {

namespace {

// What the handler touches: lock-free atomics and a pipe, nothing else.
std::atomic<int> gCaught{0};
std::atomic<int> gWakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void onEndingSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    if (gCaught.compare_exchange_strong(none, signal)) {
        const char byte = 1;
        const int fd = gWakeFd.load();
        // A full pipe wakes the event loop already: what write says is of no use.
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
        }
    } else {
        // The program is already ending: this signal ends it now. It is
        // blocked while its handler runs and comes back with its default
        // action as the handler returns.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    errno = savedErrno;
}

} // namespace

bool catchEndingSignals(std::function<void(int signal)> onSignal)
{
    if (!QCoreApplication::instance() || gWakeFd.load() >= 0) return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    // The notifier and its answer live as long as the application.
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, readFd = fds[0], onSignal = std::move(onSignal)] {
                         char buffer[16];
                         while (::read(readFd, buffer, sizeof buffer) > 0) {}
                         // The answer runs once; later signals are the handler's.
                         notifier->setEnabled(false);
                         if (onSignal) onSignal(gCaught.load());
                     });
    gWakeFd.store(fds[1]);

    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    action.sa_flags = SA_RESTART;
    // One ending signal at a time: a second one waits until the first one's
    // handler has returned.
    sigemptyset(&action.sa_mask);
    for (const int s : kEndingSignals) sigaddset(&action.sa_mask, s);
    for (const int s : kEndingSignals) ::sigaction(s, &action, nullptr);
    return true;
}

int caughtEndingSignal() { return gCaught.load(); }

void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    // A signal whose default action does not end the process ends it here.
    ::_exit(128 + signal);
}

} // namespace win
