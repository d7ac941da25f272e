// The live triangles around one vertex of the progressive-mesh builder,
// laid out in float lanes for the flip tests of several target points, so
// that a test runs eight (with AVX) or four triangles at a time with the
// arithmetic of mrm::flips, lane by lane, and gives the same answers: a fan
// groups them by the corner the vertex holds and keeps only what the test
// does not compute from the target point, for many tests; a ring keeps
// every corner and picks the moved one lane by lane, for a few.
#pragma once

#include "mrmrules.h"

#include <zucore/zuMath.h>

#include <bit>
#include <cstddef>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Qel::Sg::mrm {

// Triangles a block of lanes.
inline constexpr size_t kLanes = 8;
// The normal of a lane that holds no triangle: no comparison of the test's
// value with 0 holds, so such a lane never turns over.
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

#if defined(__SSE2__)
// A bit per lane whose sign is set. The vector comes by reference, so that
// a caller built without AVX (the lane-generic flip test) passes no AVX
// vector by value.
inline int signBits(const __m128& m) { return _mm_movemask_ps(m); }
[[gnu::target("avx")]] inline int signBits(const __m256& m) { return _mm256_movemask_ps(m); }

// Whether the blocks are tested eight lanes at a time (AVX) rather than
// four.
inline bool eightLanes()
{
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}

// A bit per lane of V (four or eight floats) whose triangle turns over: the
// end of the flip test of mrm::flips, from the edges e1 and e2 after the
// move and the normal before it, lane by lane with separate
// multiplications and additions in the same order, so the same bits.
template <class V>
[[gnu::always_inline]] inline int turnedSigns(const V& e1x, const V& e1y, const V& e1z, const V& e2x,
                                              const V& e2y, const V& e2z, const V& nx, const V& ny,
                                              const V& nz)
{
    const V cx = e1y * e2z - e1z * e2y, cy = e1z * e2x - e1x * e2z, cz = e1x * e2y - e1y * e2x;
    const V d = nx * cx + ny * cy + nz * cz;
    return signBits(V(d <= V{}));
}

// A bit per lane of a block whose triangle holds vertex `other`: `rows`
// are the block's rows of corner numbers, a lane each.
template <size_t Rows> inline int holdingLanes(const int* const (&rows)[Rows], int other)
{
    const __m128i o = _mm_set1_epi32(other);
    int bits = 0;
    for (size_t from = 0; from < kLanes; from += 4) {
        __m128i any = _mm_setzero_si128();
        for (const int* row : rows)
            any = _mm_or_si128(
                any, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + from)), o));
        bits |= _mm_movemask_ps(_mm_castsi128_ps(any)) << from;
    }
    return bits;
}
#endif

class zuMrmFan {
public:
    // Forgets the triangles.
    void clear()
    {
        for (Group& g : _group) {
            g.blocks.clear();
            g.count = 0;
        }
    }

    // Adds triangle `triangle` whose corner `moved` (0 to 2) is the fan's
    // vertex: `corner` its corner positions, `number` its corner vertex
    // numbers, `normal` its normal.
    void add(int triangle, const Qel::Math::zuVec3f (&corner)[3], const int (&number)[3],
             const Qel::Math::zuVec3f& normal, int moved)
    {
        Group& g = _group[moved];
        const size_t lane = g.count % kLanes;
        if (lane == 0) g.blocks.emplace_back();
        Block& b = g.blocks.back();
        ++g.count;
        // The two vectors the test does not compute from the target point:
        // corners 1 and 2 when corner 0 moves, else corner 0 and the edge
        // from it that does not end at the moved corner.
        const int other1 = moved == 0 ? 1 : 0, other2 = moved == 2 ? 1 : 2;
        const Qel::Math::zuVec3f u = moved == 0 ? corner[1] : corner[0];
        const Qel::Math::zuVec3f w = moved == 0 ? corner[2] : corner[other2] - corner[0];
        b.ux[lane] = u.x;
        b.uy[lane] = u.y;
        b.uz[lane] = u.z;
        b.wx[lane] = w.x;
        b.wy[lane] = w.y;
        b.wz[lane] = w.z;
        b.nx[lane] = normal.x;
        b.ny[lane] = normal.y;
        b.nz[lane] = normal.z;
        b.first[lane] = number[other1];
        b.second[lane] = number[other2];
        b.triangle[lane] = triangle;
    }

    // Makes the fan that of a vertex that took the place of the fan's one:
    // the triangles keep their other corners, so only their normals
    // change. `normalOf(t)` gives triangle t's normal now, or nullptr when
    // t is gone; the triangles left close up.
    template <class NormalOf> void retarget(NormalOf&& normalOf)
    {
        for (Group& g : _group) {
            // Up to the first triangle gone only the normals change.
            size_t kept = 0;
            for (; kept < g.count; ++kept) {
                Block& b = g.blocks[kept / kLanes];
                const size_t lane = kept % kLanes;
                const Qel::Math::zuVec3f* normal = normalOf(b.triangle[lane]);
                if (!normal) break;
                b.nx[lane] = normal->x, b.ny[lane] = normal->y, b.nz[lane] = normal->z;
            }
            for (size_t i = kept + 1; i < g.count; ++i) {
                const Block& from = g.blocks[i / kLanes];
                const size_t lane = i % kLanes;
                const Qel::Math::zuVec3f* normal = normalOf(from.triangle[lane]);
                if (!normal) continue;
                Block& to = g.blocks[kept / kLanes];
                const size_t at = kept % kLanes;
                to.ux[at] = from.ux[lane], to.uy[at] = from.uy[lane], to.uz[at] = from.uz[lane];
                to.wx[at] = from.wx[lane], to.wy[at] = from.wy[lane], to.wz[at] = from.wz[lane];
                to.nx[at] = normal->x, to.ny[at] = normal->y, to.nz[at] = normal->z;
                to.first[at] = from.first[lane];
                to.second[at] = from.second[lane];
                to.triangle[at] = from.triangle[lane];
                ++kept;
            }
            g.count = kept;
            g.blocks.resize((kept + kLanes - 1) / kLanes);
            if (kept % kLanes) {
                Block& last = g.blocks.back();
                for (size_t lane = kept % kLanes; lane < kLanes; ++lane)
                    last.nx[lane] = last.ny[lane] = last.nz[lane] = kNaN;
            }
        }
    }

    // A triangle that turns over when the vertex moves to `to` (the new
    // normal's dot product with the old one is 0 or less), among those that
    // do not hold vertex `other`; -1 when none does.
    int turningTriangle(const Qel::Math::zuVec3f& to, int other) const
    {
        int t = turningIn<0>(_group[0], to, other);
        if (t < 0) t = turningIn<1>(_group[1], to, other);
        if (t < 0) t = turningIn<2>(_group[2], to, other);
        return t;
    }

private:
    // Lanes that hold no triangle have a NaN normal.
    struct Block {
        float ux[kLanes] = {}, uy[kLanes] = {}, uz[kLanes] = {}, wx[kLanes] = {}, wy[kLanes] = {},
              wz[kLanes] = {};
        float nx[kLanes] = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
              ny[kLanes] = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
              nz[kLanes] = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
        int first[kLanes] = {}, second[kLanes] = {}; // the other corners' numbers, in corner order
        int triangle[kLanes] = {};
    };
    struct Group {
        std::vector<Block> blocks;
        size_t count = 0; // triangles
    };

#if defined(__SSE2__)
    // A bit per lane of V (four or eight floats) of block b from lane
    // `from` that turns over, with the scalar arithmetic (separate
    // multiplications and additions in the same order, so the same bits).
    // Inlined into the callers below, it takes on their instruction set.
    template <class V, int moved>
    [[gnu::always_inline]] static inline int turnedLanes(const Block& b, size_t from,
                                                         const Qel::Math::zuVec3f& to)
    {
        V ux, uy, uz, wx, wy, wz, nx, ny, nz;
        __builtin_memcpy(&ux, b.ux + from, sizeof(V));
        __builtin_memcpy(&uy, b.uy + from, sizeof(V));
        __builtin_memcpy(&uz, b.uz + from, sizeof(V));
        __builtin_memcpy(&wx, b.wx + from, sizeof(V));
        __builtin_memcpy(&wy, b.wy + from, sizeof(V));
        __builtin_memcpy(&wz, b.wz + from, sizeof(V));
        __builtin_memcpy(&nx, b.nx + from, sizeof(V));
        __builtin_memcpy(&ny, b.ny + from, sizeof(V));
        __builtin_memcpy(&nz, b.nz + from, sizeof(V));
        const V tx = V{} + to.x, ty = V{} + to.y, tz = V{} + to.z;
        V e1x, e1y, e1z, e2x, e2y, e2z;
        if constexpr (moved == 0) {
            e1x = ux - tx, e1y = uy - ty, e1z = uz - tz;
            e2x = wx - tx, e2y = wy - ty, e2z = wz - tz;
        } else if constexpr (moved == 1) {
            e1x = tx - ux, e1y = ty - uy, e1z = tz - uz;
            e2x = wx, e2y = wy, e2z = wz;
        } else {
            e1x = wx, e1y = wy, e1z = wz;
            e2x = tx - ux, e2y = ty - uy, e2z = tz - uz;
        }
        return turnedSigns(e1x, e1y, e1z, e2x, e2y, e2z, nx, ny, nz);
    }

    static int holding(const Block& b, int other) { return holdingLanes({b.first, b.second}, other); }

    // The first triangle of group g that turns over and does not hold
    // `other`, -1 when none does: eight lanes at once where the processor
    // has AVX (no fused multiply-adds), else four at a time. The loops are
    // whole in each instruction set, so that the target point is spread
    // over the lanes once.
    template <int moved>
    [[gnu::target("avx")]] static int turningEight(const Group& g, const Qel::Math::zuVec3f& to, int other)
    {
        for (const Block& b : g.blocks) {
            int lanes = turnedLanes<__m256, moved>(b, 0, to);
            if (lanes && (lanes &= ~holding(b, other))) return b.triangle[__builtin_ctz(unsigned(lanes))];
        }
        return -1;
    }
    template <int moved> static int turningFours(const Group& g, const Qel::Math::zuVec3f& to, int other)
    {
        for (const Block& b : g.blocks) {
            int lanes = turnedLanes<__m128, moved>(b, 0, to) | turnedLanes<__m128, moved>(b, 4, to) << 4;
            if (lanes && (lanes &= ~holding(b, other))) return b.triangle[__builtin_ctz(unsigned(lanes))];
        }
        return -1;
    }

    template <int moved> static int turningIn(const Group& g, const Qel::Math::zuVec3f& to, int other)
    {
        return eightLanes() ? turningEight<moved>(g, to, other) : turningFours<moved>(g, to, other);
    }
#else
    template <int moved> static int turningIn(const Group& g, const Qel::Math::zuVec3f& to, int other)
    {
        for (size_t i = 0, n = g.blocks.size(); i < n; ++i) {
            const Block& b = g.blocks[i];
            for (size_t l = 0; l < kLanes; ++l) {
                float e1x, e1y, e1z, e2x, e2y, e2z;
                if (moved == 0) {
                    e1x = b.ux[l] - to.x, e1y = b.uy[l] - to.y, e1z = b.uz[l] - to.z;
                    e2x = b.wx[l] - to.x, e2y = b.wy[l] - to.y, e2z = b.wz[l] - to.z;
                } else if (moved == 1) {
                    e1x = to.x - b.ux[l], e1y = to.y - b.uy[l], e1z = to.z - b.uz[l];
                    e2x = b.wx[l], e2y = b.wy[l], e2z = b.wz[l];
                } else {
                    e1x = b.wx[l], e1y = b.wy[l], e1z = b.wz[l];
                    e2x = to.x - b.ux[l], e2y = to.y - b.uy[l], e2z = to.z - b.uz[l];
                }
                const float cx = e1y * e2z - e1z * e2y, cy = e1z * e2x - e1x * e2z,
                            cz = e1x * e2y - e1y * e2x;
                const float d = b.nx[l] * cx + b.ny[l] * cy + b.nz[l] * cz;
                if (d <= 0.0f && b.first[l] != other && b.second[l] != other) return b.triangle[l];
            }
        }
        return -1;
    }
#endif

    Group _group[3];
};

// The live triangles around one vertex, whatever corner it holds in each,
// eight a block with every corner's position in float lanes: for the flip
// tests of the few target points of one vertex's edges, where grouping the
// triangles by corner (zuMrmFan) leaves most lanes empty. The test picks
// the moved corner lane by lane and does the arithmetic of mrm::flips, so
// it gives the same answers.
class zuMrmRing {
public:
    // Forgets the triangles.
    void clear()
    {
        _blocks.clear();
        _count = 0;
    }

    // Adds triangle `triangle` whose corner `moved` (0 to 2) is the
    // vertex's: `corner` its corner positions, `number` its corner vertex
    // numbers, `normal` its normal.
    void add(int triangle, const Qel::Math::zuVec3f (&corner)[3], const int (&number)[3],
             const Qel::Math::zuVec3f& normal, int moved)
    {
        const size_t lane = _count % kLanes;
        if (lane == 0) _blocks.emplace_back();
        Block& b = _blocks.back();
        ++_count;
        for (int k = 0; k < 3; ++k) {
            b.x[k][lane] = corner[k].x;
            b.y[k][lane] = corner[k].y;
            b.z[k][lane] = corner[k].z;
            b.number[k][lane] = number[k];
            b.moved[k][lane] = k == moved ? kAllBits : 0.0f;
        }
        b.nx[lane] = normal.x;
        b.ny[lane] = normal.y;
        b.nz[lane] = normal.z;
        b.triangle[lane] = triangle;
    }

    // A triangle that turns over as the vertex goes to `to` (the new
    // normal's dot product with the old one is 0 or less), among those that
    // do not hold vertex `other`; -1 when none does.
    int turningTriangle(const Qel::Math::zuVec3f& to, int other) const
    {
#if defined(__SSE2__)
        return eightLanes() ? turningEight(to, other) : turningFours(to, other);
#else
        for (const Block& b : _blocks)
            for (size_t l = 0; l < kLanes; ++l) {
                if (b.number[0][l] == other || b.number[1][l] == other || b.number[2][l] == other) continue;
                const Qel::Math::zuVec3f before[3] = {{b.x[0][l], b.y[0][l], b.z[0][l]},
                                                      {b.x[1][l], b.y[1][l], b.z[1][l]},
                                                      {b.x[2][l], b.y[2][l], b.z[2][l]}};
                const int moved = b.moved[0][l] != 0.0f ? 0 : b.moved[1][l] != 0.0f ? 1 : 2;
                if (flips(before, {b.nx[l], b.ny[l], b.nz[l]}, moved, to)) return b.triangle[l];
            }
        return -1;
#endif
    }

private:
    static inline const float kAllBits = std::bit_cast<float>(~0u); // a lane mask
    // Lanes that hold no triangle have a NaN normal: they never turn over.
    struct Block {
        float x[3][kLanes] = {}, y[3][kLanes] = {}, z[3][kLanes] = {};
        float nx[kLanes] = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
              ny[kLanes] = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
              nz[kLanes] = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
        float moved[3][kLanes] = {}; // kAllBits in the moved corner's row, else 0
        int number[3][kLanes] = {};
        int triangle[kLanes] = {};
    };

#if defined(__SSE2__)
    // A bit per lane of the four from lane `from` whose triangle turns
    // over: the moved corner's position replaced by `to` bit by bit, then
    // the scalar arithmetic in the same order.
    [[gnu::always_inline]] static inline int turnedFour(const Block& b, size_t from,
                                                        const Qel::Math::zuVec3f& to)
    {
        const __m128 t[3] = {_mm_set1_ps(to.x), _mm_set1_ps(to.y), _mm_set1_ps(to.z)};
        __m128 p[3][3]; // corner, then axis
        for (int k = 0; k < 3; ++k) {
            const __m128 m = _mm_loadu_ps(b.moved[k] + from);
            const float* axis[3] = {b.x[k], b.y[k], b.z[k]};
            for (int a = 0; a < 3; ++a)
                p[k][a] = _mm_or_ps(_mm_and_ps(m, t[a]), _mm_andnot_ps(m, _mm_loadu_ps(axis[a] + from)));
        }
        return turnedBits(p, _mm_loadu_ps(b.nx + from), _mm_loadu_ps(b.ny + from), _mm_loadu_ps(b.nz + from));
    }
    [[gnu::target("avx"), gnu::always_inline]] static inline int turnedEight(const Block& b,
                                                                             const Qel::Math::zuVec3f& to)
    {
        const __m256 t[3] = {_mm256_set1_ps(to.x), _mm256_set1_ps(to.y), _mm256_set1_ps(to.z)};
        __m256 p[3][3]; // corner, then axis
        for (int k = 0; k < 3; ++k) {
            const __m256 m = _mm256_loadu_ps(b.moved[k]);
            const float* axis[3] = {b.x[k], b.y[k], b.z[k]};
            for (int a = 0; a < 3; ++a)
                p[k][a] = _mm256_or_ps(_mm256_and_ps(m, t[a]), _mm256_andnot_ps(m, _mm256_loadu_ps(axis[a])));
        }
        return turnedBits(p, _mm256_loadu_ps(b.nx), _mm256_loadu_ps(b.ny), _mm256_loadu_ps(b.nz));
    }
    // The flip test's sign bits, from the corners `p` after the move and
    // the normal (nx, ny, nz).
    template <class V>
    [[gnu::always_inline]] static inline int turnedBits(const V (&p)[3][3], const V& nx, const V& ny,
                                                        const V& nz)
    {
        return turnedSigns(p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2], p[2][0] - p[0][0],
                           p[2][1] - p[0][1], p[2][2] - p[0][2], nx, ny, nz);
    }
    static int holding(const Block& b, int other)
    {
        return holdingLanes({b.number[0], b.number[1], b.number[2]}, other);
    }

    [[gnu::target("avx")]] int turningEight(const Qel::Math::zuVec3f& to, int other) const
    {
        for (const Block& b : _blocks) {
            int lanes = turnedEight(b, to);
            if (lanes && (lanes &= ~holding(b, other))) return b.triangle[__builtin_ctz(unsigned(lanes))];
        }
        return -1;
    }
    int turningFours(const Qel::Math::zuVec3f& to, int other) const
    {
        for (const Block& b : _blocks) {
            int lanes = turnedFour(b, 0, to) | turnedFour(b, 4, to) << 4;
            if (lanes && (lanes &= ~holding(b, other))) return b.triangle[__builtin_ctz(unsigned(lanes))];
        }
        return -1;
    }
#endif

    std::vector<Block> _blocks;
    size_t _count = 0;
};

} // namespace Qel::Sg::mrm
