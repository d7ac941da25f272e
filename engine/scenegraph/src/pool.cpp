/*
 * Hands out reusable objects from a list split at _freeIndex: slots below it are in use, the
 * others are free. Allocation moves the split up and grows the list when needed; deallocation
 * swaps the object with the last used one and moves the split down. An object's index can
 * therefore change while it is in use.
 */
#include <zusg/zuObjectPool.h>

#include <climits>

namespace Qel::Sg {

void zuObjectPool::fill(zuMetaObject* type, int from, int newCount)
{
    // If the list cannot be resized, no slot is filled.
    if (!setCount(newCount)) return;
    for (int i = from; i < newCount; ++i) {
        // The list takes its own reference; the creation's one is dropped.
        zuSmartPointer<zuObject> o = Qel::Core::zuAdopt(type->createInstance(getMemoryPool()));
        set(i, o);
    }
}

void zuObjectPool::postFileRead()
{
    zuObjectList::postFileRead();
    // Brings a split read from a file back into the range 0 to the count.
    if (_freeIndex < 0) _freeIndex = 0;
    if (_freeIndex > getCount()) _freeIndex = getCount();
}

zuObject* zuObjectPool::allocateOf(zuMetaObject* type)
{
    if (!type) return nullptr;
    if (_freeIndex >= getCount()) {
        // Grows by at least one slot. With 50 slots in use and an increase of 50 the count becomes
        // 100. The sum is taken in 64 bits so that the INT_MAX test can work.
        long long grow = _capabilityIncrease > 0 ? _capabilityIncrease : 1;
        long long count = (long long)_freeIndex + grow;
        if (count > INT_MAX) return nullptr;
        fill(type, _freeIndex, int(count));
    }
    return get(_freeIndex++);
}

void zuObjectPool::allocateToOf(zuMetaObject* type, int n)
{
    if (!type || n <= 0) return;
    // Also grows when the request would exactly use up the list: 40 used of 50 plus 10 gives a
    // count of 100 at an increase of 50.
    if ((long long)_freeIndex + n >= getCount()) {
        long long grow = _capabilityIncrease > 0 ? _capabilityIncrease : 0;
        long long count = (long long)_freeIndex + n + grow;
        if (count > INT_MAX) return;
        fill(type, _freeIndex, int(count));
    }
    _freeIndex += n;
}

void zuObjectPool::deallocate(zuObject* object)
{
    int index = object ? find(object) : -1;
    // Only objects in use come back; a free one given back twice would
    // break the split between used and free slots.
    if (index < 0 || index >= _freeIndex) return;
    object->resetFields();
    int last = _freeIndex - 1;
    if (index != last) {
        // Both objects are held here because each set overwrites a slot that refers to one of
        // them. Returning A from A, B, C gives C, B, A with two in use.
        zuSmartPointer<zuObject> moved(get(last));
        zuSmartPointer<zuObject> given(object);
        set(index, moved);
        set(last, given);
    }
    --_freeIndex;
}

ZU_CLASS(zuObjectPool, Qel::Core::zuObjectList, ZU_CONCRETE, ZU_FIELD(freeIndex),
         ZU_FIELD(capabilityIncrease).setDefault(50))
ZU_CLASS(zuMatrixObjectPool, zuObjectPool, ZU_CONCRETE)
ZU_CLASS(zuLightStateAttrPool, zuObjectPool, ZU_CONCRETE)
ZU_CLASS(zuModelViewMatrixAttrPool, zuObjectPool, ZU_CONCRETE)
ZU_CLASS(zuProjectionMatrixAttrPool, zuObjectPool, ZU_CONCRETE)
ZU_CLASS(zuTextureMatrixAttrPool, zuObjectPool, ZU_CONCRETE)
ZU_CLASS(zuTimeAttrPool, zuObjectPool, ZU_CONCRETE)
ZU_CLASS(zuVertexBlendMatrixAttrPool, zuObjectPool, ZU_CONCRETE)
ZU_CLASS(zuVertexBlendMatrixListAttrPool, zuObjectPool, ZU_CONCRETE)
ZU_CLASS(zuBlendMatricesAttrPool, zuObjectPool, ZU_CONCRETE)

} // namespace Qel::Sg
