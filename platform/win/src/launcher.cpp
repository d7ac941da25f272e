/*
 * Starts programs and opens documents through one replaceable launcher. launcher() gives the one
 * set by setLauncher() or, when none is set, a ProcessLauncher built on first use. Its open()
 * turns a document or web address into the last argument of an opener program and hands it to
 * start(), which finds the executable, spawns it and then waits for it or leaves it to be reaped
 * later. RecordingLauncher starts nothing: it notes the calls and returns a preset result.
 */
#include "win/launcher.h"

#include "process.h"
#include "win/path.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace win {

namespace {
Launcher* current = nullptr;
ProcessLauncher& systemLauncher()
{
    static ProcessLauncher l;
    return l;
}
} // namespace

Launcher& launcher() { return current ? *current : systemLauncher(); }
// The launcher is not owned, so it must outlive its use here; null brings back the system
// launcher.
void setLauncher(Launcher* l) { current = l; }

bool isWebAddress(const QString& text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString findProgram(const QString& nameOrPath, const QStringList& extraDirs)
{
    if (nameOrPath.isEmpty()) return {};
    // A name with a separator is a path and is not looked up in PATH; an existing file that is not
    // executable counts as not found.
    if (nameOrPath.contains(QLatin1Char('/')) || nameOrPath.contains(QLatin1Char('\\'))) {
        const QFileInfo fi(resolvePath(nameOrPath));
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    QString found = QStandardPaths::findExecutable(nameOrPath);
    // PATH wins: the extra folders are tried only when it has no match.
    if (found.isEmpty() && !extraDirs.isEmpty()) {
        QStringList dirs;
        for (const QString& d : extraDirs) dirs << resolvePath(d);
        found = QStandardPaths::findExecutable(nameOrPath, dirs);
    }
    return found;
}

LaunchResult ProcessLauncher::start(const QString& program, const QStringList& args,
                                    const LaunchOptions& options)
{
    LaunchResult r;
    const QString exe = findProgram(program);
    if (exe.isEmpty()) {
        r.error = QStringLiteral("Programa não encontrado: %1").arg(program);
        return r;
    }
    const QString dir = options.workingDir.isEmpty() ? QString() : resolvePath(options.workingDir);
    r.pid = detail::spawn(exe, args, dir, &r.error,
                          options.outputLog.isEmpty() ? QString() : resolvePath(options.outputLog));
    // spawn() has already put the reason in r.error.
    if (r.pid == 0) return r;
    r.started = true;
    if (!options.wait) {
        // Nobody waits for this child, so its pid is kept for reapAdopted(), which runs at each
        // later spawn().
        detail::adoptChild(r.pid);
        return r;
    }
    if (detail::waitFor(r.pid, options.timeoutMs, options.processMessages, &r.exitCode)) {
        r.finished = true;
    } else {
        // A program that hangs must not hang us: it is stopped for good.
        detail::terminate(r.pid, 0, false);
        // With no grace, terminate() sends SIGKILL right after SIGTERM unless the child is already
        // gone, and reaps it before returning.
        r.timedOut = true;
    }
    return r;
}

LaunchResult ProcessLauncher::open(const QString& documentOrUrl)
{
    QString target;
    if (isWebAddress(documentOrUrl)) {
        target = documentOrUrl.trimmed();
    } else {
        // Only existing local files: an absolute path never reads as an
        // option of the opener, and no other address scheme gets through.
        const QFileInfo fi(resolvePath(documentOrUrl));
        if (!fi.exists()) {
            LaunchResult r;
            r.error = QStringLiteral("Arquivo não encontrado: %1").arg(documentOrUrl);
            return r;
        }
        target = fi.absoluteFilePath();
    }
    if (opener_.isEmpty()) {
        LaunchResult r;
        r.error = QStringLiteral("Nenhum programa para abrir %1").arg(documentOrUrl);
        return r;
    }
    // The first entry of opener_ is the program; the others are its own arguments and stay ahead
    // of the target.
    return start(opener_.front(), opener_.mid(1) << target);
}

LaunchResult RecordingLauncher::start(const QString& program, const QStringList& args,
                                      const LaunchOptions& options)
{
    calls.push_back({program, args, options.workingDir, options.wait});
    return result;
}

LaunchResult RecordingLauncher::open(const QString& documentOrUrl)
{
    opened << documentOrUrl;
    return result;
}

} // namespace win
