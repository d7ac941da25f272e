#include "nuvra/file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace nuvra::file {

bool exists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

bool move(const QString& from, const QString& to)
{
    namespace fs = std::filesystem;
    if (!QFileInfo(from).isFile()) return false;
    if (from == to) return true;
    const fs::path source(QFile::encodeName(from).toStdString());
    const fs::path target(QFile::encodeName(to).toStdString());
    std::error_code error;
    // rename replaces the target in one step, so it is never lost halfway.
    fs::rename(source, target, error);
    if (!error) return true;
    if (error != std::errc::cross_device_link) return false;
    // Another file system: copy next to the target, then rename over it.
    fs::path staged = target;
    staged += ".moving";
    if (!fs::copy_file(source, staged, fs::copy_options::overwrite_existing, error)) return false;
    fs::rename(staged, target, error);
    if (error) {
        fs::remove(staged, error);
        return false;
    }
    fs::remove(source, error);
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
