#include "nuvra/file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstddef>

#include <zufiles/DraftWrite.h>
#include <zufiles/FileMove.h>

namespace nuvra::file {

bool exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

bool move(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isFile()) return false;
    if (from == to) return true;
    // One rename replaces the target in one step, so it is never lost
    // halfway; another file system gets a whole copy, then the source goes.
    return !zufiles::moveFile(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString())
                .failed();
}

QString writeFailure(const QString& path, qint64 bytes)
{
    const zufiles::Failure failure =
        zufiles::trialWrite(QFile::encodeName(path).toStdString(), std::size_t(std::max<qint64>(bytes, 1)));
    return QString::fromLocal8Bit(failure.text.c_str());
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
