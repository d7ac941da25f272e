// Another run of the program that holds the record of temporary files of a
// folder: a child process holding the record's lock for a while.
#pragma once
#include "common/WorkingCopyRecord.h"

#include <QLockFile>
#include <QString>

#include <chrono>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace census::test {

// Another run of the program, a child process, that holds the record's lock
// of `folder` from its start until `holdFor` has passed or release().
class RecordHolder {
public:
    RecordHolder(const QString& folder, std::chrono::milliseconds holdFor)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            QLockFile lock(folder + QLatin1Char('/') + QLatin1String(kCopyRecordName) +
                           QStringLiteral(".lock"));
            const char locked = lock.tryLock(0) ? 'y' : 'n';
            (void)!::write(ready[1], &locked, 1);
            pollfd released{release[0], POLLIN, 0};
            ::poll(&released, 1, int(holdFor.count()));
            lock.unlock();
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char locked = 'n';
        locked_ = ::read(ready[0], &locked, 1) == 1 && locked == 'y';
        ::close(ready[0]);
    }
    ~RecordHolder() { release(); }
    RecordHolder(const RecordHolder&) = delete;
    RecordHolder& operator=(const RecordHolder&) = delete;

    bool locked() const { return locked_; }
    // Whether the holder still holds the lock (it has not ended).
    bool holding() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    void release()
    {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

} // namespace census::test
