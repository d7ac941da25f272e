/*
 * Runs the win file functions on a temporary folder mounted as drive X and checks their results
 * against what Qt sees on the real disk. Tests in FilesTest build their files through host paths
 * and then name them as "X:\...", often in another case than on disk, so the lookup without regard
 * to case is exercised nearly throughout. CopyTest adds a source tree and an empty target folder
 * and drives win::copyFiles with callbacks that record, confirm, stop or disturb the copy. The
 * drive table and the current folder belong to the whole process, so the fixture sets them up and
 * puts them back around each test.
 */
#include "disk_room.h"
#include "test_support.h"

#include "win/drives.h"
#include "win/files.h"
#include "win/path.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>

using namespace wintest;

namespace {

// A mask has to cover the whole name: "VAR*.TXT" fails on "xvar01.txt" and on "VAR01.TXT.bak". A
// final ".*" also matches a name without a dot, so "*.*" takes "LEIAME" and "sub.*" takes "sub",
// but "subx" still fails because the text before the dot must match in full.
TEST(MatchesMask, CaseInsensitiveWildcards)
{
    // The rows with several letters after a star need the matcher to try again: for "a*b" on
    // "abcb" the star must pass over the first b and take "bc", so that the last b ends the name.
    // For "a*bc" on "acb" no such split exists.
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"VAR01.TXT", "VAR*.TXT", true},
        {"var01.txt", "VAR*.TXT", true},
        {"Variáveis.txt", "VARIÁVEIS.TXT", true},
        {"xvar01.txt", "VAR*.TXT", false},
        {"VAR01.TXT.bak", "VAR*.TXT", false},
        {"a.kml", "?.KML", true},
        {"ab.kml", "?.KML", false},
        {"LEIAME", "*.*", true},
        {"a.b.c", "*.*", true},
        {"Subarea", "subarea", true},
        {"sub", "sub.*", true},
        {"subx", "sub.*", false},
        {"", "*", true},
        {"abc", "a*b*c", true},
        {"abcb", "a*b", true},
        {"acb", "a*bc", false},
    };
    // Both texts are decoded as UTF-8 because one row pairs "á" with "Á"; read byte by byte, the
    // two would not fold to the same letter.
    for (const Case& c : cases)
        EXPECT_EQ(win::MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " ~ " << c.mask;
}

// Gives each test a fresh folder as drive X, the only drive mapped. Tests may therefore count on
// another letter, such as Q, being absent.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty root.
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        win::clearDrives();
        win::addDrive(QLatin1Char('X'), root, win::DRIVE_FIXED);
    }
    void TearDown() override
    {
        // A test may leave the process inside tmp, which is deleted when the fixture is destroyed,
        // after TearDown. Going back to the first folder here keeps the next test from starting in
        // a folder that is gone.
        win::clearDrives();
        QDir::setCurrent(startDir);
    }
    // Gives the host path, not the "X:" form, so that files are prepared and checked without going
    // through the path lookup under test. The case given here is the case on disk.
    QString path(const QString& rel) const { return root + QLatin1Char('/') + rel; }

    // Read while the fixture is constructed, before the test body can change the current folder.
    QString startDir = QDir::currentPath();
    QTemporaryDir tmp;
    QString root;
};

// Walks a whole search and returns the names in the order they came. The code of FindFirst goes to
// firstCode when the caller passes it; a caller that leaves it out is saying that the first call
// must succeed.
QStringList findAll(const QString& mask, int attr, int* firstCode = nullptr)
{
    QStringList names;
    win::TSearchRec rec;
    int rc = win::FindFirst(mask, attr, rec);
    if (firstCode) *firstCode = rc;
    for (; rc == 0; rc = win::FindNext(rec)) names << rec.Name;
    // A search that found something must end with 18, no more files. When FindFirst itself failed,
    // the loop never ran and rc still holds that first code, which is accepted only if the caller
    // asked for it; otherwise a first code of 2 fails here.
    EXPECT_EQ(rc, firstCode && *firstCode ? *firstCode : 18);
    win::FindClose(rec);
    return names;
}

// The attribute widens the search and does not narrow it: with faDirectory the folder "Var Pasta"
// is listed together with the files, and with 0 the plain files still come. Names are ordered
// without regard to case, so "outro.dbf" precedes "Var Pasta", which precedes "VAR01.TXT" because
// a space sorts before "0". The entries "." and ".." come first, and only when folders are asked
// for and the mask takes them.
TEST_F(FilesTest, FindFirstListsMatchesInNameOrder)
{
    writeFile(path(QStringLiteral("Dados/var02.txt")), "22");
    writeFile(path(QStringLiteral("Dados/VAR01.TXT")), "1");
    writeFile(path(QStringLiteral("Dados/outro.dbf")), "");
    QDir().mkpath(path(QStringLiteral("Dados/Var Pasta")));
    struct Case {
        const char* mask;
        int attr;
        QStringList names;
    } cases[] = {
        {"X:\\dados\\VAR*.TXT", win::faAnyFile & ~win::faDirectory, {"VAR01.TXT", "var02.txt"}},
        {"X:\\DADOS\\var*", win::faAnyFile & ~win::faDirectory, {"VAR01.TXT", "var02.txt"}},
        {"X:\\DADOS\\var*", win::faDirectory, {"Var Pasta", "VAR01.TXT", "var02.txt"}},
        {"X:\\Dados\\*.*", win::faAnyFile, {".", "..", "outro.dbf", "Var Pasta", "VAR01.TXT", "var02.txt"}},
        {"X:\\Dados\\*.*", 0, {"outro.dbf", "VAR01.TXT", "var02.txt"}},
    };
    for (const Case& c : cases) EXPECT_EQ(findAll(QString::fromLatin1(c.mask), c.attr), c.names) << c.mask;

    win::TSearchRec rec;
    // A mask without wildcards looks up a single entry, which is a way to read its size and
    // attributes. The size of 2 is the length of the text "22" written above.
    ASSERT_EQ(win::FindFirst(QStringLiteral("X:\\Dados\\var02.TXT"), win::faAnyFile, rec), 0);
    EXPECT_EQ(rec.Size, 2);
    EXPECT_EQ(rec.Attr & win::faDirectory, 0);
    ASSERT_EQ(win::FindFirst(QStringLiteral("X:\\Dados\\var pasta"), win::faDirectory, rec), 0);
    EXPECT_NE(rec.Attr & win::faDirectory, 0);
    win::FindClose(rec);
}

// Tells the two failures of a first search apart: 2 means the folder is there but nothing in it
// matches, 3 means the folder or the drive itself is not there.
TEST_F(FilesTest, FindFirstErrors)
{
    QDir().mkpath(path(QStringLiteral("vazia")));
    int code = 0;
    EXPECT_TRUE(findAll(QStringLiteral("X:\\vazia\\*.dbf"), win::faAnyFile, &code).isEmpty());
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(findAll(QStringLiteral("X:\\nada\\*.*"), win::faAnyFile, &code).isEmpty());
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(findAll(QStringLiteral("Q:\\*.*"), win::faAnyFile, &code).isEmpty());
    EXPECT_EQ(code, 3);
    // A record that never went through FindFirst must give a code other than 0, or a loop that
    // runs while the code is 0 would not end.
    win::TSearchRec closed;
    EXPECT_NE(win::FindNext(closed), 0);
}

// ChDir raises on failure while SetCurrentDir returns false, and neither may move the process when
// it fails. The folder reported afterwards has the spelling found on disk, not the one that was
// passed.
TEST_F(FilesTest, ChDirFindsFoldersWithoutRegardToCaseOrRaises)
{
    QDir().mkpath(path(QStringLiteral("Base de Informações/Censo 2007")));
    win::ChDir(QStringLiteral("x:\\base de informações\\CENSO 2007"));
    EXPECT_EQ(win::GetCurrentDir(), path(QStringLiteral("Base de Informações/Censo 2007")));
    // A relative name starts from the folder set just above, so this goes up one level from "Censo
    // 2007".
    win::ChDir(QStringLiteral(".."));
    EXPECT_EQ(win::GetCurrentDir(), path(QStringLiteral("Base de Informações")));

    // Kept so that the check after the failing calls can show that none of them changed the
    // folder.
    const QString before = win::GetCurrentDir();
    try {
        win::ChDir(QStringLiteral("X:\\não existe"));
        // Needed because a ChDir that returned normally would skip the handler, and the test would
        // pass without having checked anything.
        FAIL() << "no error";
    } catch (const win::EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 3);
        EXPECT_FALSE(e.message().isEmpty());
    }
    // A name that exists but is a file is refused just like a missing folder, and so is an empty
    // name.
    writeFile(path(QStringLiteral("arquivo.txt")), "x");
    EXPECT_THROW(win::ChDir(QStringLiteral("X:\\arquivo.txt")), win::EInOutError);
    EXPECT_THROW(win::ChDir(QString()), win::EInOutError);
    EXPECT_EQ(win::GetCurrentDir(), before);
    EXPECT_FALSE(win::SetCurrentDir(QStringLiteral("X:\\não existe")));
    EXPECT_TRUE(win::SetCurrentDir(QStringLiteral("X:\\")));
    EXPECT_EQ(win::GetCurrentDir(), root);
}

// The steps depend on each other: each call works on what the earlier ones left on disk. Calls
// that must fail are placed where their success would show in a later check.
TEST_F(FilesTest, PlainFileOperations)
{
    writeFile(path(QStringLiteral("A.dbf")), "novo");
    writeFile(path(QStringLiteral("b.dbf")), "velho");
    // The last argument refuses an existing target. "B.DBF" counts as existing although the disk
    // holds "b.dbf", so the old text stays.
    EXPECT_FALSE(win::CopyFile(QStringLiteral("X:\\a.DBF"), QStringLiteral("X:\\B.DBF"), true));
    EXPECT_EQ(readFile(path(QStringLiteral("b.dbf"))), "velho");
    EXPECT_TRUE(win::CopyFile(QStringLiteral("X:\\a.DBF"), QStringLiteral("X:\\B.DBF"), false));
    EXPECT_EQ(readFile(path(QStringLiteral("b.dbf"))), "novo");
    // Source and target are one file in two spellings. A copy that opened the target for writing
    // first would empty the source before reading it.
    EXPECT_FALSE(win::CopyFile(QStringLiteral("X:\\a.dbf"), QStringLiteral("X:\\A.DBF"), false));
    EXPECT_EQ(readFile(path(QStringLiteral("A.dbf"))), "novo"); // not emptied by copying onto itself
    EXPECT_FALSE(win::CopyFile(QStringLiteral("X:\\falta.dbf"), QStringLiteral("X:\\c.dbf"), false));

    EXPECT_TRUE(win::CreateDir(QStringLiteral("X:\\Importa")));
    // The folder exists as "Importa", so a second one that differs only in case must not appear
    // beside it on a disk that tells cases apart.
    EXPECT_FALSE(win::CreateDir(QStringLiteral("X:\\importa")));
    EXPECT_TRUE(win::RenameFile(QStringLiteral("X:\\b.DBF"), QStringLiteral("X:\\Importa\\c.dbf")));
    // A rename does not replace: "C.DBF" is already there as "c.dbf", moved in by the line above.
    EXPECT_FALSE(win::RenameFile(QStringLiteral("X:\\a.dbf"), QStringLiteral("X:\\importa\\C.DBF")));
    // DeleteFile takes files only; a folder needs RemoveDir, which in turn wants it empty.
    EXPECT_FALSE(win::DeleteFile(QStringLiteral("X:\\importa")));
    EXPECT_FALSE(win::RemoveDir(QStringLiteral("X:\\importa"))); // not empty
    EXPECT_TRUE(win::DeleteFile(QStringLiteral("X:\\IMPORTA\\c.dbf")));
    EXPECT_TRUE(win::RemoveDir(QStringLiteral("X:\\importa")));
    EXPECT_FALSE(win::DirectoryExists(QStringLiteral("X:\\Importa")));
}

// A whole-file write on a disk that fills (this process's files grow to
// 1 KiB at most) fails with why and leaves the file that was there: a file
// smaller than the writer's buffer too, whose short write shows only when it
// is flushed.
TEST_F(FilesTest, AWholeFileWriteThatFillsTheDiskLeavesTheFileThatWasThere)
{
    const QString file = path(QStringLiteral("legenda.pdf"));
    writeFile(file, "anterior");
    // Both sizes are past the limit of 1024 bytes. The 4000 bytes can wait in the buffer until the
    // flush, while 100000 bytes overflow it and fail during the write.
    for (const int size : {4000, 100000}) {
        SCOPED_TRACE(size);
        QString why;
        bool written = false;
        {
            // The limit holds only within this inner block, so the checks below and the next write
            // run without it.
            const DiskRoom room(1024);
            written = win::writeWholeFile(file, QByteArray(size, 'x'), &why);
        }
        EXPECT_FALSE(written);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(readFile(file), "anterior");
        // Hidden entries are listed too, so a partly written temporary file left in the folder
        // would show up here.
        EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("legenda.pdf")});
    }
    // With room again the write succeeds, and the name in another case replaces "legenda.pdf"
    // instead of making a second file.
    ASSERT_TRUE(win::writeWholeFile(QStringLiteral("X:\\LEGENDA.pdf"), QByteArray(4000, 'y')));
    EXPECT_EQ(readFile(file), QByteArray(4000, 'y'));
}

// Read-only is the one attribute that a file takes on and gives back. Archive is reported for a
// file whether or not it was set, and a missing name gives -1, which cannot be mistaken for a set
// of attributes.
TEST_F(FilesTest, AttributesReadOnlyOnlyHiddenIgnored)
{
    writeFile(path(QStringLiteral("f.txt")), "x");
    EXPECT_EQ(win::FileGetAttr(QStringLiteral("X:\\F.TXT")), win::faArchive);
    EXPECT_EQ(win::FileGetAttr(QStringLiteral("X:\\")), win::faDirectory);
    EXPECT_EQ(win::FileGetAttr(QStringLiteral("X:\\none")), -1);
    // Setting hidden returns 0 for success yet changes nothing: the attribute does not read back,
    // and the file is not renamed with a leading dot.
    EXPECT_EQ(win::FileSetAttr(QStringLiteral("X:\\f.txt"), win::faHidden), 0);
    EXPECT_EQ(win::FileGetAttr(QStringLiteral("X:\\f.txt")) & win::faHidden, 0);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("f.txt")))); // name unchanged
    if (::geteuid() != 0) {                                        // root writes anything
        EXPECT_EQ(win::FileSetAttr(QStringLiteral("X:\\f.txt"), win::faReadOnly), 0);
        EXPECT_EQ(win::FileGetAttr(QStringLiteral("X:\\f.txt")), win::faArchive | win::faReadOnly);
        // Setting 0 clears read-only, but the next read still gives archive, since that does not
        // depend on what was set.
        EXPECT_EQ(win::FileSetAttr(QStringLiteral("X:\\f.txt"), 0), 0);
        EXPECT_EQ(win::FileGetAttr(QStringLiteral("X:\\f.txt")), win::faArchive);
    }
    EXPECT_NE(win::FileSetAttr(QStringLiteral("X:\\none"), 0), 0);
}

// ---- The shell's copy ---------------------------------------------------------

class CopyTest : public FilesTest {
protected:
    // The three files hold 5, 10 and 3 bytes, which makes the total of 18 that the progress test
    // expects. "Vazia" has no files, so it appears in the target only if folders are copied for
    // their own sake.
    void SetUp() override
    {
        // Must come first: path() needs the root that the base class sets.
        FilesTest::SetUp();
        writeFile(path(QStringLiteral("cd/Virdantex/leiame.txt")), "12345");
        writeFile(path(QStringLiteral("cd/Virdantex/Base/mapa.shp")), "1234567890");
        writeFile(path(QStringLiteral("cd/Virdantex/Base/Censo 2007/São José.dbf")), "abc");
        QDir().mkpath(path(QStringLiteral("cd/Virdantex/Vazia")));
        QDir().mkpath(path(QStringLiteral("app")));
    }
    struct Progress {
        QString file;
        std::int64_t done, total;
    };
    // The callback stores each report in this fixture and returns true, which lets the copy go on.
    // It captures this, so it must not be kept after the test ends.
    win::CopyCallbacks recordingProgress()
    {
        win::CopyCallbacks cb;
        cb.progress = [this](const QString& f, std::int64_t done, std::int64_t total) {
            progress.push_back({f, done, total});
            return true;
        };
        return cb;
    }
    std::vector<Progress> progress;
};

// The mask "*.*" copies what is in the folder and not the folder itself, so "leiame.txt" lands
// directly in app. A report comes before each file with the bytes done so far: 0, then 3 after
// "São José.dbf", then 13 after "mapa.shp", and finally 18 with an empty name.
TEST_F(CopyTest, CopiesATreeReportingProgress)
{
    const win::CopyResult r = win::copyFiles(QStringLiteral("X:\\CD\\virdantex\\*.*"),
                                             QStringLiteral("X:\\App"), recordingProgress());
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.filesCopied, 3);
    EXPECT_EQ(readFile(path(QStringLiteral("app/leiame.txt"))), "12345");
    EXPECT_EQ(readFile(path(QStringLiteral("app/Base/mapa.shp"))), "1234567890");
    EXPECT_EQ(readFile(path(QStringLiteral("app/Base/Censo 2007/São José.dbf"))), "abc");
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("app/Vazia"))).isDir());

    ASSERT_EQ(progress.size(), 4u); // one per file, then the end
    // Starts below 0 so that the first report, with 0 bytes done, also counts as a rise.
    std::int64_t last = -1;
    for (const Progress& p : progress) {
        EXPECT_EQ(p.total, 18);
        EXPECT_GT(p.done, last);
        last = p.done;
    }
    EXPECT_EQ(progress.front().done, 0);
    EXPECT_TRUE(progress.back().file.isEmpty());
    EXPECT_EQ(progress.back().done, 18);
}

// What the target means depends on whether it exists. An existing folder receives the source under
// its name on disk, so "base" becomes "app/Base". A target that does not exist becomes the copy
// itself, so the same folder copied to "nova" puts its contents straight into it.
TEST_F(CopyTest, SingleFilesAndFolders)
{
    writeFile(path(QStringLiteral("app/padrao1.kml")), "<kml/>");
    struct Case {
        const char* source;
        const char* target;
        const char* produced;
    } cases[] = {
        {"X:\\APP\\Padrao1.kml", "X:\\app\\baseA.kml", "app/baseA.kml"},
        {"X:\\cd\\virdantex\\leiame.txt", "X:\\app", "app/leiame.txt"},
        {"X:\\cd\\virdantex\\base", "X:\\app", "app/Base/Censo 2007/São José.dbf"},
        {"X:\\cd\\virdantex\\base", "X:\\nova", "nova/Censo 2007/São José.dbf"},
    };
    for (const Case& c : cases) {
        const win::CopyResult r = win::copyFiles(QString::fromUtf8(c.source), QString::fromUtf8(c.target));
        EXPECT_TRUE(r.ok && !r.aborted) << c.source << ": " << r.error.toStdString();
        EXPECT_TRUE(QFileInfo(path(QString::fromUtf8(c.produced))).isFile()) << c.produced;
    }
}

// A mask needs a target folder that exists, unlike the single folder copied to "nova" in the test
// above. The checks after the loop look for side effects: the source keeps its text, no target
// folder was made, and app is still empty.
TEST_F(CopyTest, RefusedCopiesReportAnErrorAndWriteNothing)
{
    const char* cases[][2] = {
        {"X:\\app\\falta.kml", "X:\\app\\x.kml"},                           // no source
        {"X:\\nada\\*.*", "X:\\app"},                                       // no source folder
        {"X:\\cd\\virdantex\\*.zip", "X:\\app"},                            // nothing matches
        {"X:\\cd", "X:\\cd\\virdantex\\dentro"},                            // into itself
        {"X:\\cd\\virdantex\\leiame.txt", "X:\\CD\\VIRDANTEX\\LEIAME.TXT"}, // onto itself
        {"", "X:\\app"},
        {"X:\\cd\\virdantex\\*.*", "X:\\falta"}, // no target folder
    };
    for (const auto& c : cases) {
        const win::CopyResult r = win::copyFiles(QString::fromUtf8(c[0]), QString::fromUtf8(c[1]));
        EXPECT_FALSE(r.ok) << c[0];
        EXPECT_FALSE(r.error.isEmpty()) << c[0];
        EXPECT_EQ(r.filesCopied, 0) << c[0];
    }
    EXPECT_EQ(readFile(path(QStringLiteral("cd/Virdantex/leiame.txt"))), "12345");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("cd/Virdantex/dentro"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("falta"))));
    EXPECT_TRUE(QDir(path(QStringLiteral("app"))).isEmpty());
}

// The target folder removed while the copy runs (the user took it away, its
// disk went): the copy ends with the reason, and the folder stays gone,
// however the rest of the copy would have made its folders.
TEST_F(CopyTest, ATargetThatWentDuringTheCopyIsNotMadeAgain)
{
    win::CopyCallbacks cb;
    // Takes the place of the real file copy so that the target can be removed at a known moment.
    // It gives its outcome both as the result and as an error code, with 0 for success.
    cb.copyFile = [this](const QString& from, const QString& to, int* error) {
        const bool copied = QFile::copy(from, to);
        *error = copied ? 0 : EIO;
        // The last file; only the empty folder "Vazia" comes after it.
        if (QFileInfo(to).fileName() == QLatin1String("leiame.txt"))
            QDir(path(QStringLiteral("app"))).removeRecursively();
        // The last file still counts as copied, so the failure can only come from the next step,
        // making "Vazia".
        return copied;
    };
    const win::CopyResult r =
        win::copyFiles(QStringLiteral("X:\\cd\\Virdantex\\*.*"), QStringLiteral("X:\\app"), cb);
    EXPECT_FALSE(r.ok);
    // Naming "Vazia" shows which step failed. Making that folder together with its missing parents
    // would have succeeded and brought app back.
    EXPECT_TRUE(r.error.contains(QStringLiteral("Vazia"))) << r.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("app"))));
}

// Existing files are replaced only after confirmation: No skips the file,
// Cancel stops the copy; either way the copy counts as aborted.
TEST_F(CopyTest, ConfirmationDecidesOverExistingFiles)
{
    // Only "mapa.shp" and "leiame.txt" have a file in their way, so there are at most two
    // questions, "mapa.shp" first. With No and then Yes, the map stays "old" and "leiame.txt"
    // becomes "12345".
    struct Case {
        const char* name;
        std::vector<win::CopyConfirm> answers;
        int asked;
        bool aborted;
        QByteArray leiame, mapa;
        bool vazia; // the last entry (in name order) got copied
    } cases[] = {
        // Order of the copy: Base\Censo 2007\..., Base\mapa.shp, leiame.txt, Vazia.
        {"yes", {win::CopyConfirm::Yes, win::CopyConfirm::Yes}, 2, false, "12345", "1234567890", true},
        {"yes to all", {win::CopyConfirm::YesToAll}, 1, false, "12345", "1234567890", true},
        {"no then yes", {win::CopyConfirm::No, win::CopyConfirm::Yes}, 2, true, "12345", "old", true},
        {"cancel", {win::CopyConfirm::Cancel}, 1, true, "old", "old", false},
    };
    for (const Case& c : cases) {
        // Each row starts from a rebuilt target, since the row before has replaced files in it.
        // The old files differ in case from the sources, so they must be found without regard to
        // case.
        QDir(path(QStringLiteral("app"))).removeRecursively();
        writeFile(path(QStringLiteral("app/Base/MAPA.SHP")), "old");
        writeFile(path(QStringLiteral("app/Leiame.txt")), "old");
        QStringList asked;
        win::CopyCallbacks cb;
        cb.confirmReplace = [&](const QString& target) {
            asked << target;
            // The question is already in the list, so its index is the size less one. The index
            // stops at the last answer: an unexpected extra question gets an answer and then shows
            // up in the count, instead of throwing inside the copy.
            return c.answers.at(std::min<size_t>(asked.size() - 1, c.answers.size() - 1));
        };
        const win::CopyResult r =
            win::copyFiles(QStringLiteral("X:\\cd\\Virdantex\\*.*"), QStringLiteral("X:\\app"), cb);
        // Refusing or cancelling is not an error: ok stays true and only aborted tells that
        // something was left out.
        EXPECT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.aborted, c.aborted) << c.name;
        EXPECT_EQ(asked.size(), c.asked) << c.name;
        EXPECT_EQ(readFile(path(QStringLiteral("app/Leiame.txt"))), c.leiame) << c.name;
        EXPECT_EQ(readFile(path(QStringLiteral("app/Base/MAPA.SHP"))), c.mapa) << c.name;
        // This file comes before the first question, so it is there even after Cancel, while
        // "Vazia", the last entry, is not.
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("app/Base/Censo 2007/São José.dbf")))) << c.name;
        EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("app/Vazia"))), c.vazia) << c.name;
        // The existing files were replaced, not doubled in another case.
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("app/leiame.txt")))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("app/Base/mapa.shp")))) << c.name;
    }
}

// The first report returns true (1 < 2) and one file is copied; the second returns false (2 < 2)
// and the copy stops before the next file. The count of 2 also shows that no closing report
// follows a cancelled copy.
TEST_F(CopyTest, CancelFromTheProgressStopsTheCopy)
{
    win::CopyCallbacks cb;
    int calls = 0;
    cb.progress = [&](const QString&, std::int64_t, std::int64_t) { return ++calls < 2; };
    const win::CopyResult r =
        win::copyFiles(QStringLiteral("X:\\cd\\Virdantex\\*.*"), QStringLiteral("X:\\app"), cb);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.filesCopied, 1);
    EXPECT_EQ(calls, 2);
}

// The link points to a folder outside the source tree. Following it would make a real folder with
// "segredo.txt" in app; the copy must be a link with the same target.
TEST_F(CopyTest, LinksAreCopiedAsLinksNotFollowed)
{
    writeFile(path(QStringLiteral("fora/segredo.txt")), "s");
    std::filesystem::create_directory_symlink(path(QStringLiteral("fora")).toStdString(),
                                              path(QStringLiteral("cd/Virdantex/atalho")).toStdString());
    const win::CopyResult r =
        win::copyFiles(QStringLiteral("X:\\cd\\Virdantex\\*.*"), QStringLiteral("X:\\app"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QFileInfo link(path(QStringLiteral("app/atalho")));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), path(QStringLiteral("fora")));
}

} // namespace
