// The values a script may give a number: a pass lists one range per
// persistent field whose values are bounded (getFieldRanges), and the field
// reader names a value outside it in a warning, the field keeping its
// value. Keys that a pass's configure reads itself use the same ranges.
#pragma once

#include <limits>
#include <string>

namespace Qel::Opt {

struct zuFieldRange {
    static constexpr double kUnbounded = std::numeric_limits<double>::infinity();

    const char* field; // the field's name ("_widthFactor"), or a key's
    double lowest;
    double highest;
    bool aboveLowest; // `lowest` itself is refused

    static constexpr zuFieldRange atLeast(const char* field, double lowest)
    {
        return {field, lowest, kUnbounded, false};
    }
    static constexpr zuFieldRange above(const char* field, double lowest)
    {
        return {field, lowest, kUnbounded, true};
    }
    static constexpr zuFieldRange between(const char* field, double lowest, double highest)
    {
        return {field, lowest, highest, false};
    }

    bool holds(double value) const
    {
        return (aboveLowest ? value > lowest : value >= lowest) && value <= highest;
    }
    // What the values are, for a warning: "a number above 0", "a whole
    // number from 1 to 16", "a whole number of at least -1".
    std::string describe(bool whole) const;
};

} // namespace Qel::Opt
