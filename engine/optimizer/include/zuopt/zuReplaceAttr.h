// Replace-attribute items: "zuReplaceAttr" "replaceAttr" puts `_newAttr` in
// the place of the first entry of `_container`'s attribute list that is the
// object `_oldAttr` (identity, not likeness), at the same index. No event is
// posted. The output holds "succeed" and, on failure, "errorMessage":
//   "The Attribute %s was not found in the attribute set %s (%s)\n"
//   "The object %s (%s) is not a %s\n"  (a container that is not an
//       attribute set, an entry that is not an attribute)
// A failure leaves the set as it was.
#pragma once

#include <zuopt/zuTraversalItems.h>

namespace Qel::Opt {

class zuReplaceAttr : public zuAttrContainer {
    ZU_DECLARE_CLASS(zuReplaceAttr)
public:
    // An empty list.
    zuSmartPointer<zuParameterSetConstraintList> getConstraints() override;
    zuMetaObject* getInterfacedType() override;
    zuStringRef getInterfaceName() override;
    // "replaceAttr".
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;

    // ---- virtual operations after zuItemBase's, in slot order ----
    // Posts nothing.
    virtual void createMessage();
    virtual zuSmartPointer<zuParameterSet> replaceAttr(zuParameterSet* input) = 0;

    zuObject* getContainer() const { return _container; }
    void setContainer(zuObject* o) { _container = o; }
    // Null when the field holds an object of another class.
    Qel::Attrs::zuAttr* getNewAttr() const { return Qel::Attrs::zuAttr::dynamicCast(_newAttr.get()); }
    void setNewAttr(Qel::Attrs::zuAttr* a) { _newAttr = a; }
    Qel::Attrs::zuAttr* getOldAttr() const { return Qel::Attrs::zuAttr::dynamicCast(_oldAttr.get()); }
    void setOldAttr(Qel::Attrs::zuAttr* a) { _oldAttr = a; }

    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, newAttr);
    ZU_FIELD_HANDLE(ObjectRef, oldAttr);

protected:
    zuSmartPointer<zuObject> _container;
    // Held as objects: an input set may name an object of any class here,
    // which the function checks before use.
    zuSmartPointer<zuObject> _newAttr; // refers to a zuAttr
    zuSmartPointer<zuObject> _oldAttr; // refers to a zuAttr
};

// Serves `zuNode` and every class derived from it; `_container` narrowed to
// `zuAttrSet`.
class zuReplaceAttrForNode : public zuReplaceAttr {
    ZU_DECLARE_CLASS(zuReplaceAttrForNode)
public:
    zuSmartPointer<zuParameterSetConstraintList> getConstraints() override;
    zuMetaObject* getInterfacedType() override;
    zuSmartPointer<zuParameterSet> replaceAttr(zuParameterSet* input) override;

    ZU_FIELD_HANDLE(ObjectRef, container);
};

// "replaceAttr" of `zuReplaceAttrForNode` done without an item call: true
// when `itemClass` is exactly that class, `container` an attribute set and
// `oldAttr` one of its entries, now replaced by `newAttr`; false otherwise,
// with the set untouched (the caller then asks the item, which answers with
// its message).
bool zuReplaceAttrDirectly(const zuMetaObject* itemClass, zuObject* container, Qel::Attrs::zuAttr* oldAttr,
                           Qel::Attrs::zuAttr* newAttr);

} // namespace Qel::Opt
