/*
 * Tests the scene nodes that carry attributes: attribute sets, geometries, light sets and
 * light-state sets. Two helpers build small triangle lists and strips, in a rigid or a skinned
 * vertex format, and the geometry tests use them to check counting, transforms, usage flags and
 * render lists. The light tests check how flags and searches travel up the graph through parents.
 * The last test joins these nodes in one graph, writes it to memory and checks that sharing and
 * derived state come back. There is no common fixture, so each test makes its own objects.
 */
#include "sg_test.h"

namespace sgtest {
namespace {

using namespace Qel::Attrs;
using Qel::Gfx::zuPrimLengthArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Gfx::zuVisualContext;

constexpr uint32_t kRigid = zuVertexFormat::kPosition;
// Geometry in this format counts as skinned: it gets no render list, and transform() leaves its
// positions alone.
const uint32_t kSkinned = zuVertexFormat::make(true, false, false, 0, 2, 0);

// Vertex i lies at (i, 0, 0), so a position tells which vertex it was. The triangles have no area,
// which does not matter here, since the tests look at counts, positions and flags.
zuSmartPointer<zuGeometryAttr> triangles(int count, uint32_t format = kRigid)
{
    auto g = make<zuGeometryAttr>();
    g->configureVertexArray(format, count * 3);
    for (int i = 0; i < count * 3; ++i) g->getVertexArray()->setPosition(i, zuVec3f(float(i), 0, 0));
    g->setPrimitive(3, count);
    return g;
}

// Each number is the vertex count of one strip. The lengths are summed first because the vertex
// array is sized by their total: {6, 6} gives 12 vertices, two primitives and a length array of 6
// and 6.
zuSmartPointer<zuGeometryAttr> strips(std::initializer_list<int> lengths)
{
    auto g = make<zuGeometryAttr>();
    int total = 0;
    auto l = make<zuPrimLengthArray>();
    for (int n : lengths) {
        l->append(n);
        total += n;
    }
    g->configureVertexArray(kRigid, total);
    g->setPrimitive(4, int(lengths.size()));
    g->setPrimitiveLengths(l);
    return g;
}

// A plain set starts with its trigger off and a geometry with it on. resetFields() must restore
// the geometry's own default, not that of the plain set.
TEST(AttributeSets, TriggerDefaultsAndAttributeList)
{
    auto set = make<zuAttrSet>();
    auto geo = make<zuGeometry>();
    EXPECT_FALSE(set->getTriggerState());
    EXPECT_TRUE(geo->getTriggerState());
    geo->setTriggerState(false);
    geo->resetFields();
    EXPECT_TRUE(geo->getTriggerState());
    EXPECT_TRUE(geo->isChildrenOrdered());
    EXPECT_FALSE(set->isChildrenOrdered());

    auto a = make<zuMaterialAttr>();
    auto b = make<zuCullFaceAttr>();
    EXPECT_EQ(set->appendAttr(a), 0);
    EXPECT_EQ(set->appendAttr(b), 1);
    // The same attribute may be listed twice, giving a, b, a. Removing a takes out its first
    // occurrence and returns that index, 0, which leaves b, a.
    EXPECT_EQ(set->appendAttr(a), 2);
    EXPECT_EQ(set->removeAttr(a.get()), 0);
    EXPECT_EQ(set->getAttr(0), b.get());
    EXPECT_EQ(set->getAttr(7), nullptr);
    set->setAttr(7, a); // out of range: nothing
    EXPECT_EQ(set->getAttrCount(), 2);
}

// The delete-original flag gives usage 2 by itself and also wins when both flags are set; an
// unrelated flag gives 0.
TEST(Geometry, RenderListUsageFollowsTheFlags)
{
    struct Case {
        int flags;
        int usage;
    };
    const Case cases[] = {
        {0, 0},
        {zuNode::USE_RENDER_LIST, 1},
        {zuNode::USE_RENDER_LIST_DELETE_ORIGINAL, 2},
        {zuNode::USE_RENDER_LIST | zuNode::USE_RENDER_LIST_DELETE_ORIGINAL, 2},
        {zuNode::IS_COLLIDABLE, 0},
    };
    for (const Case& c : cases) {
        auto geo = make<zuGeometry>();
        geo->addGeometryAttr(triangles(1));
        geo->setFlags(c.flags);
        EXPECT_EQ(geo->getGeoSet()->getUsage(), c.usage) << c.flags;
        // Usage has to follow clearing as well as setting, so it falls back to 0 with the flags
        // gone.
        geo->setFlags(c.flags, false);
        EXPECT_EQ(geo->getGeoSet()->getUsage(), 0) << c.flags;
    }
    auto geo = make<zuGeometry>();
    geo->addGeometryAttr(triangles(1));
    geo->setFlags(zuNode::USE_RENDER_LIST | zuNode::USE_RENDER_LIST_DELETE_ORIGINAL);
    EXPECT_EQ(geo->getGeoSet()->getUsage(), 2);
    geo->addGeometryAttr(triangles(1, kSkinned));
    EXPECT_TRUE(geo->hasSkinnedAttr());
    // Neither render list flag has been cleared, yet usage drops from 2 to 0 once the geometry
    // holds a skinned attribute and is marked dynamic.
    geo->setFlags(zuNode::IS_DYNAMIC, true);
    EXPECT_EQ(geo->getGeoSet()->getUsage(), 0);
}

// A strip of n vertices makes n - 2 triangles, so the sum is 10 + (6 - 2) + (6 - 2) = 18. The
// material adds nothing, and an empty geometry counts 0.
TEST(Geometry, TrianglesAreCountedFromListsAndStrips)
{
    auto geo = make<zuGeometry>();
    EXPECT_EQ(geo->getTotalTriangles(), 0u);
    geo->addGeometryAttr(triangles(10));
    geo->addGeometryAttr(strips({6, 6}));
    geo->addGeometryAttr(make<zuMaterialAttr>()); // not geometry
    EXPECT_EQ(geo->getTotalTriangles(), 18u);
    // Without a length array the strips count every vertex: 12 - 2 x 2.
    static_cast<zuGeometryAttr*>(geo->getGeometryAttr(1))->setPrimitiveLengths(nullptr);
    EXPECT_EQ(geo->getTotalTriangles(), 18u);
}

// reset() gives up what was made for the device, here the render list, while primitive counts and
// light settings stay.
TEST(Geometry, ResetReleasesDeviceStateAndKeepsAttributeData)
{
    auto vc = make<zuVisualContext>();
    auto geo = make<zuGeometry>();
    auto tris = triangles(2);
    geo->addGeometryAttr(tris);
    auto lights = make<zuLightSet>();
    auto sun = make<zuLightAttr>();
    sun->setCutoff(30);
    lights->appendLightAttr(sun);
    ASSERT_TRUE(geo->createRenderList(vc));
    // Kept before the reset, because the geometry answers -1 afterwards and the context must still
    // be asked about the old handle.
    int handle = geo->getRenderListHandle();
    geo->reset();
    lights->reset();
    EXPECT_FALSE(vc->isRenderList(handle));
    EXPECT_EQ(geo->getRenderListHandle(), -1);
    EXPECT_EQ(tris->getPrimitiveCount(), 2);
    EXPECT_EQ(sun->getCutoff(), 30.0f);
}

// The translation by 5 in y takes rigid vertex 2 from (2, 0, 0) to (2, 5, 0). The skinned
// attribute in the same geometry keeps its vertex at (2, 0, 0).
TEST(Geometry, TransformMovesRigidAttributesOnly)
{
    auto geo = make<zuGeometry>();
    auto rigid = triangles(1), skinned = triangles(1, kSkinned);
    geo->addGeometryAttr(rigid);
    geo->addGeometryAttr(skinned);
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(0, 5, 0);
    geo->transform(m);
    EXPECT_EQ(rigid->getVertexArray()->getPosition(2), zuVec3f(2, 5, 0));
    EXPECT_EQ(skinned->getVertexArray()->getPosition(2), zuVec3f(2, 0, 0));
}

// A handle of -1 means that there is no list, and a real handle is at least 1. Creating a second
// time succeeds but keeps the existing handle. Deleting clears both sides, the geometry's handle
// and the context's list.
TEST(Geometry, RenderListsAreMadeOnceAndForgottenOnDelete)
{
    auto vc = make<zuVisualContext>();
    auto geo = make<zuGeometry>();
    geo->addGeometryAttr(triangles(2));
    EXPECT_EQ(geo->getRenderListHandle(), -1);
    ASSERT_TRUE(geo->createRenderList(vc));
    int handle = geo->getRenderListHandle();
    EXPECT_GE(handle, 1);
    EXPECT_TRUE(vc->isRenderList(handle));
    EXPECT_TRUE(geo->createRenderList(vc));
    EXPECT_EQ(geo->getRenderListHandle(), handle);
    geo->deleteRenderList(vc);
    EXPECT_EQ(geo->getRenderListHandle(), -1);
    EXPECT_FALSE(vc->isRenderList(handle));
    ASSERT_TRUE(geo->createRenderList(vc)); // made again
    EXPECT_TRUE(vc->isRenderList(geo->getRenderListHandle()));

    auto skinned = make<zuGeometry>();
    skinned->addGeometryAttr(triangles(1, kSkinned));
    // A refusal leaves the handle at -1, so the geometry does not look as if it had a list.
    EXPECT_FALSE(skinned->createRenderList(vc));
    EXPECT_EQ(skinned->getRenderListHandle(), -1);
}

// The call changes the given bits and no others: 0x10 with 0x3 set becomes 0x13, and clearing 0x1
// leaves 0x12. The material in the list has to be passed over.
TEST(Geometry, UsageFlagsOfTheVertexArraysAreSetAndCleared)
{
    auto geo = make<zuGeometry>();
    auto a = triangles(1), b = triangles(1);
    geo->addGeometryAttr(a);
    geo->addGeometryAttr(b);
    geo->addGeometryAttr(make<zuMaterialAttr>());
    a->getVertexArray()->setUsage(0x10);
    geo->updateUsageFlags(0x3, true);
    EXPECT_EQ(a->getVertexArray()->getUsage(), 0x13);
    EXPECT_EQ(b->getVertexArray()->getUsage(), 0x3);
    geo->updateUsageFlags(0x1, false);
    EXPECT_EQ(a->getVertexArray()->getUsage(), 0x12);
    EXPECT_EQ(b->getVertexArray()->getUsage(), 0x2);
}

// A light set carries the light flag from the start. Attaching it under "mid" passes the flag up
// to the root, and removing it takes the flag away again, since no other light is left below.
TEST(Lights, LightSetsMarkTheGraphAndMoveTheirLights)
{
    auto root = make<zuGroup>("root"), mid = make<zuGroup>("mid");
    root->appendChild(mid);
    auto lights = make<zuLightSet>("lights");
    EXPECT_EQ(lights->getFlags() & zuNode::HAS_LIGHT, zuNode::HAS_LIGHT);
    EXPECT_FALSE(lights->hasChildren());
    mid->appendChild(lights);
    EXPECT_NE(root->getFlags() & zuNode::HAS_LIGHT, 0);
    mid->removeChild(lights.get());
    EXPECT_EQ(root->getFlags() & zuNode::HAS_LIGHT, 0);

    auto l = make<zuLightAttr>();
    l->setPosition(zuVec3f(1, 0, 0));
    l->setDirection(zuVec3f(0, 0, -1));
    lights->appendLightAttr(l);
    EXPECT_EQ(lights->getLightCount(), 1);
    zuMatrix44f m = zuMatrix44f::identity();
    m.setTranslation(0, 0, 3);
    // The translation moves the position from (1, 0, 0) to (1, 0, 3), but a direction has no place
    // and stays as it is.
    lights->transform(m);
    EXPECT_EQ(l->getPosition(), zuVec3f(1, 0, 3));
    EXPECT_EQ(l->getDirection(), zuVec3f(0, 0, -1));
    EXPECT_EQ(lights->removeLightAttr(l), 0);
    EXPECT_EQ(lights->getLight(0), nullptr);
}

// The search begins at the given node and climbs, and the nearest light-state set with a usable
// entry wins. An entry is usable when it is enabled and also has a light; otherwise the search
// goes on upward.
TEST(Lights, FirstActiveLightIsFoundUpThroughFirstParents)
{
    auto outer = make<zuLightStateSet>("outer"), inner = make<zuLightStateSet>("inner");
    auto mid = make<zuGroup>("mid");
    auto leaf = make<zuNode>("leaf");
    outer->appendChild(inner);
    inner->appendChild(mid);
    mid->appendChild(leaf);
    auto outerLight = make<zuLightAttr>(), innerLight = make<zuLightAttr>();
    auto entry = [](zuLightAttr* light, bool on) {
        auto e = make<zuLightStateAttr>();
        e->setLight(light);
        e->setEnabled(on);
        return e;
    };
    outer->appendLightStateAttr(entry(outerLight, true));
    EXPECT_EQ(zuLightStateSet::findFirstActiveLight(leaf), outerLight.get());
    auto innerEntry = entry(innerLight, false);
    inner->appendLightStateAttr(entry(nullptr, true)); // on, but no light
    inner->appendLightStateAttr(innerEntry);
    // The inner set has one entry without a light and one that is switched off, so the outer light
    // is still the answer.
    EXPECT_EQ(zuLightStateSet::findFirstActiveLight(leaf), outerLight.get());
    innerEntry->setEnabled(true);
    EXPECT_EQ(zuLightStateSet::findFirstActiveLight(leaf), innerLight.get());
    // The start node itself is searched too, not just its parents.
    EXPECT_EQ(zuLightStateSet::findFirstActiveLight(outer), outerLight.get());
    EXPECT_EQ(zuLightStateSet::findFirstActiveLight(make<zuNode>()), nullptr);
    EXPECT_EQ(zuLightStateSet::findFirstActiveLight(nullptr), nullptr);
}

// The root holds the light set as child 0 and the light-state set as child 1, with the geometry
// two levels below the latter. The checks after reading depend on this order.
TEST(SceneFiles, AttributeSetsGeometryAndLightsRoundTrip)
{
    auto root = make<zuGroup>("root");
    auto set = make<zuOverrideAttrSet>("state");
    set->appendAttr(make<zuMaterialAttr>());
    set->setTriggerState(true);
    auto geo = make<zuGeometry>("geo");
    geo->addGeometryAttr(triangles(2));
    geo->setFlags(zuNode::USE_RENDER_LIST);
    set->appendChild(geo);
    auto lights = make<zuLightSet>("lights");
    auto l = make<zuLightAttr>();
    l->setPosition(zuVec3f(0, 4, 0));
    lights->appendLightAttr(l);
    auto states = make<zuLightStateSet>("states");
    auto e = make<zuLightStateAttr>();
    // The same light is now held by two sets. After reading, both must again point to one object,
    // not to two equal ones.
    e->setLight(l);
    states->appendLightStateAttr(e);
    states->appendChild(set);
    root->appendChild(lights);
    root->appendChild(states);

    auto out = make<Qel::Core::zuZUBFile>();
    out->addObject(root);
    std::string bytes;
    ASSERT_EQ(out->writeToMemory(bytes), 1) << out->getLastError();
    auto in = make<Qel::Core::zuZUBFile>();
    ASSERT_EQ(in->readFromMemory(bytes.data(), bytes.size(), zuNode::getClassMetaSafe()), 1)
        << in->getLastError();
    zuGroup* back = zuGroup::dynamicCast(in->getRoot(0));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isAlikeDeep(root));
    auto* geoBack =
        zuGeometry::dynamicCast(zuNode::findNamedNodeOfType(back, "geo", zuGeometry::getClassMeta()));
    ASSERT_NE(geoBack, nullptr);
    EXPECT_EQ(geoBack->getTotalTriangles(), 2u);
    EXPECT_EQ(geoBack->getGeoSet()->getUsage(), 1); // recomputed after reading
    // The flag returns with the file, but reading makes no render list; that takes a call of
    // createRenderList().
    EXPECT_EQ(geoBack->getRenderListHandle(), -1);
    auto* statesBack = zuLightStateSet::dynamicCast(back->getChild(1));
    auto* lightsBack = zuLightSet::dynamicCast(back->getChild(0));
    ASSERT_TRUE(statesBack && lightsBack);
    EXPECT_EQ(statesBack->getLightStateAttr(0)->getLight(), lightsBack->getLight(0)); // shared light kept
    EXPECT_EQ(zuLightStateSet::findFirstActiveLight(geoBack), lightsBack->getLight(0));
    EXPECT_NE(back->getFlags() & zuNode::HAS_LIGHT, 0);
}

} // namespace
} // namespace sgtest
