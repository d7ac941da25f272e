/*
 * Checks a block of sheet cells chosen for a chart and turns it into the chart's data. Cells are
 * read through a ChartCellReader, so the rules do not depend on the sheet control; SheetChartCells
 * makes such a reader for a real sheet. ChartColumnRefusal and ChartBlockRefusal return a message
 * when the block cannot be charted, or nothing when they find no obstacle. BuildSelectionChart
 * then fills the text grid, values, axis, labels and legend, and does not repeat those checks.
 */
#include "common/IndicatorChartRules.h"

#include "common/IndicatorSheetRules.h"

#include <f1book/tf1book.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace census {

namespace {

const QString kNoValueMark = QStringLiteral("-");
const QString kBadBlock = QStringLiteral("Área de seleção para o gráfico incorreta");
constexpr int kLabelChars = 199;
constexpr int kColumnX = 10;
constexpr int kColumnY = 9;

// A cell that the chart takes: neither empty nor "-".
bool charted(const QString& text) { return !text.isEmpty() && text != kNoValueMark; }

} // namespace

// The reader keeps the bare pointer, so the sheet must outlive it. A number is given only for
// number and formula-number cells; for other cells ChartCellNumber has to read the text.
ChartCellReader SheetChartCells(const f1book::TF1Book* sheet)
{
    return [sheet](int row, int col) {
        ChartSheetCell c{sheet->TextRC(row, col), std::nullopt};
        switch (sheet->TypeRC(row, col)) {
        case f1book::CellType::Number:
        case f1book::CellType::FormulaNumber: c.number = sheet->NumberRC(row, col); break;
        default: break;
        }
        return c;
    };
}

// The sheet's own number goes before the text. Otherwise "1 234,5" becomes "1234.5" and is read as
// 1234.5, while "1.234,5" ends up with two points and gives nothing. Texts such as "inf" or "nan"
// are refused too.
std::optional<double> ChartCellNumber(const ChartSheetCell& c)
{
    if (c.number) return c.number;
    QString t = c.text.trimmed();
    t.remove(QLatin1Char(' '));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<QString> SpecialCodeLabel(const QString& text, const QStringList& specialLines)
{
    for (const QString& line : specialLines) {
        const QString label = line.mid(16, 170).trimmed();
        // Lines without a label are skipped, or an empty cell would count as a special code.
        if (!label.isEmpty() && label == text) return label;
    }
    return std::nullopt;
}

namespace {

// Sheet column of grid column `g` (1: the item labels, 2..: the block).
int sheetColumn(const SheetBlock& b, int g) { return g == 1 ? 1 : b.c1 + g - 2; }

} // namespace

// Looks only at the block's last column. Column 1 holds the item labels and cannot be charted; in
// the x and y columns a single "-" within the block's rows is enough to refuse it.
std::optional<QString> ChartColumnRefusal(const SheetBlock& b, const ChartCellReader& cell)
{
    if (b.c2 == 1) return kBadBlock;
    if (b.c2 == kColumnY || b.c2 == kColumnX) {
        const QString axis = b.c2 == kColumnX ? QStringLiteral("x ") : QStringLiteral("y");
        for (int r = b.r1; r <= b.r2; ++r)
            if (cell(r, b.c2).text == kNoValueMark)
                return QStringLiteral("A coluna %1 não contem informação selecione novo intervalo").arg(axis);
    }
    return std::nullopt;
}

std::optional<QString> ChartBlockRefusal(const SheetBlock& b, const ChartCellReader& cell, bool categorized,
                                         const QStringList& specialLines)
{
    // The limits are tested before any cell is read, so the loops below stay within the chart's
    // columns and start no higher than the first item row.
    if (b.series() < 1 || b.points() < 1 || b.c1 < kChartFirstColumn || b.r1 < kIndicatorFirstItemRow ||
        b.c2 > kChartLastColumn)
        return kBadBlock;
    // Tells an empty first cell, where the user has picked no data, from a gap further on; the two
    // get different messages.
    bool first = true;
    for (int r = b.r1; r <= b.r2; ++r)
        for (int c = b.c1; c <= b.c2; ++c) {
            if (categorized) return QStringLiteral("Variável Categorizada - gráfico impossível");
            const ChartSheetCell content = cell(r, c);
            const QString text = content.text.trimmed();
            // Tested before the number check, since a special label that reads as a number would
            // otherwise pass.
            if (const std::optional<QString> label = SpecialCodeLabel(text, specialLines))
                return QStringLiteral("Seleção com célula - ") + *label +
                       QStringLiteral(" - gráfico impossível");
            if (text.isEmpty())
                return first ? QStringLiteral("Selecione dois ou mais dados na coluna valor")
                             : QStringLiteral("Selecão de coluna sem valor");
            // A text that is no number cannot be charted either.
            if (text != kNoValueMark && !ChartCellNumber(content))
                return QStringLiteral("Seleção com célula - ") + text +
                       QStringLiteral(" - gráfico impossível");
            first = false;
        }
    return std::nullopt;
}

// Leaves 10 above the largest value and 1 below a negative smallest one. Largest 90 and smallest
// -5 give -6, 100 and 9; the last is a tenth of the largest before the 10 is added.
ChartAxis SelectionChartAxis(double largest, double smallest)
{
    return {smallest < 0 ? smallest - 1 : 0, largest + 10, largest / 10};
}

// "Variável 2" takes the second variable description. "Result3" takes the third indicator name, or
// stays "Result3" when that name is empty. Any other heading gives an empty legend.
QString ChartSeriesLegend(const QString& heading, const ChartLegendSources& sources)
{
    const QString h = heading.trimmed();
    for (int k = 1; k <= 5; ++k) {
        if (h == QStringLiteral("Variável %1").arg(k)) return sources.variableDescriptions[size_t(k - 1)];
        if (h == QStringLiteral("Result%1").arg(k)) {
            const QString& name = sources.indicatorNames[size_t(k - 1)];
            return name.isEmpty() ? h : name;
        }
    }
    return {};
}

// Expects at least one series and one point, and a row above the block, because row r1 - 1 is
// read.
SelectionChart BuildSelectionChart(const SheetBlock& b, const ChartCellReader& cell,
                                   const ChartLegendSources& sources)
{
    const int nSeries = b.series(), nPoints = b.points();
    SelectionChart out;
    // Row 0 holds the headings and row j + 1 point j. Column 0 stays empty, column 1 holds the
    // item labels and the series start at column 2.
    out.grid.assign(size_t(nPoints) + 1, QStringList());
    for (QStringList& row : out.grid)
        for (int g = 0; g < nSeries + 2; ++g) row << QString();
    for (int g = 1; g <= nSeries + 1; ++g) {
        const int col = sheetColumn(b, g);
        // The heading of sheet row 3, when the cell above the block holds something.
        if (charted(cell(b.r1 - 1, col).text)) out.grid[0][g] = cell(kIndicatorHeadingRow, col).text;
        for (int j = 0; j < nPoints; ++j) {
            const QString text = cell(b.r1 + j, col).text;
            if (charted(text)) out.grid[size_t(j) + 1][g] = text;
        }
    }

    // The values, point j from block row j; the largest and smallest from 0.
    const double none = std::numeric_limits<double>::quiet_NaN();
    // Starting from 0 keeps zero within the axis: values from 20 to 80 leave the smallest at 0.
    double largest = 0, smallest = 0;
    // Cells that are empty, "-" or unreadable stay NaN, so a gap is not mistaken for a zero and
    // does not move the axis.
    out.values.assign(size_t(nSeries), std::vector<double>(size_t(nPoints), none));
    for (int s = 0; s < nSeries; ++s)
        for (int j = 0; j < nPoints; ++j) {
            const ChartSheetCell c = cell(b.r1 + j, b.c1 + s);
            if (!charted(c.text)) continue;
            const std::optional<double> v = ChartCellNumber(c);
            if (!v) continue;
            out.values[size_t(s)][size_t(j)] = *v;
            largest = std::max(largest, *v);
            smallest = std::min(smallest, *v);
        }
    out.axis = SelectionChartAxis(largest, smallest);

    // Keys and labels: point j takes "j + 1" and the next item label; j
    // moves on only with a label.
    for (int j = 0; j < nPoints; ++j) {
        out.keyTexts << QString::number(j + 1);
        out.pointLabels << QString();
    }
    int j = 0;
    for (int row = 1; row <= nPoints && j < nPoints; ++row) {
        const QString label = out.grid[size_t(row)][1];
        // Only leading spaces are dropped. A label of nothing but spaces puts start at its end and
        // is skipped like an empty one.
        const qsizetype start =
            std::find_if(label.begin(), label.end(), [](QChar ch) { return ch != ' '; }) - label.begin();
        if (start >= label.size()) continue;
        out.pointLabels[j] = label.mid(start, kLabelChars);
        ++j;
    }

    // A series whose cell above the block is empty or "-" has no heading in the grid, so its
    // legend is empty.
    for (int s = 0; s < nSeries; ++s) out.seriesLegend << ChartSeriesLegend(out.grid[0][s + 2], sources);
    return out;
}

} // namespace census
