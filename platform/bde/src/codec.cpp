/*
 * Turns the stored text of dBASE tables into Unicode and back, according to the code page a table
 * declares. fromCodePage reads the declaration once and settles on one of three kinds:
 * Windows-1252, UTF-8, or another page handled by iconv under a stored name. decode, encode and
 * appendUtf8 then only branch on that kind. A declaration that is empty or that iconv does not
 * know ends as Windows-1252, so choosing a codec does not fail.
 */
#include "codec.h"

#include <win/text.h>

#include <QStringDecoder>
#include <QStringEncoder>

#include <iconv.h>

#include <cerrno>
#include <utility>

namespace bde::detail {

namespace {

// Language driver ids of dBASE headers and their code pages.
const char* codePageOfLanguageDriver(int id)
{
    static const std::pair<int, const char*> table[] = {
        {0x01, "CP437"},  {0x02, "CP850"},  {0x03, "CP1252"}, {0x08, "CP865"},  {0x09, "CP437"},
        {0x0A, "CP850"},  {0x0B, "CP437"},  {0x0D, "CP437"},  {0x0E, "CP850"},  {0x0F, "CP437"},
        {0x10, "CP850"},  {0x11, "CP437"},  {0x12, "CP850"},  {0x14, "CP850"},  {0x15, "CP437"},
        {0x16, "CP850"},  {0x17, "CP865"},  {0x18, "CP437"},  {0x19, "CP437"},  {0x1A, "CP850"},
        {0x1B, "CP437"},  {0x1C, "CP863"},  {0x1D, "CP850"},  {0x1F, "CP852"},  {0x22, "CP852"},
        {0x23, "CP852"},  {0x24, "CP860"},  {0x25, "CP850"},  {0x26, "CP866"},  {0x37, "CP850"},
        {0x40, "CP852"},  {0x57, "CP1252"}, {0x58, "CP1252"}, {0x59, "CP1252"}, {0x64, "CP852"},
        {0x65, "CP866"},  {0x66, "CP865"},  {0x67, "CP861"},  {0x6A, "CP737"},  {0x6B, "CP857"},
        {0x86, "CP737"},  {0x87, "CP852"},  {0x88, "CP857"},  {0xC8, "CP1250"}, {0xC9, "CP1251"},
        {0xCA, "CP1254"}, {0xCB, "CP1253"}, {0xCC, "CP1257"},
    };
    // An id that is not listed gives null, which fromCodePage treats like Windows-1252.
    for (const auto& [key, name] : table)
        if (key == id) return name;
    return nullptr;
}

// Opens a conversion to UTF-8 only to see whether iconv accepts the name; the descriptor must be
// closed again or each check would leak one.
bool iconvKnows(const QByteArray& name)
{
    iconv_t cd = iconv_open("UTF-8", name.constData());
    if (cd == iconv_t(-1)) return false;
    iconv_close(cd);
    return true;
}

QByteArray convert(const QByteArray& to, const QByteArray& from, QByteArrayView bytes)
{
    iconv_t cd = iconv_open(to.constData(), from.constData());
    if (cd == iconv_t(-1)) return {};
    // Four output bytes per input byte plus 16, so 10 bytes get room for 56; a character of a
    // single-byte page needs at most three in UTF-8.
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        // iconv advances both pointers and both counts itself, so after an error they stand at the
        // offending byte and the loop resumes from there.
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) == size_t(-1)) {
            if (errno == E2BIG) break;
            // A byte or character the other side cannot hold.
            ++in;
            --inLeft;
            if (outLeft > 0) {
                *dst++ = '?';
                --outLeft;
            }
        }
    }
    iconv_close(cd);
    // Cuts off the part of the uninitialized buffer that was never written.
    out.truncate(dst - out.data());
    return out;
}

// UTF-8 of each Windows-1252 byte, built once.
struct Cp1252Utf8 {
    std::string bytes[256];
    Cp1252Utf8()
    {
        for (int b = 0; b < 256; ++b) {
            char c = char(b);
            bytes[b] = win::fromCp1252(QByteArrayView(&c, 1)).toStdString();
        }
    }
};

const Cp1252Utf8& cp1252Utf8()
{
    static const Cp1252Utf8 table;
    return table;
}

} // namespace

Codec Codec::fromCodePage(const QByteArray& codePage)
{
    Codec c;
    QByteArray cp = codePage.trimmed().toUpper();
    if (cp.isEmpty()) return c;
    // The number after the slash is read as decimal while the table is keyed in hex: "LDID/87" is
    // 0x57, hence Windows-1252, and "LDID/200" is 0xC8, hence CP1250.
    if (cp.startsWith("LDID/")) {
        bool ok = false;
        int id = cp.mid(5).toInt(&ok);
        const char* name = ok ? codePageOfLanguageDriver(id) : nullptr;
        if (!name || qstrcmp(name, "CP1252") == 0 || !iconvKnows(name)) return c;
        c.kind_ = Kind::Other;
        c.name_ = name;
        return c;
    }
    // Must come before the all-digits rule below, which would turn "65001" into "CP65001" and hand
    // it to iconv.
    if (cp == "UTF-8" || cp == "UTF8" || cp == "65001") {
        c.kind_ = Kind::Utf8;
        c.name_ = "UTF-8";
        return c;
    }
    if (cp == "1252" || cp == "CP1252" || cp == "WINDOWS-1252" || cp == "ANSI 1252" || cp == "ANSI") return c;
    QByteArray name = cp;
    bool digits = !cp.isEmpty();
    for (char ch : cp) digits = digits && ch >= '0' && ch <= '9';
    // Bare numbers get the prefix iconv expects: "850" becomes "CP850", and "ANSI 1251" becomes
    // "CP1251" in the next branch.
    if (digits)
        name = "CP" + cp;
    else if (cp.startsWith("ANSI "))
        name = "CP" + cp.mid(5);
    else if (cp == "88591" || cp == "LATIN1")
        name = "ISO-8859-1";
    if (!iconvKnows(name)) return c;
    c.kind_ = Kind::Other;
    c.name_ = name;
    return c;
}

QString Codec::decode(QByteArrayView bytes) const
{
    switch (kind_) {
    case Kind::Cp1252: return win::fromCp1252(bytes);
    case Kind::Utf8: return QString::fromUtf8(bytes);
    case Kind::Other: return QString::fromUtf8(convert("UTF-8", name_, bytes));
    }
    return {};
}

QByteArray Codec::encode(QStringView text) const
{
    switch (kind_) {
    case Kind::Cp1252: return win::toCp1252(text);
    case Kind::Utf8: return text.toUtf8();
    case Kind::Other: return convert(name_, "UTF-8", text.toUtf8());
    }
    return {};
}

// Appends to `out` without clearing it, so a caller can gather several texts in one string.
// Windows-1252 goes through the prebuilt table, which spares a QString for each text.
void Codec::appendUtf8(QByteArrayView bytes, std::string& out) const
{
    if (kind_ == Kind::Utf8) {
        out.append(bytes.data(), size_t(bytes.size()));
        return;
    }
    if (kind_ == Kind::Other) {
        QByteArray u = convert("UTF-8", name_, bytes);
        out.append(u.constData(), size_t(u.size()));
        return;
    }
    const auto& table = cp1252Utf8();
    for (char c : bytes) {
        // Plain char may be signed; without the cast a byte from 0x80 up could be negative, pass
        // for ASCII and be copied unconverted.
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out.push_back(c);
        else
            out.append(table.bytes[b]);
    }
}

} // namespace bde::detail
