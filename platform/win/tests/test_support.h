// Fixtures shared by the service tests.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>

namespace wintest {

#ifdef FAKE_PROGRAM
// The fake outside program built next to the tests.
inline QString fakeProgram() { return QStringLiteral(FAKE_PROGRAM); }
#endif

// Sets an environment variable for this test only.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// What the fake program wrote: its working folder, then its arguments.
struct FakeLog {
    QString cwd;
    QStringList args;
};

// Waits (up to a few seconds) for the fake program's log and reads it.
inline bool readFakeLog(const QString& path, FakeLog& out)
{
    for (int i = 0; i < 500 && !QFile::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QList<QByteArray> parts = f.readAll().split('\0');
    if (parts.isEmpty()) return false;
    parts.removeLast(); // after the last NUL
    out.cwd = QFile::decodeName(parts.takeFirst());
    out.args.clear();
    for (const QByteArray& p : parts) out.args << QFile::decodeName(p);
    return true;
}

// Is a process alive (and not a zombie of ours)?
inline bool processAlive(std::int64_t pid)
{
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close < 0 || s.mid(close + 2, 1) != "Z";
}

// Writes a file, making its folders.
inline void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace wintest
