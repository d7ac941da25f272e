/*
 * Checks path handling on two levels: lookups against a real temporary folder tree, and splitting
 * or joining of names as plain strings. The fixture builds the tree, maps drive D to it, and
 * clears the drive table before and after each of its tests, because that table outlives a single
 * test. Lookups are given Windows-style paths in the wrong case and must return the spelling found
 * on disk. The name helpers touch neither disk nor drives, so they are tested without the fixture.
 */
#include "win/path.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace win;

namespace {

class PathLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        QDir(root).mkpath(QString::fromUtf8("base de informaçoes/censo 2007/subarea"));
        touch(QString::fromUtf8("base de informaçoes/censo 2007/subarea/ini_municipio.dbf"));
        touch("Ajuda.HLP");
        // Drops any mapping left by earlier tests, so that DriveLetters can expect exactly "D" as
        // the configured drives.
        clearDriveRoots();
        // Registered in lower case on purpose: the tests read it back through both d: and D:.
        setDriveRoot(u'd', root);
    }
    void TearDown() override { clearDriveRoots(); }
    void touch(const QString& rel)
    {
        QFile f(root + "/" + rel);
        // A failed assertion leaves this helper but not SetUp. On success the file stays empty and
        // is closed when f goes out of scope.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir tmp;
    QString root;
};

TEST_F(PathLayer, FindsComponentsWithoutRegardToCase)
{
    struct Case {
        const char* given; // relative to the temporary root unless it has a drive
        const char* found; // relative to the temporary root
    } cases[] = {
        {"Base de Informaçoes\\Censo 2007\\SubArea", "base de informaçoes/censo 2007/subarea"},
        {"BASE DE INFORMAÇOES/CENSO 2007/SUBAREA/INI_MUNICIPIO.DBF",
         "base de informaçoes/censo 2007/subarea/ini_municipio.dbf"},
        {"D:\\base de informaçoes\\censo 2007\\subarea\\", "base de informaçoes/censo 2007/subarea/"},
        {"d:\\AJUDA.hlp", "Ajuda.HLP"},
        // Missing parts keep the case given, below the part that exists.
        {"D:\\Base de Informaçoes\\Novo\\Arquivo.KML", "base de informaçoes/Novo/Arquivo.KML"},
        {"D:\\\\Base de Informaçoes\\\\\\censo 2007", "base de informaçoes/censo 2007"},
    };
    for (const auto& c : cases) {
        QString given = QString::fromUtf8(c.given);
        // Paths without a drive are put under the root, whose spelling is already right, so the
        // part after it is what the lookup has to correct.
        if (!given.startsWith("D:", Qt::CaseInsensitive)) given = root + "/" + given;
        EXPECT_EQ(resolvePath(given), root + "/" + QString::fromUtf8(c.found)) << c.given;
    }
}

TEST_F(PathLayer, RelativePathsResolveAgainstTheCurrentFolder)
{
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    // The answer stays relative: the current folder is used for the search but is not put in front
    // of the result.
    EXPECT_EQ(resolvePath(QString::fromUtf8("BASE DE INFORMAÇOES\\Censo 2007")),
              QString::fromUtf8("base de informaçoes/censo 2007"));
    EXPECT_TRUE(FileExists("ajuda.hlp"));
    // The current folder belongs to the whole process. The checks above use EXPECT so that a
    // failure still reaches this line.
    QDir::setCurrent(old);
}

TEST_F(PathLayer, ExistenceChecksTellFilesFromFolders)
{
    EXPECT_TRUE(FileExists("D:\\AJUDA.HLP"));
    EXPECT_FALSE(DirectoryExists("D:\\AJUDA.HLP"));
    EXPECT_TRUE(DirectoryExists(QString::fromUtf8("d:\\Base de Informaçoes")));
    EXPECT_FALSE(FileExists("D:\\nada.txt"));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(PathLayer, DriveLetters)
{
    EXPECT_EQ(driveRoot(u'D'), root);
    EXPECT_EQ(configuredDrives(), "D");
    // Neither x nor y exists in the tree, so mapping the drive and turning the slashes needs
    // nothing on disk.
    EXPECT_EQ(toNativeSeparators("d:\\x\\y"), root + "/x/y");
    // A letter without a root maps to the file-system root.
    EXPECT_EQ(toNativeSeparators("Q:\\tmp"), "/tmp");
    // A run of separators of either kind shrinks to one slash.
    EXPECT_EQ(toNativeSeparators("a\\\\b//c"), "a/b/c");
}

TEST(PathNames, ExtractFamily)
{
    // A dot counts as the start of an extension just in the last part: "C:\dados.v2\base" has
    // none, and "c.tar.gz" has ".gz", so its changed name is "c.tar.kml". The folder of "C:\x.dbf"
    // keeps its backslash, since "C:" alone would mean something else.
    struct Case {
        const char* path;
        const char* dir;
        const char* filePath;
        const char* name;
        const char* ext;
        const char* changed; // ChangeFileExt(path, ".kml")
    } cases[] = {
        {"C:\\dados\\ini_municipio.dbf", "C:\\dados", "C:\\dados\\", "ini_municipio.dbf", ".dbf",
         "C:\\dados\\ini_municipio.kml"},
        {"C:\\dados.v2\\base", "C:\\dados.v2", "C:\\dados.v2\\", "base", "", "C:\\dados.v2\\base.kml"},
        {"/tmp/a.b/c.tar.gz", "/tmp/a.b", "/tmp/a.b/", "c.tar.gz", ".gz", "/tmp/a.b/c.tar.kml"},
        {"C:\\x.dbf", "C:\\", "C:\\", "x.dbf", ".dbf", "C:\\x.kml"},
        {"nome", "", "", "nome", "", "nome.kml"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.filePath) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".kml"), c.changed) << c.path;
    }
    EXPECT_EQ(IncludeTrailingBackslash("C:\\dados"), "C:\\dados\\");
    EXPECT_EQ(IncludeTrailingBackslash("C:\\dados\\"), "C:\\dados\\");
    // The separator follows the style of the folder given, and an empty folder adds none.
    EXPECT_EQ(joinPath("C:\\dados", "x.dbf"), "C:\\dados\\x.dbf");
    EXPECT_EQ(joinPath("/tmp/dados", "x.dbf"), "/tmp/dados/x.dbf");
    EXPECT_EQ(joinPath("", "x.dbf"), "x.dbf");
    // A long path keeps every character.
    const QString longDir = QString("C:\\") + QString(200, u'a');
    // Six is one separator plus the five characters of "b.txt": 203 becomes 209.
    EXPECT_EQ(joinPath(longDir, "b.txt").size(), longDir.size() + 6);
}

} // namespace
