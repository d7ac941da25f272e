// The indicator sheet's column dialogs driven headless: the statistics of a
// column (the formulas beside the sheet, the statistics window's texts, the
// refusal of a column without values), the first-indicator column choice
// reaching the legend, and the naming step that opens one or the other.
#include "window_fixture.h"

#include "indicators/IND_IMP.h"
#include "indicators/Unit51.h"
#include "common/IndicatorSheetRules.h"
#include "common/IndicatorState.h"
#include "indicators/legenda.h"
#include "indicators/tabind.h"
#include "panels/Unit57.h"

#include <f1book/tf1book.h>
#include <vcl/extctrls.h>

namespace census::test {
namespace {

class ColumnDialogs : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(createWindows());
        sheet = find->F1Book1;
        find->SetBounds(40, 30, 700, 500);
    }
    // Column `col` from row 4 down, and the last item row after them.
    void fillColumn(int col, const std::vector<double>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            sheet->SetNumberRC(kIndicatorFirstItemRow + int(i), col, values[i]);
        IndicatorColumnBase = int(values.size()) - 1;
    }
    // The statistics dialog opened from the sheet's button, `letter` chosen, OK.
    void statisticsOf(int item)
    {
        find->SpeedButton10->Click();
        ASSERT_TRUE(formula1->Visible());
        formula1->RadioGroup2->UserSelect(item);
        formula1->Button1->Click();
    }
    QStringList panels() const
    {
        QStringList out;
        for (vcl::TPanel* p :
             {Form57->Panel1, Form57->Panel2, Form57->Panel3, Form57->Panel4, Form57->Panel5})
            out << p->Caption();
        return out;
    }
    f1book::TF1Book* sheet = nullptr;
};

TEST_F(ColumnDialogs, StatisticsOfAColumnGoBesideTheSheetAndIntoTheWindow)
{
    fillColumn(5, {1, 2, 6});
    statisticsOf(2); // "E"
    EXPECT_FALSE(formula1->Visible());
    ASSERT_TRUE(Form57->Visible());
    EXPECT_EQ(panels(), (QStringList{"1", "6", "3,000", "2,646", "7,000"}));
    EXPECT_EQ(Form57->Memo1->Lines()->toStringList(), QStringList{"da coluna  E"});
    EXPECT_EQ(sheet->TypeRC(4, 15), f1book::CellType::FormulaNumber);
    EXPECT_DOUBLE_EQ(sheet->NumberRC(8, 15), 7);
    // The view back on the column's first item.
    EXPECT_EQ(sheet->Row(), 4);
    EXPECT_EQ(sheet->Col(), 5);
    // The sheet's button hides the window before the dialog shows again.
    find->SpeedButton10->Click();
    EXPECT_FALSE(Form57->Visible());
}

TEST_F(ColumnDialogs, FormulasCoverTheItemRowsOfTheChosenLetter)
{
    std::vector<double> values(26);
    for (int i = 0; i < 26; ++i) values[size_t(i)] = i;
    fillColumn(12, values); // L, IndicatorLastItem 25
    statisticsOf(8);        // "L" is column 12
    EXPECT_TRUE(sheet->FormulaRC(4, 15).startsWith(QStringLiteral("MIN(L4:L29")))
        << sheet->FormulaRC(4, 15).toStdString();
    EXPECT_EQ(panels().mid(0, 3), (QStringList{"0", "25", "12,500"}));
    IndicatorColumnBase = 25;
    fillColumn(5, values);
    statisticsOf(2);
    const QStringList expected = {"MIN(E4:E29", "MAX(E4:E29", "AVERAGE(E4:E29", "STDEV(E4:E29", "VAR(E4:E29"};
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(sheet->FormulaRC(4 + k, 15).startsWith(expected[k]))
            << sheet->FormulaRC(4 + k, 15).toStdString();
}

TEST_F(ColumnDialogs, AColumnWithoutASecondValueIsRefusedAndNothingWritten)
{
    fillColumn(5, {4}); // one item: row 5 is empty
    for (int item : {0, 2, 9}) {
        prompts->ClearShown();
        statisticsOf(item);
        EXPECT_EQ(messages(), QStringList{"Coluna sem valores"}) << item;
        EXPECT_TRUE(formula1->Visible());
        EXPECT_FALSE(Form57->Visible());
        EXPECT_EQ(sheet->TypeRC(4, 15), f1book::CellType::Empty);
    }
}

TEST_F(ColumnDialogs, DialogsSitOnTheSheetWindowsBottomLeftWithTheFirstLetter)
{
    for (ColumnChoiceDialog* dialog : std::initializer_list<ColumnChoiceDialog*>{formula1, indimp}) {
        dialog->RadioGroup2->SetItemIndex(5);
        dialog->Show();
        EXPECT_EQ(dialog->Left(), 40);
        EXPECT_EQ(dialog->Top() + dialog->Height(), 530);
        EXPECT_EQ(dialog->ChosenLetter(), QStringLiteral("C"));
        EXPECT_EQ(dialog->RadioGroup2->Items()->toStringList().join(QString()), QStringLiteral("CDEFGHIJLM"));
        dialog->Close();
    }
}

// The imported sheet's naming: the choice of "L" makes the legend read
// column L, so its first row is editable; a letter over an empty column
// leaves the row read-only.
TEST_F(ColumnDialogs, ColumnChoiceOfAnImportedSheetOpensTheLegendOnThatLetter)
{
    IndicatorImported = 1;
    IndicatorColumn = 4;
    fillColumn(12, {1.5, 2.5});
    find->SpeedButton4->Click();
    ASSERT_TRUE(indimp->Visible());
    EXPECT_FALSE(fleg->Visible());
    indimp->RadioGroup2->UserSelect(8); // "L"
    indimp->Button1->Click();
    EXPECT_EQ(IndicatorColumn, 9);
    EXPECT_FALSE(indimp->Visible());
    ASSERT_TRUE(fleg->Visible());
    EXPECT_FALSE(fleg->NameEdit(1)->ReadOnly());
    EXPECT_TRUE(fleg->NameEdit(2)->ReadOnly());
    EXPECT_EQ(find->Edit2->Text(), QStringLiteral("1,5"));
    fleg->Close();
    find->SpeedButton4->Click();
    indimp->RadioGroup2->UserSelect(0); // "C": nothing there
    indimp->Button1->Click();
    EXPECT_EQ(IndicatorColumn, 0);
    EXPECT_TRUE(fleg->NameEdit(1)->ReadOnly());
}

TEST_F(ColumnDialogs, NamingAComputedSheetNeedsTheFirstIndicatorsValues)
{
    IndicatorColumn = 2; // two variables: the first result in column E
    fillColumn(3, {1, 2, 3});
    find->SpeedButton4->Click();
    EXPECT_EQ(messages(), QStringList{"Calcule indicador"});
    EXPECT_FALSE(fleg->Visible());
    // A value at the first item only is not enough.
    sheet->SetNumberRC(4, 5, 1);
    find->SpeedButton4->Click();
    EXPECT_FALSE(fleg->Visible());
    sheet->SetNumberRC(6, 5, 3);
    find->SpeedButton4->Click();
    EXPECT_TRUE(fleg->Visible());
    EXPECT_FALSE(indimp->Visible());
    EXPECT_EQ(IndicatorColumn, 2);
}

TEST_F(ColumnDialogs, NamingHintFollowsTheImportedState)
{
    find->SpeedButton4->OnMouseMove(find->SpeedButton4, {}, 1, 1);
    EXPECT_EQ(find->SpeedButton4->Hint(), QStringLiteral("Escreve Legenda"));
    IndicatorImported = 1;
    find->SpeedButton4->OnMouseMove(find->SpeedButton4, {}, 1, 1);
    EXPECT_EQ(find->SpeedButton4->Hint(), QStringLiteral("Marca Coluna do Indicador e Escreve Legenda"));
}

} // namespace
} // namespace census::test
