// Geometry splitting: drawables above 65,534 vertices or indices become
// balanced pieces that draw the same primitives.
#include "mesh_fixtures.h"

namespace sgtest {
namespace {

// A geometry holding the attributes.
zuSmartPointer<zuGeometry> holding(std::initializer_list<zuGeometryAttr*> attrs)
{
    auto geometry = make<zuGeometry>();
    for (zuGeometryAttr* a : attrs) geometry->addGeometryAttr(a);
    return geometry;
}

// The list holds bare pointers and keeps nothing alive, so the geometry has to outlive it and must
// not be split again while the list is in use.
std::vector<const zuGeometryAttr*> attrsOf(const zuGeometry* geometry)
{
    std::vector<const zuGeometryAttr*> out;
    for (int i = 0; i < geometry->getGeometryAttrCount(); ++i)
        out.push_back(zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i)));
    return out;
}

// Positions that tell every vertex apart: vertex i at (i mod 1000, i / 1000, 0).
std::vector<zuVec3f> distinct(int n)
{
    // The division is an integer one: vertex 49998 lands at (998, 49, 0). Coordinates are small
    // whole numbers, which floats hold exactly, so positions can be compared for equality.
    std::vector<zuVec3f> p;
    for (int i = 0; i < n; ++i) p.emplace_back(float(i % 1000), float(i / 1000), 0.0f);
    return p;
}

void split(zuGeometry* geometry) { make<zuVertexArrayHelper>()->split(geometry); }

TEST(GeometrySplit, ATriangleListOf99999VerticesBecomesTwoBalancedPieces)
{
    // Cuts fall between triangles: 33,333 of them halve into 16,666 and 16,667, which is 49,998
    // and 50,001 vertices. The second piece therefore starts at source vertex 49998.
    auto source = drawable(3, distinct(99999), 33333);
    auto geometry = holding({source});
    split(geometry);
    const auto parts = attrsOf(geometry);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->getVertexCount(), 49998);
    EXPECT_EQ(parts[1]->getVertexCount(), 50001);
    EXPECT_EQ(parts[0]->getPrimitiveCount(), 16666);
    EXPECT_EQ(parts[1]->getPrimitiveCount(), 16667);
    EXPECT_EQ(parts[1]->getVertexArray()->getPosition(0), source->getVertexArray()->getPosition(49998));
    EXPECT_EQ(drawnFaces(parts), drawnFaces(source));
}

TEST(GeometrySplit, TheLimitIs65534VerticesOrIndices)
{
    // Exactly at the limit nothing may change, so the test compares pointers: the geometry must
    // keep the same attribute list object and the same attribute in it, not equal copies.
    auto keep = drawable(0, distinct(65534), 65534);
    auto geometry = holding({keep});
    zuAttrList* list = geometry->getAttrs();
    split(geometry);
    EXPECT_EQ(geometry->getAttrs(), list);
    ASSERT_EQ(geometry->getGeometryAttrCount(), 1);
    EXPECT_EQ(geometry->getGeometryAttr(0), keep.get());

    // 65,535 is 3 x 21,845, so one vertex above the limit is still a whole number of triangles.
    auto cut = drawable(3, distinct(65535), 21845);
    geometry = holding({cut});
    split(geometry);
    EXPECT_EQ(geometry->getGeometryAttrCount(), 2);

    // An index array of 65,535 entries over three vertices is split too.
    std::vector<uint32_t> corners(65535);
    // The corners repeat 0, 1, 2, so only the index count is above the limit. Both pieces need all
    // three vertices, which is why each one ends up with a vertex count of 3.
    for (size_t i = 0; i < corners.size(); ++i) corners[i] = uint32_t(i % 3);
    geometry = holding({indexedTriangles(distinct(3), corners)});
    split(geometry);
    EXPECT_EQ(geometry->getGeometryAttrCount(), 2);
    for (const zuGeometryAttr* g : attrsOf(geometry)) EXPECT_EQ(g->getVertexCount(), 3);
}

TEST(GeometrySplit, CutStripsShareTheirJointsAndFansGoOnFromTheHub)
{
    struct Case {
        const char* name;
        int type;
        int secondLength;
        // Source vertices at the start of the second piece.
        std::vector<int> secondStarts;
    };
    // Each strip or fan of 70,000 is cut after 35,000 vertices, and the second piece repeats what
    // its first primitive needs. A triangle strip repeats two vertices (70,000 - 34,998 = 35,002),
    // a line strip one (70,000 - 34,999 = 35,001), and a fan its hub and the last rim vertex (1 +
    // 70,000 - 34,999 = 35,002). Without them the primitives across the cut would be lost.
    const Case cases[] = {
        {"triangle strip", 4, 35002, {34998, 34999, 35000}},
        {"line strip", 2, 35001, {34999, 35000}},
        {"triangle fan", 5, 35002, {0, 34999, 35000}},
    };
    const std::vector<zuVec3f> positions = distinct(70000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = drawable(c.type, positions, 0, {70000});
        auto geometry = holding({source});
        split(geometry);
        const auto parts = attrsOf(geometry);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(lengthsOf(parts[0]), (std::vector<int>{35000}));
        EXPECT_EQ(lengthsOf(parts[1]), (std::vector<int>{c.secondLength}));
        for (size_t k = 0; k < c.secondStarts.size(); ++k)
            EXPECT_EQ(parts[1]->getVertexArray()->getPosition(int(k)), positions[size_t(c.secondStarts[k])]);
        // A line strip draws no triangles, so its lengths and starting positions are the whole
        // check.
        if (c.type != 2) {
            EXPECT_EQ(drawnFaces(parts), drawnFaces(source));
        }
    }
}

TEST(GeometrySplit, ACutTriangleStripKeepsTheWindingOfEveryTriangle)
{
    // 70,002 vertices give an odd piece size of 35,001; the second piece must
    // still start on an even vertex, or all its triangles would turn over.
    const std::vector<zuVec3f> positions = distinct(70002);
    auto source = drawable(4, positions, 0, {70002});
    auto geometry = holding({source});
    split(geometry);
    const auto parts = attrsOf(geometry);
    ASSERT_EQ(parts.size(), 2u);
    // Triangles of a strip alternate in winding by position. Going back the usual two vertices
    // from 35,001 would start the second piece at 34,999, which is odd.
    EXPECT_EQ(drawnFaces(parts), drawnFaces(source));
}

TEST(GeometrySplit, SmallStripsArePackedIntoPieces)
{
    // 70 strips of 1,000 vertices: two pieces of whole strips.
    auto source = drawable(4, distinct(70000), 0, std::vector<int>(70, 1000));
    auto geometry = holding({source});
    split(geometry);
    const auto parts = attrsOf(geometry);
    ASSERT_EQ(parts.size(), 2u);
    // No strip is cut here, so no joint vertices are repeated: the lengths stay at 1,000 and each
    // piece has 35 x 1,000 = 35,000 vertices.
    EXPECT_EQ(lengthsOf(parts[0]), std::vector<int>(35, 1000));
    EXPECT_EQ(lengthsOf(parts[1]), std::vector<int>(35, 1000));
    EXPECT_EQ(drawnFaces(parts), drawnFaces(source));
}

TEST(GeometrySplit, IndexedPiecesHoldOnlyTheVerticesTheyUse)
{
    Grid g = grid(200, 200); // 80,000 triangles over 40,401 vertices
    auto source = indexedTriangles(g.positions, g.corners, true);
    auto geometry = holding({source});
    split(geometry);
    const auto parts = attrsOf(geometry);
    // 80,000 triangles have 240,000 indices, and three pieces of at most 65,534 could hold only
    // 196,602, so four are needed.
    ASSERT_EQ(parts.size(), 4u);
    for (const zuGeometryAttr* p : parts) {
        // The pieces keep the index width of the source, although vertex numbers below 20,000
        // would fit into 16 bits.
        EXPECT_TRUE(p->getIndexArray()->is32Bit());
        EXPECT_LE(p->getIndexArray()->getCount(), 65534);
        // A piece that carried the whole vertex array along would have 40,401 vertices and fail
        // here.
        EXPECT_LT(p->getVertexCount(), 20000);
        // Pieces number their vertices in the source's order.
        EXPECT_LT(p->getVertexArray()->getPosition(0).y,
                  p->getVertexArray()->getPosition(p->getVertexCount() - 1).y);
    }
    EXPECT_EQ(drawnFaces(parts), drawnFaces(source));
}

TEST(GeometrySplit, AttributesThatCannotBeSplitStayWholeWithAReport)
{
    struct Case {
        const char* name;
        zuSmartPointer<zuGeometryAttr> attr;
    };
    // 65,535 entries put the array just above the limit, so a split is due and the single bad
    // entry has to be what prevents it.
    std::vector<uint32_t> badCorners(65535, 0);
    badCorners[7] = 3; // past the three vertices
    // All three attributes are above the limit, and each has a different reason to stay whole. In
    // the last one the strip lengths add up to 70,005 over 70,000 vertices.
    const Case cases[] = {
        {"primitive type 7", drawable(7, distinct(70000), 1)},
        {"index past the vertices", indexedTriangles(distinct(3), badCorners)},
        {"strip lengths past the vertices", drawable(4, distinct(70000), 0, {70000, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto small = drawable(3, distinct(3), 1);
        auto geometry = holding({small, c.attr});
        // The recorder is created after the fixtures and before the split, so the one report it
        // counts belongs to the split.
        ReportRecorder reports;
        split(geometry);
        EXPECT_EQ(reports.count(), 1);
        ASSERT_EQ(geometry->getGeometryAttrCount(), 2);
        EXPECT_EQ(geometry->getGeometryAttr(0), small.get());
        // The pointer comparison shows that the refused attribute is the same object as before, in
        // its old place, and not a rebuilt copy.
        EXPECT_EQ(geometry->getGeometryAttr(1), c.attr.get());
    }
}

TEST(GeometrySplit, OtherAttributesKeepTheirPlaces)
{
    auto small = drawable(3, distinct(3), 1);
    auto material = make<zuMaterialAttr>();
    // Primitive type 1 takes two vertices per primitive here: 80,000 vertices for 40,000
    // primitives, halved into 40,000 and 20,000 for each piece.
    auto big = drawable(1, distinct(80000), 40000);
    auto geometry = make<zuGeometry>();
    geometry->addGeometryAttr(small);
    geometry->addGeometryAttr(big);
    geometry->addGeometryAttr(material);
    split(geometry);
    // The two pieces take the place of the big attribute, so the material behind it moves from
    // place 2 to place 3 and the order is kept.
    ASSERT_EQ(geometry->getGeometryAttrCount(), 4);
    EXPECT_EQ(geometry->getGeometryAttr(0), small.get());
    EXPECT_EQ(geometry->getGeometryAttr(3), material.get());
    for (int i : {1, 2}) {
        auto* piece = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
        EXPECT_EQ(piece->getPrimitiveType(), 1);
        EXPECT_EQ(piece->getVertexCount(), 40000);
        EXPECT_EQ(piece->getPrimitiveCount(), 20000);
    }
}

} // namespace
} // namespace sgtest
