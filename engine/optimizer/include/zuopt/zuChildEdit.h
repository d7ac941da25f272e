// Child edit items: "zuChildEdit" adds a child to a group ("addChild",
// `zuGroup::appendChild`) or removes one ("removeChild", the first
// occurrence). Input fields `_container` and `_child`; the output holds
// "succeed".
//
// A child that the group refuses (null, the group itself, or a node that
// does not accept the group as a parent) answers "succeed" 0 with
// "The node %s does not accept the group %s as a parent\n"; removing a child
// the group does not hold changes nothing and succeeds. A container that is
// not a group, or a child that is not a node, answers "succeed" 0 with
// "The object %s (%s) is not a %s\n".
#pragma once

#include <zuopt/zuTraversalItems.h>

namespace Qel::Opt {

class zuChildEdit : public zuChildContainer {
    ZU_DECLARE_CLASS(zuChildEdit)
public:
    // An empty list.
    zuSmartPointer<zuParameterSetConstraintList> getConstraints() override;
    zuMetaObject* getInterfacedType() override;
    zuStringRef getInterfaceName() override;
    // "addChild" and "removeChild".
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;

    // ---- virtual operations after zuItemBase's, in slot order ----
    // Posts nothing.
    virtual void createMessage();
    virtual zuSmartPointer<zuParameterSet> addChild(zuParameterSet* input) = 0;
    virtual zuSmartPointer<zuParameterSet> removeChild(zuParameterSet* input) = 0;

    zuObject* getContainer() const { return _container; }
    void setContainer(zuObject* o) { _container = o; }
    zuObject* getChild() const { return _child; }
    void setChild(zuObject* o) { _child = o; }

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, child);

protected:
    zuSmartPointer<zuObject> _container;
    zuSmartPointer<zuObject> _child;
};

// Serves `zuGroup` and every class derived from it; `_container` and
// `_child` narrowed to `zuNode`.
class zuChildEditForNode : public zuChildEdit {
    ZU_DECLARE_CLASS(zuChildEditForNode)
public:
    // "_container" must be a field referring to a zuGroup, "_child" one
    // referring to a zuNode (when the field names a class); then the base's.
    zuSmartPointer<zuParameterSetConstraintList> getConstraints() override;
    zuMetaObject* getInterfacedType() override;
    zuSmartPointer<zuParameterSet> addChild(zuParameterSet* input) override;
    zuSmartPointer<zuParameterSet> removeChild(zuParameterSet* input) override;

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, child);
};

// `addChild` (`add`) or `removeChild` of `zuChildEditForNode` done without
// an item call: true when `itemClass` is exactly that class, the container
// a group, the child a node and the group took the edit; false otherwise,
// with the graph untouched (the caller then asks the item, which answers
// with its message).
bool zuEditGroupChildDirectly(const zuMetaObject* itemClass, bool add, zuObject* container, zuObject* child);

} // namespace Qel::Opt
