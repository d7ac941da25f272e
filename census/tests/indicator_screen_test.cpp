// The indicator windows on screen (offscreen platform) on the demo data:
// two variables of the municipal profile table double-clicked in the
// indicator window (the second not aggregated), the sheet opened from its
// button, a ratio typed in the edit bar and repeated down its column, and
// the indicator legend; each window's picture is saved for a look.
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/SharedState.h"
#include "demo_screen_fixture.h"
#include "indicators/indicador.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"

#include <bde/table.h>
#include <f1book/files.h>
#include <f1book/tf1book.h>
#include <f1book/view.h>

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace census::test {
namespace {

#ifdef DEMO_DATA_PROGRAM

class IndicatorOnScreen : public DemoScreenTest {
protected:
    void SetUp() override { startProgram(); }
};

TEST_F(IndicatorOnScreen, TwoPicksARatioFilledDownAndTheLegend)
{
    // The municipal profile table and its dictionary; the sheet's item rows
    // as the level's template holds them (the table's record order).
    DataDir = folder + QStringLiteral("/Base de Informaçoes/Perfil dos Municipios/Perfil 2009");
    DictionaryFile = QStringLiteral("\\perfil_Brasilmunicipio.txt");
    IndicatorLevelKey = QStringLiteral("Brasilmunicipio");
    bde::TTable table;
    table.setDatabaseName(DataDir);
    table.setTableName(QStringLiteral("perfil_Brasilmunicipio.dbf"));
    table.Open();
    std::vector<double> first, second;
    int r = kIndicatorFirstItemRow;
    for (table.First(); !table.Eof(); table.Next(), ++r) {
        find->F1Book1->SetTextRC(r, 1, table.Fields[0].AsString().trimmed());
        find->F1Book1->SetTextRC(r, 2, table.Fields[1].AsString().trimmed());
        first.push_back(table.Fields[9].AsFloat());
        second.push_back(table.Fields[10].AsFloat());
    }
    table.Close();
    // Written as the level's template, which the window's activation reads.
    XlsTable = QStringLiteral("xls_Brasilmunicipio");
    find->F1Book1->Write(DataDir + QStringLiteral("/xls_Brasilmunicipio.xls"), f1book::FileExcel97);
    find->F1Book1->ClearAll();
    const QStringList rows = {QStringLiteral("População residente total"),
                              QStringLiteral("População residente urbana")};
    ind->StringGrid4->SetRowCount(2);
    ind->StringGrid1->SetRowCount(2);
    for (int i = 0; i < 2; ++i) {
        ind->StringGrid4->SetCell(0, i, rows[i]);
        const QStringList cells = {rows[i], QStringLiteral("perfil_Brasilmunicipio.txt"),
                                   QStringLiteral("00%1").arg(i + 1), QStringLiteral("1"),
                                   QStringLiteral(" ")};
        for (int c = 0; c < cells.size(); ++c) ind->StringGrid1->SetCell(c, i, cells[c]);
    }
    ind->Show();
    pump();
    ASSERT_FALSE(find->F1Book1->TextRC(kIndicatorFirstItemRow, 1).isEmpty()) << "the template read";

    doubleClickRow(ind->StringGrid4, 0);
    prompts->Answer(vcl::mrNo);
    doubleClickRow(ind->StringGrid4, 1);
    ASSERT_EQ(IndicatorColumn, 2) << prompts->Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(IndicatorColumnBase, int(first.size()) - 1);
    save(ind->GetFormImage(), "indicator-window.png");

    click(ind->SpeedButton6);
    ASSERT_TRUE(find->Visible());
    f1book::F1BookView* view = find->F1Book1->view();
    ASSERT_TRUE(view);
    QLineEdit* bar = view->editBar();
    ASSERT_TRUE(bar->isVisible());
    bar->setFocus();
    bar->clear();
    QTest::keyClicks(bar, QStringLiteral("=C4/D4"));
    QTest::keyClick(bar, Qt::Key_Return);
    pump();
    click(find->SpeedButton5);
    f1book::TF1Book* sheet = find->F1Book1;
    for (int i : {0, 1, int(first.size()) - 1}) {
        const int row = kIndicatorFirstItemRow + i;
        if (second[size_t(i)] != 0) {
            EXPECT_DOUBLE_EQ(sheet->NumberRC(row, 5), first[size_t(i)] / second[size_t(i)]) << row;
        }
    }
    save(find->GetFormImage(), "indicator-sheet.png");

    click(find->SpeedButton4);
    ASSERT_TRUE(fleg->Visible());
    EXPECT_FALSE(fleg->NameEdit(1)->ReadOnly());
    EXPECT_TRUE(fleg->NameEdit(2)->ReadOnly());
    save(fleg->GetFormImage(), "indicator-legend.png");
}

#endif

} // namespace
} // namespace census::test
