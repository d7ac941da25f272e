/*
 * Maps Windows-style paths onto the local file system and takes paths apart as text.
 * toNativeSeparators() replaces a drive letter by its root and unifies the separators;
 * resolvePath() then looks, folder by folder, for entries whose names differ only in case.
 * FileExists() and DirectoryExists() go through resolvePath(), while the Extract, Change and join
 * functions work on the string alone and accept both separators. The drive roots are one table
 * shared by the whole process.
 */
#include "win/path.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <atomic>

#include <sys/stat.h>

namespace win {

namespace {

QMap<QChar, QString>& roots()
{
    static QMap<QChar, QString> map;
    return map;
}

bool isSep(QChar c) { return c == u'\\' || c == u'/'; }

bool hasDrive(const QString& p)
{
    return p.size() >= 2 && p[1] == u':' && p[0].isLetter() && p[0].unicode() < 128;
}

bool exists(const QString& p)
{
    // lstat() does not follow links, so a link whose target is gone still counts as an entry.
    struct stat st;
    return ::lstat(QFile::encodeName(p).constData(), &st) == 0;
}

std::atomic<quint64> folderListings{0};

// The entry of `dir` whose name equals `name` without regard to case.
QString findEntry(const QString& dir, const QString& name)
{
    folderListings.fetch_add(1, std::memory_order_relaxed);
    // An empty folder is the start of a relative path and means the current one.
    QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
    const QStringList entries =
        d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Of several entries that differ only in case, the first listed wins. An exact match does not
    // get here, as resolvePath() tests for it first.
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    // Names written on another system may differ in Unicode composition.
    const QString wanted = name.normalized(QString::NormalizationForm_C);
    for (const QString& e : entries)
        if (e.normalized(QString::NormalizationForm_C).compare(wanted, Qt::CaseInsensitive) == 0) return e;
    return {};
}

qsizetype lastSep(const QString& p)
{
    // A colon at index 1 also separates, so the name in "C:a.txt" starts after the drive.
    for (qsizetype i = p.size() - 1; i >= 0; --i)
        if (isSep(p[i]) || (i == 1 && p[i] == u':')) return i;
    return -1;
}

} // namespace

void setDriveRoot(QChar letter, const QString& root) { roots()[letter.toUpper()] = root; }

void clearDriveRoots() { roots().clear(); }

QString driveRoot(QChar letter) { return roots().value(letter.toUpper()); }

QString configuredDrives()
{
    // QMap keeps its keys sorted, so the letters come out in order whatever order they were set
    // in.
    QString s;
    for (auto it = roots().cbegin(); it != roots().cend(); ++it) s += it.key();
    return s;
}

QString toNativeSeparators(const QString& path)
{
    QString p = path;
    QString prefix;
    if (hasDrive(p)) {
        QString root = driveRoot(p[0]);
        // With the root "/srv/c", "C:\data" becomes "/srv/c/data": the loop below drops the second
        // slash. "C:data" gives the same, so a path relative to a drive is read from its root.
        prefix = root.isEmpty() ? QStringLiteral("/") : root + u'/';
        p = p.mid(2);
    }
    QString out = prefix;
    out.reserve(prefix.size() + p.size());
    for (QChar c : p) {
        QChar n = isSep(c) ? QChar(u'/') : c;
        if (n == u'/' && out.endsWith(u'/')) continue;
        out += n;
    }
    return out;
}

QString resolvePath(const QString& path)
{
    const QString native = toNativeSeparators(path);
    // A path that exists as written costs one lstat() and no folder listing.
    if (native.isEmpty() || exists(native)) return native;
    const bool absolute = native.startsWith(u'/');
    const bool trailing = native.endsWith(u'/') && native.size() > 1;
    const QStringList parts = native.split(u'/', Qt::SkipEmptyParts);
    QString base = absolute ? QStringLiteral("/") : QString();
    bool searching = true;
    for (const QString& part : parts) {
        QString name = part;
        // "." and ".." are kept as given, since findEntry() leaves them out of its listing.
        if (searching && part != u"." && part != u"..") {
            QString candidate = base + part;
            if (!exists(candidate)) {
                QString found = findEntry(base, part);
                if (found.isEmpty())
                    searching = false; // the rest does not exist yet: keep it as given
                else
                    name = found;
            }
        }
        // When the disk holds "/srv/data/a.txt", "/srv/Data/A.TXT" grows here as "/srv/",
        // "/srv/data/", "/srv/data/a.txt/".
        base += name + u'/';
    }
    // The loop leaves a slash at the end; it stays only if the path came with one or is the root
    // itself.
    if (!trailing && base.size() > 1) base.chop(1);
    return base;
}

quint64 caseLookupListings() { return folderListings.load(std::memory_order_relaxed); }

bool FileExists(const QString& path) { return QFileInfo(resolvePath(path)).isFile(); }

bool DirectoryExists(const QString& path) { return QFileInfo(resolvePath(path)).isDir(); }

// Without a separator lastSep() gives -1, so the length is 0 and the result empty.
QString ExtractFilePath(const QString& path) { return path.left(lastSep(path) + 1); }

QString ExtractFileDir(const QString& path)
{
    qsizetype i = lastSep(path);
    if (i < 0) return {};
    // Keep the separator of a root ("C:\", "/").
    if (i == 0 || (i == 2 && hasDrive(path)) || (i == 1 && path[1] == u':')) return path.left(i + 1);
    return path.left(i);
}

QString ExtractFileName(const QString& path) { return path.mid(lastSep(path) + 1); }

QString ExtractFileExt(const QString& path)
{
    QString name = ExtractFileName(path);
    qsizetype dot = name.lastIndexOf(u'.');
    // The dot belongs to the extension and only the last one counts: "a.tar.gz" gives ".gz".
    return dot < 0 ? QString() : name.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext)
{
    qsizetype nameStart = lastSep(path) + 1;
    qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the name belongs to a folder: "v1.2\read" with ".txt" gives "v1.2\read.txt".
    // The new extension must bring its own dot.
    if (dot < nameStart) return path + ext;
    return path.left(dot) + ext;
}

QString IncludeTrailingBackslash(const QString& path)
{
    if (!path.isEmpty() && isSep(path.back())) return path;
    return path + u'\\';
}

QString joinPath(const QString& dir, const QString& name)
{
    if (dir.isEmpty()) return name;
    if (isSep(dir.back())) return dir + name;
    // A slash is used only when the folder is written with slashes alone; otherwise a backslash.
    QChar sep = dir.contains(u'/') && !dir.contains(u'\\') ? QChar(u'/') : QChar(u'\\');
    return dir + sep + name;
}

} // namespace win
