#include "common/AreaKmlFolders.h"

#include "common/RunFolders.h"

#include <win/viewer.h>

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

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
    MarkFolderAsThisRun(root->path());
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

} // namespace census
