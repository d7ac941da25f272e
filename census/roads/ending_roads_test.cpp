// The viewer roads around the program's end: the viewer named plainly in
// the user's settings, whatever its name holds, shows an area, also when the
// setting is written while the program runs; the program ended from outside
// (shutdown, log-out, Ctrl+C) closes the viewer it started and removes its
// area folder as its exit does, also while a message box waits; and a start
// removes the area folders that a run which died left, and no other, and
// closes the viewer that run started, and no other process.
#include "road_steps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <ostream>

#include <sys/wait.h>
#include <unistd.h>

namespace census::roads {
namespace {

const QString kState = QStringLiteral("Acre");
// The names the program gives its area folders and the mark of its run in them.
const QString kAreaFolderPrefix = QStringLiteral("virdantex-area-");
const QString kOwnerMark = QStringLiteral(".virdantex-dono");
const QString kNoHit = QStringLiteral("palavra ou expressão não encontrada");
// How long the processes of the program's group have to be gone after it ended.
constexpr auto kGroupGone = 10s;

// The field of /proc/<pid>/stat after the command name that holds the
// process group.
constexpr int kGroupField = 2;

// The fields of /proc/<pid>/stat after the command name (which may hold
// blanks); empty when there is no such process.
QList<QByteArray> statFields(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : line.mid(close + 1).simplified().split(' ');
}

// The living processes of process group `group` other than its leader
// (a zombie is no longer running).
QStringList othersInGroup(pid_t group)
{
    QStringList out;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toLongLong() == group) continue;
        const QList<QByteArray> f = statFields(pid);
        if (f.size() > kGroupField && f[kGroupField].toLongLong() == group && f[0] != "Z") out << pid;
    }
    return out;
}

// Waits until the group has no living process but its leader.
bool groupGone(pid_t group)
{
    QElapsedTimer clock;
    clock.start();
    while (!othersInGroup(group).isEmpty()) {
        if (clock.elapsed() > scaled(kGroupGone).count()) return false;
        QThread::msleep(50);
    }
    return true;
}

class EndingRoads : public RoadTest {
public:
    void SetUp() override
    {
        RoadTest::SetUp();
        temp = session->tempFolder() + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(temp));
        viewerLog = session->tempFolder() + QStringLiteral("/viewer.log");
        programEnv << QStringLiteral("TMPDIR=") + temp << QStringLiteral("FAKE_VIEWER_LOG=") + viewerLog;
    }
    // The stand-in viewer at `path` (below the road's temporary folder), named in the
    // user's settings as a user writes it: the path, plainly.
    void configureViewer(const QString& path)
    {
        const QString viewer = session->tempFolder() + QLatin1Char('/') + path;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(viewer).path()));
        ASSERT_TRUE(QFile::link(QStringLiteral(FAKE_VIEWER), viewer));
        const QString config = session->tempFolder() + QStringLiteral("/config/virdantex");
        ASSERT_TRUE(QDir().mkpath(config));
        QFile ini(config + QStringLiteral("/virdantex.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write((QStringLiteral("[TrivokNuvra]\nCaminho=") + viewer + QLatin1Char('\n')).toUtf8());
    }
    // The state's map painted.
    void paintTheState()
    {
        ASSERT_NO_FATAL_FAILURE(startToChooser());
        ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), kState));
        ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    }
    // The state's map painted, the area tool chosen and the item in the
    // map's centre clicked: the viewer shows its area file, which is returned.
    QString showAnArea()
    {
        EXPECT_NO_FATAL_FAILURE(paintTheState());
        if (HasFailure()) return {};
        const auto map = now().control(QStringLiteral("Form7"), QStringLiteral("MapLT1"));
        EXPECT_TRUE(map);
        if (!map) return {};
        // The viewer button goes down and offers its menu, which the user
        // closes to use the button as the map's tool.
        EXPECT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton45")));
        EXPECT_TRUE(session->key(QStringLiteral("Escape")));
        const auto tool = session->waitFor(
            [](const ScreenState& st) {
                const auto b = st.control(QStringLiteral("Form1"), QStringLiteral("SpeedButton45"));
                const auto menu = st.action(QStringLiteral("Trivok Pintado"));
                return b && b->checked && !(menu && menu->visible);
            },
            20s, QStringLiteral("the area tool chosen, its menu closed"));
        EXPECT_TRUE(tool) << text(session->error());
        if (!tool) return {};
        EXPECT_TRUE(session->click(map->rect.center()));
        QString file;
        const auto shown = session->waitFor(
            [&](const ScreenState&) {
                QFile f(viewerLog);
                const QStringList given =
                    f.open(QIODevice::ReadOnly)
                        ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                        : QStringList();
                if (!given.isEmpty()) file = given.last();
                return file.endsWith(QLatin1String("_pontos_2007.kml"));
            },
            60s, QStringLiteral("the viewer started with an area file"));
        EXPECT_TRUE(shown) << text(session->error());
        shot(QStringLiteral("area-shown"));
        return file;
    }
    // The area folders in the program's temporary folder.
    QStringList areaFolders() const
    {
        return QDir(temp).entryList({kAreaFolderPrefix + QLatin1Char('*')},
                                    QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The files the viewers were given so far, one a line.
    QStringList viewerFiles() const
    {
        QFile f(viewerLog);
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    }

    QString temp;
    QString viewerLog;
};

TEST_F(EndingRoads, TheViewerNamedPlainlyInTheSettingsShowsAnAreaWhateverItsNameHolds)
{
    // Blanks, quotes, ";", "," and letters beyond ASCII, written plainly.
    ASSERT_NO_FATAL_FAILURE(configureViewer(QStringLiteral("Trivok Nuvra; \"versão\", teste/visualizador")));
    const QString file = showAnArea();
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(file.startsWith(temp + QLatin1Char('/') + kAreaFolderPrefix)) << text(file);
    EXPECT_TRUE(QFileInfo(file).isFile()) << text(file);
}

TEST_F(EndingRoads, TheViewerSettingWrittenWhileTheProgramRunsIsTakenByTheNextExport)
{
    // No setting at the start; the user writes it once the map is painted.
    ASSERT_NO_FATAL_FAILURE(paintTheState());
    ASSERT_NO_FATAL_FAILURE(configureViewer(QStringLiteral("viewer/trivoknuvra")));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton45")));
    ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("Trivok Transparente")));
    const QString plain = session->dataFolder() + QStringLiteral("/perfil_Acre.kml");
    QString box;
    const auto shown = session->waitFor(
        [&](const ScreenState& st) {
            for (const Element& e : st.elements())
                if (e.window == QLatin1String("QMessageBox") && e.cls == QLatin1String("QLabel"))
                    box += e.text;
            return viewerFiles().contains(plain) || !box.isEmpty();
        },
        60s, QStringLiteral("the viewer of the setting started with the layer's KML"));
    shot(QStringLiteral("export-after-setting"));
    ASSERT_TRUE(shown) << text(session->error());
    EXPECT_TRUE(box.isEmpty()) << "a box instead of the viewer: " << text(box);
    EXPECT_EQ(viewerFiles(), QStringList{plain});
}

// How the program is ended from outside.
struct Ending {
    const char* name;
    int signal;
    bool boxOpen; // a message box waits for the user meanwhile
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

const Ending kEndings[] = {
    {"SigtermAtRest", SIGTERM, false},
    {"SighupWhileAMessageBoxWaits", SIGHUP, true},
};

class EndedFromOutside : public EndingRoads, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndedFromOutside, TheViewerItStartedAndItsAreaFolderGoAsAtTheExit)
{
    ASSERT_NO_FATAL_FAILURE(configureViewer(QStringLiteral("viewer/trivoknuvra")));
    const QString file = showAnArea();
    ASSERT_FALSE(HasFailure());
    const pid_t program = session->programPid();
    ASSERT_FALSE(othersInGroup(program).isEmpty()) << "no viewer runs";
    ASSERT_EQ(areaFolders().size(), 1);
    ASSERT_TRUE(QFileInfo(file).isFile());
    if (GetParam().boxOpen) {
        ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("rea"), QStringLiteral("xilofone")));
        const auto box = session->waitFor(
            [](const ScreenState& st) { return st.windowOfClass(QStringLiteral("QMessageBox")).has_value(); },
            30s, QStringLiteral("the box of a search without a hit"));
        ASSERT_TRUE(box) << text(session->error());
        shot(QStringLiteral("box-open"));
    }

    ASSERT_EQ(::kill(program, GetParam().signal), 0);
    ASSERT_TRUE(session->waitForExit(60s)) << "the program still runs after the signal";
    EXPECT_TRUE(groupGone(program)) << "still running: "
                                    << text(othersInGroup(program).join(QLatin1Char(' ')));
    EXPECT_TRUE(areaFolders().isEmpty()) << "left: " << text(areaFolders().join(QLatin1Char(' ')));
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd({}, GetParam().signal));
}

INSTANTIATE_TEST_SUITE_P(Endings, EndedFromOutside, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

TEST_F(EndingRoads, AtStartTheAreaFoldersOfARunThatDiedGoAndNoOthers)
{
    // A run that has ended: a process started and reaped.
    Child ended;
    ASSERT_TRUE(
        ended.start({QStringLiteral("/bin/true")}, {}, {}, session->tempFolder() + QStringLiteral("/true")));
    while (!ended.ended()) QThread::msleep(10);
    const QByteArray deadMark = QByteArray::number(ended.pid()) + "\t4242\n";
    // A run that still runs is a process of this program: a copy of a waiting
    // tool under the program's name stands for one.
    const QString runningCopy = session->tempFolder() + QStringLiteral("/virdantex");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), runningCopy));
    Child running;
    ASSERT_TRUE(running.start({runningCopy, QStringLiteral("600")}, {}, {},
                              session->tempFolder() + QStringLiteral("/running")));
    const QString runningExe = QStringLiteral("/proc/%1/exe").arg(running.pid());
    for (int tries = 0; QFileInfo(runningExe).symLinkTarget() != QFileInfo(runningCopy).canonicalFilePath();
         ++tries) {
        ASSERT_LT(tries, 1000) << "the stand-in run did not start";
        QThread::msleep(10);
    }
    const QByteArray liveMark = QByteArray::number(running.pid()) + '\t' + startTimeOf(running.pid()) + '\n';
    const auto folder = [](const QString& path, const QByteArray& mark) {
        EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/4314902")));
        QFile kml(path + QStringLiteral("/4314902/4314902_pontos_2007.kml"));
        EXPECT_TRUE(kml.open(QIODevice::WriteOnly));
        if (mark.isNull()) return;
        QFile f(path + QLatin1Char('/') + kOwnerMark);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mark);
    };
    const QString dead = temp + QLatin1Char('/') + kAreaFolderPrefix + QStringLiteral("morto1");
    const QString live = temp + QLatin1Char('/') + kAreaFolderPrefix + QStringLiteral("vivo01");
    const QString unmarked = temp + QLatin1Char('/') + kAreaFolderPrefix + QStringLiteral("semdon");
    const QString damaged = temp + QLatin1Char('/') + kAreaFolderPrefix + QStringLiteral("dano01");
    const QString otherName = temp + QStringLiteral("/outro-area-morto2");
    const QString linkTarget = session->tempFolder() + QStringLiteral("/alvo");
    const QString link = temp + QLatin1Char('/') + kAreaFolderPrefix + QStringLiteral("link01");
    folder(dead, deadMark);
    folder(live, liveMark);
    folder(unmarked, QByteArray());
    folder(damaged, "morto\n");
    folder(otherName, deadMark);
    folder(linkTarget, deadMark);
    ASSERT_TRUE(QFile::link(linkTarget, link));
    ASSERT_FALSE(HasFailure());

    ASSERT_NO_FATAL_FAILURE(startProgram());
    EXPECT_FALSE(QFileInfo::exists(dead)) << "the folder of the run that died stays";
    for (const QString& kept : {live, unmarked, damaged, otherName, linkTarget})
        EXPECT_TRUE(QFileInfo::exists(kept + QStringLiteral("/4314902/4314902_pontos_2007.kml")))
            << text(kept);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// Whether process `pid` runs (a zombie no longer does).
bool runs(const QString& pid)
{
    const QList<QByteArray> f = statFields(pid);
    return !f.isEmpty() && f[0] != "Z";
}

TEST_F(EndingRoads, AStartAfterARunThatDiedClosesTheViewerItStartedAndNoOtherProcess)
{
    ASSERT_NO_FATAL_FAILURE(configureViewer(QStringLiteral("viewer/trivoknuvra")));
    ASSERT_FALSE(showAnArea().isEmpty());
    ASSERT_FALSE(HasFailure());
    const pid_t program = session->programPid();
    const QStringList viewers = othersInGroup(program);
    ASSERT_EQ(viewers.size(), 1) << text(viewers.join(QLatin1Char(' ')));
    const QString viewer = viewers.front();

    // The run dies at once: nothing of its own end runs.
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    ASSERT_TRUE(session->waitForExit(30s));
    ASSERT_TRUE(runs(viewer)) << "the run that died left no viewer to close";
    const QStringList deadRunFolders =
        QDir(temp).entryList({QStringLiteral("virdantex-execucao-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(deadRunFolders.size(), 1);
    // The same viewer program started by someone else, under the same name.
    Child other;
    ASSERT_TRUE(other.start(
        {session->tempFolder() + QStringLiteral("/viewer/trivoknuvra")},
        {QStringLiteral("FAKE_VIEWER_LOG=") + session->tempFolder() + QStringLiteral("/other.log")}, {},
        session->tempFolder() + QStringLiteral("/other.out")));

    ASSERT_TRUE(session->startAgain(programEnv)) << text(session->error());
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form22"), 60s));
    QElapsedTimer clock;
    clock.start();
    while (runs(viewer) && clock.elapsed() < scaled(20s).count()) QThread::msleep(50);
    shot(QStringLiteral("started-again"));
    EXPECT_FALSE(runs(viewer)) << "the viewer of the run that died still runs";
    EXPECT_TRUE(other.running()) << "a viewer the program did not start was ended";
    EXPECT_TRUE(areaFolders().isEmpty()) << "left: " << text(areaFolders().join(QLatin1Char(' ')));
    // The folder the dead run kept for itself went with its viewer.
    for (const QString& f : deadRunFolders)
        EXPECT_FALSE(QFileInfo::exists(temp + QLatin1Char('/') + f)) << text(f);
}

} // namespace
} // namespace census::roads
