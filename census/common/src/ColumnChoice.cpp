/*
 * Maps an item number through a table of letters to a sheet column, and writes the statistics
 * formulas for a column. An item outside the table yields an empty letter, which becomes column 0.
 */
#include "common/ColumnChoice.h"

namespace census {

namespace {

constexpr int kFirstItemRow = 4;
// Columns left of the variable columns: `IndicatorColumn` 0 is column C.
constexpr int kIndicatorColumnOffset = 3;

} // namespace

QString ColumnChoiceLetter(int item)
{
    if (item < 0 || item >= int(kColumnChoiceLetters.size())) return {};
    return QString::fromLatin1(kColumnChoiceLetters[size_t(item)]);
}

int SheetColumnOfLetter(const QString& letter)
{
    if (letter.size() != 1) return 0;
    const QChar c = letter.at(0).toUpper();
    if (c < QLatin1Char('A') || c > QLatin1Char('Z')) return 0;
    return c.unicode() - 'A' + 1;
}

int ChosenSheetColumn(int item) { return SheetColumnOfLetter(ColumnChoiceLetter(item)); }

int IndicatorColumnForItem(int item)
{
    const int column = ChosenSheetColumn(item);
    // Tested first, as the subtraction would turn a missing column into -3; column D is 4 and
    // gives 1.
    return column == 0 ? 0 : column - kIndicatorColumnOffset;
}

QStringList ColumnStatisticsFormulas(const QString& letter, int lastRow)
{
    QStringList out;
    // Letter D with lastRow 12 gives MIN(D4:D12 ) first.
    for (const char* name : {"MIN", "MAX", "AVERAGE", "STDEV", "VAR"})
        out << QStringLiteral("%1(%2%3:%2%4 )")
                   .arg(QLatin1String(name), letter)
                   .arg(kFirstItemRow)
                   .arg(lastRow);
    return out;
}

QString ColumnStatisticsCaption(const QString& letter) { return QStringLiteral("da coluna  ") + letter; }

} // namespace census
