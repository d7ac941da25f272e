// The readers of outside tables: a dBASE table (.dbf), an Excel 97-2003 or
// older workbook (.xls, read in a child process) and a ";"-separated text
// file (any other extension). Each gives the table's codes, values and
// proposed names, or the message that refuses the file; nothing is written.
#pragma once
#include "common/OutsideImportRules.h"

#include <f1book/files.h>

#include <QString>

namespace census {

struct OutsideRead {
    QString refusal; // empty when `table` holds the file
    OutsideTable table;
};

// Reads `path` by its extension: "XLS", "DBF" (any case), else text.
OutsideRead ReadOutsideTable(const QString& path);

OutsideRead ReadOutsideText(const QString& path);
OutsideRead ReadOutsideDbf(const QString& path);
OutsideRead ReadOutsideWorkbook(const QString& path);
// The table of a workbook's sheet as the reader process gave it: headers in
// row 1 from column 2, rows from row 2 up to the first empty code, a row's
// values up to its first empty cell.
OutsideTable OutsideTableOfSheet(const f1book::LoadedSheet& sheet);

} // namespace census
