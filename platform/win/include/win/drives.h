// Drives: the roots that drive letters stand for, with their types.
//
// The program asks which drive letters exist (GetLogicalDrives) and what
// kind each is (GetDriveType), e.g. to find the CD-ROM with its data. Here a
// drive is a folder: a configured root (tests use temporary folders) or a
// mounted removable medium or CD-ROM found in the mount table. Registering a
// drive also maps its letter in the path layer (setDriveRoot), so paths
// with that letter reach the same folder.
#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <vector>

namespace win {

// The system's drive type codes.
enum DriveType : unsigned {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

struct Drive {
    QChar letter; // 'A'..'Z'
    QString root; // folder on this machine
    DriveType type = DRIVE_FIXED;
    bool operator==(const Drive&) const = default;
};

// Registers a drive (replacing the letter's previous one) and maps the
// letter in the path layer.
void addDrive(QChar letter, const QString& root, DriveType type);
// Forgets every drive and the letters' roots in the path layer.
void clearDrives();
// The registered drives, by letter; letters configured only in the path
// layer count as fixed drives.
std::vector<Drive> drives();

// Bit i set when letter 'A'+i is a drive.
std::uint32_t GetLogicalDrives();
// Type of the drive whose root is "X:\" (or "X:", "x"); DRIVE_NO_ROOT_DIR
// for a letter that is no drive. A drive whose medium is gone keeps its type
// (an empty CD-ROM drive is still a CD-ROM drive; entering it fails).
DriveType GetDriveType(const QString& root);
// Type of the drive a path lies on: the registered drive whose root holds
// it (the longest root wins; a drive-letter path names its drive); a path on
// no registered drive is on the machine's fixed disk.
DriveType driveTypeOfPath(const QString& path);
// First drive letter of `type` from A upward, QChar() when none.
QChar findDrive(DriveType type);

// ---- Mounted media ---------------------------------------------------------

struct MountedMedium {
    QString mountPoint;
    QString device; // e.g. "/dev/sr0"
    DriveType type; // DRIVE_REMOVABLE or DRIVE_CDROM
    bool operator==(const MountedMedium&) const = default;
};

// Removable media and CD-ROMs in a mount table (the format of /proc/mounts),
// typed from the block devices' "removable" flags below `sysBlock`.
std::vector<MountedMedium> scanMountedMedia(const QString& mountsFile = QStringLiteral("/proc/mounts"),
                                            const QString& sysBlock = QStringLiteral("/sys/block"));
// Gives each medium found the first free letter from D upward; a medium
// whose folder is already a drive root is skipped. Returns the drives added.
std::vector<Drive> addMountedMedia(const QString& mountsFile = QStringLiteral("/proc/mounts"),
                                   const QString& sysBlock = QStringLiteral("/sys/block"));

// The program's drives at start: C: as the fixed drive "/" (unless C: is
// configured already) and the mounted media.
void setupSystemDrives();

} // namespace win
