/*
 * Walks a scene graph and removes, replaces or bypasses nodes of one configured class, as the
 * zuCollapseNode item registered for each node decides. apply drives an iterator and gives each
 * node to collapseHierarchy, which checks that all parents can be edited, asks for the decision,
 * edits the parents and then moves the iterator to where the walk should go on. Parents, children,
 * properties and edits are obtained through registered items, with direct shortcuts where the
 * library's own items are in use. configure checks the class names beforehand.
 */
#include <zuopt/zuChildEdit.h>
#include <zuopt/zuCollapseHierarchy.h>
#include <zuopt/zuTraversalItems.h>
#include <zuopt/zuLocks.h>
#include <zuopt/zuObjectProperty.h>
#include <zuopt/zuOptInterface.h>

#include "objectitemcall.h"

#include <zucore/zuRegistry.h>

#include <cstring>
#include <string>

namespace Qel::Opt {

using namespace Qel::Core;

namespace {

zuSmartPointer<zuParameterSet> newSet() { return zuAdopt(zuParameterSet::_instantiate()); }

} // namespace

// ---- configuration -----------------------------------------------------------------------------

bool zuCollapseHierarchy::configure(int section)
{
    // A class name the script reader could not find leaves `_nodeType`
    // empty (the reader printed "not found").
    std::string named;
    // An empty node type is an error here only if the registry holds a name for it, under either
    // spelling. With no name given, configuration goes on, and apply later returns false.
    if (!_nodeType && _registry &&
        (_registry->getValue(section, "_nodeType", named, "", false) ||
         _registry->getValue(section, "nodeType", named, "", false)))
        return false;
    // An unset name and an unknown one both end as null and give the message below.
    zuMetaObject* traversal =
        _traversalName.isNull() ? nullptr : zuMetaObject::findType(_traversalName.c_str());
    if (traversal && traversal->isDerivedFrom(zuItemBase::getClassMetaSafe())) return true;
    printf("%s is not a traversal inheriting from zuItemBase\n", _traversalName.c_str());
    return false;
}

// ---- item calls --------------------------------------------------------------------------------

template <class Fill>
zuSmartPointer<zuParameterSet> zuCollapseHierarchy::callItem(const char* interfaceName, zuObject* object,
                                                             const char* function, const char* missingFormat,
                                                             const char* shownName, const char* objectField,
                                                             Fill fill)
{
    // A null object yields an empty result without any item being called.
    if (!object) return {};
    zuSmartPointer<zuParameterSet> input = newSet();
    // The caller's arguments go into the set before the call; the object itself is passed
    // separately, under the field name in `objectField`.
    fill(input.get());
    return callObjectItem(this, interfaceName, missingFormat, shownName, function, object, objectField,
                          input);
}

namespace {
constexpr const char* kNoTraversal = "the traversal %s does not exist for this object (%s)\n";
constexpr const char* kNoInterface = "the interface %s does not exist for this object (%s)\n";
} // namespace

zuSmartPointer<zuObjectList> zuCollapseHierarchy::getObjectList(zuObject* object, const char* function,
                                                                const char* field)
{
    zuSmartPointer<zuParameterSet> output =
        callItem(_traversalName.c_str(), object, function, kNoTraversal, _traversalName.c_str(), "_container",
                 [](zuParameterSet*) {});
    // Stays null if the call gave no output. Callers take an empty pointer as "cannot be listed",
    // which differs from a list with no entries.
    zuObject* list = nullptr;
    if (output) output->getFieldValue(field, list);
    return zuSmartPointer<zuObjectList>(zuObjectList::dynamicCast(list));
}

zuMetaObject* zuCollapseHierarchy::traversalItemClass(zuObject* object)
{
    // Null when there is no item interface or no object. The result tells the shortcuts which item
    // class would answer for this object.
    return _itemInterface && object ? _itemInterface->getRegisteredItemBase(_traversalName, object->getType())
                                    : nullptr;
}

zuSmartPointer<zuObjectList> zuCollapseHierarchy::getParentList(zuObject* object)
{
    // An empty pointer means that the shortcut does not apply, and the item is asked instead.
    if (zuSmartPointer<zuObjectList> own = zuListOwnTraversalParents(traversalItemClass(object), object))
        return own;
    return getObjectList(object, "getParentList", "_parentList");
}

zuSmartPointer<zuObjectList> zuCollapseHierarchy::getChildList(zuObject* object)
{
    zuSmartPointer<zuObjectList> own;
    // Here the return value, not the list, tells whether the shortcut answered.
    if (zuListOwnTraversalChildren(traversalItemClass(object), object, own)) return own;
    return getObjectList(object, "getChildList", "_childList");
}

bool zuCollapseHierarchy::childContainer(const char* function, zuObject* parent, zuObject* child)
{
    // The library's own group edit is done without an item call; a refusal
    // goes on to the item for its message.
    zuMetaObject* itemClass = _itemInterface && parent
                                  ? _itemInterface->getRegisteredItemBase("zuChildEdit", parent->getType())
                                  : nullptr;
    // Any function name other than "addChild" is treated as a removal.
    if (zuEditGroupChildDirectly(itemClass, std::strcmp(function, "addChild") == 0, parent, child))
        return true;
    // The edit counts as done when the call hands back a parameter set.
    return callItem("zuChildEdit", parent, function, kNoInterface, "zuChildEdit", "_container",
                    [&](zuParameterSet* in) { in->setFieldValue("_child", child); }) != nullptr;
}

bool zuCollapseHierarchy::addChild(zuObject* parent, zuObject* child)
{
    return childContainer("addChild", parent, child);
}

bool zuCollapseHierarchy::removeChild(zuObject* parent, zuObject* child)
{
    return childContainer("removeChild", parent, child);
}

bool zuCollapseHierarchy::replaceChild(zuObject* parent, zuObject* oldChild, zuObject* newChild)
{
    // Replacement has no direct shortcut and goes through the item each time.
    return callItem("zuReplaceChild", parent, "replaceChild", kNoInterface, "zuReplaceChild", "_container",
                    [&](zuParameterSet* in) {
                        in->setFieldValue("_newChild", newChild);
                        in->setFieldValue("_oldChild", oldChild);
                    }) != nullptr;
}

bool zuCollapseHierarchy::getProperty(zuObject* object, const char* first, const char* second)
{
    // The library's own property items answer without an item call.
    zuMetaObject* itemClass =
        _itemInterface && object
            ? _itemInterface->getRegisteredItemBase("zuObjectProperty", object->getType())
            : nullptr;
    bool a = false, b = false;
    // The shortcut counts only if it can read every property asked for; otherwise all of them are
    // read again from the item. With two names both must be true, so a parent that can add but not
    // remove gives false.
    if (zuReadOwnObjectProperty(itemClass, object, first, a) &&
        (!second || zuReadOwnObjectProperty(itemClass, object, second, b)))
        return a && (!second || b);
    zuSmartPointer<zuParameterSet> output = callItem("zuObjectProperty", object, "getProperty", kNoInterface,
                                                     "zuObjectProperty", "_object", [](zuParameterSet*) {});
    // A property that is missing from the output counts as false.
    if (!output || output->getFieldValue(first, a) != kSuccess || !a) return false;
    return !second || (output->getFieldValue(second, b) == kSuccess && b);
}

bool zuCollapseHierarchy::canReplaceChild(zuObject* object)
{
    return getProperty(object, "_canReplaceChild", nullptr);
}

bool zuCollapseHierarchy::canEditChildList(zuObject* object)
{
    return getProperty(object, "_canAddChild", "_canRemoveChild");
}

bool zuCollapseHierarchy::canEditHierarchy(zuObject* object)
{
    // A root has an empty parent list and passes; only an object whose parents cannot be listed
    // fails.
    zuSmartPointer<zuObjectList> parents = getParentList(object);
    if (!parents) return false;
    // The children must be listable; the library's own traversals always
    // list them (no list is made for the question).
    if (zuCountOwnTraversalChildren(traversalItemClass(object), object) < 0 && !getChildList(object))
        return false;
    // The decision is not known yet, so each parent must support both replacing and adding or
    // removing. One parent that does not rules the object out.
    for (int i = 0; i < parents->getCount(); ++i) {
        zuObject* parent = parents->get(i);
        if (!canReplaceChild(parent) || !canEditChildList(parent)) return false;
    }
    return true;
}

// ---- the walk ----------------------------------------------------------------------------------

int zuCollapseHierarchy::decide(zuObject* object, zuSmartPointer<zuObject>& replacement)
{
    zuSmartPointer<zuParameterSet> output = callItem("zuCollapseNode", object, "collapse", kNoTraversal,
                                                     _traversalName.c_str(), "_node", [](zuParameterSet*) {});
    // An item that gives no usable answer leaves the node as it is. Both fields must be readable,
    // even for decisions that need no replacement.
    int decision = NO_CHANGE;
    zuObject* replaceNode = nullptr;
    if (!output || output->getFieldValue("_collapse", decision) != kSuccess ||
        output->getFieldValue("_replaceNode", replaceNode) != kSuccess)
        return NO_CHANGE;
    // Takes a reference while `output` still exists, since the field value is only a bare pointer.
    replacement = replaceNode;
    return decision;
}

// True means that the graph was changed and the iterator already stands where the walk continues;
// false means that the caller has to advance it.
bool zuCollapseHierarchy::collapseHierarchy(zuIterateObject* iterator)
{
    zuSmartPointer<zuObject> object(iterator ? iterator->getCurrent() : nullptr);
    // The class must match exactly, so nodes of derived classes are left alone.
    if (!object || object->getType() != _nodeType) return false;
    if (_lockInterface && _lockInterface->isLocked(object)) return false;
    if (!canEditHierarchy(object)) return false;

    zuSmartPointer<zuObject> replacement;
    const int decision = decide(object, replacement);
    if (decision != REPLACE_TREE && decision != COLLAPSE_TREE && decision != PRUNE_TREE) return false;
    // A replacement that is missing or the object itself changes nothing.
    if (decision == REPLACE_TREE && (!replacement || replacement == object)) {
        if (!replacement)
            printf("The interface zuCollapseNode should have provided a replace node for %s\n",
                   object->getType()->getName());
        return false;
    }
    zuSmartPointer<zuObjectList> parents = getParentList(object);
    // Without a parent there is nobody to take the children or let go of the object, so a root can
    // only be replaced. In that case the loop below does not run, and replaceCurrent alone makes
    // the change.
    if (!parents || (parents->getCount() == 0 && decision != REPLACE_TREE)) return false;
    // The children are listed before any edit, as they are needed again after the parents have
    // been changed.
    zuSmartPointer<zuObjectList> children = getChildList(object);
    if (!children) return false;

    // Every parent lets go of the object, or the children stay with it.
    bool released = true;
    // Counts the parents that let go, which separates a partial edit from none at all.
    int edited = 0;
    for (int i = 0; i < parents->getCount(); ++i) {
        zuSmartPointer<zuObject> parent(parents->get(i));
        bool letGo = false;
        if (decision == REPLACE_TREE) {
            // Asked again for each parent, even though canEditHierarchy did so, since the item
            // that decided ran in between.
            if (!canReplaceChild(parent))
                printf("The object %s does not support the zuReplaceChild interface\n",
                       parent->getType()->getName());
            else
                letGo = replaceChild(parent, object, replacement);
        } else if (decision == COLLAPSE_TREE) {
            // A single child takes the object's place directly, and the walk then goes on at that
            // child. With no child or several, the parent's list is edited instead.
            if (children->getCount() == 1 && canReplaceChild(parent)) {
                replacement = children->get(0);
                letGo = replaceChild(parent, object, replacement);
            } else if (canEditChildList(parent)) {
                // The object stays in a parent that refused one of its children.
                bool added = true;
                // addChild stands before `&& added` so that each child is still offered after one
                // was refused: with three children and the second refused, the third is added but
                // `added` ends false. With no children it stays true and the object is simply
                // removed.
                for (int c = 0; c < children->getCount(); ++c)
                    added = addChild(parent, children->get(c)) && added;
                letGo = added && removeChild(parent, object);
            }
        } else {
            // Pruning hands nothing to the parent, so the whole branch leaves it.
            letGo = canEditChildList(parent) && removeChild(parent, object);
        }
        // With two parents of which one refuses, `released` is false and `edited` is 1: the object
        // keeps its children for the parent that still holds it, and the call still reports a
        // change.
        released = released && letGo;
        edited += letGo ? 1 : 0;
    }
    // No parent could be edited: the walk goes on as after NO_CHANGE.
    if (parents->getCount() > 0 && edited == 0) return false;
    // The object may outlive this call through other references, so its links to the children are
    // cut once no parent holds it.
    if (released)
        for (int c = 0; c < children->getCount(); ++c) removeChild(object, children->get(c));

    // The walk goes on at the replacement, or back at the parent.
    if (replacement) {
        // The replacement becomes the current node and is examined next, so it can be collapsed in
        // its turn.
        iterator->replaceCurrent(replacement);
    } else {
        // Without children handed to the parents, the object only left them.
        if (decision == COLLAPSE_TREE && children->getCount() > 0)
            iterator->leaveCurrentMovingChildren(children);
        else
            iterator->leaveCurrent(false);
    }
    return true;
}

bool zuCollapseHierarchy::apply(zuSmartPointer<zuNode>& root)
{
    // Without a node class nothing could match, so this is reported as failure.
    if (!_nodeType) return false;
    zuSmartPointer<zuIterateObject> iterator = zuAdopt(zuIterateObject::_instantiate());
    if (_itemInterface) iterator->setItemInterface(_itemInterface);
    iterator->setTraversalName(_traversalName.c_str());
    iterator->begin(root);
    while (iterator->isNotLast() && iterator->getCurrent()) {
        // Stopping gives false, but the collapses made so far remain in the graph and in `root`.
        if (isStopped()) return false;
        if (collapseHierarchy(iterator)) {
            // The first node itself may have been replaced, so the caller's root is refreshed
            // after each change. The loop then skips getNext, which would pass over the node now
            // current.
            root = zuNode::dynamicCast(iterator->getFirst());
            continue;
        }
        iterator->getNext();
    }
    return true;
}

// The node class has no default here, whereas the traversal falls back to "zuNodeTraversal".
ZU_CLASS(zuCollapseHierarchy, zuOptBase, ZU_CONCRETE, ZU_FIELD(nodeType).setting2(),
         ZU_FIELD(traversalName).setDefault("zuNodeTraversal"))

} // namespace Qel::Opt
