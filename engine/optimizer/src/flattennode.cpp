/*
 * Decides for single nodes how a hierarchy is flattened: groups are dissolved, and an attribute
 * set with several children becomes a group of sets with one child each. collapse asks the
 * decision method and packs its verdict, with a replacement if there is one, into the answer. Both
 * kinds leave the flatten root and locked nodes alone.
 */
#include <zuopt/zuFlattenNode.h>

#include <zusg/zuAttrSet.h>

#include <atomic>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuGroup;

namespace {
// One value for the whole process, and a plain pointer that does not keep the node alive, so
// whoever sets it has to clear it before the node goes away.
std::atomic<zuNode*> gFlattenRoot{nullptr};
} // namespace

zuNode* zuFlattenNode::getFlattenRoot() { return gFlattenRoot.load(); }
void zuFlattenNode::setFlattenRoot(zuNode* root) { gFlattenRoot.store(root); }

// ---- groups ------------------------------------------------------------------------------------

zuMetaObject* zuFlattenNodeForGroup::getInterfacedType() { return zuGroup::getClassMetaSafe(); }

zuSmartPointer<zuParameterSet> zuFlattenNodeForGroup::collapse(zuParameterSet*)
{
    zuSmartPointer<zuNode> replacement;
    HIERARCHY_COLLAPSE decision = _node ? groupIsAlwaysCollapsable(_node, replacement) : NO_CHANGE;
    return answer(decision, replacement);
}

HIERARCHY_COLLAPSE zuFlattenNodeForGroup::groupIsAlwaysCollapsable(zuNode* node, zuSmartPointer<zuNode>&)
{
    // A group without a parent is kept just as the root is.
    if (node == getFlattenRoot() || node->getParentCount() == 0 || isLocked(node)) return NO_CHANGE;
    return COLLAPSE_TREE;
}

// ---- attribute sets ----------------------------------------------------------------------------

zuMetaObject* zuFlattenNodeForAttrSet::getInterfacedType() { return zuAttrSet::getClassMetaSafe(); }

zuSmartPointer<zuParameterSet> zuFlattenNodeForAttrSet::collapse(zuParameterSet*)
{
    zuSmartPointer<zuNode> replacement;
    HIERARCHY_COLLAPSE decision = _node ? attributeSetIsAlwaysCollapsable(_node, replacement) : NO_CHANGE;
    return answer(decision, replacement);
}

HIERARCHY_COLLAPSE
zuFlattenNodeForAttrSet::attributeSetIsAlwaysCollapsable(zuNode* node, zuSmartPointer<zuNode>& replacement)
{
    auto* set = zuAttrSet::dynamicCast(node);
    // A set with one child already has the form produced below, so sets made by an earlier split
    // are not split again.
    if (!set || node == getFlattenRoot() || isLocked(node) || set->getChildCount() < 2) return NO_CHANGE;
    zuSmartPointer<zuGroup> group = zuAdopt(zuGroup::_instantiate());
    group->setName(set->getName());
    while (set->getChildCount() > 0) {
        // The smart pointer holds the child while it changes parents. Index 0 is read each time
        // because removal moves the next child there, which also keeps the order: a set with
        // children x and y becomes a group of a set over x and a set over y.
        zuSmartPointer<zuNode> child(set->getChild(0));
        zuSmartPointer<zuNode> entry = child;
        // A set without attributes has nothing to pass down, so its children go straight into the
        // group.
        if (set->getAttrCount() > 0) {
            zuSmartPointer<zuAttrSet> own = zuAdopt(zuAttrSet::_instantiate());
            own->setName(set->getName());
            for (int i = 0; i < set->getAttrCount(); ++i) own->appendAttr(set->getAttr(i));
            own->appendChild(child);
            entry = own;
        }
        if (group->appendChild(entry) < 0) break;
        set->removeChild(0);
    }
    replacement = group;
    return REPLACE_TREE;
}

ZU_CLASS(zuFlattenNode, zuCollapseNode, ZU_ABSTRACT)
ZU_CLASS(zuFlattenNodeForGroup, zuFlattenNode, ZU_CONCRETE)
ZU_CLASS(zuFlattenNodeForAttrSet, zuFlattenNode, ZU_CONCRETE)

} // namespace Qel::Opt
