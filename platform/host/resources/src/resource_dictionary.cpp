/*
 * Encodes, decodes and stores the entries that map a reference and model URL to a path. Loading
 * splits a text into lines and hands them to insertEntryFromString, which decodes a line and then
 * inserts the result. Both directions of the format work on UTF-8 bytes, and the ordered map
 * settles which identifiers are duplicates.
 */
#include "nuvra/resource_dictionary.h"

#include <QStringDecoder>
#include <QStringList>

namespace nuvra {

namespace {

const QString kEntryPrefix = QStringLiteral("res:");
const QChar kFieldSeparator = QLatin1Char('|');
const QChar kCommentStart = QLatin1Char('#');
constexpr int kEntryFields = 3;

// The byte must be unsigned: as a signed char, bytes from 0x80 up would be negative and pass the
// first test.
bool needsEscape(unsigned char byte) { return byte < 0x20 || byte == 0x7F || byte == '%' || byte == '|'; }

QString escapeField(const QString& field)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = field.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (needsEscape(byte)) {
            out += '%';
            // High half first: "|" is 0x7C, so hex[7] and hex[12] give "7C".
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    // Only ASCII bytes are ever replaced, so multi-byte characters come through whole.
    return QString::fromUtf8(out);
}

// Takes lower-case digits too, although escapeField writes upper case; -1 marks anything else.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// False on a broken escape or bytes that are not UTF-8.
bool unescapeField(const QString& field, QString& out)
{
    const QByteArray bytes = field.toUtf8();
    QByteArray raw;
    raw.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            raw += bytes[i];
            continue;
        }
        // Both digits must be there: in "c%4" the "%" is at 1 and the size is 3, so 1 + 2 >= 3
        // refuses it.
        if (i + 2 >= bytes.size()) return false;
        const int high = hexValue(bytes[i + 1]), low = hexValue(bytes[i + 2]);
        if (high < 0 || low < 0) return false;
        // Bytes are collected first and decoded together, because one character may span several
        // escapes, as in "%C3%A7".
        raw += char(high * 16 + low);
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error instead of a wait for more input. The
    // error flag means something only after the conversion above it has run.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = decoder(raw);
    return !decoder.hasError();
}

} // namespace

ResourceDictionary::~ResourceDictionary() = default;

int ResourceDictionary::loadFromString(const QString& text)
{
    int added = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.isEmpty() || line.startsWith(kCommentStart)) continue;
        // The bool counts as 0 or 1, so refused and repeated entries add nothing.
        added += insertEntryFromString(line);
    }
    return added;
}

bool ResourceDictionary::insertEntryFromString(const QString& entry)
{
    ResourceId id;
    QString path;
    return decodeDictionaryEntryString(entry, id, path) && insert(id, path);
}

bool ResourceDictionary::insert(const ResourceId& id, const QString& path)
{
    // emplace leaves an existing entry and its path untouched.
    return entries.emplace(id, path).second;
}

QString ResourceDictionary::createDictionaryEntryString(const ResourceId& id, const QString& path)
{
    return kEntryPrefix + escapeField(id.reference) + kFieldSeparator + escapeField(id.modelUrl) +
           kFieldSeparator + escapeField(path);
}

bool ResourceDictionary::decodeDictionaryEntryString(const QString& text, ResourceId& id, QString& path)
{
    if (!text.startsWith(kEntryPrefix)) return false;
    // Splitting comes before unescaping, so a "%7C" inside a field cannot act as a separator.
    // Empty parts are kept: "a||b" gives three fields.
    const QStringList fields = text.mid(kEntryPrefix.size()).split(kFieldSeparator);
    if (fields.size() != kEntryFields) return false;
    // Decoded into locals, so that a failure in a later field leaves the caller's outputs
    // unchanged.
    ResourceId decoded;
    QString decodedPath;
    if (!unescapeField(fields[0], decoded.reference) || !unescapeField(fields[1], decoded.modelUrl) ||
        !unescapeField(fields[2], decodedPath))
        return false;
    id = decoded;
    path = decodedPath;
    return true;
}

} // namespace nuvra
