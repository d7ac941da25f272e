// A binary min-heap of keyed elements that know their place in it, so that
// an element can be re-keyed or taken out anywhere without a search. The
// list's entry 0 is null; the elements sit at positions 1 to count - 1, the
// children of position p at 2p and 2p + 1. Used by the progressive-mesh
// builder only.
#pragma once

#include <zusg/zuSgEnums.h>

#include <zucore/zuLists.h>

namespace Qel::Sg {

class zuHeapable : public zuObject {
    ZU_DECLARE_CLASS(zuHeapable)
public:
    float getHeapKey() const { return _heapKey; }
    void setHeapKey(float key) { _heapKey = key; }
    uint32_t getHeapPosition() const { return _heapPosition; }
    void setHeapPosition(uint32_t p) { _heapPosition = p; }

    ZU_FIELD_HANDLE(Float, heapKey);
    ZU_FIELD_HANDLE(UnsignedInt, heapPosition);

protected:
    float _heapKey;
    uint32_t _heapPosition;
};

class zuHeapableList : public Qel::Core::zuTObjectList<zuHeapable> {
    ZU_DECLARE_CLASS(zuHeapableList)
public:
    // Exchanges two entries (both in range) without touching their counts.
    void swapEntries(int i, int j)
    {
        Qel::Core::zuObject* t = _data[i];
        _data[i] = _data[j];
        _data[j] = t;
    }
};

class zuHeap : public zuObject {
    ZU_DECLARE_CLASS(zuHeap)
public:
    // A heap made in memory starts with the null entry alone; one read from
    // a file keeps the list it was stored with.
    void userInstantiate(bool fromFile) override;

    // Elements held (the null entry not counted).
    uint32_t getCount() const
    {
        const int n = _heap->getCount();
        return n > 1 ? uint32_t(n - 1) : 0;
    }
    bool isEmpty() const { return getCount() == 0; }
    zuHeapable* getTop() const { return _heap->getCount() > 1 ? _heap->get(1) : nullptr; }
    zuHeapableList* getHeapList() const { return _heap; }

    // Moves the entry at p towards the root while its key is strictly below
    // its parent's.
    void siftUp(uint32_t p);
    // Moves the entry at p towards the leaves while its key is strictly above
    // a child's (the smaller child; the left one on a tie).
    void siftDown(uint32_t p);
    // Appends the element at the end and sifts it up.
    void insert(zuHeapable* element);
    // The element of least key, taken out; null when the heap is empty. It
    // keeps its last position.
    zuSmartPointer<zuHeapable> removeTop();
    // Takes the element at its recorded position out: the last entry moves
    // into its place and is sifted to where it belongs. False when the
    // element is not where it says it is.
    bool remove(zuHeapable* element);
    // After the element's key changed: up when below its parent's, else down.
    void update(zuHeapable* element);

    ZU_FIELD_HANDLE(ObjectRef, heap);

protected:
    bool holds(const zuHeapable* element) const;

    zuSmartPointer<zuHeapableList> _heap; // created
};

} // namespace Qel::Sg
