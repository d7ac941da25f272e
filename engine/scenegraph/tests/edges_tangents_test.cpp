// Feature edges (borders and creases as a line list) and tangent frames.
#include "mesh_fixtures.h"

namespace sgtest {
namespace {

zuSmartPointer<zuVertexArrayHelper> helper() { return make<zuVertexArrayHelper>(); }

using Segment = std::pair<zuVec3f, zuVec3f>;

// Vertices 2k and 2k + 1 form one line. The bound i + 1 keeps the second read inside the array,
// also for an odd count or an empty one.
std::vector<Segment> segments(const zuGeometryAttr* lines)
{
    std::vector<Segment> out;
    const zuVertexArray* va = lines->getVertexArray();
    for (int i = 0; i + 1 < va->getVertexCount(); i += 2)
        out.emplace_back(va->getPosition(i), va->getPosition(i + 1));
    return out;
}

// Two triangles over the edge (0,0,0)-(1,0,0); the second lies in the plane
// z = 0 or is folded up by 90 degrees.
zuSmartPointer<zuGeometryAttr> hinge(bool folded)
{
    const zuVec3f far = folded ? zuVec3f(0, 0, 1) : zuVec3f(0, -1, 0);
    // The second triangle walks the common edge from 1 to 0, against the first. Their windings
    // therefore agree: both normals are +z when flat, and the folded one turns to +y, exactly 90
    // degrees away.
    return indexedTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, far}, {0, 1, 2, 1, 0, 3});
}

TEST(FeatureEdges, AClosedMeshHasNoBorder)
{
    Grid c = cube();
    // Each edge of the cube has two triangles, so no border is left, and a negative angle asks for
    // no creases. The result is then null, not an empty line list.
    EXPECT_EQ(helper()->extractEdges(indexedTriangles(c.positions, c.corners), 0, -1), nullptr);
    // Written out, the cube is welded first.
    EXPECT_EQ(helper()->extractEdges(drawable(3, writtenOut(c), 12), 0, -1), nullptr);
}

TEST(FeatureEdges, OneTriangleGivesItsThreeEdgesWhateverTheAngle)
{
    // A negative angle asks for borders only. An edge with a single triangle has no second face to
    // compare with, so it is kept at each of these angles.
    for (float angle : {-1.0f, 0.0f, 10.0f, 90.0f}) {
        SCOPED_TRACE(angle);
        auto lines =
            helper()->extractEdges(indexedTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}), 0, angle);
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->getPrimitiveType(), 1);
        EXPECT_EQ(lines->getPrimitiveCount(), 3);
        EXPECT_EQ(lines->getIndexArray(), nullptr);
        EXPECT_EQ(lines->getVertexFormat(), zuVertexFormat::kPosition | zuVertexFormat::kColor);
        EXPECT_EQ(lines->getVertexCount(), 6);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(lines->getVertexArray()->getColor(i), 0xff000000u);
        // Edges (smaller vertex, larger vertex) in the order offered.
        const std::vector<Segment> expected = {
            {{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 1, 0}}};
        // The third edge is walked from vertex 2 to vertex 0 but comes out as 0 to 2, since the
        // smaller number goes first.
        EXPECT_EQ(segments(lines), expected);
    }
}

TEST(FeatureEdges, CreasesAppearWhereTheFacesTurnMoreThanTheAngle)
{
    struct Case {
        const char* name;
        bool folded;
        float angle;
        int lines;
    };
    // The hinge has five edges, four of them borders. The faces turn by 90 degrees, so limits of
    // 10 and 89 add the fold as two more lines, while 91 leaves it out. With -1 even the folded
    // edge is not a crease.
    const Case cases[] = {
        {"flat, borders", false, -1, 4},     {"flat, 10 degrees", false, 10, 4},
        {"folded, borders", true, -1, 4},    {"folded, 10 degrees", true, 10, 6},
        {"folded, 89 degrees", true, 89, 6}, {"folded, 91 degrees", true, 91, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = helper()->extractEdges(hinge(c.folded), 0, c.angle);
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->getPrimitiveCount(), c.lines);
        // A fold is listed twice, once with each face's normal.
        const std::vector<Segment> s = segments(lines);
        const Segment fold{{0, 0, 0}, {1, 0, 0}};
        EXPECT_EQ(std::count(s.begin(), s.end(), fold), c.lines == 6 ? 2 : 0);
    }
}

TEST(FeatureEdges, StripsAreWalkedAndLinesPushedAlongTheNormals)
{
    // A strip of two triangles over a unit square, normals +z.
    auto strip = drawable(4, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 0, {4}, kPosNormal);
    for (int i = 0; i < 4; ++i) strip->getVertexArray()->setNormal(i, {0, 0, 1});
    // The offset of 0.5 moves each line along the vertex normal, here straight up to z = 0.5. The
    // diagonal is shared by both triangles of the strip, which leaves the four sides.
    auto lines = helper()->extractEdges(strip, 0.5f, -1);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->getPrimitiveCount(), 4);
    for (int i = 0; i < lines->getVertexCount(); ++i)
        EXPECT_EQ(lines->getVertexArray()->getPosition(i).z, 0.5f);
    // The attribute itself is not changed by the weld.
    EXPECT_EQ(strip->getIndexArray(), nullptr);
    EXPECT_EQ(strip->getVertexCount(), 4);
}

TEST(FeatureEdges, OtherPrimitiveTypesAndBadIndicesGiveNothing)
{
    EXPECT_EQ(helper()->extractEdges(drawable(1, numbered(4), 2), 0, -1), nullptr);
    ReportRecorder reports;
    // Three vertices allow the indices 0 to 2, so the 3 is out of range. The whole call gives
    // nothing and reports once, instead of returning the edges found so far.
    EXPECT_EQ(helper()->extractEdges(indexedTriangles(numbered(3), {0, 1, 3}), 0, -1), nullptr);
    EXPECT_EQ(reports.count(), 1);
}

// Grid edges shared by two triangles leave only the border: 4 w edges.
TEST(FeatureEdges, AGridKeepsItsBorder)
{
    Grid g = grid(20, 20);
    // Neighbouring triangles of the flat grid turn by 0 degrees, which is below the limit of 5, so
    // only 4 * 20 = 80 border edges remain.
    auto lines = helper()->extractEdges(indexedTriangles(g.positions, g.corners), 0, 5);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->getPrimitiveCount(), 80);
}

// ---- tangent frames -------------------------------------------------------------------------

// A plane z = 0 with texture coordinates (x, y), plus `unused` vertices no
// triangle uses.
zuSmartPointer<zuGeometryAttr> mappedPlane(int w, int h, int unused, bool wide)
{
    Grid g = grid(w, h);
    const int used = int(g.positions.size());
    // The extra vertices go behind the grid's own, so the indices of the triangles stay valid and
    // a test can find the unused ones at the end.
    for (int i = 0; i < unused; ++i) g.positions.emplace_back(-1.0f, -1.0f, float(i));
    auto plane = indexedTriangles(g.positions, g.corners, wide, kPosUv);
    for (int i = 0; i < used; ++i)
        plane->getVertexArray()->setTextureCoord(0, i, {g.positions[size_t(i)].x, g.positions[size_t(i)].y});
    return plane;
}

TEST(TangentFrames, AMappedPlaneGetsTheTextureAxes)
{
    auto plane = mappedPlane(3, 2, 1, false);
    helper()->generateTangentsAndBinormals(plane, 0);
    // The array is fetched after the call, because adding tangents and binormals changes the
    // vertex format.
    const zuVertexArray* va = plane->getVertexArray();
    const uint32_t frame = zuVertexFormat::kTangent | zuVertexFormat::kBinormal;
    EXPECT_EQ(va->getFormat() & frame, frame);
    // A grid three cells wide has four vertices in a row, so vertex 5 is the second one of the
    // second row, at (1, 1).
    EXPECT_EQ(va->getTextureCoord(0, 5), zuVec2f(1, 1)); // the rest of the vertex is kept
    const int unused = va->getVertexCount() - 1;
    for (int i = 0; i < unused; ++i) {
        EXPECT_EQ(va->getTangent(i), zuVec3f(1, 0, 0)) << i;
        EXPECT_EQ(va->getBinormal(i), zuVec3f(0, 1, 0)) << i;
    }
    // A vertex that no triangle uses collects no direction to normalise. Tangent and binormal both
    // fall back to (0, 0, 1).
    EXPECT_EQ(va->getTangent(unused), zuVec3f(0, 0, 1));
    EXPECT_EQ(va->getBinormal(unused), zuVec3f(0, 0, 1));
}

TEST(TangentFrames, APlainDrawableIsWeldedForGood)
{
    Grid g = grid(1, 1);
    auto plane = drawable(3, writtenOut(g), 2, {}, kPosUv);
    for (int i = 0; i < 6; ++i) {
        const zuVec3f p = plane->getVertexArray()->getPosition(i);
        plane->getVertexArray()->setTextureCoord(0, i, {p.x, p.y});
    }
    plane->getVertexArray()->setUsage(1);
    helper()->generateTangentsAndBinormals(plane, 0);
    // The weld is written back here, while extractEdges leaves its input alone. The six written
    // corners become four vertices with an index array, so indices into the old vertices no longer
    // hold.
    ASSERT_NE(plane->getIndexArray(), nullptr);
    EXPECT_EQ(plane->getVertexCount(), 4);
    // The usage bit set before is kept, and the call adds to it instead of replacing it.
    EXPECT_EQ(plane->getVertexArray()->getUsage(), 1 | 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plane->getVertexArray()->getTangent(i), zuVec3f(1, 0, 0));
}

TEST(TangentFrames, ThirtyTwoBitIndicesAreReadAtTheirWidth)
{
    // 70,000 unused vertices first: the plane's vertices are numbered
    // above 65,535, which 16-bit reading would cut.
    Grid g = grid(2, 2);
    std::vector<zuVec3f> positions(70000, zuVec3f(5, 5, 5));
    positions.insert(positions.end(), g.positions.begin(), g.positions.end());
    std::vector<uint32_t> corners;
    // Cut to 16 bits, index 70004 would read as 4468, one of the filler vertices. The tangents
    // would then land there and the plane would keep the fallback.
    for (uint32_t c : g.corners) corners.push_back(c + 70000);
    auto plane = indexedTriangles(positions, corners, true, kPosUv);
    for (int i = 0; i < int(g.positions.size()); ++i)
        plane->getVertexArray()->setTextureCoord(0, 70000 + i,
                                                 {g.positions[size_t(i)].x, g.positions[size_t(i)].y});
    helper()->generateTangentsAndBinormals(plane, 0);
    const zuVertexArray* va = plane->getVertexArray();
    EXPECT_EQ(va->getTangent(70004), zuVec3f(1, 0, 0));
    EXPECT_EQ(va->getBinormal(70004), zuVec3f(0, 1, 0));
    // Vertex 4 is a filler with the same offset as the plane's vertex 70004. It must still hold
    // the fallback, which shows that the offset was not lost.
    EXPECT_EQ(va->getTangent(4), zuVec3f(0, 0, 1));
}

TEST(TangentFrames, FlatTextureGradientsAddNothing)
{
    // Every vertex has the same texture coordinate: no axis has a gradient.
    auto plane = mappedPlane(1, 1, 0, false);
    // Equal coordinates give each triangle a texture area of zero, which cannot be divided by.
    // Such triangles are left out of the sums, and the vertices end with the same fallback as
    // unused ones.
    for (int i = 0; i < 4; ++i) plane->getVertexArray()->setTextureCoord(0, i, {0.5f, 0.5f});
    helper()->generateTangentsAndBinormals(plane, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plane->getVertexArray()->getTangent(i), zuVec3f(0, 0, 1));
}

TEST(TangentFrames, AMissingTextureUnitOrBadIndexChangesNothing)
{
    auto plane = mappedPlane(1, 1, 0, false);
    // The format has texture unit 0 only, so asking for unit 1 must leave even the vertex format
    // as it was.
    helper()->generateTangentsAndBinormals(plane, 1);
    EXPECT_EQ(plane->getVertexFormat(), kPosUv);
    // Index 9 does not fit three vertices. The unchanged format shows that nothing was added to
    // the vertices before the call gave up with its one report.
    auto broken = indexedTriangles(numbered(3), {0, 1, 9}, false, kPosUv);
    ReportRecorder reports;
    helper()->generateTangentsAndBinormals(broken, 0);
    EXPECT_EQ(broken->getVertexFormat(), kPosUv);
    EXPECT_EQ(reports.count(), 1);
}

} // namespace
} // namespace sgtest
