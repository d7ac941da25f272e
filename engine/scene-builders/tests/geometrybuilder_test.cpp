// The first-generation geometry builder: tables of positions, normals,
// colours and triangles become one geometry per shader index under an
// attribute set; corners are shared within a position; damaged indices are
// dropped with one warning.
#include "geometry_fixture.h"

#include <ostream>

namespace exptest {
namespace {

using Qel::Gfx::zuVertexFormat;

// The built geometries of a builder after its delayed validation.
std::vector<zuGeometry*> build(zuImpGeometryBuilder* builder)
{
    // Geometry exists only after this call, so a test must finish filling tables, indices and
    // flags on the builder first. The result holds raw pointers, which is why the callers keep the
    // builder in a local while they look at them.
    builder->delayedValidate();
    return geometriesBelow(builder->getNode());
}

TEST(GeometryBuilder, QuadWithoutShadersSharesItsCorners)
{
    auto b = gridBuilder("quad", 1, 1);
    b->setForceIndexGeometry(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    auto* set = zuAttrSet::dynamicCast(b->getNode());
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->getName(), "quad");
    EXPECT_STREQ(g[0]->getName(), "quad");
    EXPECT_TRUE(g[0]->getTriggerState());
    zuGeometryAttr* attr = geometryAttr(g[0]);
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->getPrimitiveType(), int(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES));
    EXPECT_EQ(attr->getPrimitiveCount(), 2);
    // Four positions, four vertices in position order.
    EXPECT_EQ(attr->getVertexCount(), 4);
    // Positions are numbered row by row, 0 and 1 below, 2 and 3 above. The triangles 0 1 3 and 0 3
    // 2 share the diagonal from 0 to 3, so six corners need only four vertices.
    EXPECT_EQ(usedVertices(attr), (std::vector<int>{0, 1, 3, 0, 3, 2}));
    const zuVertexFormat format(attr->getVertexFormat());
    EXPECT_TRUE(format.hasPosition());
    EXPECT_TRUE(format.hasNormal());
    EXPECT_FALSE(format.hasColor());
    EXPECT_EQ(format.getTextureSetCount(), 0);
    EXPECT_FALSE(attr->getIndexArray()->is32Bit());
}

TEST(GeometryBuilder, LowerPositionsComeFirstThenFirstAppearance)
{
    // One triangle naming positions 2, 0, 2 with two different normals at
    // position 2.
    auto b = make<zuImpGeometryBuilder>("tri");
    // Position 1 is in the table but no triangle names it, so it must not take a vertex number.
    b->setVerticesCount(3);
    for (int i = 0; i < 3; ++i) b->setVertex(i, zuVec3f(float(i), 0, 0));
    b->setNormalCount(2);
    b->setNormal(0, zuVec3f(0, 0, 1));
    b->setNormal(1, zuVec3f(0, 1, 0));
    auto t = triangle(2, 0, 2);
    // Corner by corner this gives position 2 with normal 1, position 0 with normal 0 and position
    // 2 with normal 0. Numbering by first appearance alone would give 0, 1, 2; ordering by
    // position first gives 1, 0, 2.
    t->setNormalIndices(1, 0, 0);
    b->addTriangle(t);
    b->setForceIndexGeometry(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    zuGeometryAttr* attr = geometryAttr(g[0]);
    // Vertices: position 0, then position 2 with normal 1, then with normal 0.
    EXPECT_EQ(usedVertices(attr), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(attr->getVertexArray()->getNormal(1).y, 1.f);
    EXPECT_EQ(attr->getVertexArray()->getNormal(2).z, 1.f);
}

TEST(GeometryBuilder, CubeWithFaceNormalsGetsFourVerticesPerFace)
{
    auto b = cubeBuilder("cube");
    b->setForceIndexGeometry(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    zuGeometryAttr* attr = geometryAttr(g[0]);
    // A cube has 8 positions, but each belongs to three faces with different normals. Corners are
    // shared only when the normal agrees too, so 8 times 3 gives 24 vertices; within a face, two
    // triangles with 6 corners share 4.
    EXPECT_EQ(attr->getVertexCount(), 24);
    EXPECT_EQ(attr->getPrimitiveCount(), 12);
    // Each vertex keeps its face's normal: every triangle is flat.
    for (int t = 0; t < 12; ++t) {
        int c[3];
        ASSERT_TRUE(attr->getTriangle(t, c));
        const zuVec3f n = attr->getVertexArray()->getNormal(c[0]);
        for (int k = 1; k < 3; ++k) EXPECT_EQ(attr->getVertexArray()->getNormal(c[k]).x, n.x);
    }
}

TEST(GeometryBuilder, WithoutForcedIndexEveryCornerIsAVertex)
{
    auto b = gridBuilder("grid", 2, 1);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    zuGeometryAttr* attr = geometryAttr(g[0]);
    EXPECT_EQ(attr->getIndexArray(), nullptr);
    // Four triangles with three corners each. The grid has only 6 positions, so 12 shows that
    // nothing is shared.
    EXPECT_EQ(attr->getVertexCount(), 12);
    EXPECT_EQ(attr->getPrimitiveCount(), 4);
    // The corners keep their positions in triangle order.
    const std::vector<zuVec3f> p = usedPositions(attr);
    // ASSERT rather than EXPECT, because the lines below index into p and must not run when it is
    // too short.
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(p[1].x, 1.f); // triangle 0 corner 1: position 1
    EXPECT_EQ(p[2].y, 1.f); // corner 2: position 4 = (1, 1)
}

TEST(GeometryBuilder, ColoursAndFlagsReachTheGeometry)
{
    auto b = gridBuilder("grid", 1, 1);
    b->setVertexColorCount(4);
    // Colour i has the red value 0.25 times i, so a vertex can be traced back to its colour entry:
    // entry 3 gives 0.75.
    for (int i = 0; i < 4; ++i) b->setVertexColor(i, zuVec4f(0.25f * float(i), 0, 0, 1));
    b->setCollidable(false);
    b->setInvisible(true);
    b->setForceIndexGeometry(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_FALSE(g[0]->getFlags() & zuNode::IS_COLLIDABLE);
    EXPECT_TRUE(g[0]->getFlags() & zuNode::IS_INVISIBLE);
    zuGeometryAttr* attr = geometryAttr(g[0]);
    EXPECT_TRUE(zuVertexFormat(attr->getVertexFormat()).hasColor());
    // The tolerance is one step of an 8-bit channel. 0.75 lies at 191.25 of 255 steps, so a value
    // rounded to either neighbour, 191 or 192, still passes.
    EXPECT_NEAR(attr->getVertexArray()->getColorVec4(3).x, 0.75f, 1.f / 255);
}

TEST(GeometryBuilder, GroupsFollowTheShaderIndices)
{
    // Two shader entries, both null: two groups built without shader, with
    // one texture coordinate set asked for.
    auto b = gridBuilder("grid", 2, 1);
    b->setShaderCount(2);
    // Triangles 1 and 3 move to index 1 while 0 and 2 stay at index 0, so the groups interleave in
    // the cache and the builder has to collect them by index, not by runs.
    b->getTriangleCache()->get(1)->setShaderIndex(1);
    b->getTriangleCache()->get(3)->setShaderIndex(1);
    b->setForceIndexGeometry(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(geometryAttr(g[0])->getPrimitiveCount(), 2);
    // The quad without shader entries gets no texture coordinate set. Here the entries alone make
    // the difference, although both are null.
    EXPECT_EQ(zuVertexFormat(geometryAttr(g[0])->getVertexFormat()).getTextureSetCount(), 1);
    // Group 1 starts with triangle 1, whose first corner is position 0 at x = 0. Had triangle 3
    // come first, x would be 1.
    EXPECT_EQ(usedPositions(geometryAttr(g[1]))[0].x, 0.f);
}

TEST(GeometryBuilder, ShaderIndexOutsideTheRangeBuildsAGroupWithoutShader)
{
    ReportRecorder reports;
    auto b = gridBuilder("grid", 2, 1);
    // One index above the range and one below it. Both triangles must end up in the same group,
    // which keeps the count of geometries at two.
    b->getTriangleCache()->get(0)->setShaderIndex(3);
    b->getTriangleCache()->get(2)->setShaderIndex(-2);
    std::vector<zuGeometry*> g = build(b);
    // Shader 0 first, then the triangles without shader.
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(geometryAttr(g[0])->getPrimitiveCount(), 2);
    EXPECT_EQ(geometryAttr(g[1])->getPrimitiveCount(), 2);
    ASSERT_EQ(reports.reports().size(), 1u);
    // No shader count was set, and index 0 is still accepted then; this is why the range reads 0
    // to 0. Both triangles are counted in a single report.
    EXPECT_EQ(
        reports.reports()[0].text,
        "2 triangles of geometry grid have a shader index outside 0 to 0 and are built without shader.");
}

// Triangles that name entries outside their tables.
struct DamageCase {
    // Also becomes the last part of the test's name, so it must be unique among the cases and hold
    // only letters, digits and underscores.
    const char* name;
    // A plain function pointer, so the lambdas below cannot capture anything. The builder is
    // passed along with the triangle because the UV cases have to size its tables as well.
    void (*damage)(zuImpGeometryBuilder*, zuImpTriangle*);
};
// Lets GoogleTest print the case by its name in messages instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const DamageCase& c) { return os << c.name; }

class DamagedTriangles : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedTriangles, AreDroppedWithOneWarning)
{
    ReportRecorder reports;
    // Two by two cells give 9 positions, numbered 0 to 8, and 8 triangles. Index 9 is therefore
    // the first one past the positions.
    auto b = gridBuilder("grid", 2, 2);
    b->setVertexColorCount(9);
    // Two damaged triangles; the other six are built.
    GetParam().damage(b, b->getTriangleCache()->get(1));
    // The same function runs a second time on the same builder, so whatever a case does to the
    // builder must be repeatable. The UV cases set the same counts twice.
    GetParam().damage(b, b->getTriangleCache()->get(6));
    b->setForceIndexGeometry(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    // The UV cases add records only to the damaged triangles. The other six have none and must
    // still be built.
    EXPECT_EQ(geometryAttr(g[0])->getPrimitiveCount(), 6);
    // The grid spans 0 to 2 in x, so a corner beyond 2 cannot have come from its position table.
    for (const zuVec3f& p : usedPositions(geometryAttr(g[0]))) EXPECT_LE(p.x, 2.f);
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].text,
              "2 of 8 triangles of geometry grid have indices outside their tables and "
              "are dropped.");
}

// Most cases sit right at an edge of their table, where a comparison that is off by one would
// show. The generator at the end names the tests after the cases.
INSTANTIATE_TEST_SUITE_P(
    Indices, DamagedTriangles,
    ::testing::Values(DamageCase{"negativePosition",
                                 [](zuImpGeometryBuilder*, zuImpTriangle* t) { t->setPointIndex(1, -1); }},
                      DamageCase{"positionAtTheCount",
                                 [](zuImpGeometryBuilder*, zuImpTriangle* t) { t->setPointIndex(2, 9); }},
                      DamageCase{"normalAtTheCount",
                                 [](zuImpGeometryBuilder*, zuImpTriangle* t) { t->setNormalIndex(0, 9); }},
                      DamageCase{"negativeColour",
                                 [](zuImpGeometryBuilder*, zuImpTriangle* t) { t->setColorIndex(2, -5); }},
                      DamageCase{"uvAtTheCount",
                                 [](zuImpGeometryBuilder* b, zuImpTriangle* t) {
                                     // The set has to exist before its coordinates can be counted,
                                     // so this comes first.
                                     b->setUVSetCount(1);
                                     b->setTextureCoordCount(0, 4);
                                     // The first argument is the set, the other three are one
                                     // index per corner. With 4 coordinates the valid indices are
                                     // 0 to 3, so only the last corner is wrong, and that is
                                     // enough to drop the triangle.
                                     t->appendUVIndices(0, 0, 1, 4);
                                 }},
                      DamageCase{"uvOfAMissingSet",
                                 [](zuImpGeometryBuilder* b, zuImpTriangle* t) {
                                     b->setUVSetCount(1);
                                     // The corner indices are all 0; what is wrong is the set
                                     // number 3, as only set 0 exists.
                                     t->appendUVIndices(3, 0, 0, 0);
                                 }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(GeometryBuilder, UvRecordsCheckedAgainstTheirSets)
{
    auto b = gridBuilder("grid", 1, 1);
    auto t = triangle(0, 1, 2);
    EXPECT_TRUE(b->uvAreOk(t)); // no UV sets
    b->setUVSetCount(2);
    EXPECT_EQ(b->getTextureCoordCount(1), 0); // never sized
    // Set 1 now accepts the indices 0 to 2, which the record 0, 1, 2 below uses up to the limit.
    b->setTextureCoordCount(1, 3);
    EXPECT_TRUE(b->uvAreOk(t)); // no records
    t->appendUVIndices(1, 0, 1, 2);
    EXPECT_TRUE(b->uvAreOk(t));
    t->appendUVIndices(0, 0, 0, 0); // set 0 holds nothing
    // The good record for set 1 is still there: one bad record is enough to fail the whole
    // triangle.
    EXPECT_FALSE(b->uvAreOk(t));
    // Set 0 is still empty, so the answer does not require every set to be filled.
    EXPECT_TRUE(b->hasTextureCoordinate());
}

TEST(GeometryBuilder, EveryTriangleDamagedLeavesNoNode)
{
    auto b = gridBuilder("grid", 1, 1);
    // Cuts the position table down to entry 0 after the triangles were made. Both 0 1 3 and 0 3 2
    // now name missing positions, so no triangle is left to build from.
    b->setVerticesCount(1);
    ReportRecorder reports;
    build(b);
    EXPECT_EQ(b->getNode(), nullptr);
}

// A mesh of n distinct positions, one triangle per three (the last one
// reaching back), every position used.
zuSmartPointer<zuImpGeometryBuilder> distinctMesh(const char* name, int n)
{
    auto b = make<zuImpGeometryBuilder>(name);
    b->setVerticesCount(n);
    // The z value is the position's own number, so no two positions are equal and z alone
    // identifies one. Floats hold whole numbers of this size exactly.
    for (int i = 0; i < n; ++i) b->setVertex(i, zuVec3f(float(i % 1000), float(i / 1000), float(i)));
    int i = 0;
    // For n = 65537 the loop makes 21845 triangles and stops at i = 65535 with two positions left.
    // The extra triangle then takes 65534, 65535 and 65536. n must be at least 3, or that triangle
    // would get negative indices.
    for (; i + 2 < n; i += 3) b->addTriangle(triangle(i, i + 1, i + 2));
    if (i < n) b->addTriangle(triangle(n - 3, n - 2, n - 1));
    return b;
}

int largeArrayWarnings(const ReportRecorder& reports)
{
    // Counts by a piece of the message, so unrelated reports do not disturb the result.
    int n = 0;
    for (const auto& r : reports.reports())
        if (r.text.find("has more than 64K vertices") != std::string::npos) ++n;
    return n;
}

TEST(GeometryBuilder, AboveSixtyFourKVerticesOneWarningAndWideIndices)
{
    struct Row {
        int vertices;
        int warnings;
        bool wide;
    };
    // The two sides of the limit: 65536 vertices have 65535 as their highest index, which still
    // fits 16 bits, while one more vertex needs index 65536.
    for (const Row& r : {Row{65536, 0, false}, Row{65537, 1, true}}) {
        // A new recorder for each row, so the second row does not count reports of the first.
        ReportRecorder reports;
        auto b = distinctMesh("big", r.vertices);
        b->setForceIndexGeometry(true);
        std::vector<zuGeometry*> g = build(b);
        ASSERT_EQ(g.size(), 1u);
        zuGeometryAttr* attr = geometryAttr(g[0]);
        EXPECT_EQ(attr->getVertexCount(), r.vertices);
        EXPECT_EQ(largeArrayWarnings(reports), r.warnings) << r.vertices;
        EXPECT_EQ(attr->getIndexArray()->is32Bit(), r.wide) << r.vertices;
        // A row without warning may have no report at all, so the text below must not be read for
        // it.
        if (!r.warnings) continue;
        EXPECT_EQ(reports.reports()[0].text, "Vertex array in geometry big has more than 64K vertices");
    }
}

TEST(GeometryBuilder, SeventyThousandVerticesReadBackThroughTheirIndices)
{
    ReportRecorder reports;
    const int n = 70000;
    auto b = distinctMesh("big", n);
    b->setForceIndexGeometry(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    const std::vector<zuVec3f> p = usedPositions(geometryAttr(g[0]));
    // One position per corner in triangle order: 70000 positions give 23334 triangles and 70002
    // corners, because the last triangle reuses two positions.
    ASSERT_EQ(p.size(), size_t(b->getTriangleCount()) * 3);
    for (int t = 0; t < b->getTriangleCount(); ++t)
        for (int k = 0; k < 3; ++k) {
            const zuVec3f expected =
                b->getVertexCache()->get(b->getTriangleCache()->get(t)->getPointIndex(k));
            // An index cut to 16 bits would show here: 69999 would turn into 4463 and bring back
            // that position's z.
            ASSERT_EQ(p[size_t(t * 3 + k)].z, expected.z) << t << " " << k;
        }
}

// The handler's answer 2 silences the report site for the rest of the run:
// checked in a child process, so that the other tests keep the warning.
int silencingHandler(int, const char*)
{
    // Static, so the count runs on across all builds in the child process and a report from any
    // later build is noticed.
    static int calls = 0;
    ++calls;
    if (calls > 1) std::exit(3); // a second report would mean the site was not silenced
    return 2;
}

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(GeometryBuilderDeathTest, AnswerTwoSilencesTheLargeArrayWarning)
{
    // The block runs in a child process, so the handler and the silenced site disappear with it.
    // The parent sees only the exit code: 0 when the end is reached, 3 when the handler is called
    // twice.
    EXPECT_EXIT(
        {
            Qel::Core::zuSetReportHandler(&silencingHandler);
            for (int i = 0; i < 2; ++i) {
                // The smallest size that warns. The first round draws the report and the second
                // must stay quiet, as must the flat mesh after the loop, whose 21846 triangles
                // make 65538 unshared vertices.
                auto b = distinctMesh("big", 65537);
                b->setForceIndexGeometry(true);
                b->delayedValidate();
            }
            // The non-indexed form shares the site.
            auto b = distinctMesh("flat", 65537);
            b->delayedValidate();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GeometryBuilder, ValidateQueuesOnTheRootOrReportsItsAbsence)
{
    ReportRecorder reports;
    auto orphan = gridBuilder("orphan", 1, 1);
    // No root was set and the builder was not appended to one, so there is nothing to queue on;
    // the call reports this and returns.
    orphan->validate();
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].text, "The scene builder should not be NULL.");

    auto root = rootWithGroups({});
    auto b = gridBuilder("mesh", 1, 1);
    root->appendChild(b);
    b->validate();
    // Comes after the mesh's own validate, so that the mesh is already waiting in the delayed list
    // when the root works through it.
    root->validate();
    // The list still holds the mesh after the root's validation, and holds it once.
    EXPECT_EQ(root->getDelayedTreeList()->getCount(), 1);
    // The mesh hangs under the scene's root as an attribute set.
    EXPECT_EQ(childNames(root->getNode()), "mesh");
    EXPECT_EQ(geometriesBelow(root->getNode()).size(), 1u);
}

} // namespace
} // namespace exptest
