// The item sheets' chart command driven headless through their buttons:
// the painted items' sheet charted with its title from the map's caption,
// the print question of the chart window after 32, 31 and 30 selected rows,
// the selected items' sheet through both of its buttons, the one-item
// sheet with its title, its category and number refusals, a refusal
// leaving the chart window unshown, and the context-help mode.
#include "window_fixture.h"

#include "common/FileNameState.h"
#include "common/IndicatorState.h"
#include "common/MapViewState.h"
#include "common/ThematicState.h"
#include "indicators/Grafico.h"
#include "shell/StarterMap.h"
#include "shell/Unit13.h"
#include "shell/Unit7.h"
#include "shell/tabela.h"
#include "shell/valor.h"
#include "panels/Unit30.h"

#include <chartfx/tchartfx.h>
#include <f1book/tf1book.h>

namespace census::test {
namespace {

// Fixture that runs the modal chart window without a user. SetUp fills two item sheets and the map
// caption, then installs a driver that meets each showing of the chart window by counting it,
// running the test's own hook and pressing the way back. A test selects a block, clicks a sheet
// button and reads the chart once the click returns.
class ItemSheetChart : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // A failed assertion leaves SetUp at this point, before any sheet is touched, and
        // googletest then skips the test body but still runs TearDown.
        ASSERT_TRUE(createWindows());
        HomeDir = StartDir = DataDir = AppDir = app.root;
        // With this name the points are labelled with the item names of column 2; a later test
        // switches to a numeric name and gets the codes instead.
        GeoFileName = QStringLiteral("Brasilmunicipio");
        for (TItemSheetForm* form : std::initializer_list<TItemSheetForm*>{Form4, Form13})
            for (int i = 0; i < 40; ++i) {
                // Sheet rows 9 to 48 hold one item each, with the code in column 1, the name in
                // column 2 and the value in column 3. The value is the row number minus 8, so row
                // 13 reads 3300104, "Município 5", 5.
                form->F1Book1->SetTextRC(9 + i, 1, QStringLiteral("%1").arg(3300100 + i));
                form->F1Book1->SetTextRC(9 + i, 2, QStringLiteral("Município %1").arg(i + 1));
                form->F1Book1->SetNumberRC(9 + i, 3, i + 1);
            }
        Form7->Memo1->Lines()->Clear();
        // The first two lines end in a space, and the chart title is expected with single spaces
        // between the three parts.
        for (const char* line : {"População residente ", "(pessoas) ", "Censo 2010"})
            Form7->Memo1->Lines()->Add(QString::fromUtf8(line));
        // Other modal windows are ignored, so the counter stands for the chart window alone. The
        // hook runs before the way back is pressed because it needs the window still open.
        vcl::Application->ModalDriver = [this](vcl::TForm* f) {
            if (f != Fgrafico) return;
            ++chartsShown;
            if (whileShown) whileShown();
            Fgrafico->SpeedButton1Click(Fgrafico);
        };
    }
    void TearDown() override
    {
        // The driver captures this fixture by pointer, so it has to be gone before the fixture is
        // destroyed.
        vcl::Application->ModalDriver = nullptr;
        ProgramTest::TearDown();
    }
    // Takes column before row, while SetSelection takes row before column. The arguments (3, 9, 3,
    // 13) mean column 3, rows 9 to 13.
    static void select(TItemSheetForm* form, int c1, int r1, int c2, int r2)
    {
        form->F1Book1->SetSelection(r1, c1, r2, c2);
    }
    chartfx::TChartfx* chart() const { return Fgrafico->ChartFX1; }

    int chartsShown = 0;
    // Optional work for a test to do while the chart window is open; left empty, the window is
    // just counted and closed.
    std::function<void()> whileShown;
};

TEST_F(ItemSheetChart, ItemsSheetChartsItsValuesUnderTheMapCaption)
{
    // A dash stands for a missing value: the row still counts as selected but gives no point.
    Form4->F1Book1->SetTextRC(11, 3, QStringLiteral("-"));
    select(Form4, 3, 9, 3, 13);
    Form4->SpeedButton3->Click();
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
    ASSERT_EQ(chartsShown, 1);
    // Rows 9 to 13 are five cells holding 1, 2, "-", 4 and 5. The cell count keeps the dash and
    // the chart drops it, which leaves four points, and the point at index 2 is 4.
    EXPECT_EQ(ChartCellCount, 5);
    ASSERT_EQ(chart()->NSeries(), 1);
    ASSERT_EQ(chart()->NValues(), 4);
    EXPECT_EQ(chart()->ValueOf(0, 2), 4);
    // Key legends number the charted points from 1, so the last point has key "4" although its
    // item is "Município 5".
    EXPECT_EQ(chart()->KeyLeg(3), QStringLiteral("4"));
    EXPECT_EQ(chart()->Legend(3), QStringLiteral("Município 5"));
    // The axis is expected to run from 0 to 15, well above the largest charted value, 5.
    EXPECT_EQ(chart()->Adm(chartfx::Max), 15);
    EXPECT_EQ(chart()->Adm(chartfx::Min), 0);
    EXPECT_EQ(chart()->Title(chartfx::TitleSub), QStringLiteral("População residente (pessoas) Censo 2010"));
    EXPECT_EQ(Fgrafico->StringGrid1->Cell(1, 4), QStringLiteral("Município 5"));
    EXPECT_EQ(Fgrafico->StringGrid1->Cell(2, 4), QStringLiteral("5"));
}

struct CountCase {
    const char* name;
    // The selection starts at sheet row 9, so count is lastRow - 9 + 1.
    int lastRow, count;
    // Whether a question comes before the print dialog.
    bool asked;
};
// Gives googletest the case name to print instead of the bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ItemChartPrint : public ItemSheetChart, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ItemChartPrint, ManyRowsMakeThePrintAskFirst)
{
    const CountCase& c = GetParam();
    QStringList kinds;
    // The print button belongs to the modal window, so it is clicked from the hook. Answers are
    // used in the order queued: when a question is due, "No" is for it and the cancel is for a
    // print dialog. Clearing the shown prompts first leaves only those that the print button
    // raised.
    whileShown = [&] {
        if (c.asked) prompts->Answer(vcl::mrNo);
        prompts->AnswerCancel();
        prompts->ClearShown();
        Fgrafico->SpeedButton6->Click();
        for (const auto& s : prompts->shown) kinds << s.kind;
    };
    select(Form4, 3, 9, 3, c.lastRow);
    Form4->SpeedButton3->Click();
    ASSERT_EQ(chartsShown, 1);
    EXPECT_EQ(ChartCellCount, c.count);
    EXPECT_EQ(ChartSkipWarning, 0);
    // The list must hold exactly one entry: "No" to the question keeps the print dialog from
    // opening, and a short selection goes straight to the dialog.
    EXPECT_EQ(kinds, QStringList{c.asked ? QStringLiteral("MessageDlg") : QStringLiteral("PrintDialog")});
}

// The cases sit on both sides of the limit: 39 - 9 + 1 = 31 rows ask, 38 - 9 + 1 = 30 rows do not.
INSTANTIATE_TEST_SUITE_P(Rows, ItemChartPrint,
                         ::testing::Values(CountCase{"Rows9To40", 40, 32, true},
                                           CountCase{"Rows9To39", 39, 31, true},
                                           CountCase{"Rows9To38", 38, 30, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemSheetChart, SelectedItemsSheetChartsThroughBothButtons)
{
    // The block covers names and values together, columns 2 and 3, and still gives one point for
    // each of the three rows.
    select(Form13, 2, 9, 3, 11);
    Form13->SpeedButton4->Click();
    Form13->SpeedButton3->Click();
    EXPECT_EQ(chartsShown, 2);
    EXPECT_EQ(chart()->NValues(), 3);
    // Sector data named by its code: the code labels the points.
    GeoFileName = QStringLiteral("3304557");
    Form13->SpeedButton4->Click();
    // The label comes from column 1, which lies outside the selected columns.
    EXPECT_EQ(chart()->Legend(0), QStringLiteral("3300100"));
}

TEST_F(ItemSheetChart, RefusalShowsOneMessageAndNoChart)
{
    VariableTypeFlag = QStringLiteral("c");
    select(Form4, 3, 9, 3, 12);
    Form4->SpeedButton3->Click();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Variável Categorizada - gráfico impossível")});
    // The four selected rows are counted even though the chart is refused.
    EXPECT_EQ(ChartCellCount, 4);
    // The type goes back to numeric so that the next refusal can come only from the cell's text.
    VariableTypeFlag = QStringLiteral("n");
    prompts->ClearShown();
    // Row 10 lies in the selection made above, which still stands. Any dash would be skipped, but
    // this text refuses the whole chart.
    Form4->F1Book1->SetTextRC(10, 3, QStringLiteral("vários"));
    Form4->SpeedButton3->Click();
    EXPECT_EQ(shownMessages(),
              QStringList{QStringLiteral("Seleção com célula valor invalido  - gráfico impossível")});
    prompts->ClearShown();
    // Column 2 alone leaves out the values. The area message is the only one, although "vários" is
    // still in row 10.
    select(Form4, 2, 9, 2, 12);
    Form4->SpeedButton3->Click();
    EXPECT_EQ(shownMessages(), QStringList{QStringLiteral("Área de seleção para o gráfico incorreta")});
    EXPECT_EQ(chartsShown, 0);
}

TEST_F(ItemSheetChart, OneItemSheetChartsItsVariablesUnderTheItemsName)
{
    LevelCaption = QStringLiteral("Municípios");
    f1book::TF1Book* sheet = Form8->F1Book1;
    // This sheet is laid out by variable: the item's name is in row 3, and from row 6 on each row
    // has a variable's name in column 1 and its value in column 2.
    sheet->SetTextRC(3, 2, QStringLiteral("São Gonçalo"));
    const QStringList names{QStringLiteral("População"), QStringLiteral("Domicílios"),
                            QStringLiteral("Área")};
    for (int i = 0; i < 3; ++i) {
        sheet->SetTextRC(6 + i, 1, names[i]);
        sheet->SetNumberRC(6 + i, 2, 10.5 * (i + 1));
    }
    select(Form8, 1, 6, 2, 8);
    Form8->SpeedButton3->Click();
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
    ASSERT_EQ(chartsShown, 1);
    EXPECT_EQ(chart()->NValues(), 3);
    EXPECT_EQ(chart()->Legend(1), QStringLiteral("Domicílios"));
    // The item's name is put in capitals, accented letters included, while the level caption keeps
    // its case.
    EXPECT_EQ(chart()->Title(chartfx::TitleSub), QStringLiteral("SÃO GONÇALO (Municípios)"));

    // A category of the category chooser, "(X)" and an empty cell refuse.
    Form30->ListBox1->Items()->Add(QStringLiteral("1     Urbana"));
    struct Refusal {
        const char* cell;
        const char* message;
    };
    // Each text replaces the value in row 7, the middle of the rows still selected. "Urbana" is
    // recognised as a category although the chooser's entry has a number and spaces before it.
    for (const Refusal& r : {Refusal{"Urbana", "Seleção com variável categorizada - gráfico impossível"},
                             Refusal{"(X)", "Seleção com célula valor invalido  - gráfico impossível"},
                             Refusal{"", "Seleção com célula valor invalido  - gráfico impossível"}}) {
        prompts->ClearShown();
        sheet->SetTextRC(7, 2, QString::fromUtf8(r.cell));
        Form8->SpeedButton3->Click();
        EXPECT_EQ(shownMessages(), QStringList{QString::fromUtf8(r.message)}) << r.cell;
    }
    // The one chart is that of the valid selection above; the three refusals add none.
    EXPECT_EQ(chartsShown, 1);
}

TEST_F(ItemSheetChart, ContextHelpOpensTheSheetTopicInstead)
{
    ContextHelpMode = 1;
    // This selection could be charted as it is, so the help mode alone keeps the chart window
    // away.
    select(Form4, 3, 9, 3, 12);
    Form4->SpeedButton3->Click();
    EXPECT_EQ(chartsShown, 0);
    // The mode serves a single click: the button that answers with help also switches it off.
    EXPECT_EQ(ContextHelpMode, 0);
    ASSERT_EQ(help.requests.size(), 1u);
    EXPECT_EQ(help.requests[0].topic, QStringLiteral("TABELA"));
}

} // namespace
} // namespace census::test
