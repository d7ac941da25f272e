// Collapse and flatten decisions: one table per item family, each case a
// small graph made in code, the decision, the replacement and what the
// decision did to the node, written as trees.
#include "opt_fixture.h"

#include <zucore/zuLightAttrs.h>
#include <zucore/zuRasterAttrs.h>
#include <zucore/zuTextureAttrs.h>

namespace optest {

using Qel::Core::zuMetaObject;
using Qel::Core::zuObject;
namespace Sg = Qel::Sg;
namespace Attrs = Qel::Attrs;

namespace {

// "Class:name" without the "zu" prefix, "[n]" for the attributes of an
// attribute set, the children in parentheses.
std::string tree(const zuNode* node)
{
    // A null node prints as "-", which is how the tables below spell "no replacement".
    if (!node) return "-";
    // A node without a name leaves nothing behind the colon, as in "Group:(Node:a)" for the group
    // that replaces a light state set.
    std::string out = std::string(node->getType()->getName()).substr(2) + ":" + node->getName();
    // The casts take a non-const pointer, hence the const_cast; the node is only read. A set
    // without attributes still prints "[0]", so an emptied set can be told from a node that is no
    // set at all.
    if (auto* set = Sg::zuAttrSet::dynamicCast(const_cast<zuNode*>(node)))
        out += "[" + std::to_string(set->getAttrCount()) + "]";
    // A group without children prints no parentheses. After its children have moved away,
    // "Transform:T" is the whole tree.
    if (auto* group = zuGroup::dynamicCast(const_cast<zuNode*>(node)); group && group->getChildCount() > 0) {
        out += "(";
        for (int i = 0; i < group->getChildCount(); ++i) out += (i ? " " : "") + tree(group->getChild(i));
        out += ")";
    }
    return out;
}

// One decision to take: the node asked, what keeps the graph alive, and a
// description of the state after the decision.
struct Scene {
    zuSmartPointer<zuNode> node;
    // Holds what the node does not hold itself, such as its parents or the second parent of a
    // shared child. The local pointers in the builders end with the builder, so without this the
    // decision would be asked on a different graph.
    std::vector<zuSmartPointer<zuObject>> held;
    // Empty for most scenes, and then the test prints the tree of the node. It is set where the
    // tree alone would not show the effect, such as a changed matrix or the order of light states.
    std::function<std::string()> after;
};

// The graph is given as a function and not as an object, so it is built inside the test, after the
// manager exists, and not while the static tables are initialised. Each run also gets a fresh
// graph, which matters because a decision may change it.
struct DecisionCase {
    const char* name;
    std::function<Scene()> build;
    int decision;
    const char* replacement; // tree of the replacement
    // For a morph instance this is the output of keys() instead.
    const char* after;       // "after" of the scene, or tree of the node
};
// googletest calls this to print the parameter; without it a failing case would show up as raw
// bytes.
void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

// The parent holds the new node from appendChild on, so callers that don't need the child may drop
// the returned pointer.
template <class T> zuSmartPointer<T> child(zuGroup* parent, const char* name)
{
    zuSmartPointer<T> n = make<T>(name);
    parent->appendChild(n);
    return n;
}

zuSmartPointer<Sg::zuTransform> translated(const char* name, float x, float y, float z)
{
    auto t = make<Sg::zuTransform>(name);
    Qel::Math::zuMatrix44f m;
    m.makeTranslation(x, y, z);
    t->setMatrix(&m);
    return t;
}

// Light states are told apart by a tag of one letter.
std::map<const zuObject*, char>& stateTags()
{
    // One map for the whole run, not cleared between cases. The key is the address of the state,
    // and state() overwrites the entry, so an address that is used again gets the tag of the new
    // object.
    static std::map<const zuObject*, char> tags;
    return tags;
}

zuSmartPointer<Attrs::zuLightStateAttr> state(Attrs::zuLightAttr* light, char tag)
{
    auto s = zuAdopt(Attrs::zuLightStateAttr::_instantiate());
    s->setLight(light);
    stateTags()[s.get()] = tag;
    return s;
}

// Lists the tags in the order of the set, so "CB" checks the order as well as the content. The
// states must come from state(), since one without a tag would add a zero character.
std::string stateNames(Sg::zuLightStateSet* set)
{
    std::string out;
    for (int i = 0; i < set->getLightStateAttrCount(); ++i) out += stateTags()[set->getLightStateAttr(i)];
    return out;
}

// The unit is the value the tests vary: two binds of unit 0 count as alike, a bind of unit 1 does
// not.
zuSmartPointer<Attrs::zuTextureBindAttr> bind(int unit)
{
    auto b = zuAdopt(Attrs::zuTextureBindAttr::_instantiate());
    b->setUnit(uint16_t(unit));
    return b;
}

// Just the red part varies, so two materials made with the same value are alike though they are
// different objects.
zuSmartPointer<Attrs::zuMaterialAttr> material(float red)
{
    auto m = zuAdopt(Attrs::zuMaterialAttr::_instantiate());
    m->setDiffuse({red, 0, 0, 1});
    return m;
}

// A morph instance whose sequence has channels with these key times.
zuSmartPointer<Sg::zuMorphInstance> morph(const std::vector<std::vector<int64_t>>& channels)
{
    auto instance = make<Sg::zuMorphInstance>("m");
    auto sequence = zuAdopt(Sg::zuMorphSequence::_instantiate());
    // Channels are sized before their keys, and keys before their times are written, so each index
    // used in the loops exists by then.
    sequence->setCoefficientCount(int(channels.size()));
    for (int c = 0; c < int(channels.size()); ++c) {
        sequence->setKeyFrameCount(c, int(channels[c].size()));
        // Times are stored unshifted, while keys() shifts them down by kTimeShift for printing.
        // That is why 1 << 20 in a case reads as 4 in its expected text, and 1 << 22 as 16.
        for (int k = 0; k < int(channels[c].size()); ++k) sequence->setTimeAsLong(c, k, channels[c][k]);
    }
    instance->setMorphSequence(sequence);
    return instance;
}

// Master key count, then per channel its own key count.
std::string keys(Sg::zuMorphInstance* instance)
{
    // The calls without a channel read the master keys, those with one read that channel. A
    // sequence without master keys reports -1, so the time loop does not run and the text starts
    // "master -1". When the times have moved to the master, the channels report 0: "master 2 0,4
    // c0 c0".
    Sg::zuMorphSequence* s = instance->getMorphSequence();
    std::string out = "master " + std::to_string(s->getKeyFrameCount());
    for (int k = 0; k < s->getKeyFrameCount(); ++k)
        out += (k ? "," : " ") + std::to_string(s->getTimeAsLong(k) >> Sg::zuMorphSequence::kTimeShift);
    for (int c = 0; c < s->getCoefficientCount(); ++c) out += " c" + std::to_string(s->getKeyFrameCount(c));
    return out;
}

struct Decision {
    // Both numbers start at -1, so an item that sets no result is not mistaken for one that
    // answers 0.
    int collapse = -1;
    zuSmartPointer<zuNode> replacement;
    int succeed = -1;
};

// Calls "collapse" on `item` for the node.
Decision decide(zuItemBase* item, zuNode* node)
{
    // Works for collapse and flatten items alike, since both answer to the same "collapse" call
    // and the same output fields.
    Decision d;
    auto in = make<zuParameterSet>();
    in->setFieldValue("_node", static_cast<zuObject*>(node));
    auto out = item->apply("collapse", in);
    out->getFieldValue("succeed", d.succeed);
    out->getFieldValue("_collapse", d.collapse);
    // Stays null when the item names no replacement, and tree() then prints "-".
    zuObject* r = nullptr;
    out->getFieldValue("_replaceNode", r);
    // The smart pointer takes hold of the replacement while the output set still exists. A
    // replacement made by the item might otherwise go away with that set at the return.
    d.replacement = zuNode::dynamicCast(r);
    return d;
}

// ---- collapse items, per node class -----------------------------------------------------------

Scene under(const char* parentKind, int parents, int children)
{
    // Builds a group "g" with the given number of parents and children. The kind "lod" makes the
    // parents LODs, and any other text makes them plain groups.
    Scene s;
    s.node = make<zuGroup>("g");
    for (int p = 0; p < parents; ++p) {
        zuSmartPointer<zuGroup> parent;
        if (std::string(parentKind) == "lod")
            parent = make<Sg::zuLod>("p");
        else
            parent = make<zuGroup>("p");
        parent->appendChild(s.node);
        // Keeps each parent beyond its pass of the loop. Without it the node would be asked as if
        // it had no parent, which is a case of its own.
        s.held.push_back(parent);
    }
    for (int c = 0; c < children; ++c)
        child<zuNode>(zuGroup::dynamicCast(s.node.get()), ("c" + std::to_string(c)).c_str());
    return s;
}

// `shape` runs last, when the children and the bound are in place, so a case can change one thing
// about an otherwise bakeable transform.
Scene transformScene(const std::function<void(Sg::zuTransform*)>& shape)
{
    Scene s;
    // `inner` keeps its initial matrix, which puts it at 0,0,0. If the transform is baked, the
    // translation shows up there as 1,2,3; if it stays, `inner` does not move.
    auto t = translated("T", 1, 2, 3);
    auto inner = child<Sg::zuTransform>(t, "inner");
    auto leaf = child<zuNode>(t, "leaf");
    // Gives the leaf a bound so that the loss of it can be seen. Baking moves the leaf, so the
    // expected text has no "bound" in that case, while it has one wherever the transform stays.
    leaf->setBound(zuAdopt(Qel::Math::zuAABox::_instantiate()));
    shape(t);
    s.node = t;
    s.held = {inner, leaf};
    // The lambda holds its own pointers to all three nodes, so it can look at the children even
    // after they have left the transform.
    s.after = [t, inner, leaf] {
        Qel::Math::zuVec3f at = inner->getMatrix()->getTranslation();
        return tree(t) + " inner at " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + "," +
               std::to_string(int(at.z)) + (leaf->getBound() ? " bound" : "");
    };
    return s;
}

// Children and ranges are counted separately, so the two can disagree. Two ranges, for example,
// are 10 and 20, whatever the number of children.
Scene lodScene(int children, int ranges)
{
    Scene s;
    auto lod = make<Sg::zuLod>("L");
    for (int c = 0; c < children; ++c) child<zuNode>(lod, ("c" + std::to_string(c)).c_str());
    for (int r = 0; r < ranges; ++r) lod->appendRange(float(10 * (r + 1)));
    s.node = lod;
    return s;
}

// `fill` gets an empty set and two different lights. Which light a state belongs to decides
// whether it replaces an earlier state.
Scene lightStates(
    const std::function<void(Sg::zuLightStateSet*, Attrs::zuLightAttr*, Attrs::zuLightAttr*)>& fill)
{
    Scene s;
    auto set = make<Sg::zuLightStateSet>("S");
    auto one = zuAdopt(Attrs::zuLightAttr::_instantiate());
    auto two = zuAdopt(Attrs::zuLightAttr::_instantiate());
    fill(set, one, two);
    s.node = set;
    s.held = {one, two};
    // Child sets print their states too. A bare "child " at the end means that the child set is
    // still there but has given its states away.
    s.after = [set] {
        std::string kids;
        for (int i = 0; i < set->getChildCount(); ++i)
            if (auto* c = Sg::zuLightStateSet::dynamicCast(set->getChild(i)))
                kids += " child " + stateNames(c);
        return tree(set) + " states " + stateNames(set) + kids;
    };
    return s;
}

Scene boneSelects(const std::vector<bool>& childIsSelect, bool locked)
{
    Scene s;
    auto select = make<Sg::zuModelViewMatrixBoneSelect>("B");
    // Both arms are cast to void because they return pointers to different types, which the
    // conditional operator could not join.
    for (bool isSelect : childIsSelect)
        isSelect ? (void)child<Sg::zuModelViewMatrixBoneSelect>(select, "b")
                 : (void)child<zuNode>(select, "n");
    // The flag makes the item leave the node alone: an empty select that would be pruned stays
    // when it is locked.
    if (locked) select->setFlags(zuNode::IS_DYNAMIC, true);
    s.node = select;
    return s;
}

// Each pass gets two attributes, a bind with the pass number as its unit and a material. One pass
// therefore becomes "AttrSet:M[2]".
Scene multiTexture(int passes)
{
    Scene s;
    auto shader = make<Sg::zuMultiTextureShader>("M");
    shader->setPassCount(passes);
    for (int p = 0; p < passes; ++p) {
        shader->appendAttr(p, bind(p));
        shader->appendAttr(p, material(0.5f));
    }
    child<zuNode>(shader, "a");
    child<zuNode>(shader, "b");
    s.node = shader;
    // The pass count is added because tree() does not show it.
    s.after = [shader] { return tree(shader) + " passes " + std::to_string(shader->getPassCount()); };
    return s;
}

// An attribute set with `attrs` materials; `kind` names its children.
Scene attrSet(int attrs, const std::string& kind)
{
    // A kind that is not handled below, such as "none", leaves the set without children.
    Scene s;
    auto set = make<Sg::zuAttrSet>("A");
    // The red values go 0, 0.25, 0.5 and so on, so no two materials of the set are alike.
    for (int i = 0; i < attrs; ++i) set->appendAttr(material(float(i) / 4));
    s.node = set;
    if (kind == "three") {
        for (const char* n : {"x", "y", "z"}) child<zuNode>(set, n);
    } else if (kind == "plainSet" || kind == "sharedSet") {
        auto inner = child<Sg::zuAttrSet>(set, "inner");
        // This material is like the first one of the outer set. With two outer attributes, only
        // the one with red 0.25 is new to the child, which ends up with 2 attributes and not 3.
        inner->appendAttr(material(0));
        if (kind == "sharedSet") {
            // A second parent makes the inner set shared. Changing its attributes would then also
            // change what hangs under "other", so the outer set must keep its own.
            auto other = make<zuGroup>("other");
            other->appendChild(inner);
            s.held.push_back(other);
        }
    } else if (kind == "geometry") {
        child<Sg::zuGeometry>(set, "geo")->appendAttr(material(0));
    } else if (kind == "two") {
        child<zuNode>(set, "x");
        child<zuNode>(set, "y");
    }
    return s;
}

// The last text is the node after the item has decided but before anything acts on the decision.
// For COLLAPSE_TREE the item just reports, so a group to be spliced still lists its children. For
// REPLACE_TREE the item may already have moved children or attributes into the replacement, which
// leaves "Transform:T" without children or "AttrSet:A[0]" without attributes.
const DecisionCase kCollapseCases[] = {
    {"PlainNodeStays",
     [] {
         return Scene{make<zuNode>("n"), {}, {}};
     },
     NO_CHANGE, "-", "Node:n"},
    {"GroupUnderPlainGroupSplices", [] { return under("group", 1, 2); }, COLLAPSE_TREE, "-",
     "Group:g(Node:c0 Node:c1)"},
    {"GroupUnderLodWithTwoChildrenStays", [] { return under("lod", 1, 2); }, NO_CHANGE, "-",
     "Group:g(Node:c0 Node:c1)"},
    {"GroupWithTwoParentsGivesItsChild", [] { return under("group", 2, 1); }, REPLACE_TREE, "Node:c0",
     "Group:g(Node:c0)"},
    {"EmptyGroupUnderLodIsPruned", [] { return under("lod", 1, 0); }, PRUNE_TREE, "-", "Group:g"},
    {"LonelyGroupWithChildrenStays", [] { return under("group", 0, 3); }, NO_CHANGE, "-",
     "Group:g(Node:c0 Node:c1 Node:c2)"},
    {"EmptyTransformIsPruned",
     [] {
         return Scene{make<Sg::zuTransform>("T"), {}, {}};
     },
     PRUNE_TREE, "-", "Transform:T"},
    {"TransformIsBakedIntoItsChildren", [] { return transformScene([](Sg::zuTransform*) {}); }, REPLACE_TREE,
     "Group:T(Transform:inner Node:leaf)", "Transform:T inner at 1,2,3"},
    {"AnimatedTransformStays",
     [] {
         // With a transform source set, the matrix is not baked: `inner` stays at 0,0,0 and the
         // leaf keeps its bound.
         return transformScene([](Sg::zuTransform* t) {
             t->setTransformSource(zuAdopt(Sg::zuTransformSequence1_5::_instantiate()));
         });
     },
     NO_CHANGE, "-", "Transform:T(Transform:inner Node:leaf) inner at 0,0,0 bound"},
    {"TransformWithATargetStays",
     [] { return transformScene([](Sg::zuTransform* t) { t->setTarget(Sg::zuTransform::TEXTURE_MATRIX); }); },
     NO_CHANGE, "-", "Transform:T(Transform:inner Node:leaf) inner at 0,0,0 bound"},
    {"TransformOverASharedChildStays",
     [] {
         Scene s = transformScene([](Sg::zuTransform*) {});
         auto other = make<zuGroup>("other");
         // Child 1 is the leaf, which now has two parents. Baking would move it under "other" as
         // well.
         other->appendChild(zuGroup::dynamicCast(s.node.get())->getChild(1));
         s.held.push_back(other);
         return s;
     },
     NO_CHANGE, "-", "Transform:T(Transform:inner Node:leaf) inner at 0,0,0 bound"},
    {"UserInfoWithoutPropertiesMovesChildren",
     [] {
         Scene s;
         auto info = make<Sg::zuSimpleUserInfo>("U");
         child<zuNode>(info, "a");
         child<zuNode>(info, "b");
         s.node = info;
         return s;
     },
     REPLACE_TREE, "Group:U(Node:a Node:b)", "SimpleUserInfo:U"},
    {"HashedUserInfoGetsTheUserInfoItem",
     [] {
         // The class differs from the one above, yet the same item has to serve it.
         Scene s;
         s.node = make<Sg::zuHashedUserInfo>("H");
         child<zuNode>(zuGroup::dynamicCast(s.node.get()), "a");
         return s;
     },
     REPLACE_TREE, "Group:H(Node:a)", "HashedUserInfo:H"},
    {"UserInfoWithAPropertyStays",
     [] {
         Scene s;
         auto info = make<Sg::zuSimpleUserInfo>("U");
         info->appendProperty(zuAdopt(Sg::zuProperty::_instantiate()));
         child<zuNode>(info, "a");
         s.node = info;
         return s;
     },
     NO_CHANGE, "-", "SimpleUserInfo:U(Node:a)"},
    {"LodWithOneChildOneRangeGivesIt", [] { return lodScene(1, 1); }, REPLACE_TREE, "Node:c0",
     "Lod:L(Node:c0)"},
    {"LodWithOneChildAndTwoRangesStays", [] { return lodScene(1, 2); }, NO_CHANGE, "-", "Lod:L(Node:c0)"},
    {"EmptyLodIsPruned", [] { return lodScene(0, 2); }, PRUNE_TREE, "-", "Lod:L"},
    {"GeometryWithoutAttributesIsPruned",
     [] {
         return Scene{make<Sg::zuGeometry>("G"), {}, {}};
     },
     PRUNE_TREE, "-", "Geometry:G[0]"},
    {"GeometryWithAnAttributeStays",
     [] {
         auto g = make<Sg::zuGeometry>("G");
         g->appendAttr(material(1));
         return Scene{g, {}, {}};
     },
     NO_CHANGE, "-", "Geometry:G[1]"},
    {"LightSetWithoutLightsIsPruned",
     [] {
         return Scene{make<Sg::zuLightSet>("S"), {}, {}};
     },
     PRUNE_TREE, "-", "LightSet:S"},
    {"LightSetWithALightStays",
     [] {
         auto s = make<Sg::zuLightSet>("S");
         s->appendLightAttr(zuAdopt(Attrs::zuLightAttr::_instantiate()));
         return Scene{s, {}, {}};
     },
     NO_CHANGE, "-", "LightSet:S"},
    {"EmptyLightStateSetIsPruned",
     [] {
         // The set holds a state but no child. The missing child decides, and the state A is left
         // in place.
         return lightStates([](auto* set, auto* one, auto*) { set->appendLightStateAttr(state(one, 'A')); });
     },
     PRUNE_TREE, "-", "LightStateSet:S states A"},
    {"LightStatesNoneGiveAGroup",
     [] { return lightStates([](auto* set, auto*, auto*) { child<zuNode>(set, "a"); }); }, REPLACE_TREE,
     "Group:(Node:a)", "LightStateSet:S states "},
    {"LightStatesKeepTheLastStatePerLight",
     [] {
         // C is for the same light as A and takes its place at the front, while B for the other
         // light stays second. The result is "CB", not "BC".
         return lightStates([](auto* set, auto* one, auto* two) {
             set->appendLightStateAttr(state(one, 'A'));
             set->appendLightStateAttr(state(two, 'B'));
             set->appendLightStateAttr(state(one, 'C'));
             child<zuNode>(set, "a");
         });
     },
     NO_CHANGE, "-", "LightStateSet:S(Node:a) states CB"},
    {"OnlyLightStateChildIsMerged",
     [] {
         // A of the outer set is followed by B and C of the child. C replaces A because both are
         // for light one, B is added, and the child set stays in the graph with no states.
         return lightStates([](auto* set, auto* one, auto* two) {
             set->appendLightStateAttr(state(one, 'A'));
             auto inner = child<Sg::zuLightStateSet>(set, "inner");
             inner->appendLightStateAttr(state(two, 'B'));
             inner->appendLightStateAttr(state(one, 'C'));
         });
     },
     NO_CHANGE, "-", "LightStateSet:S(LightStateSet:inner) states CB child "},
    {"MorphEqualTimesGetMasterKeys",
     [] {
         // Both channels have the same two times, so these move to the master and each channel is
         // left with 0 keys.
         return Scene{morph({{0, 1 << 20}, {0, 1 << 20}}), {}, {}};
     },
     NO_CHANGE, "-", "master 2 0,4 c0 c0"},
    {"MorphDifferentTimesStay",
     [] {
         // The counts match but the second times differ, so comparing counts alone would not be
         // enough.
         return Scene{morph({{0, 1 << 20}, {0, 1 << 21}}), {}, {}};
     },
     NO_CHANGE, "-", "master -1 c2 c2"},
    {"MorphDifferentCountsStay",
     [] {
         // The first time is equal, but the second channel has one key less.
         return Scene{morph({{0, 1 << 20}, {0}}), {}, {}};
     },
     NO_CHANGE, "-", "master -1 c2 c1"},
    {"MorphSingleChannelGetsMasterKeys",
     [] {
         return Scene{morph({{0, 1 << 20, 1 << 22}}), {}, {}};
     },
     NO_CHANGE, "-", "master 3 0,4,16 c0"},
    {"EmptyBoneSelectIsPruned", [] { return boneSelects({}, false); }, PRUNE_TREE, "-",
     "ModelViewMatrixBoneSelect:B"},
    {"BoneSelectOverBoneSelectsSplices",
     [] {
         return boneSelects({true, true}, false);
     },
     COLLAPSE_TREE, "-",
     "ModelViewMatrixBoneSelect:B(ModelViewMatrixBoneSelect:b ModelViewMatrixBoneSelect:b)"},
    {"BoneSelectOverAPlainNodeStays",
     [] {
         // One child of another class is enough to keep the select.
         return boneSelects({true, false}, false);
     },
     NO_CHANGE, "-", "ModelViewMatrixBoneSelect:B(ModelViewMatrixBoneSelect:b Node:n)"},
    {"LockedBoneSelectStays", [] { return boneSelects({}, true); }, NO_CHANGE, "-",
     "ModelViewMatrixBoneSelect:B"},
    {"MultiTextureWithTwoPassesStays", [] { return multiTexture(2); }, NO_CHANGE, "-",
     "MultiTextureShader:M(Node:a Node:b) passes 2"},
    {"MultiTextureWithOnePassGivesAnAttrSet", [] { return multiTexture(1); }, REPLACE_TREE,
     "AttrSet:M[2](Node:a Node:b)", "MultiTextureShader:M passes 1"},
    {"MultiTextureWithoutPassesGivesEmptySet", [] { return multiTexture(0); }, REPLACE_TREE,
     "AttrSet:M[0](Node:a Node:b)", "MultiTextureShader:M passes 0"},
    {"AttrSetWithoutChildrenIsPruned", [] { return attrSet(2, "none"); }, PRUNE_TREE, "-", "AttrSet:A[2]"},
    {"AttrSetWithoutAttributesGivesAGroup", [] { return attrSet(0, "three"); }, REPLACE_TREE,
     "Group:A(Node:x Node:y Node:z)", "AttrSet:A[0]"},
    {"AttrSetHandsAttributesToAPlainSetChild", [] { return attrSet(2, "plainSet"); }, REPLACE_TREE,
     "AttrSet:inner[2]", "AttrSet:A[0](AttrSet:inner[2])"},
    {"AttrSetOverAGeometryStays", [] { return attrSet(1, "geometry"); }, NO_CHANGE, "-",
     "AttrSet:A[1](Geometry:geo[1])"},
    {"AttrSetOverASharedSetStays", [] { return attrSet(1, "sharedSet"); }, NO_CHANGE, "-",
     "AttrSet:A[1](AttrSet:inner[1])"},
    {"AttrSetOverTwoChildrenStays", [] { return attrSet(1, "two"); }, NO_CHANGE, "-",
     "AttrSet:A[1](Node:x Node:y)"},
};

class CollapseDecision : public testing::TestWithParam<DecisionCase> {};

TEST_P(CollapseDecision, PerNodeClass)
{
    // The manager comes before the scene and lives to the end of the test, since the item is
    // created through its interface.
    auto m = newManager();
    Scene s = GetParam().build();
    auto item = m->getItemInterface()->createItemBase("zuCollapseNode", s.node->getType());
    // Stops here if no item is registered for the class, since decide() would use a null item.
    ASSERT_TRUE(item) << s.node->getType()->getName();
    Decision d = decide(item, s.node);
    EXPECT_EQ(d.succeed, 1);
    EXPECT_EQ(d.collapse, GetParam().decision);
    EXPECT_EQ(tree(d.replacement), GetParam().replacement);
    std::string after = s.after ? s.after() : tree(s.node);
    // The tree of a morph instance says nothing about its keys, so the key text takes its place.
    if (auto* instance = Sg::zuMorphInstance::dynamicCast(s.node.get())) after = keys(instance);
    EXPECT_EQ(after, GetParam().after);
}

// The names of the cases become test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Items, CollapseDecision, testing::ValuesIn(kCollapseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- registrations and attribute likeness ----------------------------------------------------

TEST(CollapseItems, ExactClassesOnlyButEveryUserInfo)
{
    auto m = newManager();
    zuItemInterface* items = m->getItemInterface();
    // A null item name means that no item may be found for the class.
    struct Row {
        zuMetaObject* type;
        const char* item;
    } rows[] = {
        {zuGroup::getClassMetaSafe(), "zuCollapseNodeForGroup"},
        {Sg::zuHashedUserInfo::getClassMetaSafe(), "zuCollapseNodeForUserInfo"},
        {Sg::zuSwitch::getClassMetaSafe(), nullptr},
        {Sg::zuBillboard::getClassMetaSafe(), nullptr},
        {Sg::zuJoint::getClassMetaSafe(), nullptr},
        {Sg::zuMorphInstance::getClassMetaSafe(), "zuCollapseNodeForMorphInstance"},
        {Sg::zuShader::getClassMetaSafe(), nullptr},
    };
    for (const Row& r : rows) {
        zuMetaObject* found = items->getRegisteredItemBase("zuCollapseNode", r.type);
        // EXPECT_STREQ takes two null pointers as equal and a null and a text as different, so one
        // check covers both kinds of row.
        EXPECT_STREQ(found ? found->getName() : nullptr, r.item) << r.type->getName();
    }
    // The flatten items are never registered by the scan.
    for (int i = 0; i < Qel::Core::zuMetaObject::getRegisteredTypeCount(); ++i) {
        zuMetaObject* t = Qel::Core::zuMetaObject::getRegisteredType(i);
        // An index may give no type, and such entries are skipped.
        zuMetaObject* found = t ? items->getRegisteredItemBase("zuCollapseNode", t) : nullptr;
        if (found) {
            EXPECT_FALSE(found->isDerivedFrom(zuFlattenNode::getClassMetaSafe())) << t->getName();
        }
    }
}

TEST(CollapseItems, ChildKeepsItsOwnAlikeAttributeAndOtherUnitsAreAppended)
{
    auto m = newManager();
    auto set = make<Sg::zuAttrSet>("A");
    auto inner = child<Sg::zuAttrSet>(set, "inner");
    // The attributes are kept in variables because the checks compare addresses: the question is
    // which of two alike objects survives.
    auto own = bind(0);
    inner->appendAttr(own);
    auto alike = bind(0);
    auto otherUnit = bind(1);
    auto otherMaterial = material(0.25f);
    set->appendAttr(alike);
    set->appendAttr(otherUnit);
    set->appendAttr(otherMaterial);
    auto item = m->getItemInterface()->createItemBase("zuCollapseNode", set->getType());
    Decision d = decide(item, set);
    EXPECT_EQ(d.collapse, REPLACE_TREE);
    EXPECT_EQ(d.replacement.get(), inner.get());
    // Three are left: the child's own bind, the bind of unit 1 and the material. The second bind
    // of unit 0 is dropped. The index checks below need this count, hence the ASSERT.
    ASSERT_EQ(inner->getAttrCount(), 3);
    EXPECT_EQ(inner->getAttr(0), own.get());
    EXPECT_EQ(inner->getAttr(1), otherUnit.get());
    EXPECT_EQ(inner->getAttr(2), otherMaterial.get());
    // The old set is emptied completely, including the attribute that the child did not take.
    EXPECT_EQ(set->getAttrCount(), 0);
}

TEST(CollapseItems, MissingComparisonIsPrintedPerPairAndTheAttributeIsAppended)
{
    auto m = newManager();
    zuItemInterface* items = m->getItemInterface();
    auto set = make<Sg::zuAttrSet>("S");
    // `added` below equals the first of these two, so with a working comparison it would count as
    // alike and would not be appended.
    set->appendAttr(material(0));
    set->appendAttr(material(0.5f));
    auto added = material(0);
    zuSmartPointer<zuItemBase> made = items->createItemBase("zuCollapseNode", set->getType());
    // The typed pointer gives access to the single steps of the item. `made` keeps the object
    // alive.
    auto* item = zuCollapseNodeForAttrSet::dynamicCast(made.get());
    ASSERT_TRUE(item);
    item->setVerbose();
    zuMetaObject* materialClass = Attrs::zuMaterialAttr::getClassMetaSafe();
    zuMetaObject* compare = items->getRegisteredItemBase("zuCompareAttr", materialClass);
    // Checked before the entry is taken out, so that a real comparison is put back afterwards.
    ASSERT_TRUE(compare);
    items->setRegisteredItemBase("zuCompareAttr", materialClass, nullptr);
    std::string out = captured([&] { item->appendUniqueAttribute(set, added); });
    // Put back before the checks, because isAttrAlike below needs the comparison to find two
    // different objects alike.
    items->setRegisteredItemBase("zuCompareAttr", materialClass, compare);
    // The new attribute is compared with both attributes in the set, which gives the message
    // twice, with nothing between the two.
    EXPECT_EQ(out, "there is no comparison zuCompareAttr registered for zuMaterialAttr"
                   "there is no comparison zuCompareAttr registered for zuMaterialAttr");
    // Without a comparison no pair counts as alike, so the attribute is appended as the third.
    EXPECT_EQ(set->getAttrCount(), 3);
    EXPECT_FALSE(item->isAttrAlike(nullptr, nullptr));
    EXPECT_TRUE(item->isAttrAlike(set->getAttr(0), set->getAttr(0)));
    // Attribute 2 is the appended one, a different object with the same red 0. Attribute 1 has red
    // 0.5 and is not alike.
    EXPECT_TRUE(item->isAttrAlike(set->getAttr(0), set->getAttr(2)));
    EXPECT_FALSE(item->isAttrAlike(set->getAttr(0), set->getAttr(1)));
}

TEST(CollapseItems, NullNodeIsRefusedByTheDefaultConstraints)
{
    auto m = newManager();
    auto item = m->getItemInterface()->createItemBase("zuCollapseNode", zuGroup::getClassMetaSafe());
    // decide() is not used here because it always fills in "_node"; this input leaves the field
    // out. The expected 0 is a refusal and differs from the -1 that would mean no answer.
    auto out = item->apply("collapse", make<zuParameterSet>());
    int succeed = -1;
    out->getFieldValue("succeed", succeed);
    EXPECT_EQ(succeed, 0);
}

// ---- flatten items -----------------------------------------------------------------------------

struct FlattenCase {
    const char* name;
    std::function<Scene()> build;
    // Makes the node itself the flatten root, which must stay where it is even if it could be
    // flattened.
    bool isRoot;
    int decision;
    const char* replacement;
    // Compared with the tree of the node; the "after" function of a scene is not called for
    // flatten cases.
    const char* after;
};
void PrintTo(const FlattenCase& c, std::ostream* os) { *os << c.name; }

Scene groupWithParents(int parents, bool locked)
{
    Scene s = under("group", parents, 2);
    if (locked) s.node->setFlags(zuNode::IS_DYNAMIC, true);
    return s;
}

// The flatten items decide differently from the collapse items on the same graphs. A group with
// two children under an LOD is spliced here but stays above, and a set over one plain set stays
// here but hands its attributes down above. A set over three children becomes a group of three
// sets, each with the old name and both attributes.
const FlattenCase kFlattenCases[] = {
    {"GroupWithAParentAlwaysSplices", [] { return groupWithParents(1, false); }, false, COLLAPSE_TREE, "-",
     "Group:g(Node:c0 Node:c1)"},
    {"GroupUnderAnLodSplicesToo", [] { return under("lod", 1, 2); }, false, COLLAPSE_TREE, "-",
     "Group:g(Node:c0 Node:c1)"},
    {"GroupWithoutParentStays", [] { return groupWithParents(0, false); }, false, NO_CHANGE, "-",
     "Group:g(Node:c0 Node:c1)"},
    {"FlattenRootStaysEvenWithAParent", [] { return groupWithParents(1, false); }, true, NO_CHANGE, "-",
     "Group:g(Node:c0 Node:c1)"},
    {"LockedGroupStays", [] { return groupWithParents(1, true); }, false, NO_CHANGE, "-",
     "Group:g(Node:c0 Node:c1)"},
    {"AttrSetIsPushedDownToEachChild", [] { return attrSet(2, "three"); }, false, REPLACE_TREE,
     "Group:A(AttrSet:A[2](Node:x) AttrSet:A[2](Node:y) AttrSet:A[2](Node:z))", "AttrSet:A[2]"},
    {"SetWithoutAttributesHandsOverChildren", [] { return attrSet(0, "three"); }, false, REPLACE_TREE,
     "Group:A(Node:x Node:y Node:z)", "AttrSet:A[0]"},
    {"AttrSetWithOneChildStays", [] { return attrSet(2, "plainSet"); }, false, NO_CHANGE, "-",
     "AttrSet:A[2](AttrSet:inner[1])"},
    {"FlattenRootAttrSetStays", [] { return attrSet(2, "three"); }, true, NO_CHANGE, "-",
     "AttrSet:A[2](Node:x Node:y Node:z)"},
};

class FlattenDecision : public testing::TestWithParam<FlattenCase> {};

TEST_P(FlattenDecision, GroupsAndAttributeSets)
{
    auto m = newManager();
    Scene s = GetParam().build();
    // The registry does not know the flatten items, so the test picks the class by the node and
    // makes the item by hand.
    zuSmartPointer<zuFlattenNode> item;
    if (Sg::zuAttrSet::dynamicCast(s.node.get()))
        item = zuAdopt(zuFlattenNodeForAttrSet::_instantiate());
    else
        item = zuAdopt(zuFlattenNodeForGroup::_instantiate());
    // An item made by hand has to be set up by the interface before it is used.
    m->getItemInterface()->setupInterfaced(item);
    // The root is static and thus shared by all flatten items, so it is set for this one decision.
    zuFlattenNode::setFlattenRoot(GetParam().isRoot ? s.node.get() : nullptr);
    Decision d = decide(item, s.node);
    // Cleared before the checks, so that the next case does not start with a pointer to a node of
    // this one.
    zuFlattenNode::setFlattenRoot(nullptr);
    EXPECT_EQ(d.succeed, 1);
    EXPECT_EQ(d.collapse, GetParam().decision);
    EXPECT_EQ(tree(d.replacement), GetParam().replacement);
    EXPECT_EQ(tree(s.node), GetParam().after);
    // The tree shows only the number of attributes, so this case also checks that they are the
    // same objects and not copies.
    if (std::string(GetParam().name) == "AttrSetIsPushedDownToEachChild") {
        // Every pushed-down set holds the very attribute objects of the old one.
        auto* old = Sg::zuAttrSet::dynamicCast(s.node.get());
        auto* group = zuGroup::dynamicCast(d.replacement.get());
        for (int i = 0; i < group->getChildCount(); ++i) {
            auto* set = Sg::zuAttrSet::dynamicCast(group->getChild(i));
            // The scene of this case was built with two attributes, hence the fixed limit.
            for (int a = 0; a < 2; ++a) EXPECT_EQ(set->getAttr(a), old->getAttr(a));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Items, FlattenDecision, testing::ValuesIn(kFlattenCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace optest
