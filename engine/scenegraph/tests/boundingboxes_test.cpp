// The bounding-boxes maker: which nodes get a stored bound, the boxes under
// transforms at one time and over every key, extents without storing,
// pruning and removal.
#include "mesh_fixtures.h"
#include "sequence_fixture.h"

#include <functional>

namespace sgtest {
namespace {

using Qel::Math::zuAABox;

// A geometry node drawing triangles over the given corner points.
zuSmartPointer<zuGeometry> shape(const char* name, std::vector<zuVec3f> points, uint32_t format = kPos)
{
    zuSmartPointer<zuGeometry> g = make<zuGeometry>(name);
    // Three corners make a triangle, so the number of points should be a multiple of three. The
    // format decides whether the geometry counts as skinned.
    g->appendAttr(drawable(3, points, int(points.size()) / 3, {}, format));
    return g;
}

// The first two points are opposite corners, so the box is the unit cube whose lowest corner is at
// the given point.
zuSmartPointer<zuGeometry> unitShape(const char* name, zuVec3f at)
{
    return shape(name, {at, at + zuVec3f(1, 1, 1), at + zuVec3f(1, 0, 0)});
}

// Takes plain pointers, so callers may pass temporaries: those live until the end of the full
// expression, and by then the group holds them as children.
zuSmartPointer<zuGroup> groupOf(const char* name, std::initializer_list<zuNode*> children)
{
    zuSmartPointer<zuGroup> g = make<zuGroup>(name);
    for (zuNode* c : children) g->appendChild(c);
    return g;
}

zuAABox* boxOf(zuNode* n) { return zuAABox::dynamicCast(n->getBound()); }

// A node without a box gives false, so a missing bound fails the expectation. The tolerance allows
// for float rounding in the transforms.
bool boxIs(zuNode* n, zuVec3f min, zuVec3f max)
{
    zuAABox* b = boxOf(n);
    return b && b->getMin().equals(min, 1e-5f) && b->getMax().equals(max, 1e-5f);
}

// The unit cubes at x 0 and x 5 join to a box from (0, 0, 0) to (6, 1, 1). A null graph is
// refused.
TEST(BoundingBoxes, StaticGroupsGetTheUnionOfTheirChildren)
{
    auto a = unitShape("a", zuVec3f(0, 0, 0));
    auto b = unitShape("b", zuVec3f(5, 0, 0));
    auto root = groupOf("root", {a, b});
    auto maker = make<zuBoundingBoxesMaker>();
    EXPECT_FALSE(maker->apply(nullptr));
    EXPECT_TRUE(maker->apply(root));
    EXPECT_TRUE(boxIs(a, zuVec3f(0, 0, 0), zuVec3f(1, 1, 1)));
    EXPECT_TRUE(boxIs(b, zuVec3f(5, 0, 0), zuVec3f(6, 1, 1)));
    EXPECT_TRUE(boxIs(root, zuVec3f(0, 0, 0), zuVec3f(6, 1, 1)));
    // The group must own a box of its own; if it shared the child's, growing one would change the
    // other.
    EXPECT_NE(root->getBound(), a->getBound());
}

// A stored box would go stale above anything that can move, so the moving node, its group and the
// root stay without one. The sibling branch does not depend on it and still gets its boxes.
TEST(BoundingBoxes, NothingAboveAMovingNodeGetsABound)
{
    struct Case {
        const char* name;
        // A function rather than a node, so each case builds a fresh graph when its turn comes.
        std::function<zuSmartPointer<zuNode>()> moving;
    };
    const Case cases[] = {
        {"dynamic node",
         [] {
             auto n = unitShape("dynamic", zuVec3f(0, 0, 0));
             n->setFlags(zuNode::IS_DYNAMIC, true);
             return zuSmartPointer<zuNode>(n);
         }},
        {"animated transform",
         [] {
             auto t = make<zuTransform>("animated");
             // Two keys make the transform animated, which is what keeps it from getting a bound.
             t->setTransformSource(makeSequence({0, 1}));
             t->appendChild(unitShape("inside", zuVec3f(0, 0, 0)));
             return zuSmartPointer<zuNode>(t);
         }},
        {"joint",
         [] {
             auto j = make<zuJoint>("joint");
             j->appendChild(unitShape("inside", zuVec3f(0, 0, 0)));
             return zuSmartPointer<zuNode>(j);
         }},
        {"actor whose matrix' last element lies between 0 and 1",
         [] {
             auto a = make<zuActor>("actor");
             a->appendChild(unitShape("inside", zuVec3f(0, 0, 0)));
             zuMatrix44f m = zuMatrix44f::identity();
             m[3][3] = 0.5f;
             a->setTransform(&m);
             return zuSmartPointer<zuNode>(a);
         }},
        {"actor without extent",
         [] {
             auto a = make<zuActor>("actor");
             // The appearance has no skin, so there is nothing from which an extent could be
             // taken.
             a->setAppearance(make<zuAppearance>());
             return zuSmartPointer<zuNode>(a);
         }},
        {"skinned geometry",
         [] {
             return zuSmartPointer<zuNode>(shape("skinned",
                                                 {zuVec3f(0, 0, 0), zuVec3f(1, 1, 1), zuVec3f(1, 0, 0)},
                                                 zuVertexFormat::make(true, false, false, 0, 2)));
         }},
    };
    for (const Case& c : cases) {
        auto moving = c.moving();
        auto still = unitShape("still", zuVec3f(5, 0, 0));
        auto above = groupOf("above", {moving});
        auto root = groupOf("root", {above, groupOf("side", {still})});
        auto maker = make<zuBoundingBoxesMaker>();
        maker->apply(root);
        EXPECT_EQ(moving->getBound(), nullptr) << c.name;
        EXPECT_EQ(above->getBound(), nullptr) << c.name;
        EXPECT_EQ(root->getBound(), nullptr) << c.name;
        EXPECT_TRUE(boxIs(still, zuVec3f(5, 0, 0), zuVec3f(6, 1, 1))) << c.name;
        EXPECT_NE(root->getChild(1)->getBound(), nullptr) << c.name;
    }
}

// An actor whose appearance's skin draws a skinned triangle over (0,0,0) to
// (2,2,2), placed by `matrix`.
zuSmartPointer<zuActor> skinnedActor(const zuMatrix44f& matrix, zuSmartPointer<zuGeometry>& skinShape)
{
    // The geometry is handed back through the reference parameter, since the tests need to look at
    // its bound deep inside the skin's graph.
    skinShape = shape("skin shape", {zuVec3f(0, 0, 0), zuVec3f(2, 2, 2), zuVec3f(2, 0, 0)},
                      zuVertexFormat::make(true, false, false, 0, 1));
    auto skin = make<zuSkin>("skin");
    skin->setSkinnedGraph(groupOf("skin graph", {skinShape}));
    auto appearance = make<zuAppearance>("appearance");
    appearance->setSkin(skin);
    auto actor = make<zuActor>("actor");
    actor->setAppearance(appearance);
    actor->setTransform(&matrix);
    return actor;
}

// The skin's box from (0, 0, 0) to (2, 2, 2) moves by 10 in x and becomes (10, 0, 0) to (12, 2,
// 2). The actor, its group and the root store boxes when the matrix allows it.
TEST(BoundingBoxes, AStaticActorHoldsItsSkinsExtentPlacedByItsMatrix)
{
    struct Case {
        const char* name;
        float last; // the matrix' last element
        // Two separate decisions: whether the matrix moves the extent, and whether bounds are
        // stored. Placing tolerates a tiny deviation from 1 on either side, but storing does not
        // tolerate one below: 0.9999997 is placed and not stored. At 0.5 the extent stays unmoved
        // at the origin.
        bool placed, stored;
    };
    const Case cases[] = {
        {"last element 1", 1.0f, true, true},
        {"last element just above 1", 1.0000003f, true, true},
        {"last element just below 1", 0.9999997f, true, false},
        {"last element 0.5", 0.5f, false, false},
    };
    for (const Case& c : cases) {
        zuMatrix44f m;
        m.makeTranslation(10, 0, 0);
        m[3][3] = c.last;
        zuSmartPointer<zuGeometry> skinShape;
        auto actor = skinnedActor(m, skinShape);
        auto above = groupOf("above", {actor});
        auto root = groupOf("root", {above, unitShape("still", zuVec3f(-1, 0, 0))});
        auto maker = make<zuBoundingBoxesMaker>();
        maker->apply(root);
        const zuVec3f low = c.placed ? zuVec3f(10, 0, 0) : zuVec3f(0, 0, 0);
        const zuVec3f high = c.placed ? zuVec3f(12, 2, 2) : zuVec3f(2, 2, 2);
        if (c.stored) {
            EXPECT_TRUE(boxIs(actor, low, high)) << c.name;
            EXPECT_TRUE(boxIs(above, low, high)) << c.name;
            // The still cube reaches from -1 to 0 in x, so it sets the low corner of the union and
            // the actor sets the high one.
            EXPECT_TRUE(boxIs(root, zuVec3f(-1, 0, 0), high)) << c.name;
        } else {
            EXPECT_EQ(actor->getBound(), nullptr) << c.name;
            EXPECT_EQ(root->getBound(), nullptr) << c.name;
        }
        // Nothing in the skin's graph keeps a bound; its extent is also the
        // skinned extent.
        EXPECT_EQ(skinShape->getBound(), nullptr) << c.name;
        EXPECT_EQ(maker->getSkinnedBox()->getMax(), zuVec3f(2, 2, 2)) << c.name;
        // The extent alone, stored nowhere.
        maker->removeAll(root);
        zuSmartPointer<zuAABox> box = maker->getBoundingBox(root);
        EXPECT_TRUE(box->getMin().equals(zuVec3f(-1, 0, 0), 1e-5f)) << c.name;
        EXPECT_TRUE(box->getMax().equals(high, 1e-5f)) << c.name;
        EXPECT_EQ(actor->getBound(), nullptr) << c.name;
    }
}

// The actor is made a child of its own skin's graph, so a walk without a guard would go round for
// ever. Walking it once gives the plain skin extent.
TEST(BoundingBoxes, AnActorInItsOwnSkinIsWalkedOnce)
{
    zuSmartPointer<zuGeometry> skinShape;
    auto actor = skinnedActor(zuMatrix44f::identity(), skinShape);
    zuGroup::dynamicCast(actor->getAppearance()->getSkin()->getSkinnedGraph())->appendChild(actor);
    auto maker = make<zuBoundingBoxesMaker>();
    zuSmartPointer<zuAABox> box = maker->getBoundingBox(actor);
    EXPECT_TRUE(box->getMax().equals(zuVec3f(2, 2, 2), 1e-5f));
    // Breaks the loop of owning pointers between the actor and the graph, which would otherwise
    // keep both alive after the test.
    zuGroup::dynamicCast(actor->getAppearance()->getSkin()->getSkinnedGraph())->removeChild(actor);
}

// Skinned geometry gets no bound of its own; its extent is gathered in a separate box of the
// maker.
TEST(BoundingBoxes, SkinnedExtentsAreCollectedApart)
{
    auto skinned = shape("skinned", {zuVec3f(0, 0, 0), zuVec3f(2, 2, 2), zuVec3f(2, 0, 0)},
                         zuVertexFormat::make(true, false, false, 0, 1));
    auto maker = make<zuBoundingBoxesMaker>();
    maker->apply(groupOf("root", {skinned}));
    EXPECT_EQ(maker->getSkinnedBox()->getMax(), zuVec3f(2, 2, 2));
}

// The preset box lies far from the inner cube on purpose. The root takes over exactly the preset,
// which shows that the children below it were not measured, and the inner node stays without a
// bound.
TEST(BoundingBoxes, ANodeWithABoundIsNotEntered)
{
    auto inner = unitShape("inner", zuVec3f(0, 0, 0));
    auto held = groupOf("held", {inner});
    auto preset = make<zuAABox>();
    preset->set(zuVec3f(-10, -10, -10), zuVec3f(-9, -9, -9));
    held->setBound(preset);
    auto root = groupOf("root", {held});
    auto maker = make<zuBoundingBoxesMaker>();
    maker->apply(root);
    EXPECT_EQ(held->getBound(), preset.get());
    EXPECT_EQ(inner->getBound(), nullptr);
    EXPECT_TRUE(boxIs(root, zuVec3f(-10, -10, -10), zuVec3f(-9, -9, -9)));
}

TEST(BoundingBoxes, ExtentsWithoutStoring)
{
    auto t = make<zuTransform>("animated");
    t->setTransformSource(makeSequence({0, 1}));
    t->appendChild(unitShape("inside", zuVec3f(0, 0, 0)));
    auto root = groupOf("root", {t, unitShape("still", zuVec3f(5, 0, 0))});
    auto maker = make<zuBoundingBoxesMaker>();
    // The time must be set before the box is asked for. At 1 s the animated cube covers x 10 to 11
    // and the still one 5 to 6, so the union runs from 5 to 11.
    maker->setTime(kSecond); // the sequence moves x by 10 at 1 s
    zuSmartPointer<zuAABox> box = maker->getBoundingBox(root);
    EXPECT_TRUE(box->getMin().equals(zuVec3f(5, 0, 0), 1e-5f));
    EXPECT_TRUE(box->getMax().equals(zuVec3f(11, 1, 1), 1e-5f));
    for (zuNode* n : {static_cast<zuNode*>(root.get()), root->getChild(1)}) EXPECT_EQ(n->getBound(), nullptr);
}

// Instead of one time, the box covers the child at each key: x 0, 10 and 20 with a cube of width 1
// give 0 to 21. The lifted cube adds the height, from y 3 to 4.
TEST(BoundingBoxes, WholeAnimationSweepsEveryKey)
{
    auto t = make<zuTransform>("animated");
    auto seq = makeSequence({0, 1, 2});
    t->setTransformSource(seq);
    t->appendChild(unitShape("inside", zuVec3f(0, 0, 0)));
    auto still = make<zuTransform>("still");
    zuMatrix44f up;
    up.makeTranslation(0, 3, 0);
    still->setMatrix(&up);
    still->appendChild(unitShape("lifted", zuVec3f(0, 0, 0)));
    auto maker = make<zuBoundingBoxesMaker>();
    maker->setUseWholeAnimation();
    zuSmartPointer<zuAABox> box = maker->getBoundingBox(groupOf("root", {t, still}));
    EXPECT_TRUE(box->getMin().equals(zuVec3f(0, 0, 0), 1e-5f));
    EXPECT_TRUE(box->getMax().equals(zuVec3f(21, 4, 1), 1e-5f)); // keys at x 0, 10, 20
    // A transform without a source still gets a stored bound in this mode, and the box includes
    // the transform's own matrix.
    maker->apply(still);
    EXPECT_TRUE(boxIs(still, zuVec3f(0, 3, 0), zuVec3f(1, 4, 1)));
}

// After optimize(), a group with one parent and one child holds no box, as it would only repeat
// its child's. removeAll() then clears the rest, including the skin graph of an actor.
TEST(BoundingBoxes, OptimizeAndRemoveAll)
{
    auto a = unitShape("a", zuVec3f(0, 0, 0));
    auto b = unitShape("b", zuVec3f(5, 0, 0));
    auto single = groupOf("single", {a});
    auto pair = groupOf("pair", {single, b});
    auto root = groupOf("root", {pair});
    auto lights = make<zuLightSet>("lights");
    auto lightBox = make<zuAABox>();
    // Set by hand to show that neither optimize() nor removeAll() takes a light set's bound away.
    lights->setBound(lightBox);
    root->appendChild(lights);
    auto maker = make<zuBoundingBoxesMaker>();
    maker->apply(root);
    ASSERT_NE(single->getBound(), nullptr);
    maker->optimize(root);
    EXPECT_EQ(single->getBound(), nullptr); // one parent, one child
    EXPECT_NE(pair->getBound(), nullptr);   // two children
    EXPECT_NE(root->getBound(), nullptr);   // no parent
    EXPECT_NE(a->getBound(), nullptr);      // geometry keeps its bound

    // An actor's skin graph loses its bounds too.
    zuSmartPointer<zuGeometry> skinShape;
    auto actor = skinnedActor(zuMatrix44f::identity(), skinShape);
    // Also set by hand, since apply() leaves nothing stored in a skin's graph and the removal
    // would have nothing to prove.
    skinShape->setBound(make<zuAABox>());
    root->appendChild(actor);

    EXPECT_FALSE(maker->removeAll(nullptr));
    EXPECT_TRUE(maker->removeAll(root));
    for (zuNode* n :
         {static_cast<zuNode*>(root.get()), static_cast<zuNode*>(pair.get()), static_cast<zuNode*>(a.get()),
          static_cast<zuNode*>(b.get()), static_cast<zuNode*>(skinShape.get())})
        EXPECT_EQ(n->getBound(), nullptr) << n->getName();
    EXPECT_EQ(lights->getBound(), lightBox.get());
}

} // namespace
} // namespace sgtest
