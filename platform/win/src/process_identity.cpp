#include "win/process_identity.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <chrono>
#include <csignal>
#include <thread>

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
// More than the system's boot id (36 characters) ever takes.
constexpr qint64 kBootIdMaxBytes = 256;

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

std::string bootId()
{
    // The same for as long as the process runs.
    static const std::string id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (!file.open(QIODevice::ReadOnly)) return std::string();
        // A file of the system's, which tells no size: read up to a bound.
        return file.read(kBootIdMaxBytes).trimmed().toStdString();
    }();
    return id;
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
