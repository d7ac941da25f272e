// Light builders: the light attribute that validation makes, its data-pump
// info, and which geometry of a validated scene the light reaches through
// nested groups by the light's list.
#include "geometry_fixture.h"

#include <ostream>
#include <set>

namespace exptest {
namespace {

using Qel::Attrs::zuLightAttr;
using Qel::Sg::zuLightStateSet;
using Qel::Utils::zuDataPumpInfo;
using Qel::Utils::zuDataPumpInterface;

// Returns a new object on each call, so a light and a tree given the same text hold different
// objects and have to match by content.
zuSmartPointer<zuImpStringId> lightId(const char* text)
{
    auto id = make<zuImpStringId>();
    id->setString(text);
    return id;
}

// ---- validation -------------------------------------------------------------------------

struct SpotCase {
    const char* name;
    // The builder's own enumeration, while attrType holds the value expected on the finished
    // attribute. Keeping both in a row tests the translation between the two.
    zuImpLightBuilder::LightType type;
    float cutoff;
    int attrType;
    float validatedCutoff;
};
// GoogleTest finds this by overload and prints the case's name when a test fails.
void PrintTo(const SpotCase& c, std::ostream* os) { *os << c.name; }

// The same cutoff of 120 goes through all three kinds, and only the spot is brought down to 90.
// The 45 row shows that 90 is an upper limit and not a fixed value.
const SpotCase kSpotCases[] = {
    {"SpotWideIsNarrowedTo90", zuImpLightBuilder::kSpot, 120.f, zuLightAttr::kSpot, 90.f},
    {"SpotNarrowKept", zuImpLightBuilder::kSpot, 45.f, zuLightAttr::kSpot, 45.f},
    {"PointKeepsAWideCutoff", zuImpLightBuilder::kPoint, 120.f, zuLightAttr::kPoint, 120.f},
    {"DirectionalKeepsAWideCutoff", zuImpLightBuilder::kDirectional, 120.f, zuLightAttr::kDirectional, 120.f},
};

class LightValidate : public ::testing::TestWithParam<SpotCase> {};

TEST_P(LightValidate, KindAndCutoff)
{
    const SpotCase& c = GetParam();
    auto root = rootWithGroups({});
    auto light = make<zuImpLightBuilder>("lamp");
    // The light is not appended to the tree, so it gets its root directly; validation enters it in
    // that root's light list.
    light->setRoot(root);
    light->setType(c.type);
    light->setCutOff(c.cutoff);
    light->validate();
    ASSERT_NE(light->getLight(), nullptr);
    EXPECT_EQ(light->getLight()->getType(), c.attrType);
    EXPECT_FLOAT_EQ(light->getLight()->getCutoff(), c.validatedCutoff);
    // The limit is written back to the builder as well: after validating a spot set to 120, the
    // builder itself answers 90.
    EXPECT_FLOAT_EQ(light->getCutOff(), c.validatedCutoff);
}

// The row names become the last part of the test names, so they must stay unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(Kinds, LightValidate, ::testing::ValuesIn(kSpotCases),
                         [](const ::testing::TestParamInfo<SpotCase>& info) { return info.param.name; });

// A plain test that does not use the fixture of the same name. The parameterised tests are
// registered with the prefix Kinds, so the two do not collide.
TEST(LightValidate, DefaultsAndFieldsReachTheAttributeAndTheLightSet)
{
    auto root = rootWithGroups({});
    auto fresh = make<zuImpLightBuilder>("fresh");
    EXPECT_EQ(fresh->getType(), zuImpLightBuilder::kPoint);
    EXPECT_EQ(fresh->getListBehavior(), zuImpLightBuilder::kInclude);
    EXPECT_FLOAT_EQ(fresh->getCutOff(), 180.f);
    EXPECT_FLOAT_EQ(fresh->getIntensity(), 1.f);
    EXPECT_EQ(fresh->getAttenuation(), zuVec3f(1, 0, 0));
    EXPECT_EQ(fresh->getDirection(), zuVec3f(1, 0, 0));
    EXPECT_TRUE(fresh->getProduceShadow());
    // Light set and material exist from construction on, which lets callers fill the material
    // before validation. The light attribute itself comes only with validation.
    ASSERT_NE(fresh->getLightNode(), nullptr);
    ASSERT_NE(fresh->getMaterial(), nullptr);

    auto light = make<zuImpLightBuilder>("lamp");
    light->setRoot(root);
    light->setType(zuImpLightBuilder::kSpot);
    light->setPosition(zuVec3f(1, 2, 3));
    light->setDirection(zuVec3f(0, -1, 0));
    // 0.5 and 0.25 are exact in a float, so the vectors can be compared with plain equality below.
    light->setAttenuation(zuVec3f(1, 0.5f, 0.25f));
    light->setFallOff(3.f);
    light->setIntensity(0.5f);
    light->setDiffuse(zuVec4f(1, 0, 0, 1));
    light->setAmbient(zuVec4f(0, 1, 0, 1));
    light->setSpecular(zuVec4f(0, 0, 1, 1));
    light->validate();
    zuLightAttr* attr = light->getLight();
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->getPosition(), zuVec3f(1, 2, 3));
    EXPECT_EQ(attr->getDirection(), zuVec3f(0, -1, 0));
    EXPECT_EQ(attr->getAttenuation(), zuVec3f(1, 0.5f, 0.25f));
    EXPECT_FLOAT_EQ(attr->getFalloff(), 3.f);
    EXPECT_FLOAT_EQ(attr->getIntensity(), 0.5f);
    EXPECT_EQ(attr->getDiffuse(), zuVec4f(1, 0, 0, 1));
    EXPECT_EQ(attr->getAmbient(), zuVec4f(0, 1, 0, 1));
    EXPECT_EQ(attr->getSpecular(), zuVec4f(0, 0, 1, 1));
    // The light set is the builder's node, named like it, holding the light.
    EXPECT_EQ(light->getNode(), light->getLightNode());
    EXPECT_STREQ(light->getLightNode()->getName(), "lamp");
    // Checked with ASSERT because the next line reads entry 0.
    ASSERT_EQ(light->getLightNode()->getLightCount(), 1);
    EXPECT_EQ(light->getLightNode()->getLight(0), attr);
    ASSERT_EQ(root->getLightList()->getCount(), 1);
    EXPECT_EQ(root->getLightList()->get(0), light.get());
    // Without data pumps no info is made.
    EXPECT_EQ(root->getInfoList()->getCount(), 0);
    // A second validation keeps the light: one attribute, listed once.
    light->validate();
    // The same attribute object must survive, since light states in the scene and data pumps point
    // at it; a new one would leave them on the old light.
    EXPECT_EQ(light->getLight(), attr);
    EXPECT_EQ(light->getLightNode()->getLightCount(), 1);
    EXPECT_EQ(root->getLightList()->getCount(), 1);
}

TEST(LightValidate, DataPumpsGoIntoAnInfoNamedAfterTheLight)
{
    auto root = rootWithGroups({});
    auto light = make<zuImpLightBuilder>("pulsing");
    light->setRoot(root);
    auto pump = make<zuDataPumpInterface>("pulse");
    // The pump has to be on the material before validate, because that is where the info is made.
    light->getMaterial()->setDiffuseDatapump(pump);
    light->validate();
    ASSERT_EQ(root->getInfoList()->getCount(), 1);
    auto* info = zuDataPumpInfo::dynamicCast(root->getInfoList()->get(0));
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->getName(), "pulsing");
    ASSERT_EQ(info->getDataPumpCount(), 1);
    // The pump is tied to its target by object and field name: it writes to the light attribute,
    // not to the builder or its material.
    EXPECT_EQ(info->getDataPump(0)->getDestObj(), light->getLight());
    EXPECT_STREQ(info->getDataPump(0)->getDestFieldName(), "_diffuse");
    EXPECT_EQ(info->getDataPump(0)->getInterface(), pump.get());
    // The info is one entry of the file structure, kept with the scene.
    ASSERT_EQ(root->getFileStructure()->getModules()->getCount(), 1);
    EXPECT_FALSE(root->getFileStructure()->getModules()->get(0)->getExternalFile());
}

TEST(LightList, TreeLightedByTheListBehaviour)
{
    auto light = make<zuImpLightBuilder>("lamp");
    light->addNode(lightId("listed"));
    // A second object with the same text. The list compares by text, so the entry is not added
    // twice.
    light->addNode(lightId("listed"));
    EXPECT_EQ(light->getTreePool()->getCount(), 1);
    auto listed = make<zuImpEmptyObjectBuilder>("listed");
    listed->setLightIdentifier(lightId("listed"));
    auto other = make<zuImpEmptyObjectBuilder>("other");
    other->setLightIdentifier(lightId("other"));
    // Has no identifier, so it cannot be matched by the list: it is dark under include and lit
    // under exclude.
    auto none = make<zuImpEmptyObjectBuilder>("none");

    // The three calls switch only the behaviour. The list keeps its one entry throughout, so the
    // answers differ for that reason alone.
    light->listInclude();
    EXPECT_TRUE(light->isTreeLighted(listed));
    EXPECT_FALSE(light->isTreeLighted(other));
    EXPECT_FALSE(light->isTreeLighted(none));
    light->listExclude();
    EXPECT_FALSE(light->isTreeLighted(listed));
    EXPECT_TRUE(light->isTreeLighted(other));
    EXPECT_TRUE(light->isTreeLighted(none));
    light->listAll();
    EXPECT_TRUE(light->isTreeLighted(listed) && light->isTreeLighted(other) && light->isTreeLighted(none));
}

// ---- reaching the geometry ---------------------------------------------------------------

// Whether the light is on for `node`: the nearest light state of that light
// above it decides; none means off.
bool litAt(zuNode* node, const zuLightAttr* light)
{
    // Climbs from the node itself through the first parent of each node, and ends at a node
    // without parents. A node with several parents is judged by the first path only.
    for (zuNode* n = node; n; n = n->getParentCount() > 0 ? n->getParent(0) : nullptr) {
        // Null for nodes that are not light state sets; the loop condition then skips them.
        auto* set = zuLightStateSet::dynamicCast(n);
        for (int i = 0; set && i < set->getLightStateAttrCount(); ++i)
            if (set->getLightStateAttr(i)->getLight() == light)
                return set->getLightStateAttr(i)->getEnabled();
    }
    // Reached when no node on the way up has a state for this light.
    return false;
}

struct ReachCase {
    const char* name;
    zuImpLightBuilder::listBehavior behavior;
    // The identifiers put in the light's list. They equal the geometry names, as the test gives
    // each leaf its own name as identifier.
    std::vector<const char*> listed;
    std::string lit; // geometry names reached, in walk order
};
void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

// The scene: root > outer > (inner > (a, b), c), and d beside outer; d has
// no light identifier, a and b are first-generation geometry, c and d
// module-based.
const ReachCase kReachCases[] = {
    {"IncludeBothOfTheInnerGroup", zuImpLightBuilder::kInclude, {"a", "b"}, "a b"},
    {"IncludeOneOfTheInnerGroup", zuImpLightBuilder::kInclude, {"a"}, "a"},
    {"IncludeTheOuterLeaf", zuImpLightBuilder::kInclude, {"c"}, "c"},
    {"ExcludeBothOfTheInnerGroup", zuImpLightBuilder::kExclude, {"a", "b"}, "c d"},
    {"ExcludeOneOfTheInnerGroup", zuImpLightBuilder::kExclude, {"b"}, "a c d"},
    {"ExcludeNothingListed", zuImpLightBuilder::kExclude, {}, "a b c d"},
    {"AllWhateverIsListed", zuImpLightBuilder::kAll, {"a"}, "a b c d"},
};

class LightReach : public ::testing::TestWithParam<ReachCase> {};

// Leaves are validated first, then the light, then the root, whose validation sees both the queued
// geometry and the listed light.
TEST_P(LightReach, NestedGroupsAndGeometry)
{
    const ReachCase& c = GetParam();
    auto root = rootWithGroups({});
    auto outer = make<zuImpGroupBuilder>("outer");
    auto inner = make<zuImpGroupBuilder>("inner");
    root->appendChild(outer);
    outer->appendChild(inner);
    std::vector<zuSmartPointer<zuImpTreeBuilder>> leaves = {gridBuilder("a", 1, 1), gridBuilder("b", 1, 1),
                                                            moduleGrid("c", 1, 1), moduleGrid("d", 1, 1)};
    inner->appendChild(leaves[0]);
    inner->appendChild(leaves[1]);
    outer->appendChild(leaves[2]);
    root->appendChild(leaves[3]);
    // Stops at 3, so that d stays without an identifier. This must happen before the leaves and
    // the light are validated.
    for (int i = 0; i < 3; ++i) leaves[size_t(i)]->setLightIdentifier(lightId(leaves[size_t(i)]->getName()));
    for (auto& leaf : leaves) {
        leaf->setRoot(root);
        leaf->validate();
    }
    auto light = make<zuImpLightBuilder>("lamp");
    light->setRoot(root);
    light->setListBehavior(c.behavior);
    for (const char* id : c.listed) light->addNode(lightId(id));
    light->validate();
    root->validate();

    std::string lit;
    // Walk order is a, b, c, d, since inner was appended before c, and outer before d. When only b
    // is excluded, the nearest state turns it off while the others stay on, and the text becomes a
    // c d.
    for (zuGeometry* g : geometriesBelow(root->getNode()))
        if (litAt(g, light->getLight())) lit += std::string(lit.empty() ? "" : " ") + g->getName();
    EXPECT_EQ(lit, c.lit);
}

INSTANTIATE_TEST_SUITE_P(Behaviours, LightReach, ::testing::ValuesIn(kReachCases),
                         [](const ::testing::TestParamInfo<ReachCase>& info) { return info.param.name; });

TEST(LightReach, GeometryAnswersByItsOwnIdentifier)
{
    auto light = make<zuImpLightBuilder>("lamp");
    light->addNode(lightId("a"));
    auto first = gridBuilder("a", 1, 1);
    auto second = moduleGrid("b", 1, 1);
    // Without an identifier the answer is kNoCare, which is kept apart from having one that is not
    // listed.
    EXPECT_EQ(first->isInLightList(light), zuImpTreeBuilder::kNoCare);
    EXPECT_EQ(second->isInLightList(light), zuImpTreeBuilder::kNoCare);
    first->setLightIdentifier(lightId("a"));
    second->setLightIdentifier(lightId("b"));
    EXPECT_EQ(first->isInLightList(light), zuImpTreeBuilder::kInLightList);
    EXPECT_EQ(second->isInLightList(light), zuImpTreeBuilder::kNoInLightList);
    // The light is not validated in this test, so its attribute is supplied by hand for the light
    // states to refer to.
    light->setLight(make<zuLightAttr>());
    light->listExclude();
    first->createMorvaneLighting(light);
    second->createMorvaneLighting(light);
    ASSERT_NE(first->getLightEnableNode(), nullptr);
    // Under exclude, the listed geometry gets a state of its own that switches the light off.
    EXPECT_FALSE(first->getLightEnableNode()->getLightStateAttr(0)->getEnabled());
    // The unlisted geometry gets no state under exclude, so whatever is set above it in the tree
    // decides.
    EXPECT_EQ(second->getLightEnableNode(), nullptr);
}

} // namespace
} // namespace exptest
