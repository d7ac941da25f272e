// Sheet files: Excel 97-2003 workbooks (BIFF8 in a compound file) written by
// us and read through FreeXL, and tab-delimited text.
#pragma once

#include "f1book/sheet.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace f1book {

// File types that Read reports and Write takes.
enum FileType : int {
    FileExcel97 = 1,  // Excel 97-2003 workbook (BIFF8), the type the program writes
    FileExcel5 = 2,   // Excel 5/95 workbook (BIFF5), read only
    FileExcelOld = 3, // Excel 2.1 to 4 sheets (BIFF2-4), read only
    FileTabbedText = 4,
};

// The bytes of an Excel 97-2003 workbook holding the sheet: values,
// formulas with their current results, number formats and column widths.
// Throws EF1BookError when the sheet does not fit the format.
QByteArray xlsBytes(const Sheet& sheet);
// Writes xlsBytes to `path` (local path) through a temporary file, so a
// failed write leaves an existing file as it was.
void writeXls(const Sheet& sheet, const QString& path);

// A cell read from a file.
struct LoadedCell {
    int row, col;
    Value value;
    QString formula; // for a formula cell whose formula the sheet knows
    QString format;  // number format picture, when the sheet can show it
};

struct LoadedSheet {
    int fileType = 0;
    std::vector<LoadedCell> cells;
    std::vector<std::pair<int, int>> colWidths; // column, width
};

// Reads the first sheet of a workbook (BIFF2 to BIFF8): the cells' values,
// formula cells with their stored results and, when made of what the sheet
// knows, their formulas. The file is parsed in a child
// process, so a damaged file costs an error, never the program. Throws
// EF1BookError for a missing, damaged, protected or foreign file.
LoadedSheet readXls(const QString& path);
// The reader program readXls starts: empty (the default) for f1book-xlsread
// beside the program or in the build; a path that is not a program makes
// readXls parse in a forked child instead.
void setXlsReaderPath(const QString& path);

// Tab-delimited text: one row per line; ';' or ',' is taken as the
// delimiter when the first line holds no tab. UTF-8, or Windows-1252 when the bytes
// are not valid UTF-8. Numbers in the comma form become numbers.
LoadedSheet readText(const QString& path);
QByteArray textBytes(const Sheet& sheet); // tab-delimited, Windows-1252, CRLF

// Writes bytes atomically; throws EF1BookError on failure.
void saveBytes(const QString& path, const QByteArray& bytes);

} // namespace f1book
