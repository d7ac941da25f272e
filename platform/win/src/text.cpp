/*
 * Converts text and numbers by the rules of Windows-1252 and with a comma as decimal separator.
 * One byte of the code page is one character, so fixed columns can be cut from a line as bytes and
 * converted afterwards. The number readers rest on parseFloat() and parseInt(), which answer false
 * on bad input; the Try functions pass that on, StrToIntDef() gives a default and the others throw
 * EConvertError. For output, FormatFloat() chooses a section of the picture and formatSection()
 * lays out the digits that decimalDigits() has rounded.
 */
#include "win/text.h"
#include "win/whole_number.h"
#include "win/language.h"

#include <QChar>
#include <QStringList>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <string>
#include <string_view>

namespace win {

// The message is kept as UTF-8, which toStdString() produces.
EConvertError::EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// Bytes 0x80-0x9F of Windows-1252. The five undefined bytes map to the C1
// control of the same value, as Windows itself does, so every byte round-trips.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives the byte for a character, or -1 when the code page has none. U+20AC is entry 0 of the
// table and gives 0x80; U+0080 is not in the table and gives -1.
int toCp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

// Control characters count as blanks too; the no-break space, U+00A0, does not.
bool blank(QChar c) { return c.unicode() <= ' '; }

} // namespace

QString fromCp1252(QByteArrayView bytes)
{
    // Each byte gives exactly one character, so the loop fills the whole buffer and positions in
    // the text match those in the bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

QByteArray toCp1252(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        int b = toCp1252Byte(text[i].unicode());
        // A character outside the code page becomes '?', which keeps the length. One stored as a
        // surrogate pair becomes two of them.
        d[i] = static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

bool isCp1252(QStringView text)
{
    for (QChar c : text)
        if (toCp1252Byte(c.unicode()) < 0) return false;
    return true;
}

QString AnsiLowerCase(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        QChar l = c.toLower();
        // A letter whose lower case is outside Windows-1252 stays as it is, so text that fits the
        // code page still fits it afterwards.
        if (toCp1252Byte(l.unicode()) >= 0) c = l;
    }
    return out;
}

QString AnsiUpperCase(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        QChar u = c.toUpper();
        // The micro sign U+00B5, for example, stays: its capital is the Greek U+039C, which has no
        // byte here.
        if (toCp1252Byte(u.unicode()) >= 0) c = u;
    }
    return out;
}

QString LowerCase(const QString& s)
{
    QString out = s;
    // Only A to Z change; accented letters stay, unlike in AnsiLowerCase().
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

QString UpperCase(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return out;
}

bool AnsiSameText(const QString& a, const QString& b) { return AnsiLowerCase(a) == AnsiLowerCase(b); }

QByteArrayView columnBytes(QByteArrayView line, int first, int count)
{
    // Columns before the line use up part of the count: first -1 with count 5 loses columns -1 and
    // 0, which leaves columns 1 to 3.
    if (first < 1) {
        count -= 1 - first;
        first = 1;
    }
    if (count <= 0 || first > line.size()) return {};
    qsizetype start = first - 1;
    // A line that ends early gives fewer bytes, without padding. The result is a view into `line`
    // and is valid only as long as its bytes are.
    qsizetype n = std::min<qsizetype>(count, line.size() - start);
    return line.sliced(start, n);
}

QString column(QByteArrayView line, int first, int count)
{
    return fromCp1252(columnBytes(line, first, count));
}

// Both ends are included: columns 5 to 8 are 8 - 5 + 1 = 4 bytes. A last column before the first
// gives an empty text.
QString columns(QByteArrayView line, int first, int last) { return column(line, first, last - first + 1); }

QString Copy(const QString& s, int index, int count)
{
    // Unlike in columnBytes(), the count is not shortened: Copy("abc", 0, 2) gives "ab".
    if (index < 1) index = 1;
    if (count <= 0 || index > s.size()) return {};
    return s.mid(index - 1, count);
}

int Pos(const QString& sub, const QString& s)
{
    // Without this test an empty text would be found at position 1.
    if (sub.isEmpty()) return 0;
    // indexOf() gives -1 when nothing is found, which becomes 0; a match at the start becomes 1.
    return static_cast<int>(s.indexOf(sub)) + 1;
}

QString TrimLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.mid(i);
}

QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && blank(s[n - 1])) --n;
    return s.left(n);
}

QString Trim(const QString& s) { return TrimLeft(TrimRight(s)); }

// ---- Numbers ------------------------------------------------------------------

namespace {
// The decimal digits of a whole number, as QString::number writes them.
QString wholeNumberText(std::int64_t v)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars() has room for any
    // input and its error code needs no test.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, qsizetype(r.ptr - buf));
}
} // namespace

QString IntToStr(std::int64_t v) { return wholeNumberText(v); }

QString FloatToStr(double v)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0) return QStringLiteral("0");
    // Whole numbers below 10^15 show every digit and no exponent.
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) return wholeNumberText(std::int64_t(v));
    char buf[40];
    // Fifteen significant digits hide the binary remainder: 0.1 + 0.2 comes out as "0,3".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == '.') c = ',';
    // The exponent loses its plus sign and leading zeros: "1.5e+20" becomes "1,5E20" and "1e-07"
    // becomes "1E-7".
    auto e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        bool neg = !exp.empty() && exp[0] == '-';
        if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
        while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
        s = mant + "E" + (neg ? "-" : "") + exp;
    }
    return QString::fromLatin1(s.c_str());
}

namespace {

// The class library's text-to-float: blanks around, optional sign, digits
// with ',' as decimal separator, optional exponent. At least one digit.
bool parseFloat(const QString& text, double& out)
{
    QStringView s(text);
    while (!s.isEmpty() && blank(s.front())) s = s.sliced(1);
    while (!s.isEmpty() && blank(s.back())) s.chop(1);
    // Whole numbers are tried first; what is not taken there goes on to the scan below.
    if (ParseWholeNumber(std::u16string_view(s.utf16(), std::size_t(s.size())), out)) return true;
    // The number in the C form: on the stack unless the text is long.
    char small[64];
    std::string large;
    char* a = small;
    // Each character of the text adds at most one to the copy, so the length of the text is room
    // enough.
    if (std::size_t(s.size()) + 1 > sizeof small) {
        large.resize(std::size_t(s.size()) + 1);
        a = large.data();
    }
    std::size_t n = 0;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) a[n++] = static_cast<char>(s[i++].unicode());
    int digits = 0;
    // isDigit() also accepts the digits of other scripts, hence the limit to ASCII.
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
        a[n++] = static_cast<char>(s[i++].unicode());
        ++digits;
    }
    if (i < s.size() && s[i] == u',') {
        // from_chars() expects a point whatever the locale. A point in the text itself stops this
        // scan, so "1.5" fails the test that everything was used.
        a[n++] = '.';
        ++i;
        while (i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            a[n++] = static_cast<char>(s[i++].unicode());
            ++digits;
        }
    }
    // Digits on one side of the comma are enough, so ",5" and "5," pass, but a lone sign or comma
    // does not.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        a[n++] = 'e';
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) a[n++] = static_cast<char>(s[i++].unicode());
        int ed = 0;
        while (i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            a[n++] = static_cast<char>(s[i++].unicode());
            ++ed;
        }
        // An "e" must be followed by at least one digit: "1e" and "1e+" are refused.
        if (ed == 0) return false;
    }
    if (i != s.size()) return false;
    const char* b = a;
    // from_chars() accepts a leading minus but no plus.
    if (*b == '+') ++b;
    double v = 0;
    auto r = std::from_chars(b, a + n, v);
    // A value beyond the range of a double, such as "1e400", fails here. `out` is written only on
    // success.
    if (r.ec != std::errc() || r.ptr != a + n) return false;
    out = v;
    return true;
}

bool parseInt(const QString& text, std::int64_t& out)
{
    // Only leading blanks are dropped; a trailing one is no digit and makes the text fail.
    QString s = TrimLeft(text);
    qsizetype i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
    int base = 10;
    // The sign stands before the prefix: "-$1F" gives -31, as does "-0x1F".
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or a prefix without digits is no number.
    if (i >= s.size()) return false;
    unsigned long long v = 0;
    for (; i < s.size(); ++i) {
        // digitValue() would also accept digits of other scripts, so characters beyond ASCII are
        // ruled out first.
        int d = QChar(s[i]).unicode() < 128 ? QChar(s[i]).digitValue() : -1;
        if (base == 16 && d < 0) {
            char16_t c = s[i].toLower().unicode();
            if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        }
        if (d < 0 || d >= base) return false;
        v = v * base + d;
        if (v > 9223372036854775808ULL) return false;
    }
    // The magnitude 9223372036854775808 fits only with a minus sign.
    if (!neg && v > 9223372036854775807ULL) return false;
    // The negation is done unsigned, so the lowest value does not overflow on the way.
    out = neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return true;
}

} // namespace

bool TryStrToFloat(const QString& s, double& out) { return parseFloat(s, out); }

double StrToFloat(const QString& s)
{
    double v;
    if (!parseFloat(s, v))
        throw EConvertError(win::translated("'%1' is not a valid floating point value").arg(s));
    return v;
}

bool TryStrToInt64(const QString& s, std::int64_t& out) { return parseInt(s, out); }

bool TryStrToInt(const QString& s, int& out)
{
    std::int64_t v;
    // Read with 64 bits and then checked, so "2147483648" and "$FFFFFFFF" are refused and do not
    // wrap to a negative number.
    if (!parseInt(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

std::int64_t StrToInt64(const QString& s)
{
    std::int64_t v;
    if (!parseInt(s, v)) throw EConvertError(win::translated("'%1' is not a valid integer value").arg(s));
    return v;
}

int StrToInt(const QString& s)
{
    int v;
    if (!TryStrToInt(s, v)) throw EConvertError(win::translated("'%1' is not a valid integer value").arg(s));
    return v;
}

int StrToIntDef(const QString& s, int def)
{
    int v;
    // The default also stands in for a number that is well formed but too large for an int.
    return TryStrToInt(s, v) ? v : def;
}

// ---- FormatFloat ------------------------------------------------------------------

namespace {

bool isPlace(QChar c) { return c == u'0' || c == u'#'; }

// |v| as decimal digits rounded half away from zero at `decimals` places,
// working on the 15 significant digits the value carries (so 2,675 with two
// places gives 2,68 as a user expects, not the binary 2,67).
void decimalDigits(double v, int decimals, std::string& intPart, std::string& fracPart)
{
    v = std::fabs(v);
    char buf[64];
    // One digit before the point and 14 after it make the 15 significant digits.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 14);
    *r.ptr = 0;
    // buf: d.dddddddddddddde[+-]xx
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exp = std::atoi(p + 1);
    // value = 0.digits * 10^(exp+1)
    int point = exp + 1; // digits before the decimal point
    if (v == 0) {
        digits = "0";
        point = 1;
    }
    // Round at position point + decimals.
    int keep = point + decimals;
    // The value lies entirely below the last place: 0.0004 with two places has point -3, so keep
    // is -1 and the result is zero.
    if (keep < 0) {
        digits = "0";
        point = 1;
    } else if (keep < static_cast<int>(digits.size())) {
        // For 2.675 with two places the digits are 2675 and zeros, point is 1 and keep is 3. The
        // digit at index 3 is 5, so "267" is rounded up to "268" and splits into 2 and 68.
        bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0)
                ++digits[i];
            else {
                // The carry ran past the first digit, or none was kept. 9.996 with two places goes
                // from "999" to "1000" with point 2, which reads as 10 and 00; 0.006 keeps no
                // digit and becomes "1" with point -1, which reads as 0.01.
                digits = '1' + digits;
                ++point;
            }
        }
        // No digit was kept and none was carried, as for 0.004 with two places.
        if (digits.empty()) {
            digits = "0";
            point = 1;
        }
    }
    // Lay out the digits around the point.
    if (point <= 0) {
        // The zeros between the point and the first digit are put back: point -1 with "1" gives
        // the fraction "01".
        intPart = "0";
        fracPart = std::string(-point, '0') + digits;
    } else if (point >= static_cast<int>(digits.size())) {
        // Digits beyond the 15 carried are shown as zeros.
        intPart = digits + std::string(point - digits.size(), '0');
        fracPart.clear();
    } else {
        intPart = digits.substr(0, point);
        fracPart = digits.substr(point);
    }
    // The fraction ends up with exactly `decimals` digits.
    fracPart.resize(decimals, '0');
    fracPart = fracPart.substr(0, decimals);
    size_t nz = intPart.find_first_not_of('0');
    // An integer part of zero becomes empty, so that the picture decides whether a 0 is shown: '0'
    // writes one, '#' does not.
    intPart = nz == std::string::npos ? "" : intPart.substr(nz);
}

// Lays out the absolute value of v by one section of a picture. The number is first rounded to the
// places after the decimal point; the integer places are then filled from right to left and the
// fraction from left to right. The sign is added last, and only with `withSign`.
QString formatSection(const QString& pic, double v, bool withSign)
{
    // Where is the decimal point of the picture?
    qsizetype dec = pic.indexOf(u'.');
    bool thousands = false;
    // Without a point, a single comma followed only by places is the decimal separator: "0,00" has
    // two decimals and "#,##0" has three. With two commas, as in "#,###,##0", or with a point, the
    // commas ask for grouping.
    if (dec < 0) {
        qsizetype comma = pic.lastIndexOf(u',');
        if (comma >= 0) {
            bool onlyPlacesAfter = comma + 1 < pic.size();
            for (qsizetype i = comma + 1; i < pic.size(); ++i)
                if (!isPlace(pic[i])) onlyPlacesAfter = false;
            bool otherComma = pic.indexOf(u',') != comma;
            if (onlyPlacesAfter && !otherComma) dec = comma;
        }
    }
    QString intPic = dec < 0 ? pic : pic.left(dec);
    QString fracPic = dec < 0 ? QString() : pic.mid(dec + 1);
    if (intPic.contains(u',')) {
        thousands = true;
        intPic.remove(u',');
    }
    fracPic.remove(u',');
    int minDec = 0, maxDec = 0;
    for (QChar c : fracPic)
        if (isPlace(c)) {
            ++maxDec;
            // A '0' also fixes the places before it: "0.0#" shows one or two decimals, while
            // "0.#0" shows two.
            if (c == u'0') minDec = maxDec;
        }

    std::string ip, fp;
    decimalDigits(v, maxDec, ip, fp);
    while (static_cast<int>(fp.size()) > minDec && fp.back() == '0') fp.pop_back();
    // Tested after rounding, so -0.004 in "0.00" gives "0,00" without a minus sign.
    bool zero = ip.empty() && fp.find_first_not_of('0') == std::string::npos;

    // Integer part, right to left over the picture.
    qsizetype firstPlace = -1, lastPlace = -1;
    for (qsizetype i = 0; i < intPic.size(); ++i)
        if (isPlace(intPic[i])) {
            if (firstPlace < 0) firstPlace = i;
            lastPlace = i;
        }
    QString body;
    if (firstPlace >= 0) {
        int d = static_cast<int>(ip.size()) - 1;
        // Zero places left of position i decide whether a literal there shows.
        std::vector<bool> zeroLeft(intPic.size() + 1, false);
        // A literal between places shows only while digits remain or a '0' stands to its left: 5
        // in "00/00" gives "00/05", but in "##/##" just "5".
        for (qsizetype i = 0; i < intPic.size(); ++i) zeroLeft[i + 1] = zeroLeft[i] || intPic[i] == u'0';
        int placesSeen = 0;
        for (qsizetype i = lastPlace; i >= firstPlace; --i) {
            QChar c = intPic[i];
            if (isPlace(c)) {
                if (i == firstPlace) {
                    // The leftmost place takes every remaining digit.
                    QString rest;
                    // The picture does not cut a number off: 1234 in "0" gives "1234".
                    for (; d >= 0; --d) rest.prepend(QChar(ip[d]));
                    if (rest.isEmpty() && c == u'0') rest = QStringLiteral("0");
                    body.prepend(rest);
                } else if (d >= 0) {
                    body.prepend(QChar(ip[d--]));
                } else if (c == u'0') {
                    body.prepend(u'0');
                }
                ++placesSeen;
            } else if (d >= 0 || zeroLeft[i]) {
                body.prepend(c);
            }
        }
        if (thousands) {
            QString grouped;
            int n = 0;
            for (qsizetype i = body.size() - 1; i >= 0; --i) {
                grouped.prepend(body[i]);
                // A dot goes in after each third digit from the right, but only when another digit
                // follows directly on the left: 1234567 gives "1.234.567" and 123 stays as it is.
                if (body[i].isDigit() && ++n % 3 == 0 && i > 0 && body[i - 1].isDigit())
                    grouped.prepend(u'.');
            }
            body = grouped;
        }
        // Text around the places is added after the grouping, so digits in it are not counted.
        body = intPic.left(firstPlace) + body + intPic.mid(lastPlace + 1);
    } else {
        // A picture without places shows its own text and not the number.
        body = intPic;
    }

    // Fraction.
    QString frac;
    size_t k = 0;
    for (QChar c : fracPic) {
        if (isPlace(c)) {
            // Places beyond the digits left in fp are the trailing zeros dropped above and show
            // nothing.
            if (k < fp.size()) frac += QChar(fp[k]);
            ++k;
        } else {
            frac += c;
        }
    }
    QString out = body;
    // Without decimals there is no comma either: "0.##" shows 5 as "5" and 5.5 as "5,5".
    if (!fp.empty())
        out += u',' + frac;
    else if (!frac.isEmpty() && maxDec == 0)
        out += frac;
    if (withSign && v < 0 && !zero) out.prepend(u'-');
    return out;
}

} // namespace

QString FormatFloat(const QString& picture, double v)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // The sections are for positive, negative and zero values, in that order; with fewer of them
    // the first one stands in.
    QStringList sections = picture.split(u';');
    // Only an exact zero takes this section; a value that merely rounds to zero is laid out by the
    // section for its sign.
    if (sections.size() >= 3 && v == 0) return formatSection(sections[2], v, false);
    // This section writes its own mark for a negative value, so no minus is added: -5 in
    // "0.00;(0.00)" gives "(5,00)". If it is empty, the first section is used with a minus sign.
    if (sections.size() >= 2 && v < 0 && !sections[1].isEmpty()) return formatSection(sections[1], v, false);
    return formatSection(sections[0], v, true);
}

} // namespace win
