/*
 * Derives a column base from the first empty cell in column 1.
 */
#include "common/IndicatorSheet.h"

namespace census {

namespace {

constexpr int kFirstCountedRow = 4;
constexpr int kRowsBeforeTheColumns = 5;

} // namespace

int IndicatorColumnBaseOf(const std::function<bool(int row)>& column1Empty, int lastRow)
{
    // An empty row 9 gives 4; none gives 0.
    for (int r = kFirstCountedRow; r <= lastRow; ++r)
        if (column1Empty(r)) return r - kRowsBeforeTheColumns;
    return 0;
}

} // namespace census
