// Drive finders, waits, the whole-tree file search and the year codes.
#include "app/Program.h"
#include "common/LevelCaptions.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "common/Waits.h"

#include "fixture.h"

#include <vcl/dialogs.h>
#include <vcl/stdctrls.h>
#include <win/clock.h>
#include <win/drives.h>
#include <win/files.h>
#include <win/path.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace census {
namespace {

// Checks the small services on real temporary folders and files: finding drives, waiting,
// searching a folder tree and reading the list of year codes. Drives, the message hook, the
// current folder and the shared folders belong to the whole process, so each test sets what it
// needs, and the first three put back what they changed.
TEST(Drives, FirstDriveOfEachKind)
{
    QTemporaryDir a, c, d, e;
    win::clearDrives();
    EXPECT_TRUE(FindCdromDrive().isNull());
    EXPECT_TRUE(FindRemovableDrive().isNull());
    // E is added before A, yet A is found: the first drive goes by letter and not by the order of
    // adding.
    win::addDrive(QLatin1Char('E'), e.path(), win::DRIVE_REMOVABLE);
    win::addDrive(QLatin1Char('A'), a.path(), win::DRIVE_REMOVABLE);
    win::addDrive(QLatin1Char('C'), c.path(), win::DRIVE_FIXED);
    win::addDrive(QLatin1Char('D'), d.path(), win::DRIVE_CDROM);
    EXPECT_EQ(FindRemovableDrive(), QLatin1Char('A'));
    EXPECT_EQ(FindCdromDrive(), QLatin1Char('D'));
    win::clearDrives();
}

TEST(Waits, DelayDispatchesMessagesAtLeastOnce)
{
    int pumped = 0;
    win::setProcessMessagesHook([&] { ++pumped; });
    Delay(0);
    EXPECT_GE(pumped, 1);
    const auto start = win::tickCount();
    Delay(20);
    EXPECT_GE(win::tickCount() - start, 20u);
    // The hook refers to the local counter, so it must be removed before the test returns.
    win::setProcessMessagesHook({});
}

TEST(FileSearch, ReportsTheLastMatchAndComesBackToItsFolder)
{
    QTemporaryDir dir;
    for (const char* f : {"a/alvo.pdf", "a/b/alvo.pdf", "c/outro.pdf", "c/d/e/alvo.pdf"}) {
        // Opening a file for writing does not create its folders, so they are made first.
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(f);
        QDir().mkpath(QFileInfo(path).path());
        QFile(path).open(QIODevice::WriteOnly);
    }
    const QString previous = QDir::currentPath();
    win::ChDir(dir.path());
    vcl::TEdit folder(nullptr), result(nullptr);
    // The name is given in capitals while the files are in small letters, so a match must ignore
    // case.
    EXPECT_TRUE(FindFileOnDisk(QStringLiteral("ALVO.PDF"), &folder, &result));
    // Every match is reported in turn, so the last one visited remains.
    EXPECT_TRUE(result.Text().endsWith(QStringLiteral("alvo.pdf")));
    EXPECT_TRUE(QFile::exists(result.Text().replace(QLatin1Char('\\'), QLatin1Char('/'))));
    EXPECT_EQ(win::GetCurrentDir(), win::resolvePath(dir.path()));
    // A fresh box, because result still holds the earlier match and could not show that a failed
    // search writes nothing.
    vcl::TEdit none(nullptr);
    EXPECT_FALSE(FindFileOnDisk(QStringLiteral("nada.txt"), &folder, &none));
    EXPECT_TRUE(none.Text().isEmpty());
    QDir::setCurrent(previous);
}

TEST(YearCodes, DataFolderFirstThenTheApplicationFolder)
{
    QTemporaryDir app, data;
    ResetSharedState();
    AppDir = app.path();
    DataDir = data.path();
    auto* prompts = vcl::useScriptedPrompts();
    vcl::TStrings codes;
    EXPECT_FALSE(ReadYearCodes(codes));
    EXPECT_EQ(prompts->LastText(), QStringLiteral("Não contêm arquivo de códigos de ano"));
    test::writeLines(
        app.path() + QStringLiteral("/codigo_ano.txt"),
        {QStringLiteral("07 Contagem"), QStringLiteral("10 Censo Demográfico 2010 - Universo completo")});
    ASSERT_TRUE(ReadYearCodes(codes));
    // Lines are cut to 30 characters: "10 Censo Demográfico 2010 - Un" is exactly that long, and
    // the shorter first line stays whole.
    EXPECT_EQ(codes.toStringList(),
              (QStringList{QStringLiteral("07 Contagem"), QStringLiteral("10 Censo Demográfico 2010 - Un")}));
    // Both folders now have the file. The one in DataDir wins, and its single line replaces the
    // two codes already in the list.
    test::writeLines(data.path() + QStringLiteral("/codigo_ano.txt"), {QStringLiteral("00")});
    ASSERT_TRUE(ReadYearCodes(codes));
    EXPECT_EQ(codes.toStringList(), QStringList{QStringLiteral("00")});
}

} // namespace
} // namespace census
