/*
 * Turns an outside text, dBase or XLS file into one in-memory table of keys and value rows.
 * ReadOutsideTable picks the reader from the end of the file name. Failures the readers detect
 * come back as text in `refusal`, so a caller must test that before it uses `table`, which may
 * already hold rows. The text reader records line numbers but no headers; the other two record
 * headers but no line numbers.
 */
#include "catalogue/OutsideTableReaders.h"

#include <bde/table.h>
#include <f1book/files.h>
#include <win/text.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace census {

namespace {

// A line's bytes as text: UTF-8 when valid, else Windows-1252.
QString decodeLine(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the line an error instead of keeping it for
    // a next call. The Windows-1252 bytes 53 E3 6F ("São") fail as UTF-8, since 6F cannot follow
    // E3, and take the fallback.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding runs on this conversion to QString, so hasError() means something only after it.
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return win::fromCp1252(bytes);
}

QString unreadable(const QString& path)
{
    return QStringLiteral("Arquivo externo %1 não pode ser lido").arg(QFileInfo(path).fileName());
}

} // namespace

OutsideRead ReadOutsideText(const QString& path)
{
    OutsideRead out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.refusal = unreadable(path);
        return out;
    }
    // Only the first characters of a line count: a line is read in chunks
    // and what lies past the limit is skipped, so a long line costs no memory.
    constexpr qint64 kChunk = 4 * kCsvLineLimit;
    int lineNumber = 0;
    while (!file.atEnd()) {
        // UTF-8 needs at most four bytes for a character, so a full chunk holds at least
        // kCsvLineLimit characters.
        QByteArray bytes = file.readLine(kChunk);
        ++lineNumber;
        // The rest of a longer line is read away up to its line feed; otherwise it would come back
        // as a new line and shift lineNumber.
        if (!bytes.endsWith('\n'))
            while (!file.atEnd()) {
                char c = 0;
                if (!file.getChar(&c) || c == '\n') break;
            }
        QString text = decodeLine(bytes);
        if (lineNumber == 1 && text.startsWith(QChar(0xFEFF))) text.remove(0, 1); // a byte-order mark
        const CsvLine line = ClassifyCsvLine(text);
        // Skipped lines have been counted already, so the numbers kept in `lines` and shown in the
        // refusal are those of the file.
        if (!line.accepted) continue;
        if (line.separatorMissing) {
            out.refusal = QStringLiteral("Linha %1 do arquivo externo sem separador \";\" - favor verificar")
                              .arg(lineNumber);
            return out;
        }
        out.table.keys << line.key;
        out.table.rows.push_back(line.values);
        out.table.lines.push_back(lineNumber);
    }
    if (file.error() != QFileDevice::NoError) out.refusal = unreadable(path);
    return out;
}

OutsideRead ReadOutsideDbf(const QString& path)
{
    OutsideRead out;
    const QFileInfo info(path);
    try {
        bde::TTable t;
        t.setDatabaseName(info.absolutePath());
        t.setTableName(info.fileName());
        t.Open();
        const int fields = t.FieldCount();
        // Field 0 is the key and has no header. With 4 fields there are 3 headers and 3 values in
        // every row; an empty field keeps its place.
        for (int f = 1; f < fields; ++f) out.table.headers << t.Fields[f].FieldName();
        for (t.First(); !t.Eof(); t.Next()) {
            out.table.keys << t.Fields[0].AsString().trimmed();
            QStringList values;
            values.reserve(fields - 1);
            for (int f = 1; f < fields; ++f) values << t.Fields[f].AsString().trimmed();
            out.table.rows.push_back(std::move(values));
        }
        t.Close();
    } catch (const bde::EDatabaseError& e) {
        // Starting afresh drops the rows read before the error, so a refused dBase file gives an
        // empty table.
        out = OutsideRead();
        out.refusal = unreadable(path) + QStringLiteral(": ") + e.message();
    }
    return out;
}

OutsideRead ReadOutsideWorkbook(const QString& path)
{
    OutsideRead out;
    f1book::LoadedSheet sheet;
    try {
        sheet = f1book::readXls(path);
    } catch (const f1book::EF1BookError& e) {
        out.refusal = unreadable(path) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        return out;
    }
    out.table = OutsideTableOfSheet(sheet);
    return out;
}

OutsideTable OutsideTableOfSheet(const f1book::LoadedSheet& sheet)
{
    OutsideTable table;
    // The cells by place; the grid is no larger than the cells the file holds.
    QHash<quint64, QString> cells;
    cells.reserve(qsizetype(sheet.cells.size()));
    for (const f1book::LoadedCell& c : sheet.cells) {
        QString text;
        switch (c.value.type) {
        // This `continue` acts on the loop over the cells, so an empty cell is never stored.
        case f1book::Value::Type::Empty: continue;
        case f1book::Value::Type::Number: text = NumberText(c.value.number); break;
        case f1book::Value::Type::Text: text = c.value.text.trimmed(); break;
        case f1book::Value::Type::Bool:
            text = c.value.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            break;
        case f1book::Value::Type::Error: text = f1book::errorText(c.value.error); break;
        }
        // Blank texts are left out, so a blank cell and an absent one look the same to the scans
        // below. The row fills the upper 32 bits of the key and the column the lower: row 2,
        // column 3 gives 8589934595.
        if (!text.isEmpty() && c.row >= 1 && c.col >= 1)
            cells.insert(quint64(c.row) << 32 | quint32(c.col), text);
    }
    const auto cell = [&cells](int row, int col) { return cells.value(quint64(row) << 32 | quint32(col)); };
    // Headers: row 1 from column 2; rows from 2 up to the first empty code;
    // a row's cells up to its first empty cell.
    for (int col = 2; !cell(1, col).isEmpty(); ++col) table.headers << cell(1, col);
    // A row holding A, 5, blank, 7 gives the key A and the single value 5, so rows may differ in
    // length.
    for (int row = 2; !cell(row, 1).isEmpty(); ++row) {
        table.keys << cell(row, 1);
        QStringList values;
        for (int col = 2; !cell(row, col).isEmpty(); ++col) values << cell(row, col);
        table.rows.push_back(std::move(values));
    }
    return table;
}

// The last three characters decide, in either case and without a check for the dot; every other
// name is read as text.
OutsideRead ReadOutsideTable(const QString& path)
{
    const QString extension = QFileInfo(path).fileName().right(3).toUpper();
    if (extension == QLatin1String("XLS")) return ReadOutsideWorkbook(path);
    if (extension == QLatin1String("DBF")) return ReadOutsideDbf(path);
    return ReadOutsideText(path);
}

} // namespace census
