// Tree, group, empty and external builders: the node chain, child order,
// dropped children, user properties, light states and the graph edits.
#include "exp_fixture.h"

#include <ostream>

namespace exptest {

// A builder whose graph always fails.
class zuExpTestFailingBuilder : public zuImpTreeBuilder {
    ZU_DECLARE_CLASS(zuExpTestFailingBuilder)
public:
    // Answers failure without making a node, so a group that holds this builder has nothing to
    // attach for it.
    bool createMorvaneGraph() override { return false; }
};
ZU_CLASS(zuExpTestFailingBuilder, zuImpTreeBuilder, ZU_CONCRETE)

namespace {

TEST(TreeBuilder, ChainFromUserInfoDownToTheOwnNode)
{
    auto root = make<zuImpSceneGraphBuilder>("scene");
    auto tree = make<zuImpExternalObjectBuilder>("thing");
    tree->setRoot(root);
    tree->getTransformBuilder()->addKeyFrame(0.f, translation(1, 2, 3));
    // The transform must be validated before the graph is made; otherwise there is no transform
    // node to put into the chain.
    tree->validateTransform();
    auto light = make<zuImpLightBuilder>("lamp");
    light->setLight(make<Qel::Attrs::zuLightAttr>());
    tree->appendLightStateAttr(light, true);
    tree->setIsSegment(true);
    tree->setDynamic(true);
    tree->appendUserProperty("k = v");
    ASSERT_TRUE(tree->createMorvaneGraph());

    // user info > segment > light state set > transform > own node
    const char* chain[] = {"zuHashedUserInfo", "zuSegment", "zuLightStateSet", "zuTransform", "zuGroup"};
    zuNode* n = tree->getNode();
    for (const char* cls : chain) {
        ASSERT_NE(n, nullptr) << cls;
        EXPECT_STREQ(n->getType()->getName(), cls);
        zuGroup* g = zuGroup::dynamicCast(n);
        // The walk goes down only through a group with exactly one child. A sibling at a level
        // above the last one makes n null and fails the next round, which names the class it was
        // looking for.
        n = (g && g->getChildCount() == 1) ? g->getChild(0) : nullptr;
    }
    EXPECT_STREQ(tree->getNode()->getName(), "thing");
    // Building the graph uses up its inputs: the property text is emptied, and the builder lets go
    // of its transform node once that node is part of the chain.
    EXPECT_STREQ(tree->getUserPropertyBuffer(), "");
    EXPECT_EQ(tree->getTransformNode(), nullptr);
    // The dynamic flag goes on the node below the user info.
    zuNode* segment = zuGroup::dynamicCast(tree->getNode())->getChild(0);
    EXPECT_TRUE(segment->getFlags() & zuImpTreeBuilder::kDynamicNodeFlag);
    // A second call makes no second chain.
    zuNode* top = tree->getNode();
    // The second call still answers true, so callers may repeat it without checking first.
    EXPECT_TRUE(tree->createMorvaneGraph());
    EXPECT_EQ(tree->getNode(), top);
}

TEST(TreeBuilder, LightStateOfOneLightIsSetNotDoubled)
{
    auto tree = make<zuImpEmptyObjectBuilder>("t");
    auto light = make<zuImpLightBuilder>("lamp");
    light->setLight(make<Qel::Attrs::zuLightAttr>());
    tree->appendLightStateAttr(light, true);
    // The entry is found by its light. The second call changes that entry from on to off, and the
    // count stays 1.
    tree->appendLightStateAttr(light, false);
    ASSERT_EQ(tree->getLightEnableNode()->getLightStateAttrCount(), 1);
    EXPECT_FALSE(tree->getLightEnableNode()->getLightStateAttr(0)->getEnabled());
    EXPECT_EQ(tree->getLightEnableNode()->getLightStateAttr(0)->getLight(), light->getLight());
}

TEST(GroupBuilder, ChildrenInOrderAndFailingChildrenDropped)
{
    auto group = make<zuImpGroupBuilder>("g");
    group->appendChild(make<zuImpGroupBuilder>("a"));
    // Two failing children stand next to each other on purpose. A loop that removed index 1 and
    // then moved on to index 2 would skip the second one, which has slid into index 1.
    group->appendChild(make<zuExpTestFailingBuilder>("bad1"));
    group->appendChild(make<zuExpTestFailingBuilder>("bad2"));
    group->appendChild(make<zuImpExternalObjectBuilder>("c"));
    ASSERT_TRUE(group->createMorvaneGraph());
    EXPECT_STREQ(group->getNode()->getType()->getName(), "zuGroup");
    EXPECT_STREQ(group->getNode()->getName(), "g");
    // The external builder's node is called ExternalDummy, not "c" after its builder.
    EXPECT_EQ(childNames(group->getNode()), "a ExternalDummy");
    // The failing children leave the builder's own list as well as the graph, so 4 becomes 2.
    EXPECT_EQ(group->getChildCount(), 2);
}

TEST(GroupBuilder, TransformHoldsTheChildrenWithoutASecondGroup)
{
    auto group = make<zuImpGroupBuilder>("moved");
    group->getTransformBuilder()->addKeyFrame(0.f, translation(0, 5, 0));
    group->validateTransform();
    group->appendChild(make<zuImpGroupBuilder>("child"));
    ASSERT_TRUE(group->createMorvaneGraph());
    // A transform can hold children itself, so it takes the place of the plain group and the child
    // hangs directly below it.
    EXPECT_STREQ(group->getNode()->getType()->getName(), "zuTransform");
    EXPECT_EQ(childNames(group->getNode()), "child");
}

TEST(GroupBuilder, PresetNodeThatIsNotAGroupGoesFirstUnderTheNewGroup)
{
    // Reaches the protected setter through a member pointer named in a
    // derived class, so the builder is never cast to a type it is not.
    struct Probe : zuImpGroupBuilder {
        // The type of &Probe::setNode names the class that declares setNode, not Probe. That is
        // why the pointer can be applied to a builder that is no Probe.
        static void preset(zuImpGroupBuilder& builder, zuNode* n) { (builder.*&Probe::setNode)(n); }
    };
    auto group = make<zuImpGroupBuilder>("g");
    auto light = make<Qel::Sg::zuLightSet>("preset");
    // The preset node cannot take the children itself. createMorvaneGraph therefore makes a new
    // group and puts the preset node in front of the builder's own children.
    Probe::preset(*group, light);
    group->appendChild(make<zuImpGroupBuilder>("child"));
    ASSERT_TRUE(group->createMorvaneGraph());
    EXPECT_STREQ(group->getNode()->getType()->getName(), "zuGroup");
    EXPECT_EQ(childNames(group->getNode()), "preset child");
}

// The name is also the suffix of the generated test name, so it must be unique in the table and
// made of letters, digits and underscores.
struct PropertyCase {
    const char* name;
    const char* buffer;
    std::vector<std::pair<std::string, std::string>> expected;
};
// GoogleTest prints the parameter through this operator when a case fails; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& os, const PropertyCase& c) { return os << c.name; }

// Lines are split at the line feed, and each is then cut at its equals sign. "k =" gives the key k
// with an empty value, "alone" does the same without the sign, and lines of blanks give no entry
// at all. Carriage returns do not end up in the values.
const PropertyCase kPropertyCases[] = {
    {"TwoLines", "a = 1\nb = two words", {{"a", "1"}, {"b", "two words"}}},
    {"EmptyLineBetween", "a = 1\n\nb = two words", {{"a", "1"}, {"b", "two words"}}},
    {"CarriageReturns", "a = 1\r\nb = 2\r", {{"a", "1"}, {"b", "2"}}},
    {"KeyWithoutValue", "alone", {{"alone", ""}}},
    {"KeyAndEqualsOnly", "k =", {{"k", ""}}},
    {"LeadingBlanks", "  key = v", {{"key", "v"}}},
    {"OnlyBlanks", "   \n\t\n", {}},
};

class UserProperties : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(UserProperties, KeysAndValues)
{
    const PropertyCase& c = GetParam();
    auto parsed = zuImpTreeBuilder::parseUserProperties(c.buffer);
    // The sizes are asserted, not just expected, because the loop reads c.expected by the index of
    // the parsed list.
    ASSERT_EQ(parsed.size(), c.expected.size());
    for (size_t i = 0; i < parsed.size(); ++i) {
        EXPECT_EQ(parsed[i].key, c.expected[i].first);
        EXPECT_EQ(parsed[i].value, c.expected[i].second);
    }
}

INSTANTIATE_TEST_SUITE_P(Buffers, UserProperties, ::testing::ValuesIn(kPropertyCases),
                         [](const ::testing::TestParamInfo<PropertyCase>& info) { return info.param.name; });

// The parameterised cases run as Buffers/UserProperties, so this plain suite of the same name does
// not collide with them.
TEST(UserProperties, LongLinesContinueAsTheNextLine)
{
    // The text has 604 characters, 4 of them before the value. With a line limit of L, the first
    // value gets L - 4 of the x's. The other 600 - (L - 4) form a new line without an equals sign,
    // and so a key. Exactly two entries come out only while L is at least 302 and below 604.
    const std::string longLine = "k = " + std::string(600, 'x');
    auto parsed = zuImpTreeBuilder::parseUserProperties(longLine.c_str());
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].value.size(), size_t(zuImpTreeBuilder::kMaxUserPropertyLine - 4));
    EXPECT_EQ(parsed[1].key, std::string(600 - (zuImpTreeBuilder::kMaxUserPropertyLine - 4), 'x'));
}

TEST(UserProperties, BecomeAHashedUserInfoAboveTheNode)
{
    auto tree = make<zuImpEmptyObjectBuilder>("e");
    tree->appendUserProperty("a = 1");
    tree->appendUserProperty("b = two words");
    ASSERT_TRUE(tree->createMorvaneGraph());
    auto* info = Qel::Sg::zuHashedUserInfo::dynamicCast(tree->getNode());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getPropertyCount(), 2);
    // Keys and values come back as base types. The static casts rely on the builder making string
    // keys and string values from its property text.
    auto* key = static_cast<Qel::Sg::zuStringKey*>(info->getProperty(1)->getKey());
    auto* value = static_cast<Qel::Sg::zuStringValue*>(info->getProperty(1)->getValue());
    EXPECT_STREQ(key->getValue(), "b");
    EXPECT_STREQ(value->getValue(), "two words");
    EXPECT_EQ(info->getChildCount(), 0); // an empty builder has no own node
}

TEST(TreeBuilder, GraphEdits)
{
    auto group = make<zuGroup>("g");
    for (const char* n : {"a", "b", "c"}) group->appendChild(make<zuGroup>(n));
    auto inserted = make<zuGroup>("new");
    // The new node takes over all former children in their order and becomes the group's only
    // child.
    zuImpTreeBuilder::insertBelow(group, inserted);
    EXPECT_EQ(childNames(group), "new");
    EXPECT_EQ(childNames(inserted), "a b c");

    auto above = make<zuGroup>("above");
    zuNode* b = inserted->getChild(1);
    // The new parent takes b's place at index 1 instead of going to the end, so the order of the
    // siblings is kept.
    zuImpTreeBuilder::insertAbove(b, above);
    EXPECT_EQ(childNames(inserted), "a above c");
    EXPECT_EQ(childNames(above), "b");
    EXPECT_TRUE(zuImpTreeBuilder::isInSubGraph(group, b));
    // The search runs downwards only: group lies above `above`, so it is not in that node's
    // subgraph.
    EXPECT_FALSE(zuImpTreeBuilder::isInSubGraph(above, group));
}

TEST(TreeBuilder, NegativeScalingIsAMirroringKey)
{
    auto tree = make<zuImpEmptyObjectBuilder>("t");
    EXPECT_FALSE(tree->hasNegativeScaling()); // no key
    zuMatrix44f mirror = zuMatrix44f::identity();
    // A scale of -1 on one axis makes the determinant -1, which is a mirroring.
    mirror[0][0] = -1.f;
    tree->getTransformBuilder()->addKeyFrame(0.f, mirror);
    EXPECT_TRUE(tree->hasNegativeScaling());
    auto plain = make<zuImpEmptyObjectBuilder>("p");
    plain->getTransformBuilder()->addKeyFrame(0.f, translation(1, 0, 0));
    EXPECT_FALSE(plain->hasNegativeScaling());
    EXPECT_TRUE(plain->hasTransform());
    // One key is enough for a transform but not for an animation.
    EXPECT_FALSE(plain->isAnimated());
}

} // namespace
} // namespace exptest
