// One run per data folder: the hold a start takes, refused to a second run
// while the first runs, taken over from a run that died; and a data folder
// that goes away: which folder is missing, and the commands that still run.
#include "boots.h"
#include "common/DataFolderGuard.h"
#include "common/DataFolderHold.h"
#include "common/FolderState.h"
#include "common/RunFolders.h"
#include "common/WorkingCopies.h"
#include "common/WriteProblems.h"

#include <vcl/classes.h>
#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <vcl/menus.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <csignal>
#include <cstddef>
#include <new>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace census {
namespace {

const CopyOwner kSelf{303, 7000};
const CopyOwner kOther{404, 8000};
using test::kEarlierBoot;

bool onlySelfAndOther(const CopyOwner& o) { return o == kSelf || o == kOther; }

// ---- The rule of the hold ----------------------------------------------------------------------

struct HoldCase {
    const char* label;
    std::optional<CopyOwner> found;
    bool givesWay;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.label; }

class HoldRule : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldRule, AStartGivesWayOnlyToAnotherLiveRun)
{
    EXPECT_EQ(HeldByAnotherLiveRun(GetParam().found, kSelf, onlySelfAndOther), GetParam().givesWay);
}

INSTANTIATE_TEST_SUITE_P(Holds, HoldRule,
                         ::testing::Values(HoldCase{"NoHold", std::nullopt, false},
                                           HoldCase{"ItsOwn", kSelf, false},
                                           HoldCase{"AnotherLiveRun", kOther, true},
                                           HoldCase{"ARunThatDied", CopyOwner{505, 9000}, false},
                                           HoldCase{"ItsIdReusedByAnother", CopyOwner{404, 8001}, false}),
                         [](const ::testing::TestParamInfo<HoldCase>& i) {
                             return std::string(i.param.label);
                         });

TEST(SecondRunMessage, NamesTheFolderTheRunAndWhenItStarted)
{
    const QDateTime started(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone::systemTimeZone());
    const QString text = SecondRunMessage(QStringLiteral("/dados/censo"), {4242, 1}, started);
    EXPECT_TRUE(text.contains(QStringLiteral("/dados/censo")));
    EXPECT_TRUE(text.contains(QStringLiteral("outra execução do programa")));
    EXPECT_TRUE(text.contains(QStringLiteral("processo 4242")));
    EXPECT_TRUE(text.contains(QStringLiteral("05/03/2024 às 14:07:09"))) << text.toStdString();
    EXPECT_TRUE(SecondRunMessage(QStringLiteral("/d"), {1, 1}, QDateTime())
                    .contains(QStringLiteral("hora desconhecida")));
}

TEST(RunStartTime, IsWhenThisProcessStarted)
{
    const QDateTime started = RunStartTime(ThisRun());
    ASSERT_TRUE(started.isValid());
    const qint64 age = started.secsTo(QDateTime::currentDateTimeUtc());
    EXPECT_GE(age, -2);
    EXPECT_LT(age, 24 * 3600);
}

// ---- The hold on disk --------------------------------------------------------------------------

class HoldFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { ReleaseDataFolderHold(); }
    QString holdFile() const { return dir.path() + QLatin1Char('/') + QLatin1String(kDataFolderHoldName); }
    void writeHold(const QByteArray& text) const
    {
        QFile f(holdFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray hold() const
    {
        QFile f(holdFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir;
};

TEST_F(HoldFolder, AFreeFolderIsHeldByThisRunUntilItsEnd)
{
    const DataFolderHold taken = TakeDataFolderHold(dir.path());
    EXPECT_TRUE(taken.held);
    EXPECT_FALSE(taken.holder);
    EXPECT_EQ(hold(), FormatRunMark(ThisRun()));
    // Taking it again (the same run) changes nothing.
    EXPECT_TRUE(TakeDataFolderHold(dir.path()).held);
    ReleaseDataFolderHold();
    EXPECT_TRUE(entries().isEmpty()) << entries().join(QLatin1Char(' ')).toStdString();
}

// A child of this process, ended with the object as a run that dies ends.
class ChildRun {
public:
    ChildRun() = default;
    ~ChildRun() { end(); }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;
    void end()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

protected:
    pid_t pid_ = 0;
};

// Another run of this program (a child of this process) that runs until
// it is ended.
class OtherRun : public ChildRun {
public:
    OtherRun()
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    CopyOwner mark() const { return {pid_, ProcessStartTime(pid_)}; }
};

// Another program (standing for a viewer, or for a process that took a
// recorded id) that runs until it is ended.
class OtherProgram {
public:
    OtherProgram()
    {
        process.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        process.waitForStarted();
        pid = process.processId();
    }
    ~OtherProgram() { end(); }
    // Its mark as a run records a viewer or as its hold names a run.
    CopyOwner mark() const { return StartedViewer(process.processId()); }
    bool running() const { return process.state() != QProcess::NotRunning && ProcessStartTime(pid) != 0; }
    void end()
    {
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
    qint64 pid = 0;
};

TEST_F(HoldFolder, ALiveRunsHoldIsRefusedAndLeftAsItIs)
{
    OtherRun other;
    const CopyOwner live = other.mark();
    ASSERT_NE(live.started, 0u);
    writeHold(FormatRunMark(live));
    const DataFolderHold taken = TakeDataFolderHold(dir.path());
    EXPECT_FALSE(taken.held);
    EXPECT_FALSE(StartGoesOn(taken));
    ASSERT_TRUE(taken.holder);
    EXPECT_EQ(*taken.holder, live);
    EXPECT_EQ(hold(), FormatRunMark(live));
    // Its end leaves the other run's hold.
    ReleaseDataFolderHold();
    EXPECT_EQ(hold(), FormatRunMark(live));
}

// A hold naming a live process, which runs another program file (a copy of
// the program under another name, a second install: a process of another
// program stands for it), recorded in one boot of the machine or another.
struct LiveHolderCase {
    const char* label;
    enum class Boot { ThisOne, AnEarlierOne, NotRecorded } boot;
    bool holds;
};

void PrintTo(const LiveHolderCase& c, std::ostream* os) { *os << c.label; }

class LiveHolder : public HoldFolder, public ::testing::WithParamInterface<LiveHolderCase> {};

// A run has ended only when its process is gone or the machine started
// again since: whatever program file a live process runs, its hold stands;
// the same id and start time recorded before a restart hold nothing; a hold
// of the earlier form, without its boot, is judged by its process.
TEST_P(LiveHolder, HoldsTheFolderUnlessTheMachineStartedAgainSince)
{
    OtherProgram sleeper;
    CopyOwner holder = sleeper.mark();
    ASSERT_NE(holder.started, 0u);
    ASSERT_FALSE(holder.boot.isEmpty()) << "the system says no boot";
    using Boot = LiveHolderCase::Boot;
    if (GetParam().boot == Boot::AnEarlierOne) holder.boot = kEarlierBoot;
    if (GetParam().boot == Boot::NotRecorded) holder.boot.clear();
    writeHold(FormatRunMark(holder));
    const DataFolderHold result = TakeDataFolderHold(dir.path());
    if (GetParam().holds) {
        EXPECT_FALSE(result.held);
        EXPECT_FALSE(StartGoesOn(result));
        EXPECT_EQ(result.holder, std::optional<CopyOwner>(holder));
        EXPECT_EQ(hold(), FormatRunMark(holder));
    } else {
        EXPECT_TRUE(result.held);
        EXPECT_FALSE(result.holder);
        EXPECT_EQ(hold(), FormatRunMark(ThisRun()));
    }
    EXPECT_TRUE(sleeper.running());
}

INSTANTIATE_TEST_SUITE_P(
    Boots, LiveHolder,
    ::testing::Values(LiveHolderCase{"RecordedInThisBoot", LiveHolderCase::Boot::ThisOne, true},
                      LiveHolderCase{"RecordedBeforeARestart", LiveHolderCase::Boot::AnEarlierOne, false},
                      LiveHolderCase{"OfTheEarlierFormWithoutItsBoot", LiveHolderCase::Boot::NotRecorded,
                                     true}),
    [](const ::testing::TestParamInfo<LiveHolderCase>& i) { return std::string(i.param.label); });

TEST_F(HoldFolder, TheHoldOfARunThatDiedOrADamagedOneIsTakenOver)
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    for (const QByteArray& left : {FormatRunMark({qint64(child), 12345}), QByteArray("lixo\n")}) {
        writeHold(left);
        const DataFolderHold taken = TakeDataFolderHold(dir.path());
        EXPECT_TRUE(taken.held) << left.toStdString();
        EXPECT_EQ(hold(), FormatRunMark(ThisRun()));
        ReleaseDataFolderHold();
    }
}

// A folder where the hold or its draft goes: the start cannot hold the
// data folder, says which folder is in the way, and leaves it as it was.
class HoldPlaceTaken : public HoldFolder, public ::testing::WithParamInterface<const char*> {};

TEST_P(HoldPlaceTaken, TheStartEndsWithItsWhyAndTheFolderStays)
{
    const QString place = dir.path() + QLatin1Char('/') + QLatin1String(GetParam());
    ASSERT_TRUE(QDir().mkpath(place + QStringLiteral("/dentro")));
    const QStringList before = entries();
    const DataFolderHold taken = TakeDataFolderHold(dir.path());
    EXPECT_FALSE(taken.held);
    EXPECT_FALSE(taken.holder);
    EXPECT_FALSE(StartGoesOn(taken));
    EXPECT_EQ(taken.folderInPlace, place);
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(QFileInfo(place + QStringLiteral("/dentro")).isDir());
    const QString said = UnheldFolderMessage(dir.path(), taken);
    EXPECT_TRUE(said.contains(place + QStringLiteral(" é uma pasta"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Mova, renomeie ou apague essa pasta"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("termina sem alterar nada"))) << said.toStdString();
    ReleaseDataFolderHold();
    EXPECT_TRUE(QFileInfo(place + QStringLiteral("/dentro")).isDir());
}

INSTANTIATE_TEST_SUITE_P(Places, HoldPlaceTaken,
                         ::testing::Values(".virdantex-execucao", ".virdantex-execucao.novo"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return i.index == 0 ? std::string("TheHold") : std::string("ItsDraft");
                         });

// A link where the hold goes, to a file of the user's, to a file that holds
// a live run's mark, or to nothing: no start reads or writes through it;
// each says why and ends, and the link and its file stay as they were.
struct LinkedHoldCase {
    const char* label;
    enum class Target { UsersFile, ALiveRunsHold, Nothing } target;
};

void PrintTo(const LinkedHoldCase& c, std::ostream* os) { *os << c.label; }

class LinkedHold : public HoldFolder, public ::testing::WithParamInterface<LinkedHoldCase> {};

TEST_P(LinkedHold, IsRefusedWithItsWhyAndNeitherItNorItsFileChange)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.filePath(QStringLiteral("notas.txt"));
    OtherRun live;
    using Target = LinkedHoldCase::Target;
    QByteArray content = "do usuário\n";
    if (GetParam().target == Target::ALiveRunsHold) content = FormatRunMark(live.mark());
    if (GetParam().target != Target::Nothing) {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ASSERT_TRUE(QFile::link(target, holdFile()));
    const QStringList before = entries();
    // Two starts: neither holds the folder.
    for (int start = 0; start < 2; ++start) {
        const DataFolderHold taken = TakeDataFolderHold(dir.path());
        EXPECT_FALSE(taken.held);
        EXPECT_FALSE(taken.holder);
        EXPECT_FALSE(StartGoesOn(taken));
        EXPECT_EQ(taken.linkInPlace, holdFile());
        const QString said = UnheldFolderMessage(dir.path(), taken);
        EXPECT_TRUE(
            said.contains(holdFile() + QStringLiteral(" é um atalho (link simbólico) para ") + target))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Apague o atalho"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("termina sem alterar nada"))) << said.toStdString();
        ReleaseDataFolderHold();
    }
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(QFileInfo(holdFile()).symLinkTarget(), target);
    if (GetParam().target == Target::Nothing) {
        EXPECT_FALSE(QFileInfo::exists(target));
    } else {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), content);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, LinkedHold,
    ::testing::Values(LinkedHoldCase{"ToAUsersFile", LinkedHoldCase::Target::UsersFile},
                      LinkedHoldCase{"ToALiveRunsHold", LinkedHoldCase::Target::ALiveRunsHold},
                      LinkedHoldCase{"ToNothing", LinkedHoldCase::Target::Nothing}),
    [](const ::testing::TestParamInfo<LinkedHoldCase>& i) { return std::string(i.param.label); });

TEST(HoldRecordText, KeepsTheRunAndItsViewersAndReadsAHoldOfOneLine)
{
    const HoldRecord record{kSelf,
                            {kOther, CopyOwner{505, 9000}},
                            QStringLiteral("/tmp/execução A"),
                            {QStringLiteral("/home/u/Mapas"), QStringLiteral("/mnt/pen drive")}};
    EXPECT_EQ(ParseHold(FormatHold(record)), record);
    EXPECT_EQ(ParseHold(FormatRunMark(kSelf)), (HoldRecord{kSelf, {}, {}, {}}));
    // Damaged lines are skipped; a damaged first line is no hold.
    EXPECT_EQ(ParseHold(FormatRunMark(kSelf) + "visualizador\tx\t1\nlixo\n"),
              (HoldRecord{kSelf, {}, {}, {}}));
    EXPECT_FALSE(ParseHold("visualizador\t404\t8000\n"));
    EXPECT_FALSE(ParseHold(FormatRunMark(kSelf) + QByteArray(kDataFolderHoldMaxBytes, 'x')));
}

// Only a whole absolute path names a folder: a start removes things there.
TEST(HoldRecordText, AFolderLineNamesOnlyAWholeAbsolutePath)
{
    const QByteArray mark = FormatRunMark(kSelf);
    const QByteArray refused[] = {
        "registros\tMapas\n",           // relative: to whichever folder the start is in
        "registros\t\n",                // none
        "registros\t/home/\x01u\n",     // a control character
        "registros\t/home/\xff\xfeu\n", // not UTF-8
        "registros /home/u\n",          // not its separator
        "temporarios\ttmp\n",           // relative
        "outra\t/home/u\n",             // no such line
    };
    for (const QByteArray& line : refused)
        EXPECT_EQ(ParseHold(mark + line), (HoldRecord{kSelf, {}, {}, {}})) << line.toStdString();
    // A folder named twice is one.
    EXPECT_EQ(ParseHold(mark + "registros\t/a\nregistros\t/a\n")->recordFolders, QStringList{"/a"});
}

TEST(HoldRecordText, AFolderIsAddedOnceAndNeverPastTheBound)
{
    const HoldRecord empty{kSelf, {}, QStringLiteral("/tmp"), {}};
    const std::optional<HoldRecord> once = WithRecordFolder(empty, QStringLiteral("/home/u/Mapas"));
    ASSERT_TRUE(once);
    EXPECT_EQ(once->recordFolders, QStringList{QStringLiteral("/home/u/Mapas")});
    EXPECT_EQ(WithRecordFolder(*once, QStringLiteral("/home/u/Mapas")), once);
    // Folders that would make the hold too large to read back stay out.
    HoldRecord full = *once;
    const QString longFolder = QLatin1Char('/') + QString(4000, QLatin1Char('p'));
    int added = 0;
    while (const std::optional<HoldRecord> more =
               WithRecordFolder(full, longFolder + QString::number(added))) {
        full = *more;
        ++added;
    }
    EXPECT_GT(added, 10);
    EXPECT_LE(FormatHold(full).size(), kDataFolderHoldMaxBytes);
    EXPECT_EQ(ParseHold(FormatHold(full)), full);
}

// The viewers a run started are in its hold; a start after it died closes
// them, and no process that is not the one recorded.
TEST_F(HoldFolder, AStartClosesTheViewersTheHoldOfARunThatDiedNames)
{
    ASSERT_TRUE(TakeDataFolderHold(dir.path()).held);
    OtherProgram viewer, ended;
    RecordViewerInHold(viewer.pid);
    RecordViewerInHold(ended.pid);
    ended.end();
    OtherProgram later;
    RecordViewerInHold(later.pid);
    // The viewer that ended left the hold.
    ASSERT_EQ(ParseHold(hold()), (HoldRecord{ThisRun(), {viewer.mark(), later.mark()}, {}, {}}));
    ReleaseDataFolderHold();

    // The same hold left by a run that died, with an id another process
    // took, and an id and start time recorded before the machine started
    // again.
    OtherProgram reused, afterARestart;
    const CopyOwner dead{ThisRun().pid, ThisRun().started + 1};
    const CopyOwner reusedId{reused.mark().pid, reused.mark().started + 1, reused.mark().boot};
    const CopyOwner ofAnEarlierBoot{afterARestart.mark().pid, afterARestart.mark().started, kEarlierBoot};
    writeHold(FormatHold({dead, {viewer.mark(), reusedId, ofAnEarlierBoot}, {}, {}}));
    const DataFolderHold taken = TakeDataFolderHold(dir.path());
    EXPECT_TRUE(taken.held);
    EXPECT_EQ(taken.viewersClosed, 1);
    EXPECT_FALSE(viewer.running());
    EXPECT_TRUE(reused.running());
    EXPECT_TRUE(afterARestart.running());
    EXPECT_EQ(hold(), FormatRunMark(ThisRun()));
}

// A run that died with a save into a folder the user chose cut short, and
// with its own folders in its temporary folder: the start that takes over
// its hold, with another temporary folder, removes what that run left
// there, and nothing of another run or of the user.
TEST_F(HoldFolder, AStartRemovesWhatARunThatDiedLeftOutsideTheDataFolderAndNothingElse)
{
    QTemporaryDir outside, deadTemp, ownTemp;
    ASSERT_TRUE(outside.isValid() && deadTemp.isValid() && ownTemp.isValid());
    const CopyOwner dead{ThisRun().pid, ThisRun().started + 1};
    const CopyOwner otherEnded{ThisRun().pid, ThisRun().started + 2};
    OtherRun live;
    const auto put = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // The folder the user chose: the dead run's draft, a draft of another
    // run that died, a file of a live run, and the user's own file.
    const QString deadDraft = outside.filePath(QStringLiteral(".~abc123~mapa.jpg"));
    const QString otherDraft = outside.filePath(QStringLiteral(".~def456~mapa.jpg"));
    const QString liveFile = outside.filePath(QStringLiteral("camada.kml"));
    const QString usersFile = outside.filePath(QStringLiteral("mapa.jpg"));
    for (const QString& f : {deadDraft, otherDraft, liveFile, usersFile}) put(f, "x");
    put(outside.filePath(QLatin1String(kCopyRecordName)),
        FormatCopyRecord({{dead, QStringLiteral(".~abc123~mapa.jpg")},
                          {otherEnded, QStringLiteral(".~def456~mapa.jpg")},
                          {live.mark(), QStringLiteral("camada.kml")}}));
    // Its temporary folder: its run and area folders, and those of others.
    const auto runFolder = [&](const QString& name, const CopyOwner& owner) {
        const QString folder = deadTemp.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        put(folder + QLatin1Char('/') + QLatin1String(kRunMarkName), FormatRunMark(owner));
        return folder;
    };
    const QString deadRunFolder = runFolder(QStringLiteral("virdantex-execucao-morto1"), dead);
    const QString deadAreaFolder = runFolder(QStringLiteral("virdantex-area-morto1"), dead);
    const QString otherRunFolder = runFolder(QStringLiteral("virdantex-execucao-outro1"), otherEnded);
    const QString liveRunFolder = runFolder(QStringLiteral("virdantex-execucao-vivo01"), live.mark());
    writeHold(FormatHold({dead, {}, deadTemp.path(), {outside.path()}}));

    const DataFolderHold taken = TakeDataFolderHold(dir.path(), ownTemp.path());
    ASSERT_TRUE(taken.held);
    QStringList removed = taken.leftRemoved;
    removed.sort();
    QStringList expected{deadDraft, deadRunFolder, deadAreaFolder};
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& gone : expected) EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    for (const QString& kept : {otherDraft, liveFile, usersFile, otherRunFolder, liveRunFolder})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    QFile record(outside.filePath(QLatin1String(kCopyRecordName)));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(ParseCopyRecord(record.readAll()).lines,
              (std::vector<CopyRecordLine>{{otherEnded, QStringLiteral(".~def456~mapa.jpg")},
                                           {live.mark(), QStringLiteral("camada.kml")}}));
    // The hold is this run's, naming its own temporary folder.
    EXPECT_EQ(ParseHold(hold()), (HoldRecord{ThisRun(), {}, ownTemp.path(), {}}));
}

// A file this run writes outside its data folder puts the folder of its
// record in the hold, once; a file below the data folder does not.
TEST_F(HoldFolder, TheHoldNamesEachFolderOutsideTheDataFolderThatHoldsAFileOfThisRun)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    ASSERT_TRUE(TakeDataFolderHold(dir.path()).held);
    SetWorkingCopyRoot(dir.path());
    const QStringList files{outside.filePath(QStringLiteral("a.kml")),
                            outside.filePath(QStringLiteral("b.kml")), dir.path() + QStringLiteral("/c.kml")};
    for (const QString& f : files) EXPECT_TRUE(RememberWorkingCopy(f)) << f.toStdString();
    const std::optional<HoldRecord> record = ParseHold(hold());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->recordFolders, QStringList{outside.path()});
    for (const QString& f : files) DeleteWorkingCopy(f);
    SetWorkingCopyRoot({});
}

// ---- A folder this user may not write to --------------------------------------------------------

// What a start in a process of its own found, told back by one letter.
enum class StartSeen : char {
    Held = 'H',        // it holds the folder by its hold
    HeldByLock = 'L',  // it holds the folder by the lock it keeps
    WithoutHold = 'U', // it goes on without holding the folder
    Refused = 'R',     // it ends without changing anything
    NotSetUp = 'S',    // its user may write to the folder, or not below it
};

std::ostream& operator<<(std::ostream& os, StartSeen seen) { return os << char(seen); }

// The start, in the process it runs in (a child), as a user who may not
// write to `folder` but may write to `below`: root, whom permissions refuse
// nothing, becomes the user "nobody".
StartSeen startAsAUserWhoMayNotWrite(const QString& folder, const QString& below)
{
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
            ::setuid(nobody->pw_uid) != 0)
            return StartSeen::NotSetUp;
    }
    if (CheckWritable(folder, folder).problem != WriteProblem::NoPermission ||
        ::access(QFile::encodeName(below).constData(), W_OK | X_OK) != 0)
        return StartSeen::NotSetUp;
    const DataFolderHold hold = TakeDataFolderHold(folder);
    if (hold.held) return StartSeen::Held;
    if (hold.heldByLock) return StartSeen::HeldByLock;
    return StartGoesOn(hold) ? StartSeen::WithoutHold : StartSeen::Refused;
}

// A start of the program on `folder` in a process of its own, which runs on
// while its start goes on, until it is ended.
class StartElsewhere : public ChildRun {
public:
    StartElsewhere(const QString& folder, const QString& below)
    {
        int told[2];
        if (::pipe(told) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(told[0]);
            const StartSeen seen = startAsAUserWhoMayNotWrite(folder, below);
            const char letter = char(seen);
            if (::write(told[1], &letter, 1) != 1) ::_exit(1);
            if (seen != StartSeen::Refused && seen != StartSeen::NotSetUp) ::pause();
            ::_exit(0);
        }
        ::close(told[1]);
        char letter = 0;
        if (pid_ > 0 && ::read(told[0], &letter, 1) == 1) seen_ = StartSeen(letter);
        ::close(told[0]);
    }
    std::optional<StartSeen> seen() const { return seen_; }

private:
    std::optional<StartSeen> seen_;
};

// A folder's permissions for the test, as they were again at its end.
class FolderMode {
public:
    FolderMode(const QString& folder, mode_t mode) : path_(QFile::encodeName(folder))
    {
        struct stat st {};
        ::stat(path_.constData(), &st);
        before_ = st.st_mode & 07777;
        ::chmod(path_.constData(), mode);
    }
    ~FolderMode() { ::chmod(path_.constData(), before_); }
    FolderMode(const FolderMode&) = delete;
    FolderMode& operator=(const FolderMode&) = delete;

private:
    QByteArray path_;
    mode_t before_ = 0;
};

// A data folder whose top this user may not write to while a folder below
// it takes files (an import, a dictionary's copy): the first run holds it
// by the lock it keeps, without a file there; a second run is refused while
// the first runs; once it died, the next start holds the folder again.
TEST_F(HoldFolder, AFolderThisUserMayNotWriteToButBelowIsHeldByTheLockWhileItsRunRuns)
{
    const QString below = dir.path() + QStringLiteral("/Base de Informaçoes");
    ASSERT_TRUE(QDir().mkpath(below));
    const FolderMode top(dir.path(), 0555), open(below, 0777);
    const QStringList before = entries();

    StartElsewhere first(dir.path(), below);
    if (first.seen() == StartSeen::NotSetUp) GTEST_SKIP() << "no user here who may not write to the folder";
    EXPECT_EQ(first.seen(), StartSeen::HeldByLock);
    {
        StartElsewhere second(dir.path(), below);
        EXPECT_EQ(second.seen(), StartSeen::Refused);
    }
    EXPECT_EQ(entries(), before);

    first.end();
    StartElsewhere next(dir.path(), below);
    EXPECT_EQ(next.seen(), StartSeen::HeldByLock);
}

// ---- A folder that went ------------------------------------------------------------------------

TEST(MissingFolder, TheDataFolderFirstThenTheDataSets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.path() + QStringLiteral("/dados");
    const QString set = data + QStringLiteral("/Perfil");
    ASSERT_TRUE(QDir().mkpath(set));
    EXPECT_FALSE(FindMissingFolder(data, set));
    EXPECT_FALSE(FindMissingFolder(QString(), QString()));
    ASSERT_TRUE(QDir(set).removeRecursively());
    ASSERT_TRUE(FindMissingFolder(data, set));
    EXPECT_EQ(FindMissingFolder(data, set)->folder, set);
    EXPECT_FALSE(FindMissingFolder(data, set)->dataFolder);
    ASSERT_TRUE(QDir(data).removeRecursively());
    const std::optional<MissingFolder> missing = FindMissingFolder(data, set);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->folder, data);
    EXPECT_TRUE(missing->dataFolder);
    const QString text = MissingFolderMessage(*missing);
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("A pasta de dados ") + data + QStringLiteral(" não existe mais")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Saída\"")));
    EXPECT_TRUE(MissingFolderMessage({set, false}).contains(QStringLiteral("\"Seleciona Arquivo\"")));
}

// A way out lets only itself through, and only while it lives: a command
// made later in the very place of a way out that went (the heap gives the
// same address again) is guarded as every other and says why it does not run.
TEST(MissingFolder, AWayOutLetsOnlyItselfThroughWhileItLives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.path() + QStringLiteral("/dados");
    SetWorkingCopyRoot(data);
    vcl::TScriptedPrompts* prompts = vcl::useScriptedPrompts();
    const QString missingText = MissingFolderMessage({data, true});

    vcl::TMenuItem other(nullptr);
    alignas(vcl::TMenuItem) std::byte place[sizeof(vcl::TMenuItem)];
    auto* exit = new (place) vcl::TMenuItem(nullptr);
    AllowWithoutDataFolder(exit);
    EXPECT_TRUE(AllowCommand(exit));
    EXPECT_FALSE(AllowCommand(&other));
    EXPECT_EQ(prompts->Texts().join('\n').toStdString(), missingText.toStdString());

    exit->~TMenuItem();
    auto* later = new (place) vcl::TMenuItem(nullptr);
    ASSERT_EQ(static_cast<void*>(later), static_cast<void*>(exit));
    EXPECT_FALSE(AllowCommand(later));
    EXPECT_EQ(prompts->Texts().join('\n').toStdString(), (missingText + '\n' + missingText).toStdString());

    // The folder back, every command runs again.
    ASSERT_TRUE(QDir().mkpath(data));
    EXPECT_TRUE(AllowCommand(later));
    EXPECT_EQ(prompts->Texts().size(), 2);
    later->~TMenuItem();
    SetWorkingCopyRoot({});
    vcl::ResetApplication();
}

} // namespace
} // namespace census
