#include "common/AreaKmlFolders.h"

#include "common/WorkingCopies.h"

#include <win/viewer.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

#include <unistd.h>

namespace census {

namespace {

struct AreaFolder {
    std::unique_ptr<QTemporaryDir> root; // removed with everything below it
    QString folder;
    std::int64_t viewer = 0;
};

std::vector<AreaFolder>& folders()
{
    static std::vector<AreaFolder> all;
    return all;
}

} // namespace

QString NewAreaKmlFolder(const QString& name)
{
    auto root = std::make_unique<QTemporaryDir>(
        QDir::tempPath() + QLatin1Char('/') + QLatin1String(kAreaKmlFolderPrefix) + QStringLiteral("XXXXXX"));
    if (!root->isValid() || name.isEmpty()) return {};
    // Without its mark the folder still serves; a later start then leaves it.
    QFile mark(root->filePath(QLatin1String(kAreaKmlOwnerName)));
    if (mark.open(QIODevice::WriteOnly)) mark.write(FormatAreaKmlOwner(ThisRun()));
    mark.close();
    const QString folder = root->filePath(name);
    if (!QDir().mkpath(folder)) return {};
    folders().push_back({std::move(root), folder, 0});
    return folder;
}

// How often the folders of running viewers are looked at.
constexpr int kSweepIntervalMs = 1000;

void AttachAreaKmlViewer(const QString& folder, std::int64_t pid)
{
    for (AreaFolder& f : folders())
        if (f.folder == folder) f.viewer = pid;
    // While folders are kept, the event loop looks for viewers that ended.
    static QPointer<QTimer> timer;
    if (!timer && QCoreApplication::instance()) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(kSweepIntervalMs);
        QObject::connect(timer, &QTimer::timeout, [] {
            SweepAreaKmlFolders();
            if (folders().empty()) timer->stop();
        });
    }
    if (timer) timer->start();
}

int SweepAreaKmlFolders()
{
    return static_cast<int>(std::erase_if(folders(), [](const AreaFolder& f) {
        return f.viewer == 0 || !win::viewerProcess().isRunning(f.viewer);
    }));
}

void RemoveAreaKmlFolders() { folders().clear(); }

int AreaKmlFolderCount() { return static_cast<int>(folders().size()); }

QByteArray FormatAreaKmlOwner(const CopyOwner& owner)
{
    return QByteArray::number(owner.pid) + '\t' + QByteArray::number(owner.started) + '\n';
}

std::optional<CopyOwner> ParseAreaKmlOwner(const QByteArray& text)
{
    if (text.size() > kAreaKmlOwnerMaxBytes || !text.endsWith('\n')) return std::nullopt;
    const QList<QByteArray> fields = text.chopped(1).split('\t');
    if (fields.size() != 2) return std::nullopt;
    bool pidOk = false, startOk = false;
    const CopyOwner owner{fields[0].toLongLong(&pidOk), fields[1].toULongLong(&startOk)};
    // A run whose start is unknown can never be told apart from a live one.
    if (!pidOk || !startOk || owner.pid <= 0 || owner.started == 0) return std::nullopt;
    return owner;
}

bool LeftByEndedRun(const LeftAreaKmlFolder& entry, const std::function<bool(const CopyOwner&)>& alive)
{
    if (!entry.name.startsWith(QLatin1String(kAreaKmlFolderPrefix)) || !entry.plainFolder || !entry.ownUser ||
        !entry.markIsPlainFile)
        return false;
    const std::optional<CopyOwner> owner = ParseAreaKmlOwner(entry.mark);
    return owner && !alive(*owner);
}

QStringList RemoveAreaKmlFoldersOfEndedRuns(const QString& tempFolder)
{
    const uint self = ::geteuid();
    QStringList removed;
    const QFileInfoList entries =
        QDir(tempFolder)
            .entryInfoList({QLatin1String(kAreaKmlFolderPrefix) + QLatin1Char('*')},
                           QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        LeftAreaKmlFolder entry;
        entry.name = info.fileName();
        entry.plainFolder = info.isDir() && !info.isSymLink();
        entry.ownUser = info.ownerId() == self;
        if (entry.plainFolder) {
            const QFileInfo markInfo(info.filePath() + QLatin1Char('/') + QLatin1String(kAreaKmlOwnerName));
            entry.markIsPlainFile = markInfo.isFile() && !markInfo.isSymLink() && markInfo.ownerId() == self;
            QFile mark(markInfo.filePath());
            if (entry.markIsPlainFile && mark.open(QIODevice::ReadOnly))
                entry.mark = mark.read(kAreaKmlOwnerMaxBytes + 1);
        }
        if (LeftByEndedRun(entry, RunIsAlive) && QDir(info.filePath()).removeRecursively())
            removed << info.filePath();
    }
    return removed;
}

} // namespace census
