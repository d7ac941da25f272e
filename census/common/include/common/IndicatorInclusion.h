// Rules of the indicator inclusion without window or file code: what each
// cell of the sheet's five indicator columns is stored as in the level's
// indicator table (fields 9-13), the slots' storage flags, the check of the
// sheet's item rows against the table's records, and the five lines of the
// indicator dictionary.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace census {

constexpr int kIndicatorSlots = 5;
// Field of slot 1 (0-based); slot k is field 8 + k.
constexpr int kFirstIndicatorField = 9;
// An item without a value.
constexpr double kNoValueCode = 99999999999998.0;
// Widths of a dictionary line's name and unit.
constexpr int kIndicatorNameWidth = 199;
constexpr int kIndicatorUnitWidth = 40;

// One cell of an indicator column as the inclusion sees it.
struct InclusionCell {
    enum Kind { Empty, Number, Text, FormulaText, FormulaError } kind = Empty;
    double number = 0;
};
using InclusionRow = std::array<InclusionCell, kIndicatorSlots>;

// Whether a value's general text (15 significant digits) is a whole number.
bool IsWholeValue(double v);
// The value times 100, truncated toward zero on its decimal text of 15
// significant digits (1.999 → 199, −0.257 → −25, 0.29 → 29).
double HundredfoldTruncated(double v);

// What the table receives: per slot, its flag (1 all numbers whole and
// stored as they are, 0 stored ×100) and whether the column holds anything;
// per item row, the five stored values. In a slot that holds something, an
// empty, text or failed cell is stored as kNoValueCode; a slot holding
// nothing stores 0.
struct InclusionValues {
    std::array<int, kIndicatorSlots> wholeFlags{};
    std::array<bool, kIndicatorSlots> holdsValues{};
    std::vector<std::array<double, kIndicatorSlots>> rows;
};
InclusionValues ComputeInclusionValues(const std::vector<InclusionRow>& cells);

// Refuses a table whose records cannot take the sheet's item rows, by
// position: fewer records than rows, or a record whose code (field 0)
// differs from its row's code (column 1). Records beyond the last row are
// allowed; their slots become 0.
std::optional<QString> InclusionRowsRefusal(const QStringList& recordCodes, const QStringList& rowCodes);

// Whether `v` written with `decimals` decimals fits a numeric field `width`
// characters wide.
bool FitsNumericField(double v, int width, int decimals);

// Refuses stored values that do not fit their fields (slot k's field
// `widths[k]` characters wide with `decimals[k]` decimals), naming the
// first item row and slot that does not.
std::optional<QString> FieldWidthRefusal(const InclusionValues& values,
                                         const std::array<int, kIndicatorSlots>& widths,
                                         const std::array<int, kIndicatorSlots>& decimals);

// The dictionary line of slot 1..5 (Windows-1252 bytes): the name cut or
// padded to 199 characters, the unit to 40, the flag "1"/"0", the field
// number "00k"; an empty line when the name is empty.
QByteArray IndicatorDictionaryLine(const QString& name, const QString& unit, int wholeFlag, int slot);
// The number of non-empty names.
int NamedIndicatorCount(const QStringList& names);

} // namespace census
