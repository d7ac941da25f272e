// Starting outside programs.
//
// Programs get their arguments as a vector, handed over unchanged: no shell
// runs and no command line is joined, so blanks, accents and quotes in paths
// are just characters. Documents and web addresses go to the desktop's
// opener ("xdg-open"). Tests install a RecordingLauncher.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace win {

struct LaunchResult {
    bool started = false;  // the program is running or ran
    bool finished = false; // waited for and ended within the time
    bool timedOut = false; // the wait ran out; the program was killed
    int exitCode = -1;     // when finished (128 + signal when killed)
    std::int64_t pid = 0;
    QString error; // why it did not start
};

struct LaunchOptions {
    QString workingDir;          // empty: the current folder
    bool wait = false;           // wait for the end
    int timeoutMs = -1;          // with wait: kill after this (-1: no limit)
    bool processMessages = true; // with wait: dispatch events while waiting
    QString outputLog;           // when set, the program's output and errors are appended to this file
};

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts `program` (a path, or a name searched in PATH) with `args`.
    virtual LaunchResult start(const QString& program, const QStringList& args,
                               const LaunchOptions& options = {}) = 0;
    // Opens a document or an http(s) address with the desktop's opener.
    virtual LaunchResult open(const QString& documentOrUrl) = 0;
};

// The launcher in use (the process launcher unless replaced).
Launcher& launcher();
// Replaces it; nullptr restores the process launcher. Not owned.
void setLauncher(Launcher* l);

// Starts real processes (posix_spawn).
class ProcessLauncher : public Launcher {
public:
    LaunchResult start(const QString& program, const QStringList& args,
                       const LaunchOptions& options = {}) override;
    LaunchResult open(const QString& documentOrUrl) override;
    // The opener program and its leading arguments; default {"xdg-open"}.
    void setOpener(const QStringList& programAndArgs) { opener_ = programAndArgs; }

private:
    QStringList opener_{QStringLiteral("xdg-open")};
};

// Records the calls and starts nothing.
class RecordingLauncher : public Launcher {
public:
    struct Call {
        QString program;
        QStringList args;
        QString workingDir;
        bool wait = false;
        bool operator==(const Call&) const = default;
    };
    LaunchResult start(const QString& program, const QStringList& args,
                       const LaunchOptions& options = {}) override;
    LaunchResult open(const QString& documentOrUrl) override;

    std::vector<Call> calls;
    QStringList opened;                               // documents and addresses given to open()
    LaunchResult result{true, true, false, 0, 0, {}}; // what every call returns
};

// Finds a program: a path with a separator is taken as it is (when it is an
// executable file); a bare name is searched in PATH and then in `extraDirs`.
// Empty when not found.
QString findProgram(const QString& nameOrPath, const QStringList& extraDirs = {});

// Is `text` an http or https address?
bool isWebAddress(const QString& text);

} // namespace win
