// Rules of the indicator sheet without window code: its layout (item rows
// from row 4, variables V1-V5 in columns 3-7, the results right of them),
// the value a variable's stored number becomes in a cell (a special-code
// label, the number as stored or divided by 100), the sum of an aggregated
// variable into the column of the one before it, and the check that a
// table's records are the sheet's item rows.
#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace census {

constexpr int kIndicatorFirstItemRow = 4;
constexpr int kIndicatorHeadingRow = 3;
constexpr int kIndicatorFirstVariableColumn = 3;
constexpr int kIndicatorMaxVariables = 5;
constexpr int kIndicatorResultCount = 5;
// Column width of the variable and result columns, in the sheet's width units.
constexpr int kIndicatorColumnWidth = 3200;
// The number format of a variable stored as it is; a decimal variable takes
// the sheet's preset decimal format.
inline const QString kWholeNumberFormat = QStringLiteral("##########0");

// "  Variável N" for slot 1..5.
QString VariableHeading(int slot);
// "    ResultN  " for result 1..5.
QString ResultHeading(int result);
// Sheet column of slot 1..5, and of result 1..5 after `indicatorColumn`
// variable columns.
inline int VariableColumn(int slot) { return slot + 2; }
inline int ResultColumn(int indicatorColumn, int result) { return indicatorColumn + 2 + result; }

// The stored value's text as a special code is compared with it: the
// general form with up to 15 significant digits ("99999999999997", "12,5").
QString RawValueText(double raw);
// The label of a special code (characters 17-186 of the first line of
// codigos.txt whose characters 1-15, trimmed, equal the value's text), or
// nothing.
std::optional<QString> SpecialCodeLabel(double raw, const QStringList& specialLines);

// One cell of a variable column: empty, a label or a number.
struct IndicatorCell {
    enum Kind { Empty, Label, Number } kind = Empty;
    QString label;
    double number = 0;
    bool operator==(const IndicatorCell&) const = default;
};

// What a stored value becomes: a special code's label, else the number as
// stored (storage flag "1") or divided by 100.
IndicatorCell StoredValueCell(double raw, bool storedAsIs, const QStringList& specialLines);

// A value added into a cell of an aggregated column: a label on either
// side keeps the first label; numbers add up; an empty cell takes the value.
IndicatorCell AggregatedCell(const IndicatorCell& current, const IndicatorCell& added);

// Refuses a table whose records are not the sheet's item rows: more records
// than rows, or a record whose code differs from its row's code (the row
// codes are column 1 from row 4 on). The message names the first mismatch.
std::optional<QString> RecordRowsRefusal(const QStringList& recordCodes, const QStringList& rowCodes);

// The storage flag of a dictionary line: character 240; "1" means the
// table holds the values as they are.
bool StoredAsIs(const QString& dictionaryLine);

} // namespace census
