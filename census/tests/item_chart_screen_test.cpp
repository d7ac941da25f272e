// The chart of a selection of the painted items' sheet on screen
// (offscreen platform) on the demo data, as a user works: the municipal
// profile painted, the items' sheet opened from the toolbar, rows of the
// value column selected with the mouse, "Mostra Gráfico da Área
// Selecionada" clicked; the chart window's picture saved for a look.
#include "common/IndicatorState.h"
#include "common/FolderState.h"
#include "common/FileNameState.h"
#include "common/ThematicState.h"
#include "common/MapViewState.h"
#include "common/SelectionState.h"
#include "common/SessionState.h"
#include "demo_screen_fixture.h"
#include "indicator_screen_support.h"
#include "indicators/Grafico.h"
#include "shell/Toolbar.h"
#include "shell/tabela.h"

#include <chartfx/tchartfx.h>
#include <f1book/tf1book.h>

#include <gtest/gtest.h>

#include <QApplication>

namespace census::test {
namespace {

#ifdef DEMO_DATA_PROGRAM

class ItemChartOnScreen : public DemoScreenTest {
protected:
    void SetUp() override { startProgram(); }
};

TEST_F(ItemChartOnScreen, SelectedValuesOfTheItemsSheetCharted)
{
    paintFirstVariable(QStringLiteral("Base de Informaçoes/Perfil dos Municipios/Perfil 2009"),
                       QStringLiteral("perfil_Brasilmunicipio.dbf"));
    if (HasFatalFailure()) return;
    ASSERT_EQ(MapPainted, 1) << prompts->Texts().join('\n').toStdString();

    click(toolbarButton(ToolbarButton::MunicipalTable));
    ASSERT_TRUE(Form4->Visible());
    f1book::TF1Book* sheet = Form4->F1Book1;
    constexpr int first = 9, last = 20;
    selectSheetBlock(sheet, first, 3, last, 3);
    ASSERT_EQ(sheet->SelStartCol(), 3);
    ASSERT_EQ(sheet->SelEndCol(), 3);
    ASSERT_EQ(sheet->SelStartRow(), first);
    ASSERT_EQ(sheet->SelEndRow(), last);
    int points = 0;
    for (int r = first; r <= last; ++r) {
        const QString v = sheet->TextRC(r, 3).trimmed();
        points += !v.isEmpty() && v != QLatin1String("-");
    }

    QImage picture;
    int shown = 0;
    vcl::Application->ModalDriver = [&](vcl::TForm* f) {
        if (f != Fgrafico) return;
        ++shown;
        pump();
        picture = Fgrafico->GetFormImage();
        // Esc takes the chart back to the sheet, as its way back does.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : widgetOf<QWidget>(Fgrafico), Qt::Key_Escape);
        EXPECT_EQ(Fgrafico->ModalResult(), vcl::mrCancel) << "Esc left the chart open";
        if (Fgrafico->ModalResult() == vcl::mrNone) click(Fgrafico->SpeedButton1);
    };
    prompts->ClearShown();
    click(Form4->SpeedButton3);
    vcl::Application->ModalDriver = nullptr;
    EXPECT_TRUE(prompts->Texts().isEmpty()) << prompts->Texts().join('\n').toStdString();
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(ChartCellCount, last - first + 1);
    EXPECT_EQ(Fgrafico->ChartFX1->NSeries(), 1);
    EXPECT_EQ(Fgrafico->ChartFX1->NValues(), points);
    EXPECT_EQ(Fgrafico->ChartFX1->Legend(0), sheet->TextRC(first, 2));
    EXPECT_EQ(Fgrafico->ChartFX1->ValueOf(0, 0), sheet->NumberRC(first, 3));
    EXPECT_FALSE(Fgrafico->ChartFX1->Title(chartfx::TitleSub).trimmed().isEmpty());
    ASSERT_FALSE(picture.isNull());
    save(picture, "items-sheet-chart.png");
    expectInside(Fgrafico, picture);
    EXPECT_EQ(Fgrafico->Caption(), QStringLiteral("Virdantex"));
}

#endif

} // namespace
} // namespace census::test
