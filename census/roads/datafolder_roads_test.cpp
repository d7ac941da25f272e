// The roads of the data folder itself: an opened level leaves its KML and
// no working copy; a disk that fills while a level is opened leaves no cut
// copy and no cut KML, and the opening after room was made is whole; a cut
// copy put in the folder by hand is made again; a second run started on a
// folder a live run holds (also a run of a copy of the program under
// another file name) says which run and ends without touching anything, and
// a start after a run that died takes the folder over and removes the draft
// a save of that run left in a folder the user chose, whatever its
// temporary folder; a link where the hold goes ends each start with its
// why; a data folder removed while the program runs is named by every
// command, and "Saída" and the title bar's close box still end it.
#include "road_steps.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace census::roads {
namespace {

const QString kNational = QStringLiteral("Brasil - Todo os munic");
const QString kNationalBase = QStringLiteral("perfil_Brasilmunicipio");
const QString kHold = QStringLiteral(".virdantex-execucao");
const QString kRecord = QStringLiteral(".virdantex-copias");
const QString kFiller = QStringLiteral("enchimento.bin");
// A boot of the machine that is not its present one.
const QByteArray kEarlierBoot = "11111111-2222-4333-8444-555555555555";
// The small disk: the demo data, the layer's copies and its KML fit.
constexpr qint64 kSmallDiskBytes = qint64(200) << 20;

// The names in the data folder's top that the program writes there: the
// level's copies and KML, and temporary files.
QStringList programFilesIn(const QString& folder)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(kNationalBase, Qt::CaseInsensitive) || name.startsWith(QLatin1String(".~")))
            out << name;
    out.sort();
    return out;
}

// The names on the record of the program's files in `folder`.
QStringList recordedNames(const QString& folder)
{
    QFile record(folder + QLatin1Char('/') + kRecord);
    QStringList names;
    if (!record.open(QIODevice::ReadOnly)) return names;
    // A line: the run (its process, its start and, written since, its boot),
    // then the file's name.
    for (const QByteArray& line : record.readAll().split('\n'))
        if (const qsizetype tabs = line.count('\t'); tabs == 2 || tabs == 3)
            names << QString::fromUtf8(line.mid(line.lastIndexOf('\t') + 1));
    names.sort();
    return names;
}

// Writes `text` into a file of /proc; false when it cannot.
bool writeProcFile(const char* file, const QByteArray& text)
{
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

// The text of the message box on a screen.
QString boxText(const ScreenState& st)
{
    QString text;
    for (const Element& e : st.elements())
        if (e.window == QLatin1String("QMessageBox") && e.cls == QLatin1String("QLabel")) text += e.text;
    return text;
}

// The folder and all below it with their size and time, to tell that
// nothing changed (a file made and removed again changes its folder's time).
QStringList snapshot(const QString& folder)
{
    QStringList out{QStringLiteral(".\t") +
                    QString::number(QFileInfo(folder).lastModified().toMSecsSinceEpoch())};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out << QDir(folder).relativeFilePath(info.filePath()) + QLatin1Char('\t') +
                   QString::number(info.size()) + QLatin1Char('\t') +
                   QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// The differences between two snapshots, for a failure's message.
QString changesBetween(const QStringList& before, const QStringList& after)
{
    QStringList changed;
    for (const QString& line : after)
        if (!before.contains(line)) changed << QStringLiteral("now ") + line;
    for (const QString& line : before)
        if (!after.contains(line)) changed << QStringLiteral("was ") + line;
    return changed.join(QLatin1Char('\n'));
}

class DataFolderRoads : public RoadTest {
public:
    void TearDown() override
    {
        RoadTest::TearDown();
        if (!mounted.isEmpty()) ::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH);
    }

    // A small disk (tmpfs) on the data folder, seen by this test and the
    // program it starts only (a mount namespace of the test's own: root's,
    // or, for another user, one in a user namespace of its own where the
    // machine allows it); the reason when this machine cannot make one.
    QString useSmallDisk()
    {
        const uid_t user = ::geteuid();
        const gid_t group = ::getegid();
        if (user != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return QStringLiteral("no user namespace to mount a small file system in: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
            // The same ids inside as outside.
            if (!writeProcFile("/proc/self/setgroups", "deny") ||
                !writeProcFile("/proc/self/uid_map",
                               QByteArray::number(user) + ' ' + QByteArray::number(user) + " 1") ||
                !writeProcFile("/proc/self/gid_map",
                               QByteArray::number(group) + ' ' + QByteArray::number(group) + " 1"))
                return QStringLiteral("the user namespace's ids cannot be set: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
        } else if (::unshare(CLONE_NEWNS) != 0) {
            return QStringLiteral("no mount namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mounts cannot be made private: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        session->setDataFolderPreparer([this](const QString& folder) {
            const QByteArray options = "size=" + QByteArray::number(kSmallDiskBytes);
            if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
                return false;
            mounted = folder;
            return true;
        });
        return {};
    }
    // Leaves `bytes` free on the data folder's disk (a file of the test's
    // fills the rest).
    void leaveFree(qint64 bytes)
    {
        const QString filler = session->dataFolder() + QLatin1Char('/') + kFiller;
        QFile::remove(filler);
        struct statvfs disk {};
        ASSERT_EQ(::statvfs(QFile::encodeName(session->dataFolder()).constData(), &disk), 0);
        const qint64 available = qint64(disk.f_bavail) * qint64(disk.f_frsize);
        ASSERT_GT(available, bytes);
        const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::posix_fallocate(fd, 0, off_t(available - bytes)), 0);
        ::close(fd);
    }
    void freeTheDisk() { QFile::remove(session->dataFolder() + QLatin1Char('/') + kFiller); }

    // Items of the KML `kml` and how many have no outline, as ogrinfo reads them.
    std::pair<int, int> kmlItems(const QString& kml)
    {
        QString out;
        const int code = runTool(
            {QStringLiteral("ogrinfo"), QStringLiteral("-q"), QStringLiteral("-dialect"),
             QStringLiteral("SQLite"), QStringLiteral("-sql"),
             QStringLiteral("SELECT COUNT(*) AS n, SUM(geometry IS NULL) AS semgeo FROM ") + kNationalBase,
             kml},
            {}, &out);
        EXPECT_EQ(code, 0) << text(out);
        auto field = [&](const QString& name) {
            const qsizetype at = out.indexOf(name + QStringLiteral(" (Integer) = "));
            return at < 0 ? -1
                          : out.mid(at)
                                .section(QLatin1Char('='), 1, 1)
                                .section(QLatin1Char('\n'), 0, 0)
                                .trimmed()
                                .toInt();
        };
        return {field(QStringLiteral("n")), field(QStringLiteral("semgeo"))};
    }
    // The start that cannot hold the data folder: its box says `says` (what
    // it says is given back), and once answered the program ends, refused.
    QString expectRefusedStart(const QString& says)
    {
        const auto box = session->waitFor(
            [](const ScreenState& st) { return st.windowOfClass(QStringLiteral("QMessageBox")).has_value(); },
            60s, QStringLiteral("the start's box"));
        EXPECT_TRUE(box) << text(session->error());
        if (!box) return {};
        shot(QStringLiteral("start-refused"));
        const QString said = boxText(*box);
        EXPECT_TRUE(said.contains(says)) << text(said);
        EXPECT_TRUE(said.contains(QStringLiteral("Esta execução termina sem alterar nada"))) << text(said);
        EXPECT_FALSE(box->window(QStringLiteral("Form22"))) << "the program went on to its splash";
        EXPECT_TRUE(pressBoxUntilEnded([this] { return session->state(2s); },
                                       [this] { return session->programEnded(); }))
            << "the refused start still runs";
        const std::optional<int> status = session->programEnded();
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 2)
            << "status " << (status ? *status : -1);
        return said;
    }
    // Presses the button of the box on `screen` until the program ends (a
    // box seen before the window manager placed it misses a click); false
    // when it still runs after a minute.
    bool pressBoxUntilEnded(const std::function<std::optional<ScreenState>()>& screen,
                            const std::function<std::optional<int>()>& ended)
    {
        const auto until = std::chrono::steady_clock::now() + scaled(60s);
        while (!ended() && std::chrono::steady_clock::now() < until) {
            const std::optional<ScreenState> st = screen();
            const auto ok = st ? st->find([](const Element& e) {
                return e.window == QLatin1String("QMessageBox") && e.cls == QLatin1String("QPushButton");
            })
                               : std::nullopt;
            if (ok) session->click(*ok);
            for (int i = 0; i < 20 && !ended(); ++i) QThread::msleep(100);
        }
        return ended().has_value();
    }
    // The second run's screen once it shows its box; nothing when it ends
    // or shows none.
    std::optional<ScreenState> waitSecondRunsBox()
    {
        for (int i = 0; i < 600; ++i) {
            if (session->secondProgramEnded()) break;
            std::optional<ScreenState> st = session->secondProgramState(2s);
            if (st && st->windowOfClass(QStringLiteral("QMessageBox"))) return st;
        }
        return std::nullopt;
    }
    // Presses the second run's box's button: the second run ends, refused.
    void answerSecondRunsBox(const ScreenState& box)
    {
        ASSERT_TRUE(box.windowOfClass(QStringLiteral("QMessageBox")));
        ASSERT_TRUE(pressBoxUntilEnded([this] { return session->secondProgramState(2s); },
                                       [this] { return session->secondProgramEnded(); }))
            << "the second run still runs";
        const std::optional<int> status = session->secondProgramEnded();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "status " << *status;
    }
    // A second run of the program started beside the run `first`: its box
    // says that `first` holds the folder and since when, and once answered
    // the second run ends, refused.
    void expectSecondRunRefused(pid_t first)
    {
        ASSERT_TRUE(session->startSecondProgram(programEnv)) << text(session->error());
        const std::optional<ScreenState> box = waitSecondRunsBox();
        ASSERT_TRUE(box) << "no box from the second run";
        shot(QStringLiteral("second-run"));
        const QString said = boxText(*box);
        EXPECT_TRUE(said.contains(QStringLiteral("já está em uso por outra execução do programa")))
            << text(said);
        EXPECT_TRUE(said.contains(QStringLiteral("processo %1,").arg(first))) << text(said);
        EXPECT_TRUE(said.contains(QStringLiteral(" às "))) << "no start time: " << text(said);
        ASSERT_NO_FATAL_FAILURE(answerSecondRunsBox(*box));
    }
    QString dataTop() const { return session->dataFolder(); }
    QString national() const
    {
        return dataTop() + QStringLiteral("/Base de Informaçoes/Perfil dos Municipios/Perfil 2009/") +
               kNationalBase;
    }

    QString mounted;
};

// The road: the disk fills during the opening of the national
// level, first while its copies are made, then while the converter writes
// its KML; neither leaves a file behind, each says the disk is full, and
// with room made the level opens whole.
TEST_F(DataFolderRoads, ADiskThatFillsDuringAnOpeningLeavesNoCutFileAndTheNextOpeningIsWhole)
{
    const QString why = useSmallDisk();
    if (!why.isEmpty()) GTEST_SKIP() << text(why);
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    const int items = int(readTable(national() + QStringLiteral(".dbf"), {QStringLiteral("ID_")}).size());
    ASSERT_GT(items, 5000);

    // Room for half the layer's shapes: the copy cannot be made.
    ASSERT_NO_FATAL_FAILURE(leaveFree(qint64(1) << 20));
    ASSERT_NO_FATAL_FAILURE(openFolder(profileFolder()));
    ASSERT_NO_FATAL_FAILURE(chooseLevel(kNational));
    const QString copying = answerBox(QStringLiteral("Cancelado"));
    EXPECT_TRUE(copying.contains(QStringLiteral("está cheio"))) << text(copying);
    EXPECT_TRUE(programFilesIn(dataTop()).isEmpty())
        << text(programFilesIn(dataTop()).join(QLatin1Char(' ')));
    EXPECT_FALSE(QFileInfo::exists(dataTop() + QLatin1Char('/') + kRecord));

    // Room for the copies, not for the KML: the conversion fails.
    ASSERT_NO_FATAL_FAILURE(leaveFree(qint64(8) << 20));
    ASSERT_NO_FATAL_FAILURE(chooseLevel(kNational));
    const QString converting = answerBox(QStringLiteral("Falha na conversão da camada para KML"));
    shot(QStringLiteral("conversion-failed"));
    EXPECT_TRUE(converting.contains(QStringLiteral("está cheio"))) << text(converting);
    ASSERT_NO_FATAL_FAILURE(waitLevelOpened(QStringLiteral("the national level opened")));
    // No KML, cut or whole, no copy and no temporary.
    EXPECT_TRUE(programFilesIn(dataTop()).isEmpty())
        << text(programFilesIn(dataTop()).join(QLatin1Char(' ')));

    // Room made: the next opening copies and converts the layer whole.
    freeTheDisk();
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton1")));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form11")));
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), kNational));
    EXPECT_EQ(text(programFilesIn(dataTop()).join(QLatin1Char(' '))),
              text(kNationalBase + QStringLiteral(".kml")));
    const auto [placemarks, withoutOutline] =
        kmlItems(dataTop() + QLatin1Char('/') + kNationalBase + QStringLiteral(".kml"));
    EXPECT_EQ(placemarks, items);
    EXPECT_EQ(withoutOutline, 0);
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    shot(QStringLiteral("painted-after-room-was-made"));
    ASSERT_NO_FATAL_FAILURE(chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Saída")}));
    ASSERT_TRUE(session->waitForExit(60s)) << "the program still runs after \"Saída\"";
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd());
}

// The national level opened, then opened again from the chooser: each
// opening converts the layer to its KML from working copies of its files in
// the data folder, and deletes them once converted: no copy, no temporary,
// and nothing of them on the record; the KML has every item.
TEST_F(DataFolderRoads, AnOpenedLevelLeavesItsKmlAndNoWorkingCopy)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    const int items = int(readTable(national() + QStringLiteral(".dbf"), {QStringLiteral("ID_")}).size());
    ASSERT_GT(items, 5000);
    const QString kml = kNationalBase + QStringLiteral(".kml");
    for (const QString& opening : {QStringLiteral("opened"), QStringLiteral("opened-again")}) {
        SCOPED_TRACE(text(opening));
        if (opening != QLatin1String("opened")) {
            ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton1")));
            ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form11")));
        }
        ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), kNational));
        shot(opening);
        EXPECT_EQ(text(programFilesIn(dataTop()).join(QLatin1Char(' '))), text(kml));
        EXPECT_EQ(text(recordedNames(dataTop()).join(QLatin1Char(' '))), text(kml));
        const auto [placemarks, withoutOutline] = kmlItems(dataTop() + QLatin1Char('/') + kml);
        EXPECT_EQ(placemarks, items);
        EXPECT_EQ(withoutOutline, 0);
    }
    ASSERT_NO_FATAL_FAILURE(chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Saída")}));
    ASSERT_TRUE(session->waitForExit(60s)) << "the program still runs after \"Saída\"";
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd());
}

// The disk fills while the national level's KML is converted: the globe
// export then says that the opening could not make the KML, not that another
// program removed it; with room made, the level chosen again makes the KML it
// lacks, and the painted map goes to the globe viewer without a word.
TEST_F(DataFolderRoads, ALevelWhoseKmlCouldNotBeMadeSaysSoAndMakesItWhenChosenAgain)
{
    const QString why = useSmallDisk();
    if (!why.isEmpty()) GTEST_SKIP() << text(why);
    const QString log = session->tempFolder() + QStringLiteral("/viewer.log");
    programEnv << QStringLiteral("FAKE_VIEWER_LOG=") + log;
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    const QString viewer = dataTop() + QStringLiteral("/Trivok/Trivok Nuvra/client/trivoknuvra.exe");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(viewer).path()));
    ASSERT_TRUE(QFile::link(QStringLiteral(FAKE_VIEWER), viewer));
    const int items = int(readTable(national() + QStringLiteral(".dbf"), {QStringLiteral("ID_")}).size());
    const auto exportPainted = [&] {
        ASSERT_NO_FATAL_FAILURE(paintVariable(0));
        ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton45")));
        ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("Trivok Pintado")));
        ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("100%")));
    };
    const QString painted = dataTop() + QLatin1Char('/') + kNationalBase + QStringLiteral("A.kml");
    // The box the export shows, or empty once the viewer was given the
    // painted KML.
    const auto exportAnswer = [&] {
        QString said;
        const auto done = session->waitFor(
            [&](const ScreenState& st) {
                said = boxText(st);
                if (!said.isEmpty()) return true;
                QFile f(log);
                return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(painted);
            },
            120s, QStringLiteral("a box, or the painted KML given to the viewer"));
        EXPECT_TRUE(done) << text(session->error());
        return said;
    };

    // Room for the copies, not for the KML.
    ASSERT_NO_FATAL_FAILURE(leaveFree(qint64(8) << 20));
    ASSERT_NO_FATAL_FAILURE(openFolder(profileFolder()));
    ASSERT_NO_FATAL_FAILURE(chooseLevel(kNational));
    const QString converting = answerBox(QStringLiteral("Falha na conversão da camada para KML"));
    EXPECT_TRUE(converting.contains(QStringLiteral("está cheio"))) << text(converting);
    ASSERT_NO_FATAL_FAILURE(waitLevelOpened(QStringLiteral("the national level opened")));
    const QString kml = dataTop() + QLatin1Char('/') + kNationalBase + QStringLiteral(".kml");
    ASSERT_FALSE(QFileInfo::exists(kml));

    // The export says the opening's why.
    freeTheDisk();
    ASSERT_NO_FATAL_FAILURE(exportPainted());
    const QString refused = exportAnswer();
    EXPECT_TRUE(refused.contains(QStringLiteral("não foi feito ao abrir o nível geográfico")))
        << text(refused);
    EXPECT_TRUE(refused.contains(QStringLiteral("está cheio"))) << text(refused);
    EXPECT_FALSE(refused.contains(QStringLiteral("outro programa"))) << text(refused);
    ASSERT_NO_FATAL_FAILURE(answerBox(QString()));

    // The level chosen again makes its KML, and the export goes through.
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("rea"), QStringLiteral("SpeedButton1")));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form11")));
    ASSERT_NO_FATAL_FAILURE(openFolder(profileFolder()));
    ASSERT_NO_FATAL_FAILURE(chooseLevel(kNational));
    ASSERT_NO_FATAL_FAILURE(waitLevelOpened(QStringLiteral("the national level opened again")));
    EXPECT_FALSE(now().windowOfClass(QStringLiteral("QMessageBox"))) << text(now().summary());
    ASSERT_TRUE(QFileInfo::exists(kml)) << "the opening made no KML";
    EXPECT_EQ(kmlItems(kml).first, items);
    ASSERT_NO_FATAL_FAILURE(exportPainted());
    const QString said = exportAnswer();
    EXPECT_TRUE(said.isEmpty()) << text(said);
    ASSERT_NO_FATAL_FAILURE(chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Saída")}));
    ASSERT_TRUE(session->waitForExit(60s)) << "the program still runs after \"Saída\"";
}

// The cut copy of the issue, put in the folder by hand: the opening does not
// take it, and the layer's KML has every item with its outline.
TEST_F(DataFolderRoads, ACutCopyLeftInTheFolderIsMadeAgainAndTheKmlIsWhole)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    QFile source(national() + QStringLiteral(".shp"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    const QString cut = dataTop() + QLatin1Char('/') + kNationalBase + QStringLiteral(".shp");
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole.left(qsizetype(1) << 20));
    }
    const int items = int(readTable(national() + QStringLiteral(".dbf"), {QStringLiteral("ID_")}).size());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), kNational));
    const auto [placemarks, withoutOutline] =
        kmlItems(dataTop() + QLatin1Char('/') + kNationalBase + QStringLiteral(".kml"));
    EXPECT_EQ(placemarks, items);
    EXPECT_EQ(withoutOutline, 0);
    QFile left(cut);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), whole) << "the copy there stays cut";
    ASSERT_NO_FATAL_FAILURE(chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Saída")}));
    ASSERT_TRUE(session->waitForExit(60s));
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd({kNationalBase.toLower() + QStringLiteral(".shp")}));
}

TEST_F(DataFolderRoads, ASecondRunOnTheFolderSaysWhichRunHoldsItAndEndsWithoutTouchingIt)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    const pid_t first = session->programPid();
    const QStringList before = snapshot(dataTop());

    ASSERT_NO_FATAL_FAILURE(expectSecondRunRefused(first));
    const QStringList after = snapshot(dataTop());
    EXPECT_EQ(after, before) << "the second run changed the data folder:\n"
                             << text(changesBetween(before, after));
    ASSERT_TRUE(session->programRunning()) << "the first run ended";

    // The first run dies: the next start takes the folder over.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(session->waitForExit(30s));
    ASSERT_TRUE(session->startAgain(programEnv)) << text(session->error());
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form22"), 60s));
    QFile hold(dataTop() + QLatin1Char('/') + kHold);
    ASSERT_TRUE(hold.open(QIODevice::ReadOnly));
    EXPECT_TRUE(hold.readAll().startsWith(QByteArray::number(session->programPid()) + '\t'));
    EXPECT_FALSE(now().windowOfClass(QStringLiteral("QMessageBox"))) << text(now().summary());
}

// The words process `pid` was started with.
QStringList commandLineOf(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList words;
    for (const QByteArray& word : file.readAll().split('\0'))
        if (!word.isEmpty()) words << QString::fromLocal8Bit(word);
    return words;
}

// A run of a copy of the program under another file name (a second
// install, say) holds the data folder as any run does: the program started
// beside it is refused as a second run, and the first run's own folder, its
// copies of the level and their record stay as they were.
TEST_F(DataFolderRoads, ARunOfACopyOfTheProgramUnderAnotherNameRefusesASecondRun)
{
    const QString copy = session->tempFolder() + QStringLiteral("/outra-instalacao/censo-copia");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VIRDANTEX_PROGRAM), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner));
    const QString runsTemp = session->tempFolder() + QStringLiteral("/tmp-execucoes");
    const QString chosen = session->tempFolder() + QStringLiteral("/Mapas do usuario");
    ASSERT_TRUE(QDir().mkpath(runsTemp) && QDir().mkpath(chosen));
    programEnv << QStringLiteral("TMPDIR=") + runsTemp;
    session->setProgramFile(copy);
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    const pid_t first = session->programPid();
    ASSERT_TRUE(commandLineOf(first).contains(copy)) << "the first run is not the copy";
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    // A map saved into a folder of the user's: the run's own folder, in its
    // temporary folder, holds the save's scratch.
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton10")));
    ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("Arquivo Imagem(JPEG)")));
    const QString saved = chosen + QStringLiteral("/mapa.jpg");
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(saved));
    ASSERT_TRUE(session->waitForFile(saved, 60s)) << "the map was not saved";
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    const QStringList runFolders =
        QDir(runsTemp).entryList({QStringLiteral("virdantex-execucao-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(runFolders.size(), 1) << text(runFolders.join(QLatin1Char(' ')));
    const QString runFolder = runsTemp + QLatin1Char('/') + runFolders.front();
    ASSERT_TRUE(QFileInfo::exists(dataTop() + QLatin1Char('/') + kRecord))
        << "the level's copies are on no record";
    const QStringList before = snapshot(dataTop()), runBefore = snapshot(runFolder);

    session->setProgramFile({});
    ASSERT_NO_FATAL_FAILURE(expectSecondRunRefused(first));
    const QStringList after = snapshot(dataTop()), runAfter = snapshot(runFolder);
    EXPECT_EQ(after, before) << "the second run changed the data folder:\n"
                             << text(changesBetween(before, after));
    EXPECT_EQ(runAfter, runBefore) << "the second run changed the first run's own folder:\n"
                                   << text(changesBetween(runBefore, runAfter));
    ASSERT_TRUE(session->programRunning()) << "the first run ended";
    QFile hold(dataTop() + QLatin1Char('/') + kHold);
    ASSERT_TRUE(hold.open(QIODevice::ReadOnly));
    EXPECT_TRUE(hold.readAll().startsWith(QByteArray::number(first) + '\t'));
}

// The process that traces process `pid` (0: none), as its status says.
qint64 tracerOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toLongLong();
    return 0;
}

// The drafts of `name` in `folder` (".~<token>~<name>").
QStringList draftsOf(const QString& folder, const QString& name)
{
    return QDir(folder).entryList({QStringLiteral(".~*~") + name}, QDir::Files | QDir::Hidden | QDir::System);
}

// A save into a folder the user chose, cut short when the run was killed
// with its draft there; the next start on the data folder, with another
// temporary folder, removes the draft and the dead run's own folder of its
// temporary folder, and leaves the user's files.
TEST_F(DataFolderRoads, AStartWithAnotherTemporaryFolderRemovesTheDraftOfASaveCutShortByAKill)
{
    if (runTool({QStringLiteral("strace"), QStringLiteral("-V")}, {}) != 0)
        GTEST_SKIP() << "no strace to hold the save between its draft and its file";
    const QString firstTemp = session->tempFolder() + QStringLiteral("/tmp-primeira");
    const QString nextTemp = session->tempFolder() + QStringLiteral("/tmp-seguinte");
    const QString chosen = session->tempFolder() + QStringLiteral("/Mapas do usuario");
    ASSERT_TRUE(QDir().mkpath(firstTemp) && QDir().mkpath(nextTemp) && QDir().mkpath(chosen));
    const QString usersFile = chosen + QStringLiteral("/notas.txt");
    {
        QFile f(usersFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("do usuário\n");
    }
    const QString firstTempEnv = QStringLiteral("TMPDIR=") + firstTemp;
    programEnv << firstTempEnv;
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton10")));
    ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("Arquivo Imagem(JPEG)")));
    const QString saved = chosen + QStringLiteral("/mapa.jpg");
    const auto edit = waitControl(QStringLiteral("QFileDialog"), QStringLiteral("fileNameEdit"), true, 60s);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(session->click(edit));
    ASSERT_NO_FATAL_FAILURE(
        typeHere(QStringLiteral("QFileDialog"), QStringLiteral("fileNameEdit"), saved, true));

    // From here every rename of the program waits a while: the save's
    // draft stays in the folder before it takes the file's name, and the
    // run is killed then, as a power cut or a logout kills it.
    const pid_t program = session->programPid();
    const auto renameDelay = std::chrono::duration_cast<std::chrono::microseconds>(scaled(3s));
    Child tracer;
    ASSERT_TRUE(tracer.start(
        {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
         QStringLiteral("/dev/null"), QStringLiteral("-p"), QString::number(program), QStringLiteral("-e"),
         QStringLiteral("trace=rename,renameat,renameat2"), QStringLiteral("-e"),
         QStringLiteral("inject=rename,renameat,renameat2:delay_enter=%1").arg(renameDelay.count())},
        {}, {}, session->tempFolder() + QStringLiteral("/strace.out")));
    for (int i = 0; tracerOf(program) == 0; ++i) {
        if (tracer.ended()) GTEST_SKIP() << "strace cannot trace the program here";
        ASSERT_LT(i, 1000) << "strace did not take the program";
        QThread::msleep(10);
    }
    ASSERT_TRUE(session->key(QStringLiteral("Return")));
    QElapsedTimer clock;
    clock.start();
    while (draftsOf(chosen, QStringLiteral("mapa.jpg")).isEmpty()) {
        ASSERT_LT(clock.elapsed(), scaled(60s).count()) << "the save made no draft";
        QThread::msleep(20);
    }
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    ASSERT_TRUE(session->waitForExit(30s));
    tracer.stop();
    ASSERT_EQ(draftsOf(chosen, QStringLiteral("mapa.jpg")).size(), 1);
    ASSERT_FALSE(QFileInfo::exists(saved));
    ASSERT_TRUE(QFileInfo::exists(chosen + QLatin1Char('/') + kRecord));
    const QStringList deadRunFolders = QDir(firstTemp).entryList({QStringLiteral("virdantex-execucao-*")},
                                                                 QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(deadRunFolders.size(), 1);

    programEnv.removeAll(firstTempEnv);
    programEnv << QStringLiteral("TMPDIR=") + nextTemp;
    ASSERT_TRUE(session->startAgain(programEnv)) << text(session->error());
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form22"), 60s));
    shot(QStringLiteral("next-start"));
    EXPECT_TRUE(draftsOf(chosen, QStringLiteral("mapa.jpg")).isEmpty())
        << "the draft of the run that died is left";
    EXPECT_FALSE(QFileInfo::exists(chosen + QLatin1Char('/') + kRecord)) << "its record is left";
    EXPECT_TRUE(QFileInfo::exists(firstTemp)) << "the temporary folder itself went";
    EXPECT_FALSE(QFileInfo::exists(firstTemp + QLatin1Char('/') + deadRunFolders.front()))
        << "the run folder of the run that died is left";
    QFile f(usersFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("do usuário\n"));
}

// A hold naming a live process, recorded before the machine started again
// (the process that got the same id and start time since stands for it,
// started as the program is: under the same memory checker, say): the start
// takes the folder over, and leaves that process.
TEST_F(DataFolderRoads, AHoldRecordedBeforeTheMachineStartedAgainIsTakenOver)
{
    const QString log = session->tempFolder() + QStringLiteral("/outro.log");
    Child other;
    ASSERT_TRUE(
        other.start(session->programWrapper() << QStringLiteral(FAKE_VIEWER) << QStringLiteral("outro"),
                    {QStringLiteral("FAKE_VIEWER_LOG=") + log}, {},
                    session->tempFolder() + QStringLiteral("/outro.out")));
    // It runs once it wrote what it was given.
    QElapsedTimer clock;
    clock.start();
    while (QFileInfo(log).size() == 0) {
        ASSERT_TRUE(other.running()) << "the other program ended";
        ASSERT_LT(clock.elapsed(), scaled(60s).count()) << "the other program did not start";
        QThread::msleep(20);
    }
    const QByteArray holder =
        QByteArray::number(other.pid()) + '\t' + startTimeOf(other.pid()) + '\t' + kEarlierBoot + '\n';
    session->setDataFolderFinisher([&](const QString& folder) {
        QFile hold(folder + QLatin1Char('/') + kHold);
        return hold.open(QIODevice::WriteOnly) && hold.write(holder) == holder.size();
    });
    ASSERT_TRUE(session->start(programEnv)) << text(session->error());
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form22"), 60s));
    EXPECT_FALSE(now().windowOfClass(QStringLiteral("QMessageBox"))) << text(now().summary());
    QFile hold(dataTop() + QLatin1Char('/') + kHold);
    ASSERT_TRUE(hold.open(QIODevice::ReadOnly));
    EXPECT_TRUE(hold.readAll().startsWith(QByteArray::number(session->programPid()) + '\t'));
    EXPECT_TRUE(other.running()) << "the start ended the other program";
}

// A folder where the hold goes (the hidden hold's name): the start says
// that it is a folder and what to do, and ends leaving the folder, and the
// data folder, as they were.
TEST_F(DataFolderRoads, AFolderWhereTheHoldGoesEndsTheStartWithItsWhy)
{
    QStringList before;
    session->setDataFolderFinisher([&](const QString& folder) {
        const QString inPlace = folder + QLatin1Char('/') + kHold;
        QFile inside(inPlace + QStringLiteral("/notas.txt"));
        const bool made =
            QDir().mkpath(inPlace) && inside.open(QIODevice::WriteOnly) && inside.write("do usuário\n") > 0;
        inside.close();
        before = snapshot(folder);
        return made;
    });
    ASSERT_TRUE(session->start(programEnv)) << text(session->error());
    const QString said =
        expectRefusedStart(dataTop() + QLatin1Char('/') + kHold + QStringLiteral(" é uma pasta"));
    EXPECT_TRUE(said.contains(QStringLiteral("Mova, renomeie ou apague essa pasta"))) << text(said);
    const QStringList after = snapshot(dataTop());
    EXPECT_EQ(after, before) << "the refused start changed the data folder:\n"
                             << text(changesBetween(before, after));
    QFile inside(dataTop() + QLatin1Char('/') + kHold + QStringLiteral("/notas.txt"));
    ASSERT_TRUE(inside.open(QIODevice::ReadOnly));
    EXPECT_EQ(inside.readAll(), QByteArray("do usuário\n"));
}

// A link where the hold goes, leading to a file of the user's outside the
// data folder: the start says that it is a link and what to do, and ends
// leaving the link, its file and the data folder as they were; so does a
// second start.
TEST_F(DataFolderRoads, ALinkWhereTheHoldGoesEndsEachStartWithItsWhyAndItsFileStays)
{
    const QString usersFile = session->tempFolder() + QStringLiteral("/notas do usuario.txt");
    const QByteArray usersText = "do usuário\n";
    QStringList before;
    session->setDataFolderFinisher([&](const QString& folder) {
        QFile f(usersFile);
        const bool made = f.open(QIODevice::WriteOnly) && f.write(usersText) == usersText.size();
        f.close();
        const bool linked = QFile::link(usersFile, folder + QLatin1Char('/') + kHold);
        before = snapshot(folder);
        return made && linked;
    });
    ASSERT_TRUE(session->start(programEnv)) << text(session->error());
    const QString link = dataTop() + QLatin1Char('/') + kHold;
    for (int start = 1; start <= 2; ++start) {
        if (start == 2) {
            ASSERT_TRUE(session->startAgain(programEnv)) << text(session->error());
        }
        const QString said =
            expectRefusedStart(link + QStringLiteral(" é um atalho (link simbólico) para ") + usersFile);
        EXPECT_TRUE(said.contains(QStringLiteral("Apague o atalho"))) << text(said);
        const QStringList after = snapshot(dataTop());
        EXPECT_EQ(after, before) << "start " << start << " changed the data folder:\n"
                                 << text(changesBetween(before, after));
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), usersFile) << "start " << start;
        QFile f(usersFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), usersText) << "start " << start << " wrote into the user's file";
    }
}

// The disk full at the start: the start says so and ends changing nothing;
// with room made, the next start holds the folder.
TEST_F(DataFolderRoads, ADiskFullAtTheStartEndsItWithItsWhyAndTheNextStartHoldsTheFolder)
{
    const QString why = useSmallDisk();
    if (!why.isEmpty()) GTEST_SKIP() << text(why);
    QStringList before;
    session->setDataFolderFinisher([&](const QString& folder) {
        const QString filler = folder + QLatin1Char('/') + kFiller;
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0) return false;
        const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        const bool filled =
            ::posix_fallocate(fd, 0, off_t(qint64(disk.f_bavail) * qint64(disk.f_frsize))) == 0;
        ::close(fd);
        before = snapshot(folder);
        return filled;
    });
    ASSERT_TRUE(session->start(programEnv)) << text(session->error());
    const QString said = expectRefusedStart(QStringLiteral("está cheio"));
    EXPECT_TRUE(said.contains(QStringLiteral("Libere espaço no disco"))) << text(said);
    const QStringList after = snapshot(dataTop());
    EXPECT_EQ(after, before) << "the refused start changed the data folder:\n"
                             << text(changesBetween(before, after));

    freeTheDisk();
    ASSERT_TRUE(session->startAgain(programEnv)) << text(session->error());
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form22"), 60s));
    QFile hold(dataTop() + QLatin1Char('/') + kHold);
    ASSERT_TRUE(hold.open(QIODevice::ReadOnly));
    EXPECT_TRUE(hold.readAll().startsWith(QByteArray::number(session->programPid()) + '\t'));
}

// The topmost of `windows` in the window manager's stacking `order`: its
// place there (-1: none of them is there) and the window.
std::pair<int, qulonglong> topmostOf(const std::vector<qulonglong>& order,
                                     const std::vector<qulonglong>& windows)
{
    for (int i = int(order.size()) - 1; i >= 0; --i)
        if (std::find(windows.begin(), windows.end(), order[size_t(i)]) != windows.end())
            return {i, order[size_t(i)]};
    return {-1, 0};
}

// A second run started while the first shows its splash: the second's box
// comes above the splash, where the user sees and answers it, and stays
// above it when the splash comes forward.
TEST_F(DataFolderRoads, ASecondRunsBoxComesAboveTheFirstRunsSplash)
{
    ASSERT_NO_FATAL_FAILURE(startProgram());
    waitControl(QStringLiteral("Form22"), QStringLiteral("Panel1"), true, 60s);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(session->startSecondProgram()) << text(session->error());
    const std::optional<ScreenState> seen = waitSecondRunsBox();
    ASSERT_TRUE(seen) << "no box from the second run";
    // Both places as they are once the window manager keeps both windows,
    // read again until they lie over each other (a place read before the
    // window manager placed its window is stale).
    QRect overlap, boxPlace, splashPlace;
    QElapsedTimer placing;
    placing.start();
    while (overlap.isEmpty()) {
        if (placing.elapsed() >= scaled(60s).count()) break;
        const std::vector<qulonglong> order = session->stackingOrder();
        const bool managed = topmostOf(order, session->windowsOf(session->programPid())).first >= 0 &&
                             topmostOf(order, session->windowsOf(session->secondProgramPid())).first >= 0;
        const std::optional<ScreenState> firstNow = session->state(2s);
        const std::optional<ScreenState> secondNow = session->secondProgramState(2s);
        const std::optional<Element> splashNow =
            firstNow ? firstNow->control(QStringLiteral("Form22"), QStringLiteral("Panel1")) : std::nullopt;
        const std::optional<Element> boxNow =
            secondNow ? secondNow->windowOfClass(QStringLiteral("QMessageBox")) : std::nullopt;
        if (managed && splashNow && boxNow) {
            splashPlace = splashNow->rect;
            boxPlace = boxNow->rect;
            overlap = boxPlace.intersected(splashPlace);
        }
        if (overlap.isEmpty()) QThread::msleep(100);
    }
    ASSERT_FALSE(overlap.isEmpty()) << "the box and the splash do not overlap: box " << boxPlace.x() << ','
                                    << boxPlace.y() << ' ' << boxPlace.width() << 'x' << boxPlace.height()
                                    << ", splash " << splashPlace.x() << ',' << splashPlace.y() << ' '
                                    << splashPlace.width() << 'x' << splashPlace.height();
    // The box drawn: its face, not the splash's black, where both lie (its
    // mapping and drawing come a moment after the probe sees it).
    int black = 0;
    for (int i = 0; i < 100; ++i) {
        const QImage screen = shot(QStringLiteral("second-run-over-splash"));
        black = countPixels(screen, overlap, [](QRgb p) { return (p & 0xFFFFFF) == 0; });
        if (black * 2 < overlap.width() * overlap.height()) break;
        QThread::msleep(100);
    }
    EXPECT_LT(black * 2, overlap.width() * overlap.height()) << "the splash hides the second run's box";

    // The splash brought forward with the keys (as the first run's own
    // activity or a click of the user's on it brings it): in the window
    // manager's stacking the box stays above it.
    const std::vector<qulonglong> firstRuns = session->windowsOf(session->programPid());
    const std::vector<qulonglong> secondRuns = session->windowsOf(session->secondProgramPid());
    const auto [splashAt, splashWindow] = topmostOf(session->stackingOrder(), firstRuns);
    ASSERT_GE(splashAt, 0) << "the window manager keeps no window of the first run";
    ASSERT_TRUE(session->activate(splashWindow));
    QElapsedTimer clock;
    clock.start();
    while (session->activeWindow() != splashWindow) {
        ASSERT_LT(clock.elapsed(), scaled(20s).count()) << "the splash did not come forward";
        QThread::msleep(50);
    }
    const std::vector<qulonglong> order = session->stackingOrder();
    const int boxAt = topmostOf(order, secondRuns).first;
    ASSERT_GE(boxAt, 0) << "the window manager keeps no window of the second run";
    EXPECT_GT(boxAt, topmostOf(order, firstRuns).first) << "the splash came above the second run's box";
    const QImage after = shot(QStringLiteral("splash-brought-forward"));
    black = countPixels(after, overlap, [](QRgb p) { return (p & 0xFFFFFF) == 0; });
    EXPECT_LT(black * 2, overlap.width() * overlap.height()) << "the splash hides the second run's box";

    // The box's button takes the click, and the second run ends.
    ASSERT_NO_FATAL_FAILURE(answerSecondRunsBox(*seen));
    EXPECT_TRUE(session->programRunning()) << "the first run ended";
}

// The data folder removed with a level painted.
class DataFolderGoneRoads : public DataFolderRoads {
public:
    void removeTheDataFolderWithAStatePainted()
    {
        ASSERT_NO_FATAL_FAILURE(startToChooser());
        ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
        ASSERT_NO_FATAL_FAILURE(paintVariable(0));
        ASSERT_TRUE(QDir(dataTop()).removeRecursively());
        shot(QStringLiteral("folder-removed"));
    }
};

TEST_F(DataFolderGoneRoads, EveryCommandSaysWhichFolderIsMissingAndSaidaEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(removeTheDataFolderWithAStatePainted());
    // Buttons of the toolbar: the legend, "Seleciona Arquivo", the indicator.
    for (const char* button : {"SpeedButton2", "SpeedButton1", "SpeedButton5"}) {
        ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QString::fromLatin1(button)));
        const QString said = answerBox(QStringLiteral("não existe mais"));
        EXPECT_TRUE(said.contains(QStringLiteral("A pasta de dados ") + dataTop()))
            << button << ": " << text(said);
        EXPECT_FALSE(said.contains(QStringLiteral("Nome de arquivo inválido"))) << text(said);
    }
    // A menu item, and a double click on a variable of the variable window.
    ASSERT_NO_FATAL_FAILURE(chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Seleciona variável")}));
    EXPECT_TRUE(answerBox(QStringLiteral("não existe mais")).contains(dataTop()));
    const auto variable = now().entry(QStringLiteral("cell"), QStringLiteral("StringGrid4"),
                                      [](const QString& t) { return !t.trimmed().isEmpty(); });
    ASSERT_TRUE(variable);
    ASSERT_TRUE(session->doubleClick(variable->centre()));
    EXPECT_TRUE(answerBox(QStringLiteral("não existe mais")).contains(dataTop()));
    shot(QStringLiteral("commands-refused"));
    ASSERT_NO_FATAL_FAILURE(chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Saída")}));
    ASSERT_TRUE(session->waitForExit(60s)) << "the program still runs after \"Saída\"";
    const std::optional<int> status = session->programEnded();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

// The data folder removed while the save dialog is open: the save says
// which folder is missing, as every other command does.
TEST_F(DataFolderGoneRoads, TheSaveSaysWhichFolderIsMissing)
{
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton10")));
    ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("Arquivo Imagem(JPEG)")));
    const auto dialog = session->waitFor(
        [](const ScreenState& st) { return st.windowOfClass(QStringLiteral("QFileDialog")).has_value(); },
        60s, QStringLiteral("the save dialog"));
    ASSERT_TRUE(dialog) << text(session->error());
    ASSERT_TRUE(QDir(dataTop()).removeRecursively());
    const QString saved = session->tempFolder() + QStringLiteral("/mapa.jpg");
    ASSERT_NO_FATAL_FAILURE(answerFileDialog(saved));
    const QString said = answerBox(QStringLiteral("não existe mais"));
    shot(QStringLiteral("save-refused"));
    EXPECT_TRUE(said.contains(QStringLiteral("A pasta de dados ") + dataTop())) << text(said);
    EXPECT_FALSE(said.contains(QStringLiteral("Nome de arquivo inválido"))) << text(said);
    ASSERT_NO_FATAL_FAILURE(chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Saída")}));
    ASSERT_TRUE(session->waitForExit(60s)) << "the program still runs after \"Saída\"";
}

TEST_F(DataFolderGoneRoads, TheTitleBarsCloseBoxEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(removeTheDataFolderWithAStatePainted());
    const auto toolbar = now().window(QStringLiteral("Form1"));
    ASSERT_TRUE(toolbar);
    const std::optional<QPoint> close = session->closeButtonOf(toolbar->rect);
    ASSERT_TRUE(close) << text(session->error());
    ASSERT_TRUE(session->click(*close));
    ASSERT_TRUE(session->waitForExit(60s)) << "the program still runs after its title-bar close";
    const std::optional<int> status = session->programEnded();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
}

} // namespace
} // namespace census::roads
