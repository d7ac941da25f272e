/*
 * Offers process-wide services: threads, time, the frame number, folders, the main thread's
 * identity and the browser. What can be set lives in one State object behind one mutex, while the
 * frame number is a separate atomic. The folder getters fall back to a default when nothing was
 * set, and browser launches are recorded and then go to a hook or to xdg-open.
 */
#include "nuvra/system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace nuvra {

const double System::sPlanetRadius = 6378137.0;

namespace {

struct State {
    // Not recursive: a function here must let go of it before it calls another that takes it.
    std::mutex mutex;
    std::function<double()> clock;
    QString installDirectory, cacheDirectory, resourceDirectory;
    QString supportBase = QStringLiteral("https://support.trivok.example/nuvra/answer?id=");
    std::function<bool(const QString&)> browserHook;
    QStringList launched;
    // The thread that first calls state() counts as the main one until setMainThread is called.
    std::thread::id mainThread = std::this_thread::get_id();
};

State& state()
{
    static State* s = new State; // never destroyed: used from static destructors too
    return *s;
}

// Runs while the host library is loaded, normally on the program's main thread.
[[maybe_unused]] const bool mainThreadNoted = (state(), true);

std::atomic<unsigned> currentFrame{0};

// "/a//" becomes "/a", while the root "/" stays, because the last character is never cut.
QString withoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}

QString executableDirectory()
{
    // On Linux this link points to the running program; when it cannot be read, the current
    // directory is used.
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    QString target = exe.symLinkTarget();
    return target.isEmpty() ? QDir::currentPath() : QFileInfo(target).absolutePath();
}

// True means only that xdg-open was started, not that a page was shown.
bool openInBrowser(const QString& address)
{
    // An argument vector, never a shell command line.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {address});
}

} // namespace

// The thread is detached and cannot be joined, so the argument must stay valid for as long as the
// function uses it. False means the thread could not be created.
bool System::spawn(ThreadFunction function, void* argument)
{
    try {
        std::thread(function, argument).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void System::sleep(unsigned milliseconds)
{
    // Zero gives up the rest of the time slice without a set pause.
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

double System::getTime()
{
    {
        std::lock_guard<std::mutex> l(state().mutex);
        // The clock runs with the mutex held, so it must not call System functions that take the
        // same mutex.
        if (state().clock) return state().clock();
    }
    using namespace std::chrono;
    // Seconds from an arbitrary starting point that never run backwards; only differences have a
    // meaning.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void System::setClock(std::function<double()> clock)
{
    std::lock_guard<std::mutex> l(state().mutex);
    state().clock = std::move(clock);
}

unsigned System::getCurrentFrame() { return currentFrame.load(); }
void System::setCurrentFrame(unsigned frame) { currentFrame.store(frame); }
// One atomic step that returns the new number, so concurrent callers get different frames.
unsigned System::advanceFrame() { return ++currentFrame; }

QString System::getInstallDirectory()
{
    std::lock_guard<std::mutex> l(state().mutex);
    // The default is worked out on the first request and then kept, so a later change of the
    // current directory has no effect.
    if (state().installDirectory.isEmpty()) state().installDirectory = executableDirectory();
    return state().installDirectory;
}

QString System::getCacheDirectory()
{
    {
        std::lock_guard<std::mutex> l(state().mutex);
        if (!state().cacheDirectory.isEmpty()) return state().cacheDirectory;
    }
    // Worked out anew on each call and not stored: with XDG_CACHE_HOME set to "/tmp/c" the answer
    // is "/tmp/c/nuvra".
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
    return withoutTrailingSeparator(base + QStringLiteral("/nuvra"));
}

QString System::getResourceDirectory()
{
    {
        std::lock_guard<std::mutex> l(state().mutex);
        if (!state().resourceDirectory.isEmpty()) return state().resourceDirectory;
    }
    // The inner block has released the mutex by now; getInstallDirectory takes it too and would
    // otherwise deadlock.
    return getInstallDirectory() + QStringLiteral("/resources");
}

// An empty folder brings back the default, as it does for the other two setters.
void System::setInstallDirectory(const QString& folder)
{
    std::lock_guard<std::mutex> l(state().mutex);
    state().installDirectory = withoutTrailingSeparator(folder);
}

void System::setCacheDirectory(const QString& folder)
{
    std::lock_guard<std::mutex> l(state().mutex);
    state().cacheDirectory = withoutTrailingSeparator(folder);
}

void System::setResourceDirectory(const QString& folder)
{
    std::lock_guard<std::mutex> l(state().mutex);
    state().resourceDirectory = withoutTrailingSeparator(folder);
}

bool System::isMainThread()
{
    std::lock_guard<std::mutex> l(state().mutex);
    return std::this_thread::get_id() == state().mainThread;
}

// Makes the calling thread the main one. Timer::execute relies on this: a waiting call from the
// main thread runs its method at once instead of queueing it.
void System::setMainThread()
{
    std::lock_guard<std::mutex> l(state().mutex);
    state().mainThread = std::this_thread::get_id();
}

QString System::getDefaultSupportAnswerUrl()
{
    std::lock_guard<std::mutex> l(state().mutex);
    return state().supportBase;
}

void System::setDefaultSupportAnswerUrl(const QString& base)
{
    std::lock_guard<std::mutex> l(state().mutex);
    state().supportBase = base;
}

// Plain joining, so the base must end where the number belongs: "?id=" and 42 give "?id=42".
QString System::computeSupportUrl(const QString& base, int answer) { return base + QString::number(answer); }

// Both flags are ignored.
bool System::LaunchExternalBrowser(const QString& address, bool, bool)
{
    std::function<bool(const QString&)> hook;
    {
        std::lock_guard<std::mutex> l(state().mutex);
        // Recorded before the launch, so addresses that fail to open are listed too.
        state().launched.append(address);
        hook = state().browserHook;
    }
    // The hook is a copy called after the mutex is released, so it may itself call launchedUrls or
    // setBrowserHook.
    return hook ? hook(address) : openInBrowser(address);
}

// An empty function removes the hook and brings back xdg-open.
void System::setBrowserHook(std::function<bool(const QString&)> hook)
{
    std::lock_guard<std::mutex> l(state().mutex);
    state().browserHook = std::move(hook);
}

QStringList System::launchedUrls()
{
    std::lock_guard<std::mutex> l(state().mutex);
    return state().launched;
}

void System::clearLaunchedUrls()
{
    std::lock_guard<std::mutex> l(state().mutex);
    state().launched.clear();
}

} // namespace nuvra
