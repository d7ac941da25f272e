/*
 * Builds small dBASE files as bytes in memory, so that tests can change single bytes before or
 * after storing them. The image is a 32-byte header, 32 bytes for each field, a terminator, the
 * records and an end mark; record i therefore starts at 33 + 32 * fields + i * record length.
 * Values go in as given, so accented text must be encoded first.
 */
#include "dbf_fixture.h"

#include <win/text.h>

#include <QFile>

#include <stdexcept>

namespace bde_test {

QByteArray dbfBytes(const std::vector<Field>& fields, const std::vector<Row>& rows,
                    unsigned char languageDriver)
{
    // Starts at 1 for the deleted flag before the fields. The municipal table has records of 1 + 7
    // + 40 + 14 = 62 bytes.
    int recordLength = 1;
    for (const Field& f : fields) recordLength += f.width;
    int headerLength = 32 + 32 * int(fields.size()) + 1;
    QByteArray out(32, '\0');
    out[0] = 0x03;
    out[1] = 126;
    out[2] = 1;
    out[3] = 1;
    // Low byte first: 3000 is stored as B8 0B 00 00.
    auto put32 = [&](int at, quint32 v) {
        for (int b = 0; b < 4; ++b) out[at + b] = char((v >> (8 * b)) & 0xFF);
    };
    put32(4, quint32(rows.size()));
    out[8] = char(headerLength & 0xFF);
    out[9] = char(headerLength >> 8);
    out[10] = char(recordLength & 0xFF);
    out[11] = char(recordLength >> 8);
    out[29] = char(languageDriver);
    for (const Field& f : fields) {
        QByteArray d(32, '\0');
        QByteArray name(f.name);
        d.replace(0, name.size(), name);
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        out += d;
    }
    out += '\r';
    for (const Row& r : rows) {
        if (r.size() != fields.size()) throw std::logic_error("row and fields differ");
        QByteArray rec(" ");
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Cutting first keeps the padding from going negative. "-1,5" in a width of 14 gets
            // ten blanks before it; a text gets them after it.
            QByteArray v = r[i].left(fields[i].width);
            QByteArray pad(fields[i].width - v.size(), ' ');
            bool right = fields[i].type == 'N' || fields[i].type == 'F';
            rec += right ? pad + v : v + pad;
        }
        out += rec;
    }
    out += '\x1A';
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture");
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads like an empty one.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QByteArray cp1252(const char* utf8) { return win::toCp1252(QString::fromUtf8(utf8)); }

void writeMunicipalTable(const QString& path, const std::vector<Row>& rows)
{
    writeFile(path, dbfBytes({{"ID_", 'C', 7}, {"NAME1_", 'C', 40}, {"v01", 'N', 14}}, rows));
}

} // namespace bde_test
