// Sharing of equal corners: built vertices of the first generation, the
// internal vertex table and its output order, bone palettes, and the
// module-based vertex table's reindexing.
#include "geometry_fixture.h"

#include <bit>
#include <cstring>
#include <ostream>

namespace exptest {
namespace {

using Qel::Core::zuIntList;

// Adding 1 to the bit pattern gives the next larger value for positive finite floats; 1.0 becomes
// 1 + 2^-23. For a negative float the same step would lead to a smaller value.
float nextFloatUp(float f) { return std::bit_cast<float>(std::bit_cast<uint32_t>(f) + 1); }

// The initial index is the position index, by which the internal table picks its bucket. The
// colour is the same for all, so two vertices from here differ only by what the test passes in or
// changes later.
zuSmartPointer<zuImpVertex3D> vertex(int position, const zuVec3f& normal)
{
    auto v = make<zuImpVertex3D>();
    v->setInitialIndex(position);
    v->setNormal(normal);
    v->setColor(zuVec4f(1, 1, 1, 1));
    return v;
}

// A null list becomes an empty vector, so a missing list fails the comparison instead of crashing
// the test.
std::vector<int> values(const zuIntList* list)
{
    return list ? std::vector<int>(list->getData(), list->getData() + list->getCount()) : std::vector<int>();
}

TEST(Vertex3D, EqualWhenAllButThePositionAgreeExactly)
{
    auto a = vertex(0, zuVec3f(0, 0, 1));
    auto b = vertex(0, zuVec3f(0, 0, 1));
    b->setPosition(zuVec3f(5, 5, 5)); // positions are not compared
    EXPECT_TRUE(a->equalsTo(b));
    // Normals one bit apart.
    auto c = vertex(0, zuVec3f(0, 0, nextFloatUp(1.f)));
    // Normals are compared without a tolerance: the smallest possible step in z already makes a
    // different vertex.
    EXPECT_FALSE(a->equalsTo(c));
    // Colours differ in alpha only.
    b->setColor(zuVec4f(1, 1, 1, 0.5f));
    EXPECT_FALSE(a->equalsTo(b));
    EXPECT_FALSE(a->equalsTo(nullptr));
}

TEST(Vertex3D, DifferentCoordinateCountsNeverMatch)
{
    auto one = vertex(0, zuVec3f(0, 0, 1));
    auto two = vertex(0, zuVec3f(0, 0, 1));
    one->getTextureCoordinates()->append(zuVec3f(0, 0, 1));
    // The first coordinate of both vertices is the same. A comparison that ran only over the
    // shorter list would call them equal, so the counts have to be compared too.
    two->getTextureCoordinates()->append({zuVec3f(0, 0, 1), zuVec3f(0, 0, 1)});
    EXPECT_FALSE(one->equalsTo(two));
    one->getTextureCoordinates()->append(zuVec3f(0, 0, 1));
    EXPECT_TRUE(one->equalsTo(two));
    // Even a zero displacement counts, because one vertex now has one entry and the other has
    // none.
    two->getVertexDisplacement()->append(zuVec3f(0, 0, 0));
    EXPECT_FALSE(one->equalsTo(two));
}

TEST(InternalVertexTable, SharesEqualVerticesOfOnePosition)
{
    // Three buckets, one for each of the position indices 0 to 2.
    zuImpInternalVertexTable table(3);
    // The answer is the slot inside the bucket, not a number in the whole table. Position 2 hands
    // out 0 and 1, and position 0 starts again at 0.
    EXPECT_EQ(table.findOrAddVertex(vertex(2, zuVec3f(0, 0, 1))), 0);
    EXPECT_EQ(table.findOrAddVertex(vertex(2, zuVec3f(0, 1, 0))), 1);
    EXPECT_EQ(table.findOrAddVertex(vertex(0, zuVec3f(0, 0, 1))), 0);
    EXPECT_EQ(table.getVertexCount(), 3);
    // An equal vertex answers its slot and the count stays.
    EXPECT_EQ(table.findOrAddVertex(vertex(2, zuVec3f(0, 1, 0))), 1);
    EXPECT_EQ(table.getVertexCount(), 3);
    // Outside the buckets: refused.
    EXPECT_EQ(table.findOrAddVertex(vertex(3, zuVec3f(0, 0, 1))), -1);
    EXPECT_EQ(table.findOrAddVertex(vertex(-1, zuVec3f(0, 0, 1))), -1);
    EXPECT_EQ(table.getVertexCount(), 3);

    // Output order: by position index, then by first appearance.
    EXPECT_TRUE(table.buildReverseIndex());
    // New indices exist once buildReverseIndex has run over the finished table. Position 0 has one
    // vertex and takes 0, position 2 has two and takes 1 and 2, and the empty bucket 1 answers -1.
    EXPECT_EQ(table.getNewIndex(0, 0), 0);
    EXPECT_EQ(table.getNewIndex(2, 0), 1);
    EXPECT_EQ(table.getNewIndex(2, 1), 2);
    EXPECT_EQ(table.getNewIndex(1, 0), -1);
    // The pairs are position and slot, laid flat in output order: (0, 0), (2, 0), (2, 1).
    EXPECT_EQ(values(table.getReversePairs()), (std::vector<int>{0, 0, 2, 0, 2, 1}));
}

TEST(BlendedTriangleGroup, PaletteTakesBonesWhileTheyFit)
{
    auto group = make<zuImpBlendedTriangleGroup>();
    group->setMaxInfluenceCount(4);
    auto bones = make<zuIntList>();
    // Bone 3 comes twice but is stored once. The palette is then 3, 1, 7 in order of first
    // appearance, which puts 7 at index 2.
    bones->append({3, 1, 3, 7});
    EXPECT_TRUE(group->addMatrices(bones));
    EXPECT_EQ(group->blendingMatricesCount(), 3);
    EXPECT_EQ(group->blendingMatrixIndex(2), 7);
    bones->removeAll();
    bones->append({9});
    EXPECT_TRUE(group->addMatrices(bones)); // fills the palette to 4
    bones->removeAll();
    bones->append({1, 7, 9});
    EXPECT_TRUE(group->addMatrices(bones)); // only bones already there
    bones->append(2);
    // Bones 1, 7 and 9 are known and 2 would be the fifth entry. The whole request is refused and
    // the palette stays as it was, with 4 bones.
    EXPECT_FALSE(group->addMatrices(bones)); // one new bone too many
    EXPECT_EQ(group->blendingMatricesCount(), 4);
    EXPECT_TRUE(group->intheGroup(9));
    EXPECT_FALSE(group->intheGroup(2));
}

// A vertex table over all entities of a builder.
zuSmartPointer<zuImpVertexTable> tableOf(zuImpGeometryBuilder2* builder)
{
    // The table reads its corners through the group and the group's modules, so builder and group
    // are both set before a caller reindexes.
    auto group = make<zuImpVertexGroup>();
    group->makeIdentity(builder->getEntityCount());
    group->setModuleList(builder->getModules());
    auto table = make<zuImpVertexTable>();
    table->setGeometryBuilder(builder);
    table->setVertexGroup(group);
    return table;
}

TEST(VertexTable, CornersShareAVertexWhenEveryModuleAgrees)
{
    // Two triangles with position indices 0, 1, 2, 0, 2, 3.
    auto builder = moduleStrip("quad", 2, 3, 4);
    zuImpGeometryPositions* positions = zuImpGeometryPositions::dynamicCast(builder->getModule(0));
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (int c = 0; c < 6; ++c) positions->setIndex(c, corners[c]);
    auto table = tableOf(builder);
    table->reindexVertices(builder->getModules());
    // Each entry is the first corner that showed the vertex. Corners 3 and 4 repeat positions 0
    // and 2, so they add nothing, and corner 5 brings the fourth vertex.
    EXPECT_EQ(values(table->getVertexList()), (std::vector<int>{0, 1, 2, 5}));
    // The reverse list has one entry per corner and names the vertex it uses: corner 3 maps to 0,
    // corner 4 to 2 and corner 5 to 3.
    EXPECT_EQ(values(table->getReverseList()), (std::vector<int>{0, 1, 2, 0, 2, 3}));

    // A second module (one normal per triangle, width 3) splits the shared
    // corners of the two triangles.
    auto normals = make<zuImpGeometryNormals>("normals");
    // With width 3 one index serves three corners: corners 0 to 2 use index 0 and corners 3 to 5
    // use index 1. Corner 3 still has the position of corner 0 but no longer its normal index.
    normals->setWidth(3);
    normals->setCount(2);
    builder->appendModule(normals);
    normals->setIndex(0, 0);
    normals->setIndex(1, 1);
    // A new table is needed, because one that has been reindexed ignores a second call.
    auto split = tableOf(builder);
    split->reindexVertices(builder->getModules());
    EXPECT_EQ(values(split->getVertexList()), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(VertexTable, WithoutReindexingModulesEveryCornerSharesOneVertex)
{
    auto builder = moduleStrip("strip", 3, 3, 9);
    auto table = tableOf(builder);
    // With no module to compare, nothing tells two corners apart. All 3 x 3 = 9 corners map to
    // vertex 0.
    table->reindexVertices(nullptr);
    EXPECT_EQ(values(table->getVertexList()), (std::vector<int>{0}));
    EXPECT_EQ(values(table->getReverseList()), std::vector<int>(9, 0));
}

TEST(VertexTable, OutputVerticesFollowTheFirstCornerOfAGroup)
{
    // A group of entities 1 and 3 of a strip: corner numbers 3.. and 9..
    auto builder = moduleStrip("strip", 4, 3, 6);
    auto group = make<zuImpVertexGroup>();
    group->appendIndex(1);
    group->appendIndex(3);
    auto table = make<zuImpVertexTable>();
    table->setGeometryBuilder(builder);
    table->setVertexGroup(group);
    table->reindexVertices(builder->getModules());
    // Positions of corners 3, 4, 5 are 3, 4, 5; of 9, 10, 11 are 3, 4, 5.
    EXPECT_EQ(values(table->getVertexList()), (std::vector<int>{3, 4, 5}));
    // The reverse list counts corners inside the group, 2 entities x 3 corners = 6 entries, and
    // not corners of the builder.
    EXPECT_EQ(values(table->getReverseList()), (std::vector<int>{0, 1, 2, 0, 1, 2}));
    // Corner 4 of the group is the second corner of its second entity. That is entity 3 of the
    // builder, so the number is 3 x 3 + 1 = 10.
    EXPECT_EQ(table->getCornerNumber(4), 10);
}

TEST(VertexTable, EmptyOrReindexedTablesStayAsTheyAre)
{
    auto builder = moduleStrip("strip", 2, 3, 6);
    auto empty = make<zuImpVertexTable>();
    empty->setGeometryBuilder(builder);
    empty->setVertexGroup(make<zuImpVertexGroup>());
    empty->reindexVertices(builder->getModules());
    // A group without entities leaves the table in its first state, so it does not count as
    // reindexed.
    EXPECT_FALSE(empty->isReindexed());
    EXPECT_EQ(empty->getVertexCount(), 0);

    auto table = tableOf(builder);
    table->reindexVertices(nullptr);
    ASSERT_EQ(table->getVertexCount(), 1);
    // The positions would split the six corners into six vertices. The count of 1 shows that this
    // second call did nothing.
    table->reindexVertices(builder->getModules()); // already reindexed
    EXPECT_EQ(table->getVertexCount(), 1);
}

TEST(VertexTable, ModulesOfTheGroupAnswerTheKindQuestions)
{
    auto builder = moduleStrip("strip", 2, 3, 6);
    auto colors = make<zuImpGeometryVertexColors>("colors");
    colors->setCount(2);
    colors->setVertexColor(0, zuVec4f(1, 0, 0, 1));
    colors->setVertexColor(1, zuVec4f(0, 1, 0, 0.5f));
    builder->appendModule(colors); // every corner colour 0
    auto table = tableOf(builder);
    EXPECT_TRUE(table->hasVertexColor());
    EXPECT_FALSE(table->hasNormal());
    EXPECT_FALSE(table->hasTextureCoordinates());
    // The question is answered from the vertices of the reindexed table. Colour 1 with alpha 0.5
    // is already in the module here, but there are no vertices yet.
    EXPECT_FALSE(table->hasAlpha()); // not reindexed yet
    table->reindexVertices(builder->getModules());
    // Colour 1 is still used by no corner, so its alpha does not count. What matters is the
    // colours that the corners point at, not what the module stores.
    EXPECT_FALSE(table->hasAlpha());
    colors->setIndex(4, 1); // one corner with alpha 0.5
    // The changed index is seen only by a table built after it; the first one has already been
    // reindexed.
    auto again = tableOf(builder);
    again->reindexVertices(builder->getModules());
    EXPECT_TRUE(again->hasAlpha());
}

TEST(VertexGroup, ModulesFoundByKind)
{
    auto group = make<zuImpVertexGroup>();
    auto modules = make<zuImpGeometryModuleList>();
    modules->append(make<zuImpGeometryPositions>("p"));
    modules->append(make<zuImpGeometryFlags>("f"));
    modules->append(make<zuImpGeometryPositions>("q"));
    group->setModuleList(modules);
    zuMetaObject* positions = zuImpGeometryPositions::getClassMetaSafe();
    // The second argument is where the search starts. From 1 the next positions module is at 2,
    // and a start of 3, just past the end, answers -1.
    EXPECT_EQ(group->getModuleIndex(positions, 0), 0);
    EXPECT_EQ(group->getModuleIndex(positions, 1), 2);
    EXPECT_EQ(group->getModuleIndex(positions, 3), -1);
    EXPECT_EQ(group->getModuleIndex(zuImpGeometryModule::getClassMetaSafe(), 1), 1); // derived classes count
    EXPECT_EQ(group->getModuleIndex(nullptr, 0), -1);
    ASSERT_TRUE(group->getModuleList(positions));
    EXPECT_EQ(group->getModuleList(positions)->getCount(), 2);
    // A kind that is not in the group gives a null list, not an empty one.
    EXPECT_FALSE(group->getModuleList(zuImpGeometryNormals::getClassMetaSafe()));
}

TEST(VertexGroup, PackedGroupsDropHolesAndFoldASingleGroupBack)
{
    auto offered = make<zuImpVertexGroup>();
    auto only = make<zuImpVertexGroup>();
    only->appendIndex(4);
    only->setModuleList(make<zuImpGeometryModuleList>());
    zuSmartPointer<zuImpVertexGroupList> list = make<zuImpVertexGroupList>();
    list->append(nullptr);
    list->append(only);
    list->append(nullptr);
    // The list is passed as a reference to the smart pointer, so packGroups can reset it. Once the
    // holes are gone a single group is left; its content moves into the offered group, and the
    // null list tells the caller that there was no split.
    zuImpGeometryModule::packGroups(list, offered);
    EXPECT_FALSE(list);
    EXPECT_EQ(offered->getIndexCount(), 1);
    EXPECT_EQ(offered->getIndex(0), 4);

    list = make<zuImpVertexGroupList>();
    list->append(nullptr);
    list->append(make<zuImpVertexGroup>());
    list->append(make<zuImpVertexGroup>());
    // Two groups remain after the hole is dropped, so the list stays and holds the real split.
    zuImpGeometryModule::packGroups(list, offered);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->getCount(), 2);
}

} // namespace
} // namespace exptest
