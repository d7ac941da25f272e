// The folders runs make for themselves: each names the run that made it,
// and a start removes only those of runs that no longer run, of this user,
// that are plain folders with a plain mark. The run's own folder records
// the viewers it started; a start after a run that died closes them, each
// only while it is still the process recorded.
#include "boots.h"
#include "common/RunFolders.h"
#include "common/WorkingCopies.h"

#include <win/process_identity.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <ostream>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace census {
namespace {

const CopyOwner kEndedRun{4101, 5000};
const CopyOwner kRunningRun{4202, 6000};
using test::kEarlierBoot;
using test::kSomeBoot;

bool onlyTheRunningRun(const CopyOwner& o) { return o == kRunningRun; }

// ---- The mark ----------------------------------------------------------------------------------

TEST(RunMark, ReadsBackTheRunItNames)
{
    const CopyOwner inABoot{4101, 5000, kSomeBoot};
    EXPECT_EQ(FormatRunMark(inABoot), "4101\t5000\t" + kSomeBoot + '\n');
    EXPECT_EQ(ParseRunMark(FormatRunMark(inABoot)), inABoot);
    EXPECT_EQ(ParseRunMark(FormatRunMark(ThisRun())), ThisRun());
    // A mark of the form before boots were kept.
    EXPECT_EQ(FormatRunMark(kEndedRun), QByteArray("4101\t5000\n"));
    EXPECT_EQ(ParseRunMark("4101\t5000\n"), kEndedRun);
}

TEST(RunMark, AnyOtherTextNamesNoRun)
{
    const QByteArray refused[] = {
        "",
        "4101\t5000",                                                  // cut short
        "4101 5000\n",                                                 // not its separator
        "4101\t5000\tx\n",                                             // no boot
        "4101\t5000\t" + kSomeBoot + "\tx\n",                          // a field too many
        "4101\t5000\t" + kSomeBoot.toUpper().replace('-', 'g') + "\n", // no boot
        "-4101\t5000\n",                                               // no process
        "0\t5000\n",                                                   // no process
        "4101\t0\n",                                                   // a start that tells nothing
        "abc\t5000\n",                                                 // not a number
        "4101\t5000\n4102\t1\n",                                       // two runs
        QByteArray(kRunMarkMaxBytes, '1') + "\t1\n",
    };
    for (const QByteArray& text : refused) EXPECT_FALSE(ParseRunMark(text)) << text.toStdString();
}

TEST(ViewerRecord, NamesEachViewerOfItsWholeLines)
{
    EXPECT_EQ(ParseViewerRecord("4101\t5000\n4102\t5001\n"),
              (std::vector<CopyOwner>{{4101, 5000}, {4102, 5001}}));
    // Damaged lines are skipped, the others kept.
    EXPECT_EQ(ParseViewerRecord("4101\t5000\nabc\t1\n\n0\t7\n4103\t0\n4104\t5002"),
              (std::vector<CopyOwner>{{4101, 5000}, {4104, 5002}}));
    EXPECT_TRUE(ParseViewerRecord(QByteArray(kViewerRecordMaxBytes + 1, '\n')).empty());
}

// ---- Which folders a start removes -----------------------------------------------------------------

struct LeftCase {
    const char* label;
    LeftRunFolder entry;
    bool removed;
};

void PrintTo(const LeftCase& c, std::ostream* os) { *os << c.label; }

LeftRunFolder runFolderEntry(const char* name, const QByteArray& mark)
{
    return {QString::fromLatin1(name), true, true, true, mark};
}

LeftRunFolder without(LeftRunFolder e, bool LeftRunFolder::*member)
{
    e.*member = false;
    return e;
}

const QByteArray kEndedRunMark = FormatRunMark(kEndedRun);

const LeftCase kLeftCases[] = {
    {"OfAnEndedRun", runFolderEntry("virdantex-area-a1b2c3", kEndedRunMark), true},
    {"OfARunningRun", runFolderEntry("virdantex-area-a1b2c3", FormatRunMark(kRunningRun)), false},
    {"WithoutMark", runFolderEntry("virdantex-area-a1b2c3", QByteArray()), false},
    {"WithADamagedMark", runFolderEntry("virdantex-area-a1b2c3", "4101\n"), false},
    {"OfAnotherName", runFolderEntry("virdantex-areas", kEndedRunMark), false},
    {"ALink", without(runFolderEntry("virdantex-area-a1b2c3", kEndedRunMark), &LeftRunFolder::plainFolder),
     false},
    {"OfAnotherUser",
     without(runFolderEntry("virdantex-area-a1b2c3", kEndedRunMark), &LeftRunFolder::ownUser), false},
    {"WhoseMarkIsALink",
     without(runFolderEntry("virdantex-area-a1b2c3", kEndedRunMark), &LeftRunFolder::markIsPlainFile), false},
};

class LeftFolder : public ::testing::TestWithParam<LeftCase> {};

TEST_P(LeftFolder, GoesOnlyWhenItsRunEndedAndItIsThisUsersPlainFolder)
{
    EXPECT_EQ(LeftByEndedRun(GetParam().entry, QStringLiteral("virdantex-area-*"), onlyTheRunningRun),
              GetParam().removed);
}

INSTANTIATE_TEST_SUITE_P(Entries, LeftFolder, ::testing::ValuesIn(kLeftCases),
                         [](const ::testing::TestParamInfo<LeftCase>& i) {
                             return std::string(i.param.label);
                         });

// ---- On disk -----------------------------------------------------------------------------------

// A run that has ended: this process's id started at another time.
CopyOwner endedRunOfThisId() { return {ThisRun().pid, ThisRun().started + 1}; }

// A process of ours that runs until it is ended, standing for a viewer.
class StandInViewer {
public:
    StandInViewer()
    {
        char sleep[] = "sleep", seconds[] = "600";
        char* argv[] = {sleep, seconds, nullptr};
        if (posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0) pid_ = 0;
    }
    ~StandInViewer()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    StandInViewer(const StandInViewer&) = delete;
    StandInViewer& operator=(const StandInViewer&) = delete;
    CopyOwner mark() const { return StartedViewer(pid_); }
    // Still running (an ended child is reaped here).
    bool running() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = 0;
};

class RunFolderDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        RemoveRunFolder();
    }
    void TearDown() override
    {
        RemoveRunFolder();
        if (savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
    }
    // A run folder as a run leaves it: its mark and its record of viewers.
    QString leftRunFolder(const QString& name, const QByteArray& mark, const std::vector<CopyOwner>& viewers)
    {
        const QString folder = temp.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/virdantex-map-abc123")));
        QFile m(folder + QLatin1Char('/') + QLatin1String(kRunMarkName));
        EXPECT_TRUE(m.open(QIODevice::WriteOnly));
        m.write(mark);
        QFile record(folder + QLatin1Char('/') + QLatin1String(kViewerRecordName));
        EXPECT_TRUE(record.open(QIODevice::WriteOnly));
        for (const CopyOwner& v : viewers) record.write(FormatRunMark(v));
        return folder;
    }

    QTemporaryDir temp;
    QByteArray savedTemp;
};

TEST_F(RunFolderDisk, ThisRunsFolderIsMarkedRecordsItsViewersAndGoesAtItsEnd)
{
    const QString folder = RunFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QLatin1String(kRunFolderPrefix)));
    EXPECT_EQ(QFileInfo(folder).path(), temp.path());
    EXPECT_EQ(RunFolder(), folder);
    QFile mark(folder + QLatin1Char('/') + QLatin1String(kRunMarkName));
    ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
    EXPECT_EQ(ParseRunMark(mark.readAll()), ThisRun());

    StandInViewer viewer;
    ASSERT_TRUE(viewer.running());
    RecordStartedViewer(viewer.mark().pid);
    QFile record(folder + QLatin1Char('/') + QLatin1String(kViewerRecordName));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(ParseViewerRecord(record.readAll()), std::vector<CopyOwner>{viewer.mark()});

    // This run is alive: a start beside it leaves its folder and viewer.
    EXPECT_EQ(CleanUpAfterEndedRuns(temp.path()).viewersClosed, 0);
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_TRUE(viewer.running());

    RemoveRunFolder();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(RunFolderDisk, AStartClosesTheRecordedViewersOfARunThatDiedAndNoOtherProcess)
{
    StandInViewer left, reused, afterARestart, ofALiveRun;
    ASSERT_TRUE(left.running() && reused.running() && afterARestart.running() && ofALiveRun.running());
    // The dead run's record: its viewer, an id that another process took
    // since (its start time differs), and an id and start time recorded
    // before the machine started again.
    const CopyOwner reusedId{reused.mark().pid, reused.mark().started + 1, reused.mark().boot};
    const CopyOwner ofAnEarlierBoot{afterARestart.mark().pid, afterARestart.mark().started, kEarlierBoot};
    const QString dead =
        leftRunFolder(QStringLiteral("virdantex-execucao-morto1"), FormatRunMark(endedRunOfThisId()),
                      {left.mark(), reusedId, ofAnEarlierBoot});
    const QString live = leftRunFolder(QStringLiteral("virdantex-execucao-vivo01"), FormatRunMark(ThisRun()),
                                       {ofALiveRun.mark()});
    const QString areaOfTheDead =
        leftRunFolder(QStringLiteral("virdantex-area-morto1"), FormatRunMark(endedRunOfThisId()), {});

    const EndedRunsCleanUp done = CleanUpAfterEndedRuns(temp.path());
    EXPECT_EQ(done.viewersClosed, 1);
    EXPECT_EQ(done.foldersRemoved, (QStringList{dead, areaOfTheDead}));
    for (int i = 0; i < 100 && left.running(); ++i) QThread::msleep(20);
    EXPECT_FALSE(left.running()) << "the viewer of the run that died still runs";
    EXPECT_TRUE(reused.running()) << "a process that took a recorded id was ended";
    EXPECT_TRUE(afterARestart.running()) << "a process recorded before a restart was ended";
    EXPECT_TRUE(ofALiveRun.running()) << "the viewer of a running run was ended";
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(live));
}

} // namespace
} // namespace census
