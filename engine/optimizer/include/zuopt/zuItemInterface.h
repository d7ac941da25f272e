// The item interface: the registry that maps (object class, interface name)
// to the item class that implements that interface for objects of exactly
// that class, and makes items. It fills itself from the engine core's class
// tree: every class derived from zuItemBase that has an instance registers
// for its interfaced type (and, when recursive, for every class derived from
// it), so the items of a plug-in library registered later join at the next
// lookup. A lookup never walks up to base classes.
//
// Scan order: the item classes are visited by the depth of the class they
// serve, a general class before its descendants, and in registration order
// among equals; since a later registration of a pair replaces an earlier
// one, the most specific item serves a class that several recursive items
// reach (the multi-texture shader's own property item, not the shader's).
#pragma once

#include <zuopt/zuItemBase.h>
#include <zuopt/zuItemDataBase.h>

#include <zucore/zuNamedObject.h>

namespace Qel::Opt {

// Orders engine objects by address (full width): -1, 0 or 1.
int zuCompareByAddress(const zuObject* a, const zuObject* b);

class zuMetaObjectListList : public Qel::Core::zuTObjectList<Qel::Core::zuMetaObjectList> {
    ZU_DECLARE_CLASS(zuMetaObjectListList)
};

class zuStringRefListList : public Qel::Core::zuTObjectList<Qel::Core::zuStringRefList> {
    ZU_DECLARE_CLASS(zuStringRefListList)
};

class zuItemInterface : public zuInterface {
    ZU_DECLARE_CLASS(zuItemInterface)
public:
    // ---- virtual operations after zuInterfaced's, in slot order ----
    // A new item of the class registered for (`type`, the name of
    // `interfaceClass`), given this interface's references; null when none.
    virtual zuSmartPointer<zuItemBase> createItemBase(const zuMetaObject* interfaceClass, zuMetaObject* type);
    virtual zuSmartPointer<zuItemBase> createItemBase(zuStringRef interfaceName, zuMetaObject* type);
    // Registers `itemClass` for exactly `type`; a second registration of the
    // pair replaces the first.
    virtual void appendInterfaceForType(zuStringRef interfaceName, zuMetaObject* type,
                                        zuMetaObject* itemClass);
    // The same for `type` and every class derived from it.
    virtual void appendInterfaceForTypes(zuStringRef interfaceName, zuMetaObject* type,
                                         zuMetaObject* itemClass);

    // The item class registered for exactly (`type`, `interfaceName`) after
    // bringing the table up to date; null when none.
    zuMetaObject* getRegisteredItemBase(const zuStringRef& interfaceName, zuMetaObject* type);
    // Puts `itemClass` in place of an existing registration; nothing changes
    // for a pair that is not registered (no refresh).
    void setRegisteredItemBase(zuStringRef interfaceName, zuMetaObject* type, zuMetaObject* itemClass);

    // Its own item interface is itself.
    void userResetFields(bool fromCreation) override;
    void userDeallocateFields() override;

    Qel::Core::zuMetaObjectList* getMetaList() const { return _metaList; }
    zuMetaObjectListList* getItemList() const { return _itemList; }
    zuStringRefListList* getItemNameList() const { return _itemNameList; }
    unsigned getCurrentKnownItem() const { return _currentKnownItem; }

    ZU_FIELD_HANDLE(ObjectRef, itemDataBaseList);
    ZU_FIELD_HANDLE(ObjectRef, metaList);
    ZU_FIELD_HANDLE(ObjectRef, itemList);
    ZU_FIELD_HANDLE(ObjectRef, itemNameList);
    ZU_FIELD_HANDLE(UnsignedInt, currentKnownItem);
    ZU_FIELD_HANDLE(UnsignedInt, knownTypeCount);

protected:
    // Rescans the item classes when their number changed since the last scan.
    void updateItemList();

private:
    // Index of `type` in `_metaList`, or -1.
    int findType(const zuMetaObject* type) const;
    // Whether the tables still hold `type` at `typeAt` and `interfaceName`
    // at `nameAt` of its names.
    bool registeredAt(int typeAt, int nameAt, const zuMetaObject* type,
                      const zuStringRef& interfaceName) const;

    // Where recent lookups found their (class, name) pair in the tables;
    // each is checked against the tables before use.
    struct RecentLookups;
    RecentLookups* _recentLookups = nullptr; // run-time

    zuSmartPointer<zuItemDataBaseList> _itemDataBaseList;  // created, kept empty
    zuSmartPointer<Qel::Core::zuMetaObjectList> _metaList; // created, sorted by address
    zuSmartPointer<zuMetaObjectListList> _itemList;        // created, parallel to _metaList
    zuSmartPointer<zuStringRefListList> _itemNameList;     // created, parallel to _metaList
    uint32_t _currentKnownItem;
    // Classes registered with the core at the last count of the item
    // classes: while it stands, no item class can have been added.
    uint32_t _knownTypeCount;
};

class zuItemManager : public zuManager {
    ZU_DECLARE_CLASS(zuItemManager)
};

} // namespace Qel::Opt
