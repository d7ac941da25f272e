/*
 * Reads the text lists and database tables behind the municipality comparison and writes the
 * result into a spreadsheet. A caller gathers units and variables, reads one column per variable
 * with a cell for each unit, then hands the same units and the columns to the sheet writer. The
 * readers return either their data or a message text, so the caller must check which one it holds.
 * Cells carry no unit code: only their position ties them to a unit, so the unit list must not
 * change between reading and writing.
 */
#include "output/ComparisonBuild.h"

#include "common/SharedState.h"
#include "common/VariableCatalogue.h"

#include <bde/table.h>
#include <win/path.h>

namespace census {

namespace {

const QString kVariableList = QStringLiteral("destino.txt");
const QString kMunicipalityTable = QStringLiteral("dtb97.dbf");
// Leading characters of a unit's code used as the table key: "1234567" is looked up as "123456",
// and a shorter code is used whole.
constexpr int kCodeKeyWidth = 6;

QString missingFile(const QString& path) { return QStringLiteral("Arquivo não encontrado: ") + path; }
QString badName(const QString& name) { return QStringLiteral("Nome de arquivo inválido: \"%1\"").arg(name); }

std::variant<QList<QByteArray>, QString> readLines(const QString& folder, const QString& name)
{
    const QString path = InFolder(folder, name);
    std::optional<QList<QByteArray>> lines = ReadTextLines(path);
    if (!lines) return missingFile(path);
    return *std::move(lines);
}

// An Empty cell writes nothing, so whatever the sheet already holds there stays; the full sheet
// build clears the sheet beforehand.
void writeCell(f1book::Book& sheet, const PlacedCell& c)
{
    switch (c.value.kind) {
    case ComparisonCell::Empty: break;
    case ComparisonCell::Text: sheet.SetTextRC(c.row, c.col, c.value.text); break;
    case ComparisonCell::Number:
        sheet.SetNumberRC(c.row, c.col, c.value.number);
        // Without a format of its own, the number keeps the cell's current one.
        if (!c.value.format.isEmpty()) sheet.sheet().setNumberFormat(c.row, c.col, c.value.format);
        break;
    }
}

} // namespace

std::variant<QList<QByteArray>, QString> ReadVariableList(const QString& homeDir)
{
    return readLines(homeDir, kVariableList);
}

// Units come back in the order of the index "codNOME". An error part-way drops the units gathered
// so far and returns only its text.
std::variant<QList<ComparisonUnit>, QString> ReadMunicipalityList(const QString& appDir)
{
    QList<ComparisonUnit> units;
    bde::TTable table;
    table.setDatabaseName(appDir);
    table.setTableName(kMunicipalityTable);
    try {
        table.setIndexName(QStringLiteral("codNOME"));
        table.Open();
        const int fields = table.FieldCount();
        for (table.First(); !table.Eof(); table.Next()) {
            const QString code = table.Fields[0].AsString().trimmed();
            if (IsStateRecordCode(code)) continue;
            // A table with fewer than three fields still loads: the missing name parts become
            // empty, but the hyphen between them is kept.
            const QString first = fields > 1 ? table.Fields[1].AsString().trimmed() : QString();
            const QString second = fields > 2 ? table.Fields[2].AsString().trimmed() : QString();
            units.push_back({first + QStringLiteral("-") + second, code});
        }
        table.Close();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return units;
}

std::variant<QStringList, QString> ReadVariableNote(const QString& homeDir, const QString& noteFile)
{
    // The name is checked before a path is built from it, so one that is not a plain file name
    // never reaches the disk.
    if (!IsPlainFileName(noteFile)) return badName(noteFile);
    auto lines = readLines(homeDir, noteFile);
    if (auto* message = std::get_if<QString>(&lines)) return *message;
    return VariableNoteLines(std::get<QList<QByteArray>>(lines));
}

std::variant<ComparisonColumn, QString> ReadComparisonColumn(const QString& homeDir,
                                                             const QList<ComparisonUnit>& units,
                                                             const ComparisonVariable& variable,
                                                             const std::function<void()>& step)
{
    const std::optional<ComparisonTableNames> names = ComparisonNamesOf(variable.noteFile);
    if (!names) return badName(variable.noteFile);
    ComparisonColumn column;
    column.description = variable.description;
    // No file gives a variable's unit of measure: its legend line stays blank.
    column.unit = QStringLiteral(" ");
    auto sources = readLines(homeDir, names->sourceNotes);
    if (auto* message = std::get_if<QString>(&sources)) return *message;
    column.source = ComparisonSourceText(std::get<QList<QByteArray>>(sources));

    const QString tablePath = InFolder(homeDir, names->table);
    // Checked before opening, so that a missing table is reported with its path and not with the
    // engine's error.
    if (!win::FileExists(tablePath)) return missingFile(tablePath);
    bde::TTable table;
    table.setDatabaseName(homeDir);
    table.setTableName(names->table);
    try {
        // FindKey searches the current index, so the code index has to be chosen before the
        // lookups below.
        table.setIndexName(QStringLiteral("cod"));
        table.Open();
        bool numberOk = false;
        const int field = variable.fieldNumber.trimmed().toInt(&numberOk);
        // Field numbers count from 0: a table with 5 fields accepts 0 to 4. Empty or non-numeric
        // text fails the conversion and ends here too.
        if (!numberOk || field < 0 || field >= table.FieldCount())
            return QStringLiteral("Campo \"%1\" da variável não existe em %2")
                .arg(variable.fieldNumber.trimmed(), tablePath);
        column.cells.reserve(size_t(units.size()));
        for (const ComparisonUnit& u : units) {
            if (table.FindKey(u.code.left(kCodeKeyWidth))) {
                const bde::TField& f = table.Fields[field];
                column.cells.push_back(
                    ComparisonValueCell(f.AsFloat(), f.AsString(), variable.dataFlag, column.unit));
            } else {
                // A unit absent from the table still gets a blank cell; skipping it would shift
                // every later value onto the wrong unit.
                column.cells.emplace_back();
            }
            // Called once per unit, found or not, so a full run over 3 variables and 10 units
            // makes 30 calls. A column that fails before this loop makes none.
            if (step) step();
        }
        table.Close();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return column;
}

std::variant<std::vector<ComparisonColumn>, QString>
ReadComparisonColumns(const QString& homeDir, const QList<ComparisonUnit>& units,
                      const QList<ComparisonVariable>& variables, const std::function<void()>& step)
{
    std::vector<ComparisonColumn> columns;
    columns.reserve(size_t(variables.size()));
    for (const ComparisonVariable& v : variables) {
        auto column = ReadComparisonColumn(homeDir, units, v, step);
        // The first failing variable ends the whole read, and the columns already finished are
        // discarded.
        if (auto* message = std::get_if<QString>(&column)) return *message;
        columns.push_back(std::get<ComparisonColumn>(std::move(column)));
    }
    return columns;
}

void WritePlacedCells(f1book::Book& sheet, const std::vector<PlacedCell>& cells)
{
    for (const PlacedCell& c : cells) writeCell(sheet, c);
}

void WriteComparisonSheet(f1book::Book& sheet, const QList<ComparisonUnit>& units,
                          const std::vector<ComparisonColumn>& columns)
{
    // Lives until the function returns, so every change below falls within the one burst.
    const f1book::Book::ChangeBurst burst(sheet);
    sheet.ClearAll();
    const int lastRow = ComparisonNoteRow(int(units.size()), int(columns.size())) + 3;
    // One column past the last variable: 3 variables fill the first variable column and the two
    // after it, and this is the next one.
    const int lastCol = kComparisonFirstVariableCol + int(columns.size());
    // The limits are only raised, never lowered, so a sheet that is already larger keeps its size.
    if (sheet.MaxRow() < lastRow) sheet.SetMaxRow(lastRow);
    if (sheet.MaxCol() < lastCol) sheet.SetMaxCol(lastCol);
    sheet.SetFixedRows(kComparisonFixedRows);
    sheet.SetFixedCols(kComparisonFixedCols);
    WritePlacedCells(sheet, ComparisonSheetCells(units, columns));
    sheet.SetColWidth(1, kComparisonNameWidth);
    sheet.SetColWidth(2, kComparisonCodeWidth);
    for (int k = 0; k < int(columns.size()); ++k)
        sheet.SetColWidth(kComparisonFirstVariableCol + k, kComparisonVariableWidth);
    sheet.SetViewScale(kComparisonViewScale);
    sheet.PrintHeader = kComparisonPrintHeader;
    sheet.SetActiveCell(kComparisonFirstUnitRow, 1);
}

} // namespace census
