// Attribute edit items: "zuAttrEdit" adds an attribute to a container
// ("addAttr", appended also when already held) or removes one ("removeAttr",
// the first entry that is that object). Input fields `_container` and
// `_attr`; the output holds "succeed".
//
// One concrete item per container class, each serving exactly its class
// (not the classes derived from it):
//   zuAttrEditForAttrSet        zuAttrSet        any attribute
//   zuAttrEditForLightSet       zuLightSet       zuLightAttr
//   zuAttrEditForLightStateSet  zuLightStateSet  zuLightStateAttr
// An add the container refuses answers "succeed" 0 with
// "The Attribute %s was refused by the attribute set %s (%s)\n"; removing an
// attribute the container does not hold changes nothing and succeeds. A
// container or an attribute of another class answers "succeed" 0 with
// "The object %s (%s) is not a %s\n".
#pragma once

#include <zuopt/zuTraversalItems.h>

namespace Qel::Opt {

class zuAttrEdit : public zuAttrContainer {
    ZU_DECLARE_CLASS(zuAttrEdit)
public:
    // An empty list.
    zuSmartPointer<zuParameterSetConstraintList> getConstraints() override;
    zuMetaObject* getInterfacedType() override;
    zuStringRef getInterfaceName() override;
    // "addAttr" and "removeAttr".
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;

    // ---- virtual operations after zuItemBase's, in slot order ----
    // Posts nothing.
    virtual void createMessage();
    virtual zuSmartPointer<zuParameterSet> removeAttr(zuParameterSet* input) = 0;
    virtual zuSmartPointer<zuParameterSet> addAttr(zuParameterSet* input) = 0;

    // Null when the field holds an object of another class.
    Qel::Sg::zuNode* getContainer() const { return Qel::Sg::zuNode::dynamicCast(_container.get()); }
    void setContainer(Qel::Sg::zuNode* n) { _container = n; }
    Qel::Attrs::zuAttr* getAttr() const { return Qel::Attrs::zuAttr::dynamicCast(_attr.get()); }
    void setAttr(Qel::Attrs::zuAttr* a) { _attr = a; }

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, attr);

protected:
    // Held as objects: an input set may name an object of any class here,
    // which each function checks before use.
    zuSmartPointer<zuObject> _container; // refers to a zuNode
    zuSmartPointer<zuObject> _attr;      // refers to a zuAttr
};

// The common base of the per-container items: each serves exactly its
// container class.
class zuAttrEditForNode : public zuAttrEdit {
    ZU_DECLARE_CLASS(zuAttrEditForNode)
public:
    bool getRecursiveInterface() override { return false; }

    ZU_FIELD_HANDLE(ObjectRef, container);

protected:
    // The one body of the six functions: checks the container against
    // `containerClass` and the attribute against `attrClass`, then runs
    // `edit` (add: a negative answer is a refusal; remove: never fails).
    template <class Edit>
    zuSmartPointer<zuParameterSet> editAttr(zuMetaObject* containerClass, zuMetaObject* attrClass,
                                            bool adding, Edit edit);
};

class zuAttrEditForAttrSet : public zuAttrEditForNode {
    ZU_DECLARE_CLASS(zuAttrEditForAttrSet)
public:
    zuMetaObject* getInterfacedType() override;
    zuSmartPointer<zuParameterSet> removeAttr(zuParameterSet* input) override;
    zuSmartPointer<zuParameterSet> addAttr(zuParameterSet* input) override;

    ZU_FIELD_HANDLE(ObjectRef, container);
};

class zuAttrEditForLightSet : public zuAttrEditForNode {
    ZU_DECLARE_CLASS(zuAttrEditForLightSet)
public:
    zuMetaObject* getInterfacedType() override;
    zuSmartPointer<zuParameterSet> removeAttr(zuParameterSet* input) override;
    zuSmartPointer<zuParameterSet> addAttr(zuParameterSet* input) override;

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, attr);
};

class zuAttrEditForLightStateSet : public zuAttrEditForNode {
    ZU_DECLARE_CLASS(zuAttrEditForLightStateSet)
public:
    zuMetaObject* getInterfacedType() override;
    zuSmartPointer<zuParameterSet> removeAttr(zuParameterSet* input) override;
    zuSmartPointer<zuParameterSet> addAttr(zuParameterSet* input) override;

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, attr);
};

} // namespace Qel::Opt
