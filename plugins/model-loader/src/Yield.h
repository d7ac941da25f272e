#pragma once
// Gives the processor to other threads at most every 0.1 s of a long
// conversion; `last` holds the time of the last yield (negative: none yet).
#include "nuvra/system.h"

namespace collada {

constexpr double kYieldInterval = 0.1;

inline void yieldWhenDue(double& last)
{
    const double now = nuvra::System::getTime();
    if (last < 0) {
        last = now;
    } else if (now - last > kYieldInterval) {
        nuvra::System::sleep(0);
        last = now;
    }
}

} // namespace collada
