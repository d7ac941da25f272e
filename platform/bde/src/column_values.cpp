/*
 * Presents a dBASE table to the query engine as named columns and typed cells. Column positions
 * equal field positions, so an index found by columnIndex in the list from columnNames can go
 * straight to columnValue. Numbers come from the table's parsed column, while logicals, dates and
 * text are read from the record's bytes and turned into integers or UTF-8 text.
 */
#include "column_values.h"

#include "bde/table.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace bde::detail {

std::vector<QString> columnNames(const TableData& data)
{
    std::vector<QString> names;
    QStringList seen;
    for (std::size_t i = 0; i < data.fields.size(); ++i) {
        QString name = data.fields[i].name;
        if (!IsValidIdentifier(name) || seen.contains(name, Qt::CaseInsensitive))
            name = QStringLiteral("_field%1").arg(i + 1);
        seen << name;
        names.push_back(name);
    }
    return names;
}

int columnIndex(const std::vector<QString>& names, const std::string& name)
{
    const QString wanted = QString::fromLatin1(name);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].compare(wanted, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

bool plainTextField(const TableData& t, int col)
{
    if (col < 0 || col >= int(t.fields.size())) return false;
    const FieldInfo& f = t.fields[std::size_t(col)];
    return !f.numeric() && f.type != kDbfLogical && f.type != kDbfDate;
}

ColumnValue columnValue(TableData& t, const double*& numbers, int row, int col, std::string& buffer)
{
    using Kind = ColumnValue::Kind;
    ColumnValue v;
    if (col < 0 || col >= int(t.fields.size())) return v;
    const FieldInfo& f = t.fields[std::size_t(col)];
    if (f.numeric()) {
        // The caller must keep one pointer per column: once set, it is used whatever col says.
        if (!numbers) numbers = t.numbers(col).data();
        const double x = numbers[row];
        if (!std::isnan(x)) {
            v.kind = Kind::Real;
            v.real = x;
        }
        return v;
    }
    const char* rec = t.checkedRecord(row);
    auto textOf = [&](const std::string& s) {
        v.kind = Kind::Text;
        v.text = s.data();
        v.length = int(s.size());
    };
    if (f.type == kDbfLogical || f.type == kDbfDate) {
        if (fieldIsNull(t, rec, col)) return v;
        if (f.type == kDbfLogical) {
            v.kind = Kind::Integer;
            v.integer = fieldText(t, rec, col) == QLatin1String("True");
            return v;
        }
        QByteArrayView raw = trimRight(t.raw(rec, col));
        buffer.assign(raw.data(), size_t(raw.size()));
        // Turns 20240131 into 2024-01-31; a value of another length is passed on as stored.
        if (buffer.size() == 8)
            buffer = buffer.substr(0, 4) + "-" + buffer.substr(4, 2) + "-" + buffer.substr(6, 2);
        textOf(buffer);
        return v;
    }
    QByteArrayView raw = trimRight(t.raw(rec, col));
    if (raw.isEmpty()) return v;
    const bool ascii = std::all_of(
        raw.begin(), raw.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80 && ch != '\0'; });
    // ASCII bytes are the same in Windows-1252 and UTF-8, so the record's own bytes serve without
    // a copy.
    if (ascii && t.codec.kind() != Codec::Kind::Other) {
        // The records do not change while a statement runs.
        v.kind = Kind::Text;
        v.text = raw.data();
        v.length = int(raw.size());
        v.stable = true;
        return v;
    }
    buffer.clear();
    t.codec.appendUtf8(raw, buffer);
    // The text lies in the caller's buffer, so the next call that fills the buffer overwrites it.
    textOf(buffer);
    return v;
}

} // namespace bde::detail
