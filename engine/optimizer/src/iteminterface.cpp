/*
 * Finds which item class serves a type under a given interface name, and creates those items.
 * Three lists run in parallel: a type's index in _metaList, sorted by address, also selects its
 * sorted names in _itemNameList and the matching item classes in _itemList. A lookup first brings
 * these tables up to date if the number of registered types has changed, by asking an instance of
 * each concrete item class what it serves. Positions found are kept in a small cache and checked
 * against the tables before reuse.
 */
#include <zuopt/zuItemInterface.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace Qel::Opt {

using namespace Qel::Core;

int zuCompareByAddress(const zuObject* a, const zuObject* b)
{
    // std::less gives a total order even for unrelated pointers, which the built-in < does not
    // promise; the binary searches in _metaList depend on it.
    std::less<const zuObject*> less;
    return less(a, b) ? -1 : (less(b, a) ? 1 : 0);
}

namespace {

// Steps from a class up to the root class.
int classDepth(const zuMetaObject* type)
{
    // A class without a parent gives 1, its direct child 2, and a null type 0.
    int depth = 0;
    for (const zuMetaObject* t = type; t; t = t->getParent()) ++depth;
    return depth;
}

struct ItemRegistration {
    zuMetaObject* itemClass;
    zuMetaObject* type;
    zuStringRef name;
    bool recursive;
    int depth;
};

// What an instance of `itemClass` says about itself; false for a class that
// has no instance or does not register.
bool describeItemClass(zuMetaObject* itemClass, ItemRegistration& out)
{
    if (itemClass->isAbstract()) return false;
    zuSmartPointer<zuObject> made = itemClass->createInstanceRef();
    auto* item = static_cast<zuItemBase*>(made.get());
    if (!item || !item->isOfType(zuItemBase::getClassMetaSafe()) || !item->getRegisterInterface())
        return false;
    out.itemClass = itemClass;
    out.type = item->getInterfacedType();
    out.name = item->getInterfaceName();
    out.recursive = item->getRecursiveInterface();
    out.depth = classDepth(out.type);
    return out.type && !out.name.isNull();
}

} // namespace

void zuItemInterface::userResetFields(bool fromCreation)
{
    zuInterface::userResetFields(fromCreation);
    _itemInterface = this;
}

int zuItemInterface::findType(const zuMetaObject* type) const
{
    if (!_metaList || !type) return -1;
    int at = _metaList->sortedFind(type, &zuCompareByAddress);
    return at >= 0 ? at : -1;
}

void zuItemInterface::appendInterfaceForType(zuStringRef interfaceName, zuMetaObject* type,
                                             zuMetaObject* itemClass)
{
    // The row index must be applied to all three lists and the name index to both inner lists;
    // inserting into one alone would pair types or names with the wrong item classes. A name
    // already in the row has its class replaced, so the registration applied last wins.
    if (!type || interfaceName.isNull() || !_metaList || !_itemList || !_itemNameList) return;
    int i = findType(type);
    if (i < 0) {
        i = _metaList->sortedAdd(type, &zuCompareByAddress);
        if (i < 0) return; // out of memory
        _itemList->insert(i, zuAdopt(zuMetaObjectList::_instantiate()));
        _itemNameList->insert(i, zuAdopt(zuStringRefList::_instantiate()));
    }
    zuMetaObjectList* classes = _itemList->get(i);
    zuStringRefList* names = _itemNameList->get(i);
    if (!classes || !names) return;
    int j = names->sortedFind(interfaceName);
    if (j < 0) {
        j = names->sortedInsert(interfaceName);
        classes->insert(j, itemClass);
    } else {
        classes->set(j, itemClass);
    }
}

void zuItemInterface::appendInterfaceForTypes(zuStringRef interfaceName, zuMetaObject* type,
                                              zuMetaObject* itemClass)
{
    if (!type) return;
    appendInterfaceForType(interfaceName, type, itemClass);
    // Derived types get entries of their own, so a lookup needs no climb through the parents.
    for (int i = 0, n = zuMetaObject::getRegisteredTypeCount(); i < n; ++i) {
        zuMetaObject* t = zuMetaObject::getRegisteredType(i);
        if (t && t != type && t->isDerivedFrom(type)) appendInterfaceForType(interfaceName, t, itemClass);
    }
}

void zuItemInterface::updateItemList()
{
    unsigned types = unsigned(zuMetaObject::getRegisteredTypeCount());
    if (types == _knownTypeCount) return;
    zuMetaObject* itemBase = zuItemBase::getClassMetaSafe();
    // The count read at the start is stored, so types registered while the instances below are
    // made still differ from it and cause another update at the next lookup.
    _knownTypeCount = types;
    // The item classes in the core's order (registration order).
    std::vector<zuMetaObject*> itemClasses;
    for (unsigned i = 0; i < types; ++i) {
        zuMetaObject* t = zuMetaObject::getRegisteredType(int(i));
        if (t && t != itemBase && t->isDerivedFrom(itemBase)) itemClasses.push_back(t);
    }
    unsigned count = unsigned(itemClasses.size());
    if (count == _currentKnownItem) return;
    _currentKnownItem = count;

    std::vector<ItemRegistration> registrations;
    for (zuMetaObject* itemClass : itemClasses) {
        ItemRegistration r;
        if (describeItemClass(itemClass, r)) registrations.push_back(r);
    }
    // General classes first, so the most specific registration comes last.
    std::stable_sort(registrations.begin(), registrations.end(),
                     [](const ItemRegistration& a, const ItemRegistration& b) { return a.depth < b.depth; });
    // A recursive registration for a type at depth 2 also fills the entry of its child at depth 3;
    // one made for that child under the same name comes later and replaces it. At equal depth the
    // stable sort keeps registration order, so the later class wins.
    for (const ItemRegistration& r : registrations) {
        if (r.recursive)
            appendInterfaceForTypes(r.name, r.type, r.itemClass);
        else
            appendInterfaceForType(r.name, r.type, r.itemClass);
    }
}

// One slot per hash value: a new pair simply overwrites the old one. Positions are stored rather
// than item classes, so a class changed by setRegisteredItemBase is seen at once.
struct zuItemInterface::RecentLookups {
    struct Entry {
        const zuMetaObject* type = nullptr;
        const void* name = nullptr;
        int typeAt = -1;
        int nameAt = -1;
    };
    static constexpr size_t kSlots = 64; // a power of two
    Entry slots[kSlots];

    Entry& slotFor(const zuMetaObject* type, const void* name)
    {
        // The shifts bring higher address bits into the six that pick a slot. With a key of 0x1000
        // those six bits are 0, but key >> 7 is 0x20, so the slot is 32.
        const auto key = reinterpret_cast<uintptr_t>(type) ^ (reinterpret_cast<uintptr_t>(name) >> 3);
        return slots[(key ^ (key >> 7) ^ (key >> 13)) & (kSlots - 1)];
    }
};

void zuItemInterface::userDeallocateFields()
{
    delete _recentLookups;
    _recentLookups = nullptr;
    zuInterface::userDeallocateFields();
}

bool zuItemInterface::registeredAt(int typeAt, int nameAt, const zuMetaObject* type,
                                   const zuStringRef& interfaceName) const
{
    // A remembered position can go stale: when a type with a lower address is inserted, a row at 5
    // moves to 6. Row 5 then holds another type, this returns false, and the caller searches
    // again.
    if (!_metaList || !_itemNameList || typeAt < 0 || nameAt < 0 || typeAt >= _metaList->getCount() ||
        typeAt >= _itemNameList->getCount() || _metaList->get(typeAt) != type)
        return false;
    const zuStringRefList* names = _itemNameList->get(typeAt);
    // Compared in place (no copy of the name).
    return names && nameAt < names->getCount() && names->getData()[nameAt] == interfaceName;
}

zuMetaObject* zuItemInterface::getRegisteredItemBase(const zuStringRef& interfaceName, zuMetaObject* type)
{
    if (unsigned(zuMetaObject::getRegisteredTypeCount()) != _knownTypeCount) updateItemList();
    if (!type || interfaceName.isNull()) return nullptr;
    // Where this pair was found last time, when the tables still hold it
    // there (the answer is read from the tables either way).
    if (!_recentLookups) _recentLookups = new RecentLookups();
    RecentLookups::Entry& recent = _recentLookups->slotFor(type, interfaceName.handle());
    if (recent.type == type && recent.name == interfaceName.handle() &&
        registeredAt(recent.typeAt, recent.nameAt, type, interfaceName))
        return _itemList->get(recent.typeAt)->get(recent.nameAt);
    int i = findType(type);
    if (i < 0) return nullptr;
    int j = _itemNameList->get(i)->sortedFind(interfaceName);
    if (j < 0) return nullptr;
    recent = {type, interfaceName.handle(), i, j};
    return _itemList->get(i)->get(j);
}

void zuItemInterface::setRegisteredItemBase(zuStringRef interfaceName, zuMetaObject* type,
                                            zuMetaObject* itemClass)
{
    // Replaces an existing entry only. The tables are not updated first, so a pair they do not
    // hold yet is ignored.
    int i = findType(type);
    if (i < 0 || interfaceName.isNull()) return;
    int j = _itemNameList->get(i)->sortedFind(interfaceName);
    if (j >= 0) _itemList->get(i)->set(j, itemClass);
}

zuSmartPointer<zuItemBase> zuItemInterface::createItemBase(zuStringRef interfaceName, zuMetaObject* type)
{
    zuMetaObject* itemClass = getRegisteredItemBase(interfaceName, type);
    if (!itemClass) return {};
    zuSmartPointer<zuObject> made = itemClass->createInstanceRef();
    // An instance that is not an item gives null here, so setup is skipped and the caller gets an
    // empty pointer.
    zuSmartPointer<zuItemBase> item = zuItemBase::dynamicCast(made.get());
    if (item) setupInterfaced(item);
    return item;
}

zuSmartPointer<zuItemBase> zuItemInterface::createItemBase(const zuMetaObject* interfaceClass,
                                                           zuMetaObject* type)
{
    return createItemBase(interfaceClass ? zuStringRef(interfaceClass->getName()) : zuStringRef(), type);
}

ZU_CLASS(zuMetaObjectListList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuStringRefListList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuItemInterface, zuInterface, ZU_CONCRETE, ZU_FIELD(itemDataBaseList).created(),
         ZU_FIELD(metaList).created(), ZU_FIELD(itemList).created(), ZU_FIELD(itemNameList).created(),
         ZU_FIELD(currentKnownItem), ZU_FIELD(knownTypeCount).runTime())
ZU_CLASS(zuItemManager, zuManager, ZU_CONCRETE)

} // namespace Qel::Opt
