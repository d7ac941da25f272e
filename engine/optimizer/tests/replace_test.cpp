// Edit and replace items: child and attribute edits, child and attribute
// replacement, object replacement through the item interface, and the
// replace-by-group pass.
#include "opt_fixture.h"

#include <zucore/zuLightAttrs.h>
#include <zucore/zuRasterAttrs.h>

namespace optest {

using Qel::Core::zuMetaObject;
using Qel::Core::zuObject;
using Qel::Core::zuObjectList;
using Qel::Core::zuStringRef;
namespace Sg = Qel::Sg;
namespace Attrs = Qel::Attrs;

// A node that refuses every parent named "refuser".
class zuTestPickyNode : public zuNode {
    ZU_DECLARE_CLASS(zuTestPickyNode)
public:
    // Answers false before the base class records the link, so a refused parent leaves no trace in
    // this node. A null parent skips the name comparison and is left to the base class.
    bool addParent(zuNode* parent) override
    {
        if (parent && std::strcmp(parent->getName(), "refuser") == 0) return false;
        return zuNode::addParent(parent);
    }
};
ZU_CLASS(zuTestPickyNode, zuNode, ZU_CONCRETE)

namespace {

// Each test builds its own manager here. The lock list is static, so it is emptied in case an
// earlier test left entries in it.
zuSmartPointer<zuDefaultManager> replaceManager()
{
    auto m = newManager();
    zuTestPickyNode::zezRegister();
    zuTestNamedLock::locked.clear();
    return m;
}

using Fields = std::vector<std::pair<const char*, zuObject*>>;

// Calls `function` of the item `itemName` made for `target`'s class (or for
// `askedClass`) with the fields given.
Answer call(zuItemInterface* items, const char* itemName, zuObject* target, const char* function,
            const Fields& fields, zuMetaObject* askedClass = nullptr)
{
    Answer a;
    // The item is looked up by class: the target's own unless askedClass is given. The target only
    // serves this lookup; the function sees nothing but the fields.
    auto item = items->createItemBase(itemName, askedClass ? askedClass : target->getType());
    EXPECT_TRUE(item) << itemName << " for " << target->getType()->getName();
    // EXPECT_TRUE does not leave the function, so a missing item returns the default answer here
    // instead of being dereferenced.
    if (!item) return a;
    auto in = make<zuParameterSet>();
    for (const auto& [name, value] : fields) in->setFieldValue(name, value);
    // The whole output set is kept beside the two values read from it, so a test can look at
    // further fields.
    a.out = item->apply(function, in);
    a.out->getFieldValue("succeed", a.succeed);
    zuStringRef message;
    a.out->getFieldValue("errorMessage", message);
    a.message = message.c_str();
    return a;
}

// Lists one name per parent link in the order of the node's parent list, which lets a test check
// the order in which parents were added.
std::string parentNames(zuNode* node)
{
    std::vector<zuNode*> parents;
    for (int i = 0; i < node->getParentCount(); ++i) parents.push_back(node->getParent(i));
    return names(parents);
}

// Messages pile up in the manager, so tests take this count before a call and compare the
// difference afterwards.
int messageCount(zuDefaultManager* m) { return m->getMessageInterface()->getMessages()->getCount(); }

// ---- child edit --------------------------------------------------------------------------------

struct ChildEditCase {
    const char* label;
    // Text for Graph: a name with parentheses is a group with those children, a bare name a plain
    // node. "r(a b) x" gives the group r holding a and b, with x loose beside it.
    const char* graph;
    const char* function;
    const char* container;
    const char* child;
    // Compared with the "succeed" field: 1 or 0.
    int succeed;
    const char* children; // of the container afterwards
    const char* message;
};
// Lets the test framework print a failing case by its label.
void PrintTo(const ChildEditCase& c, std::ostream* os) { *os << c.label; }

class ChildEdit : public testing::TestWithParam<ChildEditCase> {};

TEST_P(ChildEdit, EditsOrRefuses)
{
    const ChildEditCase& c = GetParam();
    auto m = replaceManager();
    Graph g(c.graph);
    zuSmartPointer<zuNode> picky = make<zuTestPickyNode>("picky");
    // The graph text cannot make a picky node, so this one name is caught before the graph is
    // asked for it.
    zuNode* child = std::string(c.child) == "picky" ? picky.get() : g[c.child];
    int posted = messageCount(m);
    Answer a = call(m->getItemInterface(), "zuChildEdit", g[c.container], c.function,
                    {{"_container", g[c.container]}, {"_child", child}});
    EXPECT_EQ(a.succeed, c.succeed);
    EXPECT_EQ(a.message, c.message);
    // A refused edit must leave the children as they were, so the rows with succeed 0 repeat the
    // starting list.
    EXPECT_EQ(childNames(g[c.container]), c.children);
    EXPECT_EQ(messageCount(m), posted); // child edits post nothing
}

// Adding does not look for duplicates, so r(a b) plus a gives "a b a". Removing takes one
// occurrence from the front, so "a b a" becomes "b a". Removing an absent child counts as done,
// since the group already lacks it.
INSTANTIATE_TEST_SUITE_P(
    Items, ChildEdit,
    testing::Values(
        ChildEditCase{"AddAppends", "r(a b) x", "addChild", "r", "x", 1, "a b x", ""},
        ChildEditCase{"AddAgainGivesASecondOccurrence", "r(a b)", "addChild", "r", "a", 1, "a b a", ""},
        ChildEditCase{"AddRefusedByTheChild", "refuser(a)", "addChild", "refuser", "picky", 0, "a",
                      "The node picky does not accept the group refuser as a parent\n"},
        ChildEditCase{"AddTheGroupToItself", "r(a)", "addChild", "r", "r", 0, "a",
                      "The node r does not accept the group r as a parent\n"},
        ChildEditCase{"RemoveTakesTheFirstOccurrence", "r(a b a)", "removeChild", "r", "a", 1, "b a", ""},
        ChildEditCase{"RemoveAbsentStaysASuccess", "r(a b) x", "removeChild", "r", "x", 1, "a b", ""}),
    [](const testing::TestParamInfo<ChildEditCase>& info) { return info.param.label; });

TEST(ChildEditItems, ServeGroupsAndTheirDescendantsOnly)
{
    auto m = replaceManager();
    zuItemInterface* items = m->getItemInterface();
    // A plain node has no children to edit, so the lookup finds no item for it.
    EXPECT_EQ(items->createItemBase("zuChildEdit", zuNode::getClassMetaSafe()), nullptr);
    // Geometry and switch have no item of their own here; as descendants of the group class they
    // get the same item as a group. Attribute edit items, tested further down, do not reach
    // descendants this way.
    EXPECT_EQ(items->createItemBase("zuChildEdit", Sg::zuGeometry::getClassMetaSafe())->getType(),
              zuChildEditForNode::getClassMetaSafe());
    EXPECT_EQ(items->createItemBase("zuChildEdit", Sg::zuSwitch::getClassMetaSafe())->getType(),
              zuChildEditForNode::getClassMetaSafe());
    // Missing or null inputs are refused before the function runs.
    Graph g("r(a)");
    // The field is left out altogether, not set to null, and the message names it.
    Answer missing = call(items, "zuChildEdit", g["r"], "addChild", {{"_container", g["r"]}});
    EXPECT_EQ(missing.succeed, 0);
    EXPECT_EQ(missing.message, "the field _child is not defined\n");
    EXPECT_EQ(childNames(g["r"]), "a");
    // A child that is not a node reaches no group.
    zuSmartPointer<Attrs::zuMaterialAttr> material = make<Attrs::zuMaterialAttr>();
    Answer wrong =
        call(items, "zuChildEdit", g["r"], "addChild", {{"_container", g["r"]}, {"_child", material}});
    EXPECT_EQ(wrong.succeed, 0);
    // The two spaces come from the material's empty name, which is printed between them.
    EXPECT_EQ(wrong.message, "The object  (zuMaterialAttr) is not a zuNode\n");
    EXPECT_EQ(childNames(g["r"]), "a");
}

TEST(ChildEditItems, ACalledItemRefusesAContainerThatIsNotAGroup)
{
    auto m = replaceManager();
    zuSmartPointer<zuNode> leaf = make<zuNode>("leaf");
    zuSmartPointer<zuNode> child = make<zuNode>("c");
    // The item is made directly, because the lookup by class would give none for a plain node.
    // This way the item's own check of the container is reached.
    zuSmartPointer<zuChildEditForNode> item = make<zuChildEditForNode>();
    // An item not created by the interface has to be set up by hand before it is used.
    m->getItemInterface()->setupInterfaced(item);
    auto in = make<zuParameterSet>();
    // The casts hand the field a plain zuObject pointer, whatever the node's class.
    in->setFieldValue("_container", static_cast<zuObject*>(leaf.get()));
    in->setFieldValue("_child", static_cast<zuObject*>(child.get()));
    zuSmartPointer<zuParameterSet> out = item->apply("addChild", in);
    // Starts at -1 so that a "succeed" field that was never written is not mistaken for the
    // refusal 0.
    int succeed = -1;
    out->getFieldValue("succeed", succeed);
    EXPECT_EQ(succeed, 0);
    EXPECT_STREQ(zuParameterSetWrapper::getErrorMessage(out).c_str(),
                 "The object leaf (zuNode) is not a zuGroup\n");
    // The refusal comes before any linking, so the child has gained no parent.
    EXPECT_EQ(child->getParentCount(), 0);
}

// ---- attribute edit ----------------------------------------------------------------------------

struct AttrEditCase {
    const char* label;
    // A builder instead of a finished node, so each case starts with a fresh container inside the
    // test body.
    zuSmartPointer<Sg::zuNode> (*container)();
    // The attribute the call names: 0 the held one, 1 a new one of the
    // container's kind, 2 a material attribute, 3 a group.
    int which;
    const char* function;
    int succeed;
    // Each builder puts in one entry, so a successful add gives 2, removing the held one 0, and a
    // refusal leaves 1.
    int countAfter; // entries of the container's list
    const char* message;
};
void PrintTo(const AttrEditCase& c, std::ostream* os) { *os << c.label; }

// Starts with exactly one attribute, so there is a held one to name and a known count to compare
// with; the two light builders do the same.
zuSmartPointer<Sg::zuNode> attrSet()
{
    auto s = make<Sg::zuAttrSet>("s");
    s->appendAttr(make<Attrs::zuMaterialAttr>());
    return s;
}
zuSmartPointer<Sg::zuNode> lightSet()
{
    // Filled through appendLightAttr, as the set's lights are what heldAttr and entryCount look
    // at.
    auto s = make<Sg::zuLightSet>("lights");
    s->appendLightAttr(make<Attrs::zuLightAttr>());
    return s;
}
zuSmartPointer<Sg::zuNode> lightStateSet()
{
    auto s = make<Sg::zuLightStateSet>("states");
    s->appendLightStateAttr(make<Attrs::zuLightStateAttr>());
    return s;
}

// The first entry of the container's own list, a new entry of its kind.
zuObject* heldAttr(zuNode* n)
{
    // The light sets are asked first, each through its own list. Whatever is left must be a
    // zuAttrSet, since the last cast is used without a check.
    if (auto* s = Sg::zuLightSet::dynamicCast(n)) return s->getLight(0);
    if (auto* s = Sg::zuLightStateSet::dynamicCast(n)) return s->getLightStateAttr(0);
    return Sg::zuAttrSet::dynamicCast(n)->getAttr(0);
}
// Makes an attribute the container would accept but does not hold yet: the right input for an add,
// and the absent one for a remove.
zuSmartPointer<zuObject> newAttrFor(zuNode* n)
{
    if (Sg::zuLightSet::dynamicCast(n)) return make<Attrs::zuLightAttr>();
    if (Sg::zuLightStateSet::dynamicCast(n)) return make<Attrs::zuLightStateAttr>();
    return make<Attrs::zuMaterialAttr>();
}
// Counts the same list that heldAttr reads, so the two agree on what an entry is.
int entryCount(zuNode* n)
{
    if (auto* s = Sg::zuLightSet::dynamicCast(n)) return s->getLightCount();
    if (auto* s = Sg::zuLightStateSet::dynamicCast(n)) return s->getLightStateAttrCount();
    return Sg::zuAttrSet::dynamicCast(n)->getAttrCount();
}

class AttrEdit : public testing::TestWithParam<AttrEditCase> {};

TEST_P(AttrEdit, EditsOrRefuses)
{
    const AttrEditCase& c = GetParam();
    auto m = replaceManager();
    zuSmartPointer<zuNode> container = c.container();
    zuSmartPointer<zuObject> attr;
    // Choice 2 is wrong only for the light sets, as an attribute set accepts a material. Choice 3
    // is not an attribute at all, so it tests the more general check.
    switch (c.which) {
    case 0: attr = heldAttr(container); break;
    case 1: attr = newAttrFor(container); break;
    case 2: attr = make<Attrs::zuMaterialAttr>(); break;
    default: attr = make<zuGroup>("g"); break;
    }
    Answer a = call(m->getItemInterface(), "zuAttrEdit", container, c.function,
                    {{"_container", container}, {"_attr", attr}});
    EXPECT_EQ(a.succeed, c.succeed);
    EXPECT_EQ(a.message, c.message);
    EXPECT_EQ(entryCount(container), c.countAfter);
    // After an add the new attribute has to be the last entry: with countAfter 2 that is index 1.
    // Removals are left out, since an emptied list has no last entry.
    if (c.succeed && std::string(c.function) == "addAttr") {
        zuObject* last = nullptr;
        if (auto* s = Sg::zuLightSet::dynamicCast(container.get()))
            last = s->getLight(c.countAfter - 1);
        else if (auto* s = Sg::zuLightStateSet::dynamicCast(container.get()))
            last = s->getLightStateAttr(c.countAfter - 1);
        else
            last = Sg::zuAttrSet::dynamicCast(container.get())->getAttr(c.countAfter - 1);
        EXPECT_EQ(last, attr.get());
    }
}

// Adding the held attribute again is allowed and gives two entries for one object. Removing an
// absent one succeeds without a change. Attributes of the wrong kind are refused for removal as
// well as for adding, as the last row shows.
INSTANTIATE_TEST_SUITE_P(
    Items, AttrEdit,
    testing::Values(AttrEditCase{"AttrSetAdd", &attrSet, 1, "addAttr", 1, 2, ""},
                    AttrEditCase{"AttrSetAddHeldAppendsAgain", &attrSet, 0, "addAttr", 1, 2, ""},
                    AttrEditCase{"AttrSetRemove", &attrSet, 0, "removeAttr", 1, 0, ""},
                    AttrEditCase{"AttrSetRemoveAbsentStaysASuccess", &attrSet, 1, "removeAttr", 1, 1, ""},
                    AttrEditCase{"AttrSetRefusesANode", &attrSet, 3, "addAttr", 0, 1,
                                 "The object g (zuGroup) is not a zuAttr\n"},
                    AttrEditCase{"LightSetAdd", &lightSet, 1, "addAttr", 1, 2, ""},
                    AttrEditCase{"LightSetRemove", &lightSet, 0, "removeAttr", 1, 0, ""},
                    AttrEditCase{"LightSetRefusesAnotherAttribute", &lightSet, 2, "addAttr", 0, 1,
                                 "The object  (zuMaterialAttr) is not a zuLightAttr\n"},
                    AttrEditCase{"LightStateSetAdd", &lightStateSet, 1, "addAttr", 1, 2, ""},
                    AttrEditCase{"LightStateSetRemove", &lightStateSet, 0, "removeAttr", 1, 0, ""},
                    AttrEditCase{"LightStateSetRefusesAnotherAttribute", &lightStateSet, 2, "removeAttr", 0,
                                 1, "The object  (zuMaterialAttr) is not a zuLightStateAttr\n"}),
    [](const testing::TestParamInfo<AttrEditCase>& info) { return info.param.label; });

// Unlike child edits, these items are not found for related classes: geometry and the override set
// get none, although other tests append attributes to both.
TEST(AttrEditItems, ServeTheirExactContainerClassOnly)
{
    auto m = replaceManager();
    zuItemInterface* items = m->getItemInterface();
    // Pairs a container class with the item class expected for it; a null item means that the
    // lookup must find nothing.
    struct {
        zuMetaObject* type;
        zuMetaObject* item;
    } rows[] = {{Sg::zuAttrSet::getClassMetaSafe(), zuAttrEditForAttrSet::getClassMetaSafe()},
                {Sg::zuLightSet::getClassMetaSafe(), zuAttrEditForLightSet::getClassMetaSafe()},
                {Sg::zuLightStateSet::getClassMetaSafe(), zuAttrEditForLightStateSet::getClassMetaSafe()},
                {Sg::zuGeometry::getClassMetaSafe(), nullptr},
                {Sg::zuOverrideAttrSet::getClassMetaSafe(), nullptr},
                {zuGroup::getClassMetaSafe(), nullptr}};
    for (const auto& row : rows) {
        auto item = items->createItemBase("zuAttrEdit", row.type);
        // A missing item is compared as null, so the rows without one need no branch of their own.
        EXPECT_EQ(item ? item->getType() : nullptr, row.item) << row.type->getName();
    }
}

TEST(AttrEditItems, AnAddTheContainerRefusesAnswersFailure)
{
    auto m = replaceManager();
    // A set whose attribute list is gone cannot take an attribute.
    zuSmartPointer<Sg::zuAttrSet> set = make<Sg::zuAttrSet>("bare");
    // Takes the list itself away, which is different from an empty list: appending has nowhere to
    // go.
    set->setAttrs(nullptr);
    zuSmartPointer<Attrs::zuMaterialAttr> material = make<Attrs::zuMaterialAttr>();
    Answer a =
        call(m->getItemInterface(), "zuAttrEdit", set, "addAttr", {{"_container", set}, {"_attr", material}});
    // The set passes the type check, so this failure comes from the append itself, and the message
    // names both the attribute's class and the set.
    EXPECT_EQ(a.succeed, 0);
    EXPECT_EQ(a.message, "The Attribute zuMaterialAttr was refused by the attribute set bare (zuAttrSet)\n");
    // On the same set a removal succeeds: the attribute is not in it, which is all a removal has
    // to achieve.
    Answer removed = call(m->getItemInterface(), "zuAttrEdit", set, "removeAttr",
                          {{"_container", set}, {"_attr", material}});
    EXPECT_EQ(removed.succeed, 1);
}

// ---- replace child -----------------------------------------------------------------------------

struct ReplaceChildCase {
    const char* label;
    const char* graph; // "r" is the container
    const char* oldChild;
    const char* newChild; // "picky" names a node that refuses the group "refuser"
    int succeed;
    const char* children;
    const char* message;
};
void PrintTo(const ReplaceChildCase& c, std::ostream* os) { *os << c.label; }

class ReplaceChild : public testing::TestWithParam<ReplaceChildCase> {};

TEST_P(ReplaceChild, SwapsInPlaceOrLeavesTheGroupWhole)
{
    const ReplaceChildCase& c = GetParam();
    auto m = replaceManager();
    Graph g(c.graph);
    // The root is used instead of g["r"], because one case has a group without a name and another
    // calls it "refuser".
    zuNode* container = g.root;
    zuSmartPointer<zuNode> picky = make<zuTestPickyNode>("picky");
    zuNode* newChild = std::string(c.newChild) == "picky" ? picky.get() : g[c.newChild];
    int posted = messageCount(m);
    Answer a = call(m->getItemInterface(), "zuReplaceChild", container, "replaceChild",
                    {{"_container", container}, {"_oldChild", g[c.oldChild]}, {"_newChild", newChild}});
    EXPECT_EQ(a.succeed, c.succeed);
    EXPECT_EQ(a.message, c.message);
    EXPECT_EQ(childNames(container), c.children);
    // Succeed doubles as the number of events: 1 adds one message, 0 adds none. This is an ASSERT
    // because the code below takes the last message as the event of this very call.
    ASSERT_EQ(messageCount(m), posted + c.succeed);
    if (c.succeed) {
        auto* event = zuReplacedChildEvent::dynamicCast(m->getMessageInterface()->getMessages()->getLast());
        ASSERT_NE(event, nullptr);
        // The event has to carry the group and both children, so that a listener can follow the
        // swap without comparing child lists.
        EXPECT_EQ(event->getObject(), container);
        EXPECT_EQ(event->getOldChild(), g[c.oldChild]);
        EXPECT_EQ(event->getNewChild(), newChild);
    } else {
        // A refused node must not keep a half-made link. In the rows that do not use picky this
        // holds trivially.
        EXPECT_EQ(picky->getParentCount(), 0);
    }
}

// In r(a b c) x takes index 1, giving "a x c"; in r(a b a) only index 0 changes. When the new
// child refuses the group, the old one must still be in its place: "a b c" stays whole and is not
// left as "a c".
INSTANTIATE_TEST_SUITE_P(
    Items, ReplaceChild,
    testing::Values(ReplaceChildCase{"TakesTheOldIndex", "r(a b c) x", "b", "x", 1, "a x c", ""},
                    ReplaceChildCase{"OnlyTheFirstOccurrence", "r(a b a) x", "a", "x", 1, "x b a", ""},
                    ReplaceChildCase{"AbsentOldChild", "r(a b) x", "x", "a", 0, "a b",
                                     "The child x was not a child of the group r\n"},
                    ReplaceChildCase{"NamelessGroup", "(a b) x", "x", "a", 0, "a b",
                                     "The child x was not a child of the group \n"},
                    ReplaceChildCase{"RefusedNewChildKeepsTheOldOne", "refuser(a b c)", "b", "picky", 0,
                                     "a b c",
                                     "The node picky does not accept the group refuser as a parent\n"},
                    ReplaceChildCase{"GroupCannotHoldItself", "r(a b)", "a", "r", 0, "a b",
                                     "The node r does not accept the group r as a parent\n"}),
    [](const testing::TestParamInfo<ReplaceChildCase>& info) { return info.param.label; });

// The item is found even for a plain node, so whether the container is a group is decided only
// when the function runs, by the message checked below.
TEST(ReplaceChildItems, AreFoundForEveryNodeClassAndRefuseANonGroupContainer)
{
    auto m = replaceManager();
    zuItemInterface* items = m->getItemInterface();
    for (zuMetaObject* type : {zuNode::getClassMetaSafe(), zuGroup::getClassMetaSafe(),
                               Sg::zuLod::getClassMetaSafe(), Sg::zuGeometry::getClassMetaSafe()}) {
        auto item = items->createItemBase("zuReplaceChild", type);
        ASSERT_TRUE(item) << type->getName();
        EXPECT_EQ(item->getType(), zuReplaceChildForNode::getClassMetaSafe());
    }
    Graph g("r(a) x");
    zuSmartPointer<zuNode> leaf = make<zuNode>("leaf");
    Answer a = call(items, "zuReplaceChild", leaf, "replaceChild",
                    {{"_container", leaf}, {"_oldChild", g["a"]}, {"_newChild", g["x"]}});
    EXPECT_EQ(a.succeed, 0);
    EXPECT_EQ(a.message, "The object leaf (zuNode) is not a zuGroup\n");
    // Here the field exists but holds null. That is refused as well, with an empty message,
    // whereas a field left out altogether is named in the message.
    Answer missing = call(items, "zuReplaceChild", g["r"], "replaceChild",
                          {{"_container", g["r"]}, {"_oldChild", g["a"]}, {"_newChild", nullptr}});
    EXPECT_EQ(missing.succeed, 0);
    EXPECT_EQ(missing.message, ""); // the non-null check names nothing
    EXPECT_EQ(childNames(g["r"]), "a");
}

// ---- replace attribute -------------------------------------------------------------------------

TEST(ReplaceAttrItems, SwapTheFirstEntryThatIsTheSameObject)
{
    auto m = replaceManager();
    zuItemInterface* items = m->getItemInterface();
    zuSmartPointer<Sg::zuAttrSet> set = make<Sg::zuAttrSet>("s");
    auto one = make<Attrs::zuMaterialAttr>();
    auto two = make<Attrs::zuCullFaceAttr>();
    auto fresh = make<Attrs::zuMaterialAttr>();
    // Builds the list one, two, one. The casts give the braces a single element type, which the
    // loop needs because the two attributes are of different classes.
    for (Attrs::zuAttr* a : {static_cast<Attrs::zuAttr*>(one.get()), static_cast<Attrs::zuAttr*>(two.get()),
                             static_cast<Attrs::zuAttr*>(one.get())})
        set->appendAttr(a);
    int posted = messageCount(m);
    Answer a = call(items, "zuReplaceAttr", set, "replaceAttr",
                    {{"_container", set}, {"_oldAttr", one}, {"_newAttr", fresh}});
    EXPECT_EQ(a.succeed, 1);
    ASSERT_EQ(set->getAttrCount(), 3);
    // Only the first entry changes: one, two, one becomes fresh, two, one. The second entry for
    // the same object stays.
    EXPECT_EQ(set->getAttr(0), fresh.get());
    EXPECT_EQ(set->getAttr(1), two.get());
    EXPECT_EQ(set->getAttr(2), one.get());
    EXPECT_EQ(messageCount(m), posted); // no event for attributes
}

TEST(ReplaceAttrItems, AnEqualButOtherAttributeIsNotFound)
{
    auto m = replaceManager();
    zuItemInterface* items = m->getItemInterface();
    // The second row has no name; the message then shows an empty one, which leaves two spaces
    // before the class.
    struct {
        const char* name;
        const char* message;
    } rows[] = {{"s", "The Attribute zuMaterialAttr was not found in the attribute set s (zuAttrSet)\n"},
                {nullptr, "The Attribute zuMaterialAttr was not found in the attribute set  (zuAttrSet)\n"}};
    for (const auto& row : rows) {
        zuSmartPointer<Sg::zuAttrSet> set = make<Sg::zuAttrSet>(row.name);
        // Two separate materials in the same default state. The search compares objects, not
        // contents, so the one that was never appended is not found.
        auto held = make<Attrs::zuMaterialAttr>();
        auto alike = make<Attrs::zuMaterialAttr>();
        set->appendAttr(held);
        Answer a = call(items, "zuReplaceAttr", set, "replaceAttr",
                        {{"_container", set}, {"_oldAttr", alike}, {"_newAttr", alike}});
        EXPECT_EQ(a.succeed, 0);
        EXPECT_EQ(a.message, row.message);
        // The failed call must not have put the new attribute in.
        EXPECT_EQ(set->getAttr(0), held.get());
    }
    // A container that is not an attribute set.
    Graph g("r()");
    auto attr = make<Attrs::zuMaterialAttr>();
    Answer a = call(items, "zuReplaceAttr", g["r"], "replaceAttr",
                    {{"_container", g["r"]}, {"_oldAttr", attr}, {"_newAttr", attr}});
    EXPECT_EQ(a.succeed, 0);
    EXPECT_EQ(a.message, "The object r (zuGroup) is not a zuAttrSet\n");
}

// ---- replace object ----------------------------------------------------------------------------

// Calls "replaceObject" through the item interface.
Answer replaceObject(zuDefaultManager* m, zuObject* oldObject, zuObject* newObject,
                     const char* traversal = "zuNodeTraversal")
{
    // Chosen by the old object's class; the new object's class plays no part in the lookup.
    auto item = m->getItemInterface()->createItemBase("zuReplaceObject", oldObject->getType());
    EXPECT_TRUE(item);
    Answer a;
    if (!item) return a;
    auto in = make<zuParameterSet>();
    // Names the traversal whose parent list tells the item where the old object is held. A name
    // without such a list makes the call fail.
    in->setFieldValue("_traversalName", traversal);
    in->setFieldValue("_oldObject", oldObject);
    in->setFieldValue("_newObject", newObject);
    a.out = item->apply("replaceObject", in);
    a.out->getFieldValue("succeed", a.succeed);
    zuStringRef message;
    a.out->getFieldValue("errorMessage", message);
    a.message = message.c_str();
    return a;
}

TEST(ReplaceObject, PutsTheNewObjectInEveryPlaceAndMovesTheChildren)
{
    auto m = replaceManager();
    // The old object o sits in the middle of p and alone in q, and has two children. The new
    // object n already has a parent, r, and a child, e, so both existing links must survive.
    Graph g("r(p(a o(c d) b) q(o) n(e))");
    int posted = messageCount(m);
    Answer a = replaceObject(m, g["o"], g["n"]);
    EXPECT_EQ(a.succeed, 1);
    EXPECT_EQ(a.message, "");
    // n takes the index of o, between a and b.
    EXPECT_EQ(childNames(g["p"]), "a n b");
    EXPECT_EQ(childNames(g["q"]), "n");
    EXPECT_EQ(childNames(g["n"]), "e c d"); // after the children it had
    EXPECT_EQ(childNames(g["o"]), "");
    // The old object ends up with neither children nor parents; only the graph still holds it.
    EXPECT_EQ(g["o"]->getParentCount(), 0);
    EXPECT_EQ(parentNames(g["c"]), "n");
    // The parents were treated last to first, so q took n before p did.
    EXPECT_EQ(parentNames(g["n"]), "r q p");
    // Two replaced children and one replaced object.
    auto* messages = m->getMessageInterface()->getMessages();
    // One event each for p and q, then one for the object, which makes three. Moving c and d adds
    // nothing, as child edits post no messages. The object event must come last.
    ASSERT_EQ(messages->getCount(), posted + 3);
    auto* event = zuReplacedObjectEvent::dynamicCast(messages->getLast());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getOldObject(), g["o"]);
    EXPECT_EQ(event->getNewObject(), g["n"]);
}

// With no parent to change there are no child events, but the replacement is still announced once.
TEST(ReplaceObject, ItselfOrALoneObjectSucceedsWithOneEvent)
{
    auto m = replaceManager();
    Graph g("r(o(c)) lone other");
    // In the first round o replaces itself and must keep both its place and its child. In the
    // second, neither node has a parent or children.
    for (auto [oldName, newName] : {std::pair{"o", "o"}, std::pair{"lone", "other"}}) {
        int posted = messageCount(m);
        Answer a = replaceObject(m, g[oldName], g[newName]);
        EXPECT_EQ(a.succeed, 1) << oldName;
        ASSERT_EQ(messageCount(m), posted + 1);
        EXPECT_NE(zuReplacedObjectEvent::dynamicCast(m->getMessageInterface()->getMessages()->getLast()),
                  nullptr);
    }
    EXPECT_EQ(childNames(g["r"]), "o");
    EXPECT_EQ(childNames(g["o"]), "c");
}

struct ReplaceObjectFailure {
    const char* label;
    const char* graph; // always holds "o" (the old object) and "n" (the new one)
    // Passed on as the traversal name, so a row can ask for one that gives no parent list.
    const char* traversal;
    const char* message;
    // How the failure leaves the graph: "group=children" entries.
    std::vector<std::pair<const char*, const char*>> after;
};
void PrintTo(const ReplaceObjectFailure& c, std::ostream* os) { *os << c.label; }

class ReplaceObjectFails : public testing::TestWithParam<ReplaceObjectFailure> {};

TEST_P(ReplaceObjectFails, WithTheMessageAndNoLostNode)
{
    const ReplaceObjectFailure& c = GetParam();
    auto m = replaceManager();
    Graph g(c.graph);
    // Bears the name "n", so messages read the same whether the new object comes from the graph or
    // is this refusing node.
    zuSmartPointer<zuNode> picky = make<zuTestPickyNode>("n");
    // byName is checked first so that the graph is not asked for a name it lacks. Only the
    // refusing-parent row has no n in its text.
    zuNode* newObject = g.byName.count("n") ? g["n"] : picky.get();
    // Adds s as a parent of o without putting o among the children of s, so the two sides
    // disagree. Parents are treated last to first, so s is tried first and the call fails before p
    // is changed.
    if (std::string(c.label) == "StaleParentLink") g["o"]->addParent(g["s"]);
    int posted = messageCount(m);
    Answer a = replaceObject(m, g["o"], newObject, c.traversal);
    EXPECT_EQ(a.succeed, 0);
    EXPECT_EQ(a.message, c.message);
    // A row lists only the groups it cares about; each must have its children back in their old
    // order.
    for (const auto& [group, children] : c.after) EXPECT_EQ(childNames(g[group]), children) << group;
    // No replaced-object event; replaced-child events only in pairs
    // (a change and its undoing).
    EXPECT_EQ((messageCount(m) - posted) % 2, 0);
}

// An unknown traversal and one without a parent list fail alike, before anything changes. In the
// third row n is a plain node and cannot take over c and d, so p and q must keep o. In the last
// row p is swapped first, then refuser says no, and p has to get o back between a and b.
INSTANTIATE_TEST_SUITE_P(
    Items, ReplaceObjectFails,
    testing::Values(ReplaceObjectFailure{"UnknownTraversal",
                                         "r(o(c)) n",
                                         "zuNoSuchTraversal",
                                         "There is no available parent list for the object zuGroup\n",
                                         {{"r", "o"}, {"o", "c"}}},
                    ReplaceObjectFailure{"TraversalWithoutParentList",
                                         "r(o(c)) n",
                                         "zuObjectTraversal",
                                         "There is no available parent list for the object zuGroup\n",
                                         {{"r", "o"}, {"o", "c"}}},
                    ReplaceObjectFailure{
                        "NewObjectHoldsNoChildren",
                        "p(o(c d)) q(o) n",
                        "zuNodeTraversal",
                        "the interface zuChildEdit does not exist for this object (zuNode)\n",
                        {{"p", "o"}, {"q", "o"}, {"o", "c d"}}},
                    ReplaceObjectFailure{"StaleParentLink",
                                         "p(o(c)) s n",
                                         "zuNodeTraversal",
                                         "The child o was not a child of the group s\n",
                                         {{"p", "o"}, {"o", "c"}}},
                    ReplaceObjectFailure{"RefusingParentPutsTheOthersBack",
                                         "r(refuser(o) p(a o b))",
                                         "zuNodeTraversal",
                                         "The node n does not accept the group refuser as a parent\n",
                                         {{"refuser", "o"}, {"p", "a o b"}}}),
    [](const testing::TestParamInfo<ReplaceObjectFailure>& info) { return info.param.label; });

TEST(ReplaceObject, ARefusedChildGoesBackUnderTheOldObject)
{
    auto m = replaceManager();
    Graph g("r(o(a b)) refuser()");
    zuSmartPointer<zuNode> picky = make<zuTestPickyNode>("x");
    // Goes in between the two others, so o holds a, x, b. The refusal therefore comes in the
    // middle of the move, with one child already gone and one still to go.
    zuGroup::dynamicCast(g["o"])->insertChild(1, picky);
    Answer a = replaceObject(m, g["o"], g["refuser"]);
    EXPECT_EQ(a.succeed, 0);
    EXPECT_EQ(a.message, "The node x does not accept the group refuser as a parent\n");
    // The child moved before the refusal is not brought back: a stays under the new object.
    EXPECT_EQ(childNames(g["refuser"]), "a");
    // The refused child returns at the end, not at its old index: a x b becomes b x.
    EXPECT_EQ(childNames(g["o"]), "b x");
    EXPECT_EQ(parentNames(picky), "o");
}

TEST(ReplaceObject, InputsAndDefaults)
{
    auto m = replaceManager();
    zuSmartPointer<zuReplaceObject> fresh = make<zuReplaceObject>();
    // A new item names the node traversal by itself, although the helper above sets the field on
    // each call.
    EXPECT_STREQ(fresh->getTraversalName(), "zuNodeTraversal");
    // The output set exists from the start, before any function has run.
    ASSERT_NE(fresh->getReturned(), nullptr);
    Graph g("r(o) n");
    auto item = m->getItemInterface()->createItemBase("zuReplaceObject", g["o"]->getType());
    ASSERT_TRUE(item);
    auto in = make<zuParameterSet>();
    in->setFieldValue("_traversalName", "zuNodeTraversal");
    // _newObject is left out on purpose; the call must stop there and leave o under r.
    in->setFieldValue("_oldObject", static_cast<zuObject*>(g["o"]));
    zuSmartPointer<zuParameterSet> out = item->apply("replaceObject", in);
    EXPECT_STREQ(zuParameterSetWrapper::getErrorMessage(out).c_str(),
                 "the field _newObject is not defined\n");
    EXPECT_EQ(childNames(g["r"]), "o");
    // Any engine class is served (the item knows no node types).
    EXPECT_TRUE(m->getItemInterface()->createItemBase("zuReplaceObject", zuObject::getClassMetaSafe()));
}

// ---- replace by group --------------------------------------------------------------------------

TEST(ReplaceByGroup, ATransformBecomesAPlainGroupWithItsChildrenInOrder)
{
    auto m = replaceManager();
    zuSmartPointer<Sg::zuTransform> t = make<Sg::zuTransform>("t");
    Graph g("r(a b) c d");
    // Places the transform between a and b, so r holds a, t, b and an index lost in the
    // replacement would show up.
    zuGroup::dynamicCast(g["r"])->insertChild(1, t);
    t->appendChild(g["c"]);
    t->appendChild(g["d"]);
    // The count is 1, so the script consists of the one pass in [OPTIMIZATION1]. nodeType gives
    // the class to replace as text; the tests below call setNodeType instead.
    auto registry = script("[OPTIMIZE]\noptimizationCount = 1\nhierarchyCheck = false\n"
                           "[OPTIMIZATION1]\nname = zuReplaceByGroup\nnodeType = zuTransform\n");
    // The raw pointer is handed over while the local `registry` keeps its reference until the end
    // of the test.
    m->getOptManager()->setRegistry(registry.get());
    zuSmartPointer<zuNode> root = g.root;
    // captured only keeps the output off the console here; its text is not compared.
    captured([&] { EXPECT_TRUE(m->getOptManager()->apply(root, Qel::Core::zuOutsideLoads)); });
    zuNode* replaced = zuGroup::dynamicCast(g["r"])->getChild(1);
    ASSERT_NE(replaced, nullptr);
    // The name and the children are the same as before, so the class is what shows that t was
    // really replaced.
    EXPECT_EQ(replaced->getType(), zuGroup::getClassMetaSafe());
    EXPECT_STREQ(replaced->getName(), "t");
    EXPECT_EQ(childNames(replaced), "c d");
    EXPECT_EQ(childNames(g["r"]), "a t b");
    // The test's own pointer keeps the transform alive, so it can be checked that it was emptied
    // and detached.
    EXPECT_EQ(t->getChildCount(), 0);
    EXPECT_EQ(t->getParentCount(), 0);
    EXPECT_EQ(parentNames(g["c"]), "t");
}

TEST(ReplaceByGroup, LockedNodesStayAndTheRootCanBeReplaced)
{
    auto m = replaceManager();
    zuSmartPointer<zuReplaceByGroup> pass = make<zuReplaceByGroup>();
    // The pass is made directly and not by the manager's interface, so it has to be set up before
    // use.
    m->getOptInterface()->setupInterfaced(pass);
    EXPECT_EQ(pass->getNodeMeta(), nullptr);
    // The names starting with W are switches in the graph, so both Wroot and Wlocked are
    // candidates and only the lock sets them apart.
    pass->setNodeType(Sg::zuSwitch::getClassMetaSafe());
    Graph g("Wroot(a Wlocked(b))");
    // This must follow replaceManager, which empties the list.
    zuTestNamedLock::locked.insert(g["Wlocked"]);
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_TRUE(pass->apply(root));
    // The root has no parent to hold the new group, so apply writes it to the pointer passed in.
    // From here on `root` and g.root can be different nodes.
    EXPECT_EQ(root->getType(), zuGroup::getClassMetaSafe());
    EXPECT_STREQ(root->getName(), "Wroot");
    EXPECT_EQ(childNames(root), "a Wlocked");
    // Compares the object itself, as a replacement would carry the same name.
    EXPECT_EQ(zuGroup::dynamicCast(root.get())->getChild(1), g["Wlocked"]);
    // These tests have no fixture to tidy up, so the lock is taken back here before the graph goes
    // away.
    zuTestNamedLock::locked.clear();
}

TEST(ReplaceByGroup, AReplacedLastChildOfASwitchStaysShown)
{
    auto m = replaceManager();
    zuSmartPointer<zuReplaceByGroup> pass = make<zuReplaceByGroup>();
    m->getOptInterface()->setupInterfaced(pass);
    pass->setNodeType(Sg::zuTransform::getClassMetaSafe());
    Graph g("Wroot(a)");
    Sg::zuSwitch* sw = Sg::zuSwitch::dynamicCast(g["Wroot"]);
    zuSmartPointer<Sg::zuTransform> t = make<Sg::zuTransform>("t");
    // Appended after a, so the transform is the last child, at index 1. If that child were taken
    // out before the new one went in, the switch would be down to one child for a moment.
    sw->appendChild(t);
    // Leaves only the transform shown, the opposite of what a switch that lost track of index 1
    // would show.
    sw->deactivateChild(0);
    sw->activateChild(1);
    zuSmartPointer<zuNode> root = g.root;
    EXPECT_TRUE(pass->apply(root));
    ASSERT_EQ(childNames(root), "a t");
    // The switch is not a transform and stays, so `sw` is still valid; only its child has changed
    // class.
    EXPECT_EQ(sw->getChild(1)->getType(), zuGroup::getClassMetaSafe());
    // Both flags are checked: the new group must be shown, and a must not have been switched on in
    // its place.
    EXPECT_FALSE(sw->isChildActive(0));
    EXPECT_TRUE(sw->isChildActive(1));
}

} // namespace
} // namespace optest
