/*
 * Checks how drive letters are registered, typed and resolved to folders, and how mounted media
 * are turned into drives. Temporary folders play the drives, and a written mount table with a
 * small block device tree plays the system, so the results don't depend on the machine's real
 * media. The drive table outlives a single test, so both fixtures clear it before and after each
 * one. The first fixture registers its drives by hand, while the second leaves the table empty for
 * the scanning tests to fill.
 */
#include "test_support.h"

#include "win/drives.h"
#include "win/files.h"
#include "win/path.h"

#include <gtest/gtest.h>

using namespace wintest;

namespace {

// Gives each test three drives rooted in a temporary folder: A removable, C fixed and D a CD-ROM.
// C is registered with a lower-case letter, so the tests that expect 'C' also show that the case
// of the letter doesn't matter.
class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        win::clearDrives();
        for (const char* d : {"floppy", "disco", "cdrom"})
            QDir().mkpath(tmp.filePath(QString::fromLatin1(d)));
        win::addDrive(QLatin1Char('A'), tmp.filePath(QStringLiteral("floppy")), win::DRIVE_REMOVABLE);
        win::addDrive(QLatin1Char('c'), tmp.filePath(QStringLiteral("disco")), win::DRIVE_FIXED);
        win::addDrive(QLatin1Char('D'), tmp.filePath(QStringLiteral("cdrom")), win::DRIVE_CDROM);
    }
    void TearDown() override
    {
        win::clearDrives();
        // A test may have entered one of the drives with ChDir, which moves the whole process.
        // Going back here, before `tmp` is destroyed, keeps the next test from starting in a
        // deleted folder.
        QDir::setCurrent(startDir);
    }
    // Taken when the fixture is constructed, before the test body can change the folder.
    QString startDir = QDir::currentPath();
    QTemporaryDir tmp;
};

TEST_F(DrivesTest, TypesAndMaskOfFakeRoots)
{
    struct Case {
        const char* root;
        win::DriveType type;
    } cases[] = {
        {"A:\\", win::DRIVE_REMOVABLE}, {"a:", win::DRIVE_REMOVABLE},     {"C:\\", win::DRIVE_FIXED},
        {"c", win::DRIVE_FIXED},        {"D:\\", win::DRIVE_CDROM},       {"E:\\", win::DRIVE_NO_ROOT_DIR},
        {"", win::DRIVE_NO_ROOT_DIR},   {"1:\\", win::DRIVE_NO_ROOT_DIR}, {"/tmp", win::DRIVE_NO_ROOT_DIR},
    };
    // The root may be a bare letter, a letter with a colon or a full root, in either case. A
    // letter without a drive, an empty text, a digit and a Unix path all give DRIVE_NO_ROOT_DIR.
    for (const Case& c : cases) EXPECT_EQ(win::GetDriveType(QString::fromLatin1(c.root)), c.type) << c.root;
    // Bit 0 stands for A, bit 1 for B and so on: A, C and D set bits 0, 2 and 3, which is 1 + 4 +
    // 8 = 13.
    EXPECT_EQ(win::GetLogicalDrives(), 0b1101u);
    EXPECT_EQ(win::findDrive(win::DRIVE_REMOVABLE), QLatin1Char('A'));
    EXPECT_EQ(win::findDrive(win::DRIVE_FIXED), QLatin1Char('C'));
    EXPECT_EQ(win::findDrive(win::DRIVE_CDROM), QLatin1Char('D'));
    // With no drive of the wanted type the answer is a null character, so callers must test for it
    // before building a path.
    EXPECT_TRUE(win::findDrive(win::DRIVE_REMOTE).isNull());
}

TEST_F(DrivesTest, APathLiesOnTheDriveWhoseRootHoldsIt)
{
    // E's root lies inside C's, so a path below it matches both drives and the choice between them
    // is put to the test.
    QDir().mkpath(tmp.filePath(QStringLiteral("disco/media")));
    win::addDrive(QLatin1Char('E'), tmp.filePath(QStringLiteral("disco/media")), win::DRIVE_REMOTE);
    struct Case {
        QString path;
        win::DriveType type;
    } cases[] = {
        {QStringLiteral("A:\\viewer.exe"), win::DRIVE_REMOVABLE},
        {tmp.filePath(QStringLiteral("floppy/x/y")), win::DRIVE_REMOVABLE},
        {tmp.filePath(QStringLiteral("cdrom")), win::DRIVE_CDROM},
        {tmp.filePath(QStringLiteral("disco/prog")), win::DRIVE_FIXED},
        // The longest root wins: a share mounted inside a disk folder.
        {tmp.filePath(QStringLiteral("disco/media/prog")), win::DRIVE_REMOTE},
        {tmp.filePath(QStringLiteral("disco/mediateca")), win::DRIVE_FIXED},
        // On no registered drive: the machine's own disk.
        {QStringLiteral("/usr/bin"), win::DRIVE_FIXED},
    };
    // The folder disco/mediateca begins with the same letters as E's root disco/media but isn't
    // inside it, so it must stay on C. This fails if roots are compared as plain text without
    // regard to folder boundaries.
    for (const Case& c : cases) EXPECT_EQ(win::driveTypeOfPath(c.path), c.type) << c.path.toStdString();
}

TEST_F(DrivesTest, DriveLettersReachTheirRootsInPaths)
{
    // The file is stored in mixed case and asked for in other cases, so finding it proves that
    // names are matched without regard to case. The same path on C: must fail, which shows that
    // the letter selects the root.
    writeFile(tmp.filePath(QStringLiteral("cdrom/Virdantex/Dados.TXT")), "x");
    EXPECT_TRUE(win::FileExists(QStringLiteral("d:\\VIRDANTEX\\dados.txt")));
    EXPECT_FALSE(win::FileExists(QStringLiteral("C:\\Virdantex\\Dados.TXT")));
    win::ChDir(QStringLiteral("D:\\"));
    EXPECT_EQ(win::GetCurrentDir(), tmp.filePath(QStringLiteral("cdrom")));
}

// An empty drive (its medium taken out) keeps its type, but cannot be
// entered; a letter that is no drive cannot be entered either.
TEST_F(DrivesTest, EnteringAMissingDriveRaisesTheInputOutputError)
{
    // Only the folder goes; the entry for D stays in the table, which is why its type is still
    // known below.
    QDir(tmp.filePath(QStringLiteral("cdrom"))).removeRecursively();
    EXPECT_EQ(win::GetDriveType(QStringLiteral("D:\\")), win::DRIVE_CDROM);
    const QString before = win::GetCurrentDir();
    for (const QString& root : {QStringLiteral("D:\\"), QStringLiteral("G:\\")}) {
        EXPECT_THROW(win::ChDir(root), win::EInOutError) << root.toStdString();
        // A failed ChDir must leave the current folder as it was, for the empty drive and the
        // unknown letter alike.
        EXPECT_EQ(win::GetCurrentDir(), before);
    }
}

TEST_F(DrivesTest, LettersConfiguredOnlyInThePathLayerAreFixedDrives)
{
    // Sets the root in the path layer alone, without addDrive(), so no type is ever given for F.
    win::setDriveRoot(QLatin1Char('F'), tmp.path());
    EXPECT_EQ(win::GetDriveType(QStringLiteral("F:\\")), win::DRIVE_FIXED);
    // F adds bit 5 to the three drives of the fixture: 1 + 4 + 8 + 32 = 45.
    EXPECT_EQ(win::GetLogicalDrives(), 0b101101u);
    win::clearDrives();
    EXPECT_EQ(win::GetLogicalDrives(), 0u);
    // clearDrives() has to empty the path layer's roots too, or paths on A: would still resolve
    // after the drive is gone.
    EXPECT_TRUE(win::driveRoot(QLatin1Char('A')).isEmpty());
}

// At start C: is the system's root folder unless the user configured it.
TEST_F(DrivesTest, SystemDrivesKeepAConfiguredC)
{
    // The fixture has already registered C, so the first call must keep that root; only after
    // clearDrives() does the second call fall back to "/".
    win::setupSystemDrives();
    EXPECT_EQ(win::driveRoot(QLatin1Char('C')), tmp.filePath(QStringLiteral("disco")));
    win::clearDrives();
    win::setupSystemDrives();
    EXPECT_EQ(win::driveRoot(QLatin1Char('C')), QStringLiteral("/"));
    EXPECT_EQ(win::GetDriveType(QStringLiteral("C:\\")), win::DRIVE_FIXED);
    EXPECT_EQ(win::findDrive(win::DRIVE_FIXED), QLatin1Char('C'));
}

// Supplies a mount table and, for each disk in it, a `removable` flag file as Linux keeps them
// under /sys/block. The flags belong to whole disks while the table names partitions, so sdb1 has
// to be traced to sdb, mmcblk0p1 to mmcblk0 and nvme0n1p2 to nvme0n1.
class MountTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        win::clearDrives();
        sys = tmp.filePath(QStringLiteral("sys/block"));
        for (auto [disk, flag] :
             {std::pair{"sda", "0"}, {"sdb", "1"}, {"sr0", "1"}, {"mmcblk0", "1"}, {"nvme0n1", "0"}})
            writeFile(sys + QLatin1Char('/') + QString::fromLatin1(disk) + QStringLiteral("/removable"),
                      QByteArray(flag) + "\n");
        mounts = tmp.filePath(QStringLiteral("mounts"));
        // Mount tables write a blank as the octal escape \040, so the stick's folder must come out
        // as "PEN DRIVE". The entries without a device, the malformed line and the empty one are
        // there to be skipped.
        writeFile(mounts, "sysfs /sys sysfs rw,nosuid 0 0\n"
                          "/dev/sda1 / ext4 rw,relatime 0 0\n"
                          "tmpfs /run tmpfs rw 0 0\n"
                          "/dev/nvme0n1p2 /home ext4 rw 0 0\n"
                          "/dev/sdb1 /media/ana/PEN\\040DRIVE vfat rw,nosuid 0 0\n"
                          "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                          "/dev/mmcblk0p1 /media/ana/SD vfat rw 0 0\n"
                          "broken line\n"
                          "\n");
    }
    void TearDown() override { win::clearDrives(); }
    QTemporaryDir tmp;
    QString sys;
    QString mounts;
};

TEST_F(MountTableTest, FindsRemovableMediaAndCdroms)
{
    const std::vector<win::MountedMedium> expected{
        {QStringLiteral("/media/ana/PEN DRIVE"), QStringLiteral("/dev/sdb1"), win::DRIVE_REMOVABLE},
        {QStringLiteral("/media/cdrom"), QStringLiteral("/dev/sr0"), win::DRIVE_CDROM},
        {QStringLiteral("/media/ana/SD"), QStringLiteral("/dev/mmcblk0p1"), win::DRIVE_REMOVABLE},
    };
    // The result keeps the order of the table. sda1 and nvme0n1p2 drop out because their disks
    // have flag 0, and sr0 counts as a CD-ROM although its flag is 1 like that of the stick.
    EXPECT_EQ(win::scanMountedMedia(mounts, sys), expected);
    // A mount table that doesn't exist gives an empty list rather than an error.
    EXPECT_TRUE(win::scanMountedMedia(tmp.filePath(QStringLiteral("none")), sys).empty());
}

TEST_F(MountTableTest, MediaTakeTheFreeLettersFromD)
{
    win::addDrive(QLatin1Char('C'), QStringLiteral("/"), win::DRIVE_FIXED);
    // Takes a letter in the middle of the range and a folder that is also in the mount table. The
    // CD-ROM is therefore not added a second time, the stick gets D, and the card has to pass over
    // E and gets F.
    win::addDrive(QLatin1Char('E'), QStringLiteral("/media/cdrom"), win::DRIVE_CDROM);
    const std::vector<win::Drive> added = win::addMountedMedia(mounts, sys);
    const std::vector<win::Drive> expected{
        {QLatin1Char('D'), QStringLiteral("/media/ana/PEN DRIVE"), win::DRIVE_REMOVABLE},
        {QLatin1Char('F'), QStringLiteral("/media/ana/SD"), win::DRIVE_REMOVABLE},
    };
    EXPECT_EQ(added, expected);
    EXPECT_EQ(win::driveRoot(QLatin1Char('D')), QStringLiteral("/media/ana/PEN DRIVE"));
    EXPECT_EQ(win::findDrive(win::DRIVE_REMOVABLE), QLatin1Char('D'));
    // Scanning again adds nothing new.
    EXPECT_TRUE(win::addMountedMedia(mounts, sys).empty());
}

} // namespace
