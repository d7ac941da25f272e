// The indicator windows driven headless: a variable picked in the indicator
// window and loaded into the sheet (values, labels, the sum of an
// aggregated pick, a refused table), the result headings, a formula
// repeated down its column, the sheet cleared, and the indicator legend's
// editable rows.
#include "indicator_fixture.h"
#include "window_fixture.h"

#include "indicators/IND_IMP.h"
#include "chooser/Unit11.h"
#include "indicators/Unit51.h"
#include "common/FormSupport.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "common/SharedState.h"
#include "indicators/AggregatedLists.h"
#include "indicators/IndicatorSheetSteps.h"
#include "indicators/IndicatorWindowSteps.h"
#include "indicators/indicador.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "chooser/variavel.h"
#include "shell/StarterMap.h"
#include "shell/Unit7.h"
#include "panels/Unit57.h"
#include "writer.h"

#include <f1book/tf1book.h>

namespace census::test {
namespace {

class IndicatorWindows : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        writeTable(QStringLiteral("Universo_Brasilmunicipio"), kIndicatorItemCodes);
        Form1->ListBox8->Items()->setStringList(kSpecialCodeLines);
        // The template's item rows.
        for (int i = 0; i < 6; ++i) {
            find->F1Book1->SetTextRC(kIndicatorFirstItemRow + i, 1,
                                     QString::fromLatin1(kIndicatorItemCodes[i]));
            find->F1Book1->SetTextRC(kIndicatorFirstItemRow + i, 2,
                                     QStringLiteral("Município %1").arg(i + 1));
        }
        DataDir = app.root;
        IndicatorLevelKey = QStringLiteral("Brasilmunicipio");
        DictionaryFile = QStringLiteral("\\Universo_Brasilmunicipio.txt");
    }
    void writeTable(const QString& base, const char* const (&codes)[6])
    {
        writeIndicatorTable(app.root, base, codes);
    }
    // Catalogue row `row` of the indicator window naming field `field` of the
    // table.
    void catalogueRow(int row, int field,
                      const QString& table = QStringLiteral("Universo_Brasilmunicipio.txt"),
                      const QString& type = QStringLiteral(" "), const QString& data = QStringLiteral("1"))
    {
        if (ind->StringGrid1->RowCount() <= row) ind->StringGrid1->SetRowCount(row + 1);
        if (ind->StringGrid4->RowCount() <= row) ind->StringGrid4->SetRowCount(row + 1);
        ind->StringGrid4->SetCell(0, row, QStringLiteral("Variável %1 da tabela").arg(field));
        const QStringList cells = {ind->StringGrid4->Cell(0, row), table,
                                   QStringLiteral("%1").arg(field, 3, 10, QLatin1Char('0')), data, type};
        for (int c = 0; c < cells.size(); ++c) ind->StringGrid1->SetCell(c, row, cells[c]);
    }
    QStringList column(int col) const
    {
        QStringList out;
        for (int r = kIndicatorFirstItemRow; r < kIndicatorFirstItemRow + 6; ++r)
            out << find->F1Book1->TextRC(r, col);
        return out;
    }
    bool pick(int row, int field)
    {
        catalogueRow(row, field);
        return ind->PickRow(row);
    }
};

// The legend and the slot lists reach the indicator window and the sheet
// through their steps while those windows live, and nothing once they are
// gone.
TEST_F(IndicatorWindows, TheStepsReachTheWindowsOnlyWhileTheyLive)
{
    ind->Show();
    find->Show();
    ind->SlotEdits[1]->SetText(QStringLiteral("Variável 2"));
    EXPECT_EQ(IndicatorSlotButtonOnScreen(2), ControlOnScreen(ind, ind->SlotButtons[1]));
    EXPECT_EQ(IndicatorSlotEditOnScreen(2), ControlOnScreen(ind, ind->SlotEdits[1]));
    EXPECT_EQ(IndicatorSlotText(2), QStringLiteral("Variável 2"));
    EXPECT_EQ(SheetSlotButtonOnScreen(2), ControlOnScreen(find, find->SlotButtons[1]));
    find->F1Book1->SetTextRC(kIndicatorFirstItemRow, 5, QStringLiteral("7"));
    EXPECT_EQ(IndicatorSheetResultText(5), QStringLiteral("7"));
    ASSERT_TRUE(IndicatorSlotButtonOnScreen(2));

    vcl::ResetApplication();
    ind = nullptr;
    find = nullptr;
    EXPECT_FALSE(IndicatorSlotButtonOnScreen(2));
    EXPECT_FALSE(IndicatorSlotEditOnScreen(2));
    EXPECT_TRUE(IndicatorSlotText(2).isEmpty());
    EXPECT_FALSE(SheetSlotButtonOnScreen(2));
    EXPECT_TRUE(IndicatorSheetResultText(5).isEmpty());
    ClearIndicatorSlotDisplay();
    HideIndicatorSearchCount();
    ClearIndicatorSearchCount();
    CloseIndicatorWindow();
    HideIndicatorWindow();
    NoteFirstIndicatorResult(5, QStringLiteral("7"));
}

TEST_F(IndicatorWindows, PicksLoadValuesLabelsAndSums)
{
    ASSERT_TRUE(pick(0, 1)) << messages().join('\n').toStdString();
    EXPECT_EQ(IndicatorColumn, 1);
    EXPECT_EQ(IndicatorColumnBase, 5);
    EXPECT_EQ(find->F1Book1->TextRC(kIndicatorHeadingRow, 3), QStringLiteral("  Variável 1"));
    EXPECT_EQ(column(3), (QStringList{"1234", "10", "0", "7", "100", "3"}));
    EXPECT_EQ(messages().last(), QStringLiteral("Variável incluída na planilha"));
    EXPECT_TRUE(ind->SlotEdits[0]->Visible());

    // The second, not aggregated (No): a decimal column with its labels.
    prompts->Answer(vcl::mrNo);
    ASSERT_TRUE(pick(1, 3));
    EXPECT_EQ(IndicatorColumn, 2);
    EXPECT_EQ(column(4), (QStringList{"IGNORADO", "0,05", "0,07", "NÃO DISPONÍVEL", "0,02", "0,03"}));

    // The third, aggregated into the second (Yes): numbers add, labels stay.
    prompts->Answer(vcl::mrYes);
    ASSERT_TRUE(pick(2, 2));
    EXPECT_EQ(IndicatorColumn, 2);
    EXPECT_EQ(column(4), (QStringList{"IGNORADO", "0,55", "0,07", "NÃO DISPONÍVEL", "0,03", "3,03"}));
    EXPECT_EQ(ind->SlotEdits[1]->Text(), QStringLiteral("Variável 2 - agregada"));
}

TEST_F(IndicatorWindows, ARefusedOrFailedPickCountsNoSlot)
{
    catalogueRow(0, 1, QStringLiteral("Universo_Brasilmunicipio.txt"), QStringLiteral("c"));
    EXPECT_FALSE(ind->PickRow(0));
    EXPECT_EQ(IndicatorColumn, 0);
    // A table whose records are in another order than the sheet's rows.
    const char* const swapped[] = {"1100015", "1100031", "1100023", "1100049", "1100056", "1100064"};
    writeTable(QStringLiteral("Universo_Brasilmunicipio"), swapped);
    prompts->ClearShown();
    EXPECT_FALSE(pick(0, 1));
    EXPECT_EQ(IndicatorColumn, 0);
    EXPECT_TRUE(messages().join('\n').contains(QStringLiteral("não corresponde")))
        << messages().join('\n').toStdString();
    EXPECT_TRUE(find->F1Book1->TextRC(kIndicatorFirstItemRow, 3).isEmpty());
    // A missing dictionary.
    QFile::remove(app.path(QStringLiteral("Universo_Brasilmunicipio.txt")));
    prompts->ClearShown();
    EXPECT_FALSE(pick(0, 1));
    EXPECT_EQ(messages().last(), QStringLiteral("Não contêm tabela de indicadores"));
    EXPECT_EQ(IndicatorColumn, 0);
}

TEST_F(IndicatorWindows, SixthPickRefusedUnlessAggregated)
{
    ASSERT_TRUE(pick(0, 1));
    for (int k = 2; k <= 5; ++k) {
        prompts->Answer(vcl::mrNo);
        ASSERT_TRUE(pick(0, 1)) << k;
    }
    prompts->Answer(vcl::mrNo);
    EXPECT_FALSE(pick(0, 1));
    EXPECT_EQ(messages().last(), QStringLiteral("Ultrapassado o número de variáveis  "));
    EXPECT_EQ(IndicatorColumn, 5);
    prompts->Answer(vcl::mrYes);
    EXPECT_TRUE(pick(0, 1));
    EXPECT_EQ(column(7).first(), QStringLiteral("2468"));
}

// Back: the sheet closes with the list windows and the legend and keeps
// its columns; an imported sheet also brings the table's layer back, shows
// the data chooser and empties the sheet's data area.
TEST_F(IndicatorWindows, BackClosesTheSheetAndPutsAnImportedSheetsLayerBack)
{
    ASSERT_TRUE(pick(0, 1));
    ind->SpeedButton6->Click();
    ASSERT_TRUE(find->Visible());
    Form52->Show();
    fleg->Show();
    find->SpeedButton1->Click();
    EXPECT_FALSE(find->Visible());
    EXPECT_FALSE(Form52->Visible());
    EXPECT_FALSE(fleg->Visible());
    EXPECT_EQ(find->F1Book1->TextRC(4, 3), QStringLiteral("1234"));
    EXPECT_EQ(IndicatorColumn, 1);

    IndicatorImported = 1;
    find->Show();
    const int layers = Form7->MapLT1->Layers.Count();
    find->SpeedButton12->Click();
    EXPECT_FALSE(find->Visible());
    EXPECT_TRUE(Form11->Visible());
    ASSERT_EQ(Form7->MapLT1->Layers.Count(), layers + 1) << messages().join('\n').toStdString();
    EXPECT_TRUE(find->F1Book1->TextRC(4, 3).isEmpty());
    EXPECT_EQ(find->F1Book1->TextRC(4, 1), QString::fromLatin1(kIndicatorItemCodes[0]));
    EXPECT_EQ(IndicatorColumn, 0);
}

// However the sheet leaves the screen, the windows that work on its columns
// leave with it: the statistics dialog, the statistics of a column and the
// first-indicator column choice.
TEST_F(IndicatorWindows, TheColumnWindowsLeaveWithTheSheet)
{
    ASSERT_TRUE(pick(0, 1));
    ind->SpeedButton6->Click();
    ASSERT_TRUE(find->Visible());
    find->SpeedButton10->Click();
    ASSERT_TRUE(formula1->Visible());
    find->SpeedButton1->Click();
    EXPECT_FALSE(find->Visible());
    EXPECT_FALSE(formula1->Visible());

    // The statistics of column C, then the sheet's "X".
    find->Show();
    find->SpeedButton10->Click();
    formula1->Button1->Click();
    ASSERT_TRUE(Form57->Visible()) << messages().join('\n').toStdString();
    find->SpeedButton12->Click();
    EXPECT_FALSE(find->Visible());
    EXPECT_FALSE(Form57->Visible());

    // Both dialogs open and the sheet hidden, as the inclusion hides it.
    find->Show();
    indimp->Show();
    find->SpeedButton10->Click();
    find->Hide();
    EXPECT_FALSE(formula1->Visible());
    EXPECT_FALSE(indimp->Visible());
}

// The sheet's fill down and help hide the statistics of a column, as its
// other commands do; the go-to buttons and the V-buttons leave them shown.
TEST_F(IndicatorWindows, TheSheetsCommandsHideTheColumnStatisticsButItsMovesLeaveThem)
{
    ASSERT_TRUE(pick(0, 1));
    ind->SpeedButton6->Click();
    ASSERT_TRUE(find->Visible());
    const struct {
        const char* command;
        vcl::TSpeedButton* button;
        bool hides;
    } cases[] = {
        {"fill down", find->SpeedButton5, true},
        {"help", find->SpeedButton9, true},
        {"to the column's end", find->SpeedButton6, false},
        {"to the column's top", find->SpeedButton7, false},
        {"V1", find->SlotButtons[0], false},
    };
    for (const auto& c : cases) {
        find->SpeedButton10->Click();
        formula1->Button1->Click();
        ASSERT_TRUE(Form57->Visible()) << c.command << ": " << messages().join('\n').toStdString();
        c.button->Click();
        EXPECT_EQ(Form57->Visible(), !c.hides) << c.command;
        if (Form57->Visible()) Form57->Hide();
    }
    EXPECT_EQ(help.requests.size(), 1u);
}

// The sheet's activation hides the statistics of a column, but on screen the
// sheet may become active again after the column dialog closed and the
// statistics were shown: that one activation leaves them, whether it comes
// before the statistics' own activation or not at all. Once the statistics
// were active, any activation of the sheet hides them.
TEST_F(IndicatorWindows, TheSheetsActivationHidesTheStatisticsSaveTheOneAfterTheirShowing)
{
    ASSERT_TRUE(pick(0, 1));
    ind->SpeedButton6->Click();
    ASSERT_TRUE(find->Visible());
    struct Step {
        vcl::TForm* activated;
        bool shownAfter;
    };
    const struct {
        const char* order;
        std::vector<Step> steps;
    } cases[] = {
        {"the sheet, then the statistics, then the sheet", {{find, true}, {Form57, true}, {find, false}}},
        {"the statistics, then the sheet", {{Form57, true}, {find, false}}},
        {"the sheet, the indicator window, the sheet", {{find, true}, {ind, true}, {find, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        find->SpeedButton10->Click();
        ASSERT_TRUE(formula1->Visible());
        formula1->Button1->Click();
        ASSERT_TRUE(Form57->Visible()) << messages().join('\n').toStdString();
        ASSERT_EQ(vcl::Screen->ActiveForm(), Form57);
        for (const Step& step : c.steps) {
            if (!step.activated->Visible()) step.activated->Show();
            step.activated->ScreenActivated();
            EXPECT_EQ(Form57->Visible(), step.shownAfter) << step.activated->Name.toStdString();
        }
        find->Show();
    }
}

// A level of 5,570 items: rows 4 to 5573, the last item 5569 rows below the
// first.
TEST_F(IndicatorWindows, AFullMunicipalLevelFillsEveryItemRow)
{
    constexpr int kItems = 5570;
    std::vector<demo::Field> fields;
    for (int f = 0; f < 9; ++f) fields.push_back({QStringLiteral("D%1").arg(f), 'C', 10});
    fields.push_back({QStringLiteral("V1"), 'N', 18});
    std::vector<demo::Record> records;
    for (int i = 0; i < kItems; ++i) {
        const QString code = QString::number(1100000 + i);
        find->F1Book1->SetTextRC(kIndicatorFirstItemRow + i, 1, code);
        demo::Record r = {{code}};
        for (int f = 1; f < 9; ++f) r.push_back({QStringLiteral("x")});
        r.push_back({QString(), double(i)});
        records.push_back(r);
    }
    demo::writeTable(app.path(QStringLiteral("Grande_Brasilmunicipio.dbf")), fields, records);
    writeLines(app.path(QStringLiteral("Grande_Brasilmunicipio.txt")),
               {demo::fixed(QStringLiteral("variável"), 239) + QStringLiteral("1")});
    writeLines(app.path(QStringLiteral("Grande_Brasilmunicipio.fonte.txt")), {QStringLiteral("2Nota")});
    catalogueRow(0, 1, QStringLiteral("Grande_Brasilmunicipio.txt"));
    ASSERT_TRUE(ind->PickRow(0)) << messages().join('\n').toStdString();
    EXPECT_EQ(IndicatorColumnBase, 5569);
    EXPECT_EQ(Tfind::LastItemRow(), 5573);
    EXPECT_DOUBLE_EQ(find->F1Book1->NumberRC(5573, 3), 5569);
    EXPECT_FALSE(ind->Gauge1->Visible()) << "the gauge hides after the load";
}

// The hover panel shows over a theme the group list cuts. The consultation
// window measures the panel at its design size against the list's design
// width (177 pixels: 30 characters and more); the indicator window, scaled
// to the screen (a 298-pixel list in a 12-point font on 1024 pixels),
// measures the panel as it shows it against the list as it stands, so a
// theme its list shows whole gets none. The panel keeps the height the
// window's scaling gave it.
TEST_F(IndicatorWindows, TheHoverPanelShowsOverThemesTheGroupListCuts)
{
    ASSERT_EQ(ind->StringGrid6->Width(), 298);
    const int scaledHeight = ind->Panel2->Height();
    const struct {
        const char* what;
        int characters;
        bool inConsultation;
        bool inIndicator;
    } cases[] = {
        {"29 characters: whole in both lists", 29, false, false},
        {"30 characters: cut by the consultation list only", 30, true, false},
        {"33 characters: still whole in the indicator list", 33, true, false},
        {"34 characters: cut by both lists", 34, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString theme = QStringLiteral("001 ") + QString(c.characters - 4, QLatin1Char('a'));
        for (auto [grid, panel, shown] : {std::tuple{vari1->StringGrid6, vari1->Panel2, c.inConsultation},
                                          std::tuple{ind->StringGrid6, ind->Panel2, c.inIndicator}}) {
            SCOPED_TRACE(grid->Owner() == vari1 ? "consultation window" : "indicator window");
            grid->SetCell(0, 0, theme + QString(20, QLatin1Char(' ')));
            grid->OnMouseMove(grid, {}, 5, 4);
            EXPECT_EQ(panel->Visible(), shown);
            EXPECT_EQ(panel->Caption(), grid->Cell(0, 0).left(199));
        }
    }
    EXPECT_EQ(ind->Panel2->Height(), scaledHeight);
    EXPECT_EQ(ind->Panel2->Width(), 9 * 34);
}

// The activation with no slot in use resets the sheet to the level's
// template; a missing template is reported and leaves the sheet; the one
// activation after a slot list window closed does nothing.
TEST_F(IndicatorWindows, ActivationLoadsTheLevelsTemplate)
{
    // The level's catalogue and theme files, which the activation loads.
    AppDir = app.root;
    VarTable = QStringLiteral("var_Brasilmunicipio");
    writeLines(app.path(QStringLiteral("var_Brasilmunicipio.txt")), {QStringLiteral("Variável")});
    writeLines(app.path(QStringLiteral("tema.txt")), {QStringLiteral("001 Todas as variáveis")});
    writeLines(app.path(QStringLiteral("var_geral_tema.txt")), {QStringLiteral("00100 x")});
    XlsTable = QStringLiteral("xls_Brasilmunicipio");
    find->F1Book1->SetTextRC(1, 1, QStringLiteral("Indicadores por município"));
    find->F1Book1->Write(app.path(QStringLiteral("xls_Brasilmunicipio.xls")), f1book::FileExcel97);
    find->F1Book1->SetTextRC(20, 5, QStringLiteral("resto"));
    AggregateListChanged = 1;
    ind->Show();
    EXPECT_EQ(AggregateListChanged, 0);
    EXPECT_EQ(find->F1Book1->TextRC(20, 5), QStringLiteral("resto")) << "the activation was skipped";
    ind->Hide();
    ind->Show();
    EXPECT_TRUE(find->F1Book1->TextRC(20, 5).isEmpty());
    EXPECT_EQ(find->F1Book1->TextRC(1, 1), QStringLiteral("Indicadores por município"));
    EXPECT_EQ(find->F1Book1->TextRC(9, 1), QStringLiteral("1100064"));
    EXPECT_EQ(find->F1Book1->FixedRows(), 3);
    EXPECT_TRUE(find->F1Book1->ShowEditBar());
    ind->Hide();
    XlsTable = QStringLiteral("xls_Regiao");
    prompts->ClearShown();
    ind->Show();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Não contêm tabela de indicadores")});
    EXPECT_EQ(find->F1Book1->TextRC(9, 1), QStringLiteral("1100064"));
}

TEST_F(IndicatorWindows, SheetOpensWithResultsAndFillsARatioDown)
{
    ASSERT_TRUE(pick(0, 1));
    prompts->Answer(vcl::mrNo);
    ASSERT_TRUE(pick(1, 2));
    ind->SpeedButton6->Click();
    ASSERT_TRUE(find->Visible());
    f1book::TF1Book* sheet = find->F1Book1;
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(sheet->TextRC(3, 4 + j), QStringLiteral("    Result%1  ").arg(j));
    EXPECT_EQ(sheet->Row(), 4);
    EXPECT_EQ(sheet->Col(), 5);
    EXPECT_EQ(find->Label8->Caption(), ind->SlotEdits[0]->Text());
    sheet->SetEntry(QStringLiteral("=C4/D4"));
    find->SpeedButton5->Click();
    // Relative references; a zero divisor gives the error value.
    EXPECT_EQ(sheet->FormulaRC(5, 5), QStringLiteral("C5/D5"));
    EXPECT_DOUBLE_EQ(sheet->NumberRC(5, 5), 10 / 0.5);
    EXPECT_EQ(sheet->TypeRC(6, 5), f1book::CellType::FormulaError);
    EXPECT_EQ(sheet->Col(), 6) << "moves to the next result column";
    // In the last result column the cursor stays.
    sheet->SetActiveCell(4, ResultColumn(IndicatorColumn, 5));
    sheet->SetEntry(QStringLiteral("=C4+1"));
    find->SpeedButton5->Click();
    EXPECT_EQ(sheet->Col(), ResultColumn(IndicatorColumn, 5));
    EXPECT_DOUBLE_EQ(sheet->NumberRC(9, ResultColumn(IndicatorColumn, 5)), 4);

    // The legend: rows with a result are editable, the others not.
    fleg->Show();
    EXPECT_FALSE(fleg->NameEdit(1)->ReadOnly());
    EXPECT_TRUE(fleg->NameEdit(2)->ReadOnly());
    EXPECT_FALSE(fleg->UnitEdit(5)->ReadOnly());
    fleg->NameEdit(1)->SetText(QStringLiteral("Razão"));
    fleg->Button2->Click();
    EXPECT_TRUE(fleg->NameEdit(1)->Text().isEmpty());

    // Clear: the variable and result columns emptied, the items kept.
    find->SpeedButton2Click(find);
    EXPECT_TRUE(sheet->TextRC(4, 3).isEmpty());
    EXPECT_TRUE(sheet->TextRC(3, 5).isEmpty());
    EXPECT_EQ(sheet->TextRC(4, 1), QStringLiteral("1100015"));
    EXPECT_FALSE(ind->SlotEdits[0]->Visible());
}

} // namespace
} // namespace census::test
