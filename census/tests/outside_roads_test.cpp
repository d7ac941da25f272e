// The map's roads out of the program: the profile page of a clicked item
// through the launcher, the census-sector PDF found on the drives (or the
// disc asked for), and the area KML handed to a stand-in viewer.
#include "test_files.h"
#include "window_fixture.h"
#include "writer.h"

#include "common/AreaKmlFolders.h"
#include "common/UserSettings.h"
#include "common/Waits.h"
#include "common/WebAddresses.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit7.h"
#include "start/tela1.h"

#include <win/clock.h>
#include <win/drives.h>
#include <win/path.h>
#include <win/viewer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace census::test {
namespace {

// Drives the main map with synthetic mouse clicks and checks what leaves the program through
// replaceable seams: a recording launcher, a delay hook, a substitute drive list and a viewer
// process. The base fixture builds the windows and turns a tool plus a map coordinate into a
// click. Two derived fixtures add what their tool needs, one a disc table with two drives, the
// other a viewer executable and KML templates. Drives, viewer settings and paths are shared by the
// whole process, so each SetUp calls its parent first and each TearDown undoes its own changes
// before calling its parent.
class OutsideRoads : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Copied before a derived fixture replaces the drives; TearDown rebuilds the list from
        // this copy.
        saved = win::drives();
        win::setLauncher(&launcher);
        // Records each requested wait, so a test can show that there was none.
        win::setDelayHook([this](int ms) { waits.push_back(ms); });
        ASSERT_TRUE(createWindows());
        Form22->Panel1Click(Form22);
        AppDir = app.root;
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to go before the fixture does, or a later wait
        // would write into a destroyed vector.
        win::setDelayHook({});
        // Viewers are closed before the folders are removed, because the files of a running viewer
        // are meant to stay.
        win::viewerProcess().close(0);
        win::viewerProcess().setExecutable(QString());
        RemoveAreaKmlFolders();
        win::clearDrives();
        for (const win::Drive& d : saved) win::addDrive(d.letter, d.root, d.type);
        ProgramTest::TearDown();
    }
    // Holds the tool's button down and clicks the map at a point.
    void clickWith(ToolbarButton tool, double x, double y)
    {
        toolbarButton(tool)->SetEnabled(true);
        toolbarButton(tool)->SetDown(true);
        // The full extent is set before the conversion, so the pixel matches the map as shown at
        // the click and does not depend on an earlier zoom.
        Form7->MapLT1->SetExtent(Form7->MapLT1->FullExtent());
        const QPointF p = Form7->MapLT1->FromMapPoint({x, y});
        Form7->MapLT1->OnMouseDown(Form7->MapLT1, vcl::mbLeft, {}, int(p.x()), int(p.y()));
    }
    void clickPortoAlegre(ToolbarButton tool) { clickWith(tool, -51.3, -30.1); }
    std::vector<win::Drive> saved;
    win::RecordingLauncher launcher;
    std::vector<int> waits;
};

// ---- Profile pages -------------------------------------------------------------

TEST_F(OutsideRoads, TheProfilePageOfTheClickedMunicipalityGoesToTheOpener)
{
    clickPortoAlegre(ToolbarButton::WebProfilePage);
    // The code is appended directly to the address, with no separator, so the setting has to end
    // where the code begins.
    EXPECT_EQ(launcher.opened, QStringList{webAddresses.MunicipalityPageAddress + QStringLiteral("4314902")});
    EXPECT_TRUE(launcher.calls.empty());
    // A click beside every item opens nothing.
    clickWith(ToolbarButton::WebProfilePage, -40.0, -10.0);
    // The list keeps the first click's page, so a size still at 1 means the second click added
    // nothing.
    EXPECT_EQ(launcher.opened.size(), 1);
}

TEST_F(OutsideRoads, ASettingThatIsNoWebAddressIsNeverOpened)
{
    const WebAddresses kept = webAddresses;
    // With the code appended this would read "/usr/bin/xterm 4314902", a program with an argument
    // and no web scheme. Neither of the launcher's records may show it.
    webAddresses.MunicipalityPageAddress = QStringLiteral("/usr/bin/xterm ");
    clickPortoAlegre(ToolbarButton::WebProfilePage);
    // The setting is global, so it is put back as soon as the click is over.
    webAddresses = kept;
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_TRUE(launcher.calls.empty());
}

// ---- Sector maps -----------------------------------------------------------------

class SectorMaps : public OutsideRoads {
protected:
    void SetUp() override
    {
        OutsideRoads::SetUp();
        // The first row belongs to another municipality and names disc 9; the clicked one,
        // 4314902, is in the second row with disc 2. A lookup that simply took the first row would
        // show up as a 9 in the message.
        demo::writeTable(app.path(QStringLiteral("numcd.dbf")),
                         {{"CODMUN", 'C', 7}, {"INICIO", 'C', 15}, {"FIM", 'C', 15}, {"CD", 'C', 2}},
                         {{{QStringLiteral("4305108")},
                           {QStringLiteral("0")},
                           {QStringLiteral("9")},
                           {QStringLiteral("9")}},
                          {{QStringLiteral("4314902")},
                           {QStringLiteral("4314902")},
                           {QStringLiteral("4314902")},
                           {QStringLiteral("2")}}});
        win::clearDrives();
        win::addDrive(QLatin1Char('C'), drives.filePath(QStringLiteral("c")), win::DRIVE_FIXED);
        win::addDrive(QLatin1Char('E'), drives.filePath(QStringLiteral("e")), win::DRIVE_CDROM);
        QDir().mkpath(drives.filePath(QStringLiteral("c")));
        QDir().mkpath(drives.filePath(QStringLiteral("e")));
        // The list is built again only after both drives are registered and their folders exist,
        // so that it reflects C and E and not the drives of the machine.
        Form1->DriveComboBox1->BuildList();
        // The blank is deliberate: the launcher must get this whole path as the program, not split
        // at the blank.
        PdfReaderPath = QStringLiteral("/opt/leitor/bin/leitor pdf");
        // The tests compare with this folder afterwards, since a search through the drives must
        // leave the current folder as it was.
        start = win::GetCurrentDir();
    }
    void TearDown() override
    {
        PdfReaderPath.clear();
        OutsideRoads::TearDown();
    }
    QTemporaryDir drives;
    QString start;
};

TEST_F(SectorMaps, NotOnAnyDriveAsksForTheDiscOfTheTable)
{
    clickPortoAlegre(ToolbarButton::SectorMap);
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("O CD_ROM que contém o Mapa do setor censitário solicidato do "
                                         "município 4314902 é o de número 2 insira o CD_ROM na unidade.")});
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(win::GetCurrentDir(), start);
    EXPECT_EQ(DataDir, start);
}

TEST_F(SectorMaps, FoundBelowTheSecondDriveOpensInTheReaderAsOneArgument)
{
    // The PDF lies one level below the folder of the code, in a folder with a blank in its name.
    // This shows both that subfolders are searched and that the path stays a single argument.
    const QString pdf = drives.filePath(QStringLiteral("e/pdf/4314902/Porto Alegre/4314902.pdf"));
    writeBytes(pdf, "%PDF-1.4\n");
    // A folder of the first drive without the file is searched and passed.
    QDir().mkpath(drives.filePath(QStringLiteral("c/pdf/4314902")));
    clickPortoAlegre(ToolbarButton::SectorMap);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    // Fatal on purpose, since the next lines index the first call.
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0].program, PdfReaderPath);
    EXPECT_EQ(launcher.calls[0].args, QStringList{QFileInfo(pdf).absoluteFilePath()});
    EXPECT_EQ(QFileInfo(win::resolvePath(SectorPdfFile)).absoluteFilePath(),
              QFileInfo(pdf).absoluteFilePath());
    EXPECT_EQ(win::GetCurrentDir(), start);
}

TEST_F(SectorMaps, AMissingDiscTableIsReportedAndNothingIsSearched)
{
    QFile::remove(app.path(QStringLiteral("numcd.dbf")));
    // A matching PDF is on drive E, so the empty launcher shows that the missing table ended the
    // action and not a search without result.
    writeBytes(drives.filePath(QStringLiteral("e/pdf/4314902/4314902.pdf")), "%PDF-1.4\n");
    clickPortoAlegre(ToolbarButton::SectorMap);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(launcher.calls.empty());
}

// ---- The area KML --------------------------------------------------------------

class AreaKmlTool : public OutsideRoads {
protected:
    void SetUp() override
    {
        OutsideRoads::SetUp();
        log = app.path(QStringLiteral("viewer.log"));
        // Set in this process before any viewer starts, because the child inherits the environment
        // it finds at its start.
        qputenv("FAKE_VIEWER_LOG", QFile::encodeName(log));
        ViewerExePath = app.path(QStringLiteral("bin/trivoknuvra"));
        installViewer(ViewerExePath);
        writeBytes(app.path(QStringLiteral("padrao1.kml")), "<kml/>\n");
        // The coordinates element is empty here; the corners are expected between its two lines,
        // with the CR LF line ends kept.
        writeBytes(app.path(QStringLiteral("padrao2.txt")),
                   "<kml>\r\n<Polygon>\r\n<coordinates>\r\n</coordinates>\r\n</Polygon>\r\n</kml>\r\n");
        // Collects key events instead of sending them and reports success, so a test can check
        // that none were sent.
        win::viewerProcess().setKeySender([this](std::int64_t, const std::vector<win::KeyEvent>& e) {
            keys.insert(keys.end(), e.begin(), e.end());
            return true;
        });
    }
    void TearDown() override
    {
        win::viewerProcess().setKeySender({});
        qunsetenv("FAKE_VIEWER_LOG");
        ViewerExePath.clear();
        OutsideRoads::TearDown();
    }
    // The files the stand-in viewer was started with, once it has written them.
    QStringList started(int count) const { return viewerLogLines(log, count); }
    QString log;
    std::vector<win::KeyEvent> keys;
};

TEST_F(AreaKmlTool, TheViewerGetsTheCornersFileWhichGoesWhenItEnds)
{
    clickPortoAlegre(ToolbarButton::GlobeViewer);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    const QStringList files = started(1);
    ASSERT_EQ(files.size(), 1);
    const QString file = files[0];
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("4314902_pontos_2007.kml"));
    EXPECT_EQ(QFileInfo(file).dir().dirName(), QStringLiteral("4314902"));
    EXPECT_FALSE(file.startsWith(app.root)) << "a private folder, not the application folder";
    // The clicked point, -51.3,-30.1, is the centre of this box, which reaches 0.4 degrees each
    // way: -51.7 to -50.9 and -30.5 to -29.7. The corners run clockwise from the north-west, and
    // the first is repeated to close the ring, giving five lines.
    EXPECT_EQ(readAll(file),
              QByteArray("<kml>\r\n<Polygon>\r\n<coordinates>\r\n"
                         "-51.70000,-29.70000\r\n-50.90000,-29.70000\r\n-50.90000,-30.50000\r\n"
                         "-51.70000,-30.50000\r\n-51.70000,-29.70000\r\n"
                         "</coordinates>\r\n</Polygon>\r\n</kml>\r\n"));
    EXPECT_EQ(ViewerStartedFromMap, 1);
    EXPECT_EQ(ShownKmlFile, QStringLiteral("4314902"));
    EXPECT_TRUE(waits.empty()) << "no fixed waits";
    // While the viewer runs the file stays; when it has ended, it goes.
    EXPECT_EQ(SweepAreaKmlFolders(), 0);
    EXPECT_TRUE(QFileInfo::exists(file));
    const std::int64_t pid = win::viewerProcess().pid();
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // The signal ends the process a little later, so the test waits for that; a sweep made too
    // early could still find the viewer running and keep its folder.
    EXPECT_TRUE(eventually([pid] { return !win::viewerProcess().isRunning(pid); }));
    EXPECT_EQ(SweepAreaKmlFolders(), 1);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));
}

TEST_F(AreaKmlTool, ASecondAreaRestartsTheViewerWithoutKeyStrokes)
{
    clickPortoAlegre(ToolbarButton::GlobeViewer);
    ASSERT_EQ(started(1).size(), 1);
    // Taken before the second click, because the restart puts another process in its place.
    const std::int64_t first = win::viewerProcess().pid();
    clickWith(ToolbarButton::GlobeViewer, -52.4, -31.7); // Pelotas
    // The log keeps both starts in order, so the first entry is the closed viewer's file and the
    // second the one now shown.
    const QStringList files = started(2);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(QFileInfo(files[1]).fileName(), QStringLiteral("4314407_pontos_2007.kml"));
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(win::viewerProcess().isRunning(first)) << "the first viewer was closed";
    EXPECT_EQ(win::viewerProcess().pids().size(), 1u);
    // The first file went with its viewer; the second stays while shown.
    EXPECT_FALSE(QFileInfo::exists(files[0]));
    EXPECT_TRUE(QFileInfo::exists(files[1]));
    EXPECT_EQ(ShownKmlFile, QStringLiteral("4314407"));
    // The program's end (the viewers closed) takes the rest.
    CloseRunningViewer();
    EXPECT_FALSE(QFileInfo::exists(files[1]));
    EXPECT_EQ(AreaKmlFolderCount(), 0);
}

// The map's viewer tool with a viewer setting that names a folder says so,
// naming the settings file, as the viewer menu does.
TEST_F(AreaKmlTool, AViewerSettingThatNamesAFolderIsSaid)
{
    ViewerExePath.clear();
    const QString folder = app.path(QStringLiteral("visualizador"));
    QDir().mkpath(folder);
    win::viewerProcess().setExecutable(folder);
    clickPortoAlegre(ToolbarButton::GlobeViewer);
    win::viewerProcess().setExecutable(QString());
    ASSERT_EQ(messages().size(), 1);
    // Each piece is looked for separately, so the words around them may change without breaking
    // the test.
    for (const QString& words :
         {QDir::toNativeSeparators(UserSettingsFile()), folder, QStringLiteral("é uma pasta")})
        EXPECT_TRUE(messages().front().contains(words)) << messages().front().toStdString();
    EXPECT_TRUE(win::viewerProcess().pids().empty());
    EXPECT_EQ(AreaKmlFolderCount(), 0);
}

TEST_F(AreaKmlTool, AMissingTemplateCancelsAndStartsNothing)
{
    // The second template stays in place, so the message has to name the one that is missing.
    QFile::remove(app.path(QStringLiteral("padrao1.kml")));
    clickPortoAlegre(ToolbarButton::GlobeViewer);
    ASSERT_EQ(messages().size(), 1);
    // Why, and what to do.
    for (const QString& words : {QStringLiteral("Cancelado\n\n"), QStringLiteral("padrao1.kml"),
                                 QStringLiteral("acompanha o programa"), QStringLiteral("Copie-o")})
        EXPECT_TRUE(messages().front().contains(words)) << messages().front().toStdString();
    EXPECT_TRUE(win::viewerProcess().pids().empty());
    // Cancelling leaves no trace: no process, no folder, and the started mark still at 0.
    EXPECT_EQ(AreaKmlFolderCount(), 0);
    EXPECT_EQ(ViewerStartedFromMap, 0);
}

} // namespace
} // namespace census::test
