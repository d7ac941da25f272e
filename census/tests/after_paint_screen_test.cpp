// The map window after a paint on the demo data, through the windows on
// screen (offscreen platform): hover over a municipality, three classes from
// the class pop-up, the keyword search typed in, and the way back to the
// data chooser. The windows are saved as PNG images for a look.
#include "app/Program.h"
#include "demo_screen_fixture.h"
#include "chooser/Unit11.h"
#include "common/HoverRules.h"
#include "common/SharedState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/IndicatorState.h"
#include "common/SessionState.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "shell/Unit10.h"
#include "shell/Unit58.h"
#include "shell/Unit7.h"
#include "start/tela1.h"
#include "variables/procura.h"

#include <vcl/dialogs.h>
#include <vcl/forms.h>
#include <win/files.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace census::test {
namespace {

// Every visible control of a window lies whole inside its client area.
void expectControlsInside(vcl::TForm* form)
{
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* c = dynamic_cast<vcl::TControl*>(form->Components(i));
        if (!c || !c->Visible() || c->Parent() != form) continue;
        EXPECT_LE(c->Left() + c->Width(), form->ClientWidth()) << c->Name.toStdString();
        EXPECT_GE(c->Left(), 0) << c->Name.toStdString();
    }
}

void doubleClickVisibleRow(vcl::TStringGrid* grid, int row)
{
    auto* view = widgetOf<QTableView>(grid);
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    pump();
}

// The pointer moved over a widget with no button down.
void pointerMove(QWidget* w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    pump();
}

void typeAndEnter(vcl::TEdit* edit, const QString& text)
{
    auto* line = widgetOf<QLineEdit>(edit);
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    pump();
}

#ifdef DEMO_DATA_PROGRAM
class AfterPaintOnScreen : public DemoScreenTest {};

TEST_F(AfterPaintOnScreen, HoverClassesSearchAndBack)
{
    startProgram();
    if (HasFatalFailure()) return;
    showMap();

    // The variable window shows every control whole at its 333 pixels, and
    // the map window lies beside it.
    EXPECT_EQ(rea->Width(), 333);
    expectControlsInside(rea);
    EXPECT_EQ(Form7->Left(), rea->Width());
    EXPECT_EQ(Form7->Width(), vcl::Screen->Width() - rea->Width());

    // Paint the first variable with a double click.
    doubleClickVisibleRow(rea->StringGrid4, 0);
    ASSERT_EQ(MapPainted, 1) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    pump();

    // Point at a municipality large enough on screen.
    maplt::TMapLT* map = Form7->MapLT1;
    auto layer = map->Layers.Item(BaseFileName);
    ASSERT_TRUE(layer);
    QWidget* mapWidget = map->Widget();
    ASSERT_TRUE(mapWidget);
    int found = -1;
    QPoint at;
    for (int i = 0; i < layer->FeatureCount() && found < 0; i += 7) {
        const maplt::Feature f = layer->FeatureAt(i);
        if (map->FromMapDistance(f.Extent().Width()) < 12) continue;
        const maplt::Point c = f.Extent().Center();
        if (layer->IdentifyFeature(c, 0).index() != i) continue;
        found = i;
        at = map->FromMapPoint(c).toPoint();
    }
    ASSERT_GE(found, 0);
    QTest::mouseMove(mapWidget, at);
    pump();
    const QStringList values = layer->Values(layer->FeatureAt(found)).list();
    const QString value = VariableDecimals == 0 ? *HundredthsText(values[11]) : values[11];
    EXPECT_EQ(Form7->Panel3->Caption(), values[3] + QStringLiteral(" (") + values[2] +
                                            QStringLiteral(") - ") + value + QStringLiteral(" ") +
                                            rea->Edit3->Text());

    // Three classes from the class pop-up, then the paint again.
    toolbarButton(ToolbarButton::ClassMenus)->SetEnabled(true);
    QTest::mouseClick(widgetOf<QToolButton>(toolbarButton(ToolbarButton::ClassMenus)), Qt::LeftButton);
    pump();
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(popup);
    QMenu* ranges = popup->actions().at(0)->menu();
    ASSERT_TRUE(ranges);
    QAction* three = nullptr;
    for (QAction* a : ranges->actions())
        if (a->text() == QLatin1String("3")) three = a;
    ASSERT_TRUE(three);
    three->trigger();
    popup->close();
    pump();
    EXPECT_EQ(ClassCount, 3);
    doubleClickVisibleRow(rea->StringGrid4, 0);
    pump();
    ASSERT_TRUE(Form10->Visible());
    int rows = 0;
    for (vcl::TPanel* swatch : Form10->ClassSwatches) rows += swatch->Visible() ? 1 : 0;
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(Form10->LowerLabels[2]->Caption(), QStringLiteral("= ou >"));
    EXPECT_EQ(Form10->Caption(), QStringLiteral("Legenda do Cartograma"));
    EXPECT_EQ(Form10->ClientWidth(), 229);
    EXPECT_EQ(Form10->ClientHeight(), 185);
    expectControlsInside(Form10);
    save(Form10->GetFormImage(), "legend-window.png");
    Form7->Panel2->SetVisible(true);
    pump();
    save(Form7->GetFormImage(), "map-window.png");

    // The keyword search typed in, then refined.
    typeAndEnter(rea->Edit1, QStringLiteral("pop"));
    EXPECT_TRUE(rea->StringGrid5->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    const int hits = rea->Edit5->Text().toInt();
    EXPECT_GT(hits, 0);
    EXPECT_TRUE(rea->Button5->Visible());
    // "Busca" refines within the hits.
    auto* refine = widgetOf<QWidget>(rea->Button5);
    auto* line = widgetOf<QLineEdit>(rea->Edit1);
    line->setFocus();
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("residente"));
    QTest::mouseClick(refine, Qt::LeftButton);
    pump();
    EXPECT_LE(rea->Edit5->Text().toInt(), hits);
    for (int r = 0; r < rea->Edit5->Text().toInt(); ++r)
        EXPECT_TRUE(rea->StringGrid5->Cell(0, r).contains(QStringLiteral("residente"))) << r;

    // The reload brings the full list back; a search for households finds
    // descriptions longer than the list, shown whole in the strip.
    QTest::mouseClick(widgetOf<QToolButton>(rea->SpeedButton2), Qt::LeftButton);
    pump();
    EXPECT_TRUE(rea->StringGrid4->Visible());
    EXPECT_FALSE(rea->StringGrid5->Visible());
    EXPECT_EQ(MapPainted, 0);
    typeAndEnter(rea->Edit1, QStringLiteral("domic"));
    ASSERT_TRUE(rea->StringGrid5->Visible());
    int longRow = -1;
    for (int r = 0; r < std::min(7, rea->Edit5->Text().toInt()) && longRow < 0; ++r)
        if (StripWidth(rea->StringGrid5->Cell(0, r).left(199)) > rea->StringGrid5->Width()) longRow = r;
    ASSERT_GE(longRow, 0);
    auto* hitsView = widgetOf<QTableView>(rea->StringGrid5);
    pointerMove(hitsView->viewport(), hitsView->visualRect(hitsView->model()->index(longRow, 0)).center());
    EXPECT_TRUE(Form58->Visible());
    EXPECT_EQ(Form58->Panel2->Caption(), rea->StringGrid5->Cell(0, longRow).left(199));
    QImage variables = rea->GetFormImage();
    {
        QPainter p(&variables);
        p.drawImage(Form58->Left() - rea->Left(), Form58->Top() - rea->Top(), Form58->GetFormImage());
    }
    save(variables, "variable-window.png");

    // Back to the data chooser: the base layer alone on the map.
    QTest::mouseClick(widgetOf<QToolButton>(rea->SpeedButton1), Qt::LeftButton);
    pump();
    EXPECT_TRUE(Form11->Visible());
    EXPECT_FALSE(rea->Visible());
    ASSERT_EQ(map->Layers.Count(), 1);
    EXPECT_FALSE(map->Layers.Item(0)->Renderer);
    EXPECT_EQ(MapPainted, 0);
}
#endif

} // namespace
} // namespace census::test
