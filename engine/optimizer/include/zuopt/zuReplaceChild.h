// Replace-child items: "zuReplaceChild" "replaceChild" puts `_newChild` in
// the place of the first occurrence of `_oldChild` among the children of
// `_container`, at the same index, and posts a zuReplacedChildEvent. The
// output holds "succeed" and, on failure, "errorMessage":
//   "The child %s was not a child of the group %s\n"  (old child absent)
//   "The node %s does not accept the group %s as a parent\n"  (the new child
//       is refused: the old child stays in its place)
//   "The object %s (%s) is not a %s\n"  (a container that is not a group,
//       a child that is not a node)
// A failure leaves the group as it was.
#pragma once

#include <zuopt/zuTraversalItems.h>

namespace Qel::Opt {

class zuReplaceChild : public zuChildContainer {
    ZU_DECLARE_CLASS(zuReplaceChild)
public:
    // An empty list.
    zuSmartPointer<zuParameterSetConstraintList> getConstraints() override;
    zuMetaObject* getInterfacedType() override;
    zuStringRef getInterfaceName() override;
    // "replaceChild".
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;

    // ---- virtual operations after zuItemBase's, in slot order ----
    // Posts a zuReplacedChildEvent (container, old and new child) to the
    // message interface.
    virtual void createMessage();
    virtual zuSmartPointer<zuParameterSet> replaceChild(zuParameterSet* input) = 0;

    zuObject* getContainer() const { return _container; }
    void setContainer(zuObject* o) { _container = o; }
    zuObject* getNewChild() const { return _newChild; }
    void setNewChild(zuObject* o) { _newChild = o; }
    zuObject* getOldChild() const { return _oldChild; }
    void setOldChild(zuObject* o) { _oldChild = o; }

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, newChild);
    ZU_FIELD_HANDLE(ObjectRef, oldChild);

protected:
    zuSmartPointer<zuObject> _container;
    zuSmartPointer<zuObject> _newChild;
    zuSmartPointer<zuObject> _oldChild;
};

// Serves `zuNode` and every class derived from it; `_container` narrowed to
// `zuGroup`, the children to `zuNode`.
class zuReplaceChildForNode : public zuReplaceChild {
    ZU_DECLARE_CLASS(zuReplaceChildForNode)
public:
    zuSmartPointer<zuParameterSetConstraintList> getConstraints() override;
    zuMetaObject* getInterfacedType() override;
    zuSmartPointer<zuParameterSet> replaceChild(zuParameterSet* input) override;

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, newChild);
    ZU_FIELD_HANDLE(ObjectRef, oldChild);
};

} // namespace Qel::Opt
