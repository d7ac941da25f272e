// Rules of the item sheets' chart command: the block and cell refusals of
// the painted-items sheets and of the one-item sheet, the points taken
// (empty and "-" cells skipped), their labels (code column for sector data
// named by a 7-character code), the value axis and the titles.
#include "common/ItemSheetChart.h"

#include <QMap>

#include <gtest/gtest.h>

#include <cmath>

namespace census::test {
namespace {

// A sheet of texts and numbers addressed by (row, column).
struct FakeSheet {
    // Keyed by row first, then column. A position no test has set has no entry, and that is how a
    // cell left blank is represented.
    QMap<QPair<int, int>, ChartSheetCell> cells;
    // Stores no number even when the text looks like one, so "12,5" reaches the rules as text they
    // must parse themselves.
    void text(int r, int c, const QString& t) { cells[{r, c}] = {t, std::nullopt}; }
    // The text gets the decimal comma, so 12.5 is shown as "12,5", while the value keeps the
    // double as given.
    void number(int r, int c, double v) { cells[{r, c}] = {QString::number(v).replace('.', ','), v}; }
    // The returned function holds a pointer to this sheet, so the sheet must outlive it. It looks
    // cells up at each call and sees later changes.
    ChartCellReader reader() const
    {
        // For a key that is missing, value() returns a default-constructed cell and adds nothing
        // to the map.
        return [this](int r, int c) { return cells.value({r, c}); };
    }
};

// A codigos.txt line: code, then the label from character 17.
QString specialLine(const QString& code, const QString& label) { return code.leftJustified(16) + label; }
// A category chooser line: the name from character 7.
QString categoryLine(const QString& code, const QString& name) { return code.leftJustified(6) + name; }

// One row of the table below: a selection, the cells under it and the message expected.
struct RefusalCase {
    const char* name;
    ItemSheetKind kind;
    // Ordered first column, first row, last column, last row: {2, 9, 3, 10} is columns 2 to 3 of
    // rows 9 to 10.
    SheetBlock block;
    // Value cells of rows 9.. (items) or 6.. (one item); "#n" a number.
    QStringList values;
    bool categorized;
    const char* message; // empty: accepted
};
// GoogleTest finds this overload by argument type and prints the case's name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const char* kBadBlock = "Área de seleção para o gráfico incorreta";
const char* kInvalid = "Seleção com célula valor invalido  - gráfico impossível";

class ItemChartRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Lays the case's values down the value column with a label beside each, then asks for the refusal
// of the block. The sheet always holds the same rows whatever block is selected, so a block case
// differs from an accepted one only in its corners.
TEST_P(ItemChartRefusals, FirstFailingCheckGivesItsMessage)
{
    const RefusalCase& c = GetParam();
    // The layout supplies the first row and the label and value columns, so one loop fills either
    // kind of sheet.
    const ItemChartLayout l = ItemChartLayoutOf(c.kind);
    FakeSheet sheet;
    for (int i = 0; i < c.values.size(); ++i) {
        const int row = l.firstRow + i;
        sheet.text(row, l.labelColumn, QStringLiteral("Município %1").arg(i));
        // "#5" becomes a cell with the number 5. Everything else, "-4" and the empty string
        // included, becomes text without a number.
        if (c.values[i].startsWith('#'))
            sheet.number(row, l.valueColumn, c.values[i].mid(1).toDouble());
        else
            sheet.text(row, l.valueColumn, c.values[i]);
    }
    ItemChartInputs in;
    in.categorized = c.categorized;
    // Both special labels are known in every case, so a cell reading IGNORADO is refused with its
    // own message and not as an ordinary invalid value.
    in.specialLines = {specialLine(QStringLiteral("-99999"), QStringLiteral("IGNORADO")),
                       specialLine(QStringLiteral("-99998"), QStringLiteral("NÃO DISPONÍVEL"))};
    // The category names are also given to every case; "Rural" in a one-item cell has to match the
    // second line from its seventh character.
    in.categoryLines = {categoryLine(QStringLiteral("1"), QStringLiteral("Urbana")),
                        categoryLine(QStringLiteral("2"), QStringLiteral("Rural"))};
    // No value means the selection is accepted.
    const std::optional<QString> refusal = ItemChartRefusal(c.kind, c.block, sheet.reader(), in);
    // An empty expected message calls for acceptance. In the other branch a selection wrongly
    // accepted shows up as "(accepted)" in the failure text.
    if (*c.message == 0)
        EXPECT_FALSE(refusal) << refusal.value_or(QString()).toStdString();
    else
        EXPECT_EQ(refusal.value_or(QStringLiteral("(accepted)")), QString::fromUtf8(c.message));
}

constexpr ItemSheetKind kItems = ItemSheetKind::Items;
constexpr ItemSheetKind kSelection = ItemSheetKind::Selection;
constexpr ItemSheetKind kInfo = ItemSheetKind::ItemInfo;

// Values fill consecutive rows from the sheet's first row, so {3, 9, 3, 12} with "#5", "-", "",
// "#7" covers all four. Empty cells depend on place and sheet: on the items sheet a later one
// passes but a first one is refused, while the one-item sheet refuses one as invalid. Numeric text
// such as "12,5" passes there, but "3 mil" does not, so a leading digit is not enough. The last
// argument turns each case's name into a test name, which must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemChartRefusals,
    ::testing::Values(
        RefusalCase{"ItemsColumn3", kItems, {3, 9, 3, 10}, {"#5", "#7"}, false, ""},
        RefusalCase{"ItemsColumns2To3", kItems, {2, 9, 3, 10}, {"#5", "#7"}, false, ""},
        RefusalCase{"ItemsFromRow8", kItems, {3, 8, 3, 10}, {"#5", "#7"}, false, kBadBlock},
        RefusalCase{"ItemsEndingInColumn2", kItems, {2, 9, 2, 10}, {"#5", "#7"}, false, kBadBlock},
        RefusalCase{"ItemsFromColumn1", kItems, {1, 9, 3, 10}, {"#5", "#7"}, false, kBadBlock},
        RefusalCase{"ItemsBeyondColumn3", kItems, {3, 9, 4, 10}, {"#5", "#7"}, false, kBadBlock},
        RefusalCase{"ItemsCategorized",
                    kItems,
                    {3, 9, 3, 10},
                    {"#5", "#7"},
                    true,
                    "Variável Categorizada - gráfico impossível"},
        RefusalCase{"ItemsSpecialLabel",
                    kItems,
                    {3, 9, 3, 11},
                    {"#5", "IGNORADO", "#7"},
                    false,
                    "Seleção com célula - IGNORADO - gráfico impossível"},
        RefusalCase{"ItemsTextValue", kItems, {3, 9, 3, 10}, {"#5", "muitos"}, false, kInvalid},
        RefusalCase{"ItemsFirstCellEmpty",
                    kItems,
                    {3, 9, 3, 10},
                    {"", "#7"},
                    false,
                    "Selecione dois ou mais dados na coluna valor"},
        RefusalCase{"ItemsLaterCellsEmptyOrDash", kItems, {3, 9, 3, 12}, {"#5", "-", "", "#7"}, false, ""},
        RefusalCase{"SelectionTextValue", kSelection, {3, 9, 3, 10}, {"#5", "(X)"}, false, kInvalid},
        RefusalCase{"InfoColumn2", kInfo, {2, 6, 2, 7}, {"12,5", "#3"}, false, ""},
        RefusalCase{"InfoColumns1To2", kInfo, {1, 6, 2, 7}, {"12,5", "-4"}, false, ""},
        RefusalCase{"InfoFromRow5", kInfo, {2, 5, 2, 7}, {"#1", "#2"}, false, kBadBlock},
        RefusalCase{"InfoCategoryName",
                    kInfo,
                    {2, 6, 2, 7},
                    {"#1", "Rural"},
                    false,
                    "Seleção com variável categorizada - gráfico impossível"},
        RefusalCase{"InfoSpecialLabel",
                    kInfo,
                    {2, 6, 2, 7},
                    {"#1", "NÃO DISPONÍVEL"},
                    false,
                    "Seleção com célula - NÃO DISPONÍVEL - gráfico impossível"},
        RefusalCase{"InfoParenthesisedX", kInfo, {2, 6, 2, 7}, {"#1", "(X)"}, false, kInvalid},
        RefusalCase{"InfoEmptyCell", kInfo, {2, 6, 2, 7}, {"#1", ""}, false, kInvalid},
        RefusalCase{"InfoDigitThenText", kInfo, {2, 6, 2, 7}, {"#1", "3 mil"}, false, kInvalid},
        // The one-item sheet has no categorized-variable flag test.
        RefusalCase{"InfoIgnoresTheFlag", kInfo, {2, 6, 2, 6}, {"#1"}, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Four items in rows 9 to 12, of which only the first and last have a number: row 10 holds a dash
// and row 11 has no value cell.
TEST(ItemChart, PointsSkipEmptyAndDashCellsInRowOrder)
{
    FakeSheet sheet;
    const QStringList names{QStringLiteral("Rio de Janeiro"), QStringLiteral("Niterói"),
                            QStringLiteral("Maricá"), QStringLiteral("São Gonçalo")};
    for (int i = 0; i < 4; ++i) {
        sheet.text(9 + i, 1, QStringLiteral("330%1").arg(i));
        sheet.text(9 + i, 2, names[i]);
    }
    sheet.number(9, 3, 5);
    sheet.text(10, 3, QStringLiteral("-"));
    sheet.number(12, 3, 7);
    const SelectionChart chart = BuildItemChart(kItems, {3, 9, 3, 12}, sheet.reader(), {});
    ASSERT_EQ(chart.values.size(), 1u);
    EXPECT_EQ(chart.values[0], (std::vector<double>{5, 7}));
    // Keys number the points kept, not the sheet rows: São Gonçalo, in row 12, is "2".
    EXPECT_EQ(chart.keyTexts, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // Column 3 alone still takes its labels from column 2.
    EXPECT_EQ(chart.pointLabels,
              (QStringList{QStringLiteral("Rio de Janeiro"), QStringLiteral("São Gonçalo")}));
    // The chart window's table: labels in column 1, values in column 2, from row 1.
    ASSERT_EQ(chart.grid.size(), 3u);
    // Index 0 is not used by the table, so two points need three rows and the second point is at
    // grid[2].
    EXPECT_EQ(chart.grid[2][1], QStringLiteral("São Gonçalo"));
    EXPECT_EQ(chart.grid[2][2], QStringLiteral("7"));

    // Sector data named by a 7-character code: the code labels the points.
    ItemChartInputs codes;
    // The same cells are charted again with only the label source changed; the two skipped rows
    // must stay out here too.
    codes.codeLabels = true;
    EXPECT_EQ(BuildItemChart(kItems, {2, 9, 3, 12}, sheet.reader(), codes).pointLabels,
              (QStringList{QStringLiteral("3300"), QStringLiteral("3303")}));
    // The one-item sheet labels from column 1 whatever the level, cut to 100.
    FakeSheet info;
    // Two spaces and 120 letters must give exactly 100 letters, so the spaces are trimmed before
    // the cut; cutting first would leave 98.
    info.text(6, 1, QStringLiteral("  ") + QString(120, QLatin1Char('v')));
    info.number(6, 2, 1);
    // The inputs still ask for code labels, which must make no difference on this sheet.
    EXPECT_EQ(BuildItemChart(kInfo, {2, 6, 2, 6}, info.reader(), codes).pointLabels,
              QStringList{QString(100, QLatin1Char('v'))});
}

TEST(ItemChart, LabelsFromCodesForSectorKeysOfSevenCharactersOrREndings)
{
    struct Case {
        const char* key;
        bool codes;
    };
    // Seven digits pass alone or followed by R or A. Another ending letter, a shorter code and the
    // level names do not.
    for (const Case& c :
         {Case{"3304557", true}, Case{"3304557R", true}, Case{"3304557A", true}, Case{"3304557X", false},
          Case{"33045", false}, Case{"Brasilmunicipio", false}, Case{"municipio", false}})
        EXPECT_EQ(ItemChartLabelsFromCodes(QString::fromLatin1(c.key)), c.codes) << c.key;
}

TEST(ItemChart, AxisFromZeroOrBelowTheSmallestTenAboveTheLargest)
{
    struct Case {
        double a, b, min, max, step;
    };
    // With 3 and 40 the axis runs from 0 to 50 in steps of 4, a tenth of the largest value. With
    // -3 and 20 it starts one below the smallest, at -4. With -5 and -2 the top is 10 and not 8,
    // and the step 0, as if the largest value were 0.
    for (const Case& c : {Case{-5, -2, -6, 10, 0}, Case{3, 40, 0, 50, 4}, Case{-3, 20, -4, 30, 2}}) {
        FakeSheet sheet;
        sheet.number(9, 3, c.a);
        sheet.number(10, 3, c.b);
        const ChartAxis axis = BuildItemChart(kItems, {3, 9, 3, 10}, sheet.reader(), {}).axis;
        // The two values are printed with a failure because the loop sets no trace to tell the
        // cases apart.
        EXPECT_EQ(axis.min, c.min) << c.a << " " << c.b;
        EXPECT_EQ(axis.max, c.max) << c.a << " " << c.b;
        EXPECT_EQ(axis.step, c.step) << c.a << " " << c.b;
    }
}

TEST(ItemChart, TitlesOfTheItemsAndOfOneItem)
{
    // The pieces carry their own trailing spaces and are joined without a separator. The empty
    // fourth adds nothing, the fifth still counts and the sixth is left out.
    const QStringList caption{QStringLiteral("População residente "), QStringLiteral("- Censo 2010 "),
                              QStringLiteral("(pessoas) "),           QString(),
                              QStringLiteral("Fonte: VELQ"),          QStringLiteral("linha seis")};
    EXPECT_EQ(ItemsChartTitle(caption),
              QStringLiteral("População residente - Censo 2010 (pessoas) Fonte: VELQ"));
    // A title of 150 characters is cut to 110.
    EXPECT_EQ(ItemsChartTitle({QString(150, QLatin1Char('x'))}).size(), 110);
    // Only the item's name is put in capitals, accented letters included; the level in parentheses
    // keeps its case.
    EXPECT_EQ(ItemInfoChartTitle(QStringLiteral("São João del-Rei"), QStringLiteral("Municípios")),
              QStringLiteral("SÃO JOÃO DEL-REI (Municípios)"));
    FakeSheet sheet;
    sheet.number(9, 3, 1);
    ItemChartInputs in;
    in.title = QStringLiteral("Título");
    // The builder passes the title through as given; composing it is left to the two functions
    // above.
    EXPECT_EQ(BuildItemChart(kItems, {3, 9, 3, 9}, sheet.reader(), in).title, QStringLiteral("Título"));
}

} // namespace
} // namespace census::test
