// The area folders of the globe viewer: each names the run that made it,
// and a start removes only those of runs that are no longer running, of
// this user, that are plain folders with a plain mark.
#include "common/AreaKmlFolders.h"
#include "common/WorkingCopies.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>

namespace census {
namespace {

const CopyOwner kEnded{4101, 5000};
const CopyOwner kRunning{4202, 6000};

bool onlyRunning(const CopyOwner& o) { return o == kRunning; }

// ---- The mark ----------------------------------------------------------------------------------

TEST(AreaKmlOwnerMark, ReadsBackTheRunItNames)
{
    EXPECT_EQ(FormatAreaKmlOwner(kEnded), QByteArray("4101\t5000\n"));
    EXPECT_EQ(ParseAreaKmlOwner(FormatAreaKmlOwner(kEnded)), kEnded);
    EXPECT_EQ(ParseAreaKmlOwner(FormatAreaKmlOwner(ThisRun())), ThisRun());
}

TEST(AreaKmlOwnerMark, AnyOtherTextNamesNoRun)
{
    const QByteArray refused[] = {
        "",
        "4101\t5000",            // cut short
        "4101 5000\n",           // not its separator
        "4101\t5000\tx\n",       // a field too many
        "-4101\t5000\n",         // no process
        "0\t5000\n",             // no process
        "4101\t0\n",             // a start that tells nothing
        "abc\t5000\n",           // not a number
        "4101\t5000\n4102\t1\n", // two runs
        QByteArray(kAreaKmlOwnerMaxBytes, '1') + "\t1\n",
    };
    for (const QByteArray& text : refused) EXPECT_FALSE(ParseAreaKmlOwner(text)) << text.toStdString();
}

// ---- Which folders a start removes -----------------------------------------------------------------

struct LeftCase {
    const char* label;
    LeftAreaKmlFolder entry;
    bool removed;
};

void PrintTo(const LeftCase& c, std::ostream* os) { *os << c.label; }

LeftAreaKmlFolder entryOf(const char* name, const QByteArray& mark)
{
    return {QString::fromLatin1(name), true, true, true, mark};
}

LeftAreaKmlFolder changed(LeftAreaKmlFolder e, bool LeftAreaKmlFolder::*member)
{
    e.*member = false;
    return e;
}

const QByteArray kEndedMark = FormatAreaKmlOwner(kEnded);

const LeftCase kLeftCases[] = {
    {"OfAnEndedRun", entryOf("virdantex-area-a1b2c3", kEndedMark), true},
    {"OfARunningRun", entryOf("virdantex-area-a1b2c3", FormatAreaKmlOwner(kRunning)), false},
    {"WithoutMark", entryOf("virdantex-area-a1b2c3", QByteArray()), false},
    {"WithADamagedMark", entryOf("virdantex-area-a1b2c3", "4101\n"), false},
    {"OfAnotherName", entryOf("virdantex-areas", kEndedMark), false},
    {"ALink", changed(entryOf("virdantex-area-a1b2c3", kEndedMark), &LeftAreaKmlFolder::plainFolder), false},
    {"OfAnotherUser", changed(entryOf("virdantex-area-a1b2c3", kEndedMark), &LeftAreaKmlFolder::ownUser),
     false},
    {"WhoseMarkIsALink",
     changed(entryOf("virdantex-area-a1b2c3", kEndedMark), &LeftAreaKmlFolder::markIsPlainFile), false},
};

class LeftFolder : public ::testing::TestWithParam<LeftCase> {};

TEST_P(LeftFolder, GoesOnlyWhenItsRunEndedAndItIsThisUsersPlainFolder)
{
    EXPECT_EQ(LeftByEndedRun(GetParam().entry, onlyRunning), GetParam().removed);
}

INSTANTIATE_TEST_SUITE_P(Entries, LeftFolder, ::testing::ValuesIn(kLeftCases),
                         [](const ::testing::TestParamInfo<LeftCase>& i) {
                             return std::string(i.param.label);
                         });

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
            QFile f(root + QLatin1Char('/') + QLatin1String(kAreaKmlOwnerName));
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
    QFile mark(ourRoot + QLatin1Char('/') + QLatin1String(kAreaKmlOwnerName));
    ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
    EXPECT_EQ(ParseAreaKmlOwner(mark.readAll()), ThisRun());

    const QString ended =
        leftFolder(QStringLiteral("virdantex-area-ended1"), FormatAreaKmlOwner(runThatEnded()));
    const QString unmarked = leftFolder(QStringLiteral("virdantex-area-nomark"), QByteArray());
    // A link of the folders' name to a folder an ended run would have left.
    const QString target = leftFolder(QStringLiteral("elsewhere"), FormatAreaKmlOwner(runThatEnded()));
    const QString link = temp.path() + QStringLiteral("/virdantex-area-link01");
    ASSERT_TRUE(QFile::link(target, link));

    EXPECT_EQ(RemoveAreaKmlFoldersOfEndedRuns(temp.path()), QStringList{ended});
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(QFileInfo::exists(ours));
    EXPECT_TRUE(QFileInfo::exists(unmarked + QStringLiteral("/4314902/4314902_pontos_2007.kml")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/4314902/4314902_pontos_2007.kml")));
}

} // namespace
} // namespace census
