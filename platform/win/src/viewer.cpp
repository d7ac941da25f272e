/*
 * Finds an external viewer program, starts it on a file, follows its processes and sends them key
 * strokes. start() gets a path from findExecutable() and hands it to startWith(), which checks
 * both files, spawns one process per call and records its pid. That pid list is the state the
 * other methods share: isRunning() drops the processes that have ended, sendKeys() relies on that
 * before it sends, and close() ends what is left and empties the list. keyStroke() builds the
 * event lists that sendKeys() takes.
 */
#include "win/viewer.h"

#include "process.h"
#include "win/launcher.h"
#include "win/path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace win {

// Modifiers go down in table order and come up in reverse, so they enclose the key as on a real
// keyboard. For ssCtrl and ssShift with 'S' the result is Ctrl down, Shift down, S down, S up,
// Shift up, Ctrl up. Only the key itself carries `extended`.
std::vector<KeyEvent> keyStroke(std::uint16_t key, TShiftState shift, bool extended)
{
    static constexpr struct {
        ShiftFlag flag;
        std::uint16_t vk;
    } modifiers[] = {{ssCtrl, VK_CONTROL}, {ssShift, VK_SHIFT}, {ssAlt, VK_MENU}};
    std::vector<KeyEvent> out;
    for (const auto& m : modifiers) {
        if (shift & m.flag) out.push_back({m.vk, true, false});
    }
    out.push_back({key, true, extended});
    out.push_back({key, false, extended});
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
        if (shift & it->flag) out.push_back({it->vk, false, false});
    }
    return out;
}

ViewerProcess::ViewerProcess() : names_(defaultSearchNames()), dirs_(defaultSearchDirs()) {}

ViewerProcess::~ViewerProcess()
{
    // Reap the ended ones; running viewers stay open for the user.
    for (std::int64_t pid : pids_) detail::running(pid);
}

QStringList ViewerProcess::defaultSearchNames()
{
    return {QStringLiteral("trivoknuvra"), QStringLiteral("TrivokNuvra"), QStringLiteral("trivok-nuvra")};
}

QStringList ViewerProcess::defaultSearchDirs()
{
    QStringList dirs{QStringLiteral("/opt/trivoknuvra"), QStringLiteral("/opt/TrivokNuvra"),
                     QStringLiteral("/opt/trivok/nuvra"), QStringLiteral("/usr/local/trivoknuvra"),
                     QDir::homePath() + QStringLiteral("/.local/bin")};
    // applicationDirPath() needs an application object, so this folder joins the list only when
    // one exists at the time of the call.
    if (QCoreApplication::instance()) dirs << QCoreApplication::applicationDirPath();
    return dirs;
}

QString ViewerProcess::findExecutable() const
{
    // An executable that has been set is the sole candidate: if it isn't found the result is empty
    // and the names are not tried. Otherwise the order of names decides, so an earlier name wins
    // over a later one wherever it was found.
    if (const QString set = executable(); !set.isEmpty()) return findProgram(set, dirs_);
    for (const QString& name : names_) {
        const QString found = findProgram(name, dirs_);
        if (!found.isEmpty()) return found;
    }
    return {};
}

bool ViewerProcess::start(const QString& kmlFile, QString* error)
{
    const QString exe = findExecutable();
    if (exe.isEmpty()) {
        if (error) *error = QStringLiteral("O visualizador TrivokNuvra não foi encontrado.");
        return false;
    }
    return startWith(exe, kmlFile, error);
}

bool ViewerProcess::startWith(const QString& executable, const QString& kmlFile, QString* error)
{
    const auto fail = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    const QFileInfo exe(resolvePath(executable));
    if (!exe.isFile() || !exe.isExecutable())
        return fail(QStringLiteral("O visualizador TrivokNuvra não foi encontrado."));
    const QFileInfo kml(resolvePath(kmlFile));
    if (!kml.isFile()) return fail(QStringLiteral("Arquivo não encontrado: %1").arg(kmlFile));
    QString why;
    // The file is the one argument, whole and absolute, whatever blanks it
    // holds; no command line is put together.
    const std::int64_t pid = detail::spawn(exe.absoluteFilePath(), {kml.absoluteFilePath()}, QString(), &why);
    if (!pid) return fail(why);
    // A pid of 0 meant failure, so only started viewers enter the list. The pid is added before
    // the hook runs, so a hook that asks isRunning(pid) can already find it.
    pids_.push_back(pid);
    if (startedHook_) startedHook_(pid);
    return true;
}

bool ViewerProcess::isRunning()
{
    std::erase_if(pids_, [](std::int64_t pid) { return !detail::running(pid); });
    return !pids_.empty();
}

bool ViewerProcess::isRunning(std::int64_t pid)
{
    isRunning(); // forgets the viewers that have ended
    return pid != 0 && std::find(pids_.begin(), pids_.end(), pid) != pids_.end();
}

bool ViewerProcess::close(int graceMs)
{
    bool wasRunning = false;
    // terminate() stands left of the || on purpose: the other way round, the first viewer found
    // running would short-circuit the calls for the rest.
    for (std::int64_t pid : pids_) wasRunning = detail::terminate(pid, graceMs, true) || wasRunning;
    pids_.clear();
    return wasRunning;
}

bool ViewerProcess::sendKeys(const std::vector<KeyEvent>& events)
{
    // This call also drops ended viewers, so pid() is read only while at least one is left in the
    // list.
    if (!isRunning()) return false;
    return sender_ ? sender_(pid(), events) : sendKeysToProcessWindow(pid(), events);
}

ViewerProcess& viewerProcess()
{
    static ViewerProcess v;
    return v;
}

} // namespace win
