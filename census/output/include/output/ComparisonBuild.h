// The comparison table's files: the list of all variables and the
// municipality table read, each chosen variable's column read from its
// files in the home folder, and the table written into a sheet.
#pragma once
#include "common/ComparisonRules.h"

#include <f1book/book.h>

#include <functional>
#include <variant>

namespace census {

// The lines of HomeDir\destino.txt; the message when it cannot be read.
std::variant<QList<QByteArray>, QString> ReadVariableList(const QString& homeDir);
// The municipalities of AppDir\dtb97.dbf in its "codNOME" order: field 1
// "-" field 2 and the code, state records left out; the message when it
// cannot be read.
std::variant<QList<ComparisonUnit>, QString> ReadMunicipalityList(const QString& appDir);
// The note lines of a variable's note file; the message when the name is
// not a plain file name or the file cannot be read.
std::variant<QStringList, QString> ReadVariableNote(const QString& homeDir, const QString& noteFile);

// A chosen variable's column for `units`: its source text and one cell per
// municipality (empty for a municipality its table does not hold); the
// message when a name is not plain, a file is missing or the field is not
// in the table. `step` is told after each municipality.
std::variant<ComparisonColumn, QString> ReadComparisonColumn(const QString& homeDir,
                                                             const QList<ComparisonUnit>& units,
                                                             const ComparisonVariable& variable,
                                                             const std::function<void()>& step = {});
// Every column, in order; the first message stops the reading.
std::variant<std::vector<ComparisonColumn>, QString>
ReadComparisonColumns(const QString& homeDir, const QList<ComparisonUnit>& units,
                      const QList<ComparisonVariable>& variables, const std::function<void()>& step = {});

// The sheet emptied and the table written with its frozen headings, column
// widths, view scale and print header.
void WriteComparisonSheet(f1book::Book& sheet, const QList<ComparisonUnit>& units,
                          const std::vector<ComparisonColumn>& columns);
// Writes placed cells into a sheet.
void WritePlacedCells(f1book::Book& sheet, const std::vector<PlacedCell>& cells);

} // namespace census
