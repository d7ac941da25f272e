#include "win/process_identity.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <chrono>
#include <csignal>
#include <thread>

#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace win {

namespace {

// The fields of /proc/<pid>/stat after the command name: the state first,
// the start time 19 fields later (field 22 of the whole line).
constexpr int kStateField = 0;
constexpr int kStartTimeField = 19;
// How often a process that was asked to end is looked at, and how long a
// killed one is given to be gone.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr int kKilledGoneMs = 5000;

QList<QByteArray> statFields(std::int64_t pid)
{
    if (pid <= 0) return {};
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = stat.readAll();
    // The command name may hold blanks and parentheses: the fields start
    // after the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) return {};
    return line.mid(close + 1).simplified().split(' ');
}

bool ownedByThisUser(std::int64_t pid)
{
    const QFileInfo info(QStringLiteral("/proc/%1").arg(pid));
    return info.exists() && info.ownerId() == ::geteuid();
}

bool stillThere(std::int64_t pid, std::uint64_t started) { return processStartTime(pid) == started; }

bool goneWithin(std::int64_t pid, std::uint64_t started, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (stillThere(pid, started)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

// The system's start in seconds since 1970: the "btime" line of /proc/stat.
std::int64_t bootTimeSeconds()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    // A file of the system's that tells no size: read to its end.
    for (const QByteArray& line : stat.readAll().split('\n'))
        if (line.startsWith("btime ")) return line.mid(6).trimmed().toLongLong();
    return 0;
}

// The program file a process runs, as /proc/<pid>/exe names it (a file
// replaced since is named with " (deleted)" after its path); empty with
// the system's error number in `error` when it does not say.
QByteArray programFileOf(const QByteArray& exe, int* error)
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink(exe.constData(), path, sizeof path);
    if (n < 0) {
        *error = errno;
        return {};
    }
    QByteArray file(path, n);
    if (file.endsWith(" (deleted)")) file.chop(int(sizeof " (deleted)") - 1);
    return file;
}

QByteArray fileNameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

} // namespace

std::int64_t startTimeToEpochMs(std::uint64_t started)
{
    const std::int64_t boot = bootTimeSeconds();
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (boot <= 0 || ticks <= 0) return 0;
    return boot * 1000 + std::int64_t(started) * 1000 / ticks;
}

std::uint64_t processStartTime(std::int64_t pid)
{
    const QList<QByteArray> fields = statFields(pid);
    if (fields.size() <= kStartTimeField) return 0;
    // A process that has ended and waits for its parent runs no more.
    if (fields[kStateField] == "Z" || fields[kStateField] == "X") return 0;
    return fields[kStartTimeField].toULongLong();
}

bool isRecordedProcess(std::int64_t pid, std::uint64_t started)
{
    return pid > 0 && started != 0 && stillThere(pid, started) && ownedByThisUser(pid);
}

bool runsThisProgram(std::int64_t pid)
{
    if (pid <= 0) return false;
    const QByteArray exe = "/proc/" + QByteArray::number(pid) + "/exe";
    struct stat self {
    }, other{};
    if (::stat("/proc/self/exe", &self) == 0 && ::stat(exe.constData(), &other) == 0 &&
        self.st_dev == other.st_dev && self.st_ino == other.st_ino)
        return true;
    int error = 0;
    const QByteArray file = programFileOf(exe, &error);
    // Another user's process: the system does not say what it runs.
    if (file.isEmpty()) return error == EACCES || error == EPERM;
    int selfError = 0;
    const QByteArray own = programFileOf("/proc/self/exe", &selfError);
    return !own.isEmpty() && fileNameOf(file) == fileNameOf(own);
}

bool endRecordedProcess(std::int64_t pid, std::uint64_t started, int graceMs)
{
    if (!isRecordedProcess(pid, started)) return false;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    if (goneWithin(pid, started, graceMs)) return true;
    // Looked at again: the id may have gone to another process meanwhile.
    if (isRecordedProcess(pid, started)) ::kill(static_cast<pid_t>(pid), SIGKILL);
    goneWithin(pid, started, kKilledGoneMs);
    return true;
}

} // namespace win
