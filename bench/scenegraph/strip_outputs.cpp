// The triangle stripper's output on thousands of random meshes, one line a
// mesh (its number, kind, strip count, index count and a hash of the strip
// lengths and indices), to compare two builds of the stripper: run it
// against each and compare the lines.
//   zusg_strip_outputs [MESHES] [FIRST_SEED]
// The meshes: grids with holes, shuffled triangles and turned corners;
// random triangles over a small vertex pool (edges shared by many
// triangles in both directions, repeated triangles); fans around one
// vertex; any of them with degenerate triangles mixed in, a start offset,
// and 16- or 32-bit indices.
#include <zusg/zuSg.h>

#include "procedural_meshes.h"
#include "strip_output_hash.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace Qel::Sg;
using Qel::Attrs::zuGeometryAttr;
using Qel::Core::zuAdopt;
using Qel::Core::zuSmartPointer;
using Qel::Gfx::zuIndexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec3f;

namespace {

enum class StripOutputsKind { kGrid, kPool, kFan };
const char* const kStripOutputsKindNames[] = {"grid", "pool", "fan"};

struct StripOutputsMesh {
    StripOutputsKind kind;
    size_t vertices;
    std::vector<uint32_t> corners;
};

StripOutputsMesh gridWithHoles(std::mt19937& random)
{
    const int w = int(random() % 120) + 1, h = int(random() % 120) + 1;
    const meshes::Mesh g = meshes::grid(w, h);
    const unsigned holeOneIn = 2 + random() % 12;
    std::vector<uint32_t> corners;
    for (size_t t = 0; t < g.triangles(); ++t)
        if (random() % holeOneIn != 0)
            corners.insert(corners.end(), &g.corners[3 * t], &g.corners[3 * t + 3]);
    return {StripOutputsKind::kGrid, g.positions.size(), corners};
}

StripOutputsMesh randomPool(std::mt19937& random)
{
    const uint32_t pool = 3 + random() % 60;
    const size_t triangles = 1 + random() % 400;
    std::vector<uint32_t> corners;
    for (size_t t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k) corners.push_back(random() % pool);
    return {StripOutputsKind::kPool, pool, corners};
}

StripOutputsMesh fan(std::mt19937& random)
{
    const uint32_t rim = 3 + random() % 300;
    const bool closed = random() % 2;
    std::vector<uint32_t> corners;
    for (uint32_t i = 0; i + (closed ? 0 : 1) < rim; ++i)
        corners.insert(corners.end(), {0, 1 + i, 1 + (i + 1) % rim});
    return {StripOutputsKind::kFan, rim + 1, corners};
}

// Shuffles the triangles, turns their corners, renumbers the vertices and
// mixes degenerate triangles in, each by chance.
void stir(StripOutputsMesh& m, std::mt19937& random)
{
    std::vector<std::array<uint32_t, 3>> triangles;
    for (size_t t = 0; t + 2 < m.corners.size(); t += 3)
        triangles.push_back({m.corners[t], m.corners[t + 1], m.corners[t + 2]});
    if (random() % 2) std::shuffle(triangles.begin(), triangles.end(), random);
    if (random() % 2)
        for (auto& t : triangles) std::rotate(t.begin(), t.begin() + random() % 3, t.end());
    if (random() % 2) {
        std::vector<uint32_t> number(m.vertices);
        for (uint32_t v = 0; v < number.size(); ++v) number[v] = v;
        std::shuffle(number.begin(), number.end(), random);
        for (auto& t : triangles)
            for (uint32_t& v : t) v = number[v];
    }
    if (random() % 3 == 0) {
        const size_t degenerate = 1 + random() % 20;
        for (size_t i = 0; i < degenerate; ++i) {
            const uint32_t a = random() % m.vertices, b = random() % m.vertices;
            const size_t at = random() % (triangles.size() + 1);
            triangles.insert(triangles.begin() + ptrdiff_t(at), std::array<uint32_t, 3>{a, a, b});
        }
    }
    m.corners.clear();
    for (const auto& t : triangles) m.corners.insert(m.corners.end(), t.begin(), t.end());
}

zuSmartPointer<zuGeometryAttr> indexedList(const StripOutputsMesh& m, bool wide, int offset)
{
    zuSmartPointer<zuGeometryAttr> g = zuAdopt(zuGeometryAttr::_instantiate());
    g->configureVertexArray(zuVertexFormat::kPosition, int(m.vertices));
    for (int i = 0; i < int(m.vertices); ++i)
        g->getVertexArray()->setPosition(i, zuVec3f(float(i), 0.0f, 0.0f));
    g->configureIndexArray(int(m.corners.size()) + offset,
                           wide ? zuIndexArray::k32Bit : zuIndexArray::k16Bit);
    for (size_t i = 0; i < m.corners.size(); ++i) g->getIndexArray()->set(int(i) + offset, m.corners[i]);
    g->setPrimitive(3, int(m.corners.size() / 3), offset);
    return g;
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned meshCount = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 5000;
    const unsigned firstSeed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1;
    Qel::libZUSg_zezRegister();
    zuSmartPointer<zuVertexArrayHelper> helper = zuAdopt(zuVertexArrayHelper::_instantiate());
    for (unsigned seed = firstSeed; seed < firstSeed + meshCount; ++seed) {
        std::mt19937 random(seed);
        StripOutputsMesh m;
        switch (random() % 3) {
        case 0: m = gridWithHoles(random); break;
        case 1: m = randomPool(random); break;
        default: m = fan(random); break;
        }
        stir(m, random);
        const bool wide = m.vertices > 0xFFFF || random() % 2;
        const int offset = random() % 4 == 0 ? 3 * int(random() % 3) : 0;
        zuSmartPointer<zuGeometryAttr> source = indexedList(m, wide, offset);
        zuSmartPointer<zuGeometryAttr> strips;
        helper->strip(source, strips);
        std::printf("%u %s %zu", seed, kStripOutputsKindNames[int(m.kind)], m.corners.size() / 3);
        if (!strips)
            std::printf(" none\n");
        else if (strips.get() == source.get())
            std::printf(" source\n");
        else
            std::printf(" %d %d %08x\n", strips->getPrimitiveCount(), strips->getIndexArray()->getCount(),
                        unsigned(stripOutputHash(strips)));
    }
    return 0;
}
