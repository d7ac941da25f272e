// Rules of the two column dialogs of the indicator sheet: the ten column
// letters they offer, the sheet column and the first-indicator column of a
// chosen item, and the column statistics (the five formulas written beside
// the indicator columns and the texts the statistics window shows).
#pragma once
#include <QString>
#include <QStringList>

#include <array>

namespace census {

// The dialogs' items, in order; there is no "K".
inline constexpr std::array<const char*, 10> kColumnChoiceLetters = {"C", "D", "E", "F", "G",
                                                                     "H", "I", "J", "L", "M"};
// The sheet column that receives the statistics formulas (O), from the
// first item row down.
constexpr int kStatisticsColumn = 15;
// The format of the mean, the standard deviation and the variance.
inline const QString kStatisticsFormat = QStringLiteral("## ### ##0.000");
inline const QString kColumnWithoutValues = QStringLiteral("Coluna sem valores");

// The letter of item `item` (0 for "C"), or an empty text out of range.
QString ColumnChoiceLetter(int item);
// The sheet column a letter names (A = 1, … L = 12); 0 for anything else.
int SheetColumnOfLetter(const QString& letter);
// The sheet column of item `item`; 0 out of range.
int ChosenSheetColumn(int item);
// `IndicatorColumn` for item `item`: the letter's column less 3, so that the
// legend, which reads column `IndicatorColumn` + 3, reads the chosen letter.
int IndicatorColumnForItem(int item);

// The five statistics formulas over rows 4 to `lastRow` of column `letter`,
// in the order of the statistics window's panels (minimum, maximum, mean,
// standard deviation, variance): "MIN(E4:E29 )", the blank included.
QStringList ColumnStatisticsFormulas(const QString& letter, int lastRow);
// The memo line naming the column: "da coluna  E".
QString ColumnStatisticsCaption(const QString& letter);

} // namespace census
