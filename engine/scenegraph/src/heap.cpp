/*
 * Keeps a list of elements as a binary min-heap on their float keys, with each element storing its
 * own position so that it is found without a search. The operations check their input, then hand a
 * ListSlots view of the list to the heaporder templates, which reorder it by swaps. Entry 0 stays
 * null, so a list count of n means n - 1 elements. After an element's key changes, update must run
 * before the order can be relied on again.
 */
#include <zusg/zuHeap.h>

#include "heaporder.h"

namespace Qel::Sg {

void zuHeap::userInstantiate(bool fromFile)
{
    if (fromFile) return;
    if (!_heap->setCount(1)) return;
    _heap->set(0, nullptr);
}

bool zuHeap::holds(const zuHeapable* element) const
{
    // Null maps to position 0, which the range check rejects. The last comparison rejects an
    // element whose stored position points at some other entry.
    const uint32_t p = element ? element->getHeapPosition() : 0;
    return p >= 1 && p < uint32_t(_heap->getCount()) && (*_heap)[int(p)] == element;
}

namespace {
// The heap's list as heaporder sees it: the entries are exchanged, so
// that the list holds each element once at every step (the element taken
// aside travels with the hole).
struct ListSlots {
    struct Held {
        float key;
    };
    zuHeapableList* list;
    uint32_t count() const { return uint32_t(list->getCount()); }
    float key(uint32_t p) const { return (*list)[int(p)]->getHeapKey(); }
    Held hold(uint32_t p) const { return {key(p)}; }
    void fill(uint32_t hole, uint32_t from)
    {
        list->swapEntries(int(hole), int(from));
        (*list)[int(hole)]->setHeapPosition(hole);
        (*list)[int(from)]->setHeapPosition(from);
    }
    void settle(uint32_t, const Held&) {}
    void pop() { list->truncate(list->getCount() - 1); }
};
} // namespace

void zuHeap::siftUp(uint32_t p)
{
    ListSlots s{_heap};
    heaporder::siftUp(s, p);
}

void zuHeap::siftDown(uint32_t p)
{
    ListSlots s{_heap};
    heaporder::siftDown(s, p);
}

void zuHeap::insert(zuHeapable* element)
{
    if (!element) return;
    if (_heap->getCount() == 0) _heap->append(nullptr);
    // The position is the index the append is about to fill: with a list count of 3, the element
    // goes to entry 3 and sifts up from there.
    element->setHeapPosition(uint32_t(_heap->getCount()));
    _heap->append(element);
    siftUp(element->getHeapPosition());
}

zuSmartPointer<zuHeapable> zuHeap::removeTop()
{
    const int n = _heap->getCount();
    if (n <= 1) return nullptr;
    // The top goes to the end before the list drops it.
    zuSmartPointer<zuHeapable> top(_heap->get(1));
    ListSlots s{_heap};
    heaporder::removeTop(s);
    return top;
}

bool zuHeap::remove(zuHeapable* element)
{
    if (!holds(element)) return false;
    zuSmartPointer<zuHeapable> held(element);
    ListSlots s{_heap};
    heaporder::removeAt(s, element->getHeapPosition());
    return true;
}

void zuHeap::update(zuHeapable* element)
{
    if (!holds(element)) return;
    ListSlots s{_heap};
    heaporder::rekeyAt(s, element->getHeapPosition());
}

ZU_CLASS(zuHeapable, zuObject, ZU_CONCRETE, ZU_FIELD(heapKey), ZU_FIELD(heapPosition))
ZU_CLASS(zuHeapableList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuHeap, zuObject, ZU_CONCRETE, ZU_FIELD(heap).created())

} // namespace Qel::Sg
