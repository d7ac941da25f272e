// The area folders of the globe viewer: each names the run that made it,
// and a start removes only those of runs that are no longer running, of
// this user, that are plain folders with a plain mark.
#include "common/AreaKmlFolders.h"
#include "common/RunFolders.h"
#include "common/WorkingCopies.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace census {
namespace {

// ---- On disk -----------------------------------------------------------------------------------

// A run that has ended: this process's id started at another time.
CopyOwner runThatEnded() { return {ThisRun().pid, ThisRun().started + 1}; }

class AreaKmlFolderDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
    }
    void TearDown() override
    {
        RemoveAreaKmlFolders();
        if (savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
    }
    // A folder as a run leaves it: the area file, and the mark when given.
    QString leftFolder(const QString& name, const QByteArray& mark)
    {
        const QString root = temp.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/4314902")));
        QFile kml(root + QStringLiteral("/4314902/4314902_pontos_2007.kml"));
        EXPECT_TRUE(kml.open(QIODevice::WriteOnly));
        if (!mark.isNull()) {
            QFile f(root + QLatin1Char('/') + QLatin1String(kRunMarkName));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(mark);
        }
        return root;
    }

    QTemporaryDir temp;
    QByteArray savedTemp;
};

TEST_F(AreaKmlFolderDisk, AStartRemovesTheFoldersOfEndedRunsAndNotThoseOfThisRun)
{
    const QString ours = NewAreaKmlFolder(QStringLiteral("4314902"));
    ASSERT_FALSE(ours.isEmpty());
    const QString ourRoot = QFileInfo(ours).path();
    ASSERT_TRUE(QFileInfo(ourRoot).fileName().startsWith(QLatin1String(kAreaKmlFolderPrefix)));
    QFile mark(ourRoot + QLatin1Char('/') + QLatin1String(kRunMarkName));
    ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
    EXPECT_EQ(ParseRunMark(mark.readAll()), ThisRun());

    const QString ended = leftFolder(QStringLiteral("virdantex-area-ended1"), FormatRunMark(runThatEnded()));
    const QString unmarked = leftFolder(QStringLiteral("virdantex-area-nomark"), QByteArray());
    // A link of the folders' name to a folder an ended run would have left.
    const QString target = leftFolder(QStringLiteral("elsewhere"), FormatRunMark(runThatEnded()));
    const QString link = temp.path() + QStringLiteral("/virdantex-area-link01");
    ASSERT_TRUE(QFile::link(target, link));

    EXPECT_EQ(RemoveFoldersOfEndedRuns(temp.path(), QLatin1String(kAreaKmlFolderPattern)),
              QStringList{ended});
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(QFileInfo::exists(ours));
    EXPECT_TRUE(QFileInfo::exists(unmarked + QStringLiteral("/4314902/4314902_pontos_2007.kml")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/4314902/4314902_pontos_2007.kml")));
}

} // namespace
} // namespace census
