// Item data records (a class with its item classes and their names) and the
// compound list that holds them by value.
#pragma once

#include <zuopt/zuCompoundList.h>

#include <zucore/zuLists.h>
#include <zucore/zuNamedObject.h>

namespace Qel::Opt {

class zuItemDataBase {
public:
    zuItemDataBase() = default;
    zuItemDataBase(const zuItemDataBase& o) = default;
    zuItemDataBase& operator=(const zuItemDataBase& o) = default;
    ~zuItemDataBase() = default;
    explicit zuItemDataBase(Qel::Core::zuMetaObject* meta) : _interfacedMeta(meta) {}

    // Records compare by the address of their class (full width).
    bool operator<(const zuItemDataBase& o) const { return key() < o.key(); }
    bool operator>(const zuItemDataBase& o) const { return o.key() < key(); }
    bool operator==(const zuItemDataBase& o) const { return key() == o.key(); }
    bool operator!=(const zuItemDataBase& o) const { return key() != o.key(); }

    // The pooled name of the class (null without a class).
    Qel::Core::zuStringRef getInterfacedName() const;
    // Orders records by the pool entries of their class names; a record
    // without class counts as a null name. Answers -1, 0 or 1.
    static int compareByName(const zuItemDataBase* a, const zuItemDataBase* b);

    Qel::Core::zuSmartPointer<Qel::Core::zuMetaObject> _interfacedMeta;
    Qel::Core::zuSmartPointer<Qel::Core::zuMetaObjectList> _itemList;
    Qel::Core::zuSmartPointer<Qel::Core::zuStringRefList> _itemName;

private:
    uintptr_t key() const { return reinterpret_cast<uintptr_t>(_interfacedMeta.get()); }
};

// The record description of an item data record: the three object
// references `_interfacedMeta`, `_itemList` and `_itemName`. One generic
// instance serves the process.
class zuItemDataBaseField : public Qel::Core::zuCompoundMetaField {
    ZU_DECLARE_CLASS(zuItemDataBaseField)
public:
    size_t computeSize() const override { return sizeof(zuItemDataBase); }
    void userConstruct() override;

    // Registers the class and answers the generic instance (made once).
    static zuItemDataBaseField* getMetaField();
    static void setMetaField(zuItemDataBaseField* field);
    static zuItemDataBaseField* getGenericMetaField();
    // Makes the generic instance, appends it to the core's list of meta
    // fields and validates it; answers its index in that list (once).
    static int zezRegisterMetaValidate();
};

class zuItemDataBaseList : public zuTCompoundList<zuItemDataBase> {
    ZU_DECLARE_CLASS(zuItemDataBaseList)
};

} // namespace Qel::Opt
