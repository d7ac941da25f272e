// The on-disk record of the working copies: the copies a run that died left
// are removed by the next start, those of a running instance stay, a file
// not on the record is never touched, and a damaged or hostile record is
// refused without harm.
#include "boots.h"
#include "common/WorkingCopies.h"
#include "common/WorkingCopyRecord.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace census {
namespace {

// These three owners are an id and a start time without a boot. The rule tests below hand them to
// functions that take the liveness check as an argument, so the ids need not belong to real
// processes.
const CopyOwner kDead{101, 5000};
const CopyOwner kLive{202, 6000};
const CopyOwner kSelf{303, 7000};
using test::kEarlierBoot;
using test::kSomeBoot;

// Takes the place of the real liveness check in the rule tests: of the three owners above, kDead
// alone counts as ended.
bool onlyLiveRuns(const CopyOwner& o) { return o == kLive || o == kSelf; }

// ---- The record's lines --------------------------------------------------------------------

struct RecordableNameCase {
    // Becomes part of the GoogleTest test name, so it must be unique within the suite and hold
    // just letters, digits or underscores.
    const char* label;
    const char* name;
    bool recordable;
};

// GoogleTest calls this overload to show the parameter in its output; without it the struct would
// appear as raw bytes.
void PrintTo(const RecordableNameCase& c, std::ostream* os) { *os << c.name; }

class RecordableName : public ::testing::TestWithParam<RecordableNameCase> {};

TEST_P(RecordableName, OnlyPlainCopyNamesInsideTheFolder)
{
    EXPECT_EQ(IsRecordableCopyName(QString::fromUtf8(GetParam().name)), GetParam().recordable);
}

// The refused names cover both kinds of path separator, a drive colon, a leading dot and a foreign
// extension. The tab in "a\tb.kml" matters because tabs separate the fields of a record line:
// written as it is, the name would read back as two fields. Upper-case extensions are accepted, as
// "SINOPSE_Acre06A.KML" shows.
INSTANTIATE_TEST_SUITE_P(
    Names, RecordableName,
    ::testing::Values(RecordableNameCase{"LayerKml", "SINOPSE_Acre06.kml", true},
                      RecordableNameCase{"PaintedKmlUpperCase", "SINOPSE_Acre06A.KML", true},
                      RecordableNameCase{"Shapefile", "setor_Acre.shp", true},
                      RecordableNameCase{"Index", "setor_Acre.shx", true},
                      RecordableNameCase{"Table", "setor_Acre.dbf", true},
                      RecordableNameCase{"Accented", "Municípios.kml", true},
                      RecordableNameCase{"ParentFolder", "../outside.kml", false},
                      RecordableNameCase{"AbsolutePath", "/etc/passwd.kml", false},
                      RecordableNameCase{"BackslashPath", "..\\outside.kml", false},
                      RecordableNameCase{"DriveLetter", "C:outside.kml", false},
                      RecordableNameCase{"Hidden", ".bashrc.kml", false},
                      RecordableNameCase{"DotDot", "..", false},
                      RecordableNameCase{"OtherKind", "notes.txt", false},
                      RecordableNameCase{"BareExtension", ".kml", false},
                      RecordableNameCase{"ControlCharacter", "a\tb.kml", false},
                      RecordableNameCase{"Empty", "", false}),
    [](const ::testing::TestParamInfo<RecordableNameCase>& i) { return std::string(i.param.label); });

TEST(CopyRecordText, ReadsBackWhatItWrote)
{
    // One line has no boot and the other has one, so both line forms go through the round trip,
    // along with a name that needs UTF-8.
    const std::vector<CopyRecordLine> lines{{kDead, QStringLiteral("SINOPSE_Acre06.kml")},
                                            {{202, 6000, kSomeBoot}, QStringLiteral("Municípios.dbf")}};
    const ParsedCopyRecord parsed = ParseCopyRecord(FormatCopyRecord(lines));
    EXPECT_EQ(parsed.lines, lines);
    EXPECT_EQ(parsed.refused, 0);
    // Pins the exact bytes: id, start time, boot and name parted by tabs, with a newline at the
    // end. Other runs read the same record, so a change of layout breaks more than the round trip
    // above.
    EXPECT_EQ(FormatCopyRecord({lines[1]}), "202\t6000\t" + kSomeBoot + "\tMunicípios.dbf\n");
}

// The owner of each line with the machine's boot; a record written before
// boots were kept reads as it was.
TEST(CopyRecordText, ALineNamesItsOwnersBootOrNoneInTheEarlierForm)
{
    // Three fields are id, start time and name; with four, the boot stands before the name. The
    // shorter line must come back with an empty boot and not count as refused.
    const ParsedCopyRecord parsed = ParseCopyRecord("101\t5000\ta.kml\n"
                                                    "202\t6000\t" +
                                                    kSomeBoot + "\tb.kml\n");
    EXPECT_EQ(parsed.lines, (std::vector<CopyRecordLine>{{{101, 5000, {}}, QStringLiteral("a.kml")},
                                                         {{202, 6000, kSomeBoot}, QStringLiteral("b.kml")}}));
    EXPECT_EQ(parsed.refused, 0);
}

TEST(CopyRecordText, DamagedAndHostileLinesAreRefused)
{
    // Eleven lines, of which the first alone is good, hence the 10 refusals below. In
    // "a.kml\textra" the fourth field pushes a.kml into the boot's place, where it is no boot id;
    // "0f1e2d3c" is in the right place but too short; the line after it has five fields. A refused
    // line costs just itself: reading goes on with the next.
    const QByteArray text = "101\t5000\tgood.kml\n"
                            "101\t5000\t../../home/user/dados.kml\n"
                            "101\t5000\t/etc/fstab.dbf\n"
                            "x\t5000\tpid.kml\n"
                            "-4\t5000\tnegative.kml\n"
                            "101\tsoon\tstart.kml\n"
                            "101\t5000\n"
                            "101\t5000\ta.kml\textra\n"
                            "101\t5000\t0f1e2d3c\tshortboot.kml\n"
                            "101\t5000\t0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\textra\tboot.kml\n"
                            "\xff\xfe\n";
    const ParsedCopyRecord parsed = ParseCopyRecord(text);
    ASSERT_EQ(parsed.lines.size(), 1u);
    EXPECT_EQ(parsed.lines[0].name, QStringLiteral("good.kml"));
    EXPECT_EQ(parsed.refused, 10);
}

TEST(CopyRecordText, AnOversizedRecordIsNotRead)
{
    // Each added line is valid and 18 bytes long, so the text ends at most 18 bytes over the limit
    // and its size is the one reason to refuse it. The refusal counts once for the whole record,
    // not once per line.
    QByteArray text;
    while (text.size() <= kCopyRecordMaxBytes) text += "101\t5000\tgood.kml\n";
    const ParsedCopyRecord parsed = ParseCopyRecord(text);
    EXPECT_TRUE(parsed.lines.empty());
    EXPECT_EQ(parsed.refused, 1);
}

TEST(CopyRecordText, AddingAndRemovingTouchOnlyTheOwnersLine)
{
    std::vector<CopyRecordLine> lines{{kLive, QStringLiteral("a.kml")}};
    // The last argument says whether the owner holds the copy: true adds its line, false drops it.
    // Here kLive already has a line for a.kml, and kSelf gets its own beside it.
    lines = WithCopy(lines, kSelf, QStringLiteral("a.kml"), true);
    lines = WithCopy(lines, kSelf, QStringLiteral("A.KML"), true); // the same file: one line
    ASSERT_EQ(lines.size(), 2u);
    lines = WithCopy(lines, kSelf, QStringLiteral("a.kml"), false);
    // kLive's line names the same file and must outlast the removal, since it is what keeps the
    // file from being swept while that run goes on.
    EXPECT_EQ(lines, (std::vector<CopyRecordLine>{{kLive, QStringLiteral("a.kml")}}));
    // A name that fails the copy name check adds no line at all, so a bad path cannot enter the
    // record this way.
    EXPECT_EQ(WithCopy({}, kSelf, QStringLiteral("../x.kml"), true).size(), 0u);
}

// ---- Whether a recorded run still runs -----------------------------------------------------

struct StillRunsCase {
    const char* label;
    CopyOwner recorded;
    quint64 startedNow; // 0: no process has the id
    QByteArray bootNow; // empty: the system does not say
    bool runs;
};

void PrintTo(const StillRunsCase& c, std::ostream* os) { *os << c.label; }

class RecordedRun : public ::testing::TestWithParam<StillRunsCase> {};

TEST_P(RecordedRun, EndedOnlyWhenItsProcessIsGoneOrTheMachineStartedAgain)
{
    const StillRunsCase& c = GetParam();
    // The start time and boot seen now are passed in, which lets the table play a reused id or a
    // restarted machine without needing either.
    EXPECT_EQ(RecordedRunStillRuns(c.recorded, c.startedNow, c.bootNow), c.runs);
}

// A run still runs when its start time matches and the boots do not contradict each other. 6000
// recorded against 6001 now means the id went to another process. With two different boots even
// 6000 against 6000 is over, since ids and start times can recur after a restart. When either boot
// is empty, the start time decides alone: 6000 against 6000 runs, 6000 against 7 does not.
INSTANTIATE_TEST_SUITE_P(
    Runs, RecordedRun,
    ::testing::Values(
        StillRunsCase{"ItsProcessInThisBoot", {202, 6000, kSomeBoot}, 6000, kSomeBoot, true},
        StillRunsCase{"ItsProcessGone", {202, 6000, kSomeBoot}, 0, kSomeBoot, false},
        StillRunsCase{"ItsIdReusedInThisBoot", {202, 6000, kSomeBoot}, 6001, kSomeBoot, false},
        StillRunsCase{"TheMachineStartedAgain", {202, 6000, kEarlierBoot}, 6000, kSomeBoot, false},
        StillRunsCase{"AnEarlierFormRecordOfALiveProcess", {202, 6000, {}}, 6000, kSomeBoot, true},
        StillRunsCase{"AnEarlierFormRecordOfAGoneProcess", {202, 6000, {}}, 0, kSomeBoot, false},
        StillRunsCase{"TheSystemSaysNoBoot", {202, 6000, kSomeBoot}, 6000, {}, true},
        StillRunsCase{"TheSystemSaysNoBootAndTheIdIsReused", {202, 6000, kSomeBoot}, 7, {}, false}),
    [](const ::testing::TestParamInfo<StillRunsCase>& i) { return std::string(i.param.label); });

// ---- The sweep rule ------------------------------------------------------------------------

TEST(CopySweepRule, DeadOwnersCopiesGoAndLiveOnesStay)
{
    // The plan only sorts the lines and touches no file. Names to remove and lines to keep both
    // stay in record order, and this run's own line is kept because the check counts kSelf as
    // running.
    const CopySweep sweep = PlanCopySweep({{kDead, QStringLiteral("dead.kml")},
                                           {kLive, QStringLiteral("live.kml")},
                                           {kDead, QStringLiteral("deadA.kml")},
                                           {kSelf, QStringLiteral("mine.kml")}},
                                          onlyLiveRuns);
    EXPECT_EQ(sweep.remove, (QStringList{QStringLiteral("dead.kml"), QStringLiteral("deadA.kml")}));
    EXPECT_EQ(sweep.keep, (std::vector<CopyRecordLine>{{kLive, QStringLiteral("live.kml")},
                                                       {kSelf, QStringLiteral("mine.kml")}}));
}

TEST(CopySweepRule, AFileARunningInstanceAlsoHoldsStays)
{
    // The two names differ only in case and mean one file. Removing it on account of kDead's line
    // would take it from the running kLive, so nothing is removed and the two lines shrink to one.
    const CopySweep sweep = PlanCopySweep(
        {{kDead, QStringLiteral("both.kml")}, {kLive, QStringLiteral("BOTH.KML")}}, onlyLiveRuns);
    EXPECT_TRUE(sweep.remove.isEmpty());
    EXPECT_EQ(sweep.keep.size(), 1u);
}

TEST(CopySweepRule, AnotherRunningInstancesFileIsNotThisRuns)
{
    const std::vector<CopyRecordLine> lines{{kLive, QStringLiteral("x.kml")},
                                            {kDead, QStringLiteral("y.kml")}};
    // Three answers for the same rule: a running owner other than the asker holds the file, an
    // ended owner does not, and an asker is not "another run" for its own file, as the last check
    // with kLive asking shows.
    EXPECT_TRUE(HeldByAnotherRun(lines, QStringLiteral("X.KML"), kSelf, onlyLiveRuns));
    EXPECT_FALSE(HeldByAnotherRun(lines, QStringLiteral("y.kml"), kSelf, onlyLiveRuns));
    EXPECT_FALSE(HeldByAnotherRun(lines, QStringLiteral("x.kml"), kLive, onlyLiveRuns));
}

TEST(ExistingKml, TheMessageSaysWhoseFileItIs)
{
    const QString foreign = ExistingKmlMessage(QStringLiteral("/dados/SINOPSE_Acre06.kml"), false);
    EXPECT_TRUE(foreign.contains(QStringLiteral("não foi criado pelo programa")));
    EXPECT_TRUE(foreign.contains(QStringLiteral("pode apagá-lo")));
    const QString held = ExistingKmlMessage(QStringLiteral("/dados/SINOPSE_Acre06.kml"), true);
    EXPECT_TRUE(held.contains(QStringLiteral("outra execução do programa")));
    // The held message must not suggest deleting the file, because another run is still using it.
    EXPECT_FALSE(held.contains(QStringLiteral("apagá-lo")));
}

// ---- On disk -----------------------------------------------------------------------------

// A process that has ended: its id names no running program.
CopyOwner endedRun()
{
    // The child exits at once and the wait reaps it. Without the wait it would stay a zombie, and
    // its id would still name a process.
    const pid_t child = ::fork();
    // _exit skips the exit handlers and buffered output copied from the parent, which exit would
    // run and print a second time.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The start time of 1 guards against the system giving the id out again: a new process under
    // it would not match. The boot is left empty, so lines for this owner take the earlier
    // three-field form.
    return {qint64(child), 1};
}

// Gives each test a temporary folder of its own, with helpers that write and read the record
// directly, so a test can set up lines the program itself would refuse to write.
class WorkingCopyFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The remembered copies live outside the fixture and would carry over from one test to the
        // next, so they are cleared both here and in TearDown.
        ForgetWorkingCopies();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { ForgetWorkingCopies(); }

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    void touch(const QString& file) const
    {
        QFile f(file);
        // A failed ASSERT in a helper leaves the helper alone; the calling test is marked failed
        // but goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    void writeRecord(const QByteArray& text) const
    {
        // Opening for writing truncates, so a second call in one test replaces the record instead
        // of adding to it.
        QFile f(path(QString::fromLatin1(kCopyRecordName)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray record() const
    {
        // A missing record reads as empty, so a test that expects an empty record passes whether
        // the file is gone or has no content.
        QFile f(path(QString::fromLatin1(kCopyRecordName)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray line(const CopyOwner& o, const char* name)
    {
        // The name goes in unchecked, which is how the tests below put escaping paths on the
        // record.
        return FormatCopyOwner(o) + '\t' + name + '\n';
    }

    QTemporaryDir dir;
};

TEST_F(WorkingCopyFolder, ARecordedCopyIsOnDiskWithThisRunAsOwner)
{
    touch(path(QStringLiteral("SINOPSE_Acre06.kml")));
    RememberWorkingCopy(path(QStringLiteral("SINOPSE_Acre06.kml")));
    EXPECT_EQ(record(), line(ThisRun(), "SINOPSE_Acre06.kml"));
    // The owner names the machine's boot.
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    // Where the system has no such file the comparison is skipped. The file's text ends in a
    // newline, hence the trimming.
    if (boot.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(ThisRun().boot, boot.readAll().trimmed());
    }
    EXPECT_TRUE(RunIsAlive(ThisRun()));
    EXPECT_TRUE(DeleteWorkingCopy(path(QStringLiteral("SINOPSE_Acre06.kml"))));
    // Deleting the last recorded copy takes the record file away too, instead of leaving an empty
    // one.
    EXPECT_FALSE(QFile::exists(path(QString::fromLatin1(kCopyRecordName))));
}

TEST_F(WorkingCopyFolder, TheCopiesOfARunThatDiedAreRemoved)
{
    const CopyOwner dead = endedRun();
    // The same id started at another time is another process, too.
    const CopyOwner reused{ThisRun().pid, ThisRun().started + 1};
    touch(path(QStringLiteral("SINOPSE_Acre06.kml")));
    touch(path(QStringLiteral("SINOPSE_Acre06A.kml")));
    // Two ways of being over: the first owner's process is gone, while the second has the id of
    // this very process but a start time one higher. Neither line needs a boot to be recognised.
    writeRecord(line(dead, "SINOPSE_Acre06.kml") + line(reused, "SINOPSE_Acre06A.kml"));
    const QStringList removed = SweepDeadWorkingCopies(dir.path());
    EXPECT_EQ(removed.size(), 2);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("SINOPSE_Acre06.kml"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("SINOPSE_Acre06A.kml"))));
    EXPECT_TRUE(record().isEmpty());
}

TEST_F(WorkingCopyFolder, TheCopiesOfAnotherRunningInstanceStay)
{
    // Another run of this program: a child of this process.
    const pid_t other = ::fork();
    // The child waits here until the SIGKILL at the end. It must not return from this block, or it
    // would carry on as a second test runner.
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(other, 0);
    const CopyOwner live{other, ProcessStartTime(other)};
    // A start time of 0 stands for "no such process" and would make the child look ended.
    ASSERT_NE(live.started, 0u);
    touch(path(QStringLiteral("SINOPSE_Acre06.kml")));
    writeRecord(line(live, "SINOPSE_Acre06.kml"));
    EXPECT_TRUE(SweepDeadWorkingCopies(dir.path()).isEmpty());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("SINOPSE_Acre06.kml"))));
    EXPECT_TRUE(HeldByAnotherRunningCopy(path(QStringLiteral("SINOPSE_Acre06.kml"))));
    // The deletion is refused although the file is there and on the record, because the line
    // belongs to a run that still goes on.
    EXPECT_FALSE(DeleteWorkingCopy(path(QStringLiteral("SINOPSE_Acre06.kml"))));
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

// A live run of the program from another program file (a copy under
// another name, a second install; a process of another program stands for
// it): its copies stay. The same id and start time recorded before the
// machine started again name a run that is over: its copies go.
TEST_F(WorkingCopyFolder, TheCopiesOfALiveRunStayWhateverItsProgramFileAndGoAfterARestart)
{
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    const CopyOwner live{other.processId(), ProcessStartTime(other.processId()), ThisRun().boot};
    ASSERT_NE(live.started, 0u);
    // With an empty boot the start time would decide alone, and the restart half of this test
    // could not come out as expected.
    ASSERT_FALSE(live.boot.isEmpty()) << "the system says no boot";
    touch(path(QStringLiteral("SINOPSE_Acre06.kml")));
    writeRecord(line(live, "SINOPSE_Acre06.kml"));
    EXPECT_TRUE(SweepDeadWorkingCopies(dir.path()).isEmpty());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("SINOPSE_Acre06.kml"))));
    EXPECT_TRUE(HeldByAnotherRunningCopy(path(QStringLiteral("SINOPSE_Acre06.kml"))));

    // The process is still running and its id and start time still match, so the boot is the one
    // thing that can mark this line as over.
    const CopyOwner beforeARestart{live.pid, live.started, kEarlierBoot};
    writeRecord(line(beforeARestart, "SINOPSE_Acre06.kml"));
    EXPECT_EQ(SweepDeadWorkingCopies(dir.path()).size(), 1);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("SINOPSE_Acre06.kml"))));
    other.kill();
    other.waitForFinished();
}

// The files of a folder the program made: this run's copies and those of
// any run on the record of the data folder, each named in its own folder.
TEST_F(WorkingCopyFolder, TheFilesTheProgramMadeAreNamedInTheirOwnFolder)
{
    SetWorkingCopyRoot(dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Perfil")));
    touch(path(QStringLiteral("perfil_Brasilmunicipio.dbf")));
    touch(path(QStringLiteral("dados.dbf")));
    // Neither of these files exists on disk: the names come from the record, not from a folder
    // listing. The name two folders deep turns up in neither list below.
    writeRecord(line(endedRun(), "Perfil/SINOPSE_Acre06.dbf") + line(endedRun(), "Perfil/x/y.dbf"));
    ASSERT_TRUE(RememberWorkingCopy(path(QStringLiteral("perfil_Brasilmunicipio.dbf"))));
    // dados.dbf lies in the folder but is not listed, since no run recorded it. The copy in Perfil
    // is missing here and appears below without its folder prefix.
    EXPECT_EQ(WorkingCopyNamesIn(dir.path()), QStringList{QStringLiteral("perfil_Brasilmunicipio.dbf")});
    EXPECT_EQ(WorkingCopyNamesIn(path(QStringLiteral("Perfil"))),
              QStringList{QStringLiteral("SINOPSE_Acre06.dbf")});
    // The root is shared by the whole process and would otherwise still point at this test's
    // folder in later tests.
    SetWorkingCopyRoot({});
}

TEST_F(WorkingCopyFolder, AFileNotOnTheRecordIsNeverTouched)
{
    touch(path(QStringLiteral("SINOPSE_Acre06.kml")));
    // The record names a file that is not there, so the sweep has a line to work on while the file
    // that does exist belongs to nobody.
    writeRecord(line(endedRun(), "other.kml"));
    SweepDeadWorkingCopies(dir.path());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("SINOPSE_Acre06.kml"))));
    EXPECT_FALSE(HeldByAnotherRunningCopy(path(QStringLiteral("SINOPSE_Acre06.kml"))));
    EXPECT_FALSE(DeleteWorkingCopy(path(QStringLiteral("SINOPSE_Acre06.kml"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("SINOPSE_Acre06.kml"))));
}

TEST_F(WorkingCopyFolder, AHostileRecordRemovesNothingOutsideTheFolder)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString victim = outside.path() + QStringLiteral("/dados.kml");
    touch(victim);
    QDir(dir.path()).mkdir(QStringLiteral("sub.kml")); // a folder is never removed
    // Both temporary folders lie side by side, so this relative path really leads to the victim.
    // Were the name not refused, the removal would find the file and succeed.
    const QString escape =
        QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/dados.kml");
    const CopyOwner dead = endedRun();
    // Two lines fail on their names and one on its missing fields, but sub.kml is a valid copy
    // name: there, only the check that it is a plain file or link protects the folder.
    writeRecord(line(dead, escape.toUtf8().constData()) + line(dead, victim.toUtf8().constData()) +
                line(dead, "sub.kml") + "garbage without fields\n");
    EXPECT_TRUE(SweepDeadWorkingCopies(dir.path()).isEmpty());
    EXPECT_TRUE(QFile::exists(victim));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("sub.kml"))).isDir());
}

TEST_F(WorkingCopyFolder, ALinkOnTheRecordGoesWithoutItsTarget)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.path() + QStringLiteral("/dados.kml");
    touch(target);
    ASSERT_TRUE(QFile::link(target, path(QStringLiteral("link.kml"))));
    writeRecord(line(endedRun(), "link.kml"));
    EXPECT_EQ(SweepDeadWorkingCopies(dir.path()).size(), 1);
    // isSymLink looks at the link itself while exists follows it, so the two checks together show
    // that the link went and its target stayed.
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("link.kml"))).isSymLink());
    EXPECT_TRUE(QFile::exists(target));
}

// A copy a run that died left is taken over as this run's, as it is, only
// when it is whole, a plain file, and on the record as the ended runs' alone;
// any other stays the sweep's (or, not on the record, nobody's).
enum class LeftBy { EndedRun, RunningInstance, Nobody };

struct TakeOverCase {
    const char* label;
    LeftBy leftBy;
    // What the completeness check passed to the function answers; the file content is the same
    // single byte in either case.
    bool whole;
    bool link;
    bool taken;
};

void PrintTo(const TakeOverCase& c, std::ostream* os) { *os << c.label; }

class TakeOver : public WorkingCopyFolder, public ::testing::WithParamInterface<TakeOverCase> {};

TEST_P(TakeOver, OnlyAWholeCopyOfEndedRunsBecomesThisRuns)
{
    const TakeOverCase& c = GetParam();
    const QString copy = path(QStringLiteral("perfil_Brasilmunicipio.shp"));
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // The link's target is a complete file and the check says so, which leaves being a link as the
    // one reason to refuse it.
    if (c.link) {
        touch(outside.path() + QStringLiteral("/formas.shp"));
        ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/formas.shp"), copy));
    } else {
        touch(copy);
    }
    // A second leftover of the ended run: taking over the other copy must leave its line alone,
    // and the sweep must still remove it afterwards.
    touch(path(QStringLiteral("outra.kml")));
    const CopyOwner ended = endedRun();
    pid_t running = 0;
    CopyOwner owner = ended;
    if (c.leftBy == LeftBy::RunningInstance) {
        running = ::fork();
        if (running == 0) {
            ::pause();
            ::_exit(0);
        }
        owner = {running, ProcessStartTime(running)};
    }
    QByteArray lines = line(ended, "outra.kml");
    if (c.leftBy != LeftBy::Nobody) lines += line(owner, "perfil_Brasilmunicipio.shp");
    writeRecord(lines);
    const QByteArray before = record();

    EXPECT_EQ(TakeOverEndedRunsCopy(copy, [&](const QString&) { return c.whole; }), c.taken);
    EXPECT_EQ(IsWorkingCopy(copy), c.taken);
    // On success the ended run's line gives way to one of this run, and the line for outra.kml
    // stays as it was. A refusal leaves the record the same byte for byte.
    if (c.taken)
        EXPECT_EQ(record(), line(ended, "outra.kml") + line(ThisRun(), "perfil_Brasilmunicipio.shp"));
    else
        EXPECT_EQ(record(), before);
    // The sweep then removes what the ended runs left, and only that.
    SweepDeadWorkingCopies(dir.path());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("outra.kml"))));
    // A copy taken over stays, since this run is alive, and so does one held by a running instance
    // or not on the record. What an ended run left and this run did not take is swept: for the
    // link case the right side is false, so the link itself must be gone.
    EXPECT_EQ(QFileInfo(copy).isFile() || QFileInfo(copy).isSymLink(),
              c.taken || c.leftBy != LeftBy::EndedRun);
    // Without a child the id is still 0, and kill with 0 would signal the test's own process
    // group.
    if (running > 0) {
        ::kill(running, SIGKILL);
        ::waitpid(running, nullptr, 0);
    }
}

// The first case meets every condition, and each of the others breaks just one: completeness,
// being a plain file, an ended owner, or being on the record.
INSTANTIATE_TEST_SUITE_P(
    Copies, TakeOver,
    ::testing::Values(TakeOverCase{"AnEndedRunsWholeCopy", LeftBy::EndedRun, true, false, true},
                      TakeOverCase{"AnEndedRunsCopyCutShort", LeftBy::EndedRun, false, false, false},
                      TakeOverCase{"AnEndedRunsLink", LeftBy::EndedRun, true, true, false},
                      TakeOverCase{"ARunningInstancesCopy", LeftBy::RunningInstance, true, false, false},
                      TakeOverCase{"AFileNotOnTheRecord", LeftBy::Nobody, true, false, false}),
    [](const ::testing::TestParamInfo<TakeOverCase>& i) { return std::string(i.param.label); });

} // namespace
} // namespace census
