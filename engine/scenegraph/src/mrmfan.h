// The live triangles around one vertex of the progressive-mesh builder,
// laid out for the flip test of many target points: grouped by the corner
// the vertex holds, the other corners' positions (or the fixed edge) in
// plain float arrays, so that the test runs over whole arrays with the
// arithmetic of mrm::flips, lane by lane, and gives the same answers.
#pragma once

#include <zucore/zuMath.h>

#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Qel::Sg::mrm {

class zuMrmFan {
public:
    // Forgets the triangles.
    void clear()
    {
        for (Group& g : _group) g.clear();
    }

    // Adds triangle `triangle` whose corner `moved` (0 to 2) is the fan's
    // vertex: `corner` its corner positions, `number` its corner vertex
    // numbers, `normal` its normal.
    void add(int triangle, const Qel::Math::zuVec3f (&corner)[3], const int (&number)[3],
             const Qel::Math::zuVec3f& normal, int moved)
    {
        Group& g = _group[moved];
        // The two vectors the test does not compute from the target point:
        // corners 1 and 2 when corner 0 moves, else corner 0 and the edge
        // from it that does not end at the moved corner.
        const int other1 = moved == 0 ? 1 : 0, other2 = moved == 2 ? 1 : 2;
        Qel::Math::zuVec3f u, w;
        if (moved == 0) {
            u = corner[1];
            w = corner[2];
        } else {
            u = corner[0];
            w = corner[other2] - corner[0];
        }
        g.ux.push_back(u.x);
        g.uy.push_back(u.y);
        g.uz.push_back(u.z);
        g.wx.push_back(w.x);
        g.wy.push_back(w.y);
        g.wz.push_back(w.z);
        g.nx.push_back(normal.x);
        g.ny.push_back(normal.y);
        g.nz.push_back(normal.z);
        g.first.push_back(number[other1]);
        g.second.push_back(number[other2]);
        g.triangle.push_back(triangle);
    }

    // A triangle that turns over when the vertex moves to `to` (the new
    // normal's dot product with the old one is 0 or less), among those that
    // do not hold vertex `other`; -1 when none does.
    int turningTriangle(const Qel::Math::zuVec3f& to, int other) const
    {
        for (int moved = 0; moved < 3; ++moved) {
            const int t = turningIn(_group[moved], moved, to, other);
            if (t >= 0) return t;
        }
        return -1;
    }

private:
    struct Group {
        std::vector<float> ux, uy, uz, wx, wy, wz, nx, ny, nz;
        std::vector<int> first, second; // the other corners' numbers, in corner order
        std::vector<int> triangle;
        void clear()
        {
            for (std::vector<float>* v : {&ux, &uy, &uz, &wx, &wy, &wz, &nx, &ny, &nz}) v->clear();
            for (std::vector<int>* v : {&first, &second, &triangle}) v->clear();
        }
    };
    // One lane of the test: the dot product of the normal with the cross
    // product of the two edges from the first corner (after the move).
    static bool flipsAt(const Group& g, size_t i, float e1x, float e1y, float e1z, float e2x, float e2y,
                        float e2z, int other)
    {
        const float cx = e1y * e2z - e1z * e2y, cy = e1z * e2x - e1x * e2z, cz = e1x * e2y - e1y * e2x;
        const float d = g.nx[i] * cx + g.ny[i] * cy + g.nz[i] * cz;
        return d <= 0.0f && g.first[i] != other && g.second[i] != other;
    }
    // The two edges from the first corner of triangle i after corner
    // `moved` went to `to`.
    struct Edges {
        float e1x, e1y, e1z, e2x, e2y, e2z;
    };
    static Edges edgesAt(const Group& g, size_t i, int moved, const Qel::Math::zuVec3f& to)
    {
        if (moved == 0)
            return {g.ux[i] - to.x, g.uy[i] - to.y, g.uz[i] - to.z,
                    g.wx[i] - to.x, g.wy[i] - to.y, g.wz[i] - to.z};
        if (moved == 1) return {to.x - g.ux[i], to.y - g.uy[i], to.z - g.uz[i], g.wx[i], g.wy[i], g.wz[i]};
        return {g.wx[i], g.wy[i], g.wz[i], to.x - g.ux[i], to.y - g.uy[i], to.z - g.uz[i]};
    }

#if defined(__SSE2__)
    // Four lanes at a time, each with the scalar arithmetic (separate
    // multiplications and additions in the same order, so the same bits).
    static int turningIn(const Group& g, int moved, const Qel::Math::zuVec3f& to, int other)
    {
        const size_t n = g.nx.size(), full = n / 4 * 4;
        const __m128 tx = _mm_set1_ps(to.x), ty = _mm_set1_ps(to.y), tz = _mm_set1_ps(to.z);
        const __m128 zero = _mm_setzero_ps();
        const __m128i otherLanes = _mm_set1_epi32(other);
        for (size_t i = 0; i < full; i += 4) {
            const __m128 ux = _mm_loadu_ps(&g.ux[i]), uy = _mm_loadu_ps(&g.uy[i]),
                         uz = _mm_loadu_ps(&g.uz[i]);
            const __m128 wx = _mm_loadu_ps(&g.wx[i]), wy = _mm_loadu_ps(&g.wy[i]),
                         wz = _mm_loadu_ps(&g.wz[i]);
            __m128 e1x, e1y, e1z, e2x, e2y, e2z;
            if (moved == 0) {
                e1x = _mm_sub_ps(ux, tx), e1y = _mm_sub_ps(uy, ty), e1z = _mm_sub_ps(uz, tz);
                e2x = _mm_sub_ps(wx, tx), e2y = _mm_sub_ps(wy, ty), e2z = _mm_sub_ps(wz, tz);
            } else if (moved == 1) {
                e1x = _mm_sub_ps(tx, ux), e1y = _mm_sub_ps(ty, uy), e1z = _mm_sub_ps(tz, uz);
                e2x = wx, e2y = wy, e2z = wz;
            } else {
                e1x = wx, e1y = wy, e1z = wz;
                e2x = _mm_sub_ps(tx, ux), e2y = _mm_sub_ps(ty, uy), e2z = _mm_sub_ps(tz, uz);
            }
            const __m128 cx = _mm_sub_ps(_mm_mul_ps(e1y, e2z), _mm_mul_ps(e1z, e2y));
            const __m128 cy = _mm_sub_ps(_mm_mul_ps(e1z, e2x), _mm_mul_ps(e1x, e2z));
            const __m128 cz = _mm_sub_ps(_mm_mul_ps(e1x, e2y), _mm_mul_ps(e1y, e2x));
            const __m128 d = _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&g.nx[i]), cx), _mm_mul_ps(_mm_loadu_ps(&g.ny[i]), cy)),
                _mm_mul_ps(_mm_loadu_ps(&g.nz[i]), cz));
            const __m128i holdsOther = _mm_or_si128(
                _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&g.first[i])), otherLanes),
                _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&g.second[i])), otherLanes));
            const int lanes = _mm_movemask_ps(
                _mm_castsi128_ps(_mm_andnot_si128(holdsOther, _mm_castps_si128(_mm_cmple_ps(d, zero)))));
            if (lanes) return g.triangle[i + size_t(__builtin_ctz(unsigned(lanes)))];
        }
        for (size_t i = full; i < n; ++i) {
            const Edges e = edgesAt(g, i, moved, to);
            if (flipsAt(g, i, e.e1x, e.e1y, e.e1z, e.e2x, e.e2y, e.e2z, other)) return g.triangle[i];
        }
        return -1;
    }
#else
    static int turningIn(const Group& g, int moved, const Qel::Math::zuVec3f& to, int other)
    {
        for (size_t i = 0, n = g.nx.size(); i < n; ++i) {
            const Edges e = edgesAt(g, i, moved, to);
            if (flipsAt(g, i, e.e1x, e.e1y, e.e1z, e.e2x, e.e2y, e.e2z, other)) return g.triangle[i];
        }
        return -1;
    }
#endif

    Group _group[3];
};

} // namespace Qel::Sg::mrm
