#include <zusg/zuHeap.h>

namespace Qel::Sg {

void zuHeap::userInstantiate(bool fromFile)
{
    if (fromFile) return;
    _heap->setCount(1);
    _heap->set(0, nullptr);
}

void zuHeap::swapAt(uint32_t a, uint32_t b)
{
    _heap->swapEntries(int(a), int(b));
    (*_heap)[int(a)]->setHeapPosition(a);
    (*_heap)[int(b)]->setHeapPosition(b);
}

bool zuHeap::holds(const zuHeapable* element) const
{
    const uint32_t p = element ? element->getHeapPosition() : 0;
    return p >= 1 && p < uint32_t(_heap->getCount()) && (*_heap)[int(p)] == element;
}

void zuHeap::siftUp(uint32_t p)
{
    if (p >= uint32_t(_heap->getCount())) return;
    while (p > 1) {
        const uint32_t q = p / 2;
        if (!(keyAt(p) < keyAt(q))) return;
        swapAt(p, q);
        p = q;
    }
}

void zuHeap::siftDown(uint32_t p)
{
    const uint32_t n = uint32_t(_heap->getCount());
    while (p >= 1 && p < n) {
        const uint32_t l = 2 * p, r = 2 * p + 1;
        uint32_t c;
        if (l < n && keyAt(p) > keyAt(l))
            c = (r < n && keyAt(r) < keyAt(l)) ? r : l;
        else if (r < n && keyAt(p) > keyAt(r))
            c = r;
        else
            return;
        swapAt(p, c);
        p = c;
    }
}

void zuHeap::insert(zuHeapable* element)
{
    if (!element) return;
    if (_heap->getCount() == 0) _heap->append(nullptr);
    element->setHeapPosition(uint32_t(_heap->getCount()));
    _heap->append(element);
    siftUp(element->getHeapPosition());
}

zuSmartPointer<zuHeapable> zuHeap::removeTop()
{
    const int n = _heap->getCount();
    if (n <= 1) return nullptr;
    if (n > 2) swapAt(1, uint32_t(n - 1));
    zuSmartPointer<zuHeapable> top(_heap->get(n - 1));
    _heap->setCount(n - 1);
    siftDown(1);
    return top;
}

bool zuHeap::remove(zuHeapable* element)
{
    if (!holds(element)) return false;
    zuSmartPointer<zuHeapable> held(element);
    const uint32_t p = element->getHeapPosition(), last = uint32_t(_heap->getCount() - 1);
    if (p != last) swapAt(p, last);
    _heap->setCount(int(last));
    if (p != last) {
        // The moved entry goes down, or up when it is below its new parent.
        siftDown(p);
        siftUp(p);
    }
    return true;
}

void zuHeap::update(zuHeapable* element)
{
    if (!holds(element)) return;
    const uint32_t p = element->getHeapPosition();
    if (p > 1 && keyAt(p) < keyAt(p / 2))
        siftUp(p);
    else
        siftDown(p);
}

ZU_CLASS(zuHeapable, zuObject, ZU_CONCRETE, ZU_FIELD(heapKey), ZU_FIELD(heapPosition))
ZU_CLASS(zuHeapableList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuHeap, zuObject, ZU_CONCRETE, ZU_FIELD(heap).created())

} // namespace Qel::Sg
