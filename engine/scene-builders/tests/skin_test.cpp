// Skins of both geometry builders: blend data of the skin module, bone
// lists and bone groups of the first-generation builder, blend weights and
// indices in the built vertex arrays, and the 8-bit blend-index limit.
#include "geometry_fixture.h"

#include <zucore/zuMatrixAttrs.h>

#include <algorithm>
#include <set>

namespace exptest {
namespace {

using Qel::Attrs::zuVertexBlendMatrixListAttr;
using Qel::Attrs::zuVertexBlendStateAttr;
using Qel::Core::zuIntList;
using Qel::Core::zuIntListList;
using Qel::Gfx::zuVertexArray;

// Looks only at the node's own attributes, not at those of its children or parents. The result is
// the first match, or null when the node is no attribute set or holds no T.
template <class T> T* attrOf(zuNode* node)
{
    auto* set = zuAttrSet::dynamicCast(node);
    for (int i = 0; set && i < set->getAttrCount(); ++i)
        if (auto* a = T::dynamicCast(set->getAttr(i))) return a;
    return nullptr;
}

// ---- blend data of the skin module ----

struct BlendCase {
    const char* name;
    std::vector<float> weights; // bone b's weight at position 0
    // Upper limit on the influence slots of one position; weaker bones beyond it get no slot.
    int maxPerVertex;
    // Expected weight of each bone after validateBlendData, including bones that win no slot.
    std::vector<float> normalised;
    std::vector<int> slots; // strongest first; equal weights in any order
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

class SkinBlendData : public ::testing::TestWithParam<BlendCase> {};

// Position 0 carries the weights under test. They are written raw, normalised in place by
// validateBlendData, and then read back both by bone (getWeight) and by rank (getInfluenceBone).
TEST_P(SkinBlendData, WeightsAreDividedByTheirSumOnceAndTheStrongestFillTheSlots)
{
    const BlendCase& c = GetParam();
    auto positions = make<zuImpGeometryPositions>();
    positions->setCount(2);
    auto skin = make<zuImpGeometrySkin>("skin");
    skin->setGeometryPositions(positions);
    skin->setBoneCount(int(c.weights.size()));
    skin->setMaxMatricesPerVertex(c.maxPerVertex);
    for (size_t b = 0; b < c.weights.size(); ++b) skin->setWeight(int(b), 0, c.weights[b]);
    // Position 1 gets a full weight so that it is a valid vertex and has no part in the result for
    // position 0.
    skin->setWeight(0, 1, 1.f);
    skin->validateBlendData();
    for (size_t b = 0; b < c.weights.size(); ++b)
        EXPECT_NEAR(skin->getWeight(int(b), 0), c.normalised[b], 1e-6) << "bone " << b;
    ASSERT_GE(skin->getInfluenceSlotCount(), int(c.slots.size()));
    std::vector<int> got;
    for (size_t k = 0; k < c.slots.size(); ++k) got.push_back(skin->getInfluenceBone(int(k), 0));
    // Two equal weights have no defined rank, so the bones are sorted before the comparison; in
    // the other cases the order itself is under test.
    if (c.weights.size() == 2 && c.weights[0] == c.weights[1]) std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.slots);
    // The slot after the last expected one answers -1. With six bones this is slot 4, just past
    // the limit of four; with two bones it is slot 2, which no bone filled.
    EXPECT_EQ(skin->getInfluenceBone(int(c.slots.size()), 0), -1);
}

// In the second case 1.2 + 0.8 = 2 gives 0.6 and 0.4; a second division by 2 would give 0.3 and
// 0.2. In the third the divisor is 0.99, not 0.99005: the weight 0.00005 is too small to count in
// the sum, yet it is scaled like the rest. The four slots go to 0.5, 0.2, 0.15 and 0.1, so bone 0
// with 0.04 gets none.
INSTANTIATE_TEST_SUITE_P(
    Weights, SkinBlendData,
    ::testing::Values(BlendCase{"TwoEqual", {0.6f, 0.6f}, 4, {0.5f, 0.5f}, {0, 1}},
                      BlendCase{"SumOfTwoNotScaledTwice", {1.2f, 0.8f}, 4, {0.6f, 0.4f}, {0, 1}},
                      BlendCase{"SixBonesFourSlots",
                                {0.04f, 0.5f, 0.00005f, 0.15f, 0.2f, 0.1f},
                                4,
                                {0.04f / 0.99f, 0.5f / 0.99f, 0.00005f / 0.99f, 0.15f / 0.99f, 0.2f / 0.99f,
                                 0.1f / 0.99f},
                                {1, 4, 3, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

// Three positions cover three outcomes: position 0 has a real influence, position 1 has no weight
// at all, and position 2 has one too small to count. The messages number positions from 0, hence
// 1/3 and 2/3.
TEST(SkinModule, APositionWithoutWeightIsReportedAndHasNoInfluence)
{
    ReportRecorder reports;
    auto positions = make<zuImpGeometryPositions>();
    positions->setCount(3);
    auto skin = make<zuImpGeometrySkin>();
    skin->setGeometryPositions(positions);
    skin->setBoneCount(2);
    skin->setWeight(1, 0, 1.f);
    // Not zero, but below what counts as an influence, so position 2 is reported too, with a
    // message that does not depend on the "(no weight)" ending.
    skin->setWeight(0, 2, 0.00005f);
    skin->validateBlendData();
    EXPECT_TRUE(reports.saw("The vertex 1/3 is influenced by no bone (no weight)"));
    EXPECT_TRUE(reports.saw("The vertex 2/3 is influenced by no bone"));
    EXPECT_EQ(skin->getInfluenceBone(0, 0), 1);
    EXPECT_EQ(skin->getInfluenceBone(0, 1), -1);
}

struct DeterminantCase {
    const char* name;
    float scale;
    bool warns;
};

void PrintTo(const DeterminantCase& c, std::ostream* os) { *os << c.name; }

class SkinBindTransform : public ::testing::TestWithParam<DeterminantCase> {};

// The limit 2^-21 is about 4.8e-7. As floats, 1.0000004 lies about 3.6e-7 above one and passes,
// while 1.000001 lies about 9.5e-7 above and is reported. The mirror has determinant -1, which is
// 2 away from one, so a pure reflection is reported as well.
TEST_P(SkinBindTransform, ScalingBeyondTwoToTheMinus21IsReported)
{
    ReportRecorder reports;
    auto skin = make<zuImpGeometrySkin>();
    zuMatrix44f m = zuMatrix44f::identity();
    // Only one diagonal element differs from identity, so the determinant equals the scale.
    m[0][0] = GetParam().scale;
    skin->setTransform(m, zuMatrix44f::identity());
    EXPECT_EQ(reports.saw("Initial transformation for skinning has some scaling (determinant="),
              GetParam().warns);
    // The report is only a warning: the skin keeps the matrix as given, even in the cases that
    // warn.
    zuMatrix44f t, inverse;
    skin->getTransform(t, inverse);
    EXPECT_FLOAT_EQ(t[0][0], GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(Determinants, SkinBindTransform,
                         ::testing::Values(DeterminantCase{"One", 1.f, false},
                                           DeterminantCase{"OnePlus4e7", 1.0000004f, false},
                                           DeterminantCase{"OnePlus1e6", 1.000001f, true},
                                           DeterminantCase{"Mirror", -1.f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A module strip of two triangles over 4 positions, each position weighted
// by one or two bones, under a scene root.
struct SkinnedStrip {
    zuSmartPointer<zuImpSceneGraphBuilder> root = make<zuImpSceneGraphBuilder>("scene");
    zuSmartPointer<zuImpGeometryBuilder2> builder = moduleStrip("body", 2, 3, 4);
    zuSmartPointer<zuImpGeometrySkin> skin = make<zuImpGeometrySkin>("bodySkin");

    explicit SkinnedStrip(int bones)
    {
        builder->setRoot(root);
        builder->appendModule(skin);
        // Module 0 is the positions module that moduleStrip put in; the skin needs it to know
        // which positions its weights belong to.
        skin->setGeometryPositions(zuImpGeometryPositions::dynamicCast(builder->getModule(0)));
        skin->setBoneCount(bones);
        // Bones are dealt out in turn. With three bones, positions 0 to 3 get bones 0, 1, 2 and 0;
        // with 300 bones they get 0 to 3.
        for (int p = 0; p < 4; ++p) skin->setWeight(p % bones, p, 1.f);
        // Position 0 now has weight 1 from bone 0 and 3 from bone 1, which normalise to 0.25 and
        // 0.75. This line names bone 1, so `bones` must be at least 2.
        skin->setWeight(1, 0, 3.f);
    }
};

// The blend data is validated before the builder, because the vertices are filled from the ranked,
// normalised influences. The built graph then lands in the skin's list, and the builder's own node
// stays null.
TEST(SkinModule, SkinnedGroupsWaitForTheActorWithBlendDataInTheirVertices)
{
    SkinnedStrip s(3);
    s.skin->validateBlendData();
    s.builder->delayedValidate();
    EXPECT_EQ(s.builder->getNode(), nullptr);
    ASSERT_EQ(s.skin->getSkinGraphList()->getCount(), 1);
    zuNode* graph = s.skin->getSkinGraphList()->get(0);
    EXPECT_NE(attrOf<zuVertexBlendStateAttr>(graph), nullptr);
    // The blend state is the very object of the root's attribute pool, not one made for this skin.
    EXPECT_EQ(attrOf<zuVertexBlendStateAttr>(graph), s.root->getAttributePool()->getVertexBlendEnable());
    std::vector<zuGeometry*> geometries = geometriesBelow(graph);
    ASSERT_EQ(geometries.size(), 1u);
    zuVertexArray* va = geometryAttr(geometries[0])->getVertexArray();
    // Two slots per vertex are enough, since position 0, with the most influences, has two.
    ASSERT_EQ(va->getWeightCount(), 2);
    EXPECT_EQ(va->getBlendIndexCount(), 2);
    // Vertices are de-indexed: corner c uses position c % 4.
    for (int c = 0; c < va->getVertexCount(); ++c) {
        const int p = c % 4;
        if (p == 0) {
            // The strongest bone comes first: 3 / (1 + 3) = 0.75 for bone 1, then 0.25 for bone 0.
            EXPECT_EQ(va->getBlendIndex(c, 0), 1);
            EXPECT_FLOAT_EQ(va->getWeight(c, 0), 0.75f);
            EXPECT_EQ(va->getBlendIndex(c, 1), 0);
            EXPECT_FLOAT_EQ(va->getWeight(c, 1), 0.25f);
        } else {
            // Position 3 wraps round to bone 0, as 3 % 3 = 0. The vertices still have a second
            // slot, which carries weight 0.
            EXPECT_EQ(va->getBlendIndex(c, 0), p % 3) << "corner " << c;
            EXPECT_FLOAT_EQ(va->getWeight(c, 0), 1.f);
            EXPECT_FLOAT_EQ(va->getWeight(c, 1), 0.f);
        }
    }
}

// An 8-bit index reaches 255, so bone 299 cannot be written. The skin is still built, and only the
// influences that do not fit are dropped, with a report.
TEST(SkinModule, BonesThatEightBitIndicesCannotNameAreLeftOut)
{
    ReportRecorder reports;
    SkinnedStrip s(300);
    // Position 3 moves from bone 3 to bone 299 alone, so that no other influence remains once 299
    // is left out.
    s.skin->setWeight(299, 3, 1.f);
    s.skin->setWeight(3, 3, 0.f);
    s.skin->validateBlendData();
    s.builder->delayedValidate();
    EXPECT_TRUE(reports.saw("name bones that blend indices cannot hold (at most 256 bones)"));
    zuVertexArray* va =
        geometryAttr(geometriesBelow(s.skin->getSkinGraphList()->get(0))[0])->getVertexArray();
    // Corner 3 uses position 3. Its slot falls back to index 0 with weight 0, so bone 0 does not
    // pull the vertex.
    EXPECT_EQ(va->getBlendIndex(3, 0), 0);
    EXPECT_FLOAT_EQ(va->getWeight(3, 0), 0.f);
}

TEST(SkinModule, TheSkinModuleMovesToTheEndAndABindTransformIsBaked)
{
    SkinnedStrip s(2);
    // A normals module after the skin: the skin still writes last.
    auto normals = make<zuImpGeometryNormals>("normals");
    normals->setCount(1);
    normals->setNormal(0, zuVec3f(0, 0, 1));
    s.builder->appendModule(normals);
    // The index count is read after the append, and all corners share the single normal.
    for (int c = 0; c < normals->getIndexCount(); ++c) normals->setIndex(c, 0);
    zuMatrix44f t = zuMatrix44f::identity();
    t[3][0] = 10.f; // a translation
    s.skin->setTransform(t, zuMatrix44f::identity());
    s.skin->validateBlendData();
    s.builder->delayedValidate();
    zuGeometry* g = geometriesBelow(s.skin->getSkinGraphList()->get(0))[0];
    zuVertexArray* va = geometryAttr(g)->getVertexArray();
    // Position 1 is (1, 1, 1), and the translation by 10 along x takes it to (11, 1, 1). The
    // normal checked below stays (0, 0, 1), because a translation does not turn directions.
    const zuVec3f expected = t.transformPoint(zuVec3f(1.f, 1.f, 1.f));
    EXPECT_EQ(va->getPosition(1), expected);
    EXPECT_EQ(va->getNormal(1), zuVec3f(0, 0, 1));
}

// ---- first-generation builder ----

// Positions 0..n-1 each weighted 1 by bone b = position, unless given.
zuSmartPointer<zuImpGeometryBuilder> skinnedBuilder(int positions, int bones)
{
    // With more bones than positions the surplus bones have joints but no weights; with fewer, the
    // bones repeat by i % bones. The z value i % 3 keeps three consecutive positions off one line.
    auto b = make<zuImpGeometryBuilder>("mesh");
    b->setVerticesCount(positions);
    for (int i = 0; i < positions; ++i) b->setVertex(i, zuVec3f(float(i), 0.f, float(i % 3)));
    auto skin = make<zuImpSkin>();
    skin->setBoneCount(bones);
    skin->setVertexCount(positions);
    for (int i = 0; i < positions; ++i) skin->setWeight(i % bones, i, 1.f);
    for (int j = 0; j < bones; ++j) skin->setBone(j, make<zuImpJointBuilder>());
    b->setSkin(skin);
    return b;
}

TEST(SkinnedGeometry, BoneGroupsTakeTrianglesUntilThePaletteIsFull)
{
    // Triangles with the bones {0, 1}, {2, 3} and {1, 4}.
    auto b = skinnedBuilder(5, 5);
    // Repeating a corner limits each triangle to two positions, and so to two bones; only the bone
    // sets matter here, not the shapes.
    b->addTriangle(triangle(0, 1, 0));
    b->addTriangle(triangle(2, 3, 2));
    b->addTriangle(triangle(1, 4, 1));
    b->setMaxMatricesPerTriangle(4);
    auto vertexBones = make<zuIntListList>();
    // Both lists are sized by the caller before buildMatricesList fills them: one entry per
    // position and one per triangle.
    EXPECT_TRUE(vertexBones->setCount(5));
    auto triangleBones = make<zuIntListList>();
    EXPECT_TRUE(triangleBones->setCount(3));
    b->buildMatricesList(vertexBones, triangleBones);
    EXPECT_EQ(ints(triangleBones->get(2)), (std::vector<int>{1, 4}));
    auto group = make<zuImpTriangleGroup>();
    for (int t = 0; t < 3; ++t) group->addTriangle(t);
    auto out = make<zuImpTriangleGroupList>();
    // Grouping works on the lists just filled, so buildMatricesList has to run first.
    b->buildBlendingGroups(vertexBones, triangleBones, group, out);
    // Triangles 0 and 1 together use bones 0 to 3, which fills the palette of four. Triangle 2
    // shares bone 1 but would add bone 4 as a fifth, so it opens a second group, whose palette is
    // just {1, 4}.
    ASSERT_EQ(out->getCount(), 2);
    auto* first = zuImpBlendedTriangleGroup::dynamicCast(out->get(0));
    auto* second = zuImpBlendedTriangleGroup::dynamicCast(out->get(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ints(first->getArray()), (std::vector<int>{0, 1}));
    EXPECT_EQ(ints(second->getArray()), (std::vector<int>{2}));
    EXPECT_EQ(second->blendingMatricesCount(), 2);

    auto root = make<zuImpSceneGraphBuilder>();
    b->setRoot(root);
    b->delayedValidate();
    auto* set = zuAttrSet::dynamicCast(b->getNode());
    ASSERT_NE(set, nullptr);
    // The full build splits the same way: one child per bone group, while the matrix list on the
    // parent set covers all five bones of the skin.
    EXPECT_EQ(set->getChildCount(), 2);
    auto* list = attrOf<zuVertexBlendMatrixListAttr>(set);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getMatrixCount(), 5);
    EXPECT_EQ(list->getMatrix(3), b->getSkin()->getBone(3)->getMatrixObject());
    EXPECT_EQ(attrOf<zuVertexBlendStateAttr>(set), root->getAttributePool()->getVertexBlendEnable());
    // Skinned geometry is indexed, with blend data of 4 slots.
    zuGeometryAttr* attr = geometryAttr(geometriesBelow(set)[0]);
    EXPECT_NE(attr->getIndexArray(), nullptr);
    EXPECT_EQ(attr->getVertexArray()->getWeightCount(), 4);
}

TEST(SkinnedGeometry, APositionKeepsItsStrongestBonesAndATriangleDropsItsWeakest)
{
    auto b = skinnedBuilder(3, 6);
    zuImpSkin* skin = b->getSkin();
    // Clears the one-bone-per-position weights of skinnedBuilder, so only the values set below
    // take part.
    skin->resetWeight();
    const float weights[] = {0.5f, 0.2f, 0.15f, 0.1f, 0.04f, 0.00005f};
    for (int bone = 0; bone < 6; ++bone) skin->setWeight(bone, 0, weights[bone]);
    // Position 1 brings bone 5 strongly; position 2 bone 4 a little.
    skin->setWeight(5, 1, 1.f);
    skin->setWeight(4, 2, 0.3f);
    b->addTriangle(triangle(0, 1, 2));
    b->setMaxMatricesPerTriangle(4);
    auto vertexBones = make<zuIntListList>();
    EXPECT_TRUE(vertexBones->setCount(3));
    auto triangleBones = make<zuIntListList>();
    EXPECT_TRUE(triangleBones->setCount(1));
    b->buildMatricesList(vertexBones, triangleBones);
    // Position 0 keeps 0, 1, 2, 3; the triangle's bones 0, 1, 2, 3, 5, 4
    // lose 3 (0.1) and 2 (0.15), the weakest largest weights.
    EXPECT_EQ(ints(triangleBones->get(0)), (std::vector<int>{0, 1, 5, 4}));
    // Trimming the triangle reaches back into its positions: position 0 loses bones 2 and 3 from
    // its list, and their weights in the skin become 0. What is left is not rescaled, so bone 0
    // stays at 0.5. Bone 4 remains in the triangle because of position 2, yet its 0.04 at position
    // 0 is cleared, since it was not among that position's four strongest.
    EXPECT_EQ(ints(vertexBones->get(0)), (std::vector<int>{0, 1}));
    EXPECT_FLOAT_EQ(skin->getWeight(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(skin->getWeight(2, 0), 0.f);
    EXPECT_FLOAT_EQ(skin->getWeight(4, 0), 0.f);
}

// The two excesses lie on either side of a small tolerance: 1.00005 is written as exactly 1, while
// 1.0002 goes through unchanged.
TEST(SkinnedGeometry, WeightsJustAboveOneAreWrittenAsOneAndTheLastSlotIsLeft)
{
    auto b = skinnedBuilder(3, 2);
    b->getSkin()->setWeight(0, 0, 1.00005f);
    b->getSkin()->setWeight(0, 2, 1.0002f);
    b->getSkin()->setWeight(1, 2, 0.5f);
    b->addTriangle(triangle(0, 1, 2));
    b->setMaxMatricesPerVertex(2);
    b->delayedValidate();
    zuVertexArray* va = geometryAttr(geometriesBelow(b->getNode())[0])->getVertexArray();
    ASSERT_EQ(va->getVertexCount(), 3);
    EXPECT_FLOAT_EQ(va->getWeight(0, 0), 1.f);
    EXPECT_FLOAT_EQ(va->getWeight(2, 0), 1.0002f);
    EXPECT_EQ(va->getBlendIndex(2, 0), 0);
    // With two slots per vertex, slot 1 is the last one: it names bone 1, but the 0.5 set in the
    // skin is not written, and its weight stays 0.
    EXPECT_EQ(va->getBlendIndex(2, 1), 1);
    EXPECT_FLOAT_EQ(va->getWeight(2, 1), 0.f);
}

// The bone count alone decides here: only bones 0 to 2 carry weights, and still the whole skin is
// dropped. The module builder instead leaves out just the bones that do not fit.
TEST(SkinnedGeometry, ASkinOfMoreThan256BonesIsBuiltUnskinnedWithAWarning)
{
    ReportRecorder reports;
    auto b = skinnedBuilder(3, 257);
    b->addTriangle(triangle(0, 1, 2));
    b->delayedValidate();
    EXPECT_TRUE(reports.saw("The skin of geometry mesh has 257 bones; blend indices name at most 256."));
    auto* set = zuAttrSet::dynamicCast(b->getNode());
    ASSERT_NE(set, nullptr);
    // The fallback is an ordinary mesh: a node exists, but without matrix list, index array or
    // blend weights.
    EXPECT_EQ(attrOf<zuVertexBlendMatrixListAttr>(set), nullptr);
    zuGeometryAttr* attr = geometryAttr(geometriesBelow(set)[0]);
    EXPECT_EQ(attr->getIndexArray(), nullptr);
    EXPECT_EQ(attr->getVertexArray()->getWeightCount(), 0);
}

struct BakeCase {
    const char* name;
    float scale;
    // Whether the matrix has an inverse, without which normals cannot be transformed.
    bool invertible;
};

void PrintTo(const BakeCase& c, std::ostream* os) { *os << c.name; }

class SkinBake : public ::testing::TestWithParam<BakeCase> {};

TEST_P(SkinBake, ABindTransformMovesPositionsAndInvertibleOnesTurnNormals)
{
    auto b = skinnedBuilder(1, 1);
    b->setVertex(0, zuVec3f(1.f, 2.f, 3.f));
    b->setNormalCount(1);
    b->setNormal(0, zuVec3f(1.f, 1.f, 0.f));
    zuMatrix44f t = zuMatrix44f::identity();
    t[0][0] = GetParam().scale;
    // The second argument stays identity, so the turned normal expected below has to come from the
    // first matrix.
    b->getSkin()->setTransform(t, zuMatrix44f::identity());
    b->preApplySkinTransformation();
    // The bake rewrites the builder's vertex cache in place; x is multiplied by the scale, which
    // gives 2 or 0.
    EXPECT_EQ(b->getVertexCache()->get(0), zuVec3f(GetParam().scale, 2.f, 3.f));
    const zuVec3f n = b->getNormalCache()->get(0);
    if (GetParam().invertible) {
        EXPECT_NEAR(n.length(), 1.f, 1e-6);
        // Normals follow the inverse transpose, so a stretch along x shrinks their x part: (1, 1,
        // 0) becomes (0.5, 1, 0), and about (0.447, 0.894, 0) at unit length. Multiplying x by the
        // scale gives y again.
        EXPECT_NEAR(n.x * GetParam().scale, n.y, 1e-6);
    } else {
        // A scale of 0 has no inverse, so the normal keeps its value and is not even normalised.
        EXPECT_EQ(n, zuVec3f(1.f, 1.f, 0.f));
    }
    zuMatrix44f after, inverse;
    b->getSkin()->getTransform(after, inverse);
    // After the bake the skin no longer holds the scale. The case ScaleTwo shows this, as its
    // matrix would still answer 2; the flat matrix has a largest element of 1 either way.
    EXPECT_EQ(after.getMaxElement(), 1.f);
}

INSTANTIATE_TEST_SUITE_P(Transforms, SkinBake,
                         ::testing::Values(BakeCase{"ScaleTwo", 2.f, true}, BakeCase{"Flat", 0.f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace exptest
