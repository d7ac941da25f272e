// The categorical map's rules, as functions of values: the category lines,
// the items counted into their categories and the texts of the items sheet,
// the colours and the legend rows, the legend's sizes and the class-breaks
// renderer that paints each category by its exact code.
#pragma once
#include "common/ClassLimits.h"

#include <maplt/symbol.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace census {

// The colour of everything that is no (chosen) category.
inline constexpr Colour kNoCategoryColour = 0xFFFFFF;

// A category line's code (characters 1-3), or -1 when they are no number.
int CategoryCode(const QString& line);
// A category line's name (characters 7-80).
QString CategoryName(const QString& line);

// One item of the table in the variable's order.
struct CategoryItem {
    QString valueText;
    double value = 0;
};

// The items counted into the categories.
struct CategoryTally {
    std::vector<int> counts;    // per category, and one more entry after them
    int specialRowCount = 0;    // items whose value is the code of no category
    std::vector<QString> texts; // the items sheet's value column, per item
};

// Each item is counted into the category whose code its value is exactly;
// one in no category counts as without information. Its sheet text is the
// category's name; a value that is a code of `codeList` (code in columns
// 1-15, description from column 17) shows the first such description; a
// negative value shows itself.
CategoryTally TallyCategories(const QStringList& categories, const std::vector<CategoryItem>& items,
                              const QStringList& codeList);

// What the legend follows besides the categories and their counts.
struct CategoryLegendInputs {
    QStringList categories;  // in the chooser's order
    std::vector<int> counts; // per category (as many as the categories, or more)
    bool chosenMode = false; // only the chosen categories in colour
    QStringList chosen;      // the chosen category lines (chosen mode)
    int paintedRowCount = 0; // items with a value
    int specialRowCount = 0; // items without information
    bool specialRowsPresent = false;
    std::vector<Colour> colours; // the scheme's colour per category
};

struct CategoryLegendRow {
    Colour colour = kNoCategoryColour;
    QString name;        // in the legend window
    QString pictureName; // in the legend picture
    int count = 0;
};

struct CategoryLegend {
    std::vector<Colour> colours; // per category; white where not chosen
    std::vector<CategoryLegendRow> rows;
    int categoryRows = 0;    // rows of categories
    int chosenUnitCount = 0; // items in the chosen categories (chosen mode)
    int othersCount = 0;     // items in the other categories (chosen mode)
};

// The legend rows: every category, or the chosen ones and one row for the
// other categories; then one row for the items without information when
// there are any.
CategoryLegend LayOutCategoryLegend(const CategoryLegendInputs& in);

// The legend window's height for its rows of categories.
int CategoryLegendHeight(bool chosenMode, int categoryRows);
// The legend picture's height for `categoryCount` categories.
int CategoryPictureHeight(int categoryCount);
// The first row of the legend picture below the title lines that are not
// empty (`second`, `third`: the title's second and third line).
int CategoryPictureTop(bool second, bool third);

// The renderer paints category j (code c) with colour j between the breaks c
// and c + 1; every value between or past the categories is white.
void BreakByCategories(maplt::ClassBreaksRenderer& renderer, const std::vector<int>& codes,
                       const std::vector<Colour>& colours, bool outline);

} // namespace census
