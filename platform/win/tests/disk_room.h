// A disk that fills, for the tests of writers: while a DiskRoom lives, a
// file of this process grows to `bytes` at most and a write past it fails
// (EFBIG; the signal it would raise is ignored meanwhile).
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace wintest {

class DiskRoom {
public:
    explicit DiskRoom(rlim_t bytes) : signalBefore_(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        const rlimit room{bytes, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &room);
    }
    ~DiskRoom()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signalBefore_);
    }
    DiskRoom(const DiskRoom&) = delete;
    DiskRoom& operator=(const DiskRoom&) = delete;

private:
    rlimit before_{};
    void (*signalBefore_)(int);
};

} // namespace wintest
