#include <zuopt/zuFieldRange.h>

#include <cmath>
#include <cstdio>

namespace Qel::Opt {

namespace {
// Whole numbers in all their digits ("2147483647"), others as %g.
std::string numberText(double v)
{
    constexpr double kLargestWhole = 1e15;
    char buffer[32];
    if (v == std::floor(v) && std::fabs(v) < kLargestWhole)
        std::snprintf(buffer, sizeof buffer, "%.0f", v);
    else
        std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}
} // namespace

std::string zuFieldRange::describe(bool whole) const
{
    const std::string kind = whole ? "a whole number" : "a number";
    // A whole number above n is one of at least n + 1.
    const bool above = aboveLowest && !(whole && std::isfinite(lowest));
    const double low = aboveLowest && !above ? std::floor(lowest) + 1 : lowest;
    if (std::isinf(highest)) return kind + (above ? " above " : " of at least ") + numberText(low);
    if (above) return kind + " above " + numberText(low) + " and at most " + numberText(highest);
    return kind + " from " + numberText(low) + " to " + numberText(highest);
}

} // namespace Qel::Opt
