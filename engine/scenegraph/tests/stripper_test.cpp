// The triangle stripper: strips that share the source's vertices and draw
// the same triangles with the same winding.
#include "mesh_fixtures.h"

#include <random>

namespace sgtest {
namespace {

// Callers have to tell three outcomes apart: a new strip attribute, the source itself when it has
// nothing to strip or a bad index, and null for a source that is not indexed, where the result
// stays unset.
zuSmartPointer<zuGeometryAttr> stripped(zuGeometryAttr* source)
{
    zuSmartPointer<zuGeometryAttr> result;
    make<zuVertexArrayHelper>()->strip(source, result);
    return result;
}

TEST(Stripper, OneTriangleIsOneStripInStoredOrder)
{
    auto source = indexedTriangles(numbered(3), {2, 0, 1});
    auto s = stripped(source);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s.get(), source.get());
    EXPECT_EQ(s->getPrimitiveType(), 4);
    EXPECT_EQ(s->getPrimitiveCount(), 1);
    EXPECT_EQ(lengthsOf(s), (std::vector<int>{3}));
    EXPECT_EQ(indicesOf(s), (std::vector<uint32_t>{2, 0, 1}));
    // The strips bring only new indices. The vertex array is the very same object as the source's,
    // so a change to it would show in both.
    EXPECT_EQ(s->getVertexArray(), source->getVertexArray());
    EXPECT_FALSE(s->getIndexArray()->is32Bit());
}

TEST(Stripper, AQuadIsOneStripOfFour)
{
    Grid q = grid(1, 1);
    auto source = indexedTriangles(q.positions, q.corners);
    auto s = stripped(source);
    // The two triangles share an edge, so the second adds a single index: 3 + 1 = 4 in place of
    // the six source corners.
    EXPECT_EQ(lengthsOf(s), (std::vector<int>{4}));
    EXPECT_EQ(drawnFaces(s), drawnFaces(source));
}

TEST(Stripper, DegenerateTrianglesGiveNoStrips)
{
    // Both triangles repeat a corner. The result is a new, empty attribute and not null, unlike a
    // source that has no indices at all.
    auto source = indexedTriangles(numbered(3), {0, 0, 1, 2, 1, 1});
    auto s = stripped(source);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getPrimitiveCount(), 0);
    EXPECT_EQ(s->getIndexArray()->getCount(), 0);

    // A degenerate triangle among others is left out.
    auto mixed = indexedTriangles(numbered(4), {0, 1, 2, 3, 3, 1});
    EXPECT_EQ(indicesOf(stripped(mixed)), (std::vector<uint32_t>{0, 1, 2}));
}

TEST(Stripper, SourcesWithoutTrianglesOrVerticesComeBackThemselves)
{
    auto none = indexedTriangles(numbered(3), {});
    EXPECT_EQ(stripped(none).get(), none.get());
    auto noVertices = indexedTriangles({}, {0, 1, 2});
    EXPECT_EQ(stripped(noVertices).get(), noVertices.get());
    // Plain triangle lists are not stripped.
    EXPECT_EQ(stripped(drawable(3, numbered(3), 1)), nullptr);
}

TEST(Stripper, MoreThan65534IndicesAreWritten32Bit)
{
    // One strip over all 68,000 triangles would already take 68,002 indices, so the result is
    // above the limit however well the stripper does. The largest vertex number, 34,370, would fit
    // into 16 bits: the width follows the number of indices.
    Grid g = grid(200, 170); // 68,000 triangles over 34,371 vertices
    auto source = indexedTriangles(g.positions, g.corners);
    EXPECT_FALSE(source->getIndexArray()->is32Bit());
    auto s = stripped(source);
    EXPECT_GT(s->getIndexArray()->getCount(), 65534);
    EXPECT_TRUE(s->getIndexArray()->is32Bit());
}

TEST(Stripper, ATurnAgainstTheAlternationRepeatsAVertex)
{
    // A fan of four triangles around vertex 0: a strip around the hub has
    // to leave some triangle through the edge that is not the natural one.
    const std::vector<zuVec3f> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}};
    // After 1, 2, 0, 3, 4 a strip goes on across the edge 3-4, but the last triangle 0, 4, 5 lies
    // across 0-4. Repeating a vertex changes the edge, at the price of triangles with two equal
    // corners, which draw nothing.
    auto source = indexedTriangles(p, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5});
    auto s = stripped(source);
    ASSERT_EQ(s->getPrimitiveCount(), 1);
    const std::vector<uint32_t> indices = indicesOf(s);
    EXPECT_GT(indices.size(), 4u + 2u); // a vertex more than a plain strip
    EXPECT_EQ(drawnFaces(s), drawnFaces(source));
}

TEST(Stripper, VertexNumbersAboveTheIndexCountAreStripped)
{
    std::vector<zuVec3f> p = numbered(1001);
    p[1000] = {0, 1, 0};
    p[999] = {1, 1, 0};
    // Six indices refer to vertex numbers up to 1000, so any table looked up by vertex number must
    // be sized by the vertices and not by the indices. The triangles share the edge 999-1000 and
    // join into one strip of four.
    auto source = indexedTriangles(p, {998, 999, 1000, 1000, 999, 997});
    auto s = stripped(source);
    EXPECT_EQ(lengthsOf(s), (std::vector<int>{4}));
    EXPECT_EQ(drawnFaces(s), drawnFaces(source));
}

TEST(Stripper, AnIndexPastTheVerticesIsReportedAndNothingIsStripped)
{
    auto source = indexedTriangles(numbered(3), {0, 1, 5});
    ReportRecorder reports;
    EXPECT_EQ(stripped(source).get(), source.get());
    EXPECT_EQ(reports.count(), 1);
}

// Random grids: holes, shuffled triangles, turned corners, 16- and 32-bit
// indices. The strips turned back into triangles give the same triangles
// with the same winding.
struct RandomGrid {
    unsigned seed;
    bool wide;
};
// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// the struct. Its text becomes part of the test name, which allows only letters, digits and
// underscores, as in "seed3_32bit".
void PrintTo(const RandomGrid& c, std::ostream* os)
{
    *os << "seed" << c.seed << (c.wide ? "_32bit" : "_16bit");
}

class StripperRandomGrids : public testing::TestWithParam<RandomGrid> {};

TEST_P(StripperRandomGrids, StripsDrawTheSameTrianglesWithTheSameWinding)
{
    std::mt19937 random(GetParam().seed);
    Grid g = grid(int(random() % 30) + 1, int(random() % 30) + 1);
    std::vector<std::array<uint32_t, 3>> triangles;
    // About one triangle in eight is dropped, which leaves holes and borders where strips have to
    // end.
    for (size_t t = 0; t < g.corners.size(); t += 3)
        if (random() % 8 != 0) triangles.push_back({g.corners[t], g.corners[t + 1], g.corners[t + 2]});
    std::shuffle(triangles.begin(), triangles.end(), random);
    std::vector<uint32_t> corners;
    for (auto& t : triangles) {
        // Turning the corners, as from 0, 1, 2 to 1, 2, 0, keeps their cyclic order and so the
        // winding. Swapping two of them would turn the triangle over.
        std::rotate(t.begin(), t.begin() + random() % 3, t.end());
        corners.insert(corners.end(), t.begin(), t.end());
    }
    auto source = indexedTriangles(g.positions, corners, GetParam().wide);
    auto s = stripped(source);
    ASSERT_NE(s, nullptr);
    int total = 0;
    // No strip may be too short for a triangle, and the lengths must account for the whole index
    // array with nothing left over.
    for (int n : lengthsOf(s)) {
        EXPECT_GE(n, 3);
        total += n;
    }
    EXPECT_EQ(total, s->getIndexArray()->getCount());
    // This bound checks that triangles are really joined: 100 of them must give fewer than 52
    // strips. One strip per triangle would fail from three triangles on.
    EXPECT_LT(s->getPrimitiveCount(), int(triangles.size()) / 2 + 2);
    EXPECT_EQ(drawnFaces(s), drawnFaces(source));
}

std::vector<RandomGrid> randomGrids()
{
    std::vector<RandomGrid> cases;
    // Every third seed (3, 6, 9 and 12) uses 32-bit indices, the other eight 16-bit ones.
    for (unsigned seed = 1; seed <= 12; ++seed) cases.push_back({seed, seed % 3 == 0});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Seeds, StripperRandomGrids, testing::ValuesIn(randomGrids()),
                         [](const testing::TestParamInfo<RandomGrid>& info) {
                             return testing::PrintToString(info.param);
                         });

} // namespace
} // namespace sgtest
