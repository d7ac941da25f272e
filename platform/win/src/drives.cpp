/*
 * Keeps the drive letters of the process, each with a root folder and a type, and answers the
 * system's drive questions from them. Entries come from addDrive and from the letters the path
 * layer has configured; drives() merges the two, and the mask, the type lookups and the search for
 * a free letter start from that merged list. Mounted media are read from a mount table, classed as
 * optical or removable, and given letters through addDrive, which also tells the path layer the
 * root, so both sides agree.
 */
#include "win/drives.h"

#include "win/path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace win {

namespace {

std::map<QChar, Drive>& registry()
{
    static std::map<QChar, Drive> r;
    return r;
}

// Accepts "c", "C:" and "C:\" alike and gives 'C'. Anything else, such as an empty text or a
// network path, gives a null QChar, which GetDriveType turns into DRIVE_NO_ROOT_DIR.
QChar letterOf(const QString& root)
{
    if (root.isEmpty()) return {};
    const QChar c = root.at(0).toUpper();
    if (c < QLatin1Char('A') || c > QLatin1Char('Z')) return {};
    if (root.size() > 1 && root.at(1) != QLatin1Char(':')) return {};
    return c;
}

// Mount tables write blanks and some other characters as octal escapes.
QString unescapeMount(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs three characters after the backslash: "\040" is octal 40, that is 32, a
        // blank. A backslash without three octal digits is kept as it stands.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return QFile::decodeName(out);
}

// The whole-disk name of a partition: "sdb1" -> "sdb", "mmcblk0p1" -> "mmcblk0".
QStringList diskCandidates(const QString& name)
{
    QStringList out{name};
    QString n = name;
    while (!n.isEmpty() && n.back().isDigit()) n.chop(1);
    if (n != name && !n.isEmpty()) {
        // For "mmcblk0p1" the digits go first, leaving "mmcblk0p"; the 'p' after a digit is a
        // separator, so "mmcblk0" is tried before "mmcblk0p".
        if (n.back() == QLatin1Char('p') && n.size() > 1 && n.at(n.size() - 2).isDigit()) out << n.chopped(1);
        out << n;
    }
    return out;
}

bool removableFlag(const QString& sysBlock, const QString& device)
{
    const QString name = QFileInfo(device).fileName();
    for (const QString& disk : diskCandidates(name)) {
        QFile f(QDir(sysBlock).filePath(disk + QLatin1String("/removable")));
        // The first candidate that has a flag file decides. A partition has none of its own, so
        // the search moves on to its disk.
        if (f.open(QIODevice::ReadOnly)) return f.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

void addDrive(QChar letter, const QString& root, DriveType type)
{
    letter = letter.toUpper();
    if (letter < QLatin1Char('A') || letter > QLatin1Char('Z')) return;
    // A letter that is already registered gets the new root and type.
    registry()[letter] = Drive{letter, root, type};
    setDriveRoot(letter, root);
}

void clearDrives()
{
    registry().clear();
    clearDriveRoots();
}

std::vector<Drive> drives()
{
    std::map<QChar, Drive> all = registry();
    for (const QChar c : configuredDrives()) {
        const QChar letter = c.toUpper();
        // A registered drive wins over a configured one, because only the registry knows a type;
        // letters from the configuration alone count as fixed.
        if (!all.count(letter)) all[letter] = Drive{letter, driveRoot(letter), DRIVE_FIXED};
    }
    std::vector<Drive> out;
    for (const auto& [letter, d] : all) out.push_back(d);
    return out;
}

std::uint32_t GetLogicalDrives()
{
    std::uint32_t mask = 0;
    // Bit 0 is A:, so C: and D: together give 4 + 8 = 12.
    for (const Drive& d : drives()) mask |= 1u << (d.letter.unicode() - 'A');
    return mask;
}

DriveType GetDriveType(const QString& root)
{
    const QChar letter = letterOf(root);
    if (letter.isNull()) return DRIVE_NO_ROOT_DIR;
    for (const Drive& d : drives()) {
        if (d.letter == letter) return d.type;
    }
    return DRIVE_NO_ROOT_DIR;
}

DriveType driveTypeOfPath(const QString& path)
{
    // A path is compared on this machine, after its drive letter is mapped.
    const QString resolved = QDir::cleanPath(QFileInfo(resolvePath(path)).absoluteFilePath());
    DriveType type = DRIVE_FIXED;
    qsizetype longest = -1;
    for (const Drive& d : drives()) {
        const QString root = QDir::cleanPath(QFileInfo(d.root).absoluteFilePath());
        const bool inside =
            resolved == root ||
            resolved.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        // The deepest root wins: with "/" and "/media/cd" registered, "/media/cd/x" lies in both,
        // and length 9 beats 1. A path under no root stays DRIVE_FIXED.
        if (inside && root.size() > longest) {
            longest = root.size();
            type = d.type;
        }
    }
    return type;
}

QChar findDrive(DriveType type)
{
    // The letters in order, as the program walks the drive mask.
    const std::uint32_t mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        const QChar letter(QLatin1Char(static_cast<char>('A' + i)));
        if ((mask & (1u << i)) && GetDriveType(QString(letter) + QLatin1String(":\\")) == type) return letter;
    }
    return {};
}

std::vector<MountedMedium> scanMountedMedia(const QString& mountsFile, const QString& sysBlock)
{
    std::vector<MountedMedium> out;
    QFile f(mountsFile);
    if (!f.open(QIODevice::ReadOnly)) return out;
    while (!f.atEnd()) {
        const QList<QByteArray> fields = f.readLine().simplified().split(' ');
        if (fields.size() < 3 || !fields.at(0).startsWith("/dev/")) continue;
        QString device = unescapeMount(fields.at(0));
        const QString mountPoint = unescapeMount(fields.at(1));
        const QByteArray fsType = fields.at(2);
        const QFileInfo devInfo(device);
        // Flags are filed under the kernel's device name, so a link is followed to its device
        // before the name is taken.
        if (devInfo.isSymLink()) device = devInfo.canonicalFilePath();
        const QString devName = QFileInfo(device).fileName();
        DriveType type;
        // Optical media are tested first, so a disc is DRIVE_CDROM even if its device is also
        // flagged removable.
        if (devName.startsWith(QLatin1String("sr")) || fsType == "iso9660" || fsType == "udf")
            type = DRIVE_CDROM;
        else if (removableFlag(sysBlock, device))
            type = DRIVE_REMOVABLE;
        else
            continue;
        out.push_back({mountPoint, device, type});
    }
    return out;
}

std::vector<Drive> addMountedMedia(const QString& mountsFile, const QString& sysBlock)
{
    std::vector<Drive> added;
    for (const MountedMedium& m : scanMountedMedia(mountsFile, sysBlock)) {
        // Read again for each medium, so that a letter given in the previous round counts as used.
        const std::vector<Drive> current = drives();
        bool known = false;
        std::uint32_t used = 0;
        for (const Drive& d : current) {
            known = known || QDir::cleanPath(d.root) == QDir::cleanPath(m.mountPoint);
            used |= 1u << (d.letter.unicode() - 'A');
        }
        // A mount point that already has a letter is skipped, which makes repeated calls harmless.
        if (known) continue;
        // The search starts at D:, so A:, B: and C: are never handed out; when D: to Z: are taken,
        // the medium gets no letter.
        for (int i = 'D' - 'A'; i < 26; ++i) {
            if (!(used & (1u << i))) {
                const QChar letter(QLatin1Char(static_cast<char>('A' + i)));
                addDrive(letter, m.mountPoint, m.type);
                added.push_back({letter, m.mountPoint, m.type});
                break;
            }
        }
    }
    return added;
}

void setupSystemDrives()
{
    if (driveRoot(QLatin1Char('C')).isEmpty()) addDrive(QLatin1Char('C'), QStringLiteral("/"), DRIVE_FIXED);
    addMountedMedia();
}

} // namespace win
