// Printing the used part of the sheet, page by page (down, then across).
#include "f1book/book.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <vector>

namespace f1book {

namespace {

constexpr double kRowHeight = 12.75;                       // points
constexpr double kHeaderHeight = 24;                       // points
// Widths are in 1/256 of a character: 2560 units are 10 characters, 70 pixels or 52.5 points.
constexpr double kPointsPerWidthUnit = 7.0 * 0.75 / 256.0; // 7 pixels a character at 96 dpi

// Splits sizes into runs that fit `room`; each run holds at least one item.
std::vector<std::pair<int, int>> paginate(const std::vector<double>& sizes, double room)
{
    std::vector<std::pair<int, int>> runs;
    int start = 0;
    double used = 0;
    for (int i = 0; i < int(sizes.size()); ++i) {
        // `i > start` gives an item larger than the room a run of its own instead of an empty run
        // before it. Sizes 40, 40, 40 in a room of 100 give the runs (0, 1) and (2, 2).
        if (i > start && used + sizes[size_t(i)] > room) {
            runs.emplace_back(start, i - 1);
            start = i;
            used = 0;
        }
        used += sizes[size_t(i)];
    }
    if (start < int(sizes.size())) runs.emplace_back(start, int(sizes.size()) - 1);
    // An empty sheet still yields one run, whose end before its start makes the cell loops draw
    // nothing, so one page comes out with just its header.
    if (runs.empty()) runs.emplace_back(0, -1);
    return runs;
}

} // namespace

void Book::PrintTo(QPrinter& printer) const { PrintTo(printer, printer.resolution()); }

// Measures the used columns and rows in points, finds the scale, splits both directions into runs
// and draws one page for each pair of runs. Layout stays in points; `resolution`, in dots per
// inch, only converts to and from the device's pixels.
void Book::PrintTo(QPagedPaintDevice& printer, double resolution) const
{
    QPainter p;
    if (!p.begin(&printer)) throw EF1BookError(QStringLiteral("Não foi possível iniciar a impressão"));

    const int lastRow = sheet_.lastRow(), lastCol = sheet_.lastCol();
    std::vector<double> widths, heights;
    double totalW = 0, totalH = 0;
    for (int c = 1; c <= lastCol; ++c) {
        // The floor of 2 points keeps even a column of zero width on the page.
        widths.push_back(std::max(2.0, sheet_.colWidth(c) * kPointsPerWidthUnit));
        totalW += widths.back();
    }
    for (int r = 1; r <= lastRow; ++r) {
        heights.push_back(kRowHeight);
        totalH += kRowHeight;
    }

    // Page area in points at 100 %.
    const double res = resolution;
    const QRectF area = printer.pageLayout().paintRectPixels(int(res));
    const double pageW = area.width() * 72.0 / res;
    const double pageH = area.height() * 72.0 / res - (PrintHeader.isEmpty() ? 0 : kHeaderHeight);
    double scale = printScale_ / 100.0;
    // Fitting only shrinks, since 1.0 caps it: columns of 1000 points in all on one page 500 wide
    // give at most 0.5. The checks on the totals avoid dividing by zero for an empty sheet.
    if (printFit_ && totalW > 0 && totalH > 0)
        scale = std::min({1.0, pageW * pagesWide_ / totalW, pageH * pagesTall_ / totalH});
    // The page's room in unscaled points, to compare with the sizes: at scale 0.5 a page 500 wide
    // holds 1000.
    const double roomW = pageW / scale, roomH = pageH / scale;

    const auto colRuns = paginate(widths, roomW);
    const auto rowRuns = paginate(heights, roomH);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    bool first = true;
    for (const auto& [c0, c1] : colRuns) {
        for (const auto& [r0, r1] : rowRuns) {
            // begin() has already opened the first page, so a new one is asked for only before the
            // later ones.
            if (!first) printer.newPage();
            first = false;
            // The painter keeps its transform from page to page; without the reset the scales and
            // shifts would pile up.
            p.resetTransform();
            p.scale(res / 72.0, res / 72.0); // points
            // Drawn before the sheet's scale is applied, so the header keeps its size at any print
            // scale.
            if (!PrintHeader.isEmpty()) {
                QFont hf = font;
                hf.setPointSizeF(10);
                p.setFont(hf);
                p.drawText(QRectF(0, 0, pageW, kHeaderHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                           PrintHeader);
                p.translate(0, kHeaderHeight);
            }
            p.scale(scale, scale);
            double runW = 0;
            for (int c = c0; c <= c1; ++c) runW += widths[size_t(c)];
            // Both widths are unscaled, as the painter now is scaled. A column wider than the page
            // starts at the left edge instead of being shifted off it.
            if (PrintHCenter) p.translate(std::max(0.0, (roomW - runW) / 2), 0);
            p.setFont(font);
            double y = 0;
            for (int r = r0; r <= r1; ++r) {
                double x = 0;
                for (int c = c0; c <= c1; ++c) {
                    const QRectF cell(x, y, widths[size_t(c)], heights[size_t(r)]);
                    if (PrintGridLines) {
                        // A pen of width 0 stays one pixel wide whatever the scale.
                        p.setPen(QPen(Qt::gray, 0));
                        p.drawRect(cell);
                    }
                    // Runs count from 0, the sheet's rows and columns from 1.
                    const int row = r + 1, col = c + 1;
                    if (const Cell* data = sheet_.find(row, col); data && data->kind != Cell::Kind::Empty) {
                        const Value v = sheet_.value(row, col);
                        const bool right = v.type == Value::Type::Number;
                        p.setPen(Qt::black);
                        p.drawText(cell.adjusted(2, 0, -2, 0),
                                   Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft) |
                                       Qt::TextSingleLine,
                                   sheet_.text(row, col));
                    }
                    x += widths[size_t(c)];
                }
                y += heights[size_t(r)];
            }
        }
    }
    p.end();
}

} // namespace f1book
