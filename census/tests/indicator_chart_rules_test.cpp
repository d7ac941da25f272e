// The indicator sheet's chart rules as values: the refusals of a selected
// block, the value axis the command computes, the chart built from a block
// (a "-" cell leaves its point without a value, headings from row 3, labels
// from column 1) and the series' legends.
#include "common/IndicatorChartRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace census::test {
namespace {

// A small sheet: cell texts by (row, column); numbers are read from the text.
struct FakeSheet {
    std::map<std::pair<int, int>, QString> cells;
    void set(int r, int c, const QString& t) { cells[{r, c}] = t; }
    // The lambda keeps a pointer to this sheet, so the sheet has to outlive the reader; a cell
    // that was not set reads as empty text.
    ChartCellReader reader() const
    {
        return [this](int r, int c) {
            const auto it = cells.find({r, c});
            return ChartSheetCell{it == cells.end() ? QString() : it->second, std::nullopt};
        };
    }
};

const QStringList kSpecial = {QStringLiteral("99999999999999  NÃO DISPONÍVEL"),
                              QStringLiteral("99999999999997  IGNORADO")};

// Items in column 1, headings in row 3, values in C4:F10 (1, 2, ...).
FakeSheet sheetWithValues()
{
    FakeSheet s;
    s.set(3, 1, QStringLiteral("Código"));
    for (int c = 3; c <= 12; ++c) s.set(3, c, QStringLiteral("  Variável %1").arg(c - 2));
    for (int r = 4; r <= 10; ++r) {
        s.set(r, 1, QStringLiteral("  Item %1").arg(r - 3));
        // The value is (row - 3) * (column - 2) in columns C to L: C4 is 1, D8 is 5 * 2 = 10, L10
        // is 7 * 10 = 70. Column B stays empty.
        for (int c = 3; c <= 12; ++c) s.set(r, c, QString::number((r - 3) * (c - 2)));
    }
    return s;
}

// `block` lists first column, first row, last column, last row, while an edit names the row before
// the column: {3, 4, 4, 10} is C4:D10, and {7, 4, "-"} puts a dash in D7.
struct RefusalCase {
    const char* name;
    SheetBlock block;
    std::vector<std::tuple<int, int, QString>> edits;
    bool categorized;
    QString message; // empty: accepted
};
// GoogleTest prints a parameter through this overload, found by its name in the type's namespace;
// without it the raw bytes are shown.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ChartRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ChartRefusals, GiveTheirMessage)
{
    FakeSheet s = sheetWithValues();
    for (const auto& [r, c, t] : GetParam().edits) s.set(r, c, t);
    std::optional<QString> refusal = ChartColumnRefusal(GetParam().block, s.reader());
    // The block check runs only when the column check has no objection, so a block that fails both
    // reports the column message.
    if (!refusal) refusal = ChartBlockRefusal(GetParam().block, s.reader(), GetParam().categorized, kSpecial);
    EXPECT_EQ(refusal.value_or(QString()), GetParam().message);
}

const QString kBad = QStringLiteral("Área de seleção para o gráfico incorreta");

// The four kBad blocks also take in cells that are no plain values (columns B and M empty, item
// labels in A, headings in row 3), yet the message about the position is expected. A dash is
// accepted in D7 but refused in columns 9 and 10. The categorized case selects C4:C5 with good
// numbers, so the flag alone refuses it. An empty cell has one message in the block's first row
// and another further down: C4 against C9.
INSTANTIATE_TEST_SUITE_P(
    Blocks, ChartRefusals,
    ::testing::Values(
        RefusalCase{"Accepted", {3, 4, 4, 10}, {{7, 4, "-"}}, false, {}},
        RefusalCase{"StartsInColumnB", {2, 4, 4, 10}, {}, false, kBad},
        RefusalCase{"EndsInColumnA", {1, 4, 1, 10}, {}, false, kBad},
        RefusalCase{"StartsAboveRowFour", {3, 3, 4, 10}, {}, false, kBad},
        RefusalCase{"EndsRightOfL", {3, 4, 13, 10}, {}, false, kBad},
        RefusalCase{"DashInColumnTen",
                    {3, 4, 10, 10},
                    {{6, 10, "-"}},
                    false,
                    QStringLiteral("A coluna x  não contem informação selecione novo intervalo")},
        RefusalCase{"DashInColumnNine",
                    {9, 4, 9, 10},
                    {{6, 9, "-"}},
                    false,
                    QStringLiteral("A coluna y não contem informação selecione novo intervalo")},
        RefusalCase{"Categorized",
                    {3, 4, 3, 5},
                    {},
                    true,
                    QStringLiteral("Variável Categorizada - gráfico impossível")},
        RefusalCase{"SpecialCodeLabel",
                    {3, 4, 3, 10},
                    {{8, 3, "IGNORADO"}},
                    false,
                    QStringLiteral("Seleção com célula - IGNORADO - gráfico impossível")},
        RefusalCase{"FirstCellEmpty",
                    {3, 4, 3, 10},
                    {{4, 3, ""}},
                    false,
                    QStringLiteral("Selecione dois ou mais dados na coluna valor")},
        RefusalCase{"LaterCellEmpty",
                    {3, 4, 3, 10},
                    {{9, 3, ""}},
                    false,
                    QStringLiteral("Selecão de coluna sem valor")},
        RefusalCase{"TextThatIsNoNumber",
                    {3, 4, 3, 10},
                    {{5, 3, "abc"}},
                    false,
                    QStringLiteral("Seleção com célula - abc - gráfico impossível")}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected axes follow one pattern: the maximum is the largest value plus 10, the step a tenth
// of the largest, the minimum 0 or, with negative values, the smallest less 1. For -4 and 6 that
// is 6 + 10 = 16, 6 / 10 = 0.6 and -4 - 1 = -5. With -3 and -7 the largest counts as 0, hence 10
// and 0.
struct AxisCase {
    const char* name;
    std::vector<QString> values;
    double min, max, step;
};
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

class ChartAxes : public ::testing::TestWithParam<AxisCase> {};

TEST_P(ChartAxes, FromTheLargestAndSmallestValues)
{
    FakeSheet s;
    const AxisCase& c = GetParam();
    // Values go down from C4 and the block ends at row 3 + count: three values fill C4:C6.
    for (size_t i = 0; i < c.values.size(); ++i) s.set(4 + int(i), 3, c.values[i]);
    const SheetBlock block{3, 4, 3, 3 + int(c.values.size())};
    const SelectionChart chart = BuildSelectionChart(block, s.reader(), {});
    EXPECT_DOUBLE_EQ(chart.axis.min, c.min);
    EXPECT_DOUBLE_EQ(chart.axis.max, c.max);
    EXPECT_DOUBLE_EQ(chart.axis.step, c.step);
}

INSTANTIATE_TEST_SUITE_P(Values, ChartAxes,
                         ::testing::Values(AxisCase{"FiveTwelveThirty", {"5", "12", "30"}, 0, 40, 3},
                                           AxisCase{"MinusFourAndSix", {"-4", "6"}, -5, 16, 0.6},
                                           AxisCase{"DecimalComma", {"1,5", "2 000"}, 0, 2010, 200},
                                           // The step is 0: the chart control replaces it.
                                           AxisCase{"AllNegative", {"-3", "-7"}, -8, 10, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionChart, ADashLeavesItsPointWithoutAValue)
{
    FakeSheet s = sheetWithValues();
    s.set(7, 4, QStringLiteral("-"));
    s.set(6, 1, QStringLiteral("-"));
    const SelectionChart chart = BuildSelectionChart({3, 4, 4, 10}, s.reader(), {});
    ASSERT_EQ(chart.values.size(), 2u);
    ASSERT_EQ(chart.values[1].size(), 7u);
    // Indexed by series, then point: series 1 is column D, and point 3 is row 7, three below the
    // block's first row.
    EXPECT_TRUE(std::isnan(chart.values[1][3])); // D7
    EXPECT_DOUBLE_EQ(chart.values[1][4], 10);    // D8 stays on its own item
    EXPECT_DOUBLE_EQ(chart.values[0][3], 4);     // C7
    EXPECT_DOUBLE_EQ(chart.axis.max, 24);        // 14 + 10
    // The table: headings of row 3, labels of column 1, the block's texts.
    ASSERT_EQ(chart.grid.size(), 8u);
    // From index 2 on, the grid's columns are those of the block: grid[4][3] is D7 and grid[7][2]
    // is C10.
    EXPECT_EQ(chart.grid[0][1], QStringLiteral("Código"));
    EXPECT_EQ(chart.grid[0][3], QStringLiteral("  Variável 2"));
    EXPECT_EQ(chart.grid[4][3], QString());
    EXPECT_EQ(chart.grid[7][2], QStringLiteral("7"));
    // Keys 1..7; labels from the first non-blank character, an item "-"
    // skipped so the later labels move up one point.
    EXPECT_EQ(chart.keyTexts, (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(chart.pointLabels,
              (QStringList{"Item 1", "Item 2", "Item 4", "Item 5", "Item 6", "Item 7", QString()}));
}

TEST(SelectionChart, HeadingsOnlyWhenTheCellAboveTheBlockHoldsSomething)
{
    FakeSheet s = sheetWithValues();
    s.set(5, 3, QStringLiteral("-"));
    // The row above this block is row 5, where D5 is 2 * 2 = 4. A block starting in row 4 has the
    // headings themselves above it.
    const SelectionChart chart = BuildSelectionChart({3, 6, 4, 8}, s.reader(), {});
    EXPECT_EQ(chart.grid[0][2], QString());                      // C5 is "-"
    EXPECT_EQ(chart.grid[0][3], QStringLiteral("  Variável 2")); // D5 holds a value
}

TEST(SelectionChart, SeriesLegendsFromTheDescriptionsAndIndicatorNames)
{
    ChartLegendSources sources;
    sources.variableDescriptions = {"População residente", "Domicílios", "", "", ""};
    sources.indicatorNames = {"Razão população/domicílio", "", "", "", ""};
    // Blanks around a heading do not matter, and its number counts from 1: "Variável 2 " takes the
    // second description.
    EXPECT_EQ(ChartSeriesLegend(QStringLiteral("  Variável 1"), sources),
              QStringLiteral("População residente"));
    EXPECT_EQ(ChartSeriesLegend(QStringLiteral("Variável 2 "), sources), QStringLiteral("Domicílios"));
    EXPECT_EQ(ChartSeriesLegend(QStringLiteral("    Result1  "), sources),
              QStringLiteral("Razão população/domicílio"));
    // Without an indicator name the heading itself serves as legend; a heading of neither kind
    // gives an empty one.
    EXPECT_EQ(ChartSeriesLegend(QStringLiteral("Result2"), sources), QStringLiteral("Result2"));
    EXPECT_EQ(ChartSeriesLegend(QStringLiteral("Código"), sources), QString());
}

} // namespace
} // namespace census::test
