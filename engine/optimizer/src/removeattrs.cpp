/*
 * Removes the attributes of one configured type from the objects reached by a traversal. It knows
 * nothing of the concrete object classes: for each object it asks one item whether attributes may
 * be removed, a second for the attribute list and a third to do the removal, passing arguments and
 * results in parameter sets. configure rejects a missing type and a type that is held outside
 * attribute sets.
 */
#include "objectitemcall.h"

#include <zuopt/zuIterateObject.h>
#include <zuopt/zuLocks.h>
#include <zuopt/zuOptInterface.h>
#include <zuopt/zuRemoveAttrs.h>
#include <zuopt/zuShareAttrs.h>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Attrs::zuAttr;
using Qel::Attrs::zuAttrList;

namespace {
const char* const kPropertyItem = "zuObjectProperty";
const char* const kAttrTraversalItem = "zuAttrTraversal";
const char* const kAttrEditItem = "zuAttrEdit";
} // namespace

bool zuRemoveAttrs::configure(int)
{
    if (!_attributeType) {
        printf("ERROR: There is no registered attribute type\n");
        return false;
    }
    if (isHeldOutsideAttrSets(_attributeType)) {
        printf("ERROR: The attribute %s can't be removed since it is not defined in zuAttrSet\n",
               _attributeType->getName());
        return false;
    }
    return true;
}

// Returns false without a root or type, or when the run is stopped. After a stop, the attributes
// removed so far stay removed.
bool zuRemoveAttrs::apply(zuSmartPointer<zuNode>& root)
{
    if (!root || !_attributeType) return false;
    zuSmartPointer<zuIterateObject> it = zuAdopt(zuIterateObject::_instantiateFromPool(getMemoryPool()));
    if (_itemInterface) it->setItemInterface(_itemInterface);
    it->setTraversalName(_traversalName.c_str());
    // An object that can be reached by several paths is handled once.
    it->setVisitOnce(true);
    for (zuObject* next = it->begin(root.get()); next;) {
        if (isStopped()) return false;
        zuSmartPointer<zuObject> current(next);
        // The walk moves on first, so edits on the current object cannot disturb it.
        next = it->getNext();
        if (_lockInterface && _lockInterface->isLocked(current)) continue;
        if (!canEditAttrList(current)) continue;
        zuSmartPointer<zuAttrList> attrs = getAttrList(current);
        if (!attrs) continue;
        // A copy: the object's own list shrinks as attributes go.
        std::vector<zuSmartPointer<zuAttr>> snapshot;
        // The smart pointers also keep each attribute alive while it is taken out of the object.
        for (int i = 0; i < attrs->getCount(); ++i) snapshot.emplace_back(attrs->get(i));
        for (zuAttr* a : snapshot)
            if (a && a->isOfType(_attributeType)) removeAttr(current, a);
    }
    return true;
}

// The answer stays false when the item gives no output or does not set the field, so an object of
// an unknown kind is left alone.
bool zuRemoveAttrs::canEditAttrList(zuObject* object)
{
    zuSmartPointer<zuParameterSet> input = zuAdopt(zuParameterSet::_instantiate());
    zuSmartPointer<zuParameterSet> output = callObjectItem(
        this, kPropertyItem, kMissingItemInterface, kPropertyItem, "getProperty", object, "_object", input);
    bool canRemove = false;
    if (output) output->getFieldValue("_canRemoveAttr", canRemove);
    return canRemove;
}

// Null when there is no output or the returned object is not an attribute list; apply then skips
// the object.
zuSmartPointer<zuAttrList> zuRemoveAttrs::getAttrList(zuObject* object)
{
    zuSmartPointer<zuParameterSet> input = zuAdopt(zuParameterSet::_instantiate());
    zuSmartPointer<zuParameterSet> output =
        callObjectItem(this, kAttrTraversalItem, kMissingItemInterface, kAttrTraversalItem, "getChildList",
                       object, "_container", input);
    zuObject* list = nullptr;
    if (output) output->getFieldValue("_childList", list);
    return zuAttrList::dynamicCast(list);
}

void zuRemoveAttrs::removeAttr(zuObject* object, zuAttr* attr)
{
    zuSmartPointer<zuParameterSet> input = zuAdopt(zuParameterSet::_instantiate());
    input->setFieldValue("_attr", static_cast<zuObject*>(attr));
    callObjectItem(this, kAttrEditItem, kMissingItemInterface, kAttrEditItem, "removeAttr", object,
                   "_container", input);
}

ZU_CLASS(zuRemoveAttrs, zuOptBase, ZU_CONCRETE, ZU_FIELD(attributeType).setting2(),
         ZU_FIELD(traversalName).setDefault("zuNodeTraversal"))

} // namespace Qel::Opt
