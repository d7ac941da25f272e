// Object replacement: the "zuReplaceObject" item's "replaceObject" puts
// `_newObject` in the place of `_oldObject` throughout a graph: every parent
// holds the new object at the index where it held the old one (parents
// treated from the last to the first), and the old object's children move,
// in order, to the end of the new object's children. The item knows no
// node types: it lists parents and children through the traversal item
// named `_traversalName`, swaps the child in each parent through the parent
// class's "zuReplaceChild" item and moves the children through the
// "zuChildEdit" items of the old and the new object's classes.
//
// Everything the replacement needs is checked before the graph changes:
// both lists, every parent's replace-child item, every parent holding the
// old object, and the child-edit items when there are children to move. A
// parent that still refuses the new object puts the parents treated before
// it back as they were; a child that the new object refuses goes back under
// the old object. The output (`_returned`) holds "succeed" 1 after a
// complete replacement, else 0 with "errorMessage"; a success posts one
// zuReplacedObjectEvent.
#pragma once

#include <zuopt/zuItemBase.h>

namespace Qel::Opt {

class zuReplaceObject : public zuItemBase {
    ZU_DECLARE_CLASS(zuReplaceObject)
public:
    zuMetaObject* getInterfacedType() override;
    zuStringRef getInterfaceName() override;
    // "replaceObject".
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;
    // An empty list.
    zuSmartPointer<zuParameterSetConstraintList> getConstraints() override;

    // ---- virtual operations after zuItemBase's, in slot order ----
    // Posts a zuReplacedObjectEvent (old and new object).
    virtual void createMessage();
    virtual zuSmartPointer<zuParameterSet> replaceObject(zuParameterSet* input);

    // The traversal's list in the output field `fieldName` of `function`;
    // null (with a message in `_returned`) when the traversal is missing or
    // fails.
    zuSmartPointer<Qel::Core::zuObjectList> getObjectList(zuObject* object, zuStringRef function,
                                                          zuStringRef fieldName);
    zuSmartPointer<Qel::Core::zuObjectList> getParentList(zuObject* object);
    zuSmartPointer<Qel::Core::zuObjectList> getChildList(zuObject* object);
    Qel::Core::zuResult replaceChildHelper(zuObject* container, zuObject* oldChild, zuObject* newChild);
    Qel::Core::zuResult removeChildHelper(zuObject* container, zuObject* child);
    Qel::Core::zuResult addChildHelper(zuObject* container, zuObject* child);
    // The "errorMessage" of `_returned`.
    void setErrorMessage(zuStringRef message);

    const char* getTraversalName() const { return _traversalName.c_str(); }
    void setTraversalName(const char* name) { _traversalName = name ? zuStringRef(name) : zuStringRef(); }
    zuObject* getOldObject() const { return _oldObject; }
    void setOldObject(zuObject* o) { _oldObject = o; }
    zuObject* getNewObject() const { return _newObject; }
    void setNewObject(zuObject* o) { _newObject = o; }
    zuParameterSet* getReturned() const { return _returned; }
    void setReturned(zuParameterSet* s) { _returned = s; }

    ZU_FIELD_HANDLE(String, traversalName);
    ZU_FIELD_HANDLE(ObjectRef, oldObject);
    ZU_FIELD_HANDLE(ObjectRef, newObject);
    ZU_FIELD_HANDLE(ObjectRef, returned);

protected:
    zuStringRef _traversalName; // default "zuNodeTraversal"
    zuSmartPointer<zuObject> _oldObject;
    zuSmartPointer<zuObject> _newObject;
    zuSmartPointer<zuParameterSet> _returned; // created, not read from the input

private:
    // Calls `function` of the item `itemName` made for `target`'s class with
    // the fields given in order; kFailure (message in `_returned`) when the
    // item is missing or answers "succeed" 0.
    Qel::Core::zuResult callItem(const char* itemName, zuObject* target, const char* function,
                                 std::initializer_list<std::pair<const char*, zuObject*>> fields);
    // The checks made before anything changes; kFailure with the message set.
    Qel::Core::zuResult checkReplacement(Qel::Core::zuObjectList* parents, Qel::Core::zuObjectList* children);
};

} // namespace Qel::Opt
