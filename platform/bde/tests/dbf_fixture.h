// Small dBASE files for the tests, written byte by byte without the layer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <ostream>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace bde_test {

struct Field {
    const char* name;
    char type;
    int width;
    int decimals = 0;
};

// Rows hold the stored texts, already in the file's code page; numbers are
// right-aligned and text left-aligned to the field width by the writer.
using Row = std::vector<QByteArray>;

// dBASE III bytes: header, descriptors, records, end-of-file mark.
QByteArray dbfBytes(const std::vector<Field>& fields, const std::vector<Row>& rows,
                    unsigned char languageDriver = 0x57);

void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Windows-1252 bytes of a UTF-8 literal.
QByteArray cp1252(const char* utf8);

// The municipal table of the census layout: ID_, NAME1_, v01 (N 14).
// Values are stored texts; the sentinel codes 99999999999999..85 are kept.
void writeMunicipalTable(const QString& path, const std::vector<Row>& rows);

} // namespace bde_test
