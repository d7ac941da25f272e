/*
 * Moves attributes of one type as high in a scene graph as they can go, so that children which
 * agree share one setting. The walk starts in apply and recurses through promoteAttributes and
 * promoteChild: the attribute in effect is passed down, and the attribute a subtree needs is
 * handed back up. A group whose children agree passes the attribute on to its parent; otherwise
 * the differing children get it from sets placed on or above them. Nodes with several parents are
 * tracked in three parallel lists, ordered by address, until their last parent has been met.
 */
#include <zuopt/zuCompareAttr.h>
#include <zuopt/zuPromoteAttrs.h>
#include <zuopt/zuShareAttrs.h>

#include <zucore/zuReport.h>
#include <zusg/zuShader.h>
#include <zusg/zuSkin.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuAttr;
using Qel::Attrs::zuAttrList;
using Qel::Sg::zuAttrSet;
using Qel::Sg::zuBlendMatrixSelect;
using Qel::Sg::zuGroup;
using Qel::Sg::zuNodeList;
using Qel::Sg::zuSegment;
using Qel::Sg::zuShader;

namespace {

// Orders the instanced-node list by object identity.
int compareByAddress(const zuObject* a, const zuObject* b)
{
    // Comparing instead of subtracting keeps the result at -1, 0 or 1; a difference of two
    // addresses may not fit an int.
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return (x > y) - (x < y);
}

bool hasOneParentAtMost(const zuNode* node) { return node && node->getParentCount() <= 1; }

} // namespace

zuMetaEnum* zuPromoteAttrs::getATTRIBUTE_IN_LISTMetaEnum()
{
    // Names and values are matched by position, so both arrays must keep the same order and the
    // count passed below must follow their length.
    static const char* const names[] = {"NO_ATTRIBUTE", "ATTRIBUTE_REDEFINED", "ATTRIBUTE_DEFINED",
                                        "ATTRIBUTE_CONFLICT"};
    static const int values[] = {NO_ATTRIBUTE, ATTRIBUTE_REDEFINED, ATTRIBUTE_DEFINED, ATTRIBUTE_CONFLICT};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("ATTRIBUTE_IN_LIST", names, values, 4);
    return e;
}

zuMetaEnum* zuPromoteAttrs::getATTRIBUTE_SHARING_TYPEMetaEnum()
{
    static const char* const names[] = {"NO_SHARING", "STRONG_SHARING", "WEAK_SHARING", "CONFLICT_SHARING"};
    static const int values[] = {NO_SHARING, STRONG_SHARING, WEAK_SHARING, CONFLICT_SHARING};
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("ATTRIBUTE_SHARING_TYPE", names, values, 4);
    return e;
}

// The section number is not used. The pass is refused without an attribute type, or for a type
// that is also held outside attribute sets, where this walk would not find it.
bool zuPromoteAttrs::configure(int) { return _attributeType && !isHeldOutsideAttrSets(_attributeType); }

// Takes the root by reference because it may be replaced by a new set above it. A false result
// after the walk does not mean that the graph is unchanged.
bool zuPromoteAttrs::apply(zuSmartPointer<zuNode>& root)
{
    if (!root || !_attributeType) return false;
    // Nodes left over from an earlier graph do not belong to this one.
    _instantiatedNodes->removeAll();
    // The three lists share one index per node, so they are emptied, filled and shortened
    // together.
    _instantiatedNodeAttrs->removeAll();
    _instantiatedNodeCounts->removeAll();

    // Nothing is in effect above the root, so the walk starts with null. What comes back has no
    // parent left to take it and must be placed here.
    zuSmartPointer<zuAttr> top = promoteAttributes(root, nullptr);
    if (top) {
        if (auto* set = zuAttrSet::dynamicCast(root.get())) {
            appendUniqueAttribute(set, top);
        } else {
            zuSmartPointer<zuAttrSet> above = newAttrSet(top);
            above->appendChild(root);
            root = above;
        }
    }
    // An entry leaves the list when its last parent is met, so what remains has parents that the
    // walk did not reach. For example, a node with three parents of which two are in the graph
    // starts at 2, drops to 1 and stays listed.
    const int outside = _instantiatedNodes->getCount();
    if (outside >= 1) {
        printf(
            "zuPromoteAttrs: The graph optimized has %d node%s instanced with parents outside of the graph. "
            "Some attributes may not have been set or removed.\n",
            outside, outside > 1 ? "s" : "");
        return false;
    }
    return true;
}

// Looks for the attribute type in one list and compares it with current, which is both input and
// output. Passing the same current for several lists, as for the passes of a shader, checks them
// against each other. On a conflict current is cleared.
zuPromoteAttrs::ATTRIBUTE_IN_LIST zuPromoteAttrs::getAttributeFromList(const zuAttrList* list,
                                                                       zuSmartPointer<zuAttr>& current)
{
    ATTRIBUTE_IN_LIST result = NO_ATTRIBUTE;
    for (int i = 0, n = list ? list->getCount() : 0; i < n; ++i) {
        zuAttr* e = list->get(i);
        if (!e || e->getType() != _attributeType) continue;
        if (!current) {
            current = e;
            result = ATTRIBUTE_DEFINED;
        } else if (e == current.get()) {
            result = ATTRIBUTE_REDEFINED;
        } else if (e->getUnit() == current->getUnit()) {
            // Two different objects with equal content are no conflict; the first one found stays
            // current.
            if (!isAttrAlike(e, current)) {
                current = nullptr;
                return ATTRIBUTE_CONFLICT;
            }
            result = ATTRIBUTE_REDEFINED;
        }
        // Attributes of other units are not looked at.
    }
    return result;
}

// Tells how firmly a node sets the attribute: strong when it holds for the whole node, weak when
// just some shader passes have it. Types are compared exactly, so a node of another type, derived
// ones included, gives NO_SHARING.
zuPromoteAttrs::ATTRIBUTE_SHARING_TYPE zuPromoteAttrs::getAttribute(zuNode* node, zuSmartPointer<zuAttr>& out)
{
    out = nullptr;
    if (!node) return NO_SHARING;
    const zuMetaObject* type = node->getType();
    if (type == zuAttrSet::getClassMetaSafe() || type == zuBlendMatrixSelect::getClassMetaSafe()) {
        if (getAttributeFromList(static_cast<zuAttrSet*>(node)->getAttrs(), out) == ATTRIBUTE_CONFLICT) {
            zuReportError("Attribute set %s contains conflicting attributes", node->getName());
            out = nullptr;
            return CONFLICT_SHARING;
        }
        return out ? STRONG_SHARING : NO_SHARING;
    }
    if (type == zuShader::getClassMetaSafe()) {
        auto* shader = static_cast<zuShader*>(node);
        // Kept across the passes, so a pass that disagrees with an earlier one shows up as a
        // conflict.
        zuSmartPointer<zuAttr> found;
        bool everyPass = true;
        for (int pass = 0; pass < shader->getPassCount(); ++pass) {
            switch (getAttributeFromList(shader->getPassAttrs(pass), found)) {
            case NO_ATTRIBUTE: everyPass = false; break;
            case ATTRIBUTE_CONFLICT: return CONFLICT_SHARING;
            default: break;
            }
        }
        if (!found) return NO_SHARING;
        out = found;
        return everyPass ? STRONG_SHARING : WEAK_SHARING;
    }
    return NO_SHARING;
}

// Returns what the child's subtree needs, or null when it asks for nothing. An empty child slot
// answers with the attribute in effect, so it does not break agreement among its siblings.
zuSmartPointer<zuAttr> zuPromoteAttrs::promoteChild(zuNode* child, zuAttr* effective)
{
    if (!child) return effective;
    if (hasOneParentAtMost(child)) return promoteAttributes(child, effective);
    // A node of several parents: walked when first met, stripped of its
    // attribute when its last parent is seen.
    const int at = _instantiatedNodes->sortedFind(child, &compareByAddress);
    if (at < 0) {
        const int index = _instantiatedNodes->sortedInsert(child, &compareByAddress);
        // Counts the parents still to come. With three parents the entry starts at 2, the second
        // visit lowers it to 1, and the third reaches 0, which strips the node and drops the
        // entry.
        _instantiatedNodeCounts->insert(index, child->getParentCount() - 1);
        // A placeholder keeps the lists aligned while the subtree is walked, as that walk can
        // insert entries of its own.
        _instantiatedNodeAttrs->insert(index, nullptr);
        zuSmartPointer<zuAttr> a = promoteAttributes(child, effective);
        // The walk below may have listed other nodes before it.
        _instantiatedNodeAttrs->set(_instantiatedNodes->sortedFind(child, &compareByAddress), a);
        return a;
    }
    zuSmartPointer<zuAttr> a = _instantiatedNodeAttrs->get(at);
    const int left = (*_instantiatedNodeCounts)[at] - 1;
    if (left > 0) {
        _instantiatedNodeCounts->set(at, left);
    } else {
        removeAttribute(child, a);
        _instantiatedNodes->remove(at);
        _instantiatedNodeAttrs->remove(at);
        _instantiatedNodeCounts->remove(at);
    }
    return a;
}

// Works bottom up: the children are resolved first, then their answers decide whether the
// attribute moves up through this node or is settled below it. A node that is not a group just
// reports its own attribute.
zuSmartPointer<zuAttr> zuPromoteAttrs::promoteAttributes(zuNode* node, zuAttr* inherited)
{
    zuSmartPointer<zuAttr> own;
    const ATTRIBUTE_SHARING_TYPE sharing = getAttribute(node, own);
    auto* group = zuGroup::dynamicCast(node);
    if (!group) return own;
    // A set or shader holding unlike attributes of the class is left as it
    // is, its subtree with it: what it draws does not depend on what is in
    // effect above it, so it agrees with whatever that is.
    if (sharing == CONFLICT_SHARING) return inherited;

    // The attribute in effect under the node.
    zuSmartPointer<zuAttr> effective;
    switch (sharing) {
    case NO_SHARING: effective = inherited; break;
    case STRONG_SHARING: effective = own; break;
    // Some passes lack the attribute here. With nothing inherited there is no single attribute in
    // effect below, so null is passed down.
    case WEAK_SHARING: effective = inherited ? own : nullptr; break;
    case CONFLICT_SHARING: break;
    }
    const bool reorder = !group->isChildrenOrdered();

    // The distinct attributes the children hand up, and who hands each.
    std::vector<zuSmartPointer<zuAttr>> distinct;
    // Strong references keep the children alive while regroupChildren takes them out of the group.
    // Collecting them first also means that the child list is not being walked when it changes.
    std::vector<std::vector<zuSmartPointer<zuNode>>> holders;
    for (int i = 0; i < group->getChildCount(); ++i) {
        zuSmartPointer<zuNode> child(group->getChild(i));
        zuSmartPointer<zuAttr> a = promoteChild(child, effective);
        // A child that asks for nothing draws with what is in effect here, so it counts as holding
        // that. Null remains only when nothing is in effect either.
        if (!a) a = effective;
        size_t k = 0;
        while (k < distinct.size() && !isAttrAlike(a, distinct[k])) ++k;
        if (k == distinct.size()) {
            distinct.push_back(a);
            holders.emplace_back();
        }
        holders[k].push_back(child);
    }

    // A group without children has nothing to promote and keeps what it has.
    if (distinct.empty()) return own;
    if (distinct.size() == 1) {
        // Every child agrees: the attribute goes up a level.
        zuSmartPointer<zuAttr> common = distinct[0];
        zuSmartPointer<zuAttr> result = own;
        // The children agree on something other than the node's own attribute, so the own one has
        // no effect on them. With A on the node and B on all children, A is removed and B is
        // handed up.
        if (!isAttrAlike(common, own)) {
            removeAttribute(node, own);
            result = common;
        }
        for (int i = 0; i < group->getChildCount(); ++i) {
            zuNode* child = group->getChild(i);
            // Children with several parents are left alone here, since another parent may still
            // rely on the attribute; promoteChild strips them at their last parent.
            if (hasOneParentAtMost(child)) removeAttribute(child, common);
        }
        return result;
    }
    for (size_t k = 0; k < distinct.size(); ++k) {
        zuAttr* a = distinct[k];
        // These children draw without the attribute, so there is nothing to set.
        if (!a) continue;
        // The node already supplies this attribute, so the copies on the children are redundant.
        if (isAttrAlike(a, own)) {
            for (zuNode* child : holders[k])
                if (hasOneParentAtMost(child)) removeAttribute(child, a);
            continue;
        }
        // A single child that is itself a set can carry the attribute directly, which saves a new
        // level in the graph.
        if (holders[k].size() == 1 && hasOneParentAtMost(holders[k][0])) {
            if (auto* set = zuAttrSet::dynamicCast(holders[k][0].get())) {
                appendUniqueAttribute(set, a);
                continue;
            }
        }
        regroupChildren(group, a, holders[k], reorder);
    }
    return own;
}

// Puts the children under new sets that carry the attribute. Unordered children share one set
// appended at the end of the group; ordered ones must keep their places, so they are wrapped one
// by one.
void zuPromoteAttrs::regroupChildren(zuGroup* node, zuAttr* attr,
                                     const std::vector<zuSmartPointer<zuNode>>& children, bool reorder)
{
    zuSmartPointer<zuAttrSet> shared;
    if (reorder) {
        shared = newAttrSet(attr);
        node->appendChild(shared);
    }
    for (const zuSmartPointer<zuNode>& child : children) {
        if (!child) continue; // empty entries of the child list stay as they are
        // Must come before the child is added to the new set, because that gives it another parent
        // and the test would then fail.
        if (hasOneParentAtMost(child)) removeAttribute(child, attr);
        if (reorder) {
            // Added to the new set before it leaves the old group, so the child always has a
            // parent.
            shared->appendChild(child);
            node->removeChild(child.get());
        } else {
            // Ordered children: each gets its own set in its own place.
            const int at = node->getChild(child.get());
            zuSmartPointer<zuAttrSet> own = newAttrSet(attr);
            own->appendChild(child);
            node->removeChild(at);
            node->insertChild(at, own);
        }
    }
}

// Makes the same conflict test as getAttribute, but without reporting an error, so removeAttribute
// can use it repeatedly.
bool zuPromoteAttrs::holdsConflictingAttributes(zuNode* node)
{
    const zuMetaObject* type = node->getType();
    zuSmartPointer<zuAttr> found;
    if (type == zuAttrSet::getClassMetaSafe() || type == zuBlendMatrixSelect::getClassMetaSafe())
        return getAttributeFromList(static_cast<zuAttrSet*>(node)->getAttrs(), found) == ATTRIBUTE_CONFLICT;
    if (type == zuShader::getClassMetaSafe()) {
        auto* shader = static_cast<zuShader*>(node);
        for (int pass = 0; pass < shader->getPassCount(); ++pass)
            if (getAttributeFromList(shader->getPassAttrs(pass), found) == ATTRIBUTE_CONFLICT) return true;
    }
    return false;
}

void zuPromoteAttrs::removeAttribute(zuNode* node, zuAttr* attr)
{
    if (!node || !attr || node->isOfType(zuSegment::getClassMetaSafe())) return;
    // Nodes with conflicting attributes are left whole, as promoteAttributes does; taking out one
    // of the unlike attributes would change what they draw.
    if (holdsConflictingAttributes(node)) return;
    if (auto* set = zuAttrSet::dynamicCast(node)) {
        removeAttributeFromList(set->getAttrs(), attr);
    } else if (node->getType() == zuShader::getClassMetaSafe()) {
        auto* shader = static_cast<zuShader*>(node);
        for (int pass = 0; pass < shader->getPassCount(); ++pass)
            removeAttributeFromList(shader->getPassAttrs(pass), attr);
    }
}

// Removes the entries alike to attr by content, not just the same object, and tells whether the
// list became shorter.
bool zuPromoteAttrs::removeAttributeFromList(zuAttrList* list, zuAttr* attr)
{
    if (!list) return false;
    const int before = list->getCount();
    // Runs backwards so that a removal does not shift entries still to be tested.
    for (int i = before - 1; i >= 0; --i)
        if (isAttrAlike(list->get(i), attr)) list->remove(i);
    return list->getCount() < before;
}

void zuPromoteAttrs::appendUniqueAttribute(zuAttrSet* set, zuAttr* attr)
{
    if (!set || !attr || !set->getAttrs()) return;
    zuAttrList* list = set->getAttrs();
    for (int i = 0; i < list->getCount(); ++i)
        if (isAttrAlike(list->get(i), attr)) return;
    set->appendAttr(attr);
}

// Two nulls are alike and a null differs from any attribute, which lets promoteAttributes treat
// having no attribute as one more distinct value.
bool zuPromoteAttrs::isAttrAlike(zuAttr* a, zuAttr* b)
{
    if (!a || !b) return !a && !b;
    return attrsAlikeByItem(this, a, b);
}

zuSmartPointer<zuAttrSet> zuPromoteAttrs::newAttrSet(zuAttr* attr)
{
    zuSmartPointer<zuAttrSet> set = zuAdopt(zuAttrSet::_instantiate());
    set->setName(_newAttrSetName.c_str());
    if (attr) set->appendAttr(attr);
    return set;
}

ZU_CLASS(zuPromoteAttrs, zuOptBase, ZU_CONCRETE, ZU_FIELD(attributeType).setting2(),
         ZU_FIELD(newAttrSetName).setDefault("PromotedAttr"), ZU_FIELD(instantiatedNodes).created(),
         ZU_FIELD(instantiatedNodeAttrs).created(), ZU_FIELD(instantiatedNodeCounts).created())

} // namespace Qel::Opt
