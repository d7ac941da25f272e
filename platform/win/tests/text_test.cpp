/*
 * Pins down the text layer: Windows-1252 conversion, case mapping, cutting of fixed columns,
 * one-based string helpers, and numbers written and read with a decimal comma. Most tests run a
 * table of inputs with their exact results. The number tests also compare against the C library as
 * a reference, over fixed values and thousands of pseudo-random ones. Since that reference follows
 * the process locale, the one test that changes the locale has to put it back.
 */
#include "win/text.h"
#include "win/whole_number.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace win;

namespace {

// The literal is broken after \xF5 because a hex escape takes in as many hex digits as follow, and
// the e of "es" is one. The length 20 counts the bytes of both pieces.
TEST(Cp1252, DecodesAccentsAndHighBytes)
{
    // "Informações" as written by a Windows program, plus the euro and quotes.
    const QByteArray bytes("Informa\xE7\xF5"
                           "es \x80 \x93x\x94 \x8A\x9F",
                           20);
    EXPECT_EQ(fromCp1252(bytes), QString::fromUtf8("Informações € “x” ŠŸ"));
}

TEST(Cp1252, EveryByteRoundTrips)
{
    // The range includes the zero byte and the few values, such as 0x81, to which Windows-1252
    // assigns no character. They too must decode to something distinct that encodes back, not to a
    // question mark.
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    EXPECT_EQ(toCp1252(fromCp1252(all)), all);
}

TEST(Cp1252, UnmappableCharactersBecomeQuestionMarks)
{
    // One question mark stands for one character, however many bytes it takes in UTF-8: the check
    // mark takes three there.
    EXPECT_EQ(toCp1252(QString::fromUtf8("São Paulo ✓ Ω")), QByteArray("S\xE3o Paulo ? ?"));
    // The dash and curly quotes lie outside Latin-1 but have places between 0x80 and 0x9F in
    // Windows-1252, so they count as representable.
    EXPECT_TRUE(isCp1252(QString::fromUtf8("Goiânia – “GO”")));
    EXPECT_FALSE(isCp1252(QString::fromUtf8("Ω")));
}

TEST(CaseMapping, AnsiAndAsciiForms)
{
    // The Ansi functions change accented letters too, while UpperCase changes a to z alone: "São
    // Paulo" gives "SÃO PAULO" from the first and "SãO PAULO" from the second.
    struct Case {
        const char* in;
        const char* lower;
        const char* upper;
        const char* asciiUpper;
    } cases[] = {
        {"São Paulo", "são paulo", "SÃO PAULO", "SãO PAULO"},
        {"ÇÉÍÓÚ àèìòù", "çéíóú àèìòù", "ÇÉÍÓÚ ÀÈÌÒÙ", "ÇÉÍÓÚ àèìòù"},
        {"Šœÿ", "šœÿ", "ŠŒŸ", "Šœÿ"},
        {"µß", "µß", "µß", "µß"}, // no single-character form in Windows-1252
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        EXPECT_EQ(AnsiLowerCase(in), QString::fromUtf8(c.lower)) << c.in;
        EXPECT_EQ(AnsiUpperCase(in), QString::fromUtf8(c.upper)) << c.in;
        EXPECT_EQ(UpperCase(in), QString::fromUtf8(c.asciiUpper)) << c.in;
    }
    EXPECT_TRUE(AnsiSameText(QString::fromUtf8("INFORMAÇÕES"), QString::fromUtf8("informações")));
}

TEST(FixedColumns, CutBytesThenDecode)
{
    // Column positions count bytes of the Windows-1252 line.
    QByteArray line = QByteArray("12345") + "Jo\xE3o" + "XYZ";
    // João takes four bytes here, columns 6 to 9, so XYZ starts at 10; counted in UTF-8 it would
    // start at 11. A start of 0 uses up one of the count: {0, 2} covers columns 0 and 1, and just
    // column 1 exists, hence "1".
    struct Case {
        int first, count;
        const char* expected;
    } cases[] = {
        {1, 5, "12345"}, {6, 4, "João"}, {10, 3, "XYZ"}, {10, 50, "XYZ"}, // short line: what it has
        {13, 3, ""},                                                      // start past the end
        {0, 2, "1"},                                                      // start below 1 counts from 1
        {5, 0, ""},      {5, -2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(column(line, c.first, c.count), QString::fromUtf8(c.expected)) << c.first << "," << c.count;
    // Takes the first and last column, both included, so 6 to 9 equals column(line, 6, 4).
    EXPECT_EQ(columns(line, 6, 9), QString::fromUtf8("João"));
}

TEST(FixedColumns, DictionaryLayoutColumns240To244)
{
    QByteArray line(239, ' ');
    // After 239 blanks the first character added is column 240, which puts 012 in 240 to 242, 1 in
    // 243 and N in 244.
    line += "0121N";
    EXPECT_EQ(columns(line, 240, 242), "012");
    EXPECT_EQ(column(line, 243, 1), "1");
    EXPECT_EQ(column(line, 244, 1), "N");
    // A line that ends before the field gives an empty text, not an error.
    EXPECT_EQ(column(QByteArray(100, 'x'), 240, 3), "");
}

TEST(Strings, CopyPosTrim)
{
    EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Copy("abcdef", 5, 10), "ef");
    EXPECT_EQ(Copy("abcdef", 7, 1), "");
    // Unlike column(), a start of 0 is moved to 1 with the count kept, so two characters come
    // back.
    EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
    EXPECT_EQ(Copy("abcdef", 2, -1), "");
    EXPECT_EQ(Pos("cd", "abcdef"), 3);
    // Positions count from 1, which leaves 0 free to mean not found. An empty search text also
    // gives 0.
    EXPECT_EQ(Pos("x", "abcdef"), 0);
    EXPECT_EQ(Pos("", "abcdef"), 0);
    EXPECT_EQ(Trim(" \t ab c \r\n"), "ab c");
    EXPECT_EQ(TrimLeft("  ab "), "ab ");
    EXPECT_EQ(TrimRight("  ab "), "  ab");
}

TEST(Numbers, FloatToStrGeneralForm)
{
    // The exponent form begins at 1E15, where the 15 significant digits no longer reach the units,
    // and below 0.0001. Negative zero loses its sign.
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {3.14159, "3,14159"},
        {0, "0"},
        {-0.0, "0"},
        {1234567.5, "1234567,5"},
        {-2.5, "-2,5"},
        {0.1 + 0.2, "0,3"}, // 15 significant digits hide the binary noise
        {99999999999999.0, "99999999999999"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1,5E20"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {-1.25e-7, "-1,25E-7"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.text) << c.v;
}

// The general form is C's "%.15g" with a comma and a plain exponent; whole
// numbers (written without the general conversion) and random doubles of
// every size give the same texts, and the texts read back as C reads them.
TEST(Numbers, FloatToStrIsTheFifteenDigitGeneralFormBothWays)
{
    // Builds the expected text from C's own output. For 1e-05 the exponent part is "-05": the sign
    // is noted and removed, then the leading zeros, giving "1E-5".
    auto general = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        std::string s(buf);
        std::replace(s.begin(), s.end(), '.', ',');
        const auto e = s.find('e');
        if (e != std::string::npos) {
            std::string exp = s.substr(e + 1);
            const bool negative = exp[0] == '-';
            exp.erase(0, 1);
            // Stops one short of the end, so an exponent made up of zeros would still keep a
            // digit.
            exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
            s = s.substr(0, e) + "E" + (negative ? "-" : "") + exp;
        }
        return QString::fromLatin1(s.c_str());
    };
    // A fixed seed makes a failing value come up again on the next run.
    std::mt19937_64 random(63);
    std::vector<double> values = {1,     -1,   7,     10,   -10,   999999999999999.0,  -999999999999999.0,
                                  1e14,  1e15, -1e15, 1e16, 2e15,  4503599627370496.0, 0.5,
                                  -0.25, 1e-4, 1e-5,  12.0, -12.5, 123456789012345.6};
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + int(random() % 15);
        std::int64_t whole = std::int64_t(random() % 1000000000000000ULL);
        // Brings the number down to at most the chosen count of digits. With digits at 3, twelve
        // divisions take a value below 10^15 to one below 1000, so short numbers are covered as
        // well as long ones.
        for (int d = digits; d < 15; ++d) whole /= 10;
        values.push_back(i % 2 ? double(whole) : -double(whole));
        double any;
        const std::uint64_t bits = random();
        // Random bits copied into a double reach exponents of every size, which random quotients
        // would not. Infinities and NaN are left out because the text form tested here is for
        // finite numbers.
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) values.push_back(any);
        values.push_back(double(whole) / double(1 + random() % 1000));
    }
    for (const double v : values) {
        const QString text = FloatToStr(v);
        // Zero is handled apart because "%.15g" writes negative zero as "-0", while FloatToStr
        // gives "0".
        ASSERT_EQ(text, v == 0 ? QStringLiteral("0") : general(v)) << v;
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(text, back)) << text.toStdString();
        std::string c = text.toStdString();
        std::replace(c.begin(), c.end(), ',', '.');
        // Compared with what C reads from the same text, not with v: fifteen digits do not always
        // bring back the original double. The equality is exact, so a difference in the last bit
        // fails.
        ASSERT_EQ(back, std::strtod(c.c_str(), nullptr)) << text.toStdString();
    }
    // Whole-number texts with signs, leading zeros and blanks read as C reads them.
    for (const char* text : {"+7", "-0", "007", " 12 ", "-999999999999999", "1234567890123456", "+", "-"}) {
        double v = 0.5;
        const bool ok = TryStrToFloat(QString::fromLatin1(text), v);
        char* end = nullptr;
        const double c = std::strtod(text, &end);
        // strtod skips leading blanks but stops at trailing ones, so a text counts as valid when
        // something was read and just blanks remain. For "+" and "-" nothing is read and end stays
        // at text.
        EXPECT_EQ(ok, end != text && QByteArray(end).trimmed().isEmpty()) << text;
        if (ok) {
            EXPECT_EQ(v, c) << text;
            // Negative zero equals zero under ==, so the sign needs its own check.
            EXPECT_EQ(std::signbit(v), std::signbit(c)) << text;
        }
    }
}

TEST(Numbers, StrToFloatAcceptsCommaAndRejectsTheRest)
{
    // A comma may have digits on just one side, as in "+7," and ",5", and blanks around the number
    // are allowed. A decimal point, a blank between digits, a second comma or an exponent without
    // digits makes the whole text invalid.
    struct Case {
        const char* text;
        bool ok;
        double v;
    } cases[] = {
        {"3,14159", true, 3.14159},
        {" 3,5 ", true, 3.5},
        {"-2", true, -2},
        {"+7,", true, 7},
        {",5", true, 0.5},
        {"1,5E3", true, 1500},
        {"2e-2", true, 0.02},
        {"3.5", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"5-3", false, 0},
        {"1,2,3", false, 0},
        {"1E", false, 0},
        {"abc", false, 0},
        {"1 000", false, 0},
        {"\t 12,5\n", true, 12.5},
        // Longer than the number's room on the stack.
        {"   0,0000000000000000000000000000000000000000000000000000000000000000000000025   ", true, 2.5e-72},
        {"0,00000000000000000000000000000000000000000000000000000000000000000000000002x", false, 0},
    };
    for (const auto& c : cases) {
        double v = -1;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.v) << c.text;
        }
    }
    EXPECT_THROW(StrToFloat("5-3"), EConvertError);
    try {
        StrToFloat("x1");
    } catch (const EConvertError& e) {
        // The message quotes the text as it was given.
        EXPECT_EQ(e.message(), "'x1' is not a valid floating point value");
    }
}

// Whole numbers read apart from the general conversion: the same double
// (sign of zero included) as strtod for every text taken, in bytes and in
// UTF-16; anything else is left to the general conversion.
TEST(Numbers, WholeNumbersAreReadExactlyAndNothingElse)
{
    // Up to fifteen digits are taken. Such numbers are below 2^53, so a double holds them exactly.
    for (const char* text :
         {"0", "-0", "+0", "7", "+7", "-7", "007", "123456789012345", "-999999999999999", "99999999999985"}) {
        const std::string bytes(text);
        const std::u16string wide(bytes.begin(), bytes.end());
        // Starting from 1, which is not among the expected values, shows up an output that was
        // never written.
        double fromBytes = 1, fromWide = 1;
        ASSERT_TRUE(win::ParseWholeNumber(std::string_view(bytes), fromBytes)) << text;
        ASSERT_TRUE(win::ParseWholeNumber(std::u16string_view(wide), fromWide)) << text;
        const double expected = std::strtod(text, nullptr);
        // Comparing the bytes tells -0 from 0, which == would not.
        EXPECT_EQ(std::memcmp(&fromBytes, &expected, sizeof expected), 0) << text;
        EXPECT_EQ(std::memcmp(&fromWide, &expected, sizeof expected), 0) << text;
    }
    // Sixteen digits are refused even where a double could hold them. The other texts lack digits
    // or hold something besides one leading sign and digits; blanks are refused as well, unlike in
    // TryStrToFloat.
    for (const char* text :
         {"", "-", "+", "1234567890123456", "12a", " 1", "1 ", "--1", "+-1", "1,5", "1.0", "1e3", "0x1"}) {
        double v = 0;
        EXPECT_FALSE(win::ParseWholeNumber(std::string_view(text), v)) << text;
    }
}

TEST(Numbers, StrToIntForms)
{
    // Hexadecimal is taken with $ or 0x, so "$1F" is 31. Blanks may lead but not trail, which
    // differs from the floating-point reader. The last row is 2^63, one more than a signed 64-bit
    // number can hold.
    struct Case {
        const char* text;
        bool ok;
        long long v;
    } cases[] = {
        {"42", true, 42},
        {"-17", true, -17},
        {"  8", true, 8},
        {"$1F", true, 31},
        {"0x10", true, 16},
        {"8 ", false, 0},
        {"", false, 0},
        {"1,5", false, 0},
        {"+", false, 0},
        {"99999999999999", true, 99999999999999},
        {"9223372036854775808", false, 0},
    };
    for (const auto& c : cases) {
        std::int64_t v = -1;
        EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.v) << c.text;
        }
    }
    int i = 0;
    EXPECT_FALSE(TryStrToInt("99999999999999", i)); // beyond 32 bits
    EXPECT_EQ(StrToIntDef("x", -5), -5);
    EXPECT_THROW(StrToInt("12a"), EConvertError);
    EXPECT_EQ(IntToStr(-99999999999985LL), "-99999999999985");
}

TEST(Numbers, FormatFloatPictures)
{
    // A 0 forces a digit and a # shows one just when needed, so "00" turns 7 into "07" and unused
    // groups vanish with their blanks. The decimal mark comes out as a comma whether the picture
    // has a point or a comma; in "#,##0.00" the comma asks for grouping, written as points. Halves
    // round away from zero on the decimal digits: 2.675 gives "2,68" although its binary value
    // lies slightly lower. A value that rounds to zero loses its minus sign.
    struct Case {
        const char* picture;
        double v;
        const char* text;
    } cases[] = {
        {"### ### ##0,00", 1234567.5, "1 234 567,50"},
        {"### ### ##0,00", 5, "5,00"},
        {"### ### ##0,00", 0, "0,00"},
        {"### ### ##0,00", -1234.567, "-1 234,57"},
        {"### ### ##0,00", 987654321.125, "987 654 321,13"},
        {"## ### ### ##0", 5570, "5 570"},
        {"## ### ### ##0", 190755799, "190 755 799"},
        {"## ### ##0.000", 12.34567, "12,346"},
        {"## ### ##0.000", 1234567.8, "1 234 567,800"},
        {"##########0", 99999999999999.0, "99999999999999"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"00", 7, "07"},
        {"0000", 35, "0035"},
        {"0000000", 3550308, "3550308"},
        {"00.00000", -5.5, "-05,50000"},
        {"00.00000", -43.123456, "-43,12346"},
        {"00.00000", 0.000004, "00,00000"},
        {"0.00", 2.675, "2,68"},
        {"0.00", -0.001, "0,00"},
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#.##", 3, "3"},
        {"0.0#", 1.5, "1,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.picture, c.v), QString::fromUtf8(c.text)) << c.picture << " " << c.v;
}

TEST(Numbers, IndependentOfProcessLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the text setlocale returns may be overwritten by the next call.
    std::string saved = old ? old : "C";
    // A failed call leaves the locale as it was, so skipping here has nothing to restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no second locale";
    // English uses a decimal point, so a conversion that followed Qt's default locale would fail
    // the checks below.
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(FloatToStr(3.5), "3,5");
    EXPECT_EQ(FormatFloat("0.00", 3.5), "3,50");
    EXPECT_DOUBLE_EQ(StrToFloat("3,5"), 3.5);
    // The reference conversions in the other number tests expect C to write a decimal point.
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
