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
// replaced since is named with " (deleted)" after its path, which
// `replaced` tells); empty with the system's error number in `error` when
// it does not say.
QByteArray programFileOf(const QByteArray& exe, int* error, bool* replaced = nullptr)
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink(exe.constData(), path, sizeof path);
    if (n < 0) {
        *error = errno;
        return {};
    }
    QByteArray file(path, n);
    const bool gone = file.endsWith(" (deleted)");
    if (gone) file.chop(int(sizeof " (deleted)") - 1);
    if (replaced) *replaced = gone;
    return file;
}

std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The identity of the file at `path` (followed); false when there is none.
bool fileIdentity(const char* path, std::uint64_t& device, std::uint64_t& inode)
{
    struct stat st {};
    if (::stat(path, &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// The words of a process's command line (/proc/<pid>/cmdline).
std::vector<std::string> commandLineOf(const QByteArray& cmdline)
{
    QFile file(QString::fromLatin1(cmdline));
    std::vector<std::string> words;
    if (!file.open(QIODevice::ReadOnly)) return words;
    // A file of the system's that tells no size: read to its end.
    QByteArray text = file.readAll();
    if (text.endsWith('\0')) text.chop(1);
    for (const QByteArray& word : text.split('\0')) words.push_back(word.toStdString());
    return words;
}

// The program a loader was given: its first word after its own options.
std::string programGivenToLoader(const std::vector<std::string>& arguments)
{
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (!arguments[i].empty() && arguments[i][0] != '-') return arguments[i];
    return {};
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

bool runSameProgram(const ProcessProgram& self, const ProcessProgram& other)
{
    if (other.file.empty() || self.file.empty()) return false;
    if (self.device == other.device && self.inode == other.inode) {
        if (!self.underLoader) return true;
        const std::string given = programGivenToLoader(other.arguments);
        return !given.empty() && fileNameOf(given) == fileNameOf(self.file);
    }
    return fileNameOf(other.file) == fileNameOf(self.file);
}

bool runsThisProgram(std::int64_t pid)
{
    if (pid <= 0) return false;
    const QByteArray proc = "/proc/" + QByteArray::number(pid);
    ProcessProgram other;
    int error = 0;
    other.file = programFileOf(proc + "/exe", &error).toStdString();
    // Another user's process: the system does not say what it runs.
    if (other.file.empty()) return error == EACCES || error == EPERM;
    if (!fileIdentity((proc + "/exe").constData(), other.device, other.inode)) return false;
    other.arguments = commandLineOf(proc + "/cmdline");
    // This process: a loader answers its program's path for /proc/self/exe,
    // and the file it runs is the loader's.
    ProcessProgram self;
    int selfError = 0;
    bool replaced = false;
    self.file = programFileOf("/proc/self/exe", &selfError, &replaced).toStdString();
    if (!fileIdentity("/proc/self/exe", self.device, self.inode)) return false;
    // A program file replaced since it started is no loader.
    std::uint64_t device = 0, inode = 0;
    self.underLoader = !replaced && fileIdentity(self.file.c_str(), device, inode) &&
                       (device != self.device || inode != self.inode);
    return runSameProgram(self, other);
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
