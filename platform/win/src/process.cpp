/*
 * Starts child processes, polls them, waits for them and ends them. The waiting rests on
 * running(), a waitpid() that does not block and that reaps a child that has ended; waitFor()
 * repeats it and terminate() builds on both. A child can be reaped only once, so a pid must be
 * dropped as soon as running() has answered false. Children that nobody waits for go to a list
 * guarded by a mutex, which the next spawn() goes through.
 */
#include "process.h"

#include "win/clock.h"
#include "win/language.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace win::detail {

std::int64_t spawn(const QString& program, const QStringList& args, const QString& workingDir, QString* error,
                   const QString& outputLog)
{
    // Ended children are cleared away here, so no timer or SIGCHLD handler is needed for them.
    reapAdopted();
    // argv points into these byte arrays: they must all be in place before the pointers are taken,
    // and live until posix_spawn() returns.
    std::vector<QByteArray> storage;
    storage.reserve(args.size() + 1);
    storage.push_back(QFile::encodeName(program));
    for (const QString& a : args) storage.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray dir = QFile::encodeName(workingDir);
    if (!workingDir.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    const QByteArray log = QFile::encodeName(outputLog);
    if (!outputLog.isEmpty()) {
        // The actions run in the order they were added, so a relative log path is taken from the
        // new working folder.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.constData(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        // Standard output shares the open file with standard error, so both append to one log.
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    }
    // The child starts with default signal handling whatever we changed.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    // Ignored signals and the signal mask would otherwise pass through exec to the child. The two
    // settings count only with the flags set below.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    // The error number is the return value; errno is not used.
    const int rc = posix_spawn(&pid, storage.front().constData(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // A file the system cannot run as a program is said in the program's language.
        if (error)
            *error = rc == ENOEXEC
                         ? win::translated("%1 is not a program the system can start").arg(program)
                         : QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(std::strerror(rc)));
        return 0;
    }
    return pid;
}

// A child that exits with 3 gives 3; one ended by SIGKILL, signal 9, gives 128 + 9 = 137.
static int exitCodeOf(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool running(std::int64_t pid, int* exitCode)
{
    if (pid <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    if (r == 0) return true;
    // Written only by the call that reaps the child; a later call leaves exitCode as it was.
    if (r == static_cast<pid_t>(pid) && exitCode) *exitCode = exitCodeOf(status);
    return false; // ended now, or no child of ours (already reaped)
}

bool waitFor(std::int64_t pid, int timeoutMs, bool pump, int* exitCode)
{
    const std::uint64_t start = tickCount();
    for (;;) {
        // Asked before the clock, so a child that has already ended counts as ended even with a
        // timeout of 0.
        if (!running(pid, exitCode)) return true;
        if (timeoutMs >= 0 && tickCount() - start >= static_cast<std::uint64_t>(timeoutMs)) return false;
        if (pump) processMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool terminate(std::int64_t pid, int graceMs, bool pump)
{
    // Also reaps a child that has ended by itself; no signal is sent then.
    if (!running(pid)) return false;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (!waitFor(pid, graceMs, pump)) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        // SIGKILL cannot be caught or ignored, so this waits without a limit, and the child is
        // reaped here.
        waitFor(pid, -1, false);
    }
    return true;
}

namespace {
std::mutex adoptedMutex;
std::vector<std::int64_t>& adopted()
{
    static std::vector<std::int64_t> list;
    return list;
}
} // namespace

void adoptChild(std::int64_t pid)
{
    std::lock_guard lock(adoptedMutex);
    adopted().push_back(pid);
}

void reapAdopted()
{
    std::lock_guard lock(adoptedMutex);
    auto& list = adopted();
    // Testing a pid also reaps it, so it must leave the list in the same step: the system may give
    // the number to another process.
    std::erase_if(list, [](std::int64_t pid) { return !running(pid); });
}

} // namespace win::detail
