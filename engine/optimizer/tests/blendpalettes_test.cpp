// Blend-palette limiting: piles, renumbering in order of first use, the
// palette nodes both passes build, protected and refused geometry, and the
// skinned position of every vertex kept through the passes.
#include "opt_fixture.h"
#include "skinned_character.h"

#include <zuopt/zuBlendPaletteSplit.h>
#include <zuopt/zuLimitActorBlendPalettes.h>
#include <zuopt/zuReduceWeights.h>
#include <zuopt/zuVertexBlending.h>

#include <zusg/zuMorph.h>

namespace optest {
namespace {

using namespace skinned;
using Qel::Core::zuIntList;

// The static is filled on the first call, so one manager with its verbose log serves every pass
// and test that asks for it here; a setting changed on it would carry over into later tests.
zuDefaultManager* manager()
{
    static zuSmartPointer<zuDefaultManager> m = [] {
        zuSmartPointer<zuDefaultManager> made = newManager();
        made->getLogInterface()->setVerbose(true);
        return made;
    }();
    return m;
}

// Passes come from the manager by their class meta rather than by a direct instantiation. `base`
// holds the new object while the cast pointer is handed to `pass`, and the limit is set before any
// caller can apply the pass.
template <class Pass> zuSmartPointer<Pass> newPass(unsigned int limit)
{
    zuSmartPointer<zuOptBase> base = manager()->getOptInterface()->createOptBase(Pass::getClassMetaSafe());
    zuSmartPointer<Pass> pass(Pass::dynamicCast(base.get()));
    pass->setMaxBlendMatrixCount(limit);
    return pass;
}

// Triangles, each listed as the blend indices of its three vertices (one
// slot each, weight 1).
zuSmartPointer<zuVertexArray> triangles(const std::vector<std::array<int, 3>>& list)
{
    std::vector<Influences> vertices;
    // Vertices are not shared between triangles: triangle t owns vertices 3t to 3t + 2, so
    // {{0,1,2},{3,4,4}} gives six vertices, the last two with equal indices.
    for (const auto& t : list)
        for (int i : t) vertices.push_back({{1.0f}, {i}});
    return makeVertices(vertices, 1);
}

// A null list reads as an empty one, through the `l &&` in the loop condition.
std::vector<int> listOf(const zuIntList* l)
{
    std::vector<int> out;
    for (int i = 0; l && i < l->getCount(); ++i) out.push_back(l->get(i));
    return out;
}

// Flattens vertex by vertex, and slot by slot within a vertex: two vertices with slots (5,2) and
// (5,7) give 5 2 5 7. Slots of weight 0 are listed too.
std::vector<int> blendIndices(const zuVertexArray* a)
{
    std::vector<int> out;
    for (int v = 0; v < a->getVertexCount(); ++v)
        for (int k = 0; k < a->getBlendIndexCount(); ++k) out.push_back(a->getBlendIndex(v, k));
    return out;
}

// Looks at the first geometry attribute only and returns a borrowed pointer, so the geometry has
// to stay alive while the array is read.
zuVertexArray* arrayOf(zuNode* geometry)
{
    return zuGeometryAttr::dynamicCast(zuGeometry::dynamicCast(geometry)->getGeometryAttr(0))
        ->getVertexArray();
}

// ---- the shared routines --------------------------------------------------------------

TEST(BlendPaletteRoutines, PilesTakeATriangleOnlyWhenTheLimitHolds)
{
    // With a limit of 4, triangle 0 fills the pile with three indices. Triangle 1 would bring it
    // to six and is refused with the pile unchanged. Triangle 2 adds just index 6, since 2 is
    // already there, and lands exactly on the limit.
    zuSmartPointer<zuVertexArray> a = triangles({{0, 1, 2}, {3, 4, 5}, {2, 2, 6}});
    std::vector<int> pile;
    EXPECT_TRUE(addTriangleToPile(0, a, pile, 4));
    EXPECT_EQ(pile, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(addTriangleToPile(1, a, pile, 4));
    EXPECT_EQ(pile, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(addTriangleToPile(2, a, pile, 4));
    EXPECT_EQ(pile, (std::vector<int>{0, 1, 2, 6}));
}

TEST(BlendPaletteRoutines, RenumberingFollowsFirstUseAcrossArraysAndSlots)
{
    // Two slots per vertex; the second array shares index 7 and adds 1.
    zuSmartPointer<zuVertexArray> first = makeVertices({{{0.5f, 0.5f}, {5, 2}}, {{1.0f, 0.0f}, {5, 7}}}, 2);
    zuSmartPointer<zuVertexArray> second = makeVertices({{{1.0f, 0.0f}, {7, 1}}}, 2);
    zuSmartPointer<zuIntList> newToOld = zuAdopt(zuIntList::_instantiate());
    // New numbers are handed out as the old ones are met: 5 becomes 0, 2 becomes 1 and 7 becomes 2
    // in the first array. The second array reuses 2 for its 7 and takes 3 for its 1. The result is
    // the number of matrices in use, and newToOld[new] gives the old index.
    EXPECT_EQ(reIndexBlendMatrices({first, second}, 8, newToOld), 4);
    EXPECT_EQ(listOf(newToOld), (std::vector<int>{5, 2, 7, 1}));
    EXPECT_EQ(blendIndices(first), (std::vector<int>{0, 1, 0, 2}));
    EXPECT_EQ(blendIndices(second), (std::vector<int>{2, 3})); // weight 0 still takes its place
}

TEST(BlendPaletteRoutines, AnIndexOutsideThePaletteIsRefusedAndNothingChanges)
{
    // The good index 3 comes before the bad 9 on purpose: a routine that wrote as it went would
    // already have turned the 3 into 0 when it met the 9. With a palette of 8, valid indices are 0
    // to 7.
    zuSmartPointer<zuVertexArray> a = makeVertices({{{1.0f}, {3}}, {{1.0f}, {9}}}, 1);
    zuSmartPointer<zuIntList> newToOld = zuAdopt(zuIntList::_instantiate());
    int bad = -1;
    EXPECT_EQ(reIndexBlendMatrices({a}, 8, newToOld, &bad), -1);
    EXPECT_EQ(bad, 9);
    EXPECT_EQ(blendIndices(a), (std::vector<int>{3, 9}));
}

TEST(BlendPaletteRoutines, SplitPiecesKeepNameFlagsOtherAttributesAndTriangleOrder)
{
    zuSmartPointer<zuGroup> parent = zuAdopt(zuGroup::_instantiate());
    zuSmartPointer<zuGeometry> g = makeGeometry("arm", nullptr);
    zuSmartPointer<Qel::Attrs::zuAttr> material =
        zuAdopt<Qel::Attrs::zuAttr>(Qel::Attrs::zuBlendMatricesAttr::_instantiate());
    // Appended before the geometry attribute, so it sits at index 0 and the pieces must keep that
    // order: the shared attribute first, their own geometry attribute at index 1.
    g->appendAttr(material);
    // Triangle 1 does not fit the first pile; triangle 2 does.
    zuSmartPointer<zuVertexArray> source = triangles({{0, 1, 2}, {3, 4, 5}, {2, 2, 6}, {3, 3, 3}});
    g->addGeometryAttr(makeTriangleAttr(source));
    g->setFlags(zuNode::IS_COLLIDABLE);
    zuSmartPointer<zuNode> before = makeGeometry("before", nullptr);
    parent->appendChild(before);
    // The parent gets "before" and "arm"; three children after the split therefore mean the
    // sibling plus two pieces, with "arm" itself gone from the parent. The local pointer `g` keeps
    // it alive for the checks at the end.
    parent->appendChild(g);
    ASSERT_TRUE(seperateGeometry(g, parent, 4, nullptr));
    ASSERT_EQ(parent->getChildCount(), 3);
    EXPECT_EQ(parent->getChild(0), before.get());
    // Triangle 0 opens pile 0 and triangle 1 opens pile 1. Triangle 2 goes back to pile 0 as its
    // fourth index 6 still fits; triangle 3 would be a fifth there and joins pile 1. The indices
    // are still the old ones: splitting alone does not renumber.
    std::vector<int> expected[] = {{0, 1, 2, 2, 2, 6}, {3, 4, 5, 3, 3, 3}};
    for (int p = 0; p < 2; ++p) {
        auto* piece = zuGeometry::dynamicCast(parent->getChild(1 + p));
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->getType(), zuGeometry::getClassMetaSafe());
        EXPECT_STREQ(piece->getName(), "arm");
        EXPECT_TRUE(piece->getFlags() & zuNode::IS_COLLIDABLE);
        ASSERT_EQ(piece->getAttrCount(), 2);
        // Pointer equality: the pieces share the attribute object instead of holding copies of it.
        EXPECT_EQ(piece->getAttr(0), material.get());
        auto* attr = zuGeometryAttr::dynamicCast(piece->getAttr(1));
        EXPECT_EQ(attr->getPrimitiveType(), int(Qel::Gfx::ZU_GFX_DRAW_TRIANGLES));
        EXPECT_EQ(attr->getPrimitiveCount(), 2);
        EXPECT_EQ(blendIndices(attr->getVertexArray()), expected[p]) << "pile " << p;
    }
    // The split geometry itself is untouched.
    EXPECT_EQ(zuGeometryAttr::dynamicCast(g->getGeometryAttr(1))->getVertexArray(), source.get());
    EXPECT_EQ(g->getAttrCount(), 2);
}

// ---- the actor pass -------------------------------------------------------------------

// A select with `paletteSize` bones (bone k = 10 + k) over one geometry.
struct ActorScene {
    // `select` and `body` stay reachable here so that a test can tell by pointer whether the pass
    // kept the original geometry or put pieces in its place.
    zuSmartPointer<zuBlendMatrixSelect> select;
    zuSmartPointer<zuGeometry> body;
    zuSmartPointer<zuNode> root;

    ActorScene(int paletteSize, zuVertexArray* vertices, const char* name = "body")
    {
        std::vector<int> bones;
        // Offsetting the bones by 10 keeps a palette index from being mistaken for a bone number:
        // index 3 must come out as bone 13.
        for (int k = 0; k < paletteSize; ++k) bones.push_back(10 + k);
        select = makeSelect("palette", bones);
        body = makeGeometry(name, makeTriangleAttr(vertices));
        select->appendChild(body);
        zuSmartPointer<zuGroup> group = zuAdopt(zuGroup::_instantiate());
        group->appendChild(select);
        root = group;
    }
    // Makes a new pass for each call, so no limit carries over, and returns what was logged
    // meanwhile. An empty string means the pass had nothing to report.
    std::string run(unsigned int limit)
    {
        zuSmartPointer<zuLimitActorBlendPalettes> pass = newPass<zuLimitActorBlendPalettes>(limit);
        return captured([&] { EXPECT_TRUE(pass->apply(root)); });
    }
};

TEST(LimitActorBlendPalettes, APaletteAtTheLimitIsLeftAloneOneMoreIsSplit)
{
    // Four bones under a limit of 4: the child must be the very same geometry object, without a
    // select of its own in between.
    ActorScene atLimit(4, triangles({{0, 1, 2}, {3, 3, 3}}));
    atLimit.run(4);
    EXPECT_EQ(atLimit.select->getChild(0), atLimit.body.get());

    // Triangle 0 uses indices 0 1 2 and triangle 1 uses 3 4. Together that is five, one over the
    // limit, so each gets its own pile.
    ActorScene over(5, triangles({{0, 1, 2}, {3, 4, 4}}));
    EXPECT_EQ(over.run(4), "");
    EXPECT_EQ(over.select->getBlendMatrixIndexCount(), 5); // the visited select keeps its list
    ASSERT_EQ(over.select->getChildCount(), 2);
    // Pile 0: triangle 0 (bones 10 11 12); pile 1: triangle 1 (bones 13 14).
    const std::vector<int> bones[] = {{10, 11, 12}, {13, 14}};
    // The second piece's 3 4 4 become 0 1 1, which its own palette leads back to bones 13 and 14,
    // the same bones as before the split.
    const std::vector<int> indices[] = {{0, 1, 2}, {0, 1, 1}};
    for (int i = 0; i < 2; ++i) {
        auto* own = zuBlendMatrixSelect::dynamicCast(over.select->getChild(i));
        ASSERT_TRUE(own);
        EXPECT_STREQ(own->getName(), "palette");
        EXPECT_EQ(listOf(own->getBlendMatrixIndices()), bones[i]);
        const zuMatrix44f* transform = nullptr;
        const zuMatrix44f* inverse = nullptr;
        own->getSkeletonTransform(transform, inverse);
        // The nested selects must carry identity transforms.
        EXPECT_TRUE(transform->isIdentity() && inverse->isIdentity());
        ASSERT_EQ(own->getChildCount(), 1);
        EXPECT_STREQ(own->getChild(0)->getName(), "body");
        EXPECT_EQ(blendIndices(arrayOf(own->getChild(0))), indices[i]);
    }
}

TEST(LimitActorBlendPalettes, AGeometryWithinTheLimitBecomesOnePieceWithACompactPalette)
{
    // The palette of 8 is over the limit, but the triangles use only indices 6, 2 and 7, so one
    // pile is enough. In order of first use these become 0, 1 and 2, and the palette becomes bones
    // 16 12 17.
    ActorScene s(8, triangles({{6, 2, 6}, {2, 7, 6}}));
    s.run(4);
    ASSERT_EQ(s.select->getChildCount(), 1);
    auto* own = zuBlendMatrixSelect::dynamicCast(s.select->getChild(0));
    EXPECT_EQ(listOf(own->getBlendMatrixIndices()), (std::vector<int>{16, 12, 17}));
    EXPECT_EQ(blendIndices(arrayOf(own->getChild(0))), (std::vector<int>{0, 1, 0, 1, 2, 0}));
}

TEST(LimitActorBlendPalettes, DynamicAndDerivedGeometryIsNotSplitButGetsItsOwnPalette)
{
    // Six matrices are used under a limit of 3, so an ordinary geometry would be split. The flag
    // set next prevents that, and the new palette may then exceed the limit.
    ActorScene s(8, triangles({{0, 1, 2}, {5, 6, 7}}), "dynamic");
    s.body->setFlags(zuNode::IS_DYNAMIC, true);
    // A class derived from zuGeometry, using five matrices. It is kept as the same object and its
    // array renumbered: 7 7 3 0 1 2 becomes 0 0 1 2 3 4, and the palette starts with bones 17 and
    // 13.
    zuSmartPointer<Qel::Sg::zuMorphInstance> morph = zuAdopt(Qel::Sg::zuMorphInstance::_instantiate());
    morph->setName("morph");
    morph->addGeometryAttr(makeTriangleAttr(triangles({{7, 7, 3}, {0, 1, 2}})));
    s.select->appendChild(morph);
    s.run(3);
    ASSERT_EQ(s.select->getChildCount(), 2);
    auto* first = zuBlendMatrixSelect::dynamicCast(s.select->getChild(0));
    auto* second = zuBlendMatrixSelect::dynamicCast(s.select->getChild(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getChild(0), s.body.get());
    EXPECT_EQ(listOf(first->getBlendMatrixIndices()), (std::vector<int>{10, 11, 12, 15, 16, 17}));
    EXPECT_EQ(second->getChild(0), morph.get());
    EXPECT_EQ(listOf(second->getBlendMatrixIndices()), (std::vector<int>{17, 13, 10, 11, 12}));
    EXPECT_EQ(blendIndices(arrayOf(morph)), (std::vector<int>{0, 0, 1, 2, 3, 4}));
}

TEST(LimitActorBlendPalettes, ATriangleOverTheLimitLeavesItsGeometryUnsplitWithAMessage)
{
    // Two slots per vertex: the first triangle names six matrices.
    ActorScene s(8, makeVertices({{{0.5f, 0.5f}, {0, 1}},
                                  {{0.5f, 0.5f}, {2, 3}},
                                  {{0.5f, 0.5f}, {4, 5}},
                                  {{1.0f, 0.0f}, {6, 6}},
                                  {{1.0f, 0.0f}, {6, 6}},
                                  {{1.0f, 0.0f}, {7, 7}}},
                                 2));
    EXPECT_EQ(s.run(4),
              "  WARNING : zuGeometry \"body\" has a triangle using 6 blend matrices, more than 4; it is not "
              "split.\n");
    // The second triangle would fit by itself, yet the geometry stays whole. Its palette has 8
    // entries: six from the first triangle plus indices 6 and 7.
    ASSERT_EQ(s.select->getChildCount(), 1);
    auto* own = zuBlendMatrixSelect::dynamicCast(s.select->getChild(0));
    EXPECT_EQ(own->getChild(0), s.body.get());
    EXPECT_EQ(own->getBlendMatrixIndexCount(), 8);
}

TEST(LimitActorBlendPalettes, StoredIndicesBeyondThePaletteAreRefusedWithAMessage)
{
    // Index 9 has no bone in a palette of 6, so no compact palette can be built. The whole list is
    // copied, and the stored indices stay as they were, the 9 included.
    ActorScene s(6, triangles({{0, 1, 2}, {3, 9, 4}}));
    EXPECT_EQ(s.run(4),
              "  WARNING : zuGeometry \"body\" uses blend index 9 outside its palette of 6 matrices; it "
              "keeps the whole palette.\n");
    auto* own = zuBlendMatrixSelect::dynamicCast(s.select->getChild(0));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->getChild(0), s.body.get());
    EXPECT_EQ(listOf(own->getBlendMatrixIndices()), (std::vector<int>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(blendIndices(arrayOf(s.body)), (std::vector<int>{0, 1, 2, 3, 9, 4}));
}

TEST(LimitActorBlendPalettes, TheLimitIsCappedAtTheReachOfByteIndices)
{
    // Were the limit of 1000 taken as given, a palette of 300 would count as within it and the
    // geometry would stay directly below the select. A nested select shows that a lower limit was
    // used. Index 200 maps to bone 210.
    ActorScene s(300, triangles({{200, 1, 2}}));
    s.run(1000);
    auto* own = zuBlendMatrixSelect::dynamicCast(s.select->getChild(0));
    ASSERT_TRUE(own);
    EXPECT_EQ(listOf(own->getBlendMatrixIndices()), (std::vector<int>{210, 11, 12}));
}

// ---- the vertex-blending pass -----------------------------------------------------------

TEST(VertexBlending, EachGeometryGoesBelowItsOwnVertexBlendingSet)
{
    // Triangle 2 uses joints 5 and 1. The first pile already holds 1 and has room for 5, so the
    // piles are 0 1 2 5 and 3 4 5, with joint 5 in both.
    Character c = makeCharacter(6, triangles({{0, 1, 2}, {3, 4, 5}, {5, 5, 1}}));
    zuMatrix44f skeleton;
    skeleton.makeTranslation(1, 2, 3);
    c.palette->setSkeletonTransform(skeleton);
    // A second attribute on the skin, to show that the pass takes away the blend list alone and
    // leaves the others in place.
    zuSmartPointer<Qel::Attrs::zuAttr> other =
        zuAdopt<Qel::Attrs::zuAttr>(Qel::Attrs::zuBlendMatricesAttr::_instantiate());
    c.skin->appendAttr(other);
    zuSmartPointer<zuVertexBlending> pass = newPass<zuVertexBlending>(4);
    zuSmartPointer<zuNode> root(c.root.get());
    EXPECT_TRUE(pass->apply(root));
    ASSERT_EQ(c.skin->getAttrCount(), 1);
    EXPECT_EQ(c.skin->getAttr(0), other.get());
    ASSERT_EQ(c.skin->getChildCount(), 2);
    const std::vector<int> joints[] = {{0, 1, 2, 5}, {3, 4, 5}};
    for (int i = 0; i < 2; ++i) {
        auto* set = zuAttrSet::dynamicCast(c.skin->getChild(i));
        ASSERT_TRUE(set);
        EXPECT_STREQ(set->getName(), "VertexBlending");
        auto* list = zuVertexBlendMatrixListAttr::dynamicCast(set->getAttr(0));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->getMatrixCount(), int(joints[i].size()));
        // The new lists refer to the joints' own matrix objects, not copies, so a joint that moves
        // later moves the pieces too.
        for (int k = 0; k < list->getMatrixCount(); ++k)
            EXPECT_EQ(list->getMatrix(k), c.joints[size_t(joints[i][size_t(k)])]->getBlendingMatrix());
        EXPECT_EQ(list->getSkeletonTransform(), skeleton);
        EXPECT_STREQ(set->getChild(0)->getName(), "body");
    }
}

TEST(VertexBlending, LockedGeometryIsNotSplitButGetsItsOwnSet)
{
    Character c = makeCharacter(6, triangles({{0, 1, 2}, {3, 4, 5}}));
    c.body->setFlags(zuNode::IS_DYNAMIC, true); // the dynamic lock holds it
    zuSmartPointer<zuVertexBlending> pass = newPass<zuVertexBlending>(4);
    zuSmartPointer<zuNode> root(c.root.get());
    pass->apply(root);
    ASSERT_EQ(c.skin->getChildCount(), 1);
    auto* set = zuAttrSet::dynamicCast(c.skin->getChild(0));
    EXPECT_STREQ(set->getName(), "VertexBlending");
    EXPECT_EQ(set->getChild(0), c.body.get());
    // All six matrices stay in one list although the limit is 4: the lock outranks the limit.
    EXPECT_EQ(zuVertexBlendMatrixListAttr::dynamicCast(set->getAttr(0))->getMatrixCount(), 6);
}

TEST(VertexBlending, APaletteWithinTheLimitAndAGeometryHoldingTheListAreLeftAlone)
{
    Character c = makeCharacter(4, triangles({{0, 1, 2}, {3, 3, 3}}));
    zuSmartPointer<zuVertexBlending> pass = newPass<zuVertexBlending>(4);
    zuSmartPointer<zuNode> root(c.root.get());
    pass->apply(root);
    EXPECT_EQ(c.skin->getChild(0), c.body.get());
    EXPECT_EQ(c.skin->getAttr(0), c.palette.get());

    Character own = makeCharacter(6, triangles({{0, 1, 2}, {3, 4, 5}}));
    // The list moves from the skin to the geometry itself. Emptying the skin's attributes leaves
    // the geometry as its one holder, so this covers a list of six, over the limit, that the pass
    // must not touch.
    own.body->appendAttr(own.palette);
    own.skin->setAttrCount(0);
    root = own.root.get();
    pass->apply(root);
    EXPECT_EQ(own.body->getAttr(1), own.palette.get());
    EXPECT_EQ(own.skin->getChild(0), own.body.get());
}

// ---- skinned positions kept ----------------------------------------------------------------

// The skinned position of every vertex of every geometry below `top`,
// keyed by its rest position (the generated positions are distinct).
using Skinned = std::map<std::tuple<float, float, float>, zuVec3f>;
using PaletteMatrices = std::function<std::function<zuMatrix44f(int)>(zuNode* paletteNode)>;

// Walks down with the nearest palette node above as `palette`, null until one is met, so geometry
// has to lie below one. `node` itself is not tested as a palette: the first call must start above
// it. `vertices` counts vertices apart from the map, where equal rest positions would fall
// together.
void collectSkinned(zuNode* node, zuNode* palette, const PaletteMatrices& matricesOf, Skinned& out,
                    int& vertices)
{
    if (auto* g = zuGeometry::dynamicCast(node)) {
        for (int k = 0; k < g->getGeometryAttrCount(); ++k) {
            const zuVertexArray* a = zuGeometryAttr::dynamicCast(g->getGeometryAttr(k))->getVertexArray();
            for (int v = 0; v < a->getVertexCount(); ++v, ++vertices) {
                const zuVec3f p = a->getPosition(v);
                out[{p.x, p.y, p.z}] = skinnedPosition(a, v, matricesOf(palette));
            }
        }
        return;
    }
    auto* group = zuGroup::dynamicCast(node);
    for (int i = 0; group && i < group->getChildCount(); ++i) {
        zuNode* child = group->getChild(i);
        const bool isPalette =
            zuBlendMatrixSelect::dynamicCast(child) || (std::string(child->getName()) == "VertexBlending");
        // An inner palette node replaces the outer one. After the actor pass the old select still
        // holds its full list above the new ones, and the renumbered indices mean something only
        // in the nearest palette.
        collectSkinned(child, isPalette ? child : palette, matricesOf, out, vertices);
    }
}

// Rest positions are looked up by exact float value, so a pass must carry them over bit for bit;
// only the skinned results get a tolerance. A failed ASSERT leaves this function, not the calling
// test.
void expectSamePositions(const Skinned& before, const Skinned& after)
{
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [rest, moved] : before) {
        auto it = after.find(rest);
        ASSERT_NE(it, after.end());
        EXPECT_NEAR(it->second.x, moved.x, 1e-5f);
        EXPECT_NEAR(it->second.y, moved.y, 1e-5f);
        EXPECT_NEAR(it->second.z, moved.z, 1e-5f);
    }
}

// Positions of a character's size (about 1.5 units across), so that 1e-5
// is a bound on the change and not on rounding.
zuVertexArray* shrunk(zuVertexArray* a)
{
    // Scales the array in place and returns the same pointer, so that the call can wrap the making
    // of an array.
    for (int v = 0; v < a->getVertexCount(); ++v) a->setPosition(v, a->getPosition(v) * 0.01f);
    return a;
}

class SkinnedPositions : public testing::TestWithParam<uint32_t> {};

TEST_P(SkinnedPositions, PaletteLimitingOfASelectKeepsThem)
{
    constexpr int kMatrices = 24;
    // 31 is prime and k stays below it, so the 24 bones are all different and out of order: 0 7 14
    // 21 28 4 and so on. A mixed-up index therefore picks a different bone.
    std::vector<int> bones;
    for (int k = 0; k < kMatrices; ++k) bones.push_back((k * 7) % 31);
    // Starts with an empty palette; the shuffled bone list is put in on the next line in place of
    // the constructor's 10 + k.
    ActorScene s(0, shrunk(makeSkinnedTriangles(60, kMatrices, 3, GetParam())));
    s.select->setBlendMatrixIndices(makeSelect("palette", bones)->getBlendMatrixIndices());
    // Matrices are found by bone number through the palette given, so the same function reads the
    // scene before and after the pass. A vertex keeps its position only if its new index leads to
    // its old bone.
    PaletteMatrices matricesOf = [](zuNode* palette) {
        auto* select = zuBlendMatrixSelect::dynamicCast(palette);
        return std::function<zuMatrix44f(int)>(
            [select](int i) { return boneMatrix(select->getBlendMatrixIndex(i)); });
    };
    Skinned before, after;
    int countBefore = 0, countAfter = 0;
    collectSkinned(s.root, nullptr, matricesOf, before, countBefore);
    s.run(8);
    collectSkinned(s.root, nullptr, matricesOf, after, countAfter);
    // Compared apart from the positions, because a vertex doubled at the same rest position would
    // not show in the map's size.
    EXPECT_EQ(countAfter, countBefore);
    EXPECT_GT(s.select->getChildCount(), 1);
    for (int i = 0; i < s.select->getChildCount(); ++i)
        EXPECT_LE(zuBlendMatrixSelect::dynamicCast(s.select->getChild(i))->getBlendMatrixIndexCount(), 8);
    expectSamePositions(before, after);
}

TEST_P(SkinnedPositions, VertexBlendingAndDroppingUnusedSlotsKeepThem)
{
    // Four slots of which the last is never used.
    Random random(GetParam());
    std::vector<Influences> vertices;
    for (int v = 0; v < 150; ++v) {
        const float a = 0.2f + 0.5f * random.unit(), b = (1.0f - a) * random.unit();
        // Evaluated left to right in integers: triangle 7 gives 7 * 20 / 50 = 2 and triangle 49
        // gives 19. The three vertices of a triangle share a base, which keeps its weighted joints
        // close together.
        const int base = (v / 3) * 20 / 50;
        // The first three weights add up to 1 and the fourth is 0, while its index is random. Left
        // in, those indices could add up to three more matrices to a triangle, which is why the
        // slot is dropped before the palettes are limited to 6.
        vertices.push_back(
            {{a, b, 1.0f - a - b, 0.0f},
             {base % 20, (base + 1 + random.below(3)) % 20, (base + 2) % 20, random.below(20)}});
    }
    Character c = makeCharacter(20, shrunk(makeVertices(vertices, 4)));
    c.palette->setSkeletonTransform(boneMatrix(3));
    PaletteMatrices matricesOf = [](zuNode* palette) {
        // Relies on the matrix list being attribute 0, on the skin before the pass and on the new
        // sets after it.
        auto* list = zuVertexBlendMatrixListAttr::dynamicCast(zuAttrSet::dynamicCast(palette)->getAttr(0));
        return std::function<zuMatrix44f(int)>([list](int i) { return list->getMatrix(i)->getMatrix(); });
    };
    c.skin->setName("VertexBlending"); // read as a palette node before the pass
    Skinned before, after, reduced;
    int n0 = 0, n1 = 0, n2 = 0;
    zuSmartPointer<zuNode> root(c.root.get());
    collectSkinned(root, nullptr, matricesOf, before, n0);
    zuSmartPointer<zuReduceWeights> reduce = zuAdopt(zuReduceWeights::_instantiate());
    captured([&] { EXPECT_TRUE(reduce->apply(root)); });
    EXPECT_EQ(c.bodyAttr()->getVertexArray()->getWeightCount(), 3);
    collectSkinned(root, nullptr, matricesOf, reduced, n1);
    expectSamePositions(before, reduced);
    zuSmartPointer<zuVertexBlending> pass = newPass<zuVertexBlending>(6);
    // The skin gives back the borrowed name before the split, so that afterwards only the sets
    // made by the pass are taken for palette nodes.
    c.skin->setName("skin");
    EXPECT_TRUE(pass->apply(root));
    EXPECT_GT(c.skin->getChildCount(), 1);
    collectSkinned(root, nullptr, matricesOf, after, n2);
    EXPECT_EQ(n2, n0);
    // Compares with the positions from before both passes, so small shifts from the two steps
    // cannot add up unseen.
    expectSamePositions(before, after);
}

// Fixed seeds make a failure repeatable, and the seed appears in the test's name, such as
// Seed1234.
INSTANTIATE_TEST_SUITE_P(BlendPalettes, SkinnedPositions, testing::Values(1u, 7u, 1234u, 99991u),
                         [](const testing::TestParamInfo<uint32_t>& i) {
                             return "Seed" + std::to_string(i.param);
                         });

} // namespace
} // namespace optest
