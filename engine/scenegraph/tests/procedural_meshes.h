// Procedural meshes for the geometry-tool tests and benchmarks: positions
// and the vertex numbers of each triangle's corners, counter-clockwise seen
// from outside.
#pragma once

#include <zucore/zuMath.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace meshes {

using Qel::Math::zuVec3f;

struct Mesh {
    std::vector<zuVec3f> positions;
    std::vector<uint32_t> corners;
    size_t triangles() const { return corners.size() / 3; }
};

// w x h quads in the plane z = 0, two triangles a quad, row after row;
// vertex (x, y) is number y (w + 1) + x.
inline Mesh grid(int w, int h)
{
    Mesh m;
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) m.positions.emplace_back(float(x), float(y), 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = uint32_t(y * (w + 1) + x), b = a + 1, c = a + uint32_t(w) + 1, d = c + 1;
            m.corners.insert(m.corners.end(), {a, b, d, a, d, c});
        }
    return m;
}

// The unit cube as 12 triangles over 8 shared corners.
inline Mesh cube()
{
    Mesh m;
    for (int i = 0; i < 8; ++i)
        m.positions.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    m.corners = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    return m;
}

// The unit sphere in `slices` x `stacks` with one vertex at each pole:
// 2 slices (stacks - 1) triangles.
inline Mesh sphere(int slices, int stacks)
{
    constexpr float kPi = 3.14159265f;
    Mesh m;
    m.positions.emplace_back(0.0f, 0.0f, 1.0f);
    for (int i = 1; i < stacks; ++i) {
        const float theta = kPi * float(i) / float(stacks);
        for (int j = 0; j < slices; ++j) {
            const float phi = 2 * kPi * float(j) / float(slices);
            m.positions.emplace_back(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                     std::cos(theta));
        }
    }
    m.positions.emplace_back(0.0f, 0.0f, -1.0f);
    const uint32_t south = uint32_t(m.positions.size() - 1);
    auto ring = [&](int i, int j) { return uint32_t(1 + (i - 1) * slices + (j % slices)); };
    for (int j = 0; j < slices; ++j) m.corners.insert(m.corners.end(), {0, ring(1, j), ring(1, j + 1)});
    for (int i = 1; i + 1 < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const uint32_t a = ring(i, j), b = ring(i, j + 1), c = ring(i + 1, j), d = ring(i + 1, j + 1);
            m.corners.insert(m.corners.end(), {a, c, d, a, d, b});
        }
    for (int j = 0; j < slices; ++j)
        m.corners.insert(m.corners.end(), {south, ring(stacks - 1, j + 1), ring(stacks - 1, j)});
    return m;
}

// The positions of the corners, one vertex per corner.
inline std::vector<zuVec3f> writtenOut(const Mesh& m)
{
    std::vector<zuVec3f> out;
    for (uint32_t c : m.corners) out.push_back(m.positions[c]);
    return out;
}

} // namespace meshes
