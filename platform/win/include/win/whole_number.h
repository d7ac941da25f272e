// Whole numbers read without the general text-to-number conversion.
#pragma once

#include <cstdint>

namespace win {

// A whole number of at most 15 digits with an optional sign ('-' or '+')
// and nothing else around it: exact as a double, so the value is the one
// the general conversion gives. False for any other text. `Chars` is a
// view of char or char16_t (size() and operator[]).
template <typename Chars> bool ParseWholeNumber(const Chars& s, double& out)
{
    const auto size = s.size();
    decltype(s.size()) i = 0;
    const bool negative = size > 0 && s[0] == '-';
    if (size > 0 && (s[0] == '-' || s[0] == '+')) ++i;
    if (size - i < 1 || size - i > 15) return false;
    std::int64_t v = 0;
    for (; i < size; ++i) {
        const auto c = s[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = negative ? -double(v) : double(v);
    return true;
}

} // namespace win
