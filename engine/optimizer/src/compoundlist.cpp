/*
 * Supports compound lists and their item records: how far a list grows, how records are ordered,
 * and how a record's members are described to the meta system by type and offset.
 */
#include <zuopt/zuCompoundList.h>
#include <zuopt/zuItemDataBase.h>

#include <cstddef>
#include <functional>

namespace Qel::Opt {

using namespace Qel::Core;

// The result is at least wanted. A gap smaller than one step doubles the list, so with a step
// above 1, 10 entries asked to hold 11 become 20; a wider gap adds one step more than fits in it.
// The sums are 64-bit because doubling 1500000000 overflows an int, and the result is capped at
// 0x7FFFFFFF.
int zuComputeCompoundGrowth(int count, int wanted)
{
    long long grown;
    if (count <= 0) {
        grown = kCompoundGrowthStep;
    } else {
        long long steps = (static_cast<long long>(wanted) - count) / kCompoundGrowthStep;
        grown = steps == 0 ? 2LL * count : count + (steps + 1) * kCompoundGrowthStep;
    }
    return int(std::min<long long>(std::max<long long>(grown, wanted), 0x7FFFFFFF));
}

zuStringRef zuItemDataBase::getInterfacedName() const
{
    return _interfacedMeta ? zuStringRef(_interfacedMeta->getName()) : zuStringRef();
}

// Orders by the address of the string entry, not alphabetically, so the order can differ between
// runs. A null item compares like one without a name. std::less is used because plain < on
// unrelated pointers guarantees no order.
int zuItemDataBase::compareByName(const zuItemDataBase* a, const zuItemDataBase* b)
{
    zuStringRef na = a ? a->getInterfacedName() : zuStringRef();
    zuStringRef nb = b ? b->getInterfacedName() : zuStringRef();
    std::less<const Qel::Core::zuStringEntry*> less;
    const Qel::Core::zuStringEntry* pa = na.handle();
    const Qel::Core::zuStringEntry* pb = nb.handle();
    return less(pa, pb) ? -1 : (less(pb, pa) ? 1 : 0);
}

void zuItemDataBaseField::userConstruct()
{
    appendMemberField(zuFieldKind::ObjectRef, "_interfacedMeta", offsetof(zuItemDataBase, _interfacedMeta));
    appendMemberField(zuFieldKind::ObjectRef, "_itemList", offsetof(zuItemDataBase, _itemList))
        ->setReferencedType(zuMetaObjectList::getClassMetaSafe());
    appendMemberField(zuFieldKind::ObjectRef, "_itemName", offsetof(zuItemDataBase, _itemName))
        ->setReferencedType(zuStringRefList::getClassMetaSafe());
}

zuItemDataBaseField* zuItemDataBaseField::getMetaField()
{
    // Class meta first, then registration, then the lookup; getGenericMetaField does the lookup
    // alone.
    getClassMetaSafe();
    zuGenericRecordField<zuItemDataBaseField>::registerOnce();
    return zuGenericRecordField<zuItemDataBaseField>::get();
}

void zuItemDataBaseField::setMetaField(zuItemDataBaseField* field)
{
    zuGenericRecordField<zuItemDataBaseField>::set(field);
}
zuItemDataBaseField* zuItemDataBaseField::getGenericMetaField()
{
    return zuGenericRecordField<zuItemDataBaseField>::get();
}
int zuItemDataBaseField::zezRegisterMetaValidate()
{
    return zuGenericRecordField<zuItemDataBaseField>::registerOnce();
}

ZU_CLASS(zuItemDataBaseField, zuCompoundMetaField, ZU_CONCRETE)
ZU_CLASS(zuItemDataBaseList, zuCompoundList, ZU_CONCRETE)

} // namespace Qel::Opt
