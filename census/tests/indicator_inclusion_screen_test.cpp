// The indicator inclusion and the column statistics on screen (offscreen
// platform) on the demo data, through the controls as a user works after
// the indicator road (two variables picked, a ratio repeated down its
// column): the statistics of the ratio's column, the first indicator named
// in the legend, "Inclui Indicador no Sistema", and the indicator painted
// from the variable window by a double click; the dialogs' pictures saved
// for a look.
#include "indicators/IND_IMP.h"
#include "indicators/Unit51.h"
#include "common/ColumnChoice.h"
#include "common/IndicatorInclusion.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/SharedState.h"
#include "common/ThematicState.h"
#include "demo_screen_fixture.h"
#include "indicator_screen_support.h"
#include "indicators/indicador.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "shell/StarterMap.h"
#include "shell/Toolbar.h"
#include "panels/Unit57.h"

#include <bde/table.h>
#include <f1book/tf1book.h>
#include <f1book/view.h>
#include <vcl/extctrls.h>
#include <win/text.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <cmath>

namespace census::test {
namespace {

#ifdef DEMO_DATA_PROGRAM

const QString kUniversoFolder =
    QStringLiteral("Base de Informaçoes/Populaçao e Condiçao de Vida/Censo Demografico 2010 - Universo");
const QString kIndicatorName = QStringLiteral("Razão população total/urbana");

class InclusionOnScreen : public DemoScreenTest {
protected:
    void SetUp() override { startProgram(); }
    // The indicator road: the municipal main table, "Calcula Indicador",
    // two variables picked, the sheet with =C4/D4 repeated down column E.
    void computeRatio()
    {
        openTable(kUniversoFolder, QStringLiteral("Universo_Brasilmunicipio.dbf"));
        Form1->Show();
        pump();
        click(toolbarButton(ToolbarButton::Indicator));
        ASSERT_TRUE(ind->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
        QLineEdit* query = widgetOf<QLineEdit>(ind->Edit1);
        query->setFocus();
        typeText(query, QStringLiteral("residente"));
        QTest::keyClick(query, Qt::Key_Return);
        pump();
        const QString table = QStringLiteral("Universo_Brasilmunicipio.txt");
        doubleClickRow(ind->StringGrid5, indicatorRowOf(table, QStringLiteral("001")));
        prompts->Answer(vcl::mrNo);
        doubleClickRow(ind->StringGrid5, indicatorRowOf(table, QStringLiteral("002")));
        ASSERT_EQ(IndicatorColumn, 2) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
        click(ind->SpeedButton6);
        ASSERT_TRUE(find->Visible());
        QLineEdit* bar = find->F1Book1->view()->editBar();
        bar->setFocus();
        bar->clear();
        QTest::keyClicks(bar, QStringLiteral("=C4/D4"));
        QTest::keyClick(bar, Qt::Key_Return);
        pump();
        click(find->SpeedButton5);
        prompts->ClearShown();
    }
    // The radio button of `letter` in a dialog's letter list, clicked.
    static void chooseLetter(ColumnChoiceDialog* dialog, const QString& letter)
    {
        for (QRadioButton* b : widgetOf<QWidget>(dialog->RadioGroup2)->findChildren<QRadioButton*>())
            if (b->text() == letter) {
                QTest::mouseClick(b, Qt::LeftButton);
                pump();
                return;
            }
        ADD_FAILURE() << "no letter " << letter.toStdString();
    }
};

TEST_F(InclusionOnScreen, StatisticsOfTheRatioThenTheIndicatorIncludedAndPainted)
{
    computeRatio();
    f1book::TF1Book* sheet = find->F1Book1;

    // The statistics of column C (the first variable).
    click(find->SpeedButton10);
    ASSERT_TRUE(formula1->Visible());
    EXPECT_EQ(formula1->Left(), find->Left());
    EXPECT_EQ(formula1->Top() + formula1->Height(), find->Top() + find->Height());
    chooseLetter(formula1, QStringLiteral("C"));
    const QImage dialog = formula1->GetFormImage();
    save(dialog, "Tformula1.png");
    expectInside(formula1, dialog);
    EXPECT_EQ(formula1->Caption(), QStringLiteral("Estatísticas"));
    EXPECT_EQ(formula1->Label1->Caption(), QStringLiteral("Selecione a coluna que deseja  estatísticas"));
    click(formula1->Button1);
    ASSERT_TRUE(Form57->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    double sum = 0;
    int n = 0;
    for (int r = kIndicatorFirstItemRow; r <= Tfind::LastItemRow(); ++r)
        if (sheet->TypeRC(r, 3) == f1book::CellType::Number) {
            sum += sheet->NumberRC(r, 3);
            ++n;
        }
    ASSERT_GT(n, 5000);
    EXPECT_EQ(Form57->Panel3->Caption(), win::FormatFloat(kStatisticsFormat, sum / n));
    EXPECT_EQ(Form57->Memo1->Lines()->toStringList(), QStringList{"da coluna  C"});
    pump();
    const QImage statistics = Form57->GetFormImage();
    save(statistics, "TForm57.png");
    expectInside(Form57, statistics);

    // The column choice of an imported sheet, pictured.
    indimp->Show();
    pump();
    const QImage choice = indimp->GetFormImage();
    save(choice, "Tindimp.png");
    expectInside(indimp, choice);
    EXPECT_EQ(indimp->Label1->Caption(), QStringLiteral("Selecione a coluna do primeiro indicador"));
    indimp->Close();
    pump();

    // The first indicator named in the legend, then included.
    click(find->SpeedButton4);
    ASSERT_TRUE(fleg->Visible()) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Form57->Visible());
    typeText(widgetOf<QLineEdit>(fleg->NameEdit(1)), kIndicatorName);
    typeText(widgetOf<QLineEdit>(fleg->UnitEdit(1)), QStringLiteral("razão"));
    click(fleg->Button1);
    click(find->SpeedButton3);
    ASSERT_EQ(prompts->Texts(), QStringList{" Indicador carregado ao sistema  "});
    EXPECT_FALSE(find->Visible());
    ASSERT_TRUE(rea->Visible());
    EXPECT_EQ(BaseFileName, QStringLiteral("ind_Brasilmunicipio"));
    EXPECT_EQ(rea->StringGrid4->Cell(0, 0).trimmed(), kIndicatorName);

    // The table holds the ratio ×100 (a decimal slot), item by item.
    bde::TTable t;
    t.setDatabaseName(folder);
    t.setTableName(QStringLiteral("ind_Brasilmunicipio.dbf"));
    t.Open();
    int row = kIndicatorFirstItemRow;
    for (t.First(); !t.Eof(); t.Next(), ++row) {
        const double stored = t.Fields[9].AsFloat();
        if (sheet->TypeRC(row, 5) == f1book::CellType::FormulaNumber)
            ASSERT_EQ(stored, HundredfoldTruncated(sheet->NumberRC(row, 5))) << row;
        else
            ASSERT_EQ(stored, kNoValueCode) << row;
        ASSERT_EQ(t.Fields[10].AsFloat(), 0) << row;
    }
    EXPECT_EQ(row - kIndicatorFirstItemRow, IndicatorColumnBase + 1);

    // The indicator painted from the variable window.
    doubleClickRow(rea->StringGrid4, 0);
    EXPECT_EQ(MapPainted, 1) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
}

#endif

} // namespace
} // namespace census::test
