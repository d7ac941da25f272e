/*
 * Replaces an object in a graph by another: each parent gets the new object where it held the old
 * one, and the old object's children move to the new one. It never edits the graph itself but
 * creates items by name through the item interface, one kind to read the parent and child lists
 * and others to edit them. All requirements are checked before the first edit, then parents are
 * treated, then children. The answer and its error text gather in the shared _returned set, which
 * replaceObject has to create before the helpers run.
 */
#include <zuopt/zuItemInterface.h>
#include <zuopt/zuMessages.h>
#include <zuopt/zuReplaceObject.h>

#include "containeritems.h"

#include <vector>

namespace Qel::Opt {

using namespace Qel::Core;

zuMetaObject* zuReplaceObject::getInterfacedType() { return zuObject::getClassMetaSafe(); }
zuStringRef zuReplaceObject::getInterfaceName() { return zuReplaceObject::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuReplaceObject::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"replaceObject", &zuReplaceObject::replaceObject}};
    return getFunctionsFromArray(functions, 1);
}

zuSmartPointer<zuParameterSetConstraintList> zuReplaceObject::getConstraints()
{
    return zuAdopt(zuParameterSetConstraintList::_instantiate());
}

void zuReplaceObject::createMessage()
{
    // Without a message interface the replacement goes through unannounced.
    if (!_messageInterface) return;
    zuSmartPointer<zuReplacedObjectEvent> event = zuAdopt(zuReplacedObjectEvent::_instantiate());
    event->setOldObject(_oldObject);
    event->setNewObject(_newObject);
    _messageInterface->addMessage(event);
}

void zuReplaceObject::setErrorMessage(zuStringRef message)
{
    zuParameterSetWrapper::setErrorMessage(_returned, message);
}

namespace {
// A new input set holding the fields as object references, in order.
zuSmartPointer<zuParameterSet> inputOf(std::initializer_list<std::pair<const char*, zuObject*>> fields)
{
    zuSmartPointer<zuParameterSet> in = zuAdopt(zuParameterSet::_instantiate());
    for (const auto& [name, value] : fields) in->setFieldValue(name, value);
    return in;
}

bool succeeded(zuParameterSet* out)
{
    // Starting from 0 makes an answer without a readable succeed field count as a failure.
    int succeed = 0;
    return out && out->getFieldValue(zuParameterSet::succeed, succeed) == kSuccess && succeed != 0;
}

const char* className(const zuObject* object) { return containerItemClassName(object); }
} // namespace

// Asks the traversal item made for the object's type to run the named function, then reads the
// list from the named field of its answer. Null means failure; an answer whose field holds no
// object list also gives null, but sets no message here, so callers report the missing list
// themselves.
zuSmartPointer<zuObjectList> zuReplaceObject::getObjectList(zuObject* object, zuStringRef function,
                                                            zuStringRef fieldName)
{
    // A null object or a missing item interface ends up as no item, so both are reported as a
    // traversal that does not exist.
    zuSmartPointer<zuItemBase> item = object && _itemInterface
                                          ? _itemInterface->createItemBase(_traversalName, object->getType())
                                          : nullptr;
    if (!item) {
        setErrorMessage(zuSprintf("the traversal %s does not exist for this object (%s)\n",
                                  _traversalName.c_str(), className(object)));
        return {};
    }
    zuSmartPointer<zuParameterSet> out = item->apply(function, inputOf({{"_container", object}}));
    if (!succeeded(out)) {
        setErrorMessage(zuParameterSetWrapper::getErrorMessage(out));
        return {};
    }
    zuObject* list = nullptr;
    out->getFieldValue(fieldName.c_str(), list);
    // The returned pointer is made before the answer set that delivered the list is released.
    return zuObjectList::dynamicCast(list);
}

zuSmartPointer<zuObjectList> zuReplaceObject::getParentList(zuObject* object)
{
    return getObjectList(object, "getParentList", "_parentList");
}

zuSmartPointer<zuObjectList> zuReplaceObject::getChildList(zuObject* object)
{
    return getObjectList(object, "getChildList", "_childList");
}

// Creates the named item for the target's type, runs one function on it with the given fields, and
// reduces its answer to a result code. On failure the item's own error text is carried over into
// _returned.
zuResult zuReplaceObject::callItem(const char* itemName, zuObject* target, const char* function,
                                   std::initializer_list<std::pair<const char*, zuObject*>> fields)
{
    zuSmartPointer<zuItemBase> item =
        target && _itemInterface ? _itemInterface->createItemBase(zuStringRef(itemName), target->getType())
                                 : nullptr;
    if (!item) {
        setErrorMessage(
            zuSprintf("the interface %s does not exist for this object (%s)\n", itemName, className(target)));
        return kFailure;
    }
    zuSmartPointer<zuParameterSet> out = item->apply(function, inputOf(fields));
    if (succeeded(out)) return kSuccess;
    setErrorMessage(zuParameterSetWrapper::getErrorMessage(out));
    return kFailure;
}

zuResult zuReplaceObject::replaceChildHelper(zuObject* container, zuObject* oldChild, zuObject* newChild)
{
    return callItem("zuReplaceChild", container, "replaceChild",
                    {{"_container", container}, {"_oldChild", oldChild}, {"_newChild", newChild}});
}

zuResult zuReplaceObject::removeChildHelper(zuObject* container, zuObject* child)
{
    return callItem("zuChildEdit", container, "removeChild", {{"_container", container}, {"_child", child}});
}

zuResult zuReplaceObject::addChildHelper(zuObject* container, zuObject* child)
{
    return callItem("zuChildEdit", container, "addChild", {{"_container", container}, {"_child", child}});
}

// Looks for known obstacles while the graph is still unchanged, so that a failure here needs no
// undoing. It uses _itemInterface without a test, so the caller must have made sure that there is
// one.
zuResult zuReplaceObject::checkReplacement(zuObjectList* parents, zuObjectList* children)
{
    auto hasItem = [&](const char* itemName, zuObject* object) {
        // This only asks whether an item is registered for the type; none is created.
        if (_itemInterface->getRegisteredItemBase(zuStringRef(itemName), object->getType())) return true;
        setErrorMessage(
            zuSprintf("the interface %s does not exist for this object (%s)\n", itemName, className(object)));
        return false;
    };
    for (int i = parents->getCount() - 1; i >= 0; --i) {
        zuObject* parent = parents->get(i);
        if (!parent || !hasItem("zuReplaceChild", parent)) return kFailure;
        zuSmartPointer<zuObjectList> held = getChildList(parent);
        if (!held) {
            setErrorMessage(
                zuSprintf("There is no available child list for the object %s\n", className(parent)));
            return kFailure;
        }
        // The parents came from the old object's side, so the link is confirmed from the parent's
        // side too; a parent that does not list the old object could not exchange it.
        if (held->find(_oldObject) < 0) {
            setErrorMessage(zuSprintf("The child %s was not a child of the group %s\n",
                                      containerItemName(_oldObject), containerItemName(parent)));
            return kFailure;
        }
    }
    // An object without children needs no child editing, so a leaf can be replaced even where
    // zuChildEdit is not registered.
    if (children->getCount() > 0 &&
        (!hasItem("zuChildEdit", _oldObject) || !hasItem("zuChildEdit", _newObject)))
        return kFailure;
    return kSuccess;
}

zuSmartPointer<zuParameterSet> zuReplaceObject::replaceObject(zuParameterSet*)
{
    if (!_returned) _returned = zuAdopt(zuParameterSet::_instantiate());
    // Clearing the flag first makes every early return below a failure, even when the set still
    // holds a success from an earlier call.
    _returned->setFieldValue(zuParameterSet::succeed, 0);
    // Replacing an object by itself edits nothing, yet still posts the event and succeeds.
    if (_newObject != _oldObject) {
        zuSmartPointer<zuObjectList> parents = getParentList(_oldObject);
        if (!parents) {
            setErrorMessage(
                zuSprintf("There is no available parent list for the object %s\n", className(_oldObject)));
            return _returned;
        }
        zuSmartPointer<zuObjectList> children = getChildList(_oldObject);
        if (!children) {
            setErrorMessage(
                zuSprintf("There is no available child list for the object %s\n", className(_oldObject)));
            return _returned;
        }
        if (!_itemInterface || checkReplacement(parents, children) != kSuccess) return _returned;

        // The parents, last to first; a refusal puts the treated ones back.
        std::vector<zuSmartPointer<zuObject>> treated;
        while (parents->getCount() > 0) {
            // The smart pointer takes hold of the parent before its entry leaves the list.
            zuSmartPointer<zuObject> parent(parents->get(parents->getCount() - 1));
            parents->remove(parents->getCount() - 1);
            if (replaceChildHelper(parent, _oldObject, _newObject) != kSuccess) {
                // The undoing calls can write their own errors into the same set, so the text of
                // the first refusal is saved and written back afterwards.
                zuStringRef message = zuParameterSetWrapper::getErrorMessage(_returned);
                // Undone in reverse: with parents P0, P1, P2 the order is P2, P1, P0, and if P0
                // refuses, P1 is restored first and then P2.
                for (auto t = treated.rbegin(); t != treated.rend(); ++t)
                    replaceChildHelper(*t, _newObject, _oldObject);
                setErrorMessage(message);
                return _returned;
            }
            treated.push_back(parent);
        }
        // The children, first to last, to the end of the new object's list;
        // one the new object refuses goes back under the old object.
        while (children->getCount() > 0) {
            // The child is held here because between the two calls below it belongs to neither
            // object.
            zuSmartPointer<zuObject> child(children->get(0));
            children->remove(0);
            if (removeChildHelper(_oldObject, child) != kSuccess) return _returned;
            if (addChildHelper(_newObject, child) != kSuccess) {
                zuStringRef message = zuParameterSetWrapper::getErrorMessage(_returned);
                addChildHelper(_oldObject, child);
                setErrorMessage(message);
                return _returned;
            }
        }
    }
    createMessage();
    // The only place that reports success, reached once all parents and children are done.
    _returned->setFieldValue(zuParameterSet::succeed, 1);
    return _returned;
}

// The traversal name selects the item that getObjectList creates, so another traversal can be used
// by setting this field.
ZU_CLASS(zuReplaceObject, zuItemBase, ZU_CONCRETE, ZU_FIELD(traversalName).setDefault("zuNodeTraversal"),
         ZU_FIELD(oldObject), ZU_FIELD(newObject), ZU_FIELD(returned).created().runTime())

} // namespace Qel::Opt
