// The spherical interpolations of rotations that key-frame evaluation and
// blending keep: one interpolation of a batch, and the memo of the last
// one. The interpolation itself (zuSlerpEstimate) is the library's own.
#pragma once

#include <zucore/zuMath.h>

#include <cstdint>
#include <cstring>

namespace Qel::Sg {

// One spherical interpolation of a batch: zuSlerpEstimate(t, from, to)
// goes to *out.
struct zuSlerpTask {
    Qel::Math::zuQuaternionf from, to;
    float t;
    Qel::Math::zuQuaternionf* out;
};

// The last spherical interpolation and its inputs: asked again with the
// same inputs (bit for bit) it answers the same result without computing
// it, so that entries evaluating one rotation at one time in a row (many
// actors playing one animation in step) share the work. All zero is an
// empty memo.
struct zuSlerpMemo {
    Qel::Math::zuQuaternionf from, to, result;
    float t;
    bool filled;

    // Whether the memo holds the result for these inputs.
    bool holds(float t0, const Qel::Math::zuQuaternionf& a, const Qel::Math::zuQuaternionf& b) const
    {
        uint32_t u, v;
        std::memcpy(&u, &t, sizeof u);
        std::memcpy(&v, &t0, sizeof v);
        return filled && u == v && sameBits(from, a) && sameBits(to, b);
    }
    static bool sameBits(const Qel::Math::zuQuaternionf& a, const Qel::Math::zuQuaternionf& b)
    {
        static_assert(sizeof a == 2 * sizeof(uint64_t));
        uint64_t x[2], y[2];
        std::memcpy(x, &a, sizeof x);
        std::memcpy(y, &b, sizeof y);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
    }
    void keep(float t0, const Qel::Math::zuQuaternionf& a, const Qel::Math::zuQuaternionf& b,
              const Qel::Math::zuQuaternionf& r)
    {
        from = a;
        to = b;
        t = t0;
        result = r;
        filled = true;
    }
    void keep(const zuSlerpTask& task) { keep(task.t, task.from, task.to, *task.out); }
};

} // namespace Qel::Sg
