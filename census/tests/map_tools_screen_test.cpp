// The map tools through the windows on screen (offscreen platform) on the
// demo data: the toolbar with its pictures and tooltips, a zoom rectangle
// dragged on the map, identify on a municipality, the name finder typed in
// and chosen, and a paint after context help on the map; images are saved
// as PNG files for a look.
#include "app/Program.h"
#include "chooser/Unit11.h"
#include "selection/Unit12.h"
#include "selection/Unit50.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "fixture.h"
#include "demo_screen_fixture.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/ToolbarTable.h"
#include "shell/Unit13.h"
#include "maptools/Unit19.h"
#include "layers/Unit27.h"
#include "layers/Unit28.h"
#include "layers/Unit32.h"
#include "layers/Unit33.h"
#include "maptools/Unit34.h"
#include "selection/Unit47.h"
#include "shell/Unit7.h"
#include "shell/Unit9.h"
#include "shell/tabela.h"
#include "start/tela1.h"
#include "shell/valor.h"
#include "variables/procura.h"
#include "selection/SelectionCommands.h"

#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <win/files.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace census::test {
namespace {

struct ClickableItem {
    int index;
    QPoint at;
};

// A point inside each of the first `count` municipalities that are big enough
// to click and that the map finds again under that point.
std::vector<ClickableItem> clickableItems(maplt::TMapLT* map, const QString& layerName, int count)
{
    std::vector<ClickableItem> points;
    auto layer = map->Layers.Item(layerName);
    if (!layer) return points;
    for (int i = 0; i < layer->FeatureCount() && int(points.size()) < count; i += 11) {
        const maplt::Feature f = layer->FeatureAt(i);
        if (map->FromMapDistance(f.Extent().Width()) < 8) continue;
        const maplt::Point c = f.Extent().Center();
        if (layer->IdentifyFeature(c, 0).index() != i) continue;
        points.push_back({i, map->FromMapPoint(c).toPoint()});
    }
    return points;
}

#ifdef DEMO_DATA_PROGRAM
class MapToolsOnScreen : public DemoScreenTest {
protected:
    void SetUp() override { startProgram(); }
    // The profile table of Paraíba chosen in the data-set window.
    void openParaibaProfile()
    {
        openTable(QStringLiteral("Base de Informaçoes/Perfil dos Municipios/Perfil 2009"),
                  QStringLiteral("perfil_Paraiba.dbf"));
    }
};

TEST_F(MapToolsOnScreen, ToolbarShowsItsPicturesAndTooltips)
{
    Form1->Show();
    pump();
    for (const ToolbarButtonEntry& entry : ToolbarButtonTable()) {
        if (entry.state & Hidden) continue;
        auto* b = widgetOf<QToolButton>(ToolbarNamedButton(QString::fromLatin1(entry.name)));
        ASSERT_TRUE(b);
        EXPECT_TRUE(b->isVisible()) << entry.name;
        if (entry.hint) {
            EXPECT_EQ(b->toolTip(), QString::fromUtf8(entry.hint)) << entry.name;
        }
        if (entry.icon && !ToolbarIconFile(QString::fromLatin1(entry.icon)).isEmpty()) {
            EXPECT_FALSE(b->icon().isNull()) << entry.name;
        }
        EXPECT_LE(b->geometry().right(), Form1->ClientWidth()) << entry.name;
    }
    QImage strip = Form1->GetFormImage();
    save(strip.copy(0, 0, std::min(strip.width(), 700), strip.height()), "toolbar.png");
}

TEST_F(MapToolsOnScreen, ZoomRectangleIdentifyAndFind)
{
    maplt::TMapLT* map = showMap();
    QWidget* mapWidget = map->Widget();
    ASSERT_TRUE(mapWidget);

    // Zoom+: press the button, drag a rectangle on the map.
    click(Form1->ZoomBtn);
    EXPECT_TRUE(Form1->ZoomBtn->Down());
    const maplt::Rectangle before = map->Extent();
    const QPoint from(mapWidget->width() / 3, mapWidget->height() / 3);
    const QPoint to(mapWidget->width() / 2, mapWidget->height() / 2);
    // The release comes from the event loop of the control's drag.
    QTimer::singleShot(0, mapWidget, [mapWidget, from, to] {
        QTest::mouseMove(mapWidget, (from + to) / 2);
        QTest::mouseMove(mapWidget, to);
        QTest::mouseRelease(mapWidget, Qt::LeftButton, {}, to);
    });
    QTest::mousePress(mapWidget, Qt::LeftButton, {}, from);
    pump();
    EXPECT_EQ(ZoomLevel, 1);
    EXPECT_LT(map->Extent().Width(), before.Width() / 2);

    // Identify: a municipality under the pointer fills the item sheet.
    map->SetExtent(map->FullExtent());
    Form1->IdentifyBtn->SetEnabled(true);
    click(Form1->IdentifyBtn);
    auto layer = map->Layers.Item(BaseFileName);
    ASSERT_TRUE(layer);
    const std::vector<ClickableItem> candidates = clickableItems(map, BaseFileName, 1);
    ASSERT_EQ(candidates.size(), 1u);
    const int found = candidates[0].index;
    const QPoint at = candidates[0].at;
    QTest::mouseClick(mapWidget, Qt::LeftButton, {}, at);
    pump();
    ASSERT_TRUE(Form8->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    const QStringList values = layer->Values(layer->FeatureAt(found)).list();
    EXPECT_EQ(ClickedItemCode, values[2]);
    EXPECT_FALSE(Form8->F1Book1->TextRC(6, 1).isEmpty());
    Form8->Hide();

    // The name finder: type "sao", double-click the row: zoom and flash.
    click(toolbarButton(ToolbarButton::SelectItem));
    ASSERT_TRUE(Form9->Visible());
    auto* edit = widgetOf<QLineEdit>(Form9->Edit1);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("sao"));
    pump();
    const int row = Form9->StringGrid1->Row();
    EXPECT_TRUE(Form9->StringGrid1->Cell(0, row).startsWith(QStringLiteral("São")))
        << Form9->StringGrid1->Cell(0, row).toStdString();
    EXPECT_EQ(Form9->Caption(), QStringLiteral("Ítem Geográfico"));
    save(Form9->GetFormImage(), "name-finder.png");
    const int flashes = map->flashCount();
    auto* view = widgetOf<QTableView>(Form9->StringGrid1);
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    pump();
    // Found (5), then drawn with the item (the after-draw step makes it 6).
    EXPECT_GE(MapDrawState, 5) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(map->flashCount() - flashes, 5);
    ASSERT_EQ(FoundFeatures.size(), 1u);
    EXPECT_TRUE(map->Extent().Contains(FoundFeatures[0].Extent().Center()));
    save(Form7->GetFormImage(), "map-tools-map.png");
}

// Context help armed, a click on the map (its topic opens), then a paint of a
// state's profile table: the paint still finds its table, and so does the
// next one after the paint command's own help.
TEST_F(MapToolsOnScreen, PaintAfterContextHelpOnTheMapFindsItsTable)
{
    openParaibaProfile();
    if (HasFatalFailure()) return;
    ASSERT_EQ(BaseFileName, QStringLiteral("perfil_Paraiba"));

    click(toolbarButton(ToolbarButton::ContextHelp));
    ASSERT_EQ(ContextHelpMode, 1);
    QWidget* mapWidget = Form7->MapLT1->Widget();
    QTest::mouseClick(mapWidget, Qt::LeftButton, {}, QPoint(mapWidget->width() / 2, mapWidget->height() / 2));
    pump();
    EXPECT_EQ(ContextHelpMode, 0);

    prompts->ClearShown();
    rea->StringGrid4->SetRow(0);
    rea->StringGrid4Click(rea->StringGrid4);
    rea->SpeedButton4Click(rea);
    pump();
    EXPECT_EQ(MapPainted, 1) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(prompts->Texts().isEmpty()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();

    // Help on the paint command itself, then the paint again.
    ContextHelpMode = 1;
    rea->SpeedButton4Click(rea);
    MapPainted = 0;
    rea->SpeedButton4Click(rea);
    pump();
    EXPECT_EQ(MapPainted, 1) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
}

// The selection windows after a paint of a state's profile table, opened from
// the main menu or shown, with a name typed in the name list; each window's
// picture is saved for a look.
TEST_F(MapToolsOnScreen, SelectionWindowsAfterAPaintShowTheirContent)
{
    openParaibaProfile();
    if (HasFatalFailure()) return;
    rea->StringGrid4->SetRow(0);
    rea->StringGrid4Click(rea->StringGrid4);
    rea->SpeedButton4Click(rea);
    pump();
    ASSERT_EQ(MapPainted, 1) << prompts->Texts().join(QLatin1Char('\n')).toStdString();

    // Selection by name: the list of the painted level, "sa" typed in its search.
    Seleopelonome1Click(*Form1, Form1);
    pump();
    ASSERT_TRUE(form12->Visible());
    QTest::keyClicks(widgetOf<QLineEdit>(form12->Edit18), QStringLiteral("sa"));
    pump();
    EXPECT_FALSE(form12->StringGrid6->Cell(0, 0).isEmpty());
    save(form12->GetFormImage(), "selection-by-name.png");
    form12->Hide();

    // The sheets: items, selected items and the clicked item.
    for (auto [form, name] : {std::pair<vcl::TForm*, const char*>{Form4, "items-sheet.png"},
                              {Form13, "selection-table.png"},
                              {Form8, "item-sheet.png"}}) {
        form->Show();
        pump();
        EXPECT_FALSE(form->Caption().isEmpty()) << name;
        EXPECT_GT(form->Width(), 100) << name;
        save(form->GetFormImage(), name);
        form->Hide();
    }

    // The code key, from its menu entry.
    Distrito1Click(*Form1, Form1);
    pump();
    ASSERT_TRUE(Form50->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    save(Form50->GetFormImage(), "selection-by-code.png");
    Form50->Hide();
}

void clickMapAt(QWidget* mapWidget, QPoint at)
{
    QTest::mouseMove(mapWidget, at);
    QTest::mouseClick(mapWidget, Qt::LeftButton, {}, at);
    pump();
}

// The small windows the map tools open, each after the user's action that
// opens it: selected items, the distance report, place-name labels, and the
// inserted-layer windows (remove, the layer to identify, the legend).
TEST_F(MapToolsOnScreen, SmallToolWindowsShowTheirContent)
{
    maplt::TMapLT* map = showMap();
    QWidget* mapWidget = map->Widget();
    ASSERT_TRUE(mapWidget);
    std::vector<QPoint> items;
    for (const ClickableItem& item : clickableItems(map, BaseFileName, 3)) items.push_back(item.at);
    ASSERT_EQ(items.size(), 3u);

    // Selection tool: three municipalities clicked on the map.
    vcl::TSpeedButton* select = ToolbarNamedButton(QStringLiteral("SpeedButton38"));
    select->SetEnabled(true);
    select->SetDown(true);
    for (const QPoint& at : items) clickMapAt(mapWidget, at);
    select->SetDown(false);
    EXPECT_FALSE(Form47->StringGrid7->Cell(1, 2).isEmpty())
        << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    Form47->Show();
    pump();
    save(Form47->GetFormImage(), "selected-items.png");
    Form47->Hide();

    // Distance: two clicks on the map open the report.
    click(toolbarButton(ToolbarButton::Distance));
    toolbarButton(ToolbarButton::Distance)->SetDown(true);
    clickMapAt(mapWidget, items[0]);
    clickMapAt(mapWidget, items[2]);
    ASSERT_TRUE(Form19->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Form1->Edit8->Text().isEmpty());
    // The two points are named by the municipalities clicked.
    for (int line : {0, 1})
        EXPECT_TRUE(Form19->Memo1->Lines()->Strings(line).endsWith(QLatin1Char(')')))
            << Form19->Memo1->Lines()->Strings(line).toStdString();
    save(Form19->GetFormImage(), "distance-report.png");
    Form19->Hide();
    toolbarButton(ToolbarButton::Distance)->SetDown(false);

    // Place-name labels, on a map zoomed in as far as the level needs.
    ZoomLevel = std::max(ZoomLevel, 3.0);
    ToponymsOn = 1;
    prompts->ClearShown();
    click(toolbarButton(ToolbarButton::LabelsOn));
    ASSERT_TRUE(Form34->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(Form34->ComboBox1->Items()->Count(), 2);
    save(Form34->GetFormImage(), "place-name-labels.png");
    Form34->Hide();

    // Insert a layer: the file and colour dialogs answered, the naming box
    // filled in and confirmed from the event loop of its modal run.
    const QString states = folder + QStringLiteral("/Base de Informaçoes/Perfil dos Municipios/Perfil 2009/"
                                                   "perfil_Unidadefederacao.shp");
    prompts->AnswerFile(states);
    prompts->AnswerColor(vcl::TColor(0x0000C0));
    QTimer::singleShot(0, [] {
        Form27->Edit1->SetText(QStringLiteral("Estados"));
        Form27->Button1Click(Form27->Button1);
    });
    click(toolbarButton(ToolbarButton::InsertLayer));
    ASSERT_EQ(Form28->ListBox3->Items()->Count(), 1)
        << prompts->Texts().join(QLatin1Char('\n')).toStdString();

    click(toolbarButton(ToolbarButton::RemoveLayer));
    ASSERT_TRUE(Form28->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    save(Form28->GetFormImage(), "remove-layer.png");
    Form28->Hide();

    click(toolbarButton(ToolbarButton::ChooseLayer));
    ASSERT_TRUE(Form32->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    save(Form32->GetFormImage(), "layer-to-identify.png");
    Form32->Hide();

    click(toolbarButton(ToolbarButton::LayerLegend));
    ASSERT_TRUE(Form33->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    save(Form33->GetFormImage(), "layer-legend.png");
}
#endif

} // namespace
} // namespace census::test
