// The categorical map's rules as functions of values: the category lines,
// the items counted into their categories and their sheet texts, the legend
// rows and sizes, and the renderer's breaks. No shared state is read or
// written.
#include "common/CategoryMapRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace census::test {
namespace {

// The tests refer to these by position, 0 to 2, while the codes run from 1 to 3. A mix-up of code
// and index would therefore show.
const QStringList kCategories = {QStringLiteral("001 - Norte"), QStringLiteral("002 - Sul"),
                                 QStringLiteral("003 - Leste")};
// Three different colours, none of them white, because white marks what belongs to no chosen
// category.
constexpr Colour kNorte = 0x0000FF, kSul = 0x00FF00, kLeste = 0xFF0000;

TEST(CategoryRules, TheLineGivesCodeAndName)
{
    struct Case {
        const char* line;
        int code;
        const char* name;
    };
    // Blanks before the code and zeros in front of it do not matter. A line without " - " can
    // still have a code but has an empty name, and a line that does not start with a number gives
    // -1.
    const Case cases[] = {
        {"001 - Norte", 1, "Norte"},
        {" 12 - Doze", 12, "Doze"},
        {"120 - Cento e vinte", 120, "Cento e vinte"},
        {"abc - Nada", -1, "Nada"},
        {"7", 7, ""},
        {"", -1, ""},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(CategoryCode(line), c.code) << c.line;
        EXPECT_EQ(CategoryName(line), QString::fromUtf8(c.name)) << c.line;
    }
}

// Each item alone: the category it counts into (-1: without information) and
// the text the items sheet shows for it.
TEST(CategoryRules, AnItemCountsIntoTheCategoryOfItsExactCode)
{
    // The value fills the first 16 characters, as 14 digits and 2 blanks do, and its text follows.
    // The value 2 is listed twice to show which line is used.
    const QStringList codeList = {
        QStringLiteral("99999999999992  SEM DECLARAÇÃO"), QStringLiteral("2               DOIS DA LISTA"),
        QStringLiteral("2               SEGUNDA LINHA"), QStringLiteral("99999999999991  IGNORADO")};
    struct Case {
        const char* what;
        // The value comes as text and as a number, as the items do. The blanks around one of the
        // texts show that it is trimmed before the code list is searched.
        const char* valueText;
        double value;
        // Index into kCategories, not the code: code 3 is category 2.
        int category;
        const char* text;
    };
    // Count and text are decided separately: "2" counts into Sul but shows "DOIS DA LISTA", since
    // the code list goes before the category's name. The value 1.5 is not rounded to a category. A
    // value found nowhere has an empty text, except a negative one, which shows itself.
    const Case cases[] = {
        {"a category's code", "1", 1, 0, "Norte"},
        {"the last category", "3", 3, 2, "Leste"},
        {"a code of no category", "5", 5, -1, ""},
        {"between two codes", "1.5", 1.5, -1, ""},
        {"a listed code value", "99999999999992", 99999999999992.0, -1, "SEM DECLARAÇÃO"},
        {"listed with blanks around the value", " 99999999999991 ", 99999999999991.0, -1, "IGNORADO"},
        {"a category's code that the list describes: the first line", "2", 2, 1, "DOIS DA LISTA"},
        {"a negative value shows itself", "-3", -3, -1, "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CategoryTally t =
            TallyCategories(kCategories, {{QString::fromLatin1(c.valueText), c.value}}, codeList);
        // One slot for each of the three categories and a last one that stays 0. Items without
        // information do not go there but into specialRowCount.
        std::vector<int> counts(4, 0);
        if (c.category >= 0) counts[size_t(c.category)] = 1;
        EXPECT_EQ(t.counts, counts);
        EXPECT_EQ(t.specialRowCount, c.category < 0 ? 1 : 0);
        // An assertion, because the next line reads the first element.
        ASSERT_EQ(t.texts.size(), 1u);
        EXPECT_EQ(t.texts[0], QString::fromUtf8(c.text));
    }
}

TEST(CategoryRules, ItemsAreCountedAndTheirTextsKeepTheirOrder)
{
    // The 4 belongs to no category and stands in the middle, so a text that was skipped instead of
    // left empty would move "Leste" up.
    const CategoryTally t = TallyCategories(kCategories,
                                            {{QStringLiteral("1"), 1},
                                             {QStringLiteral("2"), 2},
                                             {QStringLiteral("2"), 2},
                                             {QStringLiteral("4"), 4},
                                             {QStringLiteral("3"), 3}},
                                            {});
    // The counts add up to 4, and with the one special row they account for all five items.
    EXPECT_EQ(t.counts, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_EQ(t.specialRowCount, 1);
    EXPECT_EQ(t.texts, (std::vector<QString>{QStringLiteral("Norte"), QStringLiteral("Sul"),
                                             QStringLiteral("Sul"), QString(), QStringLiteral("Leste")}));
}

QStringList rowTexts(const CategoryLegend& l)
{
    QStringList rows;
    // Names are trimmed so that padding in a legend row does not matter to the comparison.
    for (const CategoryLegendRow& r : l.rows)
        rows << QStringLiteral("%1 (%2)").arg(r.name.trimmed()).arg(r.count);
    return rows;
}

TEST(CategoryRules, TheLegendShowsTheCategoriesOrTheChosenAndTheOthers)
{
    struct Case {
        const char* what;
        bool chosenMode;
        QStringList chosen;
        // Includes the rows without information: in the second case 6 are the 4 counted items and
        // the 2 special ones.
        int paintedRows;
        int specialRows;
        QStringList rows;
        std::vector<Colour> colours;
        int chosenUnits;
        int others;
        int categoryRows;
    };
    // The others are the painted rows less the special rows and the chosen units: 6 - 2 - 2 = 2.
    // With 1 painted row the sum would be -3 and is held at 0. Chosen lines are matched by code,
    // and their rows follow the order of the categories, not that of the choice.
    const Case cases[] = {
        {"every category, no item without information",
         false,
         {},
         4,
         0,
         {"Norte (1)", "Sul (2)", "Leste (1)"},
         {kNorte, kSul, kLeste},
         0,
         0,
         3},
        {"every category and the items without information",
         false,
         {},
         6,
         2,
         {"Norte (1)", "Sul (2)", "Leste (1)", "não existe informação (2)"},
         {kNorte, kSul, kLeste},
         0,
         0,
         3},
        {"one chosen: the others in one white row",
         true,
         {QStringLiteral("002 - Sul")},
         6,
         2,
         {"Sul (2)", "outras categorias (2)", "não existe informação (2)"},
         {0xFFFFFF, kSul, 0xFFFFFF},
         2,
         2,
         1},
        {"two chosen, by code whatever their names",
         true,
         {QStringLiteral("003 - Outro nome"), QStringLiteral("001 - Norte")},
         4,
         0,
         {"Norte (1)", "Leste (1)", "outras categorias (2)"},
         {kNorte, 0xFFFFFF, kLeste},
         2,
         2,
         2},
        {"the others are never fewer than none",
         true,
         {QStringLiteral("002 - Sul")},
         1,
         2,
         {"Sul (2)", "outras categorias (0)", "não existe informação (2)"},
         {0xFFFFFF, kSul, 0xFFFFFF},
         2,
         0,
         1},
        {"none of the chosen is a category",
         true,
         {QStringLiteral("009 - Nenhuma")},
         4,
         0,
         {"outras categorias (4)"},
         {0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
         0,
         4,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CategoryLegendInputs in;
        in.categories = kCategories;
        // Same shape as the tally's counts: three categories and the last slot.
        in.counts = {1, 2, 1, 0};
        in.chosenMode = c.chosenMode;
        in.chosen = c.chosen;
        in.paintedRowCount = c.paintedRows;
        in.specialRowCount = c.specialRows;
        in.specialRowsPresent = c.specialRows > 0;
        in.colours = {kNorte, kSul, kLeste};
        const CategoryLegend l = LayOutCategoryLegend(in);
        EXPECT_EQ(rowTexts(l), c.rows);
        // One colour for each category also in chosen mode, where those not chosen turn white but
        // keep their position.
        EXPECT_EQ(l.colours, c.colours);
        EXPECT_EQ(l.chosenUnitCount, c.chosenUnits);
        EXPECT_EQ(l.othersCount, c.others);
        // Counts the rows of categories alone, without the row of the others and the one for
        // missing information.
        EXPECT_EQ(l.categoryRows, c.categoryRows);
    }
}

TEST(CategoryRules, TheLegendGrowsWithItsRows)
{
    struct Case {
        bool chosenMode;
        int rows;
        int height;
    };
    // Each row adds 20 pixels to a base of 113, so 3 rows give 173. Chosen mode adds 20 more for
    // the row of the others: 1 row gives 153.
    for (const Case& c : {Case{false, 0, 113}, Case{false, 3, 173}, Case{true, 1, 153}, Case{true, 4, 213}})
        EXPECT_EQ(CategoryLegendHeight(c.chosenMode, c.rows), c.height) << c.chosenMode << " " << c.rows;
    // Large rows up to four categories, small ones from five.
    const std::pair<int, int> pictures[] = {{1, 70}, {3, 170}, {4, 220}, {5, 155}, {90, 2280}};
    // Up to four rows the height is 20 + 50 n, so 4 give 220. From five on it is 30 + 25 n, so 5
    // give 155 and the picture becomes lower although it has more rows.
    for (const auto& [n, height] : pictures) EXPECT_EQ(CategoryPictureHeight(n), height) << n;
    EXPECT_EQ(CategoryPictureTop(false, false), 65);
    EXPECT_EQ(CategoryPictureTop(true, false), 75);
    // The second flag adds its 10 pixels only together with the first: alone it leaves the top at
    // 65.
    EXPECT_EQ(CategoryPictureTop(true, true), 85);
    EXPECT_EQ(CategoryPictureTop(false, true), 65);
}

// Each category is painted by its exact code, also when two codes follow
// each other; every other value is white.
TEST(CategoryRules, TheRendererPaintsEachCodeInItsColour)
{
    maplt::ClassBreaksRenderer r;
    // Codes 1 and 2 are neighbours and 5 stands apart, so both a missing and a wide gap between
    // categories are covered. The three codes make six breaks.
    BreakByCategories(r, {1, 2, 5}, {kNorte, kSul, kLeste}, true);
    EXPECT_EQ(r.BreakCount(), 6);
    const std::pair<double, Colour> drawn[] = {
        {0, 0xFFFFFF}, {1, kNorte}, {2, kSul},     {3, 0xFFFFFF},
        {4, 0xFFFFFF}, {5, kLeste}, {6, 0xFFFFFF}, {99999999999992.0, 0xFFFFFF}};
    // The colour is read the way a value is drawn: first the symbol index for the value, then that
    // symbol.
    for (const auto& [value, colour] : drawn)
        EXPECT_EQ(r.Symbol(r.SymbolIndexFor(value)).Color, colour) << value;
    // With true as the last argument the white symbols have an outline as well as the coloured
    // ones.
    for (int s = 0; s < r.SymbolCount(); ++s) EXPECT_TRUE(r.Symbol(s).Outline) << s;
}

} // namespace
} // namespace census::test
