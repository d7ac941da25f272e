// The live triangles around one vertex of the progressive-mesh builder,
// laid out for the flip test of many target points: grouped by the corner
// the vertex holds, eight triangles a block, the other corners' positions
// (or the fixed edge) in float lanes, so that the test runs eight (with
// AVX) or four triangles at a time with the arithmetic of mrm::flips, lane
// by lane, and gives the same answers.
#pragma once

#include <zucore/zuMath.h>

#include <cstddef>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Qel::Sg::mrm {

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
    static constexpr size_t kLanes = 8;
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Lanes that hold no triangle have a NaN normal: no comparison of
    // their test's value with 0 holds, so they never turn over.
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
        const V cx = e1y * e2z - e1z * e2y, cy = e1z * e2x - e1x * e2z, cz = e1x * e2y - e1y * e2x;
        const V d = nx * cx + ny * cy + nz * cz;
        return signBits(V(d <= V{}));
    }
    static int signBits(__m128 m) { return _mm_movemask_ps(m); }
    [[gnu::target("avx")]] static int signBits(__m256 m) { return _mm256_movemask_ps(m); }

    // A bit per lane of the four from `from` that holds vertex `other`.
    static int holdingFour(const Block& b, size_t from, int other)
    {
        const __m128i o = _mm_set1_epi32(other);
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.first + from));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.second + from));
        return _mm_movemask_ps(
            _mm_castsi128_ps(_mm_or_si128(_mm_cmpeq_epi32(first, o), _mm_cmpeq_epi32(second, o))));
    }
    static int holding(const Block& b, int other)
    {
        return holdingFour(b, 0, other) | holdingFour(b, 4, other) << 4;
    }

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
        static const bool eight = __builtin_cpu_supports("avx");
        return eight ? turningEight<moved>(g, to, other) : turningFours<moved>(g, to, other);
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

} // namespace Qel::Sg::mrm
