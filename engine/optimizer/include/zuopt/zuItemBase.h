// Items: small objects that implement one named interface for one class of
// objects and publish their functions by name. A caller gets an item from
// the item interface (zuItemInterface.h), fills a parameter set, calls
// `apply(functionName, input)` and reads "succeed", "errorMessage" and the
// function's own outputs from the answer.
//
// A function is published as a declaration: its pooled name and a member
// operation of zuItemBase (always a virtual operation of the item, so the
// item's own class decides which body runs). Declaration lists are kept
// sorted by the identity of the pooled name; `apply` looks functions up in
// that order.
//
// The input step copies every persistent field that an item class declares
// from the input field of the same name (kind-copy rule); the default
// constraints built from those fields run before the item's own ones, and
// the existence constraints of all fields run before the non-null ones, so
// a missing field is reported by name.
#pragma once

#include <zuopt/zuCompoundList.h>
#include <zuopt/zuInterfaced.h>
#include <zuopt/zuParameterSetConstraint.h>

namespace Qel::Opt {

class zuItemBase;

// The member operation a declaration calls.
typedef zuSmartPointer<zuParameterSet> (zuItemBase::*zuItemFunction)(zuParameterSet* input);

// One published function: its name and the operation it calls. Two
// declarations are equal when their pooled names are one entry, and ordered
// by the entries' addresses (full width; no alphabetical meaning).
struct zuInterfaceDeclaration {
    zuInterfaceDeclaration() = default;
    template <class Item>
    zuInterfaceDeclaration(const char* name, zuSmartPointer<zuParameterSet> (Item::*fn)(zuParameterSet*))
        : _interfaceName(name), _itemInterface(static_cast<zuItemFunction>(fn))
    {}

    bool operator<(const zuInterfaceDeclaration& o) const { return key() < o.key(); }
    bool operator==(const zuInterfaceDeclaration& o) const { return key() == o.key(); }
    bool operator!=(const zuInterfaceDeclaration& o) const { return key() != o.key(); }

    zuStringRef _interfaceName;
    zuItemFunction _itemInterface = nullptr;

private:
    uintptr_t key() const { return reinterpret_cast<uintptr_t>(_interfaceName.handle()); }
};

// The record description of a declaration: the String `_interfaceName` and
// the operation `_itemInterface` as a plain block of its size. One generic
// instance serves the process.
class zuInterfaceDeclarationField : public Qel::Core::zuCompoundMetaField {
    ZU_DECLARE_CLASS(zuInterfaceDeclarationField)
public:
    size_t computeSize() const override { return sizeof(zuInterfaceDeclaration); }
    void userConstruct() override;

    // Registers the class and answers the generic instance (made once).
    static zuInterfaceDeclarationField* getMetaField();
    static void setMetaField(zuInterfaceDeclarationField* field);
    static zuInterfaceDeclarationField* getGenericMetaField();
    // Makes the generic instance, appends it to the core's list of meta
    // fields and validates it; answers its index in that list (once).
    static int zezRegisterMetaValidate();
};

class zuInterfaceDeclarationList : public zuTCompoundList<zuInterfaceDeclaration> {
    ZU_DECLARE_CLASS(zuInterfaceDeclarationList)
public:
    // The declaration named `name`, or null (binary search).
    const zuInterfaceDeclaration* findFunction(const zuStringRef& name) const;
};

class zuItemBase : public zuBase {
    ZU_DECLARE_CLASS(zuItemBase)
public:
    // ---- virtual operations after zuInterfaced's, in slot order ----
    virtual void userSetupInput(zuParameterSet* input);
    virtual void userSetupOutput(zuParameterSet* output);
    // The item's own constraints (null: none).
    virtual zuSmartPointer<zuParameterSetConstraintList> getConstraints();
    // Calls the function named `functionName`: unknown names answer
    // "succeed" 0 with "The function %s is not available for the interface
    // %s\n"; then the input step, the constraints (a failing one answers
    // "succeed" 0 with its message), the function and the output step.
    virtual zuSmartPointer<zuParameterSet> apply(zuStringRef functionName, zuParameterSet* input);
    // The class of objects the item serves.
    virtual zuMetaObject* getInterfacedType() = 0;
    // Serve the classes derived from the interfaced type too.
    virtual bool getRecursiveInterface();
    // Take part in the item interface's scan at all.
    virtual bool getRegisterInterface();
    virtual zuStringRef getInterfaceName() = 0;
    virtual zuSmartPointer<zuInterfaceDeclarationList> getFunctions() = 0;

    // The first failing default constraint, else the first failing own
    // constraint, else null (also for a null input).
    zuSmartPointer<zuParameterSetConstraint> checkConstraints(zuParameterSet* input);

    // Null `a` gives `b`, null `b` gives `a`, else `b`'s elements appended
    // to `a`.
    static zuSmartPointer<zuParameterSetConstraintList>
    concatenateConstraints(const zuSmartPointer<zuParameterSetConstraintList>& a,
                           const zuSmartPointer<zuParameterSetConstraintList>& b);
    // The same for declarations, except that `b`'s declarations are added
    // in order (sorted, a name already present is left out) so that `apply`
    // finds every function.
    static zuSmartPointer<zuInterfaceDeclarationList>
    concatenateDeclarations(const zuSmartPointer<zuInterfaceDeclarationList>& a,
                            const zuSmartPointer<zuInterfaceDeclarationList>& b);

protected:
    // A new sorted list of the array's declarations; of two with one name
    // the first is kept.
    static zuSmartPointer<zuInterfaceDeclarationList>
    getFunctionsFromArray(const zuInterfaceDeclaration* array, unsigned count);
    // Existence and non-null constraints of the item's persistent fields.
    zuSmartPointer<zuParameterSetConstraintList> getDefaultConstraints();
    // `getFunctions` and `getDefaultConstraints` of the item's class, made
    // once and kept (both depend on the class alone).
    zuInterfaceDeclarationList* getClassFunctions();
    zuParameterSetConstraintList* getClassDefaultConstraints();
    // Field sources resolved, the item's persistent fields copied from the
    // input, then userSetupInput.
    void preApply(zuParameterSet* input);
    void postApply(zuParameterSet* output);

    // The fields of this item's class declared by an item class, in field
    // order (the six interface references excluded).
    template <class Fn> void forEachItemField(Fn fn) const
    {
        zuMetaObject* type = getType();
        zuMetaObject* itemBase = zuItemBase::getClassMetaSafe();
        for (int i = 0; i < type->getMetaFieldCount(); ++i) {
            zuMetaField* f = type->getIndexedMetaField(i);
            if (f && isItemField(f, itemBase)) fn(f);
        }
    }
    // Copies the item's fields declared at or below `declaringClass` into
    // the output under the same names and kinds.
    void copyFieldsToOutput(zuParameterSet* output, zuMetaObject* declaringClass) const;

private:
    static bool isItemField(const zuMetaField* f, zuMetaObject* itemBase);
};

class zuItemBaseList : public Qel::Core::zuTObjectList<zuItemBase> {
    ZU_DECLARE_CLASS(zuItemBaseList)
};

class zuItemBaseListList : public Qel::Core::zuTObjectList<zuItemBaseList> {
    ZU_DECLARE_CLASS(zuItemBaseListList)
};

} // namespace Qel::Opt
