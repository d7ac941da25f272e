#include "nuvra/file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nuvra::file {

bool exists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool move(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isFile()) return false;
    if (from == to) return true;
    // Replace the target only once the source is known to be there.
    if (QFileInfo::exists(to) && !QFile::remove(to)) return false;
    if (QFile::rename(from, to)) return true;
    // Across file systems: copy, then remove the source.
    if (!QFile::copy(from, to)) return false;
    QFile::remove(from);
    return true;
}

QString getCompatName(const QString& name, bool mustExist)
{
    if (name.isEmpty()) return QString();
    if (mustExist && !QFileInfo::exists(name)) return QString();
    return name;
}

QString cleanupPathname(const QString& path)
{
    if (path.isEmpty()) return path;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(p);
}

} // namespace nuvra::file
