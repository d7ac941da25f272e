#include "common/WorkingCopies.h"

#include "common/WorkingCopyRecord.h"

#include <win/files.h>
#include <win/path.h>
#include <win/process_identity.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>

#include <unistd.h>

namespace census {

namespace {

constexpr int kRecordLockWaitMs = 2000;

QSet<QString>& copies()
{
    static QSet<QString> set;
    return set;
}

// One key per file whatever case or separators the name was given in.
QString key(const QString& path) { return QFileInfo(win::resolvePath(path)).absoluteFilePath().toLower(); }

// The record and the lock guarding it, in the folder of the copies.
struct RecordFiles {
    QString folder, record, lock;
};

RecordFiles recordFilesOf(const QString& folder)
{
    const QString f = QDir(folder).absolutePath();
    const QString record = f + QLatin1Char('/') + QLatin1String(kCopyRecordName);
    return {f, record, record + QStringLiteral(".lock")};
}

std::vector<CopyRecordLine> readRecord(const QString& record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (file.size() > kCopyRecordMaxBytes) return {};
    return ParseCopyRecord(file.read(kCopyRecordMaxBytes)).lines;
}

void writeRecord(const QString& record, const std::vector<CopyRecordLine>& lines)
{
    if (lines.empty()) {
        QFile::remove(record);
        return;
    }
    QSaveFile file(record);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(FormatCopyRecord(lines));
    file.commit();
}

// Runs `change` on the folder's record under its lock; without the lock the
// record is left as it is.
template <class F> void withRecord(const QString& folder, F change)
{
    const RecordFiles files = recordFilesOf(folder);
    if (!QFileInfo(files.folder).isDir()) return;
    QLockFile lock(files.lock);
    if (!lock.tryLock(kRecordLockWaitMs)) return;
    change(files);
}

} // namespace

CopyOwner ThisRun()
{
    static const CopyOwner self{qint64(::getpid()), ProcessStartTime(qint64(::getpid()))};
    return self;
}

quint64 ProcessStartTime(qint64 pid) { return win::processStartTime(pid); }

bool RunIsAlive(const CopyOwner& owner)
{
    const quint64 started = ProcessStartTime(owner.pid);
    return started != 0 && started == owner.started;
}

void RememberWorkingCopy(const QString& path)
{
    copies().insert(key(path));
    const QFileInfo file(win::resolvePath(path));
    withRecord(file.absolutePath(), [&](const RecordFiles& files) {
        writeRecord(files.record, WithCopy(readRecord(files.record), ThisRun(), file.fileName(), true));
    });
}

bool IsWorkingCopy(const QString& path) { return copies().contains(key(path)); }

bool DeleteWorkingCopy(const QString& path)
{
    const QString k = key(path);
    if (!copies().contains(k)) return false;
    const bool deleted = win::FileExists(path) && win::DeleteFile(path);
    if (!win::FileExists(path)) {
        copies().remove(k);
        const QFileInfo file(win::resolvePath(path));
        withRecord(file.absolutePath(), [&](const RecordFiles& files) {
            writeRecord(files.record, WithCopy(readRecord(files.record), ThisRun(), file.fileName(), false));
        });
    }
    return deleted;
}

QStringList DeleteLayerCopies(const QString& folder, const QString& base, bool withAreaKml)
{
    QStringList deleted;
    const QString stem = folder + QLatin1Char('\\') + base;
    if (!win::FileExists(stem + QStringLiteral(".KML"))) return deleted;
    QStringList endings{QStringLiteral(".KML")};
    if (withAreaKml) endings << QStringLiteral("A.KML");
    endings << QStringLiteral(".shp") << QStringLiteral(".shx") << QStringLiteral(".dbf");
    for (const QString& ending : endings)
        if (DeleteWorkingCopy(stem + ending)) deleted << stem + ending;
    return deleted;
}

QStringList DeleteAllWorkingCopies()
{
    QStringList deleted;
    const QList<QString> all = copies().values();
    for (const QString& path : all)
        if (DeleteWorkingCopy(path)) deleted << path;
    return deleted;
}

void ForgetWorkingCopies() { copies().clear(); }

QStringList SweepDeadWorkingCopies(const QString& folder)
{
    QStringList removed;
    withRecord(win::resolvePath(folder), [&](const RecordFiles& files) {
        const CopySweep sweep = PlanCopySweep(readRecord(files.record), RunIsAlive);
        for (const QString& name : sweep.remove) {
            const QString path = files.folder + QLatin1Char('/') + name;
            const QFileInfo info(path);
            // Only a plain file (or a link, which goes without its target).
            if (info.isSymLink() || info.isFile()) {
                if (QFile::remove(path)) removed << path;
            }
        }
        writeRecord(files.record, sweep.keep);
    });
    return removed;
}

bool HeldByAnotherRunningCopy(const QString& path)
{
    const QFileInfo file(win::resolvePath(path));
    const RecordFiles files = recordFilesOf(file.absolutePath());
    return HeldByAnotherRun(readRecord(files.record), file.fileName(), ThisRun(), RunIsAlive);
}

QString ExistingKmlMessage(const QString& kml, bool heldByAnotherRun)
{
    if (heldByAnotherRun)
        return QStringLiteral("O arquivo %1 está em uso por outra execução do programa: a camada não foi "
                              "convertida para KML")
            .arg(kml);
    return QStringLiteral(
               "O arquivo %1 já existe e não foi criado pelo programa: a camada não foi convertida "
               "para KML. Se não precisar dele, você pode apagá-lo e abrir a camada de novo")
        .arg(kml);
}

} // namespace census
