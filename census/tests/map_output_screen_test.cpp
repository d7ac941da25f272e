// The map's output on the demo data through the windows on screen
// (offscreen platform): a variable painted by a double click, "Grava
// Cartograma" › "Arquivo Imagem(JPEG)" with a scripted path, "Imprime
// Cartograma" to a PDF file, "Compara Cartograma" on the saved JPEG. The
// composed page, the legend canvases, the drawn metafile and the comparison
// windows are saved as PNG images for a look.
#include "demo_screen_fixture.h"

#include "common/FileNameState.h"
#include "common/MapViewState.h"
#include "common/ThematicState.h"
#include "output/MapOutputRules.h"
#include "output/Unit15.h"
#include "output/Unit17.h"
#include "output/Unit25.h"
#include "output/Unit35.h"
#include "output/Unit37.h"
#include "output/Unit46.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "layers/Unit28.h"

#include <win/path.h>

#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>

namespace census::test {
namespace {

#ifdef DEMO_DATA_PROGRAM
class MapOutputOnScreen : public DemoScreenTest {};

QAction* actionOf(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

QImage imageOf(vcl::TImage* image)
{
    const vcl::TGraphic* g = image->Picture()->Graphic();
    return g ? g->image() : QImage();
}

TEST_F(MapOutputOnScreen, SavePrintAndCompareThePaintedMunicipalMap)
{
    for (const char* tool : {"pdfinfo", "identify", "wmf2gd"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (poppler-utils, imagemagick, libwmf-bin)";
    startProgram();
    if (HasFatalFailure()) return;
    showMap();
    doubleClickRow(rea->StringGrid4, 0);
    ASSERT_EQ(MapPainted, 1) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    // Two inserted layers as the layer window lists them.
    for (int i = 0; i < 2; ++i) {
        Form28->ListBox1->Items()->Add(QStringLiteral("camada%1.shp").arg(i));
        Form28->ListBox3->Items()->Add(i == 0 ? QStringLiteral("Rios") : QStringLiteral("Estradas"));
        InsertedLayerColors.push_back(i == 0 ? vcl::RGB(0, 0, 255) : vcl::RGB(200, 0, 0));
    }
    const QString out = dir.path() + QStringLiteral("/saida");
    QDir().mkpath(out);

    // "Grava Cartograma" › "Arquivo Imagem(JPEG)".
    vcl::TSpeedButton* saveButton = toolbarButton(ToolbarButton::SaveMap);
    ASSERT_TRUE(saveButton->Enabled());
    prompts->AnswerFile(out + QStringLiteral("/brasil.jpg"));
    QTest::mouseClick(widgetOf<QToolButton>(saveButton), Qt::LeftButton);
    pump();
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(popup);
    QStringList items;
    for (QAction* a : popup->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{"Arquivo Imagem(JPEG)", "Arquivo Vetorial(WMF)"}));
    actionOf(popup, QStringLiteral("Arquivo Imagem(JPEG)"))->trigger();
    popup->close();
    pump();
    for (const char* f : {"brasil.jpg", "brasil.CAMADA.jpg"})
        EXPECT_TRUE(QFileInfo::exists(out + QLatin1Char('/') + QLatin1String(f))) << f;
    save(imageOf(Form15->Image1), "map-jpeg-page.png");
    save(imageOf(Form35->Image1), "map-layer-legend.png");
    save(imageOf(Form37->Image1), "map-separate-legend.png");

    // "Arquivo Vetorial(WMF)" from the same menu, drawn by libwmf's wmf2gd.
    prompts->AnswerFile(out + QStringLiteral("/brasil.wmf"));
    QTest::mouseClick(widgetOf<QToolButton>(saveButton), Qt::LeftButton);
    pump();
    popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(popup);
    actionOf(popup, QStringLiteral("Arquivo Vetorial(WMF)"))->trigger();
    popup->close();
    pump();
    ASSERT_TRUE(QFileInfo::exists(out + QStringLiteral("/brasil.wmf")));
    QDir().mkpath(QStringLiteral(SCREEN_DIR));
    EXPECT_EQ(
        QProcess::execute(QStringLiteral("wmf2gd"),
                          {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-o"),
                           QStringLiteral(SCREEN_DIR "/map-wmf.png"), out + QStringLiteral("/brasil.wmf")}),
        0);

    // "Imprime Cartograma" to a file.
    const QString pdf = out + QStringLiteral("/brasil.pdf");
    prompts->AnswerFile(pdf);
    click(toolbarButton(ToolbarButton::PrintMap));
    ASSERT_TRUE(QFileInfo::exists(pdf)) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    // The page, the separate legend of an unrecognised level, the layer legend.
    const QByteArray pages = IsRecognisedLevel(GeoFileName) ? "Pages:           2" : "Pages:           3";
    EXPECT_TRUE(info.readAllStandardOutput().contains(pages)) << GeoFileName.toStdString();
    save(Form46->PageImage(), "map-print-page.png");

    // "Compara Cartograma" on the saved JPEG.
    prompts->AnswerFile(out + QStringLiteral("/brasil.jpg"));
    click(toolbarButton(ToolbarButton::CompareMaps));
    ASSERT_NE(Form25, nullptr);
    // The layer legend, and the class legend when the level carries it apart.
    const size_t legends = IsRecognisedLevel(GeoFileName) ? 1u : 2u;
    ASSERT_EQ(Form25->Legends.size(), legends);
    pump();
    QWidget* comparison = Form25->Widget();
    QWidget* legend = Form25->Legends.back()->Widget();
    ASSERT_TRUE(comparison && legend);
    QImage shot(comparison->size(), QImage::Format_RGB32);
    {
        QPainter p(&shot);
        p.drawPixmap(0, 0, comparison->grab());
        p.drawPixmap(comparison->width() - legend->width(), comparison->height() - legend->height(),
                     legend->grab());
    }
    save(shot, "map-comparison.png");
}
#endif

} // namespace
} // namespace census::test
