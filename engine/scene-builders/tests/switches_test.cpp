// Level-of-detail and animated-group builders: children kept by distance
// or time, ranges and hysteresis, failing children, and where the switching
// node goes when the builder already has a node.
#include "exp_fixture.h"

#include <ostream>

namespace exptest {

// A builder whose graph always fails.
class zuExpSwitchFailingBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuExpSwitchFailingBuilder)
public:
    // It returns false and sets no node. A parent builder is expected to answer by dropping this
    // child from its own list and building the rest.
    bool createMorvaneGraph() override { return false; }
};
ZU_CLASS(zuExpSwitchFailingBuilder, zuImpTreeBuilder, ZU_CONCRETE)

// A level-of-detail builder that starts from a preset node.
class zuExpPresetLodBuilder : public zuImpLodBuilder {
    ZU_DECLARE_CLASS(zuExpPresetLodBuilder)
public:
    // Has to be called before createMorvaneGraph, so that the build finds a node already in place
    // and must join its switching node to it.
    void preset(zuNode* node) { setNode(node); }
};
ZU_CLASS(zuExpPresetLodBuilder, zuImpLodBuilder, ZU_CONCRETE)

class zuExpPresetAnimatedGroupBuilder : public zuImpAnimatedGroupBuilder {
    ZU_DECLARE_CLASS(zuExpPresetAnimatedGroupBuilder)
public:
    void preset(zuNode* node) { setNode(node); }
};
ZU_CLASS(zuExpPresetAnimatedGroupBuilder, zuImpAnimatedGroupBuilder, ZU_CONCRETE)

namespace {

using Qel::Sg::zuLod;
using Qel::Sg::zuTimeSwitch;

// Copies the list so that it can be compared with a vector in one step. A null list gives an empty
// vector, so a missing list shows up as a failed comparison and not as a crash.
std::vector<float> values(const Qel::Core::zuFloatList* list)
{
    std::vector<float> out;
    for (int i = 0; list && i < list->getCount(); ++i) out.push_back(list->get(i));
    return out;
}

// A group builder without children of its own. Its name passes to the node it builds, which is how
// childNames tells the children apart. The base pointer type lets it stand wherever a failing
// builder can.
zuSmartPointer<zuImpTreeBuilder> child(const char* name) { return make<zuImpGroupBuilder>(name); }

TEST(LodBuilder, DistancesGiveSquaredRangesInAscendingOrder)
{
    auto lod = make<zuImpLodBuilder>("lod");
    // The farther child is appended first, so the order "near far" below can come only from
    // sorting by distance and not from the order of the calls.
    lod->appendChild(10.f, 1.f, child("far"));
    lod->appendChild(5.f, 0.5f, child("near"));
    lod->appendChild(10.f, child("again")); // a used distance is not stored
    EXPECT_EQ(lod->getChildCount(), 2);
    ASSERT_TRUE(lod->createMorvaneGraph());
    auto* node = zuLod::dynamicCast(lod->getNode());
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->getName(), "lod");
    EXPECT_EQ(childNames(node), "near far");
    // Ranges are the squares of the distances, 5 * 5 = 25 and 10 * 10 = 100, in the same order as
    // the children. Range i belongs to child i.
    EXPECT_EQ(values(node->getRangeList()), (std::vector<float>{25.f, 100.f}));
    // Hysteresis is off by default: no hysteresis list.
    EXPECT_EQ(node->getHysteresisList(), nullptr);
}

TEST(LodBuilder, HysteresisListWhenSwitchedOn)
{
    auto lod = make<zuImpLodBuilder>("lod");
    lod->useHysteresis(true);
    lod->appendChild(10.f, 1.5f, child("far"));
    lod->appendChild(5.f, 0.5f, child("near"));
    ASSERT_TRUE(lod->createMorvaneGraph());
    auto* node = zuLod::dynamicCast(lod->getNode());
    ASSERT_NE(node, nullptr);
    // The thresholds were appended as 1.5 and then 0.5, so each one moves with its distance when
    // the children are sorted. Unlike the distances, they are not squared.
    EXPECT_EQ(values(node->getHysteresisList()), (std::vector<float>{0.5f, 1.5f}));
}

TEST(LodBuilder, FailingChildIsRemovedAndTheOthersKeepTheirRanges)
{
    auto lod = make<zuImpLodBuilder>("lod");
    lod->appendChild(1.f, child("a"));
    lod->appendChild(2.f, make<zuExpSwitchFailingBuilder>("bad"));
    lod->appendChild(3.f, child("c"));
    ASSERT_TRUE(lod->createMorvaneGraph());
    auto* node = zuLod::dynamicCast(lod->getNode());
    EXPECT_EQ(childNames(node), "a c");
    // 1 * 1 = 1 and 3 * 3 = 9 remain. The 4 of the failing child must go with it, or "c" would be
    // paired with the range of "bad".
    EXPECT_EQ(values(node->getRangeList()), (std::vector<float>{1.f, 9.f}));
    EXPECT_EQ(lod->getChildCount(), 2);
}

TEST(LodBuilder, WithoutChildrenDroppedFromItsParent)
{
    auto parent = make<zuImpGroupBuilder>("parent");
    parent->appendChild(make<zuImpLodBuilder>("empty lod"));
    parent->appendChild(make<zuImpAnimatedGroupBuilder>("empty switch"));
    parent->appendChild(child("kept"));
    // Neither switch builder has a child to show. The parent drops both, from its node and from
    // its own list, and still succeeds.
    ASSERT_TRUE(parent->createMorvaneGraph());
    EXPECT_EQ(childNames(parent->getNode()), "kept");
    EXPECT_EQ(parent->getChildCount(), 1);
}

TEST(LodBuilder, ChildrenTakeTheRoot)
{
    auto root = rootWithGroups({});
    auto lod = make<zuImpLodBuilder>("lod");
    // The root is set before anything is appended, because it is the append that hands the root on
    // to the child.
    lod->setRoot(root);
    auto tree = child("a");
    lod->appendChild(1.f, tree);
    EXPECT_EQ(tree->getSceneGraphBuilder(), root.get());
    auto timed = make<zuImpAnimatedGroupBuilder>("timed");
    timed->setRoot(root);
    auto other = child("b");
    timed->appendChild(1.f, other);
    EXPECT_EQ(other->getSceneGraphBuilder(), root.get());
}

// Where the switching node goes when the builder's node was preset.
struct PresetCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    bool group; // the preset node is a group (else a light set)
    bool lod;   // level-of-detail builder (else animated group)
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PresetCase.
void PrintTo(const PresetCase& c, std::ostream* os) { *os << c.name; }

const PresetCase kPresetCases[] = {
    {"LodUnderAPresetGroup", true, true},
    {"LodBesideAPresetLeaf", false, true},
    {"TimeSwitchUnderAPresetGroup", true, false},
    {"TimeSwitchBesideAPresetLeaf", false, false},
};

class SwitchPreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(SwitchPreset, SwitchingNodeJoinsTheBuildersNode)
{
    const PresetCase& c = GetParam();
    // The base type holds either kind of preset. The reference also keeps the node alive until it
    // is compared with the result.
    zuSmartPointer<zuNode> preset;
    if (c.group)
        preset = make<zuGroup>("preset");
    else
        preset = make<Qel::Sg::zuLightSet>("preset");
    zuSmartPointer<zuImpTreeBuilder> builder;
    if (c.lod) {
        auto lod = make<zuExpPresetLodBuilder>("switch");
        lod->preset(preset);
        // One child is enough, but it is needed: a switch builder without children yields nothing
        // to place.
        lod->appendChild(4.f, child("a"));
        builder = lod;
    } else {
        auto timed = make<zuExpPresetAnimatedGroupBuilder>("switch");
        timed->preset(preset);
        timed->appendChild(0.f, child("a"));
        builder = timed;
    }
    ASSERT_TRUE(builder->createMorvaneGraph());
    // The builder's node must be a group in all four cases, either the preset group itself or a
    // new one around the preset leaf.
    zuGroup* top = zuGroup::dynamicCast(builder->getNode());
    ASSERT_NE(top, nullptr);
    if (c.group) {
        EXPECT_EQ(top, preset.get());
        // Asserted and not just expected, because the index count - 1 used below would be -1 for
        // an empty group.
        ASSERT_EQ(top->getChildCount(), 1);
    } else {
        // The leaf goes first under a new group, the switching node after it.
        EXPECT_STREQ(top->getType()->getName(), "zuGroup");
        EXPECT_STREQ(top->getName(), "switch");
        ASSERT_EQ(top->getChildCount(), 2);
        EXPECT_EQ(top->getChild(0), preset.get());
    }
    // The switching node is the last child in both layouts: index 0 under a preset group, index 1
    // after a preset leaf.
    zuGroup* holder = zuGroup::dynamicCast(top->getChild(top->getChildCount() - 1));
    ASSERT_NE(holder, nullptr);
    // The cast to zuGroup succeeds for either switching node, so the type name is what tells them
    // apart.
    EXPECT_STREQ(holder->getType()->getName(), c.lod ? "zuLod" : "zuTimeSwitch");
    EXPECT_EQ(childNames(holder), "a");
}

INSTANTIATE_TEST_SUITE_P(Presets, SwitchPreset, ::testing::ValuesIn(kPresetCases),
                         [](const ::testing::TestParamInfo<PresetCase>& info) { return info.param.name; });

TEST(AnimatedGroupBuilder, ChildrenSwitchByTime)
{
    auto timed = make<zuImpAnimatedGroupBuilder>("timed");
    timed->appendChild(2.f, child("late"));
    timed->appendChild(0.5f, child("early"));
    // Its time lies between those of "early" and "middle", so removing it must close the gap in
    // both the times and the children.
    timed->appendChild(1.f, make<zuExpSwitchFailingBuilder>("bad"));
    timed->appendChild(1.25f, child("middle"));
    timed->appendChild(2.f, child("second at 2")); // the first tree at a time stays
    ASSERT_TRUE(timed->createMorvaneGraph());
    auto* node = zuTimeSwitch::dynamicCast(timed->getNode());
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->getName(), "timed");
    EXPECT_EQ(childNames(node), "early middle late");
    ASSERT_EQ(node->getCount(), 3);
    EXPECT_DOUBLE_EQ(node->getTime(0), 0.5);
    EXPECT_DOUBLE_EQ(node->getTime(1), 1.25);
    EXPECT_DOUBLE_EQ(node->getTime(2), 2.0);
    // The switch picks the child of the first time not before the moment.
    node->setStartTime(0.0);
    node->setPlayMode(zuTimeSwitch::CLAMP);
    EXPECT_STREQ(node->getNode(0.25)->getName(), "early");
    // The first time not before 1.0 is 1.25. Had the failing child's time of 1 been left behind,
    // it would be picked here instead.
    EXPECT_STREQ(node->getNode(1.0)->getName(), "middle");
    EXPECT_STREQ(node->getNode(1.5)->getName(), "late");
    EXPECT_EQ(timed->getChildCount(), 3); // the failing child was removed
}

} // namespace
} // namespace exptest
