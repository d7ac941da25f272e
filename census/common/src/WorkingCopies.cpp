#include "common/WorkingCopies.h"

#include <win/files.h>
#include <win/path.h>

#include <QFileInfo>
#include <QSet>

namespace census {

namespace {

QSet<QString>& copies()
{
    static QSet<QString> set;
    return set;
}

// One key per file whatever case or separators the name was given in.
QString key(const QString& path) { return QFileInfo(win::resolvePath(path)).absoluteFilePath().toLower(); }

} // namespace

void RememberWorkingCopy(const QString& path) { copies().insert(key(path)); }

bool IsWorkingCopy(const QString& path) { return copies().contains(key(path)); }

bool DeleteWorkingCopy(const QString& path)
{
    const QString k = key(path);
    if (!copies().contains(k)) return false;
    const bool deleted = win::FileExists(path) && win::DeleteFile(path);
    if (!win::FileExists(path)) copies().remove(k);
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

void ForgetWorkingCopies() { copies().clear(); }

} // namespace census
