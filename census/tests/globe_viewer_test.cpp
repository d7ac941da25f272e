// The globe-viewer export on a small painted map: where the viewer is
// found, the viewer button and its menu, the plain and the painted starts
// with a stand-in viewer and a clock that does not wait, the painted KML,
// the value sheet's colours and the colour table read back by ogrinfo, and
// the checks that stop the export before anything is written.
#include "thematic_fixture.h"
#include "test_files.h"
#include "window_fixture.h"

#include "common/ClassLimits.h"
#include "common/KmlRestyle.h"
#include "common/PaintedKmlRules.h"
#include "common/UserSettings.h"
#include "common/Waits.h"
#include "output/GlobeViewer.h"
#include "output/PaintedKml.h"
#include "shell/StarterMap.h"
#include "thematic/NumericPainter.h"
#include "thematic/PaintSupport.h"
#include "shell/Toolbar.h"
#include "shell/Unit7.h"
#include "variables/procura.h"

#include <f1book/tf1book.h>
#include <maplt/layer.h>
#include <maplt/map.h>
#include <win/clock.h>
#include <win/drives.h>
#include <win/path.h>
#include <win/viewer.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

namespace census::test {
namespace {

// ---- Where the viewer is found ------------------------------------------------

class ViewerSearchTest : public ::testing::Test {
protected:
    // The drive table is shared by the whole test program, so the drives present before the test
    // are kept in `saved` and the table is emptied. The search then sees nothing but the drives a
    // test adds through drive() or win::addDrive.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        saved = win::drives();
        win::clearDrives();
    }
    void TearDown() override
    {
        // The test's drives go first and the saved ones come back in their old order, so the next
        // test starts from the same table.
        win::clearDrives();
        for (const win::Drive& d : saved) win::addDrive(d.letter, d.root, d.type);
    }
    // A drive `letter` of `type` at a fresh folder.
    QString drive(char letter, win::DriveType type)
    {
        // Each letter gets its own folder, such as "drive-C", so a viewer put on one drive cannot
        // turn up on another.
        const QString root = tmp.filePath(QStringLiteral("drive-") + QLatin1Char(letter));
        QDir().mkpath(root);
        win::addDrive(QLatin1Char(letter), root, type);
        // The list handed to the search holds entries like "c:" for 'C', in the order of the
        // drive() calls. That order matters, since among fixed drives the later entry wins.
        items << QString(QLatin1Char(letter)).toLower() + QStringLiteral(":");
        return root;
    }
    QString viewerUnder(const QString& root, const char* programFolder, bool withExe = true)
    {
        const QString folder = root + QLatin1Char('/') + QString::fromLatin1(programFolder) +
                               QStringLiteral("/Trivok/Trivok Nuvra/client");
        QDir().mkpath(folder);
        if (withExe) installViewer(folder + QStringLiteral("/trivoknuvra.exe"));
        return folder + QStringLiteral("/trivoknuvra.exe");
    }
    // Runs the search with this test's drives and with tmp's "app" as the application folder, and
    // returns an empty text when nothing is found. The result is resolved and made absolute
    // because the tests compare it with plain host paths.
    QString found(const QString& setting = QString(), QChar removable = QChar())
    {
        const ViewerFound f = LocateViewer({setting, items, removable, tmp.filePath(QStringLiteral("app"))});
        return f.executable.isEmpty() ? QString()
                                      : QFileInfo(win::resolvePath(f.executable)).absoluteFilePath();
    }
    QTemporaryDir tmp;
    // The drives as they were before the test, put back by TearDown.
    std::vector<win::Drive> saved;
    // The drive list given to LocateViewer; a drive added without drive() is missing here and so
    // is not offered to the search.
    QStringList items;
};

// With the list "c:", "d:" and a viewer on both, D's is returned although C comes first. The
// second half puts two viewers on D: "Arquivos de programas" then beats "Program Files", so the
// last match wins between drives but the first one wins between folder names.
TEST_F(ViewerSearchTest, TheLastFixedDriveWithTheViewerWins)
{
    const QString c = drive('C', win::DRIVE_FIXED);
    const QString d = drive('D', win::DRIVE_FIXED);
    viewerUnder(c, "Arquivos de programas");
    const QString onD = viewerUnder(d, "Program Files");
    EXPECT_EQ(found(), onD);
    // On one drive the first program folder's name wins.
    const QString portuguese = viewerUnder(d, "Arquivos de programas");
    EXPECT_EQ(found(), portuguese);
}

// Every drive here holds a viewer, but only C is fixed. E, F and G come after C in the list, so if
// one of them were searched, the rule that the last drive wins would return it instead of C's; A
// covers a drive listed before C.
TEST_F(ViewerSearchTest, RemovableCdAndNetworkDrivesAreNeverSearched)
{
    const QString a = drive('A', win::DRIVE_REMOVABLE);
    const QString c = drive('C', win::DRIVE_FIXED);
    const QString e = drive('E', win::DRIVE_REMOVABLE);
    const QString f = drive('F', win::DRIVE_CDROM);
    const QString g = drive('G', win::DRIVE_REMOTE);
    const QString onC = viewerUnder(c, "Program Files");
    for (const QString& root : {a, e, f, g}) viewerUnder(root, "Program Files");
    // The removable letter passed to the search is first one listed before C, then one listed
    // after it; neither choice opens that drive to the search.
    EXPECT_EQ(found(QString(), QLatin1Char('A')), onC);
    EXPECT_EQ(found(QString(), QLatin1Char('E')), onC);
}

// Walks down the order of precedence by taking away one place at a time: the setting, a fixed
// drive, the application folder, then nothing. Each step relies on the files left by the step
// before it.
TEST_F(ViewerSearchTest, TheSettingThenTheApplicationFolderThenNothing)
{
    const QString c = drive('C', win::DRIVE_FIXED);
    const QString set = tmp.filePath(QStringLiteral("elsewhere/viewer"));
    installViewer(set);
    viewerUnder(c, "Program Files");
    // C holds a viewer too, so this result shows that the setting goes before the drives.
    EXPECT_EQ(found(set), set);
    // A setting that is no executable file is passed over.
    EXPECT_NE(found(tmp.filePath(QStringLiteral("elsewhere"))), QString());

    // The viewer's folder without its executable: the copy under the
    // application folder.
    QFile::remove(c + QStringLiteral("/Program Files/Trivok/Trivok Nuvra/client/trivoknuvra.exe"));
    // The folders on C still exist, so a match on the folder alone would give a path here. The
    // copy under the application folder is not installed until the next lines, hence the empty
    // result.
    EXPECT_EQ(found(), QString());
    const QString fallback = tmp.filePath(QStringLiteral("app/Trivok/Trivok Nuvra/client/trivoknuvra.exe"));
    installViewer(fallback);
    EXPECT_EQ(found(), fallback);
    // Not an executable file: nothing.
    QFile::setPermissions(fallback, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(found(), QString());
}

// The drive is added directly and not with drive(), so `items` stays empty and only the fallback
// can answer. Its file exists and can be run; what rules it out is that the application folder is
// the root of a removable drive.
TEST_F(ViewerSearchTest, TheFallbackOnARemovableDriveIsRefused)
{
    win::addDrive(QLatin1Char('E'), tmp.filePath(QStringLiteral("app")), win::DRIVE_REMOVABLE);
    installViewer(tmp.filePath(QStringLiteral("app/Trivok/Trivok Nuvra/client/trivoknuvra.exe")));
    EXPECT_EQ(found(), QString());
}

// ---- The viewer menu and the starts ---------------------------------------------

class GlobeViewer : public ProgramTest {
protected:
    // The windows must exist before a base and a variable are chosen in them. The log's name goes
    // into the environment before a viewer is started, because a child process takes its
    // environment at its start.
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        useMunicipalTestBase();
        chooseFirstTestVariable();
        log = app.path(QStringLiteral("viewer.log"));
        qputenv("FAKE_VIEWER_LOG", QFile::encodeName(log));
        viewerExe = app.path(QStringLiteral("bin/trivoknuvra"));
        installViewer(viewerExe);
        win::viewerProcess().setExecutable(viewerExe);
        // Stands in for the real waiting: it returns at once after noting the length asked for and
        // the state of the program at that moment. The four lists grow together, so entry 1 in
        // each of them belongs to the second wait.
        win::setDelayHook([this](int ms) {
            waits.push_back(ms);
            viewersAtWait.push_back(int(win::viewerProcess().pids().size()));
            buttonDuringWait.push_back(toolbarButton(ToolbarButton::GlobeViewer)->Enabled());
            shownAtWait.push_back(ShownKmlFile);
            // Runs after the notes are taken, so they show the state before whatever the test does
            // during the wait.
            if (onWait) onWait();
        });
    }
    // The hook holds `this` and is removed first, before the members it writes to can go. The
    // viewers are closed while the windows still stand, and the base class clears up last.
    void TearDown() override
    {
        win::setDelayHook({});
        win::viewerProcess().close(0);
        win::viewerProcess().setExecutable(QString());
        qunsetenv("FAKE_VIEWER_LOG");
        ProgramTest::TearDown();
    }
    // A painted map of five classes in hundredths with units of no
    // information, its value sheet filled as the select-variable command
    // fills it, and the shipped files of the export.
    void paintMap()
    {
        // Can be called again within one test: the table and the three KML files are written anew
        // and the map's layers are cleared before painting. It does not touch trivok.dbf or
        // teste_municipioA.kml, so a test that repeats it removes those itself.
        writeNumericTable(app.root, QStringLiteral("teste_municipio"), units(), 0);
        VariableDecimals = 0;
        Form7->MapLT1->Layers.Clear();
        RenderBtnClick(*Form1, Form1);
        ASSERT_EQ(MapPainted, 1) << messages().join(QLatin1Char('\n')).toStdString();
        // The export takes its codes and values from this sheet, so it is filled here from the
        // number of rows just painted.
        FillValueSheet(PaintedRowCount.toInt());
        writeBytes(app.path(QStringLiteral("padrao1.kml")), "<kml/>\n");
        writeBytes(app.path(QStringLiteral("imagem.kml")), "<kml/>\n");
        QByteArray kml =
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
            "<Document id=\"root_doc\">\n<Folder><name>teste_municipio</name>\n";
        // Eleven codes from units() and one stranger make twelve placemarks in the layer's KML,
        // while the map and the value sheet know eleven units. Counts in the tests below depend on
        // both numbers.
        QStringList codes;
        for (const Unit& u : units()) codes << u.code;
        codes << QStringLiteral("4399999"); // not on the painted map
        // The placemarks start with a line colour, a fill switched off and no fill colour. A
        // colour that fills() later finds inside "PolyStyle" was therefore put there by the
        // export.
        for (const QString& code : codes)
            kml += "  "
                   "<Placemark>\n\t<Style><LineStyle><color>ff0000ff</color></LineStyle><PolyStyle><fill>0</"
                   "fill>"
                   "</PolyStyle></Style>\n\t<ExtendedData><SchemaData schemaUrl=\"#teste_municipio\">\n"
                   "\t\t<SimpleData name=\"ID_\">" +
                   code.toUtf8() +
                   "</SimpleData>\n\t</SchemaData></ExtendedData>\n"
                   "      <Point><coordinates>0,0</coordinates></Point>\n  </Placemark>\n";
        kml += "</Folder>\n</Document></kml>\n";
        writeBytes(app.path(QStringLiteral("teste_municipio.kml")), kml);
    }
    // The values rise down the list, but "4300000" stands tenth although it is the lowest code, so
    // sorting by code gives a different order from the list. The last value, 99999999999999, is
    // the mark for no information, and its unit is expected in white.
    static std::vector<Unit> units()
    {
        return {{"4311001", "Um", 100},
                {"4311002", "Dois", 250},
                {"4311003", "Três", 314},
                {"4311004", "Quatro", 500},
                {"4311005", "Cinco", 720},
                {"4311006", "Seis", 1000},
                {"4311007", "Sete", 1234},
                {"4311008", "Oito", 1500},
                {"4311009", "Nove", 2000},
                {"4300000", "Estado", 2500},
                {"4311011", "Onze", 99999999999999.0}};
    }
    static QString native(const QString& path) { return QFileInfo(path).absoluteFilePath(); }
    // Each placemark's fill colour by its code, read back with Qt's reader.
    std::map<QString, QString> fills(const QByteArray& kml) const
    {
        std::map<QString, QString> out;
        QXmlStreamReader x(kml);
        QString code, fill;
        // True between the start and end of a "PolyStyle". Without it the "color" of the
        // "LineStyle", such as ff0000ff, would be taken for the fill, since both elements carry
        // the same name.
        bool poly = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("PolyStyle")) poly = true;
            if (x.isEndElement() && x.name() == QLatin1String("PolyStyle")) poly = false;
            if (x.isStartElement() && x.name() == QLatin1String("color") && poly) fill = x.readElementText();
            if (x.isStartElement() && x.name() == QLatin1String("SimpleData")) code = x.readElementText();
            // The pair is stored at the end of the placemark, when both parts have been read: the
            // style comes before the extended data that holds the code.
            if (x.isEndElement() && x.name() == QLatin1String("Placemark")) out[code] = fill;
        }
        // The loop also ends on malformed XML, so this tells a file read to its end from one that
        // broke off.
        EXPECT_FALSE(x.hasError());
        return out;
    }

    QString log, viewerExe;
    // One entry per wait: its length in milliseconds, and how many of the program's viewers were
    // running when it began.
    std::vector<int> waits, viewersAtWait;
    std::vector<bool> buttonDuringWait;
    QStringList shownAtWait;
    // What a test wants done in the middle of a wait, such as a second click or ending the
    // program; empty for nothing.
    std::function<void()> onWait;
};

TEST_F(GlobeViewer, TheButtonRefusesCensus2000SectorsAndOffersThePaintedMenuAfterAPaint)
{
    struct Case {
        const char* geo;
        bool refused;
    };
    // The refused names are seven digits, alone or followed by A or R. Another letter, eight or
    // nine digits, a leading zero, a word and an empty name all open the menu, so each row that
    // passes differs from a refused one in a single respect or has no digits at all.
    const Case cases[] = {{"1234567", true},    {"1234567A", true},   {"1234567R", true},
                          {"1234567B", false},  {"123456789", false}, {"12345678R", false},
                          {"municipio", false}, {"0234567", false},   {"", false}};
    for (const Case& c : cases) {
        prompts->ClearShown();
        GeoFileName = QString::fromLatin1(c.geo);
        // The count runs on over the cases, so each one is judged by its growth: by 1 when the
        // menu opened, by 0 when the message came instead.
        const int before = Form1->PopupMenu9->PopupCount;
        SpeedButton45Click(*Form1, Form1);
        EXPECT_EQ(Form1->PopupMenu9->PopupCount, before + (c.refused ? 0 : 1)) << c.geo;
        EXPECT_EQ(messages(),
                  c.refused
                      ? QStringList{QStringLiteral("Opção não disponivel para o Censo Demografico 2000")}
                      : QStringList{})
            << c.geo;
    }
    // A name that is not refused, so that the clicks below reach the menu.
    GeoFileName = QStringLiteral("municipio");
    vcl::TSpeedButton* sheetButton = toolbarButton(ToolbarButton::MunicipalTable);
    // The painted entry follows the state of the municipal table's button at the moment of the
    // click, whereas the transparent entry stays on in both rounds.
    for (bool painted : {false, true}) {
        sheetButton->SetEnabled(painted);
        SpeedButton45Click(*Form1, Form1);
        EXPECT_TRUE(Form1->TrivokTransparente1->Enabled());
        EXPECT_EQ(Form1->TrivokPintado1->Enabled(), painted);
    }
    vcl::TSpeedButton* b = toolbarButton(ToolbarButton::GlobeViewer);
    // The menu opens 4 to the right of the button's left edge and one short of three button
    // heights below its top. A button at left 100 and top 10 with height 25 would give 104 and 84.
    EXPECT_EQ(Form1->PopupMenu9->LastPopup.x, b->Left() + 4);
    EXPECT_EQ(Form1->PopupMenu9->LastPopup.y, b->Top() + 3 * b->Height() - 1);
    // The menu's items in their order, the opacities below "Trivok Pintado".
    QStringList captions;
    for (int i = 0; i < Form1->TrivokPintado1->Count(); ++i)
        captions << Form1->TrivokPintado1->Items(i)->Caption();
    EXPECT_EQ(captions, (QStringList{"25%", "50%", "75%", "100%"}));
    SpeedButton45MouseMove(*Form1, Form1, 0, 0, 0);
    EXPECT_EQ(Form7->Panel3->Caption(), QStringLiteral("visualiza setor censitário no Trivok Nuvra"));
}

TEST_F(GlobeViewer, ThePlainStartClosesOurViewersAndOpensTheLayersKml)
{
    writeBytes(app.path(QStringLiteral("teste_municipio.kml")), "<kml/>\n");
    // An earlier viewer of the program's own, so that the start below has something to close. Its
    // log line is read before going on, which makes the new viewer's line the second one,
    // value(1).
    ASSERT_TRUE(win::viewerProcess().startWith(viewerExe, app.path(QStringLiteral("teste_municipio.kml"))));
    ASSERT_EQ(viewerLogLines(log, 1).size(), 1);
    const std::int64_t earlier = win::viewerProcess().pid();
    const bool buttonBefore = toolbarButton(ToolbarButton::GlobeViewer)->Enabled();
    TrivokTransparente1Click(*Form1, Form1);
    EXPECT_EQ(waits, std::vector<int>{8000});
    EXPECT_EQ(viewersAtWait, std::vector<int>{0}); // the earlier viewer was closed first
    ASSERT_EQ(win::viewerProcess().pids().size(), 1u);
    // One viewer is running as before, so the count alone would not show a restart; the changed
    // process number does.
    EXPECT_NE(win::viewerProcess().pid(), earlier);
    // The path that was found is kept for later starts and also shown in the toolbar's edit field.
    EXPECT_EQ(ViewerExePath, viewerExe);
    EXPECT_EQ(Form1->Edit6->Text(), viewerExe);
    EXPECT_EQ(PlainKmlShown, 1);
    EXPECT_EQ(viewerLogLines(log, 2).value(1), native(app.path(QStringLiteral("teste_municipio.kml"))));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    // The button is off during the wait and back as it was after.
    EXPECT_EQ(buttonDuringWait, std::vector<bool>{false});
    EXPECT_EQ(toolbarButton(ToolbarButton::GlobeViewer)->Enabled(), buttonBefore);
    // The exit path closes it.
    Form1->verifica();
    // No viewer may outlive the program, so the exit path has to leave the list of processes
    // empty.
    EXPECT_TRUE(win::viewerProcess().pids().empty());
}

TEST_F(GlobeViewer, WithoutAViewerAMessageAndNoWait)
{
    writeBytes(app.path(QStringLiteral("teste_municipio.kml")), "<kml/>\n");
    win::viewerProcess().setExecutable(QString());
    // With this button on, the painted start first shows a message about the outer layers, which
    // would add to the two messages expected below.
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    const std::vector<win::Drive> saved = win::drives();
    win::clearDrives();
    // The list of drives comes from this box, so it is built again after the table is emptied;
    // otherwise it would still name the old drives.
    Form1->DriveComboBox1->BuildList();
    TrivokTransparente1Click(*Form1, Form1);
    N501Click(*Form1, Form1);
    for (const win::Drive& d : saved) win::addDrive(d.letter, d.root, d.type);
    // One message for the plain start and one for the painted one, both without a wait, so the
    // search comes before the first delay in either path.
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("O visualizador TrivokNuvra não foi encontrado."),
                                       QStringLiteral("O visualizador TrivokNuvra não foi encontrado.")}));
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(win::viewerProcess().pids().empty());
}

// A viewer setting that names no program the system can start says what
// is wrong with it, naming the settings file, instead of a viewer not found.
struct BadSetting {
    const char* name;
    // Called from the test's body, so the file or folder is made inside that test's own
    // application folder.
    std::function<QString(const QString& folder)> make; // the setting's path, made in `folder`
    // A piece of the message that gives the reason, as UTF-8 bytes.
    const char* says;
};

// Lets GoogleTest name a failing case instead of printing the bytes of the structure.
void PrintTo(const BadSetting& c, std::ostream* os) { *os << c.name; }

// GlobeViewer already brings GoogleTest's base class with it, so only the parameter interface is
// added; TestWithParam would bring that base in a second time.
class GlobeViewerSetting : public GlobeViewer, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(GlobeViewerSetting, ASettingThatNamesNoProgramSaysWhy)
{
    const BadSetting& c = GetParam();
    writeBytes(app.path(QStringLiteral("teste_municipio.kml")), "<kml/>\n");
    const QString setting = c.make(app.path(QStringLiteral("visualizador")));
    win::viewerProcess().setExecutable(setting);
    const std::vector<win::Drive> saved = win::drives();
    // With no drives to search, no other viewer can be found and started in place of the one the
    // setting names.
    win::clearDrives();
    Form1->DriveComboBox1->BuildList();
    TrivokTransparente1Click(*Form1, Form1);
    for (const win::Drive& d : saved) win::addDrive(d.letter, d.root, d.type);
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('\n')).toStdString();
    const QString said = messages().front();
    // The message has to lead the user to the cause: the settings file, the value standing in it
    // and what is wrong with that value.
    for (const QString& words :
         {QDir::toNativeSeparators(UserSettingsFile()), setting, QString::fromUtf8(c.says)})
        EXPECT_TRUE(said.contains(words)) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("não foi encontrado"))) << said.toStdString();
    EXPECT_TRUE(win::viewerProcess().pids().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GlobeViewerSetting,
    ::testing::Values(
        BadSetting{"AFolder",
                   [](const QString& folder) {
                       QDir().mkpath(folder);
                       return folder;
                   },
                   "é uma pasta"},
        BadSetting{"NoSuchFile",
                   [](const QString& folder) { return folder + QStringLiteral("/trivoknuvra"); },
                   "não existe"},
        BadSetting{"AFileThatMayNotRun",
                   [](const QString& folder) {
                       const QString file = folder + QStringLiteral("/leiame.txt");
                       writeBytes(file, "texto\n");
                       // Read and write only: the file exists, but without the right to run.
                       QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                       return file;
                   },
                   "não é um programa"},
        // Executable, but no program the system can run: said when it is started.
        BadSetting{"AnExecutableText",
                   [](const QString& folder) {
                       const QString file = folder + QStringLiteral("/leiame.txt");
                       writeBytes(file, "texto\n");
                       // The owner's right to run takes the file past the check that stops the
                       // case above, so the failure shows up only when the start is tried.
                       QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner);
                       return file;
                   },
                   "não pôde ser iniciado"}),
    [](const ::testing::TestParamInfo<BadSetting>& i) { return std::string(i.param.name); });

// Follows a whole painted start at 50%: the message, the two waits, the two viewers, and then the
// files and the sheet that the export leaves behind.
TEST_F(GlobeViewer, ThePaintedStartWritesTheMapAndOpensItEightSecondsAfterTheImage)
{
    paintMap();
    // Turned on so that the message about the outer layers appears; it only informs, and the start
    // goes on after it.
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(true);
    // Should reach the KML as an outline of 1, which is checked further down.
    OutlineOn = 1;
    // A second click during a wait starts nothing.
    onWait = [] { N251Click(*Form1, Form1); };
    N501Click(*Form1, Form1);
    onWait = nullptr;
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral(
                  "O Virdantex só importa do Trivok o Mapa Temático, não colocando as camadas externa")});
    // Half of 255 is 127.5, cut down to 127, which is 7f in hexadecimal.
    EXPECT_EQ(KmlAlpha, QStringLiteral("7f"));
    // 3 s before the writer, 8 s between the image and the painted map, and
    // the button off throughout.
    EXPECT_EQ(waits, (std::vector<int>{3000, 8000}));
    // No viewer runs during the first wait and one, showing the image, during the second. The
    // painted map's viewer therefore starts only after the 8 seconds.
    EXPECT_EQ(viewersAtWait, (std::vector<int>{0, 1}));
    EXPECT_EQ(shownAtWait.value(1), ViewerImageKml());
    EXPECT_EQ(ShownKmlFile, PaintedKmlFile());
    EXPECT_EQ(buttonDuringWait, (std::vector<bool>{false, false}));
    EXPECT_EQ(win::viewerProcess().pids().size(), 2u);
    // Both viewers got their file (they write their logs in their own time).
    QStringList files = viewerLogLines(log, 2);
    // Sorted because either viewer may write first; "imagem.kml" goes before
    // "teste_municipioA.kml" in the expected list.
    files.sort();
    EXPECT_EQ(files, (QStringList{native(app.path(QStringLiteral("imagem.kml"))),
                                  native(app.path(QStringLiteral("teste_municipioA.kml")))}));
    EXPECT_EQ(PaintedKmlShown, 1);
    EXPECT_TRUE(Form7->Panel12->Visible());

    // Each placemark in its unit's colour as the map draws it, white when
    // the unit is not on the map.
    const auto fill = fills(readAll(app.path(QStringLiteral("teste_municipioA.kml"))));
    // The expected colours come from the map's own renderer, by the same lookup from value to
    // symbol that gives the map its classes, and not from a fixed list.
    auto r = Form7->MapLT1->Layers.Item(BaseFileName)->Renderer;
    for (const Unit& u : units()) {
        // The mask keeps the 24 bits of red, green and blue and drops the bits above them.
        const Colour c = r->Symbol(r->SymbolIndexFor(u.value)).Color & 0xFFFFFF;
        EXPECT_EQ(fill.at(u.code),
                  QStringLiteral("7f") + QString::fromLatin1(KmlColourDigits(ColorToString(c))))
            << u.code.toStdString();
    }
    // White is written as FBFBFB, behind the same 7f as the other fills. The code that is missing
    // from the map and the unit without information both get it.
    EXPECT_EQ(fill.at(QStringLiteral("4399999")), QStringLiteral("7fFBFBFB"));
    EXPECT_EQ(fill.at(QStringLiteral("4311011")), QStringLiteral("7fFBFBFB"));
    EXPECT_TRUE(readAll(app.path(QStringLiteral("teste_municipioA.kml"))).contains("<outline>1</outline>"));
    // The value sheet in code order with its colour texts.
    f1book::TF1Book* sheet = rea->F1Book1;
    // The codes all have seven digits, so comparing them as text gives the same order as comparing
    // them as numbers.
    for (int row = 1; row < int(units().size()); ++row)
        EXPECT_LE(sheet->TextRC(row, 1), sheet->TextRC(row + 1, 1)) << row;
    // Column 3 is empty until the export fills it with each unit's colour, so a filled cell in all
    // eleven rows shows that none was passed over.
    for (int row = 1; row <= int(units().size()); ++row) EXPECT_FALSE(sheet->TextRC(row, 3).isEmpty()) << row;
    // The legend image.
    EXPECT_TRUE(QFile::exists(app.path(QStringLiteral("CARTO1.JPG"))));
}

TEST_F(GlobeViewer, TheColourTableIsReadBackByOgrinfo)
{
    if (win::findProgram(QStringLiteral("ogrinfo")).isEmpty())
        GTEST_SKIP() << "ogrinfo is not installed (gdal-bin)";
    paintMap();
    // The menu's entries set the opacity before they export. This test calls the export directly,
    // so it sets the opacity itself.
    KmlAlpha = QStringLiteral("ff");
    ASSERT_TRUE(SpeedButton46Click(*Form1, Form1)) << messages().join(QLatin1Char('\n')).toStdString();
    QProcess p;
    p.start(QStringLiteral("ogrinfo"),
            {QStringLiteral("-ro"), QStringLiteral("-al"), app.path(QStringLiteral("trivok.dbf"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray info = p.readAllStandardOutput();
    // Eleven and not twelve: the table is made from the painted units, and 4399999 occurs only in
    // the layer's KML.
    EXPECT_TRUE(info.contains("Feature Count: 11")) << info.constData();
    EXPECT_TRUE(info.contains("COD: String (15.0)")) << info.constData();
    EXPECT_TRUE(info.contains("COR: String (20.0)")) << info.constData();
    f1book::TF1Book* sheet = rea->F1Book1;
    for (int row = 1; row <= 11; ++row) {
        // ogrinfo prints a record's fields on consecutive lines, so looking for both lines as one
        // text ties each colour to its own code. Looked for apart, they could match in different
        // records.
        const QByteArray pair = "COD (String) = " + sheet->TextRC(row, 1).toUtf8() +
                                "\n  COR (String) = " + sheet->TextRC(row, 3).toUtf8() + "\n";
        EXPECT_TRUE(info.contains(pair)) << pair.constData();
    }
    EXPECT_TRUE(info.contains("COR (String) = clWhite")) << info.constData();
}

TEST_F(GlobeViewer, AFailedCheckCancelsBeforeAnythingIsWrittenAndStartsNoViewer)
{
    struct Case {
        const char* name;
        // Damages one of the export's files in the given folder, after the painting has put them
        // all in place.
        std::function<void(const AppFolder&)> breakIt;
        QStringList says; // what the box says after "Cancelado": the file, why, what to do
    };
    const Case cases[] = {
        {"template missing",
         [](const AppFolder& a) { QFile::remove(a.path(QStringLiteral("padrao1.kml"))); },
         {QStringLiteral("padrao1.kml"), QStringLiteral("acompanha o programa"), QStringLiteral("Copie-o")}},
        // As after another run of the program on the same folder took it away.
        {"layer KML missing",
         [](const AppFolder& a) { QFile::remove(a.path(QStringLiteral("teste_municipio.kml"))); },
         {QStringLiteral("teste_municipio.kml"), QStringLiteral("não está mais"),
          QStringLiteral("Abra o nível geográfico de novo")}},
        {"layer KML malformed",
         [](const AppFolder& a) {
             writeBytes(a.path(QStringLiteral("teste_municipio.kml")), "<kml><Placemark><Style></kml>");
         },
         {QStringLiteral("teste_municipio.kml"), QStringLiteral("danificado"), QStringLiteral("linha 1"),
          QStringLiteral("Abra o nível geográfico de novo")}},
        {"colour table unreadable",
         [](const AppFolder& a) { writeBytes(a.path(QStringLiteral("trivok.dbf")), "not a table"); },
         {QStringLiteral("trivok.dbf"), QStringLiteral("apague-o")}},
    };
    // The cases share one folder and one set of windows, so each round puts everything back before
    // it breaks one thing.
    for (const Case& c : cases) {
        paintMap();
        // Neither this table nor the painted KML is rewritten by paintMap(), so what an earlier
        // round left must go, or it would blur the checks below.
        QFile::remove(app.path(QStringLiteral("trivok.dbf")));
        QFile::remove(app.path(QStringLiteral("teste_municipioA.kml")));
        // Has to come after paintMap(), which would write the removed or damaged file anew.
        c.breakIt(app);
        // Keeps the message about the outer layers away, so that the only box is the one with the
        // refusal.
        toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
        // The table as the broken case left it, and the sheet's first code. They are compared
        // after the click to show that the refusal came before the table was written and before
        // the sheet was sorted.
        const QByteArray table = readAll(app.path(QStringLiteral("trivok.dbf")));
        const QString firstCode = rea->F1Book1->TextRC(1, 1);
        prompts->ClearShown();
        waits.clear();
        N1001Click(*Form1, Form1);
        ASSERT_EQ(messages().size(), 1) << c.name;
        const QString said = messages().front();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Cancelado\n\n"))) << c.name << ": " << said.toStdString();
        for (const QString& words : c.says)
            EXPECT_TRUE(said.contains(words)) << c.name << ": " << said.toStdString();
        EXPECT_TRUE(win::viewerProcess().pids().empty()) << c.name;
        EXPECT_FALSE(QFile::exists(app.path(QStringLiteral("teste_municipioA.kml")))) << c.name;
        EXPECT_EQ(readAll(app.path(QStringLiteral("trivok.dbf"))), table) << c.name;
        EXPECT_EQ(rea->F1Book1->TextRC(1, 1), firstCode) << c.name;
        // The colour column is still empty, so the export stopped before it began to fill the
        // sheet.
        EXPECT_TRUE(rea->F1Book1->TextRC(1, 3).isEmpty()) << c.name;
        // The waiting cursor must be taken back on the way out of a refusal too, or the program
        // would go on looking busy.
        EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault) << c.name;
    }
}

// A small file system of its own at `folder` (a tmpfs of `bytes`), which
// only root can mount; unmounted at the end.
class SmallDisk {
public:
    // The folder is made first because a mount needs an existing place. A refused mount is no
    // failure here: its reason is kept for why(), and the test skips itself.
    SmallDisk(const QString& folder, qint64 bytes) : folder_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0)
            mounted_ = true;
        else
            why_ = QStringLiteral("a small file system cannot be mounted here (%1): it needs root")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallDisk()
    {
        // Only what was mounted is unmounted. MNT_DETACH takes the folder out of the tree at once
        // even if a file on it is still open, so the temporary folder can be removed afterwards.
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const QString& why() const { return why_; }
    // Writes a file until no byte more fits.
    void fill() const
    {
        // Unbuffered, so that each write() reaches the disk and its result tells how much really
        // fitted. The loop ends at the first block not taken whole; a disk of 1 MiB has room for
        // at most 256 blocks of 4096 bytes.
        QFile f(QFile::decodeName(folder_) + QStringLiteral("/enchimento"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {}
    }

private:
    // The path in the file system's encoding, as the mount and unmount calls take it.
    QByteArray folder_;
    bool mounted_ = false;
    QString why_;
};

// The disk of the application folder is full when the painted KML is
// written: the box says "Cancelado" with the disk full and what to do, and
// no painted KML, whole or cut, is left behind.
TEST_F(GlobeViewer, ADiskFullWhileThePaintedMapIsWrittenIsSaidAndLeavesNothing)
{
    paintMap();
    // A layer of many placemarks, more than a write buffer holds.
    QByteArray kml = readAll(app.path(QStringLiteral("teste_municipio.kml")));
    QByteArray more;
    // Each placemark has 200 characters of coordinates alone, so the 400 add more than 80,000
    // bytes. The output then has to reach the disk while it is still being written and not only
    // when it is closed.
    for (int i = 0; i < 400; ++i)
        more += "  <Placemark><ExtendedData><SchemaData schemaUrl=\"#teste_municipio\"><SimpleData "
                "name=\"ID_\">43990" +
                QByteArray::number(i) + "</SimpleData></SchemaData></ExtendedData><Point><coordinates>" +
                QByteArray(200, '1') + "</coordinates></Point></Placemark>\n";
    // Put in front of the closing tag, so the layer stays well-formed and passes the checks made
    // before the writing.
    kml.insert(kml.indexOf("</Folder>"), more);
    const SmallDisk disk(app.path(QStringLiteral("cheio")), 1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    const QString folder = app.path(QStringLiteral("cheio"));
    // The export's files are placed while there is still room, and the disk is filled only
    // afterwards.
    writeBytes(folder + QStringLiteral("/teste_municipio.kml"), kml);
    for (const char* name : {"padrao1.kml", "imagem.kml"})
        ASSERT_TRUE(QFile::copy(app.path(QString::fromLatin1(name)), folder + QLatin1Char('/') + name));
    // From here on the export reads and writes on the small disk; the painting was done before, in
    // the ordinary folder.
    AppDir = folder;
    // An assertion that fails inside fill() leaves only fill(), so this makes the test stop too.
    ASSERT_NO_FATAL_FAILURE(disk.fill());
    // Hidden files are counted as well, so a temporary file left beside the target would show up
    // in the comparison at the end.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    prompts->ClearShown();
    KmlAlpha = QStringLiteral("bf");
    EXPECT_FALSE(SpeedButton46Click(*Form1, Form1));
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('\n')).toStdString();
    const QString said = messages().front();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Cancelado\n\n"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("está cheio"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Libere espaço"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(folder))) << said.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

// The plain start of a layer whose KML went says so before closing or
// waiting for anything.
TEST_F(GlobeViewer, ThePlainStartOfALayerWhoseKmlWentSaysWhatToDo)
{
    QFile::remove(app.path(QStringLiteral("teste_municipio.kml")));
    TrivokTransparente1Click(*Form1, Form1);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().front().contains(QStringLiteral("teste_municipio.kml")))
        << messages().front().toStdString();
    EXPECT_TRUE(messages().front().contains(QStringLiteral("Abra o nível geográfico de novo")))
        << messages().front().toStdString();
    // The check comes before the 8 seconds that a plain start otherwise waits.
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(win::viewerProcess().pids().empty());
}

// The program told to end during a wait of a starter (its exit chosen
// meanwhile): the wait ends and nothing is written or started afterwards.
struct ExitDuringWait {
    const char* name;
    // True for the painted start at 100%, false for the plain one.
    bool painted;
    int endAtWait; // the wait (from 0) during which the program is told to end
    // The waits expected in milliseconds, including the one in which the program is told to end.
    std::vector<int> waits;
    // How many viewers are running when the starter has returned.
    int viewers;
};

// Shows the case's name in GoogleTest's messages.
void PrintTo(const ExitDuringWait& c, std::ostream* os) { *os << c.name; }

class GlobeViewerExit : public GlobeViewer, public ::testing::WithParamInterface<ExitDuringWait> {};

TEST_P(GlobeViewerExit, TheStartEndsWithNothingWrittenOrStartedAfterTheExit)
{
    const ExitDuringWait& c = GetParam();
    paintMap();
    toolbarButton(ToolbarButton::LayerLegend)->SetEnabled(false);
    QFile::remove(app.path(QStringLiteral("teste_municipioA.kml")));
    waits.clear();
    int wait = 0;
    onWait = [&] {
        // The number is compared first and raised afterwards, so it counts from 0. With endAtWait
        // 1, the first wait compares 0 and passes, and the second compares 1 and ends the program.
        if (wait++ == c.endAtWait) vcl::Application->Terminate();
    };
    if (c.painted)
        N1001Click(*Form1, Form1);
    else
        TrivokTransparente1Click(*Form1, Form1);
    // The function refers to local variables of this test, so it is taken away before they go.
    onWait = nullptr;
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(int(win::viewerProcess().pids().size()), c.viewers);
    // An end in the first wait comes before the writer, so there must be no file. In the case that
    // ends in the second wait the painted map has already been written, and nothing is asked about
    // it.
    if (c.endAtWait == 0) {
        EXPECT_FALSE(QFile::exists(app.path(QStringLiteral("teste_municipioA.kml"))));
    }
    // Both marks stay at 0 because they are set only by a start that got past its last wait.
    EXPECT_EQ(PaintedKmlShown, 0);
    EXPECT_EQ(PlainKmlShown, 0);
}

// The painted start waits 3 s before the writer and 8 s between its two
// viewers; the plain start waits 8 s before its one viewer.
INSTANTIATE_TEST_SUITE_P(Starters, GlobeViewerExit,
                         ::testing::Values(ExitDuringWait{"PaintedBeforeTheWriter", true, 0, {3000}, 0},
                                           ExitDuringWait{
                                               "PaintedBetweenTheViewers", true, 1, {3000, 8000}, 1},
                                           ExitDuringWait{"Plain", false, 0, {8000}, 0}),
                         [](const ::testing::TestParamInfo<ExitDuringWait>& i) { return i.param.name; });

TEST_F(GlobeViewer, AnEarlierPaintedMapIsReplacedNotAppended)
{
    paintMap();
    KmlAlpha = QStringLiteral("4f");
    ASSERT_TRUE(SpeedButton46Click(*Form1, Form1));
    const QByteArray first = readAll(app.path(QStringLiteral("teste_municipioA.kml")));
    KmlAlpha = QStringLiteral("bf");
    ASSERT_TRUE(SpeedButton46Click(*Form1, Form1));
    const QByteArray second = readAll(app.path(QStringLiteral("teste_municipioA.kml")));
    // The opacity is two digits in both runs, so the same map gives the same length; a file that
    // had been appended to would be longer.
    EXPECT_EQ(second.size(), first.size());
    // One fill for each of the eleven units and one for 4399999, all with the new opacity and none
    // left with the old.
    EXPECT_EQ(second.count("<color>bf"), 12);
    EXPECT_EQ(second.count("<color>4f"), 0);
}

} // namespace
} // namespace census::test
