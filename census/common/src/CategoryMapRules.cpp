/*
 * Holds the rules of a map painted by categories: reading category lines, counting units per
 * category, laying out the legend and setting the renderer's breaks. Codes, counts and colours are
 * parallel lists in the order of the category lines, so an index means the same category in each
 * of them. The tally's counts and special row count have the form the legend layout takes as
 * input, so the tally comes first.
 */
#include "common/CategoryMapRules.h"

#include "common/PaintedTexts.h"

#include <win/text.h>

#include <QHash>

#include <algorithm>

namespace census {

namespace {

// The category line's columns.
constexpr int kCodeLength = 3;
constexpr int kNameStart = 6;
constexpr int kNameLength = 74;

// The legend window: its height without category rows, and per row.
constexpr int kLegendBaseHeight = 113;
constexpr int kChosenLegendBaseHeight = 133;
constexpr int kLegendRowHeight = 20;
// The legend picture's height: small rows from this many categories on.
constexpr int kSmallPictureRowsFrom = 5;

// A line whose code cannot be read still gets an entry, -1, so that the indexes keep matching the
// category lines.
std::vector<int> codesOf(const QStringList& categories)
{
    std::vector<int> codes;
    codes.reserve(size_t(categories.size()));
    for (const QString& c : categories) codes.push_back(CategoryCode(c));
    return codes;
}

} // namespace

int CategoryCode(const QString& line)
{
    int code = -1;
    return win::TryStrToInt(line.left(kCodeLength).trimmed(), code) ? code : -1;
}

QString CategoryName(const QString& line) { return line.mid(kNameStart, kNameLength); }

CategoryTally TallyCategories(const QStringList& categories, const std::vector<CategoryItem>& items,
                              const QStringList& codeList)
{
    const std::vector<int> codes = codesOf(categories);
    const QHash<QString, QString> listed = CodeValueTexts(codeList);
    CategoryTally t;
    t.counts.assign(codes.size() + 1, 0);
    t.texts.reserve(items.size());
    for (const CategoryItem& item : items) {
        QString text;
        int category = -1;
        // The search stops at the first match, so with a repeated code the earlier category takes
        // all the units.
        for (std::size_t j = 0; j < codes.size() && category < 0; ++j)
            if (double(codes[j]) == item.value) category = int(j);
        if (category >= 0) {
            text = CategoryName(categories[category]);
            ++t.counts[size_t(category)];
        } else {
            // Every value that matches no category is counted here, whatever the reason.
            ++t.specialRowCount;
        }
        const auto code = listed.constFind(win::Trim(item.valueText));
        // Later sources win: the code list's text replaces the category name, and a negative value
        // shows its own text whatever was found before.
        if (code != listed.cend()) text = *code;
        if (item.value < 0) text = item.valueText;
        t.texts.push_back(text);
    }
    return t;
}

CategoryLegend LayOutCategoryLegend(const CategoryLegendInputs& in)
{
    const int n = int(in.categories.size());
    const std::vector<int> codes = codesOf(in.categories);
    // Counts missing at the end of the list read as 0.
    auto count = [&](int j) { return size_t(j) < in.counts.size() ? in.counts[size_t(j)] : 0; };
    CategoryLegend l;
    l.colours = in.colours;
    // A short colour list is filled up with the "no category" colour and a long one is cut, so the
    // loops below may index it by category.
    l.colours.resize(size_t(n), kNoCategoryColour);
    if (in.chosenMode) {
        std::vector<int> chosen;
        for (const QString& c : in.chosen) chosen.push_back(CategoryCode(c));
        for (int j = 0; j < n; ++j)
            if (std::find(chosen.begin(), chosen.end(), codes[size_t(j)]) == chosen.end())
                l.colours[size_t(j)] = kNoCategoryColour;
    }
    for (int j = 0; j < n; ++j) {
        // A chosen category painted white is taken for one not chosen.
        if (in.chosenMode && l.colours[size_t(j)] == kNoCategoryColour) continue;
        const QString name = CategoryName(in.categories[j]);
        l.rows.push_back({l.colours[size_t(j)], name, name, count(j)});
        l.chosenUnitCount += in.chosenMode ? count(j) : 0;
        ++l.categoryRows;
    }
    if (in.chosenMode) {
        // The other categories get what is left of the painted rows: 100 painted, 60 chosen and 10
        // special leave 30. A negative rest is shown as 0.
        const int others = in.paintedRowCount - l.chosenUnitCount - in.specialRowCount;
        l.othersCount = others > 0 ? others : 0;
        l.rows.push_back({kNoCategoryColour, QStringLiteral("outras categorias  "),
                          QStringLiteral(" outras categorias "), l.othersCount});
    }
    if (in.specialRowsPresent)
        l.rows.push_back({kNoCategoryColour, QStringLiteral("não existe informação "),
                          QStringLiteral("não existe informação "), in.specialRowCount});
    return l;
}

int CategoryLegendHeight(bool chosenMode, int categoryRows)
{
    // Three rows give 173 in the ordinary legend and 193 in the chosen one.
    return (chosenMode ? kChosenLegendBaseHeight : kLegendBaseHeight) + kLegendRowHeight * categoryRows;
}

int CategoryPictureHeight(int categoryCount)
{
    // Rows shrink from 50 to 25 at five categories, so the picture gets lower there: four give
    // 220, five give 155.
    return categoryCount >= kSmallPictureRowsFrom ? 25 * categoryCount + 30 : 50 * categoryCount + 20;
}

// The third flag matters only together with the second; alone it leaves the top at 65.
int CategoryPictureTop(bool second, bool third) { return second && third ? 85 : second ? 75 : 65; }

void BreakByCategories(maplt::ClassBreaksRenderer& renderer, const std::vector<int>& codes,
                       const std::vector<Colour>& colours, bool outline)
{
    const int n = int(codes.size());
    // Each category takes two breaks, its code and the code plus one, which fence off a symbol of
    // its own. Codes 10 and 20 give the breaks 10, 11, 20 and 21; symbols 1 and 3 get the category
    // colours, and the even ones, for the gaps, keep the "no category" colour.
    renderer.setBreakCount(2 * n);
    for (int j = 0; j < n; ++j) {
        renderer.Break(2 * j, codes[size_t(j)]);
        renderer.Break(2 * j + 1, codes[size_t(j)] + 1.0);
    }
    for (int s = 0; s < renderer.SymbolCount(); ++s) {
        renderer.Symbol(s).Outline = outline;
        renderer.Symbol(s).Color = kNoCategoryColour;
    }
    // This has to follow the reset above. Categories beyond the end of the colour list stay in the
    // "no category" colour.
    for (int j = 0; j < n && size_t(j) < colours.size(); ++j)
        renderer.Symbol(2 * j + 1).Color = colours[size_t(j)];
}

} // namespace census
