// The comparison of municipalities and variables as values: a line of the
// list of all variables (destino.txt), the municipality list's records, the
// table names a variable's note file gives, its notes and source text, the
// cell a stored value becomes, and the comparison sheet's layout.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace census {

// One line of destino.txt, as the record grid holds it.
struct ComparisonVariable {
    QString description; // columns 1-199
    QString noteFile;    // columns 200-234, trailing blanks dropped
    QString fieldNumber; // columns 241-243: the variable's field, counted from 0
    QString dataFlag;    // column 240: "1" values stored as they are
    bool operator==(const ComparisonVariable&) const = default;
};
ComparisonVariable ParseVariableListLine(const QByteArray& line);

// Whether a municipality table's code is a state's record ("0000" in
// characters 3-6), which the municipality list leaves out.
bool IsStateRecordCode(const QString& code);

// The files of a variable, all in HomeDir: the note file as named, the
// data table "<base>.dbf" and the source notes "<base>.fonte.txt", base
// being the note file's name up to its first ".".
struct ComparisonTableNames {
    QString noteFile, table, sourceNotes;
};
// None for a name that is not a plain file name or has no base.
std::optional<ComparisonTableNames> ComparisonNamesOf(const QString& noteFile);

// The variable's note: the text from character 2 (up to 250 characters)
// of every line beginning with "Y".
QStringList VariableNoteLines(const QList<QByteArray>& lines);
// The source text: from character 2 (up to 150 characters) of the last
// line beginning with "2"; empty when there is none.
QString ComparisonSourceText(const QList<QByteArray>& lines);

// A cell of the comparison sheet: empty, a number in a format, or a text.
struct ComparisonCell {
    enum Kind { Empty, Number, Text } kind = Empty;
    double number = 0;
    QString text;
    QString format;
    bool operator==(const ComparisonCell&) const = default;
};
inline const QString kWholeValueFormat = QStringLiteral("## ### ### ##0");
inline const QString kHundredthsFormat = QStringLiteral("0,00");
inline const QString kDegreesUnit = QStringLiteral("Graus e decimais de graus");
// The cell of a stored field value: the sentinels -99997 ("Sigilo
// estatístico"), -99998 and -99999 ("Dado não disponível") as texts; with
// data flag "1" the value as it is (the field's text for the degrees unit),
// with any other flag the value divided by 100.
ComparisonCell ComparisonValueCell(double stored, const QString& fieldText, const QString& dataFlag,
                                   const QString& unit);

// A chosen municipality (display text and code) and a chosen variable's
// column: its legend texts and one cell per municipality.
struct ComparisonUnit {
    QString name, code;
};
struct ComparisonColumn {
    QString description, unit, source;
    std::vector<ComparisonCell> cells;
};

// The comparison sheet's fixed layout (rows and columns count from 1).
constexpr int kComparisonFixedRows = 3;
constexpr int kComparisonFixedCols = 2;
constexpr int kComparisonFirstUnitRow = 4;
constexpr int kComparisonFirstVariableCol = 3;
constexpr int kComparisonNameWidth = 6000;
constexpr int kComparisonCodeWidth = 2000;
constexpr int kComparisonVariableWidth = 3500;
constexpr int kComparisonViewScale = 70;
inline const QString kComparisonPrintHeader = QStringLiteral("Tabela de Comparação de Municípios");

struct PlacedCell {
    int row = 0, col = 0;
    ComparisonCell value;
};
// The texts of rows 1-3 in columns 1 and 2 (the sheet window writes them
// again on each activation).
std::vector<PlacedCell> ComparisonHeadingCells();
// The whole table of `units` against `columns`: the headings, the
// municipality rows, the values, the legend and the note.
std::vector<PlacedCell> ComparisonSheetCells(const QList<ComparisonUnit>& units,
                                             const std::vector<ComparisonColumn>& columns);
// The row of "Legenda das variáveis :" and the first note row.
inline int ComparisonLegendRow(int units) { return units + 7; }
inline int ComparisonNoteRow(int units, int variables) { return units + 10 + 3 * variables; }

} // namespace census
