#include "shpio/dbf_cell.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace shpio {

namespace {

bool padding(char c) { return c == ' ' || c == '\0'; }

// Powers of ten a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Digits whose whole number a double holds exactly (below 2^53).
constexpr int kExactDigits = 15;

// The common cell: a sign, at most kExactDigits digits and one separator, no
// exponent. The digits' whole number and the power of ten are both exact, so
// their quotient is the correctly rounded value, as the general conversion
// gives it. False when the cell is of another form.
bool parsePlainDecimal(std::string_view s, double& out)
{
    std::size_t i = 0;
    const bool negative = s[0] == '-';
    if (s[0] == '-' || s[0] == '+') ++i;
    std::uint64_t digits = 0;
    int count = 0, decimals = 0;
    bool separator = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (++count > kExactDigits) return false;
            digits = digits * 10 + std::uint64_t(c - '0');
            decimals += separator;
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            return false;
        }
    }
    if (count == 0) return false;
    const double v = double(digits) / kExactPowersOfTen[decimals];
    out = negative ? -v : v;
    return true;
}

} // namespace

std::string_view trimCellEnd(std::string_view v)
{
    // Text cells are mostly padding: eight blanks at a time, then the rest
    // (blanks and NULs) byte by byte.
    constexpr std::uint64_t kEightBlanks = 0x2020202020202020ULL;
    const char* p = v.data();
    std::size_t n = v.size();
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p + n - 8, sizeof word);
        if (word != kEightBlanks) break;
        n -= 8;
    }
    while (n > 0 && padding(p[n - 1])) --n;
    return v.substr(0, n);
}

std::string_view trimCell(std::string_view v)
{
    v = trimCellEnd(v);
    std::size_t first = 0;
    while (first < v.size() && padding(v[first])) ++first;
    return v.substr(first);
}

bool parseCellNumber(std::string_view cell, double& out)
{
    const std::string_view s = trimCell(cell);
    if (s.empty()) return false;
    if (parsePlainDecimal(s, out)) return true;
    // Longer digits or an exponent: the general conversion, on a copy with
    // the comma as a point. A cell longer than any number is no number.
    char buf[64];
    if (s.size() >= sizeof buf) return false;
    std::size_t n = 0;
    for (const char c : s) buf[n++] = c == ',' ? '.' : c;
    const char* b = buf;
    if (*b == '+') ++b;
    if (b < buf + n && (*b == '+' || *b == '-') && buf[0] == '+') return false; // "+-1"
    double v = 0;
    const auto r = std::from_chars(b, buf + n, v);
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(v)) return false;
    out = v;
    return true;
}

} // namespace shpio
