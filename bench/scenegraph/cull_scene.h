// The scenes of the culling, picking and compiled-graph benchmarks, as
// numbers that the engine's version and the reference's version both build
// from.
//
// Culling: a grid of 250 x 200 translations in the plane z = 0, each over
// one small triangle, under one group per row: 100,000 bounded nodes (and
// the rows). The eye stands 106 units in front of the grid's centre and
// looks down -z with a 60 degree horizontal field of view, so that it sees
// about a fifth of the grid.
//
// Picking: a height field of 224 x 224 quads (100,352 triangles) and 10,000
// rays straight down onto it.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace cullbench {

constexpr int kColumns = 250;
constexpr int kRows = 200;
constexpr int kCells = kColumns * kRows;
constexpr float kEyeDistance = 106.0f;
constexpr float kHorizontalFov = 60.0f; // degrees
constexpr float kAspect = 1.5f;
constexpr float kNear = 1.0f;
constexpr float kFar = 1000.0f;

inline float verticalFovDegrees()
{
    const float h = kHorizontalFov * 0.017453292f;
    return 2.0f * std::atan(std::tan(h / 2.0f) / kAspect) / 0.017453292f;
}
inline void eye(float out[3])
{
    out[0] = kColumns / 2.0f;
    out[1] = kRows / 2.0f;
    out[2] = kEyeDistance;
}
// Where cell (column, row) stands.
inline void cellOrigin(int column, int row, float out[3])
{
    out[0] = float(column);
    out[1] = float(row);
    out[2] = 0.0f;
}
// The triangle every cell draws, in the cell's own space.
constexpr float kTriangle[3][3] = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}};

constexpr int kFieldQuads = 224;
constexpr int kRays = 10000;

inline float fieldHeight(int x, int y)
{
    return 0.5f * std::sin(float(x) * 0.3f) * std::cos(float(y) * 0.2f);
}

struct HeightField {
    std::vector<float> positions; // x, y, z per vertex
    std::vector<uint32_t> corners;
};
inline HeightField heightField()
{
    HeightField f;
    const int n = kFieldQuads + 1;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            f.positions.insert(f.positions.end(), {float(x), float(y), fieldHeight(x, y)});
    for (int y = 0; y < kFieldQuads; ++y)
        for (int x = 0; x < kFieldQuads; ++x) {
            const uint32_t a = uint32_t(y * n + x), b = a + 1, c = a + uint32_t(n), d = c + 1;
            f.corners.insert(f.corners.end(), {a, b, d, a, d, c});
        }
    return f;
}
// Ray i starts above the field at (x, y, 10) and points down -z, 20 long.
inline void rayStart(int i, float out[3])
{
    uint32_t s = uint32_t(i) * 2654435761u;
    out[0] = 0.5f + float(s % 22300u) / 100.0f;
    s = s * 1664525u + 1013904223u;
    out[1] = 0.5f + float((s >> 8) % 22300u) / 100.0f;
    out[2] = 10.0f;
}
constexpr float kRayLength = 20.0f;

// Compiled graphs: 100 animated translations, each over 10 geometries.
constexpr int kAnimated = 100;
constexpr int kPerAnimated = 10;

} // namespace cullbench
