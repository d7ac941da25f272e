/*
 * Runs a desktop program on a virtual screen of its own and lets tests work it as a user would.
 * RoadSession::start copies the demo data, brings up Xvfb and openbox, then launches the program
 * in the data folder; input and window queries need that display. Input goes out through xdotool,
 * and the screen comes back by a numbered request and answer in a probe folder, parsed into a
 * ScreenState that waitFor polls. Child owns a process with its whole group, and runTool uses it
 * for the short helper commands. Failures are mostly told by a false or empty result, with the
 * reason in error_ for several of them.
 */
#include "road_session.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace census::roads {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPoll = 50ms;
// How often a double click the program took as two clicks is given, and how
// long the program is given to take in its two presses.
constexpr int kDoubleClickAttempts = 3;
constexpr auto kPressesTakenTime = 5s;
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// Applied twice in startDisplay, once to Xvfb and once to openbox, so a start may take up to 40 s
// before scaling.
constexpr auto kDisplayTimeout = 20s;
// A growing file counts as finished once its size has stood still this long; waitForFile uses it
// unscaled.
constexpr auto kFileSettle = 300ms;
// How long a letter outside the keyboard's map stays on its borrowed key.
constexpr auto kOutsideMapLetterPause = 300ms;

// Undoes the escaping of one field in a single pass, so each backslash uses up the character after
// it. An escaped backslash followed by a t gives a backslash and a t, not a tab. A lone backslash
// at the end stays as it is.
QString unescape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] != QLatin1Char('\\') || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const QChar n = s[++i];
        out += n == QLatin1Char('t')   ? QChar(QLatin1Char('\t'))
               : n == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                                       : n;
    }
    return out;
}

// Reads one element per line from tab-separated fields: kind, window, name, class, text, x, y,
// width, height, visible, enabled, checked. A line with fewer than 12 fields is dropped and
// further fields are ignored; a number that cannot be read becomes 0.
std::vector<Element> parseState(const QString& text)
{
    std::vector<Element> out;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Split first and unescape after: an escaped tab inside a caption would otherwise cut the
        // line into wrong fields.
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 12) continue;
        Element e;
        e.kind = f[0];
        e.window = unescape(f[1]);
        e.name = unescape(f[2]);
        e.cls = unescape(f[3]);
        e.text = unescape(f[4]);
        e.rect = QRect(f[5].toInt(), f[6].toInt(), f[7].toInt(), f[8].toInt());
        e.visible = f[9] == QLatin1String("1");
        e.enabled = f[10] == QLatin1String("1");
        e.checked = f[11] == QLatin1String("1");
        out.push_back(std::move(e));
    }
    return out;
}

// Takes out the ampersands that mark access keys, so that "&Ferramentas" and "Ferramentas" compare
// equal.
QString plain(QString caption) { return caption.remove(QLatin1Char('&')).trimmed(); }

// The environment of a child: ours with `extra` (NAME=value) in front.
std::vector<std::string> environment(const QStringList& extra)
{
    std::vector<std::string> env;
    QStringList names;
    for (const QString& e : extra) {
        env.push_back(e.toStdString());
        // The names are kept to leave out our own entry of the same name: with DISPLAY=:5 in
        // `extra`, an inherited DISPLAY=:0 is not passed on.
        names << e.section(QLatin1Char('='), 0, 0);
    }
    for (char** e = environ; *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (!names.contains(entry.section(QLatin1Char('='), 0, 0))) env.emplace_back(*e);
    }
    return env;
}

// Returns the child's process id, or -1 when fork fails. A program that cannot be run still gives
// a valid id here and shows only later, as exit code 127.
pid_t spawn(const QStringList& argv, const QStringList& extraEnv, const QString& workDir, const QString& log,
            int keepFd)
{
    std::vector<std::string> args;
    for (const QString& a : argv) args.push_back(a.toStdString());
    // The pointers are taken once `args` is complete, since a growing vector moves its strings and
    // would leave them dangling. Both vectors must stay unchanged until the exec.
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::vector<std::string> env = environment(extraEnv);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // fork rather than posix_spawn: the child changes folder first.
    const std::string dir = workDir.toStdString();
    const std::string logPath = log.toStdString();
    const pid_t pid = fork();
    // The parent and a failed fork leave here; the lines below run in the child alone. It ends
    // through _exit, so that the parent's exit handlers and buffered output are not run a second
    // time.
    if (pid != 0) return pid;
    // The child leads a process group of its own, which lets Child::stop reach the processes it
    // starts in turn.
    setpgid(0, 0);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    // Opened for appending, so a program started again with the same log adds to the earlier
    // output.
    const int out = logPath.empty() ? open("/dev/null", O_WRONLY)
                                    : open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    // Descriptors from 3 to 1023 are closed except keepFd, which hands Xvfb its end of the display
    // pipe. An end left open in some other child would keep the reader from seeing the pipe close.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    execvpe(argp[0], argp.data(), envp.data());
    _exit(127);
}

// A file that cannot be opened reads like an empty one, which lets the polling callers simply look
// again.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Takes the raw status of waitpid, not an exit code: on Linux a raw 256 is exit code 1, while a
// raw 9 is an end by signal 9.
QString describeStatus(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("killed by signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromLatin1(strsignal(WTERMSIG(status))));
    if (WIFEXITED(status)) return QStringLiteral("exited with code %1").arg(WEXITSTATUS(status));
    return QStringLiteral("ended (status %1)").arg(status);
}

// The demo data are made once per build folder (under a lock) and copied for
// each started program, since the program writes its working copies beside them.
bool ensureDemoMaster(QString* error)
{
    const QString master = QStringLiteral(ROADS_DEMO_DIR);
    const QFileInfo generator(QStringLiteral(DEMO_DATA_PROGRAM));
    // Time and size of the generator identify the data it made, so a rebuilt generator causes them
    // to be made anew.
    const QString stamp = QString::number(generator.lastModified().toMSecsSinceEpoch()) + QLatin1Char(' ') +
                          QString::number(generator.size());
    QDir().mkpath(QFileInfo(master).path());
    const QByteArray lockPath = (master + QStringLiteral(".lock")).toLocal8Bit();
    // The lock file stands beside the folder, since the folder itself is removed and renamed while
    // the lock is held. A second process waits at flock and then finds the stamp already right.
    const int lock = open(lockPath.constData(), O_CREAT | O_RDWR, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        *error = QStringLiteral("cannot lock %1").arg(QString::fromLocal8Bit(lockPath));
        return false;
    }
    bool ok = true;
    // A missing stamp reads as an empty string, which cannot equal the expected one with its
    // space, so data without a stamp are made again.
    if (readAll(master + QStringLiteral("/.roads-stamp")) != stamp) {
        QDir(master).removeRecursively();
        // The data grow under another name and are renamed when complete, so a generator that
        // fails midway does not leave half a master folder. Remains of an interrupted run are
        // cleared first.
        const QString made = master + QStringLiteral(".new");
        QDir(made).removeRecursively();
        QString out;
        if (runTool({QStringLiteral(DEMO_DATA_PROGRAM), made}, {}, &out, scaled(300s)) != 0 ||
            !QDir().rename(made, master)) {
            *error = QStringLiteral("the demo data could not be made: ") + out;
            ok = false;
        } else {
            // Written last: a run broken off before this point leaves no stamp, and the next one
            // starts over.
            QSaveFile s(master + QStringLiteral("/.roads-stamp"));
            ok = s.open(QIODevice::WriteOnly) && s.write(stamp.toUtf8()) >= 0 && s.commit();
        }
    }
    flock(lock, LOCK_UN);
    close(lock);
    return ok;
}

} // namespace

// The text of the "mouse" element holds two numbers, so "7 2" means 7 presses and 2 double clicks.
// doubleClick compares the counts from before and after its own presses.
MouseCounts ScreenState::mouseCounts() const
{
    MouseCounts c;
    if (const auto m = find([](const Element& e) { return e.kind == QLatin1String("mouse"); })) {
        c.presses = m->text.section(QLatin1Char(' '), 0, 0).toInt();
        c.doubleClicks = m->text.section(QLatin1Char(' '), 1, 1).toInt();
    }
    return c;
}

// The first match in the order of elements_ wins, and the caller gets a copy that outlives this
// state.
std::optional<Element> ScreenState::find(const std::function<bool(const Element&)>& match) const
{
    for (const Element& e : elements_)
        if (match(e)) return e;
    return std::nullopt;
}

std::optional<Element> ScreenState::window(const QString& name) const
{
    return find([&](const Element& e) { return e.kind == QLatin1String("window") && e.window == name; });
}

// Windows count as controls too, so a form can be asked for by its own name like the things on it.
std::optional<Element> ScreenState::control(const QString& window, const QString& name) const
{
    return find([&](const Element& e) {
        return (e.kind == QLatin1String("control") || e.kind == QLatin1String("window")) &&
               e.window == window && e.name == name;
    });
}

// Access-key marks and outer spaces are ignored on both sides; apart from that the caption must
// match exactly, upper and lower case included.
std::optional<Element> ScreenState::action(const QString& caption) const
{
    const QString want = plain(caption);
    return find([&](const Element& e) { return e.kind == QLatin1String("action") && plain(e.text) == want; });
}

// Entries are named after their control, a '#' and a suffix. The '#' belongs to the prefix so that
// "StringGrid4" does not also match the cells of a "StringGrid41".
std::optional<Element> ScreenState::entry(const QString& kind, const QString& name,
                                          const std::function<bool(const QString&)>& match) const
{
    const QString prefix = name + QLatin1Char('#');
    return find(
        [&](const Element& e) { return e.kind == kind && e.name.startsWith(prefix) && match(e.text); });
}

std::vector<Element> ScreenState::entries(const QString& kind, const QString& name) const
{
    const QString prefix = name + QLatin1Char('#');
    std::vector<Element> out;
    for (const Element& e : elements_)
        if (e.kind == kind && e.name.startsWith(prefix)) out.push_back(e);
    return out;
}

std::optional<Element> ScreenState::windowOfClass(const QString& cls) const
{
    return find([&](const Element& e) { return e.kind == QLatin1String("window") && e.cls == cls; });
}

// Keeps to windows, actions, captioned buttons and labels, with texts cut at 80 characters, so
// that a timeout message stays readable.
QString ScreenState::summary() const
{
    QStringList out;
    for (const Element& e : elements_) {
        if (e.kind == QLatin1String("window") || e.kind == QLatin1String("action") ||
            (e.cls.contains(QLatin1String("Button")) && !e.text.isEmpty()) ||
            (e.cls == QLatin1String("QLabel") && !e.text.isEmpty()))
            out << QStringLiteral("%1 %2/%3 [%4] \"%5\" %6,%7 %8x%9")
                       .arg(e.kind, e.window, e.name, e.cls, e.text.left(80))
                       .arg(e.rect.x())
                       .arg(e.rect.y())
                       .arg(e.rect.width())
                       .arg(e.rect.height());
    }
    return out.join(QLatin1Char('\n'));
}

// An unset, unreadable, zero or negative value falls back to the default of the build, so a wait
// cannot shrink to nothing through a mistyped setting.
double timeScale()
{
    const QByteArray v = qgetenv("ROADS_TIME_SCALE");
    bool ok = false;
    const double s = v.toDouble(&ok);
    if (ok && s > 0) return s;
    return ROADS_DEFAULT_TIME_SCALE;
}

// With a scale of 2.5, 300 ms become 750 ms. Fractions of a millisecond are cut off.
std::chrono::milliseconds scaled(std::chrono::milliseconds ms)
{
    return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(ms.count()) * timeScale()));
}

// A process still held from an earlier start is stopped first. True means that the fork worked,
// not that the program runs; a failed exec is seen through ended().
bool Child::start(const QStringList& argv, const QStringList& env, const QString& workDir, const QString& log,
                  int keepFd)
{
    stop();
    status_.reset();
    pid_ = spawn(argv, env, workDir, log, keepFd);
    // Set here as well as in the child, because either may run first and the group must exist
    // before stop() signals it. The call may fail once the child has run its exec, but by then the
    // child has set its group itself.
    if (pid_ > 0) setpgid(pid_, pid_);
    return pid_ > 0;
}

// Empty while the process runs and also when none was started. The status is kept because waitpid
// hands it out only once.
std::optional<int> Child::ended()
{
    if (status_ || pid_ <= 0) return status_;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_;
}

bool Child::running() { return pid_ > 0 && !ended(); }

// Gives the process up without a signal, so a later start() or stop() leaves its group alone. The
// caller takes over the returned id and has to end the group.
pid_t Child::release()
{
    const pid_t pid = pid_;
    pid_ = -1;
    status_.reset();
    return pid;
}

// Asks the whole group to end, waits up to `grace`, then kills it. The status stays readable
// through ended() afterwards.
void Child::stop(std::chrono::milliseconds grace)
{
    // Without this guard a pid_ of 0 would signal our own group, and -1 would turn into process 1.
    if (pid_ <= 0) return;
    if (!ended()) {
        kill(-pid_, SIGTERM);
        const auto until = Clock::now() + grace;
        while (!ended() && Clock::now() < until) QThread::msleep(20);
        if (!ended()) {
            kill(-pid_, SIGKILL);
            int status = 0;
            // This wait may block, since SIGKILL cannot be ignored; it collects the process so
            // that no zombie remains.
            waitpid(pid_, &status, 0);
            status_ = status;
        }
    }
    // Whatever the process left in its group goes with it.
    kill(-pid_, SIGKILL);
    // The system may give the number to another process, so it must not be signalled again.
    pid_ = -1;
}

// Returns the exit code, or -1 when the tool did not start, ran out of time or was ended by a
// signal. Output and errors go together into a file instead of a pipe, so a talkative tool cannot
// block on a full one. `out` is filled after a failure or timeout too, with what was written so
// far. The timeout is taken as given; callers scale it where they want that.
int runTool(const QStringList& argv, const QStringList& env, QString* out, std::chrono::milliseconds timeout)
{
    QTemporaryDir dir;
    const QString log = dir.path() + QStringLiteral("/out");
    Child c;
    if (!c.start(argv, env, {}, log)) return -1;
    const auto until = Clock::now() + timeout;
    while (!c.ended() && Clock::now() < until) QThread::msleep(10);
    // One more look after the loop, for a tool that ended just as its time ran out.
    const std::optional<int> status = c.ended();
    if (out) *out = readAll(log);
    if (!status) {
        c.stop(0ms);
        return -1;
    }
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

RoadSession::RoadSession(const QString& name) : name_(name)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/roads-XXXXXX"));
    // The QTemporaryDir object goes at the end of this constructor and would take the folder
    // along; the destructor of the session removes it instead.
    dir.setAutoRemove(false);
    temp_ = dir.path();
    data_ = temp_ + QStringLiteral("/demo");
    probe_ = temp_ + QStringLiteral("/probe");
    QDir().mkpath(probe_);
    shots_ = QStringLiteral(ROADS_SHOT_DIR) + QLatin1Char('/') + name;
    // Pictures of an earlier session with the same name are deleted, so sessions whose pictures
    // are to be kept side by side need different names.
    QDir(shots_).removeRecursively();
    QDir().mkpath(shots_);
}

RoadSession::~RoadSession()
{
    // The programs go first and the X server last, since the programs and the window manager are
    // its clients and would lose their connection.
    program_.stop();
    second_.stop();
    for (const pid_t group : leftGroups_) kill(-group, SIGKILL);
    wm_.stop(500ms);
    xvfb_.stop(1000ms);
    // ROADS_KEEP counts as soon as it is set, even to an empty value; the folder with logs and
    // data then stays.
    if (!qEnvironmentVariableIsSet("ROADS_KEEP")) QDir(temp_).removeRecursively();
}

QStringList RoadSession::xenv() const { return {QStringLiteral("DISPLAY=") + display_}; }

// Xvfb picks a free display number itself and reports it through -displayfd, so sessions running
// side by side do not fight over one. The method returns true only when the window manager is at
// work too, since windows placed before that would have no frames.
bool RoadSession::startDisplay()
{
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = QStringLiteral("pipe failed");
        return false;
    }
    const bool started =
        xvfb_.start({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QString::number(fds[1]),
                     QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight), QStringLiteral("-dpi"),
                     QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     // No auto-repeat: a letter outside the keyboard's map is held
                     // down for a while (longer in slow runs), and must come once.
                     QStringLiteral("-r"), QStringLiteral("-noreset")},
                    {}, {}, temp_ + QStringLiteral("/xvfb.log"), fds[1]);
    // Our copy of the writing end has to go: while it is open, read() would not report the end of
    // the pipe when Xvfb dies.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        error_ = QStringLiteral("Xvfb did not start");
        return false;
    }
    // The display number arrives on the pipe when the server is ready.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    QByteArray number;
    const auto until = Clock::now() + scaled(kDisplayTimeout);
    // The newline marks the number as complete; without waiting for it, the first digit of "12"
    // could be taken for display 1.
    while (Clock::now() < until && !number.endsWith('\n')) {
        char buf[32];
        // The descriptor does not block: -1 means nothing has come yet, 0 that the server closed
        // its end.
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0)
            number.append(buf, n);
        else if (n == 0 || xvfb_.ended())
            break;
        else
            QThread::msleep(20);
    }
    close(fds[0]);
    if (!number.endsWith('\n')) {
        error_ = QStringLiteral("Xvfb gave no display: ") + readAll(temp_ + QStringLiteral("/xvfb.log"));
        return false;
    }
    display_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    // The configuration folder is set to the session's own, so that the user's openbox settings do
    // not change frames or placement.
    if (!wm_.start({QStringLiteral("openbox")},
                   xenv() + QStringList{QStringLiteral("XDG_CONFIG_HOME=") + temp_}, temp_,
                   temp_ + QStringLiteral("/openbox.log"))) {
        error_ = QStringLiteral("openbox did not start");
        return false;
    }
    // The window manager owns the screen when its selection is taken.
    const auto wmUntil = Clock::now() + scaled(kDisplayTimeout);
    while (Clock::now() < wmUntil) {
        QString out;
        if (runTool({QStringLiteral("xprop"), QStringLiteral("-root"),
                     QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                    xenv(), &out, 5s) == 0 &&
            out.contains(QLatin1String("window id")))
            return true;
        // An openbox that has ended will not take the screen any more, so the rest of the time is
        // not waited out.
        if (wm_.ended()) break;
        QThread::msleep(50);
    }
    error_ =
        QStringLiteral("openbox did not take the screen: ") + readAll(temp_ + QStringLiteral("/openbox.log"));
    return false;
}

bool RoadSession::copyDemo()
{
    if (!ensureDemoMaster(&error_)) return false;
    QString out;
    // The target must not exist here: cp then creates data_ as the copy, whereas into an existing
    // folder it would put the demo folder one level deeper. That is why the branch below copies
    // "/." instead.
    QStringList copy{QStringLiteral("cp"), QStringLiteral("-r"), QStringLiteral(ROADS_DEMO_DIR), data_};
    if (prepareData_) {
        if (!QDir().mkpath(data_) || !prepareData_(data_)) {
            error_ = QStringLiteral("the data folder could not be prepared");
            return false;
        }
        // Into the folder there: its contents.
        copy = {QStringLiteral("cp"), QStringLiteral("-r"), QStringLiteral(ROADS_DEMO_DIR "/."), data_};
    }
    if (runTool(copy, {}, &out, scaled(120s)) != 0) {
        error_ = QStringLiteral("copying the demo data failed: ") + out;
        return false;
    }
    // Runs after the copy and so sees the complete data, while files made by prepareData_ are
    // overwritten by demo files of the same name.
    if (finishData_ && !finishData_(data_)) {
        error_ = QStringLiteral("the data folder could not be made ready");
        return false;
    }
    return true;
}

bool RoadSession::start(const QStringList& extraEnv)
{
    if (!copyDemo() || !startDisplay()) return false;
    return launchProgram(extraEnv);
}

// Keeps the display, the data and the home folder, so the new run finds what the last one saved.
// The program must have been started and have ended; otherwise the call fails.
bool RoadSession::startAgain(const QStringList& extraEnv)
{
    if (!program_.ended()) {
        error_ = QStringLiteral("the program still runs");
        return false;
    }
    // What the ended run left in its process group stays for the new start
    // to find; it goes when the session ends.
    leftGroups_.push_back(program_.release());
    return launchProgram(extraEnv);
}

bool RoadSession::launchProgram(const QStringList& extraEnv)
{
    return launch(program_, probe_, temp_ + QStringLiteral("/program.log"), extraEnv);
}

// The second program shares the display, data and home folder but has its own probe folder, since
// both would otherwise answer the same requests.
bool RoadSession::startSecondProgram(const QStringList& extraEnv)
{
    secondProbe_ = temp_ + QStringLiteral("/probe-second");
    QDir().mkpath(secondProbe_);
    return launch(second_, secondProbe_, temp_ + QStringLiteral("/second-program.log"), extraEnv);
}

std::optional<ScreenState> RoadSession::secondProgramState(std::chrono::milliseconds timeout)
{
    return stateOf(secondProbe_, timeout, [this] { return !second_.ended(); });
}

QStringList RoadSession::programWrapper() const
{
    // ROADS_WRAPPER runs the program under another one (its words split at spaces), e.g. valgrind.
    return wrapper_ +
           QString::fromLocal8Bit(qgetenv("ROADS_WRAPPER")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool RoadSession::launch(Child& child, const QString& probe, const QString& log, const QStringList& extraEnv)
{
    const QString runtime = temp_ + QStringLiteral("/run");
    QDir().mkpath(runtime);
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList env = xenv();
    // Home and configuration lie in the session's folder, which keeps the user's own settings out
    // of the run.
    env << QStringLiteral("QT_QPA_PLATFORM=xcb") << QStringLiteral("VIRDANTEX_PROBE=") + probe
        << QStringLiteral("HOME=") + temp_
        << QStringLiteral("XDG_CONFIG_HOME=") + temp_ + QStringLiteral("/config")
        << QStringLiteral("XDG_RUNTIME_DIR=") + runtime << QStringLiteral("QT_ACCESSIBILITY=0")
        << QStringLiteral("LC_ALL=C.UTF-8")
        << QStringLiteral("VIRDANTEX_LOG=") + temp_ + QStringLiteral("/virdantex.log") << extraEnv;
    QStringList argv = programWrapper();
    // The wrapper's words come first and the program is their last argument; without a wrapper the
    // program itself heads the list.
    argv << (programFile_.isEmpty() ? QStringLiteral(VIRDANTEX_PROGRAM) : programFile_);
    if (!child.start(argv, env, data_, log)) {
        error_ = QStringLiteral("the program did not start");
        return false;
    }
    return true;
}

QString RoadSession::programLog() const
{
    return readAll(temp_ + QStringLiteral("/program.log")).right(4000);
}

// A program that was not started counts as running, because only a known exit status makes this
// false. `how` is written just in that case and may be null.
bool RoadSession::programRunning(QString* how)
{
    if (const std::optional<int> status = program_.ended()) {
        if (how)
            *how =
                QStringLiteral("the program %1; its output:\n%2").arg(describeStatus(*status), programLog());
        return false;
    }
    return true;
}

std::optional<ScreenState> RoadSession::state(std::chrono::milliseconds timeout)
{
    return stateOf(probe_, timeout, [this] { return programRunning(); });
}

// Asks for a fresh state by writing a new number to the request file and waits for an answer that
// begins with it. Empty means that the program ended, the request could not be opened or the time
// ran out; error_ is not set here. The number goes up across both programs and restarts, so an old
// answer left in the folder does not match.
std::optional<ScreenState> RoadSession::stateOf(const QString& probe, std::chrono::milliseconds timeout,
                                                const std::function<bool()>& running)
{
    const QString seq = QString::number(++sequence_);
    const QString statePath = probe + QStringLiteral("/state");
    {
        // QSaveFile puts the file in place by renaming it on commit, so the program cannot read
        // half a number.
        QSaveFile request(probe + QStringLiteral("/request"));
        if (!request.open(QIODevice::WriteOnly)) return std::nullopt;
        request.write(seq.toUtf8());
        request.commit();
    }
    const auto until = Clock::now() + scaled(timeout);
    const QString header = QStringLiteral("seq\t") + seq + QLatin1Char('\n');
    while (Clock::now() < until) {
        const QString text = readAll(statePath);
        // Until the new answer arrives the file still holds the last one: after request 8, a file
        // beginning with 7 is passed over.
        if (text.startsWith(header)) return ScreenState(parseState(text.mid(header.size())));
        // Checked after reading, so an answer written just before the program ended still counts.
        if (!running()) return std::nullopt;
        QThread::msleep(20);
    }
    return std::nullopt;
}

// Returns the very state that satisfied `ready`, so callers can use its elements without asking
// again. An ended program stops the wait at once; a timeout leaves the last state in error_ and a
// screenshot beside it.
std::optional<ScreenState> RoadSession::waitFor(const std::function<bool(const ScreenState&)>& ready,
                                                std::chrono::milliseconds timeout, const QString& what)
{
    const auto until = Clock::now() + scaled(timeout);
    std::optional<ScreenState> last;
    while (Clock::now() < until) {
        QString how;
        if (!programRunning(&how)) {
            error_ = QStringLiteral("waiting for %1: %2").arg(what, how);
            return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // The program may be busy for long, so each question gets all the time that is left. At
        // least 1 ms is asked for, since the deadline may pass between the loop's check and this
        // line.
        if (std::optional<ScreenState> s = state(std::max(left, std::chrono::milliseconds(1)))) {
            if (ready(*s)) return s;
            last = std::move(s);
        }
        QThread::msleep(kPoll.count());
    }
    error_ = QStringLiteral("timed out waiting for %1; the screen:\n%2")
                 .arg(what, last ? last->summary() : QStringLiteral("(no answer from the program)"));
    screenshot(QStringLiteral("timeout"));
    return std::nullopt;
}

// A file is ready when it is not empty and its size has held for kFileSettle. If it last grows at
// 100 ms, it is accepted at about 400 ms; an empty file runs into the timeout.
bool RoadSession::waitForFile(const QString& path, std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + scaled(timeout);
    qint64 lastSize = -1;
    auto stableSince = Clock::now();
    while (Clock::now() < until) {
        const QFileInfo f(path);
        if (f.exists()) {
            if (f.size() != lastSize) {
                lastSize = f.size();
                stableSince = Clock::now();
            } else if (f.size() > 0 && Clock::now() - stableSince >= kFileSettle) {
                return true;
            }
        }
        QThread::msleep(kPoll.count());
    }
    error_ = QStringLiteral("timed out waiting for the file %1").arg(path);
    return false;
}

// Only watches and sends no signal, so the caller must already have made the program close. No
// error text is set on a timeout.
bool RoadSession::waitForExit(std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + scaled(timeout);
    while (Clock::now() < until) {
        if (program_.ended()) return true;
        QThread::msleep(kPoll.count());
    }
    return false;
}

namespace {
QStringList xdotool(const QStringList& args) { return QStringList{QStringLiteral("xdotool")} + args; }
QString num(int v) { return QString::number(v); }
} // namespace

// Builds the xdotool words for a move and remembers the place. --sync waits until the pointer has
// moved, and would hang if it already stood there, so it is left out for the same point. Other
// code that moves the pointer must keep pointer_ right.
QStringList RoadSession::pointerTo(QPoint p)
{
    QStringList words{QStringLiteral("mousemove")};
    if (pointer_ != p) words << QStringLiteral("--sync");
    pointer_ = p;
    return words << num(p.x()) << num(p.y());
}

// Move and press go in one xdotool run. True says that xdotool worked, not that the program has
// reacted; callers wait for the effect themselves.
bool RoadSession::click(QPoint p, int button)
{
    return runTool(xdotool(pointerTo(p) << QStringLiteral("click") << num(button)), xenv()) == 0;
}

bool RoadSession::doubleClick(QPoint p)
{
    // The four button events go in one run, without pauses. A loaded
    // machine may still part them by more than the double-click interval,
    // and now and then the second press never reaches the program (the
    // window manager's grab of the first press, or the toolkit, loses it):
    // when the program took both presses but no double click, or only the
    // first press while it kept answering, the user's double click is given
    // again. The next try comes long after the double-click interval, so its
    // first press cannot pair with an earlier one.
    for (int attempt = 0; attempt < kDoubleClickAttempts; ++attempt) {
        const std::optional<ScreenState> before = state();
        QStringList words = pointerTo(p);
        for (int i = 0; i < 2; ++i)
            words << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("mouseup")
                  << QStringLiteral("1");
        if (runTool(xdotool(words), xenv()) != 0) return false;
        // Without counts from before there is nothing to compare, so the double click is taken as
        // given.
        if (!before) return true;
        const MouseCounts sent = before->mouseCounts();
        // Both presses taken in; a program busy with the double click's work
        // does not answer, and then the double click was taken.
        MouseCounts taken = sent;
        const auto until = Clock::now() + scaled(kPressesTakenTime);
        while (taken.presses < sent.presses + 2 && Clock::now() < until) {
            const std::optional<ScreenState> s = state(kPressesTakenTime);
            if (!s) return true;
            taken = s->mouseCounts();
            if (taken.presses < sent.presses + 2) QThread::msleep(kPoll.count());
        }
        // Starting from 10 presses and 2 double clicks, 12 and 3 is a success, 12 and 2 came as
        // two clicks, and 11 and 2 lost a press. With no press counted it is not repeated. After
        // the last attempt the result is true as well, so callers must check the effect.
        if (taken.doubleClicks > sent.doubleClicks) return true;
        if (taken.presses >= sent.presses + 2)
            std::printf("the double click at %d,%d came as two clicks; it is given again\n", p.x(), p.y());
        else if (taken.presses == sent.presses + 1)
            std::printf("the double click at %d,%d came as one click; it is given again\n", p.x(), p.y());
        else
            return true;
        std::fflush(stdout);
    }
    return true;
}

bool RoadSession::move(QPoint p) { return runTool(xdotool(pointerTo(p)), xenv()) == 0; }

bool RoadSession::drag(QPoint from, QPoint to)
{
    // The stop halfway gives the program a movement with the button held before the final one, as
    // a hand would: from 10,10 to 30,20 it passes 20,15.
    const QPoint mid = (from + to) / 2;
    QStringList words = pointerTo(from) << QStringLiteral("mousedown") << QStringLiteral("1");
    words << pointerTo(mid);
    words << pointerTo(to) << QStringLiteral("mouseup") << QStringLiteral("1");
    return runTool(xdotool(words), xenv()) == 0;
}

bool RoadSession::type(const QString& text)
{
    // A letter outside the keyboard's map (ç, ã …) is typed through a passing
    // change of the map; the program reads the changed map only after a
    // round trip, so such a letter goes alone with a long pause before the
    // map is changed back. The map's own letters go in runs.
    const auto typeRun = [&](const QString& run, std::chrono::milliseconds delay) {
        return runTool(xdotool({QStringLiteral("type"), QStringLiteral("--delay"),
                                QString::number(delay.count()), run}),
                       xenv()) == 0;
    };
    QString run;
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            run += c;
            continue;
        }
        // The letters gathered so far go out first, or the text would arrive out of order: "ação"
        // is typed as "a", "ç", "ã", "o".
        if (!run.isEmpty() && !typeRun(run, 20ms)) return false;
        run.clear();
        if (!typeRun(QString(c), scaled(kOutsideMapLetterPause))) return false;
    }
    return run.isEmpty() || typeRun(run, 20ms);
}

// Spaces part keys pressed one after another, a plus joins keys held together: "ctrl+a Delete" is
// two strokes.
bool RoadSession::key(const QString& keys)
{
    return runTool(xdotool(QStringList{QStringLiteral("key")} + keys.split(QLatin1Char(' '))), xenv()) == 0;
}

// Works out the middle of the close box from the client area and the frame widths, as the frame
// belongs to the window manager and is not in the program's state. For a client at 100,100 of
// 400x300 with a right border of 1 and a title bar of 22, the point is 489,89. Only windows of the
// first program are searched.
std::optional<QPoint> RoadSession::closeButtonOf(QRect client)
{
    QString ids;
    if (runTool(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                         num(program_.pid())}),
                xenv(), &ids) != 0) {
        error_ = QStringLiteral("no window of the program found");
        return std::nullopt;
    }
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString geometry;
        runTool(xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id.trimmed()}),
                xenv(), &geometry);
        QMap<QString, int> g;
        for (const QString& line : geometry.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            g[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1).toInt();
        // Size and place identify the window, since the ids xdotool lists say nothing about which
        // form they show.
        if (QSize(g[QStringLiteral("WIDTH")], g[QStringLiteral("HEIGHT")]) != client.size()) continue;
        QString extents;
        runTool({QStringLiteral("xprop"), QStringLiteral("-id"), id.trimmed(),
                 QStringLiteral("_NET_FRAME_EXTENTS")},
                xenv(), &extents);
        const QStringList v = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','));
        // The property lists left, right, top and bottom; a window without it gives no four
        // numbers and is skipped.
        if (v.size() != 4) continue;
        const int left = v[0].trimmed().toInt(), right = v[1].trimmed().toInt(), top = v[2].trimmed().toInt();
        if (top <= 0) continue;
        // xdotool gives a framed window's place with the frame's left and top
        // extents added once more than the client's own place.
        const QPoint at(g[QStringLiteral("X")], g[QStringLiteral("Y")]);
        // Both readings are accepted: with borders of 1 and 22, a client at 100,100 may be
        // reported at 100,100 or at 101,122.
        if (at != client.topLeft() && at != client.topLeft() + QPoint(left, top)) continue;
        // The close button is the last one at the right end of the title bar.
        return QPoint(client.right() + right - top / 2, client.top() - top / 2);
    }
    error_ = QStringLiteral("no framed window at %1,%2 %3x%4")
                 .arg(client.x())
                 .arg(client.y())
                 .arg(client.width())
                 .arg(client.height());
    return std::nullopt;
}

namespace {
// The windows of a root window property that lists windows ("... # 0x1, 0x2").
std::vector<qulonglong> rootWindowList(const QStringList& env, const QString& property)
{
    QString out;
    std::vector<qulonglong> windows;
    if (runTool({QStringLiteral("xprop"), QStringLiteral("-root"), property}, env, &out) != 0) return windows;
    const qsizetype hash = out.indexOf(QLatin1Char('#'));
    if (hash < 0) return windows;
    for (const QString& word : out.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qulonglong id = word.trimmed().toULongLong(&ok, 16);
        // An id of 0 stands for no window, as in _NET_ACTIVE_WINDOW when nothing is active.
        if (ok && id != 0) windows.push_back(id);
    }
    return windows;
}
} // namespace

// The list runs from the bottom window to the top one, so a later entry lies above an earlier one.
std::vector<qulonglong> RoadSession::stackingOrder()
{
    return rootWindowList(xenv(), QStringLiteral("_NET_CLIENT_LIST_STACKING"));
}

std::vector<qulonglong> RoadSession::windowsOf(pid_t pid)
{
    QString ids;
    std::vector<qulonglong> windows;
    if (runTool(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                         num(pid)}),
                xenv(), &ids) != 0)
        return windows;
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool ok = false;
        // xdotool prints ids in decimal and xprop in hexadecimal; as numbers, the results here and
        // in stackingOrder can be compared.
        const qulonglong window = id.trimmed().toULongLong(&ok);
        if (ok) windows.push_back(window);
    }
    return windows;
}

std::optional<qulonglong> RoadSession::activeWindow()
{
    const std::vector<qulonglong> active = rootWindowList(xenv(), QStringLiteral("_NET_ACTIVE_WINDOW"));
    return active.empty() ? std::nullopt : std::optional<qulonglong>(active.front());
}

// Sends the request without waiting for the window to become active, so callers have to poll
// activeWindow if they depend on it.
bool RoadSession::activate(qulonglong window)
{
    return runTool(xdotool({QStringLiteral("windowactivate"), QString::number(window)}), xenv()) == 0;
}

// The running number keeps pictures in the order taken and apart when labels repeat, as in
// "03-legend.png". The label becomes part of the file name, so it must not hold a slash. A failed
// shot gives a null image.
QImage RoadSession::screenshot(const QString& label)
{
    const QString path =
        QStringLiteral("%1/%2-%3.png").arg(shots_).arg(++shotCount_, 2, 10, QLatin1Char('0')).arg(label);
    if (runTool({QStringLiteral("import"), QStringLiteral("-display"), display_, QStringLiteral("-window"),
                 QStringLiteral("root"), path},
                {}, nullptr, scaled(30s)) != 0)
        return {};
    return QImage(path);
}

// The mask drops the alpha byte, so pixels differing only in alpha count as one colour. A region
// outside the image, or a null image, gives 0.
int distinctColours(const QImage& image, QRect region)
{
    QSet<QRgb> seen;
    region = region.intersected(image.rect());
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) seen.insert(image.pixel(x, y) & 0xFFFFFF);
    return static_cast<int>(seen.size());
}

// Here `match` gets the pixel with its alpha byte, unlike the masked values above, so a comparison
// with a plain 0xRRGGBB number has to mask it first.
int countPixels(const QImage& image, QRect region, const std::function<bool(QRgb)>& match)
{
    int n = 0;
    region = region.intersected(image.rect());
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (match(image.pixel(x, y))) ++n;
    return n;
}

} // namespace census::roads
