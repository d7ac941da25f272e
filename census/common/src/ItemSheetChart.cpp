/*
 * Turns a block selected on an item sheet into a chart with one series. ItemChartRefusal checks
 * the block's position and its value cells and returns a message if they cannot be charted;
 * BuildItemChart then reads the same cells again and collects points, labels and axis. The refusal
 * check is meant to run first, as the builder silently skips cells it cannot read as numbers. Both
 * take columns and first row from ItemChartLayoutOf, so a change in the layout reaches them
 * together.
 */
#include "common/ItemSheetChart.h"

#include "common/LevelCaptions.h"

#include <algorithm>

namespace census {

namespace {

const QString kNoValueMark = QStringLiteral("-");
constexpr int kTitleChars = 110;
constexpr int kTitleLines = 5;
constexpr int kCodeColumn = 1;

// A value cell the chart takes: neither empty nor "-".
bool charted(const QString& trimmed) { return !trimmed.isEmpty() && trimmed != kNoValueMark; }

// The category name of a chooser line equal to `text`.
bool isCategoryName(const QString& text, const QStringList& categoryLines)
{
    return std::any_of(categoryLines.begin(), categoryLines.end(), [&](const QString& line) {
        const QString name = line.mid(6, 100).trimmed();
        // Blank names are passed over so that an empty cell does not count as a category.
        return !name.isEmpty() && name == text;
    });
}

// The number test of `TForm8`: the entry begins with a digit or "-".
bool beginsLikeANumber(const QString& text)
{
    return !text.isEmpty() && (text[0].isDigit() || text[0] == QLatin1Char('-'));
}

} // namespace

ItemChartLayout ItemChartLayoutOf(ItemSheetKind kind)
{
    // These match the item information sheet of ItemSheetHeadings, with "Variável" in column 1,
    // "Valor" in column 2 and its headings in row 5, so data begins in row 6.
    if (kind == ItemSheetKind::ItemInfo) return {1, 2, 6, 100, true};
    return {};
}

bool ItemChartLabelsFromCodes(const QString& geoFileName)
{
    if (!IsCodeNamed(geoFileName)) return false;
    // The size is tested before index 7 is read. NamesItemsByDataSet applies the same key rule, so
    // the two need to change together.
    return geoFileName.size() == 7 || (geoFileName.size() >= 8 && (geoFileName[7] == QLatin1Char('R') ||
                                                                   geoFileName[7] == QLatin1Char('A')));
}

QString ItemsChartTitle(const QStringList& captionLines)
{
    QString title;
    // Lines are joined with no separator, and the cut to 110 characters applies to the joined
    // text.
    for (int i = 0; i < kTitleLines && i < captionLines.size(); ++i) title += captionLines[i];
    return title.left(kTitleChars);
}

QString ItemInfoChartTitle(const QString& itemName, const QString& levelCaption)
{
    return itemName.toUpper() + QStringLiteral(" (") + levelCaption + QStringLiteral(")");
}

std::optional<QString> ItemChartRefusal(ItemSheetKind kind, const SheetBlock& b, const ChartCellReader& cell,
                                        const ItemChartInputs& in)
{
    const ItemChartLayout l = ItemChartLayoutOf(kind);
    // The block may start at the label column or to its right, but has to reach beyond it and end
    // no further than the value column.
    if (b.c2 == l.labelColumn || b.c1 < l.labelColumn || b.r1 < l.firstRow || b.c2 > l.valueColumn ||
        b.r2 < b.r1)
        return QStringLiteral("Área de seleção para o gráfico incorreta");
    const QString invalid = QStringLiteral("Seleção com célula valor invalido  - gráfico impossível");
    bool allEmpty = true;
    for (int r = b.r1; r <= b.r2; ++r) {
        // The label column is only read for the labels; the checks are on
        // the value cells.
        const ChartSheetCell content = cell(r, l.valueColumn);
        const QString text = content.text.trimmed();
        if (in.categorized && kind != ItemSheetKind::ItemInfo)
            return QStringLiteral("Variável Categorizada - gráfico impossível");
        if (kind == ItemSheetKind::ItemInfo && isCategoryName(text, in.categoryLines))
            return QStringLiteral("Seleção com variável categorizada - gráfico impossível");
        if (const std::optional<QString> label = SpecialCodeLabel(text, in.specialLines))
            return QStringLiteral("Seleção com célula - ") + *label + QStringLiteral(" - gráfico impossível");
        // Under this test an empty cell is refused, while a lone "-" passes and is later left out
        // of the chart.
        if (l.numberTest && !beginsLikeANumber(text)) return invalid;
        // A text that is no number cannot be charted in any sheet.
        if (charted(text) && !ChartCellNumber(content)) return invalid;
        allEmpty = allEmpty && text.isEmpty();
        if (allEmpty) return QStringLiteral("Selecione dois ou mais dados na coluna valor");
    }
    return std::nullopt;
}

SelectionChart BuildItemChart(ItemSheetKind kind, const SheetBlock& b, const ChartCellReader& cell,
                              const ItemChartInputs& in)
{
    const ItemChartLayout l = ItemChartLayoutOf(kind);
    // Codes replace names as labels on request, except on the item information sheet, where column
    // 1 holds the variable names.
    const int labelColumn = kind != ItemSheetKind::ItemInfo && in.codeLabels ? kCodeColumn : l.labelColumn;
    SelectionChart out;
    out.grid.push_back({QString(), QString(), QString()});
    out.values.emplace_back();
    // Starting both at 0 keeps zero within the range given to the axis: values 5 and 8 yield 8 and
    // 0.
    double largest = 0, smallest = 0;
    for (int r = b.r1; r <= b.r2; ++r) {
        const ChartSheetCell value = cell(r, l.valueColumn);
        const QString text = value.text.trimmed();
        if (!charted(text)) continue;
        const std::optional<double> v = ChartCellNumber(value);
        if (!v) continue; // refused before: never charted
        const QString label = cell(r, labelColumn).text;
        out.grid.push_back({QString(), label, text});
        out.values[0].push_back(*v);
        largest = std::max(largest, *v);
        smallest = std::min(smallest, *v);
        // Numbers count the charted points, so a skipped row leaves no gap.
        out.keyTexts << QString::number(out.keyTexts.size() + 1);
        // Leading blanks are dropped before the cut, so they do not use up labelChars; a label of
        // blanks alone becomes empty. The grid keeps the label unchanged.
        const qsizetype start =
            std::find_if(label.begin(), label.end(), [](QChar ch) { return ch != QLatin1Char(' '); }) -
            label.begin();
        out.pointLabels << label.mid(start, l.labelChars);
    }
    out.axis = SelectionChartAxis(largest, smallest);
    out.seriesLegend << QString();
    out.title = in.title;
    return out;
}

} // namespace census
