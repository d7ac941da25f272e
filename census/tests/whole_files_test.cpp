// Files written whole or not at all: a write that fails half-way (a full
// disk), a check that refuses, a writer that dies, each leave the file that
// was there as it was and no temporary; the temporary is on the record
// before its first byte, so a start after a run that died removes it; a
// working copy is taken only when it is its source's, byte for byte; copies
// a step reads at once and deletes go on the record and off it in one change
// each, and never wait for the disk.
#include "common/WholeFiles.h"
#include "common/WorkingCopies.h"
#include "common/WorkingCopyRecord.h"
#include "common/WriteProblems.h"
#include "record_holder.h"
#include "synced_files.h"

#include <gtest/gtest.h>
#include <win/path.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace census {
namespace {

// ---- The names on the record -------------------------------------------------------------------

struct PathCase {
    const char* label;
    const char* path;
    bool recordable;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class RecordablePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(RecordablePath, OnlyCopiesAndTemporariesBelowTheRecordsFolder)
{
    EXPECT_EQ(IsRecordablePath(QString::fromUtf8(GetParam().path)), GetParam().recordable);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RecordablePath,
    ::testing::Values(
        PathCase{"CopyInTheFolder", "perfil_Acre.shp", true},
        PathCase{"TemporaryInTheFolder", ".~a1B2c3~CARTO1.JPG", true},
        PathCase{"TemporaryInASubfolder", "Base de Informaçoes/Perfil/.~a1B2c3~ind_Acre.dbf", true},
        PathCase{"CopyInAHiddenFolder", ".importacao-x/.~a1B2c3~dados.txt", true},
        PathCase{"ParentFolder", "../.~a1B2c3~x.kml", false},
        PathCase{"ParentInside", "a/../../.~a1B2c3~x.kml", false},
        PathCase{"DotFolder", "./.~a1B2c3~x.kml", false}, PathCase{"EmptyFolder", "a//.~a1B2c3~x.kml", false},
        PathCase{"Absolute", "/etc/.~a1B2c3~passwd", false},
        PathCase{"Backslash", "a\\.~a1B2c3~x.kml", false}, PathCase{"Drive", "C:/.~a1B2c3~x.kml", false},
        PathCase{"OtherFileInASubfolder", "Perfil/perfil_Acre.txt", false},
        PathCase{"ShortToken", ".~a1B2~x.kml", false},
        PathCase{"TokenWithAPunctuation", ".~a1B-c3~x.kml", false},
        PathCase{"TemporaryOfNothing", ".~a1B2c3~", false}, PathCase{"HiddenFile", ".bashrc", false}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.label); });

TEST(TemporaryName, KeepsTheNameAndItsExtension)
{
    const QString name = TemporaryNameFor(QStringLiteral("trivok.dbf"), QStringLiteral("Ab12Cd"));
    EXPECT_EQ(name, QStringLiteral(".~Ab12Cd~trivok.dbf"));
    EXPECT_TRUE(IsTemporaryName(name));
    EXPECT_TRUE(IsRecordablePath(name));
}

// ---- Writing whole -----------------------------------------------------------------------------

class WholeFileFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetWorkingCopies();
        SetWorkingCopyRoot(QString());
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        ForgetWorkingCopies();
        SetWorkingCopyRoot(QString());
    }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    static void put(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The names in `folder`, hidden ones too, the record and its lock left out.
    static QStringList entries(const QString& folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeIf([](const QString& n) { return n.startsWith(QLatin1String(kCopyRecordName)); });
        return names;
    }
    QByteArray record(const QString& folder) const
    {
        return read(folder + QLatin1Char('/') + kCopyRecordName);
    }

    QTemporaryDir dir;
};

TEST_F(WholeFileFolder, AWholeWriteTakesTheNameAndLeavesNothingElse)
{
    put(path(QStringLiteral("tabela.xls")), "antigo");
    int error = -1;
    ASSERT_TRUE(WriteWholeBytes(path(QStringLiteral("tabela.xls")), "novo conteúdo", &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(read(path(QStringLiteral("tabela.xls"))), QByteArray("novo conteúdo"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("tabela.xls")});
    // Kept: off the record once named.
    EXPECT_TRUE(record(dir.path()).isEmpty());
    EXPECT_FALSE(IsWorkingCopy(path(QStringLiteral("tabela.xls"))));
}

TEST_F(WholeFileFolder, ASaveLooksItsPathUpOnceWithoutRegardToCase)
{
    // A new file's name is not there yet: its folder is listed once to find
    // it without regard to case, and the temporary beside it is named in
    // the folder found, never looked up again.
    for (const WholeFileRole role : {WholeFileRole::Kept, WholeFileRole::WorkingCopy}) {
        const QString name =
            role == WholeFileRole::Kept ? QStringLiteral("NOVO.TXT") : QStringLiteral("COPIA.KML");
        const quint64 before = win::caseLookupListings();
        ASSERT_TRUE(WriteWholeBytes(path(name), "bytes", nullptr, role));
        EXPECT_EQ(win::caseLookupListings() - before, 1u) << name.toStdString();
        // Once there, the file is found by its name.
        const quint64 again = win::caseLookupListings();
        ASSERT_TRUE(WriteWholeBytes(path(name), "more bytes", nullptr, role));
        EXPECT_EQ(win::caseLookupListings() - again, 0u) << name.toStdString();
    }
}

TEST_F(WholeFileFolder, TheTemporaryIsOnTheRecordBeforeItsFirstByte)
{
    WholeFile file(path(QStringLiteral("CARTO1.JPG")));
    ASSERT_TRUE(file.open());
    const QString temporary = QFileInfo(file.temporaryPath()).fileName();
    EXPECT_TRUE(IsTemporaryName(temporary)) << temporary.toStdString();
    EXPECT_EQ(QFileInfo(file.temporaryPath()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(file.temporaryPath()).size(), 0);
    EXPECT_TRUE(record(dir.path()).contains('\t' + temporary.toUtf8() + '\n'));
    ASSERT_TRUE(file.write("\xFF\xD8 imagem"));
    ASSERT_TRUE(file.commit());
    EXPECT_FALSE(QFileInfo::exists(file.temporaryPath()));
    EXPECT_TRUE(record(dir.path()).isEmpty());
}

TEST_F(WholeFileFolder, AWorkingCopyStaysOnTheRecordForTheEndOfTheRun)
{
    ASSERT_TRUE(WriteWholeBytes(path(QStringLiteral("perfil_Acre.kml")), "<kml/>", nullptr,
                                WholeFileRole::WorkingCopy));
    EXPECT_TRUE(IsWorkingCopy(path(QStringLiteral("perfil_Acre.kml"))));
    EXPECT_EQ(record(dir.path()), FormatCopyRecord({{ThisRun(), QStringLiteral("perfil_Acre.kml")}}));
    EXPECT_EQ(DeleteAllWorkingCopies().size(), 1);
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST_F(WholeFileFolder, ACheckThatRefusesLeavesTheFileAsItWas)
{
    put(path(QStringLiteral("trivok.dbf")), "tabela inteira");
    WholeFile file(path(QStringLiteral("trivok.dbf")));
    ASSERT_TRUE(file.open() && file.write("tabela cortada"));
    EXPECT_FALSE(file.commit([](const QString&) { return false; }));
    EXPECT_EQ(file.error(), kWrittenNotWhole);
    EXPECT_EQ(read(path(QStringLiteral("trivok.dbf"))), QByteArray("tabela inteira"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("trivok.dbf")});
    EXPECT_TRUE(record(dir.path()).isEmpty());
}

TEST_F(WholeFileFolder, AFileReplacedKeepsItsPermissions)
{
    const QString target = path(QStringLiteral("leiame.txt"));
    put(target, "antigo");
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileDevice::Permissions before = QFile::permissions(target);
    ASSERT_TRUE(WriteWholeBytes(target, "novo"));
    EXPECT_EQ(QFile::permissions(target), before);
}

TEST_F(WholeFileFolder, AnOutsideWritersFileIsTakenOnlyWhenItWroteIt)
{
    {
        WholeFile kml(path(QStringLiteral("perfil_Acre.kml")), WholeFileRole::WorkingCopy);
        ASSERT_TRUE(kml.reserve());
        EXPECT_FALSE(QFileInfo::exists(kml.temporaryPath())) << "named, not made";
        put(kml.temporaryPath(), "<kml></kml>");
        ASSERT_TRUE(kml.commit());
    }
    EXPECT_EQ(read(path(QStringLiteral("perfil_Acre.kml"))), QByteArray("<kml></kml>"));
    {
        // The writer failed before it made its file: nothing is taken.
        WholeFile kml(path(QStringLiteral("perfil_Amapa.kml")), WholeFileRole::WorkingCopy);
        ASSERT_TRUE(kml.reserve());
        EXPECT_FALSE(kml.commit());
        EXPECT_EQ(kml.error(), ENOENT);
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("perfil_Amapa.kml"))));
    {
        // Made, then not taken: the temporary goes.
        WholeFile kml(path(QStringLiteral("perfil_Para.kml")));
        ASSERT_TRUE(kml.reserve());
        put(kml.temporaryPath(), "<kml><Placemark>");
    }
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("perfil_Acre.kml")});
}

// Runs `write` in a child process whose files may grow to `limit` bytes at
// most, as on a disk that fills: a write past it fails. The child's exit
// code: 0 when `write` succeeded.
int writeWithRoomFor(rlim_t limit, const std::function<bool()>& write)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit room{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &room);
        ::_exit(write() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(WholeFileFolder, AWriteThatFillsTheDiskLeavesTheFileAsItWasAndNoTemporary)
{
    const QString target = path(QStringLiteral("perfil_BrasilmunicipioA.kml"));
    put(target, "o mapa anterior");
    const QByteArray big(64 * 1024, 'k');
    EXPECT_EQ(writeWithRoomFor(16 * 1024, [&] { return WriteWholeBytes(target, big); }), 1);
    EXPECT_EQ(read(target), QByteArray("o mapa anterior"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("perfil_BrasilmunicipioA.kml")});
    EXPECT_TRUE(record(dir.path()).isEmpty());
}

TEST_F(WholeFileFolder, ACopyThatFillsTheDiskLeavesNoCutCopy)
{
    const QString source = path(QStringLiteral("fonte.shp"));
    put(source, QByteArray(64 * 1024, 's'));
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString copy = work.path() + QStringLiteral("/perfil_Brasilmunicipio.shp");
    EXPECT_EQ(
        writeWithRoomFor(16 * 1024, [&] { return CopyWholeFile(source, copy, WholeFileRole::WorkingCopy); }),
        1);
    EXPECT_TRUE(entries(work.path()).isEmpty()) << entries(work.path()).join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(CopyWholeFile(source, copy, WholeFileRole::WorkingCopy));
    EXPECT_TRUE(SameFileContents(source, copy));
}

TEST_F(WholeFileFolder, TheTemporaryOfAWriterThatDiedGoesWithTheNextSweep)
{
    const QString target = path(QStringLiteral("perfil_Acre.kml"));
    QString temporary;
    // The writer dies half-way: nothing of its own clean-up runs.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        auto* file = new WholeFile(target, WholeFileRole::WorkingCopy);
        if (file->open() && file->write("<kml><Placemark>")) {
            const QByteArray name = QFile::encodeName(file->temporaryPath());
            (void)!::write(fds[1], name.constData(), size_t(name.size()));
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    char buffer[4096];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    ASSERT_GT(n, 0);
    temporary = QFile::decodeName(QByteArray(buffer, int(n)));
    ASSERT_TRUE(QFileInfo::exists(temporary));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(SweepDeadWorkingCopies(dir.path()), QStringList{temporary});
    EXPECT_TRUE(entries(dir.path()).isEmpty());
    EXPECT_TRUE(record(dir.path()).isEmpty());
}

TEST_F(WholeFileFolder, BelowTheDataFolderTheFilesAreOnTheDataFoldersRecord)
{
    SetWorkingCopyRoot(dir.path());
    const QString sub = path(QStringLiteral("Base de Informaçoes/Perfil"));
    ASSERT_TRUE(QDir().mkpath(sub));
    WholeFile file(sub + QStringLiteral("/ind_Acre.dbf"));
    ASSERT_TRUE(file.open());
    const QString relative =
        QStringLiteral("Base de Informaçoes/Perfil/") + QFileInfo(file.temporaryPath()).fileName();
    EXPECT_TRUE(record(dir.path()).contains('\t' + relative.toUtf8() + '\n'))
        << record(dir.path()).toStdString();
    EXPECT_TRUE(record(sub).isEmpty());
    file.discard();
    EXPECT_TRUE(entries(sub).isEmpty());
    EXPECT_TRUE(record(dir.path()).isEmpty());
}

TEST_F(WholeFileFolder, ADeadRunsTemporaryInASubfolderGoesWithTheDataFoldersSweep)
{
    const QString sub = path(QStringLiteral("Perfil"));
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString left = sub + QStringLiteral("/.~Zz9Yy8~ind_Acre.dbf");
    put(left, "metade");
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    put(path(QLatin1String(kCopyRecordName)),
        FormatCopyRecord({{{qint64(child), 1}, QStringLiteral("Perfil/.~Zz9Yy8~ind_Acre.dbf")}}));
    EXPECT_EQ(SweepDeadWorkingCopies(dir.path()),
              QStringList{dir.path() + QStringLiteral("/Perfil/.~Zz9Yy8~ind_Acre.dbf")});
    EXPECT_FALSE(QFileInfo::exists(left));
}

// ---- A record another run keeps ---------------------------------------------------------------

// A save meets the record held by another run for a while, longer than a
// short wait (as under a loaded disk): it waits and saves.
TEST_F(WholeFileFolder, ASaveWaitsForTheRecordAnotherRunHoldsAWhile)
{
    const QString target = path(QStringLiteral("ind_Brasilmunicipio.dbf"));
    put(target, "antigo");
    test::RecordHolder other(dir.path(), std::chrono::milliseconds(2500));
    ASSERT_TRUE(other.locked());
    ASSERT_TRUE(other.holding());
    int error = -1;
    EXPECT_TRUE(WriteWholeBytes(target, "novo", &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(read(target), QByteArray("novo"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("ind_Brasilmunicipio.dbf")});
}

// A record kept past the wait: nothing is written, and the failure says the
// record was busy, not a bare message or the system's words.
TEST_F(WholeFileFolder, ARecordKeptPastTheWaitIsSaidBusyAndNothingIsWritten)
{
    const std::chrono::milliseconds wait = RecordWait();
    SetRecordWait(std::chrono::milliseconds(200));
    const QString target = path(QStringLiteral("ind_Brasilmunicipio.dbf"));
    put(target, "antigo");
    test::RecordHolder other(dir.path(), std::chrono::hours(1));
    ASSERT_TRUE(other.locked());
    int error = 0;
    const bool written = WriteWholeBytes(target, "novo", &error);
    const bool stillHeld = other.holding();
    other.release();
    SetRecordWait(wait);
    ASSERT_TRUE(stillHeld);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, kRecordBusy);
    EXPECT_EQ(read(target), QByteArray("antigo"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("ind_Brasilmunicipio.dbf")});
    const QString said =
        WithWriteError(QStringLiteral("Não foi possível gravar ind_Brasilmunicipio.dbf"), target, error);
    EXPECT_TRUE(said.contains(QLatin1String(kCopyRecordName))) << said.toStdString();
    EXPECT_TRUE(said.contains(target)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("outra execução do programa"))) << said.toStdString();
    // Free again: the same save goes through.
    EXPECT_TRUE(WriteWholeBytes(target, "novo", &error));
    EXPECT_EQ(read(target), QByteArray("novo"));
}

// A copy whose source cannot be read whole says so, not that the copy could
// not be written.
TEST_F(WholeFileFolder, ACopyWhoseSourceCannotBeReadSaysSo)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("pasta.shp"))));
    for (const QString& source : {path(QStringLiteral("nenhum.shp")), path(QStringLiteral("pasta.shp"))}) {
        int error = 0;
        EXPECT_FALSE(CopyWholeFile(source, path(QStringLiteral("copia.shp")), WholeFileRole::Kept, &error));
        EXPECT_EQ(error, kCopySourceUnread) << source.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("copia.shp"))));
}

// ---- Passing copies ----------------------------------------------------------------------------

// The changes of a folder's record from now on: each replacement of the
// record (its draft renamed over it) and its removal.
class RecordChanges {
public:
    explicit RecordChanges(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_DELETE);
    }
    ~RecordChanges()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    RecordChanges(const RecordChanges&) = delete;
    RecordChanges& operator=(const RecordChanges&) = delete;
    bool watching() const { return fd_ >= 0; }
    // The changes seen since the last call.
    int changes()
    {
        int seen = 0;
        alignas(inotify_event) char buffer[16 * 1024];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && qstrcmp(event->name, kCopyRecordName) == 0) ++seen;
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            }
        }
        return seen;
    }

private:
    int fd_;
};

// The three files of a layer in a folder of their own, each of `sizes`
// bytes, to be copied into the test's folder.
class PassingCopyFolder : public WholeFileFolder {
protected:
    QList<FileCopy> layerCopies(const std::array<int, 3>& sizes = {4096, 512, 8192})
    {
        const char* const kinds[] = {".shp", ".shx", ".dbf"};
        QList<FileCopy> copies;
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("perfil_Brasilmunicipio") + QLatin1String(kinds[i]);
            put(sources.path() + QLatin1Char('/') + name, QByteArray(sizes[size_t(i)], char('a' + i)));
            copies << FileCopy{sources.path() + QLatin1Char('/') + name, path(name)};
        }
        return copies;
    }
    QStringList recordedNames() const
    {
        QStringList names;
        for (const CopyRecordLine& l : ParseCopyRecord(record(dir.path())).lines) names << l.name;
        return names;
    }

    QTemporaryDir sources;
};

TEST_F(PassingCopyFolder, TheCopiesGoOnTheRecordInOneChangeAndOffItInOne)
{
    const QList<FileCopy> copies = layerCopies();
    RecordChanges record(dir.path());
    ASSERT_TRUE(record.watching());
    const CopiesMade made = CopyWholeFiles(copies, WholeFileRole::PassingCopy);
    ASSERT_TRUE(made.done) << made.error;
    EXPECT_EQ(record.changes(), 1);
    // The copies and their temporaries, all this run's.
    QStringList names = recordedNames(), copyNames, temporaries;
    for (const FileCopy& c : copies) {
        EXPECT_TRUE(SameFileContents(c.from, c.to)) << c.to.toStdString();
        EXPECT_TRUE(IsWorkingCopy(c.to)) << c.to.toStdString();
        copyNames << QFileInfo(c.to).fileName();
    }
    for (const QString& name : std::as_const(names))
        if (IsTemporaryName(name)) temporaries << name;
    EXPECT_EQ(temporaries.size(), 3) << names.join(QLatin1Char(' ')).toStdString();
    names.removeIf([&](const QString& n) { return temporaries.contains(n); });
    names.sort();
    copyNames.sort();
    EXPECT_EQ(names, copyNames);
    QStringList left = entries(dir.path());
    left.sort();
    EXPECT_EQ(left, copyNames) << "a temporary stays";

    EXPECT_EQ(DeleteWorkingCopies(made.recorded).size(), 3);
    EXPECT_EQ(record.changes(), 1);
    EXPECT_TRUE(entries(dir.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QLatin1String(kCopyRecordName))));
}

// What reaches the disk: a passing copy is read at once and deleted by the
// step that made it, so neither it nor its folder is synced, where a working
// copy kept for the end of the run is; the record reaches the disk for both,
// so that a system that stops leaves the copies to the next start's sweep.
struct CopySyncCase {
    const char* label;
    WholeFileRole role;
    bool copiesSynced;
};

void PrintTo(const CopySyncCase& c, std::ostream* os) { *os << c.label; }

class CopySync : public PassingCopyFolder, public ::testing::WithParamInterface<CopySyncCase> {};

TEST_P(CopySync, OnlyCopiesThatOutliveTheirStepReachTheDisk)
{
    const QList<FileCopy> copies = layerCopies();
    const zufilestest::SyncedFiles synced =
        zufilestest::syncedWhile([&] { return CopyWholeFiles(copies, GetParam().role).done; });
    if (!synced.caught) GTEST_SKIP() << "this system cannot catch a process's syncs";
    ASSERT_TRUE(synced.stepDone);
    const QString recordDraft = QFileInfo(path(QLatin1String(kCopyRecordName))).canonicalPath() +
                                QLatin1Char('/') + QLatin1String(kCopyRecordName) + QStringLiteral(".novo");
    QStringList syncedNames;
    bool recordSynced = false;
    for (const std::string& p : synced.paths) {
        const QString file = QFile::decodeName(QByteArray::fromStdString(p));
        recordSynced = recordSynced || file == recordDraft;
        syncedNames << QFileInfo(file).fileName();
    }
    EXPECT_TRUE(recordSynced) << syncedNames.join(QLatin1Char(' ')).toStdString();
    for (const FileCopy& c : copies) {
        const QString name = QFileInfo(c.to).fileName();
        const bool copySynced = std::any_of(syncedNames.begin(), syncedNames.end(), [&](const QString& n) {
            return n == name || (IsTemporaryName(n) && n.endsWith(QLatin1Char('~') + name));
        });
        EXPECT_EQ(copySynced, GetParam().copiesSynced)
            << name.toStdString() << ": " << syncedNames.join(QLatin1Char(' ')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Roles, CopySync,
                         ::testing::Values(CopySyncCase{"WorkingCopy", WholeFileRole::WorkingCopy, true},
                                           CopySyncCase{"PassingCopy", WholeFileRole::PassingCopy, false}),
                         [](const ::testing::TestParamInfo<CopySyncCase>& i) {
                             return std::string(i.param.label);
                         });

// A run that dies while it makes its passing copies, or once they are made
// and before its step deleted them, leaves them and their temporaries on the
// record: the next start's sweep removes every one.
enum class DiesWhen { WritingTheFirst, AllWereMade };

struct DyingRunCase {
    const char* label;
    DiesWhen when;
};

void PrintTo(const DyingRunCase& c, std::ostream* os) { *os << c.label; }

class DyingRun : public PassingCopyFolder, public ::testing::WithParamInterface<DyingRunCase> {};

TEST_P(DyingRun, LeavesItsPassingCopiesToTheNextSweep)
{
    const QList<FileCopy> copies = layerCopies();
    const pid_t child = ::fork();
    if (child == 0) {
        // Nothing of its own clean-up runs: its files are still open.
        std::vector<std::unique_ptr<WholeFile>> files;
        std::vector<WholeFile*> all;
        if (GetParam().when == DiesWhen::AllWereMade) {
            (void)CopyWholeFiles(copies, WholeFileRole::PassingCopy);
        } else {
            for (const FileCopy& c : copies) {
                files.push_back(std::make_unique<WholeFile>(c.to, WholeFileRole::PassingCopy));
                all.push_back(files.back().get());
            }
            if (WholeFile::reserveAll(all) && all.front()->open()) (void)all.front()->write("half a layer");
        }
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    ASSERT_FALSE(entries(dir.path()).isEmpty()) << "the run left nothing to sweep";
    EXPECT_EQ(recordedNames().size(), 6) << recordedNames().join(QLatin1Char(' ')).toStdString();
    SweepDeadWorkingCopies(dir.path());
    EXPECT_TRUE(entries(dir.path()).isEmpty()) << entries(dir.path()).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QLatin1String(kCopyRecordName))));
}

INSTANTIATE_TEST_SUITE_P(Moments, DyingRun,
                         ::testing::Values(DyingRunCase{"WhileWritingTheFirst", DiesWhen::WritingTheFirst},
                                           DyingRunCase{"OnceAllWereMade", DiesWhen::AllWereMade}),
                         [](const ::testing::TestParamInfo<DyingRunCase>& i) {
                             return std::string(i.param.label);
                         });

// Copies that cannot all be made leave none: a source that cannot be read
// stops them before anything is written; a disk that fills on the last
// removes those made before; and a file there that the program did not make
// is never taken for a passing copy, which would delete it with the copies.
TEST_F(PassingCopyFolder, CopiesThatCannotAllBeMadeLeaveNone)
{
    QList<FileCopy> copies = layerCopies({4096, 512, 64 * 1024});
    {
        QList<FileCopy> unread = copies;
        unread[1].from = sources.path() + QStringLiteral("/nenhum.shx");
        RecordChanges record(dir.path());
        const CopiesMade made = CopyWholeFiles(unread, WholeFileRole::PassingCopy);
        EXPECT_FALSE(made.done);
        EXPECT_EQ(made.error, kCopySourceUnread);
        EXPECT_EQ(made.failed, unread[1].to);
        EXPECT_EQ(record.changes(), 0) << "the record changed before every source opened";
    }
    EXPECT_EQ(
        writeWithRoomFor(16 * 1024, [&] { return CopyWholeFiles(copies, WholeFileRole::PassingCopy).done; }),
        1);
    EXPECT_TRUE(entries(dir.path()).isEmpty()) << entries(dir.path()).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QLatin1String(kCopyRecordName))));

    put(copies[2].to, "a tabela do usuário");
    const CopiesMade made = CopyWholeFiles(copies, WholeFileRole::PassingCopy);
    EXPECT_FALSE(made.done);
    EXPECT_EQ(made.error, EEXIST);
    EXPECT_EQ(read(copies[2].to), QByteArray("a tabela do usuário"));
    EXPECT_EQ(entries(dir.path()), QStringList{QFileInfo(copies[2].to).fileName()});
    EXPECT_FALSE(QFileInfo::exists(path(QLatin1String(kCopyRecordName))));
}

// ---- The copies' check -------------------------------------------------------------------------

struct ContentsCase {
    const char* label;
    const char* first;
    const char* second; // nullptr: no such file
    bool same;
};

void PrintTo(const ContentsCase& c, std::ostream* os) { *os << c.label; }

class SameContents : public WholeFileFolder, public ::testing::WithParamInterface<ContentsCase> {};

TEST_P(SameContents, OnlyTheSameBytesAreTheSameFile)
{
    put(path(QStringLiteral("a.shp")), GetParam().first);
    if (GetParam().second) put(path(QStringLiteral("b.shp")), GetParam().second);
    EXPECT_EQ(SameFileContents(path(QStringLiteral("a.shp")), path(QStringLiteral("b.shp"))),
              GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SameContents,
    ::testing::Values(ContentsCase{"Same", "forma inteira", "forma inteira", true},
                      ContentsCase{"CutShort", "forma inteira", "forma in", false},
                      ContentsCase{"Empty", "forma inteira", "", false},
                      ContentsCase{"SameSizeOtherBytes", "forma inteira", "forma inteirx", false},
                      ContentsCase{"Missing", "forma inteira", nullptr, false}),
    [](const ::testing::TestParamInfo<ContentsCase>& i) { return std::string(i.param.label); });

// ---- Why a write failed -----------------------------------------------------------------------

TEST(WriteError, AFullDiskIsSaidEvenWhenTheRoomCameBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + QStringLiteral("/perfil_Brasilmunicipio.shp");
    const QString full = WithWriteError(QStringLiteral("Cancelado"), file, ENOSPC);
    EXPECT_TRUE(full.startsWith(QStringLiteral("Cancelado\n\n")));
    EXPECT_TRUE(full.contains(QStringLiteral("está cheio"))) << full.toStdString();
    EXPECT_TRUE(full.contains(QDir::toNativeSeparators(dir.path())));
    const QString failing = WithWriteError(QStringLiteral("Cancelado"), file, EIO);
    EXPECT_FALSE(failing.contains(QStringLiteral("cheio"))) << failing.toStdString();
    EXPECT_TRUE(failing.contains(QStringLiteral("falhou ao gravar"))) << failing.toStdString();
}

} // namespace
} // namespace census
