// The globe-viewer roads: the painted map sent to a stand-in viewer as a
// painted KML, the file read back by an XML parser, and the program going on.
#include "road_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>

#include <csignal>

namespace census::roads {
namespace {

// Where the program looks for the viewer in its own folder.
const QString kViewerInAppFolder = QStringLiteral("Trivok/Trivok Nuvra/client/trivoknuvra.exe");

class ExportRoads : public RoadTest {
public:
    // The stand-in viewer where the program finds it; it writes what it is
    // given to the file FAKE_VIEWER_LOG of its environment, one argument a line.
    void installViewer()
    {
        const QString exe = session->dataFolder() + QLatin1Char('/') + kViewerInAppFolder;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(exe).path()));
        ASSERT_TRUE(QFile::link(QStringLiteral(FAKE_VIEWER), exe));
    }
    // The painted map sent to the viewer at full colour.
    void exportPainted()
    {
        ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton45")));
        ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("Trivok Pintado")));
        ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("100%")));
    }
    // The lines the stand-in viewers wrote to `log` (one a start).
    static QStringList viewerLog(const QString& log)
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    }
};

// The placemarks of a KML file as python3's XML parser reads them: per
// placemark its unit code (SimpleData "ID_") and its fill colour.
QMap<QString, QString> placemarkColours(const QString& kml)
{
    static const char* const kScript =
        "import sys, xml.etree.ElementTree as E\n"
        "ns = {'k': 'http://www.opengis.net/kml/2.2'}\n"
        "for p in E.parse(sys.argv[1]).getroot().iter('{http://www.opengis.net/kml/2.2}Placemark'):\n"
        "    code = p.find(\".//k:SimpleData[@name='ID_']\", ns)\n"
        "    fill = p.find('.//k:PolyStyle/k:color', ns)\n"
        "    print((code.text if code is not None else '') + '\\t' + (fill.text if fill is not None else "
        "''))\n";
    QString out;
    QMap<QString, QString> colours;
    if (runTool({QStringLiteral("python3"), QStringLiteral("-c"), QString::fromLatin1(kScript), kml}, {},
                &out) != 0) {
        ADD_FAILURE() << "python3 could not read " << text(kml) << ": " << text(out);
        return colours;
    }
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        colours[line.section(QLatin1Char('\t'), 0, 0)] = line.section(QLatin1Char('\t'), 1);
    return colours;
}

// How many running processes have `word` among their arguments.
int processesNaming(const QString& word)
{
    int n = 0;
    const QByteArray w = word.toUtf8();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        if (cmdline.readAll().split('\0').contains(w)) ++n;
    }
    return n;
}

// A legend row: its lower limit, its swatch and its count of units.
struct LegendRow {
    double lower = 0;
    QString swatch; // as KML writes it: alpha, blue, green, red
    int count = 0;
};

// The class rows of the legend window, with the swatch colours from the screen.
std::vector<LegendRow> legendRows(const ScreenState& st, const QImage& screen, const QString& alpha)
{
    // Swatch panel, lower limit label, count label of each class row.
    static const char* const kRows[][3] = {{"Panel1", "Label2", "Label22"},
                                           {"Panel2", "Label4", "Label23"},
                                           {"Panel4", "Label6", "Label24"},
                                           {"Panel5", "Label10", "Label25"},
                                           {"Panel6", "Label12", "Label26"}};
    std::vector<LegendRow> rows;
    for (const auto& r : kRows) {
        const auto panel = st.control(QStringLiteral("Form10"), QString::fromLatin1(r[0]));
        const auto lower = st.control(QStringLiteral("Form10"), QString::fromLatin1(r[1]));
        const auto count = st.control(QStringLiteral("Form10"), QString::fromLatin1(r[2]));
        if (!panel || !lower || !count) continue;
        const QColor c(screen.pixel(panel->centre()));
        LegendRow row;
        row.lower = lower->text.toDouble();
        row.swatch = alpha + QStringLiteral("%1%2%3")
                                 .arg(c.blue(), 2, 16, QLatin1Char('0'))
                                 .arg(c.green(), 2, 16, QLatin1Char('0'))
                                 .arg(c.red(), 2, 16, QLatin1Char('0'))
                                 .toUpper();
        row.count = count->text.mid(1, count->text.size() - 2).toInt();
        rows.push_back(row);
    }
    return rows;
}

TEST_F(ExportRoads, ThePaintedMapGoesToTheViewerAsAPaintedKmlAndTheProgramGoesOn)
{
    const QString log = session->tempFolder() + QStringLiteral("/viewer.log");
    programEnv << QStringLiteral("FAKE_VIEWER_LOG=") + log;
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(installViewer());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton2")));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form10")));
    const QImage painted = shot(QStringLiteral("painted"));
    const std::vector<LegendRow> legend = legendRows(now(), painted, QStringLiteral("FF"));
    ASSERT_EQ(legend.size(), 5u);

    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton45")));
    ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("Trivok Pintado")));
    ASSERT_NO_FATAL_FAILURE(choosePopup(QStringLiteral("100%")));
    // The viewer is started with the shipped picture's KML, and after a
    // wait inside the menu's handler, with the painted KML.
    const QString app = session->dataFolder();
    const QStringList started{app + QStringLiteral("/imagem.kml"), app + QStringLiteral("/perfil_AcreA.kml")};
    QStringList given;
    const auto viewerGiven = session->waitFor(
        [&](const ScreenState&) {
            QFile f(log);
            given = f.open(QIODevice::ReadOnly)
                        ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                        : QStringList();
            return given.size() >= started.size();
        },
        60s, QStringLiteral("the viewer started twice"));
    ASSERT_TRUE(viewerGiven) << text(session->error());
    EXPECT_EQ(given, started);

    // The painted KML: one placemark per unit, in the colour of its class.
    const QString data = session->dataFolder() + QLatin1Char('/') + profileFolder().join(QLatin1Char('/')) +
                         QStringLiteral("/perfil_Acre.dbf");
    const std::vector<QStringList> values = readTable(data, {QStringLiteral("ID_"), QStringLiteral("V01")});
    const QMap<QString, QString> placemarks = placemarkColours(started[1]);
    ASSERT_EQ(placemarks.size(), qsizetype(values.size()));
    QMap<QString, int> perColour;
    for (const QStringList& v : values) {
        ASSERT_EQ(v.size(), 2);
        const double value = v[1].toDouble();
        size_t cls = 0;
        while (cls + 1 < legend.size() && value >= legend[cls + 1].lower) ++cls;
        EXPECT_EQ(placemarks.value(v[0]).toUpper(), legend[cls].swatch) << text(v[0]) << " " << value;
        ++perColour[placemarks.value(v[0]).toUpper()];
    }
    for (const LegendRow& row : legend) EXPECT_EQ(perColour.value(row.swatch), row.count) << text(row.swatch);

    // The program goes on after the waits: the next command works.
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    shot(QStringLiteral("after-export"));
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton1")));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form11")));
    shot(QStringLiteral("chooser-after-export"));

    // "Saída" closes the viewers the program started and removes the KML
    // working copies with the others.
    ASSERT_NO_FATAL_FAILURE(chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Saída")}));
    ASSERT_TRUE(session->waitForExit(60s)) << "the program still runs after \"Saída\"";
    // The legend picture that the shipped imagem.kml shows is written on
    // purpose and stays, as the other pictures the program writes do.
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd({kViewerInAppFolder, QStringLiteral("CARTO1.JPG")}));
    EXPECT_EQ(processesNaming(started[0]), 0) << "a viewer the program started still runs";
}

// A run that died while the viewer showed its painted KML: the next start,
// with a temporary folder of its own, closes that viewer as it sweeps the
// files the viewer showed.
TEST_F(ExportRoads, AStartWithAnotherTemporaryFolderClosesTheViewersOfARunThatDied)
{
    const QString log = session->tempFolder() + QStringLiteral("/viewer.log");
    const QString firstTemp = session->tempFolder() + QStringLiteral("/tmp-primeira");
    const QString nextTemp = session->tempFolder() + QStringLiteral("/tmp-seguinte");
    ASSERT_TRUE(QDir().mkpath(firstTemp) && QDir().mkpath(nextTemp));
    programEnv << QStringLiteral("FAKE_VIEWER_LOG=") + log << QStringLiteral("TMPDIR=") + firstTemp;
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(installViewer());
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(exportPainted());
    const QString painted = session->dataFolder() + QStringLiteral("/perfil_AcreA.kml");
    const auto shown = session->waitFor(
        [&](const ScreenState&) { return viewerLog(log).size() >= 2 && processesNaming(painted) > 0; }, 60s,
        QStringLiteral("the viewer showing the painted KML"));
    ASSERT_TRUE(shown) << text(session->error());

    ASSERT_EQ(::kill(session->programPid(), SIGKILL), 0);
    ASSERT_TRUE(session->waitForExit(30s));
    EXPECT_GT(processesNaming(painted), 0) << "the viewer went with the run";
    programEnv.removeLast();
    programEnv << QStringLiteral("TMPDIR=") + nextTemp;
    ASSERT_TRUE(session->startAgain(programEnv)) << text(session->error());
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form22"), 60s));
    for (int i = 0; i < 100 && processesNaming(painted) > 0; ++i) QThread::msleep(50);
    EXPECT_EQ(processesNaming(painted), 0) << "the viewer of the run that died still runs";
    EXPECT_FALSE(QFileInfo::exists(painted)) << "the painted KML of the run that died is left";
    shot(QStringLiteral("next-start"));
}

// Files of the export replaced by folders: the layer's KML, when the level
// is opened, and the legend picture, when the painted map is sent; each
// says it is a folder, with one kind of separators, and the export ends
// there, as its other failures end it, with no viewer started.
TEST_F(ExportRoads, AFolderWhereAFileOfTheExportGoesIsSaidAndEndsTheExport)
{
    const QString log = session->tempFolder() + QStringLiteral("/viewer.log");
    programEnv << QStringLiteral("FAKE_VIEWER_LOG=") + log;
    ASSERT_NO_FATAL_FAILURE(startToChooser());
    ASSERT_NO_FATAL_FAILURE(installViewer());
    const QString app = session->dataFolder();
    const QString layerKml = app + QStringLiteral("/perfil_Acre.kml");
    const QString legend = app + QStringLiteral("/CARTO1.JPG");
    ASSERT_TRUE(QDir().mkpath(layerKml) && QDir().mkpath(legend));

    ASSERT_NO_FATAL_FAILURE(openFolder(profileFolder()));
    ASSERT_NO_FATAL_FAILURE(chooseLevel(QStringLiteral("Acre")));
    const QString converting = answerBox(QStringLiteral("Falha na conversão da camada para KML"));
    shot(QStringLiteral("layer-kml-is-a-folder"));
    EXPECT_TRUE(converting.contains(layerKml + QStringLiteral(" é uma pasta"))) << text(converting);
    EXPECT_FALSE(converting.contains(QLatin1Char('\\'))) << text(converting);
    ASSERT_NO_FATAL_FAILURE(waitLevelOpened(QStringLiteral("Acre opened")));
    EXPECT_TRUE(QFileInfo(layerKml).isDir());
    // The export of that level says the same, and no program is blamed.
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(exportPainted());
    const QString exporting = answerBox(QStringLiteral("Cancelado"));
    EXPECT_TRUE(exporting.contains(layerKml + QStringLiteral(" é uma pasta"))) << text(exporting);
    EXPECT_FALSE(exporting.contains(QStringLiteral("outro programa"))) << text(exporting);
    ASSERT_NO_FATAL_FAILURE(waitIdle());

    // The folder moved away, the level opened again: its KML is made.
    ASSERT_TRUE(QDir(layerKml).removeRecursively());
    ASSERT_NO_FATAL_FAILURE(clickControl(QStringLiteral("Form1"), QStringLiteral("SpeedButton1")));
    ASSERT_NO_FATAL_FAILURE(waitWindow(QStringLiteral("Form11")));
    ASSERT_NO_FATAL_FAILURE(openLevel(profileFolder(), QStringLiteral("Acre")));
    ASSERT_TRUE(QFileInfo(layerKml).isFile());
    ASSERT_NO_FATAL_FAILURE(paintVariable(0));
    ASSERT_NO_FATAL_FAILURE(exportPainted());
    const QString sending = answerBox(QStringLiteral("Cancelado"));
    shot(QStringLiteral("legend-is-a-folder"));
    EXPECT_TRUE(sending.contains(legend + QStringLiteral(" é uma pasta"))) << text(sending);
    EXPECT_FALSE(sending.contains(QLatin1Char('\\'))) << text(sending);
    EXPECT_TRUE(QFileInfo(legend).isDir());
    ASSERT_NO_FATAL_FAILURE(waitIdle());
    EXPECT_TRUE(viewerLog(log).isEmpty()) << "a viewer was started: " << text(viewerLog(log).join(' '));

    ASSERT_NO_FATAL_FAILURE(chooseMenu({QStringLiteral("Consulta"), QStringLiteral("Saída")}));
    ASSERT_TRUE(session->waitForExit(60s)) << "the program still runs after \"Saída\"";
    // The folders the road made are no files.
    ASSERT_NO_FATAL_FAILURE(expectCleanEnd({kViewerInAppFolder}));
}

} // namespace
} // namespace census::roads
