// The selection table: the rows of the painted item table that a selection
// names, with their values and the Total, as the selection sheet shows
// them. Three builders read the item table: by the selected codes (Paint
// and Table), by a code key (Key) and by the members of chosen groups.
#pragma once
#include <QString>
#include <QStringList>

#include <vector>

namespace census {

// One data row of the item table as the sheet holds it: the code, the name,
// the value cell's shown text and its number (0 for a text).
struct ItemRow {
    QString code;
    QString name;
    QString text;
    double number = 0.0;
};

// The value of a selection-table row: a number, or a text (a special value,
// a category or a label).
struct SelectionValue {
    bool isText = false;
    QString text;
    double number = 0.0;
    bool operator==(const SelectionValue&) const = default;
};

struct SelectionRow {
    QString code;
    QString name;
    SelectionValue value;
};

// Which builder runs: each has its own value rule and order of rows.
enum class SelectionBuilder { Paint, Table, Key, Group };

// What the value rules read of the painted map.
struct SelectionValueRules {
    SelectionBuilder builder = SelectionBuilder::Table;
    int variableDecimals = 1; // VariableDecimals: 1 whole numbers, 0 decimals
    bool categorized = false; // VariableTypeFlag "c"
    QStringList specialLines; // codigos.txt: label in characters 17 to 186
};

struct SelectionTable {
    std::vector<SelectionRow> rows;
    double sum = 0.0;
    bool hasTotal = false; // the Total row is written (whole numbers, not categorized, not Group)
    int missingCodes = 0;  // selected codes the item table lacks (Paint, Table)
};

// The five texts that Paint keeps out of the sum of whole-number variables.
const QStringList& SpecialValueTexts();
// Letters a to z in capitals; every other character as it is.
QString AsciiUpper(const QString& text);

// The value of one item row under the rules.
SelectionValue SelectionValueOf(const ItemRow& item, const SelectionValueRules& rules);

// Paint and Table: one row per selected code that the item table holds (the
// first row with exactly that code), in the order of `sortedCodes`; a code
// the table lacks is skipped and counted. A code named twice gives one row.
// A six-digit municipal code the table lacks names the seven-digit code it
// begins (the seventh digit is a check digit).
SelectionTable SelectionByCodes(const std::vector<ItemRow>& items, const QStringList& sortedCodes,
                                const SelectionValueRules& rules);
// Key: the item rows, in their order, whose code's first `keyLength`
// characters are the whole key.
SelectionTable SelectionByKey(const std::vector<ItemRow>& items, const QString& key, int keyLength,
                              const SelectionValueRules& rules);
// Group: the item rows, in their order, whose code is one of the member
// codes. Nothing is summed; there is no Total.
SelectionTable SelectionByMembers(const std::vector<ItemRow>& items, const QStringList& memberCodes,
                                  const SelectionValueRules& rules);

// Codes sorted as the sheet's sort of column 1 orders them (by text).
QStringList SortedCodes(QStringList codes);

// Where the selection sheet's parts go for r data rows: data from row 9,
// the Total at r + 10, the source lines from r + 12.
constexpr int kSelectionFirstRow = 9;
inline int SelectionTotalRow(int rows) { return rows + 10; }
inline int SelectionSourceRow(int rows) { return rows + 12; }

// The codes of a selection file's column 1, from row 1 down to the first
// empty cell (`cell(row)` gives the text of a row).
template <class CellText> QStringList SelectionFileCodes(int lastRow, CellText cell)
{
    QStringList codes;
    for (int r = 1; r <= lastRow; ++r) {
        QString c = cell(r);
        if (c.isEmpty()) break;
        codes << c;
    }
    return codes;
}

} // namespace census
