// Light collection (two light sets under transforms collected in world
// space into "|key|fill", a light shared by two sets moved once, an
// animated transform keeping its lights, no lights, name containment,
// point-light directions), specular clearing and the empty pass.
#include "ext_fixture.h"

#include <zucore/zuLightAttrs.h>
#include <zucore/zuRasterAttrs.h>
#include <zusg/zuTransform.h>
#include <zusg/zuTransformSource.h>

namespace exttest {
namespace {

using Qel::Attrs::zuLightAttr;
using Qel::Math::zuMatrix44f;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;
using Qel::Sg::zuLightSet;
using Qel::Sg::zuTransform;

// The direction is set for every type, point lights included, so that a test can tell whether a
// pass has touched a value it should leave alone.
zuSmartPointer<zuLightAttr> light(int type, zuVec3f position, zuVec3f direction)
{
    zuSmartPointer<zuLightAttr> l = make<zuLightAttr>();
    l->setType(type);
    l->setPosition(position);
    l->setDirection(direction);
    return l;
}

// A fixed shift along x only: a light at x = 1 under moved(10) must end at x = 11 in world space,
// while y and z show that nothing else was changed.
zuSmartPointer<zuTransform> moved(float x, zuNode* child, const char* name = "t")
{
    zuSmartPointer<zuTransform> t = make<zuTransform>(name);
    zuMatrix44f m;
    m.makeTranslation(x, 0.0f, 0.0f);
    t->setMatrix(&m);
    t->appendChild(child);
    return t;
}

// Lights are appended in the order given, which the collection keeps. A light handed to two calls
// is held by both sets, which is how the tests build a shared one.
zuSmartPointer<zuLightSet> lightSet(const char* name, std::initializer_list<zuLightAttr*> lights)
{
    zuSmartPointer<zuLightSet> s = make<zuLightSet>(name);
    for (zuLightAttr* l : lights) s->appendLightAttr(l);
    return s;
}

// The pass gets `root` by reference and may put another node in its place, so callers compare the
// returned pointer with the node they passed in. The ASSERT leaves only the lambda: without a
// pass, the start node comes back unchanged after the failure is recorded.
template <class Pass> zuSmartPointer<zuNode> applied(zuNode* start)
{
    zuSmartPointer<zuNode> root(start);
    // Declared outside the lambda so that the manager and the registry outlive the configuration
    // and are still there when the pass is applied.
    zuSmartPointer<Qel::Opt::zuDefaultManager> manager;
    std::unique_ptr<zuRegistry> registry;
    captured([&] {
        auto pass = configuredPass<Pass>("[OPTIMIZATION1]\nname = x\n", manager, registry);
        ASSERT_TRUE(pass);
        EXPECT_TRUE(pass->canOptimize(root.get()));
        EXPECT_TRUE(pass->apply(root));
    });
    return root;
}

TEST(CollectLight, LightSetsMoveIntoOneWorldSpaceSetBesideTheGraph)
{
    zuSmartPointer<zuLightAttr> key = light(zuLightAttr::kSpot, {1, 0, 0}, {0, 0, -1});
    zuSmartPointer<zuLightAttr> point = light(zuLightAttr::kPoint, {0, 1, 0}, {0, 1, 0});
    zuSmartPointer<zuLightAttr> shared = light(zuLightAttr::kPoint, {0, 0, 1}, {0, 0, 1});
    zuSmartPointer<zuLightSet> keySet = lightSet("key", {key, shared});
    zuSmartPointer<zuLightSet> fillSet = lightSet("fill", {point, shared});
    // A set named "k" after "|key": already contained, not appended.
    zuSmartPointer<zuLightSet> kSet = lightSet("k", {light(zuLightAttr::kDirectional, {}, {1, 0, 0})});
    zuSmartPointer<zuGroup> scene = make<zuGroup>("scene");
    // The order of the children matters: t1 is met before t2, so the shared light takes the +10
    // translation and not the -5 one.
    scene->appendChild(moved(10.0f, keySet, "t1"));
    scene->appendChild(moved(-5.0f, fillSet, "t2"));
    scene->appendChild(kSet);
    zuSmartPointer<zuNode> root = applied<zuCollectLight>(scene);

    auto* group = zuGroup::dynamicCast(root.get());
    ASSERT_NE(group, nullptr);
    // The old root is not altered into the result: a new group without a name holds the scene
    // first and the collected set second.
    EXPECT_NE(group, scene.get());
    EXPECT_STREQ(group->getName(), "");
    ASSERT_EQ(group->getChildCount(), 2);
    EXPECT_EQ(group->getChild(0), scene.get());
    auto* collected = zuLightSet::dynamicCast(group->getChild(1));
    ASSERT_NE(collected, nullptr);
    // Each set name not yet contained in the text is added behind a bar: "" becomes "|key", then
    // "|key|fill". The text test for "k" finds it inside "|key" and adds nothing.
    EXPECT_STREQ(collected->getName(), "|key|fill");
    // Three sets hold five entries, but the shared light counts once: key, shared, point and the
    // directional light of "k". They stand in the order they were first met.
    ASSERT_EQ(collected->getLightCount(), 4);
    EXPECT_EQ(collected->getLight(0), key.get());
    EXPECT_EQ(collected->getLight(1), shared.get());
    EXPECT_EQ(collected->getLight(2), point.get());
    // The source sets stay in the graph but are emptied, otherwise the same lights would hang in
    // two places under the new root.
    EXPECT_EQ(keySet->getLightCount(), 0);
    EXPECT_EQ(fillSet->getLightCount(), 0);
    EXPECT_EQ(kSet->getLightCount(), 0);
    // World positions; the spot's direction moves as a vector (unchanged
    // by a translation); the shared light is moved once.
    EXPECT_EQ(key->getPosition(), (zuVec3f{11, 0, 0}));
    EXPECT_EQ(key->getDirection(), (zuVec3f{0, 0, -1}));
    EXPECT_EQ(point->getPosition(), (zuVec3f{-5, 1, 0}));
    // Starting at x = 0, one move gives 10; a second one under t2 would give 5.
    EXPECT_EQ(shared->getPosition(), (zuVec3f{10, 0, 1}));
}

TEST(CollectLight, DirectionsOfDirectionalAndSpotLightsTurnPointLightsKeepTheirs)
{
    zuSmartPointer<zuTransform> turn = make<zuTransform>("turn");
    zuMatrix44f m;
    m.makeRotation(90.0f, zuVec3f{0, 0, 1});
    turn->setMatrix(&m);
    zuSmartPointer<zuLightAttr> directional = light(zuLightAttr::kDirectional, {}, {1, 0, 0});
    zuSmartPointer<zuLightAttr> point = light(zuLightAttr::kPoint, {}, {1, 0, 0});
    turn->appendChild(lightSet("s", {directional, point}));
    // The returned root is not needed here, since the test still holds the lights and reads them
    // directly. The start node is itself the transform, so the matrix of the root has to count
    // too.
    applied<zuCollectLight>(turn);
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0). The rounded rotation needs a tolerance;
    // the point light is compared exactly because its direction must not be computed at all.
    EXPECT_NEAR(directional->getDirection().x, 0.0f, 1e-6f);
    EXPECT_NEAR(directional->getDirection().y, 1.0f, 1e-6f);
    EXPECT_EQ(point->getDirection(), (zuVec3f{1, 0, 0}));
}

TEST(CollectLight, AnimatedTransformsKeepTheirLightsAndNoLightsChangeNothing)
{
    zuSmartPointer<zuLightAttr> l = light(zuLightAttr::kPoint, {1, 2, 3}, {});
    zuSmartPointer<zuLightSet> set = lightSet("anim", {l});
    zuSmartPointer<zuTransform> animated = moved(4.0f, set);
    // A sequence without contents is enough: having a source makes the transform animated,
    // although its matrix still holds the translation by 4.
    animated->setTransformSource(make<Qel::Sg::zuTransformSequence>());
    zuSmartPointer<zuGroup> scene = make<zuGroup>("scene");
    scene->appendChild(animated);
    scene->appendChild(lightSet("empty", {}));
    zuSmartPointer<zuNode> root = applied<zuCollectLight>(scene);
    // Neither set yields a light, one being animated and the other empty, so no group is put above
    // the scene.
    EXPECT_EQ(root.get(), scene.get());
    EXPECT_EQ(set->getLightCount(), 1);
    // Taking the matrix into account would have given x = 5.
    EXPECT_EQ(l->getPosition(), (zuVec3f{1, 2, 3}));
}

TEST(ClearMaterialSpecular, EveryMaterialOfTheAttributeSetsLosesItsSpecular)
{
    zuSmartPointer<Qel::Attrs::zuMaterialAttr> a = make<Qel::Attrs::zuMaterialAttr>();
    zuSmartPointer<Qel::Attrs::zuMaterialAttr> b = make<Qel::Attrs::zuMaterialAttr>();
    a->setSpecular(zuVec4f(1, 1, 1, 1));
    b->setSpecular(zuVec4f(0.5f, 0.5f, 0.5f, 1));
    a->setDiffuse(zuVec4f(0.2f, 0.3f, 0.4f, 1));
    zuSmartPointer<Qel::Sg::zuAttrSet> set = make<Qel::Sg::zuAttrSet>("set");
    // One material hangs on the attribute set and the other on a geometry below it, so both places
    // have to be searched.
    set->appendAttr(a);
    zuSmartPointer<zuGeometry> g = make<zuGeometry>("g");
    g->addGeometryAttr(b);
    set->appendChild(g);
    applied<zuClearMaterialSpecular>(set);
    // The fourth component goes to 0 as well, although it was set to 1; the diffuse colour of the
    // same material stays.
    EXPECT_EQ(a->getSpecular(), zuVec4f(0, 0, 0, 0));
    EXPECT_EQ(b->getSpecular(), zuVec4f(0, 0, 0, 0));
    EXPECT_EQ(a->getDiffuse(), zuVec4f(0.2f, 0.3f, 0.4f, 1));
}

TEST(Empty, AppliesWithoutChangingTheGraph)
{
    zuSmartPointer<zuGroup> scene = make<zuGroup>("scene");
    scene->appendChild(make<zuGeometry>("g"));
    zuSmartPointer<zuNode> root = applied<zuEmpty>(scene);
    EXPECT_EQ(root.get(), scene.get());
    EXPECT_EQ(scene->getChildCount(), 1);
}

} // namespace
} // namespace exttest
