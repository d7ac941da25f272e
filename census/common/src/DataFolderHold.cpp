#include "common/DataFolderHold.h"

#include "common/RunFolders.h"
#include "common/DraftFiles.h"
#include "common/WorkingCopies.h"
#include "common/WriteProblems.h"

#include <win/path.h>
#include <win/process_identity.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>

namespace census {

namespace {

// How long a start waits for another start that is looking at the hold.
constexpr int kHoldLockWaitMs = 2000;

QString& heldFolder()
{
    static QString folder;
    return folder;
}

QString holdPath(const QString& folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kDataFolderHoldName);
}

// The run a hold file names: only a plain file (not a link) is read.
std::optional<CopyOwner> readHold(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return ParseRunMark(file.read(kRunMarkMaxBytes + 1));
}

} // namespace

bool HeldByAnotherLiveRun(const std::optional<CopyOwner>& found, const CopyOwner& self,
                          const std::function<bool(const CopyOwner&)>& alive)
{
    return found && !(*found == self) && alive(*found);
}

DataFolderHold TakeDataFolderHold(const QString& folder)
{
    DataFolderHold result;
    const QString root = QFileInfo(win::resolvePath(folder)).absoluteFilePath();
    const QString path = holdPath(root);
    // Held by a live run: said before anything is written into the folder.
    if (const std::optional<CopyOwner> found = readHold(path);
        HeldByAnotherLiveRun(found, ThisRun(), RunIsAlive)) {
        result.holder = found;
        return result;
    }
    // Two starts at once: one looks at the hold after the other.
    QLockFile guard(path + QStringLiteral(".lock"));
    if (!guard.tryLock(kHoldLockWaitMs)) {
        // A folder nothing can be written into needs no hold: no run
        // changes it (the start says it cannot be written).
        result.error = ErrorOfWriteProblem(CheckWritable(root, root).problem);
        if (result.error == 0) result.error = EAGAIN;
        return result;
    }
    const std::optional<CopyOwner> found = readHold(path);
    if (HeldByAnotherLiveRun(found, ThisRun(), RunIsAlive)) {
        result.holder = found;
        return result;
    }
    // No hold, a damaged one, or one of a run that died: taken over.
    result.error = ReplaceThroughDraft(path, FormatRunMark(ThisRun()));
    result.held = result.error == 0;
    if (result.held) heldFolder() = root;
    return result;
}

void ReleaseDataFolderHold()
{
    const QString root = heldFolder();
    if (root.isEmpty()) return;
    heldFolder().clear();
    const QString path = holdPath(root);
    QLockFile guard(path + QStringLiteral(".lock"));
    if (!guard.tryLock(kHoldLockWaitMs)) return;
    if (readHold(path) == std::optional<CopyOwner>(ThisRun())) QFile::remove(path);
}

QString SecondRunMessage(const QString& folder, const CopyOwner& holder, const QDateTime& started)
{
    const QString when = started.isValid()
                             ? started.toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm:ss"))
                             : QStringLiteral("hora desconhecida");
    return QStringLiteral("A pasta de dados %1 já está em uso por outra execução do programa (processo %2, "
                          "iniciado em %3).\n\nUse o programa que já está aberto, ou feche-o antes de "
                          "iniciar o programa de novo nesta pasta. Esta execução termina sem alterar nada.")
        .arg(QDir::toNativeSeparators(folder), QString::number(holder.pid), when);
}

QDateTime RunStartTime(const CopyOwner& run)
{
    const std::int64_t ms = win::startTimeToEpochMs(run.started);
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime();
}

} // namespace census
