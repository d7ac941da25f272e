// The play-mode step shared by the key-frame evaluators: what a time past
// the end of a sequence becomes, in saturating signed 64-bit arithmetic.
#pragma once

#include <zusg/zuTransformSource.h>

namespace Qel::Sg::PlayMode {

inline int64_t saturatingAdd(int64_t a, int64_t b)
{
    int64_t r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

inline int64_t saturatingSub(int64_t a, int64_t b)
{
    int64_t r;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b < 0 ? INT64_MAX : INT64_MIN;
}

inline int64_t saturatingMul(int64_t a, int64_t b)
{
    int64_t r;
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
}

// The end of a sequence: first + duration, or the last key when the
// duration is unset (negative).
inline int64_t endOf(int64_t first, int64_t last, int64_t duration)
{
    return duration >= 0 ? saturatingAdd(first, duration) : last;
}

enum class Outcome { FirstKey, LastKey, Local };

// A local time past `end` by the play mode: CLAMP holds the last key;
// REPEAT and LOOP wrap to first + remainder (`wrapped` set); BOUNCE runs
// backwards on odd cycles; an unknown mode holds the first key. Without a
// cycle length (duration 0 or unset) the wrapping modes hold the last key.
inline Outcome pastTheEnd(int64_t tau, int64_t first, int64_t end, int64_t duration, int mode, int64_t& local,
                          bool& wrapped)
{
    wrapped = false;
    const bool wraps = mode == zuTransformSequence::REPEAT || mode == zuTransformSequence::LOOP ||
                       mode == zuTransformSequence::BOUNCE;
    if (mode == zuTransformSequence::CLAMP || (wraps && duration <= 0)) return Outcome::LastKey;
    if (!wraps) return Outcome::FirstKey;
    uint64_t rem = 0;
    // tau > end >= first, so the difference is exact as an unsigned number.
    const unsigned cycle = getCycleTime(uint64_t(tau) - uint64_t(first), uint64_t(duration), &rem);
    if (mode == zuTransformSequence::BOUNCE) {
        local = (cycle & 1) ? end - int64_t(rem) : first + int64_t(rem);
    } else {
        local = first + int64_t(rem);
        wrapped = true;
    }
    return Outcome::Local;
}

} // namespace Qel::Sg::PlayMode
