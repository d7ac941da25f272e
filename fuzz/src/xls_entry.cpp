// The workbook reader process's reply, decoded and placed into a sheet the
// way the spreadsheet control places a workbook it read.
#include "fuzz/entries.h"

#include "scratch.h"
#include "xls_parse.h"

#include <f1book/sheet.h>

#include <algorithm>

namespace vfuzz {

namespace {

// Places decoded cells into a sheet: size, formulas (their stored results
// when a formula does not parse), values, number formats, column widths.
void placeCells(const f1book::LoadedSheet& loaded, f1book::Sheet& sheet)
{
    int rows = 1, cols = 1;
    for (const auto& c : loaded.cells) {
        rows = std::max(rows, c.row);
        cols = std::max(cols, c.col);
    }
    if (rows > sheet.maxRow()) sheet.setMaxRow(rows);
    if (cols > sheet.maxCol()) sheet.setMaxCol(cols);
    for (const auto& c : loaded.cells) {
        if (!c.formula.isEmpty()) {
            try {
                sheet.setFormula(c.row, c.col, c.formula);
                continue;
            } catch (const f1book::EF1BookError&) {
                // keep the stored result
            }
        }
        sheet.setValue(c.row, c.col, c.value);
    }
    for (const auto& c : loaded.cells)
        if (!c.format.isEmpty()) sheet.setNumberFormat(c.row, c.col, c.format);
    for (const auto& [col, width] : loaded.colWidths)
        if (col <= sheet.maxCol()) sheet.setColWidth(col, width);
}

} // namespace

Outcome decodeXlsReply(std::string_view bytes)
{
    try {
        const f1book::LoadedSheet loaded = f1book::deserializeLoaded(
            QByteArray(bytes.data(), qsizetype(bytes.size())), QStringLiteral("reply"));
        f1book::Sheet sheet;
        placeCells(loaded, sheet);
        return Outcome::ok();
    } catch (const f1book::EF1BookError& e) {
        return Outcome::refused(e.what());
    }
}

Outcome readXlsWorkbook(std::string_view bytes)
{
    const std::string path = scratchFolder("xls") + "/book.xls";
    if (!writeFile(path, bytes)) return Outcome::refused("cannot write the scratch workbook");
    try {
        f1book::Sheet sheet;
        placeCells(f1book::readXls(QString::fromStdString(path)), sheet);
        return Outcome::ok();
    } catch (const f1book::EF1BookError& e) {
        return Outcome::refused(e.what());
    }
}

} // namespace vfuzz
