// Data-folder maintenance: the census-2007 area files between "suabarea" and
// "Subarea", and the census-2010 synopsis move, on a case-sensitive disk.
#include "app/Program.h"
#include "common/FolderMaintenance.h"
#include "common/SharedState.h"
#include "common/WorkingCopies.h"
#include "common/FolderState.h"
#include "common/SessionState.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace census {
namespace {

// Exercises the data-folder upkeep against real files in a throwaway folder. Each test lays out
// small files with touch or group2007, calls the maintenance functions directly, and then looks at
// which paths exist. AppDir ties the two together: the fixture points it at the temporary folder
// before a test body runs. Where a whole layout matters, two tree listings are compared, which
// covers names and places but not contents.
const QString kU = QStringLiteral("/Base de Informaçoes/Base  Censo 2007 - URA");
const QString kS = QStringLiteral("/Base de Informaçoes/Populaçao e Condiçao de Vida/Caracteristicas das "
                                  "pessoas e dos domicilios/Censo Demografico 2010");

// Creates the parent folders first, because QFile does not create missing ones on open. An
// existing file is overwritten.
void touch(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
}

// Every file below `root`, relative, sorted.
QStringList tree(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next().mid(root.size());
    // QDirIterator promises no order, so two listings can be compared only once sorted.
    out.sort();
    return out;
}

class Maintenance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSharedState();
        // Set after the reset, so the test's own folder is the value that stands.
        AppDir = dir.path();
    }
    void group2007(const QString& folder, const QString& area, bool withTxt = true)
    {
        for (const char* e : {".txt", ".dbf", ".shp", ".shx", ".fonte.txt"}) {
            // Compares the whole ending, so without the text ".fonte.txt" is still written: four
            // files instead of five.
            if (!withTxt && QLatin1String(e) == QLatin1String(".txt")) continue;
            touch(dir.path() + kU + folder + QStringLiteral("/Censo 2007/censo2007_") + area +
                  QStringLiteral("04") + QLatin1String(e));
        }
    }
    // GoogleTest builds a new fixture for each test, so no files carry over; the folder is removed
    // with the fixture.
    QTemporaryDir dir;
};

TEST_F(Maintenance, StartThenExitLeavesTheFilesWhereTheyWere)
{
    group2007(QStringLiteral("/suabarea"), QStringLiteral("Acre"));
    group2007(QStringLiteral("/suabarea"), QStringLiteral("Tocantins"));
    group2007(QStringLiteral("/suabarea"), QStringLiteral("Brasil")); // stopped the original start
    const QStringList before = tree(dir.path());
    FixSubareaFolder();
    // Checked apart from the listings, since tree lists files only and would not show an empty
    // folder left behind.
    EXPECT_FALSE(QDir(dir.path() + kU + QStringLiteral("/suabarea")).exists());
    EXPECT_TRUE(QFile::exists(dir.path() + kU + QStringLiteral("/Subarea/Censo 2007/censo2007_Acre04.dbf")));
    FixSubareaFolder(); // a second start finds nothing to do
    RestoreSubareaFolder();
    // The restore writes "Suabarea"; the next start finds it through the
    // path layer whatever its case.
    QStringList after = tree(dir.path());
    // Renaming after the sort is sound here because every file lies under this one folder, so the
    // shared prefix does not affect their order.
    for (QString& f : after) f.replace(QStringLiteral("/Suabarea/"), QStringLiteral("/suabarea/"));
    EXPECT_EQ(after, before);
    EXPECT_FALSE(QDir(dir.path() + kU + QStringLiteral("/Subarea")).exists());
    FixSubareaFolder();
    EXPECT_TRUE(
        QFile::exists(dir.path() + kU + QStringLiteral("/Subarea/Censo 2007/censo2007_Brasil04.shp")));
}

TEST_F(Maintenance, ExitLeavesAnAreaWithoutItsTextAlone)
{
    group2007(QStringLiteral("/Subarea"), QStringLiteral("Bahia"), false);
    group2007(QStringLiteral("/Subarea"), QStringLiteral("Goias"));
    RestoreSubareaFolder();
    EXPECT_TRUE(QFile::exists(dir.path() + kU + QStringLiteral("/Subarea/Censo 2007/censo2007_Bahia04.dbf")));
    EXPECT_TRUE(
        QFile::exists(dir.path() + kU + QStringLiteral("/Suabarea/Censo 2007/censo2007_Goias04.dbf")));
}

TEST_F(Maintenance, SynopsisMovesOnceAndNeverDeletesADifferentFile)
{
    const QString oldDir = dir.path() + kS + QStringLiteral("/Sinopse - Resultados Preliminares Universo");
    const QString newDir = dir.path() + kS + QStringLiteral("/Sinopse");
    touch(oldDir + QStringLiteral("/SINOPSE_Acre06.txt"), "a");
    touch(oldDir + QStringLiteral("/SINOPSE_Acre06.dbf"), "a");
    touch(oldDir + QStringLiteral("/SINOPSE_Bahia06.txt"), "same");
    // "old" and "new" have the same length, so comparing sizes alone would wrongly take these two
    // files for identical.
    touch(oldDir + QStringLiteral("/SINOPSE_Bahia06.dbf"), "old");
    touch(newDir + QStringLiteral("/SINOPSE_Bahia06.txt"), "same");
    touch(newDir + QStringLiteral("/SINOPSE_Bahia06.dbf"), "new");
    MigrateSynopsis2010();
    EXPECT_TRUE(QFile::exists(newDir + QStringLiteral("/SINOPSE_Acre06.dbf")));
    EXPECT_FALSE(QFile::exists(oldDir + QStringLiteral("/SINOPSE_Bahia06.txt"))); // identical copy
    EXPECT_TRUE(QFile::exists(oldDir + QStringLiteral("/SINOPSE_Bahia06.dbf")));  // differs: kept
    // Taken after the first move, so the second call must leave every path as it is, including the
    // kept Bahia file.
    const QStringList once = tree(dir.path());
    MigrateSynopsis2010();
    EXPECT_EQ(tree(dir.path()), once);
}

TEST_F(Maintenance, OnlyTheProgramsOwnCopiesAreDeleted)
{
    ForgetWorkingCopies();
    const QString shipped = dir.path() + QStringLiteral("/ini_municipio.shp");
    const QString made = dir.path() + QStringLiteral("/perfil_Acre.shp");
    touch(shipped);
    touch(made);
    // Registered with a backslash and in capitals, while the file on disk is "/perfil_Acre.shp";
    // the deletion below must still match them.
    RememberWorkingCopy(dir.path() + QStringLiteral("\\PERFIL_ACRE.SHP"));
    // The file exists at this point, so the refusal comes from its not being remembered, not from
    // its absence.
    EXPECT_FALSE(DeleteWorkingCopy(shipped));
    EXPECT_TRUE(DeleteWorkingCopy(made));
    EXPECT_TRUE(QFile::exists(shipped));
    EXPECT_FALSE(QFile::exists(made));
}

} // namespace
} // namespace census
