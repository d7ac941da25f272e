// The module-based geometry builder: groups by shader index, shared
// corners, points, lines and triangles, indexed or de-indexed geometry,
// decoration with flags, culling and lighting, and damaged module indices
// dropped with one warning.
#include "geometry_fixture.h"

#include <ostream>

namespace exptest {

// Splits every group into an empty group and the group itself, so that a
// group of zero entities stands before a built one.
class zuExpEmptyGroupModule : public zuImpGeometryModule {
    ZU_DECLARE_CLASS(zuExpEmptyGroupModule)
public:
    zuSmartPointer<zuImpVertexGroupList> buildGroups(zuImpGeometryBuilder2*, zuImpVertexGroup* group) override
    {
        auto list = make<zuImpVertexGroupList>();
        // This copy gets no index list, which makes it the group of zero entities. The second copy
        // takes over the list of the original group.
        list->append(createGroupAndCopyModules(group, true));
        zuSmartPointer<zuImpVertexGroup> whole = createGroupAndCopyModules(group, true);
        whole->setIndexList(group->getIndexList());
        list->append(whole);
        return list;
    }
};
ZU_CLASS(zuExpEmptyGroupModule, zuImpGeometryModule, Qel::Core::ZU_CONCRETE)

namespace {

using Qel::Gfx::zuVertexFormat;

std::vector<zuGeometry*> build(zuImpGeometryBuilder2* builder)
{
    // Builds at once, where validate() would need a root builder to queue on, so a builder
    // standing alone can be tested. The geometries returned belong to the builder's node, so the
    // builder must outlive their use.
    builder->delayedValidate();
    return geometriesBelow(builder->getNode());
}

TEST(GeometryBuilder2, GridSharesItsCornersWhenIndexed)
{
    auto b = moduleGrid("grid", 2, 2, true);
    b->setForceIndexed(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    // The builder's node is a group holding the decorated attribute set.
    EXPECT_STREQ(b->getNode()->getType()->getName(), "zuGroup");
    EXPECT_STREQ(b->getNode()->getName(), "grid");
    EXPECT_EQ(childNames(b->getNode()), "grid");
    auto* set = zuAttrSet::dynamicCast(zuGroup::dynamicCast(b->getNode())->getChild(0));
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set->getTriggerState());
    zuGeometryAttr* attr = geometryAttr(g[0]);
    // 8 triangles have 24 corners, but they lie on 3 x 3 grid points. Corners with the same
    // position and normal indices become one vertex.
    EXPECT_EQ(attr->getVertexCount(), 9);
    EXPECT_EQ(attr->getPrimitiveCount(), 8);
    EXPECT_TRUE(zuVertexFormat(attr->getVertexFormat()).hasNormal());
    // Vertices in order of first corner: grid points 0, 1, 4, 3, 2, 5, ...
    EXPECT_EQ(usedVertices(attr)[0], 0);
    // The third corner of the first quad is p + w + 1 = 0 + 3 + 1 = 4, the grid point (1, 1),
    // hence y = 1.
    EXPECT_EQ(usedPositions(attr)[2].y, 1.f);
    EXPECT_EQ(attr->getVertexArray()->getNormal(5).z, 1.f);
}

TEST(GeometryBuilder2, DeindexedUnlessForced)
{
    auto b = moduleGrid("grid", 2, 1);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    zuGeometryAttr* attr = geometryAttr(g[0]);
    EXPECT_EQ(attr->getIndexArray(), nullptr);
    // 2 quads make 4 triangles of 3 corners, one vertex per corner, although the grid has just 6
    // points.
    EXPECT_EQ(attr->getVertexCount(), 12);
    // The corners' positions survive de-indexing.
    zuImpGeometryPositions* positions = zuImpGeometryPositions::dynamicCast(b->getModule(0));
    const std::vector<zuVec3f> p = usedPositions(attr);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(p[size_t(c)].x, positions->getPositions()->get(positions->getIndex(c)).x);
}

TEST(GeometryBuilder2, ModuleIndexListsSizedFromTheEntities)
{
    auto b = make<zuImpGeometryBuilder2>("b");
    b->setEntityCount(10);
    b->setEntitySize(3);
    auto perCorner = make<zuImpGeometryPositions>();
    auto perEntity = make<zuImpGeometryFlags>();
    // Width is the number of corners that share one index. 10 entities of 3 corners make 30
    // corners: 30 indices at the default width of 1, 10 at width 3.
    perEntity->setWidth(3);
    EXPECT_EQ(b->appendModule(perCorner), 0);
    EXPECT_EQ(b->appendModule(perEntity), 1);
    EXPECT_EQ(perCorner->getIndexCount(), 30);
    EXPECT_EQ(perEntity->getIndexCount(), 10);
    EXPECT_EQ(b->appendModule(nullptr), -1);
    // The result is the place in the builder's whole module list: the first flags module stands at
    // 1, behind the positions.
    EXPECT_EQ(b->getModuleIndex(zuImpGeometryFlags::getClassMetaSafe(), 0), 1);
    auto zeroWidth = make<zuImpGeometryNormals>();
    zeroWidth->setWidth(0); // kept at 1
    b->appendModule(zeroWidth);
    EXPECT_EQ(zeroWidth->getIndexCount(), 30);
}

// Entity sizes and their primitives.
struct PrimitiveCase {
    const char* name;
    int size;
    int primitive;
    int primitives; // of 6 entities
    bool warns;
};
std::ostream& operator<<(std::ostream& os, const PrimitiveCase& c) { return os << c.name; }

class EntitySize : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(EntitySize, GivesItsPrimitive)
{
    const PrimitiveCase& c = GetParam();
    ReportRecorder reports;
    // 7 positions are fewer than the corners of most cases, so the indices wrap and vertices are
    // shared. Corner k uses position k % 7, whose x is that same number, as the loop at the end
    // checks.
    auto b = moduleStrip("strip", 6, c.size, 7);
    b->setForceIndexed(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    zuGeometryAttr* attr = geometryAttr(g[0]);
    EXPECT_EQ(attr->getPrimitiveType(), c.primitive);
    EXPECT_EQ(attr->getPrimitiveCount(), c.primitives);
    EXPECT_EQ(attr->getIndexArray()->getCount(), 6 * c.size);
    // Compared with the expected flag rather than just looked for, so sizes 1 to 3 must also stay
    // silent.
    EXPECT_EQ(reports.saw("Unable to handle this primitive type, using points."), c.warns);
    // Every corner's position through the indices.
    const std::vector<zuVec3f> p = usedPositions(attr);
    ASSERT_EQ(p.size(), size_t(6 * c.size));
    for (int k = 0; k < 6 * c.size; ++k) EXPECT_EQ(p[size_t(k)].x, float(k % 7));
}

// Size 4 has no primitive of its own and falls back to points, where each corner counts: 6
// entities of 4 corners give 24 primitives. The other sizes give one primitive per entity.
INSTANTIATE_TEST_SUITE_P(Sizes, EntitySize,
                         ::testing::Values(PrimitiveCase{"points", 1, 0, 6, false},
                                           PrimitiveCase{"lines", 2, 1, 6, false},
                                           PrimitiveCase{"triangles", 3, 3, 6, false},
                                           PrimitiveCase{"quadsAsPoints", 4, 0, 24, true}),
                         [](const ::testing::TestParamInfo<PrimitiveCase>& info) {
                             // The name becomes part of the test's name, so gtest needs it unique
                             // and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

TEST(GeometryBuilder2, GroupsWithoutShaderFirstThenByShaderIndex)
{
    // Entities with shader indices 0, -1, 1, 0 of two shaders.
    auto b = moduleStrip("strip", 4, 3, 12);
    // There are as many positions as corners, so entity e starts at x = 3 * e. The first x of a
    // group therefore tells which entity it holds.
    shaderModule(b, 2, {0, -1, 1, 0});
    b->setForceIndexed(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 3u);
    // Group sizes 1 (entity 1), 2 (entities 0 and 3), 1 (entity 2).
    EXPECT_EQ(geometryAttr(g[0])->getPrimitiveCount(), 1);
    // x = 3 is entity 1, the one with index -1: the group without a shader comes before the
    // others.
    EXPECT_EQ(usedPositions(geometryAttr(g[0]))[0].x, 3.f);
    EXPECT_EQ(geometryAttr(g[1])->getPrimitiveCount(), 2);
    // Entry 3 is the first corner of the group's second triangle. x = 9 names entity 3, so
    // entities with equal shader indices are joined even when they are not neighbours.
    EXPECT_EQ(usedPositions(geometryAttr(g[1]))[3].x, 9.f);
    EXPECT_EQ(usedPositions(geometryAttr(g[2]))[0].x, 6.f);
}

TEST(GeometryBuilder2, OneShaderForAllKeepsOneGroupWithTheModule)
{
    auto b = moduleStrip("strip", 100, 3, 12);
    zuSmartPointer<zuImpGeometryShaderModule> shaders = shaderModule(b, 2, std::vector<int>(100, 0));
    // Calls buildGroups directly, since the list of groups and their modules cannot be seen in the
    // built nodes.
    zuSmartPointer<zuImpVertexGroupList> groups = b->buildGroups();
    ASSERT_EQ(groups->getCount(), 1);
    EXPECT_EQ(groups->get(0)->getIndexCount(), 100);
    // find gives the position in the list. The module must stay with the group even though there
    // was nothing to split.
    EXPECT_GE(groups->get(0)->getModuleList()->find(shaders), 0);
}

TEST(GeometryBuilder2, ShaderIndexAtTheCountIsReportedAndBuiltWithoutShader)
{
    ReportRecorder reports;
    auto b = moduleStrip("strip", 3, 3, 9);
    // With 2 shaders the valid indices are 0 and 1, so entity 1 is one past the end. It is kept,
    // but moves to the group without a shader, which is built first.
    shaderModule(b, 2, {1, 2, 1});
    b->setForceIndexed(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(geometryAttr(g[0])->getPrimitiveCount(), 1); // no shader: entity 1
    EXPECT_EQ(usedPositions(geometryAttr(g[0]))[0].x, 3.f);
    EXPECT_EQ(geometryAttr(g[1])->getPrimitiveCount(), 2);
    // One report for the one bad entity. The text shows the index and then the count, here 2/2.
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].type, int(Qel::Core::kReportError));
    EXPECT_EQ(reports.reports()[0].text, "Shader index out of range (2/2) for geometry strip");
}

TEST(GeometryBuilder2, GroupWithoutShaderLosesItsTextureCoordinates)
{
    auto b = moduleStrip("strip", 2, 3, 6);
    auto uv = make<zuImpGeometryTextureCoordinates>("uv");
    uv->setCount(1);
    uv->setUVSetIndex(0);
    b->appendModule(uv);
    // Index -1 for both entities leaves one group with no shader. Its vertex format must then have
    // no texture set, although the uv module is there.
    shaderModule(b, 1, {-1, -1});
    b->setForceIndexed(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(zuVertexFormat(geometryAttr(g[0])->getVertexFormat()).getTextureSetCount(), 0);
}

TEST(GeometryBuilder2, TextureCoordinatesWithoutShaderModuleAreWritten)
{
    // No shader module is appended here, unlike in the test before. The coordinates are dropped
    // when a shader module gives the group no shader, not when there is no such module.
    auto b = moduleStrip("strip", 2, 3, 6);
    auto uv = make<zuImpGeometryTextureCoordinates>("uv");
    uv->setCount(6);
    for (int i = 0; i < 6; ++i) uv->setTextureCoordinate(i, zuVec2f(0.1f * float(i), 0.5f));
    b->appendModule(uv);
    // Reversed, so that the coordinate index differs from the corner number. Corner 0 takes
    // coordinate 5 with u = 0.1 * 5 = 0.5; a mix-up with the position index would give 0.
    for (int c = 0; c < 6; ++c) uv->setIndex(c, 5 - c);
    b->setForceIndexed(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    zuGeometryAttr* attr = geometryAttr(g[0]);
    EXPECT_EQ(zuVertexFormat(attr->getVertexFormat()).getTextureSetCount(), 1);
    EXPECT_EQ(attr->getVertexCount(), 6);
    EXPECT_FLOAT_EQ(attr->getVertexArray()->getTextureCoord(0, 0).x, 0.5f);
}

TEST(GeometryBuilder2, FlagsModuleDecoratesTheGeometry)
{
    auto b = moduleStrip("strip", 2, 3, 6);
    auto flags = make<zuImpGeometryFlags>("flags");
    flags->setCollidable(false);
    flags->setInvisible(true);
    b->appendModule(flags);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_FALSE(g[0]->getFlags() & zuNode::IS_COLLIDABLE);
    EXPECT_TRUE(g[0]->getFlags() & zuNode::IS_INVISIBLE);

    // Without a flags module the geometry keeps the node defaults.
    auto plain = moduleStrip("plain", 2, 3, 6);
    std::vector<zuGeometry*> h = build(plain);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_FALSE(h[0]->getFlags() & zuNode::IS_INVISIBLE);
}

TEST(GeometryBuilder2, CullingAndLightingFromTheTreeBuilder)
{
    // Both builders hang under one root because the state attributes are shared within a scene,
    // which the last check compares by pointer.
    auto root = rootWithGroups({});
    auto b = moduleStrip("strip", 2, 3, 6);
    root->appendChild(b);
    b->setFaceCulling(zuImpTreeBuilder::BackFaceCulling);
    b->setLightingState(zuImpTreeBuilder::DisableLighting);
    auto other = moduleStrip("other", 2, 3, 6);
    root->appendChild(other);
    other->setFaceCulling(zuImpTreeBuilder::BackFaceCulling);
    b->delayedValidate();
    other->delayedValidate();
    auto* set = zuAttrSet::dynamicCast(zuGroup::dynamicCast(b->getNode())->getChild(0));
    // Culling comes before lighting in the set, so the two are read by fixed position below. The
    // second builder sets culling alone and gets a single attribute.
    ASSERT_EQ(set->getAttrCount(), 2);
    auto* cull = Qel::Attrs::zuCullFaceAttr::dynamicCast(set->getAttr(0));
    ASSERT_NE(cull, nullptr);
    EXPECT_TRUE(cull->getState());
    EXPECT_EQ(cull->getFace(), 0);
    auto* lighting = Qel::Attrs::zuLightingStateAttr::dynamicCast(set->getAttr(1));
    ASSERT_NE(lighting, nullptr);
    EXPECT_FALSE(lighting->getState());
    // One shared attribute per state in the scene.
    auto* otherSet = zuAttrSet::dynamicCast(zuGroup::dynamicCast(other->getNode())->getChild(0));
    ASSERT_EQ(otherSet->getAttrCount(), 1);
    EXPECT_EQ(otherSet->getAttr(0), set->getAttr(0));
}

TEST(GeometryBuilder2, EmptyGroupIsSkippedAndLaterGroupsBuilt)
{
    auto b = moduleStrip("strip", 2, 3, 6);
    // The splitting module puts the empty group first. The build has to pass over it and go on,
    // giving one geometry with both triangles.
    b->appendModule(make<zuExpEmptyGroupModule>("split"));
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(geometryAttr(g[0])->getPrimitiveCount(), 2);
}

TEST(GeometryBuilder2, WithoutModulesOrEntitiesNothingIsBuilt)
{
    // Neither entities nor modules: the builder must not leave even an empty group behind, so its
    // node stays null.
    auto none = make<zuImpGeometryBuilder2>("none");
    none->delayedValidate();
    EXPECT_EQ(none->getNode(), nullptr);

    // Entities but no module: one shared vertex, no vertex data.
    auto bare = make<zuImpGeometryBuilder2>("bare");
    bare->setEntityCount(2);
    bare->setForceIndexed(true);
    std::vector<zuGeometry*> g = build(bare);
    ASSERT_EQ(g.size(), 1u);
    // No module means no index by which two corners could differ, so they all fall together into
    // vertex 0.
    EXPECT_EQ(geometryAttr(g[0])->getVertexCount(), 1);
    EXPECT_EQ(geometryAttr(g[0])->getVertexFormat(), 0u);
}

// Module indices that name values outside their tables.
struct ModuleDamage {
    const char* name;
    // A plain function pointer, so the cases below can be lambdas as long as they capture nothing.
    void (*damage)(zuImpGeometryBuilder2*);
};
std::ostream& operator<<(std::ostream& os, const ModuleDamage& c) { return os << c.name; }

class DamagedModules : public ::testing::TestWithParam<ModuleDamage> {};

TEST_P(DamagedModules, DropTheirEntitiesWithOneWarning)
{
    ReportRecorder reports;
    // Four triangles over 12 positions, the last one damaged.
    auto b = moduleStrip("strip", 4, 3, 12);
    // The order of appending fixes the module numbers that the damage cases use: 0 positions, 1
    // normals, 2 shaders.
    auto normals = make<zuImpGeometryNormals>("normals");
    normals->setCount(4);
    b->appendModule(normals);
    shaderModule(b, 1, {0, 0, 0, 0});
    // Runs after all modules are appended, when their index lists have their full length, and
    // before the build reads them.
    GetParam().damage(b);
    b->setForceIndexed(true);
    std::vector<zuGeometry*> g = build(b);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(geometryAttr(g[0])->getPrimitiveCount(), 3);
    // The damaged entity is number 3, with corners 9 to 11 and x from 9 up. The three whole
    // triangles keep x below 9, so this shows that the right one was dropped.
    for (const zuVec3f& p : usedPositions(geometryAttr(g[0]))) EXPECT_LT(p.x, 9.f);
    // Exactly one report, also when the shader list is short: the dropped entity must not add a
    // shader message of its own.
    ASSERT_EQ(reports.reports().size(), 1u);
    EXPECT_EQ(reports.reports()[0].text,
              "1 of 4 entities of geometry strip have indices outside their tables and "
              "are dropped.");
}

// Every case hits entity 3 alone. Corners 9 to 11 are its own, and 12 and 4 are the counts of
// positions and normals, so one past the last valid index. Cutting the position list to 11 leaves
// corner 11 without an index, and cutting the shader list to 3 leaves entity 3 without one.
INSTANTIATE_TEST_SUITE_P(
    Indices, DamagedModules,
    ::testing::Values(
        ModuleDamage{"negativePosition", [](zuImpGeometryBuilder2* b) { b->getModule(0)->setIndex(10, -1); }},
        ModuleDamage{"positionAtTheCount",
                     [](zuImpGeometryBuilder2* b) { b->getModule(0)->setIndex(11, 12); }},
        ModuleDamage{"normalAtTheCount", [](zuImpGeometryBuilder2* b) { b->getModule(1)->setIndex(9, 4); }},
        ModuleDamage{
            "shortIndexList",
            [](zuImpGeometryBuilder2* b) { EXPECT_TRUE(b->getModule(0)->getIndexList()->setCount(11)); }},
        ModuleDamage{
            "shortShaderList",
            [](zuImpGeometryBuilder2* b) { EXPECT_TRUE(b->getModule(2)->getIndexList()->setCount(3)); }}),
    [](const ::testing::TestParamInfo<ModuleDamage>& info) { return std::string(info.param.name); });

TEST(GeometryBuilder2, ValidateQueuesOnTheRootOrReportsItsAbsence)
{
    ReportRecorder reports;
    // Has no parent, so there is no root builder to queue the work on. validate() reports this and
    // returns.
    auto orphan = moduleStrip("orphan", 1, 3, 3);
    orphan->validate();
    EXPECT_TRUE(reports.saw("The scene builder should not be NULL."));

    auto root = rootWithGroups({});
    auto b = moduleGrid("mesh", 1, 1);
    root->appendChild(b);
    b->validate();
    // The builder's own validate() came first and queued it on the root; the root's validate()
    // then does the building. The mesh is looked for under the root's node after both calls.
    root->validate();
    EXPECT_EQ(childNames(root->getNode()), "mesh");
    EXPECT_EQ(geometriesBelow(root->getNode()).size(), 1u);
}

} // namespace
} // namespace exptest
