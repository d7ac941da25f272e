// Traversal items: the neighbours of an object, so that iterators and passes
// walk graphs of any kind by naming a traversal.
//   "zuNodeTraversal"   "getChildList", "getParentList": a node's children
//                       (when it is a group) and parents.
//   "zuObjectTraversal" "getChildList": every object the container's fields
//                       refer to, in field order (never the container).
//   "zuAttrTraversal"   "getChildList": the attributes of an attribute set,
//                       the lights of a light set, the light states of a
//                       light-state set.
// Each answers in "_childList" / "_parentList" with the item's own list (a
// caller may edit it; the graph is not touched). Input: "_container".
#pragma once

#include <zuopt/zuItemBase.h>

#include <zucore/zuAttrBase.h>
#include <zusg/zuNode.h>

#include <vector>

namespace Qel::Opt {

// Abstract bases of the items that handle attribute and child containers.
class zuAttrContainer : public zuItemBase {
    ZU_DECLARE_CLASS(zuAttrContainer)
};

class zuChildContainer : public zuItemBase {
    ZU_DECLARE_CLASS(zuChildContainer)
};

class zuNodeTraversal : public zuChildContainer {
    ZU_DECLARE_CLASS(zuNodeTraversal)
public:
    void userSetupOutput(zuParameterSet* output) override;
    zuMetaObject* getInterfacedType() override;
    zuStringRef getInterfaceName() override;
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;
    // The children of a group (none for another node); "succeed" 1.
    virtual zuSmartPointer<zuParameterSet> getChildList(zuParameterSet* input);
    // The parents of a node in parent order; "succeed" 0 for a non-node.
    virtual zuSmartPointer<zuParameterSet> getParentList(zuParameterSet* input);

    zuObject* getContainer() const { return _container; }
    void setContainer(Qel::Sg::zuNode* n) { _container = n; }
    void setChildList(Qel::Sg::zuNodeList* l) { _childList = l; }
    void setParentList(Qel::Sg::zuNodeList* l) { _parentList = l; }

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, childList);
    ZU_FIELD_HANDLE(ObjectRef, parentList);

protected:
    zuSmartPointer<Qel::Sg::zuNode> _container;
    zuSmartPointer<Qel::Sg::zuNodeList> _childList;  // created
    zuSmartPointer<Qel::Sg::zuNodeList> _parentList; // created
};

class zuObjectTraversal : public zuItemBase {
    ZU_DECLARE_CLASS(zuObjectTraversal)
public:
    zuMetaObject* getInterfacedType() override;
    zuStringRef getInterfaceName() override;
    // Publishes "getChildList" only.
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;
    // Not published: answers the item's parent list as it stands.
    virtual zuSmartPointer<zuParameterSet> getParentList(zuParameterSet* input);
    virtual zuSmartPointer<zuParameterSet> getChildList(zuParameterSet* input);

    zuObject* getContainer() const { return _container; }
    void setContainer(zuObject* o) { _container = o; }
    void setChildList(Qel::Core::zuObjectList* l) { _childList = l; }
    void setParentList(Qel::Core::zuObjectList* l) { _parentList = l; }

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, childList);
    ZU_FIELD_HANDLE(ObjectRef, parentList);

protected:
    zuSmartPointer<zuObject> _container;
    zuSmartPointer<Qel::Core::zuObjectList> _childList;  // created
    zuSmartPointer<Qel::Core::zuObjectList> _parentList; // created
};

class zuAttrTraversal : public zuAttrContainer {
    ZU_DECLARE_CLASS(zuAttrTraversal)
public:
    void userSetupOutput(zuParameterSet* output) override;
    zuMetaObject* getInterfacedType() override;
    zuStringRef getInterfaceName() override;
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;
    virtual zuSmartPointer<zuParameterSet> getChildList(zuParameterSet* input);

    zuObject* getContainer() const { return _container; }
    void setContainer(zuObject* o) { _container = o; }
    void setChildList(Qel::Attrs::zuAttrList* l) { _childList = l; }

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, childList);

protected:
    zuSmartPointer<zuObject> _container;
    zuSmartPointer<Qel::Attrs::zuAttrList> _childList; // created
};

// What "getChildList" of `itemClass` answers for `container`, without an
// item call: true when `itemClass` is exactly one of the three traversal
// items above, with `children` a fresh list of the item's own list class
// (with `noneAsNull`, null when there are no children: nothing is made);
// false for any other class, whose item is then asked.
bool zuListOwnTraversalChildren(const zuMetaObject* itemClass, zuObject* container,
                                zuSmartPointer<Qel::Core::zuObjectList>& children, bool noneAsNull = false);
// Whether `itemClass` is exactly one of the three traversal items above.
bool zuIsOwnTraversalItem(const zuMetaObject* itemClass);
// The same children appended to `children` (nothing made but their room);
// false, with nothing appended, for any other class.
bool zuAppendOwnTraversalChildren(const zuMetaObject* itemClass, zuObject* container,
                                  std::vector<zuSmartPointer<zuObject>>& children);
// The number of children "getChildList" of `itemClass` lists for
// `container` when `itemClass` is exactly `zuNodeTraversal` or
// `zuAttrTraversal`; -1 otherwise.
int zuCountOwnTraversalChildren(const zuMetaObject* itemClass, zuObject* container);
// Whether the attribute traversal lists entries for objects of `type` (an
// attribute set, light set or light-state set, or a class derived from one).
bool zuAttrTraversalListsEntriesOf(const zuMetaObject* type);
// The child `index` of that list (null out of range or for another class).
zuObject* zuGetOwnTraversalChild(const zuMetaObject* itemClass, zuObject* container, int index);
// The same for "getParentList": a node's parents when `itemClass` is
// exactly `zuNodeTraversal`, an empty list for `zuObjectTraversal`; null
// otherwise (also for a container that is not a node, whose item refuses).
zuSmartPointer<Qel::Core::zuObjectList> zuListOwnTraversalParents(const zuMetaObject* itemClass,
                                                                  zuObject* container);

} // namespace Qel::Opt
