/*
 * Decides, for one scene-graph node at a time, whether it can be dropped, dissolved or swapped for
 * something simpler. An item's collapse runs the test for its node type on _node. The test returns
 * a decision and may set a replacement, answer() stores both in fields, and userSetupOutput copies
 * them to the output. Nothing here splices a node into its parents; that is left to whoever reads
 * the decision. Several tests do edit the graph while deciding, moving children into a new node or
 * merging states and attributes, so calling collapse is not a mere query.
 */
#include <zuopt/zuCollapseNode.h>
#include <zuopt/zuCompareAttr.h>
#include <zuopt/zuItemInterface.h>
#include <zuopt/zuLocks.h>

#include <zucore/zuLightAttrs.h>
#include <zusg/zuSg.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuAttr;
using Qel::Attrs::zuAttrList;
using Qel::Attrs::zuLightStateAttr;
using Qel::Attrs::zuLightStateAttrList;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGroup;

zuMetaEnum* getHIERARCHY_COLLAPSEMetaEnum()
{
    // The two arrays are matched by index and the 4 passed below is their length, so a new
    // decision has to be added in all three places.
    static const char* const names[] = {"NO_CHANGE", "REPLACE_TREE", "COLLAPSE_TREE", "PRUNE_TREE"};
    static const int values[] = {NO_CHANGE, REPLACE_TREE, COLLAPSE_TREE, PRUNE_TREE};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("HIERARCHY_COLLAPSE", names, values, 4);
    return e;
}

// Keeps the children's order by always taking child 0: A, B, C arrive as A, B, C. Each child is
// appended to the target before it leaves the source, so a refused append loses nothing; that
// child and the ones after it simply stay in the source.
void zuMoveChildren(zuGroup* from, zuGroup* to)
{
    if (!from || !to || from == to) return;
    while (from->getChildCount() > 0) {
        zuSmartPointer<zuNode> child(from->getChild(0));
        if (to->appendChild(child) < 0) return;
        from->removeChild(0);
    }
}

namespace {

// The new node takes over the name of the one it stands in for, so that a lookup by name can still
// find it; with a null argument no name is set.
template <class T> zuSmartPointer<T> newNamed(const zuNode* like)
{
    zuSmartPointer<T> node = zuAdopt(T::_instantiate());
    if (like) node->setName(like->getName());
    return node;
}

} // namespace

// ---- the interface -----------------------------------------------------------------------------

void zuCollapseNode::userSetupOutput(zuParameterSet* output)
{
    output->setFieldValue("_replaceNode", static_cast<zuObject*>(_replaceNode.get()));
    // The decision goes out as a plain int, the same form in which the field's default is
    // registered at the end.
    output->setFieldValue("_collapse", int(_collapse));
}

zuSmartPointer<zuParameterSetConstraintList> zuCollapseNode::getConstraints()
{
    return zuAdopt(zuParameterSetConstraintList::_instantiate());
}

zuMetaObject* zuCollapseNode::getInterfacedType() { return zuNode::getClassMetaSafe(); }
zuStringRef zuCollapseNode::getInterfaceName() { return zuCollapseNode::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuCollapseNode::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"collapse", &zuCollapseNode::collapse}};
    return getFunctionsFromArray(functions, 1);
}

// Without a lock interface no object counts as locked.
bool zuCollapseNode::isLocked(zuObject* object) { return _lockInterface && _lockInterface->isLocked(object); }

// The returned set is only marked as succeeded here; the decision and the replacement travel
// through the two fields that userSetupOutput reads. NO_CHANGE is also a success, not an error.
zuSmartPointer<zuParameterSet> zuCollapseNode::answer(HIERARCHY_COLLAPSE decision, zuNode* replacement)
{
    zuParameterSetWrapper out;
    _collapse = decision;
    _replaceNode = replacement;
    out.succeed();
    return out.getValue();
}

// ---- plain nodes -------------------------------------------------------------------------------

zuMetaObject* zuCollapseNodeForNode::getInterfacedType() { return zuNode::getClassMetaSafe(); }

// Leaves _collapse and _replaceNode untouched, so the reported decision is the registered default,
// NO_CHANGE, unless the fields were set before.
zuSmartPointer<zuParameterSet> zuCollapseNodeForNode::collapse(zuParameterSet*)
{
    zuParameterSetWrapper out;
    out.succeed();
    return out.getValue();
}

// The collapse operation and served class of an item whose decision is
// `Test`; a missing node is left alone.
#define ZUOPT_DEFINE_COLLAPSE_ITEM(Name, Served, Test)                                                       \
    zuMetaObject* zuCollapseNodeFor##Name::getInterfacedType() { return Served::getClassMetaSafe(); }        \
    zuSmartPointer<zuParameterSet> zuCollapseNodeFor##Name::collapse(zuParameterSet*)                        \
    {                                                                                                        \
        zuSmartPointer<zuNode> replacement;                                                                  \
        HIERARCHY_COLLAPSE decision = _node ? Test(_node, replacement) : NO_CHANGE;                          \
        return answer(decision, replacement);                                                                \
    }

// In each of these items the test runs to its end before answer() stores anything. The local smart
// pointer keeps a newly built replacement alive until _replaceNode takes it.
ZUOPT_DEFINE_COLLAPSE_ITEM(Group, zuGroup, isGroupCollapsable)
ZUOPT_DEFINE_COLLAPSE_ITEM(Transform, Qel::Sg::zuTransform, isTransformCollapsable)
ZUOPT_DEFINE_COLLAPSE_ITEM(UserInfo, Qel::Sg::zuUserInfo, isUserInfoCollapsable)
ZUOPT_DEFINE_COLLAPSE_ITEM(Lod, Qel::Sg::zuLod, isLODCollapsable)
ZUOPT_DEFINE_COLLAPSE_ITEM(Geometry, Qel::Sg::zuGeometry, isGeometryCollapsable)
ZUOPT_DEFINE_COLLAPSE_ITEM(LightSet, Qel::Sg::zuLightSet, isLightSetCollapsable)
ZUOPT_DEFINE_COLLAPSE_ITEM(LightStateSet, Qel::Sg::zuLightStateSet, isLightStateSetCollapsable)
ZUOPT_DEFINE_COLLAPSE_ITEM(MorphInstance, Qel::Sg::zuMorphInstance, isMorphInstanceCollapsable)
ZUOPT_DEFINE_COLLAPSE_ITEM(ModelViewMatrixBoneSelect, Qel::Sg::zuModelViewMatrixBoneSelect,
                           isModelViewMatrixBoneSelectCollapsable)
ZUOPT_DEFINE_COLLAPSE_ITEM(MultitextureShader, Qel::Sg::zuMultiTextureShader, isMultitextureShaderCollapsable)
ZUOPT_DEFINE_COLLAPSE_ITEM(AttrSet, zuAttrSet, isAttrSetCollapsable)

#undef ZUOPT_DEFINE_COLLAPSE_ITEM

// ---- groups ------------------------------------------------------------------------------------

HIERARCHY_COLLAPSE zuCollapseNodeForGroup::isGroupCollapsable(zuNode* node,
                                                              zuSmartPointer<zuNode>& replacement)
{
    // The out parameter is cleared first, so a caller's old node cannot be mistaken for a
    // replacement when the test returns early.
    replacement = nullptr;
    auto* group = zuGroup::dynamicCast(node);
    if (!group) return NO_CHANGE;
    // This rule comes before the child count. An empty group whose only parent is an unordered
    // group therefore gives COLLAPSE_TREE, not PRUNE_TREE, and a group with five children gives
    // COLLAPSE_TREE too. With several parents, or a parent that keeps its children in order, the
    // child count decides: one child takes the group's place, two or more leave it alone.
    if (group->getParentCount() == 1) {
        auto* parent = zuGroup::dynamicCast(group->getParent(0));
        if (parent && !parent->isChildrenOrdered()) return COLLAPSE_TREE;
    }
    switch (group->getChildCount()) {
    case 0: return PRUNE_TREE;
    case 1: replacement = group->getChild(0); return REPLACE_TREE;
    default: return NO_CHANGE;
    }
}

// ---- transforms --------------------------------------------------------------------------------

HIERARCHY_COLLAPSE zuCollapseNodeForTransform::isTransformCollapsable(zuNode* node,
                                                                      zuSmartPointer<zuNode>& replacement)
{
    replacement = nullptr;
    auto* transform = Qel::Sg::zuTransform::dynamicCast(node);
    if (!transform) return NO_CHANGE;
    // Childless transforms are pruned before the target and source are looked at, so even one with
    // a transform source goes.
    if (transform->getChildCount() == 0) return PRUNE_TREE;
    // Baking fixes the current matrix into the children, which is only valid if nothing else
    // drives it or gives it another target.
    if (transform->getTarget() != 0 || transform->getTransformSource()) return NO_CHANGE;
    // All children are checked before the first one is moved. One null or untransformable child
    // thus refuses the whole bake with the graph still intact.
    for (int i = 0; i < transform->getChildCount(); ++i) {
        zuNode* child = transform->getChild(i);
        if (!child || !child->isTransformable()) return NO_CHANGE;
    }
    // Baked: the children, moved into a new group, carry the matrix.
    zuSmartPointer<zuGroup> group = newNamed<zuGroup>(transform);
    zuSmartPointer<Qel::Sg::zuBoundingBoxesMaker> bounds =
        zuAdopt(Qel::Sg::zuBoundingBoxesMaker::_instantiate());
    // Done while the transform still has its children, since the loop below takes them away.
    bounds->removeAll(transform);
    // A copy by value, so the matrix applied is the same for each child whatever happens to the
    // transform during the loop.
    const Qel::Math::zuMatrix44f m = *transform->getMatrix();
    while (transform->getChildCount() > 0) {
        // The smart pointer holds the child between its removal from the transform and its arrival
        // in the group. Taking index 0 each time keeps the order.
        zuSmartPointer<zuNode> child = transform->removeChild(0);
        child->transform(m);
        group->appendChild(child);
    }
    replacement = group;
    return REPLACE_TREE;
}

// ---- user infos --------------------------------------------------------------------------------

HIERARCHY_COLLAPSE zuCollapseNodeForUserInfo::isUserInfoCollapsable(zuNode* node,
                                                                    zuSmartPointer<zuNode>& replacement)
{
    replacement = nullptr;
    auto* info = Qel::Sg::zuUserInfo::dynamicCast(node);
    // A single property is enough to keep the node. There is no pruning here: a childless user
    // info without properties is replaced by an empty group.
    if (!info || info->getPropertyCount() != 0) return NO_CHANGE;
    zuSmartPointer<zuGroup> group = newNamed<zuGroup>(info);
    zuMoveChildren(info, group);
    replacement = group;
    return REPLACE_TREE;
}

// ---- LODs --------------------------------------------------------------------------------------

HIERARCHY_COLLAPSE zuCollapseNodeForLod::isLODCollapsable(zuNode* node, zuSmartPointer<zuNode>& replacement)
{
    replacement = nullptr;
    auto* lod = Qel::Sg::zuLod::dynamicCast(node);
    if (!lod) return NO_CHANGE;
    if (lod->getChildCount() == 0) return PRUNE_TREE;
    // A missing range list counts as zero ranges. One child with no range or one range is replaced
    // by that child, while one child with two ranges stays, as does any LOD with two or more
    // children.
    int ranges = lod->getRangeList() ? lod->getRangeList()->getCount() : 0;
    if (lod->getChildCount() == 1 && ranges < 2) {
        replacement = lod->getChild(0);
        return REPLACE_TREE;
    }
    return NO_CHANGE;
}

// ---- leaves ------------------------------------------------------------------------------------

HIERARCHY_COLLAPSE zuCollapseNodeForGeometry::isGeometryCollapsable(zuNode* node, zuSmartPointer<zuNode>&)
{
    // The && binds tighter than the ?:, so a node that is not a geometry gives NO_CHANGE and only
    // a geometry without attributes is pruned.
    auto* geometry = Qel::Sg::zuGeometry::dynamicCast(node);
    return geometry && geometry->getAttrCount() == 0 ? PRUNE_TREE : NO_CHANGE;
}

// Only the number of lights counts; a node of another type is left alone.
HIERARCHY_COLLAPSE zuCollapseNodeForLightSet::isLightSetCollapsable(zuNode* node,
                                                                    zuSmartPointer<zuNode>& replacement)
{
    replacement = nullptr;
    auto* lights = Qel::Sg::zuLightSet::dynamicCast(node);
    return lights && lights->getLightCount() == 0 ? PRUNE_TREE : NO_CHANGE;
}

// ---- light-state sets --------------------------------------------------------------------------

namespace {

// The list with one state per light: the last one in the old order; the
// kept states in reverse order. The old list is emptied.
zuSmartPointer<zuLightStateAttrList> lastStatePerLight(zuLightStateAttrList* old)
{
    zuSmartPointer<zuLightStateAttrList> kept = zuAdopt(zuLightStateAttrList::_instantiate());
    // Walking from the back makes the first state met for a light the one that wins. For states
    // A1, B1, A2 on lights A and B, A2 is kept, B1 is kept, and A1 is dropped, giving A2, B1. A
    // null list starts at -1 and yields an empty result.
    for (int i = old ? old->getCount() - 1 : -1; i >= 0; --i) {
        // The state is held before the list lets go of it, because it may still be appended to the
        // kept list.
        zuSmartPointer<zuLightStateAttr> state(old->get(i));
        old->remove(i);
        if (!state) continue;
        bool lightKept = false;
        for (int k = 0; k < kept->getCount() && !lightKept; ++k)
            lightKept = kept->get(k)->getLight() == state->getLight();
        if (!lightKept) kept->append(state);
    }
    return kept;
}

} // namespace

// A set without children is pruned and one without states becomes a group. Otherwise the answer is
// NO_CHANGE, yet the node's state list has been rewritten in place, with an only child's states
// merged in.
HIERARCHY_COLLAPSE
zuCollapseNodeForLightStateSet::isLightStateSetCollapsable(zuNode* node, zuSmartPointer<zuNode>& replacement)
{
    using Qel::Sg::zuLightStateSet;
    replacement = nullptr;
    auto* set = zuLightStateSet::dynamicCast(node);
    if (!set) return NO_CHANGE;
    if (set->getChildCount() == 0) return PRUNE_TREE;
    if (set->getLightStateAttrCount() == 0) {
        zuSmartPointer<zuGroup> group = zuAdopt(zuGroup::_instantiate());
        zuMoveChildren(set, group);
        replacement = group;
        return REPLACE_TREE;
    }
    // An only light-state child's states join the node's, after them.
    zuNode* only = set->getChildCount() == 1 ? set->getChild(0) : nullptr;
    // The type must match exactly, so derived classes are not merged. The child must have no other
    // parent, because emptying its states would change what that parent sees.
    if (only && only->getType() == zuLightStateSet::getClassMetaSafe() && only->getParentCount() == 1) {
        auto* child = static_cast<zuLightStateSet*>(only);
        // The child's states go behind the node's own, so they win in lastStatePerLight: A1, B1
        // here and A2 in the child end as A2, B1. The child stays in place without states, and
        // this same test can then turn it into a group or prune it.
        while (child->getLightStateAttrCount() > 0) {
            zuSmartPointer<zuLightStateAttr> state(child->getLightStateAttr(0));
            if (state) set->appendLightStateAttr(state);
            child->getLightStateAttrs()->remove(0);
        }
    }
    // Runs even when no child was merged, which also removes duplicates the node had by itself.
    // The kept states change order on each run.
    set->setLightStateAttrs(lastStatePerLight(set->getLightStateAttrs()));
    return NO_CHANGE;
}

// ---- morph instances ---------------------------------------------------------------------------

namespace {

// Every channel has the same key count and, key by key, the same times.
bool channelsShareKeyTimes(const Qel::Sg::zuMorphSequence* sequence)
{
    // Channel 0 is the reference for all others, so at least one channel must exist; the caller
    // checks that. A sequence with a single channel passes at once.
    const int channels = sequence->getCoefficientCount();
    const int keys = sequence->getKeyFrameCount(0);
    for (int c = 1; c < channels; ++c) {
        if (sequence->getKeyFrameCount(c) != keys) return false;
        for (int k = 0; k < keys; ++k)
            if (sequence->getTimeAsLong(c, k) != sequence->getTimeAsLong(0, k)) return false;
    }
    return true;
}

} // namespace

// Gives a morph sequence one shared list of key times when its channels all use the same ones. The
// node itself stays, so the answer is NO_CHANGE on every path.
HIERARCHY_COLLAPSE
zuCollapseNodeForMorphInstance::isMorphInstanceCollapsable(zuNode* node, zuSmartPointer<zuNode>& replacement)
{
    replacement = nullptr;
    auto* instance = Qel::Sg::zuMorphInstance::dynamicCast(node);
    Qel::Sg::zuMorphSequence* sequence = instance ? instance->getMorphSequence() : nullptr;
    // The key count asked without a channel is the shared one; if it is not negative, the sequence
    // is taken to have shared times already and is left as it is.
    if (!sequence || sequence->getCoefficientCount() <= 0 || sequence->getKeyFrameCount() >= 0)
        return NO_CHANGE;
    if (!channelsShareKeyTimes(sequence)) return NO_CHANGE;
    const int keys = sequence->getKeyFrameCount(0);
    // The count is set first so that the shared list has a slot for each time. The times are then
    // read from channel 0 before any channel is switched over. Two channels with times 0, 10, 20
    // end up both using one shared 0, 10, 20.
    sequence->setKeyFrameCount(keys);
    for (int k = 0; k < keys; ++k) sequence->setTimeAsLong(k, sequence->getTimeAsLong(0, k));
    for (int c = 0; c < sequence->getCoefficientCount(); ++c) sequence->useMasterKeyFrames(c);
    return NO_CHANGE;
}

// ---- bone selects ------------------------------------------------------------------------------

HIERARCHY_COLLAPSE
zuCollapseNodeForModelViewMatrixBoneSelect::isModelViewMatrixBoneSelectCollapsable(zuNode* node,
                                                                                   zuSmartPointer<zuNode>&)
{
    using Qel::Sg::zuModelViewMatrixBoneSelect;
    auto* select = zuModelViewMatrixBoneSelect::dynamicCast(node);
    // The lock is tested before the child count, so a locked node stays even when it is empty.
    if (!select || isLocked(select)) return NO_CHANGE;
    if (select->getChildCount() == 0) return PRUNE_TREE;
    // Every child must itself be a bone select, derived types included; one child of another kind,
    // or a null one, keeps the node.
    for (int i = 0; i < select->getChildCount(); ++i)
        if (!zuModelViewMatrixBoneSelect::dynamicCast(select->getChild(i))) return NO_CHANGE;
    return COLLAPSE_TREE;
}

// ---- multi-texture shaders ---------------------------------------------------------------------

HIERARCHY_COLLAPSE
zuCollapseNodeForMultitextureShader::isMultitextureShaderCollapsable(zuNode* node,
                                                                     zuSmartPointer<zuNode>& replacement)
{
    replacement = nullptr;
    auto* shader = Qel::Sg::zuMultiTextureShader::dynamicCast(node);
    // With two or more passes the shader stays, since a single attribute set can stand for one
    // pass at most. With no pass the new set simply gets no attributes.
    if (!shader || shader->getPassCount() > 1) return NO_CHANGE;
    zuSmartPointer<zuAttrSet> set = newNamed<zuAttrSet>(shader);
    zuMoveChildren(shader, set);
    if (zuAttrList* pass = shader->getPassCount() == 1 ? shader->getPassAttrs(0) : nullptr) {
        // Moves the attributes from the front, so their order is kept and the pass list ends
        // empty. Null entries are dropped.
        while (pass->getCount() > 0) {
            zuSmartPointer<zuAttr> attr(pass->get(0));
            if (attr) set->appendAttr(attr);
            pass->remove(0);
        }
    }
    replacement = set;
    return REPLACE_TREE;
}

// ---- attribute sets ----------------------------------------------------------------------------

HIERARCHY_COLLAPSE zuCollapseNodeForAttrSet::isAttrSetCollapsable(zuNode* node,
                                                                  zuSmartPointer<zuNode>& replacement)
{
    replacement = nullptr;
    auto* set = zuAttrSet::dynamicCast(node);
    if (!set) return NO_CHANGE;
    if (set->getChildCount() == 0) return PRUNE_TREE;
    if (set->getAttrCount() == 0) {
        zuSmartPointer<zuGroup> group = newNamed<zuGroup>(set);
        zuMoveChildren(set, group);
        replacement = group;
        return REPLACE_TREE;
    }
    zuNode* only = set->getChildCount() == 1 ? set->getChild(0) : nullptr;
    // Only a plain attribute set with no other parent may take the node's attributes; otherwise
    // they would also reach the graph below that other parent.
    if (only && only->getType() == zuAttrSet::getClassMetaSafe() && only->getParentCount() == 1) {
        auto* child = static_cast<zuAttrSet*>(only);
        // The node's attributes move down into the child, which then replaces the node. With X, Y
        // here and X2, Z in the child, where X is like X2, the child ends as X2, Z, Y. Each round
        // removes index 0, so the starting count is the number of rounds.
        for (int n = set->getAttrCount(); n > 0; --n) {
            zuSmartPointer<zuAttr> attr(set->getAttr(0));
            appendUniqueAttribute(child, attr);
            set->removeAttr(0);
        }
        replacement = child;
        return REPLACE_TREE;
    }
    return NO_CHANGE;
}

// The attribute already in the set stays when the two are alike, and the new one is not added.
// Null arguments are ignored, which also covers empty entries met while merging.
void zuCollapseNodeForAttrSet::appendUniqueAttribute(zuAttrSet* set, zuAttr* attribute)
{
    if (!set || !attribute) return;
    for (int i = 0; i < set->getAttrCount(); ++i)
        if (isAttrAlike(set->getAttr(i), attribute)) return;
    set->appendAttr(attribute);
}

// This item is passed as the caller, so its item interface picks the comparison and its printf
// reports a failure.
bool zuCollapseNodeForAttrSet::isAttrAlike(zuAttr* a, zuAttr* b) { return attrsAlikeByItem(this, a, b); }

// ---- registration ------------------------------------------------------------------------------

ZU_CLASS(zuCollapseNode, zuItemBase, ZU_ABSTRACT, ZU_FIELD(node), ZU_FIELD(replaceNode).runTime(),
         ZU_FIELD(collapse).setDefault(int(NO_CHANGE)).setEnum(&getHIERARCHY_COLLAPSEMetaEnum).runTime())
ZU_CLASS(zuCollapseNodeForNode, zuCollapseNode, ZU_CONCRETE)
ZU_CLASS(zuCollapseNodeForTransform, zuCollapseNode, ZU_CONCRETE)
ZU_CLASS(zuCollapseNodeForGroup, zuCollapseNode, ZU_CONCRETE)
ZU_CLASS(zuCollapseNodeForUserInfo, zuCollapseNode, ZU_CONCRETE)
ZU_CLASS(zuCollapseNodeForLod, zuCollapseNode, ZU_CONCRETE)
ZU_CLASS(zuCollapseNodeForGeometry, zuCollapseNode, ZU_CONCRETE)
ZU_CLASS(zuCollapseNodeForLightStateSet, zuCollapseNode, ZU_CONCRETE)
ZU_CLASS(zuCollapseNodeForLightSet, zuCollapseNode, ZU_CONCRETE)
ZU_CLASS(zuCollapseNodeForAttrSet, zuCollapseNode, ZU_CONCRETE)
ZU_CLASS(zuCollapseNodeForMorphInstance, zuCollapseNode, ZU_CONCRETE)
ZU_CLASS(zuCollapseNodeForModelViewMatrixBoneSelect, zuCollapseNode, ZU_CONCRETE)
ZU_CLASS(zuCollapseNodeForMultitextureShader, zuCollapseNode, ZU_CONCRETE)

} // namespace Qel::Opt
