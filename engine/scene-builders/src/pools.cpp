/*
 * Keeps objects findable by identifier in two parallel lists, where entry i of the sorted
 * identifiers belongs to entry i of the elements.
 */
#include <zuexp/zuImpSortedObjectPool.h>
#include <zuexp/zuImpTreeBuilder.h>

namespace Qel::Exp {

int zuImpSortedObjectPool::insert(zuObject* element, zuImpId* id)
{
    if (!id || !_identifierList || !_elementList) return -1;
    const int before = _identifierList->getCount();
    const int index = _identifierList->sortedAdd(id, &zuImpCompareIdObjects);
    // The element goes in only if the identifier list grew. For an identifier already present the
    // old element stays, so the lists keep equal length.
    if (index >= 0 && _identifierList->getCount() > before) _elementList->insert(index, element);
    return index;
}

int zuImpSortedObjectPool::find(const zuImpId* id) const
{
    if (!id || !_identifierList) return -1;
    // Has to use the same comparison as insert, since the search relies on that order.
    return _identifierList->sortedFind(id, &zuImpCompareIdObjects);
}

zuObject* zuImpSortedObjectPool::getObject(const zuImpId* id) const
{
    const int index = find(id);
    return index >= 0 ? getObject(index) : nullptr;
}

void zuImpSortedObjectPool::remove(int index)
{
    if (index < 0 || index >= getCount()) return;
    _identifierList->remove(index);
    _elementList->remove(index);
}

// An unknown identifier gives -1, which the range check of the other overload turns into no
// removal.
void zuImpSortedObjectPool::remove(const zuImpId* id) { remove(find(id)); }

void zuImpSortedObjectPool::removeAll()
{
    if (_identifierList) _identifierList->removeAll();
    if (_elementList) _elementList->removeAll();
}

ZU_CLASS(zuImpSortedObjectPool, zuObject, ZU_CONCRETE, ZU_FIELD(identifierList).created(),
         ZU_FIELD(elementList).created())
ZU_CLASS(impTreePool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(impMatrixPool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(impVec3fPool, zuImpSortedObjectPool, ZU_CONCRETE)
ZU_CLASS(impIntObjectPool, zuImpSortedObjectPool, ZU_CONCRETE)

} // namespace Qel::Exp
