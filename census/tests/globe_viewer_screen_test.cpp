// The painted export to the globe viewer on the demo data, through the
// windows on screen (offscreen platform): a variable painted by a double
// click, the viewer button clicked, "Trivok Pintado" › "75%" chosen. A
// stand-in viewer records the files it is started with and a clock that
// does not wait takes the waits. The painted KML is read back by ogrinfo
// and by python3's XML parser, the legend image by ImageMagick's identify;
// the toolbar with the open menu is saved as a PNG image.
#include "app/Program.h"
#include "demo_screen_fixture.h"
#include "test_files.h"
#include "common/ClassLimits.h"
#include "common/FileNameState.h"
#include "common/FolderState.h"
#include "common/PaintedKmlRules.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "output/PaintedKml.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "shell/Unit7.h"
#include "start/tela1.h"
#include "variables/procura.h"

#include <maplt/layer.h>
#include <maplt/map.h>
#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <win/clock.h>
#include <win/files.h>
#include <win/launcher.h>
#include <win/path.h>
#include <win/text.h>
#include <win/viewer.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

namespace census::test {
namespace {

// Runs a tool; its standard output, or nothing when it failed.
QByteArray run(const QString& program, const QStringList& args, bool* ok)
{
    QProcess p;
    p.start(program, args);
    *ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok) ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
}

QAction* actionOf(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Each placemark's "ID_" and fill colour, one "code colour" line each, as
// python3's XML parser reads them.
const char kPlacemarkColours[] = R"(
import sys, xml.etree.ElementTree as ET
ns = {'k': 'http://www.opengis.net/kml/2.2'}
for p in ET.parse(sys.argv[1]).getroot().iter('{http://www.opengis.net/kml/2.2}Placemark'):
    code = [d.text for d in p.iter('{http://www.opengis.net/kml/2.2}SimpleData') if d.get('name') == 'ID_']
    fill = p.find('k:Style/k:PolyStyle/k:color', ns)
    print((code[0] if code else ''), fill.text if fill is not None else '')
)";

#ifdef DEMO_DATA_PROGRAM
class GlobeViewerOnScreen : public DemoScreenTest {};

TEST_F(GlobeViewerOnScreen, PaintedSeventyFivePercentOnTheDemoMap)
{
    for (const char* tool : {"ogr2ogr", "ogrinfo", "python3", "identify"})
        if (win::findProgram(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (gdal-bin, python3, imagemagick)";
    startProgram();
    if (HasFatalFailure()) return;
    showMap();

    // Paint the first variable with a double click.
    auto* view = widgetOf<QTableView>(rea->StringGrid4);
    const QRect cell = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    pump();
    ASSERT_EQ(MapPainted, 1) << prompts->Texts().join(QLatin1Char('\n')).toStdString();

    // The layer's KML as the data loader converts it.
    const QString plain = win::resolvePath(PlainKmlFile());
    bool ok = false;
    if (!QFile::exists(plain)) {
        run(QStringLiteral("ogr2ogr"),
            {QStringLiteral("-f"), QStringLiteral("KML"), plain,
             win::resolvePath(InFolder(DataDir, BaseFileName + QStringLiteral(".shp")))},
            &ok);
        ASSERT_TRUE(ok);
    }

    // The stand-in viewer and a clock that does not wait.
    const QString log = dir.path() + QStringLiteral("/viewer.log");
    qputenv("FAKE_VIEWER_LOG", QFile::encodeName(log));
    win::viewerProcess().setExecutable(QStringLiteral(FAKE_VIEWER));
    std::vector<int> waits;
    win::setDelayHook([&](int ms) { waits.push_back(ms); });

    // The viewer button, then the menu with "Trivok Pintado" open.
    vcl::TSpeedButton* button = toolbarButton(ToolbarButton::GlobeViewer);
    button->SetEnabled(true);
    QTest::mouseClick(widgetOf<QToolButton>(button), Qt::LeftButton);
    pump();
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->actions().size(), 2);
    EXPECT_EQ(popup->actions().value(0)->text(), QStringLiteral("Trivok Transparente"));
    QAction* paintedItem = actionOf(popup, QStringLiteral("Trivok Pintado"));
    ASSERT_TRUE(paintedItem && paintedItem->menu());
    EXPECT_TRUE(paintedItem->isEnabled());
    popup->setActiveAction(paintedItem);
    QMenu* opacities = paintedItem->menu();
    opacities->popup(popup->mapToGlobal(popup->actionGeometry(paintedItem).topRight()));
    pump();
    QStringList captions;
    for (QAction* a : opacities->actions()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{"25%", "50%", "75%", "100%"}));

    // The toolbar with the menu and its submenu, as they lie on the screen.
    QWidget* toolbar = Form1->Widget();
    ASSERT_TRUE(toolbar);
    const QRect menuRect(popup->pos() - toolbar->mapToGlobal(QPoint(0, 0)), popup->size());
    const QRect subRect(opacities->pos() - toolbar->mapToGlobal(QPoint(0, 0)), opacities->size());
    QImage shot(QRect(QPoint(0, 0), toolbar->size()).united(menuRect).united(subRect).size(),
                QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        QPainter p(&shot);
        p.drawPixmap(0, 0, toolbar->grab());
        p.drawPixmap(menuRect.topLeft(), popup->grab());
        p.drawPixmap(subRect.topLeft(), opacities->grab());
    }
    QDir().mkpath(QStringLiteral(SCREEN_DIR));
    EXPECT_TRUE(shot.save(QStringLiteral(SCREEN_DIR "/globe-viewer-menu.png")));

    // "75%".
    QAction* seventyFive = actionOf(opacities, QStringLiteral("75%"));
    ASSERT_TRUE(seventyFive);
    seventyFive->trigger();
    popup->close();
    pump();
    win::setDelayHook({});
    // A start cut short says why in a message.
    EXPECT_EQ(waits, (std::vector<int>{3000, 8000}))
        << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(KmlAlpha, QStringLiteral("bf"));
    const QString painted = win::resolvePath(PaintedKmlFile());
    QStringList started = viewerLogLines(log, 2);
    // The two viewers write their lines in their own time; the start order is
    // checked where the waits are observed.
    started.sort();
    QStringList expected{QFileInfo(win::resolvePath(ViewerImageKml())).absoluteFilePath(),
                         QFileInfo(painted).absoluteFilePath()};
    expected.sort();
    EXPECT_EQ(started, expected);
    win::viewerProcess().close(0);
    win::viewerProcess().setExecutable(QString());
    qunsetenv("FAKE_VIEWER_LOG");

    // ogrinfo reads every unit with its code.
    const QByteArray info =
        run(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"), painted}, &ok);
    ASSERT_TRUE(ok);
    auto layer = Form7->MapLT1->Layers.Item(BaseFileName);
    ASSERT_TRUE(layer && layer->Renderer);
    const int units = layer->FeatureCount();
    EXPECT_EQ(units, 5570);
    EXPECT_TRUE(info.contains("Feature Count: " + QByteArray::number(units)));
    EXPECT_EQ(info.count("  ID_ (String) = "), units);

    // python3's parser: each placemark's colour is its unit's class colour.
    const QByteArray colours =
        run(QStringLiteral("python3"),
            {QStringLiteral("-c"), QString::fromLatin1(kPlacemarkColours), painted}, &ok);
    ASSERT_TRUE(ok);
    std::map<QString, QString> byCode;
    for (const QByteArray& line : colours.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) byCode[QString::fromUtf8(parts[0])] = QString::fromUtf8(parts[1]);
    }
    EXPECT_EQ(int(byCode.size()), units);
    const int codeField = layer->FieldIndex(QStringLiteral("ID_"));
    const int valueField = layer->FieldIndex(layer->Renderer->Field);
    ASSERT_GE(codeField, 0);
    ASSERT_GE(valueField, 0);
    int mismatched = 0;
    for (int i = 0; i < units; ++i) {
        const QString code = layer->Value(i, codeField).trimmed();
        const QString valueText = layer->Value(i, valueField).trimmed();
        double value = 0;
        win::TryStrToFloat(valueText, value);
        Colour expected = layer->Renderer->Symbol(layer->Renderer->SymbolIndexFor(value)).Color & 0xFFFFFF;
        if (IsSentinelText(valueText)) expected = kKmlWhite;
        const QString want =
            QStringLiteral("bf") + QString::fromLatin1(KmlColourDigits(ColorToString(expected)));
        if (byCode[code] != want && ++mismatched <= 5)
            ADD_FAILURE() << code.toStdString() << " " << valueText.toStdString() << ": "
                          << byCode[code].toStdString() << " instead of " << want.toStdString();
    }
    EXPECT_EQ(mismatched, 0);

    // The legend image: a JPEG of the legend window's size.
    const QByteArray identified = run(QStringLiteral("identify"), {win::resolvePath(LegendImageFile())}, &ok);
    ASSERT_TRUE(ok);
    const QByteArray size =
        QByteArray::number(Form10->ClientWidth()) + "x" + QByteArray::number(Form10->ClientHeight());
    EXPECT_TRUE(identified.contains(" JPEG " + size + " "))
        << identified.constData() << " " << size.constData();
}
#endif

} // namespace
} // namespace census::test
