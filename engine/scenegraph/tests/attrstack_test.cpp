// Attribute stacks: visible attribute with overrides, net incremental
// flushes, full flushes, light-state slots, handles across managers.
#include "render_fixture.h"

namespace sgtest {
namespace {

using AttrStack = RenderFixture;

// One handle serves both materials, since a handle belongs to the attribute class and not to the
// single attribute. Each flush is compared with what the flush before it left in force.
TEST_F(AttrStack, IncrementalFlushEmitsOnlyTheNetChange)
{
    zuMaterialAttr* a = material("a");
    zuMaterialAttr* b = material("b");
    zuSmartPointer<zuNonRefCountedAttrList> out = make<zuNonRefCountedAttrList>();
    int h = zuAttrStackManager::getAttrHandle(a);
    ASSERT_GE(h, 0);

    // Pushed and popped between flushes: nothing, and the handle leaves the list.
    manager->fastPushAttr(a, h);
    manager->fastPushAttr(b, h);
    manager->fastPopAttr(h);
    manager->fastPopAttr(h);
    manager->flushUpdateAttrsNoReset(out);
    EXPECT_EQ(dump(out), "");

    // A then B: B once; again without change: nothing.
    manager->fastPushAttr(a, h);
    manager->fastPushAttr(b, h);
    manager->flushUpdateAttrsNoReset(out);
    EXPECT_EQ(dump(out), "mat:b");
    // The list still holds "mat:b" from the last flush, so an empty result also shows that a flush
    // clears the list first.
    manager->flushUpdateAttrs(out);
    EXPECT_EQ(dump(out), "");
    manager->fastPopAttr(h);
    manager->fastPopAttr(h);
    // The last flush put b in force and the stack is now empty, so the default has to be sent to
    // replace it.
    manager->flushUpdateAttrs(out);
    EXPECT_EQ(dump(out), "default:zuMaterialAttr");
}

// The stack grows to base, o1 (override), plain, o2 (override). The visible attribute is o1, the
// lowest override, while getTop() gives the last one pushed, o2. Entries are popped in reverse
// order, and base shows again when o1 is gone.
TEST_F(AttrStack, FirstOverrideHoldsUntilPopped)
{
    zuMaterialAttr* base = material("base");
    zuMaterialAttr* o1 = material("o1");
    zuMaterialAttr* o2 = material("o2");
    zuMaterialAttr* plain = material("plain");
    int h = zuAttrStackManager::getAttrHandle(base);
    zuAttrStack* s = manager->getStack(h);

    manager->fastPushAttr(base, h);
    manager->fastPushOverride(o1, h);
    manager->fastPushAttr(plain, h);
    manager->fastPushOverride(o2, h);
    EXPECT_EQ(nameOf(s->getTopOrDefault()), "mat:o1");
    EXPECT_EQ(nameOf(manager->getTop(h)), "mat:o2");
    manager->fastPopOverride(o2, h);
    EXPECT_EQ(nameOf(s->getTopOrDefault()), "mat:o1");
    manager->fastPopAttr(h);
    manager->fastPopOverride(o1, h);
    EXPECT_EQ(nameOf(s->getTopOrDefault()), "mat:base");
    // With no override left on the stack the cached index has to return to -1, or a stale entry
    // would go on hiding later pushes.
    EXPECT_EQ(s->_cachedOverride, -1);
}

// A full flush lists what differs from the defaults. After both pops it therefore gives nothing,
// where an incremental flush would send the default. The update list must be empty as well, so
// that no later flush handles the returned slots again.
TEST_F(AttrStack, FullFlushListsNonDefaultsAndForgetsReturnedSlots)
{
    zuMaterialAttr* m = material("m");
    zuTextureBindAttr* t1 = texture("t", 1);
    zuSmartPointer<zuNonRefCountedAttrList> out = make<zuNonRefCountedAttrList>();
    manager->pushAttr(m);
    manager->pushAttr(t1);
    EXPECT_TRUE(manager->getStackChanged());
    manager->flushAttrs(out);
    EXPECT_EQ(dump(out), "mat:m tex1:t");
    EXPECT_FALSE(manager->getStackChanged());
    manager->popAttr(m);
    manager->popAttr(t1);
    manager->flushAttrs(out);
    EXPECT_EQ(dump(out), "");
    EXPECT_EQ(manager->getRootUpdateList()->getCount(), 0);
}

TEST_F(AttrStack, MisuseIsIgnored)
{
    // Pop of an empty stack and a handle beyond the table: nothing changes.
    int h = zuAttrStackManager::getAttrHandle(zuMaterialAttr::getClassMeta(), 0);
    manager->fastPopAttr(h);
    manager->fastPushAttr(material("x"), 1 << 20);
    manager->fastPopAttr(-1);
    EXPECT_EQ(manager->getStack(h)->getCount(), 0);
    // Calls that were ignored must not mark the stacks as changed either.
    EXPECT_FALSE(manager->getStackChanged());
}

TEST_F(AttrStack, LightStatesGetSlotsUpToTheCap)
{
    const int cap = zuAttrStackManager::getMaxLightStateCount();
    std::vector<zuSmartPointer<zuLightAttr>> lights;
    std::vector<zuSmartPointer<zuLightStateAttr>> states;
    // Runs to cap inclusive, making cap + 1 lights: indices 0 to cap - 1 get slots and the last
    // one finds none free. The vectors keep the lights and states alive for the whole test.
    for (int i = 0; i <= cap; ++i) {
        lights.push_back(make<zuLightAttr>());
        zuSmartPointer<zuLightStateAttr> s = make<zuLightStateAttr>();
        s->setLight(lights.back());
        states.push_back(s);
        manager->pushLightState(s, false);
    }
    EXPECT_TRUE(manager->getLightState(lights[0]));
    EXPECT_TRUE(manager->getLightState(lights[cap - 1]));
    // Beyond the cap: no slot, no state; its pop does nothing.
    EXPECT_EQ(manager->getLightSlot(lights[cap]), -1);
    EXPECT_FALSE(manager->getLightState(lights[cap]));
    manager->popLightState(states[cap], false);
    EXPECT_FALSE(manager->getLightState(nullptr));
    // A popped light falls back to its slot's default: off.
    manager->popLightState(states[0], false);
    EXPECT_FALSE(manager->getLightState(lights[0]));
    // The state of light 1 is still pushed here, but the reset drops its slot all the same.
    manager->reset();
    EXPECT_EQ(manager->getLightSlot(lights[1]), -1);
}

// In this mode a push and its pop do not cancel out as they do on the other stacks. Both are
// queued, the pop as a disabled state for the same light. They come out ahead of the material,
// although that was pushed first.
TEST_F(AttrStack, SimpleLightManagementQueuesTheOpposite)
{
    manager->setSimpleLightManagementState(true);
    zuSmartPointer<zuLightAttr> light = make<zuLightAttr>();
    zuLightStateAttr* on = named<zuLightStateAttr>("light:on");
    on->setLight(light);
    zuMaterialAttr* m = material("m");
    manager->pushAttr(m);
    manager->pushLightState(on, false);
    manager->popLightState(on, false);
    zuSmartPointer<zuNonRefCountedAttrList> out = make<zuNonRefCountedAttrList>();
    manager->flushUpdateAttrsNoReset(out);
    ASSERT_EQ(out->getCount(), 3);
    EXPECT_EQ(nameOf((*out)[0]), "light:on");
    auto* off = zuLightStateAttr::dynamicCast((*out)[1]);
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->getEnabled());
    EXPECT_EQ(off->getLight(), light.get());
    EXPECT_EQ(nameOf((*out)[2]), "mat:m");
}

TEST_F(AttrStack, HandlesAgreeAcrossManagersWithDifferentUnitCounts)
{
    // A second manager whose device has more texture units opens room in
    // the first; every class keeps one handle in both.
    zuSmartPointer<Qel::Gfx::zuGenericCapabilityManager> wide = make<Qel::Gfx::zuGenericCapabilityManager>();
    wide->setCapability(Qel::Gfx::zuCapabilityManager::kTextureStages, 8);
    zuSmartPointer<zuGenericAttrDefaultManager> defaults2 = make<zuGenericAttrDefaultManager>();
    zuSmartPointer<zuAttrStackManager> second = make<zuAttrStackManager>();
    second->setup(nullptr, defaults2, wide);
    // The first manager is checked again after the second was set up. If the handles had shifted
    // in just one of them, a class would find a stack whose default attribute has another type.
    for (zuAttrStackManager* m : {manager.get(), second.get()}) {
        for (int i = 0; i < zuAttrStackManager::getKnownAttributeClassCount(); ++i) {
            zuMetaObject* type = zuAttrStackManager::getKnownAttributeClass(i);
            zuAttrStack* s = m->getStack(type, 0);
            ASSERT_TRUE(s) << type->getName();
            EXPECT_EQ(s->getDefaultAttr()->getType(), type) << type->getName();
        }
    }
    // Eight texture stages are units 0 to 7, so the last unit must have a stack.
    EXPECT_TRUE(second->getStack(zuTextureBindAttr::getClassMeta(), 7));
    EXPECT_EQ(manager->getNumAttrs(), second->getNumAttrs());
}

} // namespace
} // namespace sgtest
