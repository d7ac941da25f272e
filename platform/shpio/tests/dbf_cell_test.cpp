// The one rule for a dBASE cell: blanks trimmed the same way everywhere, and
// a number read from the common cell and from every other form as the
// general conversion reads it, or refused.
#include "shpio/dbf_cell.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// One cell and what parsing it must give; value counts only when number is true.
struct NumberCase {
    const char* name;
    std::string cell;
    bool number;
    double value = 0;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name << " \"" << c.cell << '"'; }

class CellNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CellNumbers, ReadByTheOneRule)
{
    const NumberCase& c = GetParam();
    // A value that no accepted case expects, so a refused cell that still wrote its output would
    // show.
    double v = -12345;
    EXPECT_EQ(shpio::parseCellNumber(c.cell, v), c.number);
    if (c.number) {
        EXPECT_EQ(v, c.value);
        // Equality takes -0.0 and 0.0 for the same number, so the sign bit is compared as well;
        // the "-0" case depends on it.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value));
    } else {
        EXPECT_EQ(v, -12345) << "a cell without a number leaves the value";
    }
}

// The NUL-padded cell is built with an explicit length because a plain literal would end at its
// first NUL; its bytes are NUL, NUL, '7', NUL, since \000 takes three octal digits and leaves the
// 7 as text. A comma is a decimal separator and not a thousands mark, so "1,5" is 1.5 while
// "1,234.5" has two separators and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cells, CellNumbers,
    ::testing::Values(
        NumberCase{"RightAligned", "        12.50", true, 12.5},
        NumberCase{"LeftAligned", "12.50        ", true, 12.5},
        NumberCase{"NulPadding", std::string("\0\0007\0", 4), true, 7},
        NumberCase{"Negative", "   -3", true, -3}, NumberCase{"Plus", "+4", true, 4},
        NumberCase{"NegativeZero", "-0", true, -0.0}, NumberCase{"CommaSeparator", "  1,5", true, 1.5},
        NumberCase{"LeadingSeparator", ".25", true, 0.25}, NumberCase{"TrailingSeparator", "7.", true, 7},
        NumberCase{"FifteenDigits", "999999999999999", true, 999999999999999.0},
        NumberCase{"SeventeenDigits", "12345678901234567", true, 12345678901234567.0},
        NumberCase{"ManyDecimals", "0.1000000000000000055511", true, 0.1},
        NumberCase{"Exponent", "1.5E+03", true, 1500}, NumberCase{"CommaAndExponent", "2,5e-1", true, 0.25},
        NumberCase{"Empty", "", false}, NumberCase{"Blank", "          ", false},
        NumberCase{"BlankInside", "1 234", false}, NumberCase{"SignApart", "- 5", false},
        NumberCase{"Overflow", "*****", false}, NumberCase{"Infinity", "inf", false},
        NumberCase{"NegativeInfinity", " -infinity", false}, NumberCase{"NotANumber", "nan", false},
        NumberCase{"TooLarge", "1e400", false}, NumberCase{"TwoSeparators", "1,234.5", false},
        NumberCase{"TwoSigns", "+-1", false}, NumberCase{"LoneSign", "-", false},
        NumberCase{"LoneSeparator", ".", false}, NumberCase{"Hexadecimal", "0x1A", false},
        NumberCase{"Letters", "12a", false}, NumberCase{"Text", "abc", false}),
    [](const ::testing::TestParamInfo<NumberCase>& i) { return std::string(i.param.name); });

// The common cell's quick reading gives the general conversion's value, bit
// for bit, for every digit count and decimal place it takes.
TEST(CellNumbers, TheQuickReadingIsTheGeneralConversionsValue)
{
    // The fixed seed gives the same cells on every run, so a failure can be repeated.
    std::mt19937_64 rng(17);
    for (int i = 0; i < 200000; ++i) {
        // One to 15 digits: the largest such integer, 999999999999999, is below 2^53, so the
        // digits taken as a whole number are exact in a double.
        const int digits = 1 + int(rng() % 15);
        std::string s;
        for (int d = 0; d < digits; ++d) s += char('0' + rng() % 10);
        // The position may equal the length, so the separator can stand before, between or after
        // the digits, as in ".25" or "7.".
        const std::size_t point = rng() % (s.size() + 1);
        if (rng() % 4) s.insert(point, 1, '.');
        // The sign goes in after the separator, because inserting it first would shift the chosen
        // position by one.
        if (rng() % 3 == 0) s.insert(0, 1, '-');
        double expected = 0, got = 0;
        // from_chars takes neither a leading plus nor a comma, so the generated cells have none.
        // Its end pointer is checked next, to be sure that the expected value stands for the whole
        // cell and not a prefix.
        const auto r = std::from_chars(s.data(), s.data() + s.size(), expected);
        ASSERT_EQ(r.ptr, s.data() + s.size()) << s;
        ASSERT_TRUE(shpio::parseCellNumber(s, got)) << s;
        // Comparing the bytes also tells -0.0 from 0.0, which a cell such as "-0.00" needs.
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << s;
    }
}

TEST(CellTrims, BlanksAndNulsGoFromTheEndOrBothEnds)
{
    // Each row gives a cell, then the results of trimming its end and both ends. The blank inside
    // "ab c" must stay, while the mixed run of NULs and blanks after it goes.
    const struct {
        std::string cell, end, both;
    } cases[] = {
        {"abc", "abc", "abc"},
        {"  abc  ", "  abc", "abc"},
        {std::string("ab c\0 \0", 7), "ab c", "ab c"},
        {std::string(40, ' ') + "x" + std::string(30, ' '), std::string(40, ' ') + "x", "x"},
        {"", "", ""},
        {"        ", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shpio::trimCellEnd(c.cell), c.end) << '"' << c.cell << '"';
        EXPECT_EQ(shpio::trimCell(c.cell), c.both) << '"' << c.cell << '"';
    }
}

} // namespace
