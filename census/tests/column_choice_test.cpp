// The column dialogs' rules as values: each offered letter's sheet column
// and the first-indicator column it sets (the legend reads that column + 3),
// and the statistics formulas with the memo line.
#include "common/ColumnChoice.h"

#include <gtest/gtest.h>

namespace census::test {
namespace {

struct ChoiceCase {
    int item;
    const char* letter;
    int column;
    int indicatorColumn;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.letter; }

class ColumnChoiceItems : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ColumnChoiceItems, NameTheLettersColumn)
{
    const ChoiceCase& c = GetParam();
    EXPECT_EQ(ColumnChoiceLetter(c.item), QString::fromLatin1(c.letter));
    EXPECT_EQ(ChosenSheetColumn(c.item), c.column);
    EXPECT_EQ(IndicatorColumnForItem(c.item), c.indicatorColumn);
    // The legend reads column IndicatorColumn + 3: the chosen letter's.
    EXPECT_EQ(IndicatorColumnForItem(c.item) + 3, SheetColumnOfLetter(QString::fromLatin1(c.letter)));
}

INSTANTIATE_TEST_SUITE_P(, ColumnChoiceItems,
                         ::testing::Values(ChoiceCase{0, "C", 3, 0}, ChoiceCase{1, "D", 4, 1},
                                           ChoiceCase{7, "J", 10, 7}, ChoiceCase{8, "L", 12, 9},
                                           ChoiceCase{9, "M", 13, 10}),
                         [](const auto& info) { return std::string(info.param.letter); });

TEST(ColumnChoice, OutOfRangeItemsNameNoColumn)
{
    for (int item : {-1, 10}) {
        EXPECT_TRUE(ColumnChoiceLetter(item).isEmpty());
        EXPECT_EQ(ChosenSheetColumn(item), 0);
        EXPECT_EQ(IndicatorColumnForItem(item), 0);
    }
    EXPECT_EQ(SheetColumnOfLetter(QStringLiteral("o")), 15);
    EXPECT_EQ(SheetColumnOfLetter(QStringLiteral("AB")), 0);
    EXPECT_EQ(SheetColumnOfLetter(QStringLiteral("7")), 0);
}

TEST(ColumnChoice, StatisticsFormulasKeepTheBlankBeforeTheParenthesis)
{
    EXPECT_EQ(
        ColumnStatisticsFormulas(QStringLiteral("E"), 29),
        (QStringList{"MIN(E4:E29 )", "MAX(E4:E29 )", "AVERAGE(E4:E29 )", "STDEV(E4:E29 )", "VAR(E4:E29 )"}));
    EXPECT_EQ(ColumnStatisticsCaption(QStringLiteral("L")), QStringLiteral("da coluna  L"));
}

} // namespace
} // namespace census::test
