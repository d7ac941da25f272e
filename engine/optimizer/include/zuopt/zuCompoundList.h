// Compound lists: engine objects that keep small records by value, side by
// side in one memory block of the list's own pool.
//
// The core's zuCompoundList (the one registered class of that name) holds
// the count, the capacity and the block; the class template
// zuTCompoundList<T> adds the typed operations and the growth rule. Records are moved in
// the block as raw bytes, so T may hold only pointers and reference-counted
// handles. T needs a default constructor, copy, assignment, a destructor and
// a key: operator== and operator< (the record's key), plus the comparator
// form `int compare(const T*, const T*)` for the overloads that take one.
//
// Lists are not written to files: records hold addresses of live objects,
// so lists are rebuilt rather than read. Copies (createCopy, copyFrom) copy
// the records through T's copy.
#pragma once

#include <zucore/zuMemoryPool.h>
#include <zucore/zuLists.h>
#include <zucore/zuMetaObject.h>
#include <zucore/zuReport.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Qel::Opt {

// The growth rule of compound lists: the capacity a list grows to when
// `wanted` records are needed and `count` are held: kCompoundGrowthStep for
// an empty list, twice the count for a step under kCompoundGrowthStep, else
// the count plus whole steps; never less than `wanted`.
constexpr int kCompoundGrowthStep = 1024;
int zuComputeCompoundGrowth(int count, int wanted);

template <class T> class zuTCompoundList : public Qel::Core::zuTCompoundList<T> {
    using Base = Qel::Core::zuTCompoundList<T>;
    using Base::_capacity;
    using Base::_count;
    using Base::_data;

public:
    typedef int (*Compare)(const T*, const T*);

    T& get(int i) const { return slots()[i]; }
    T& getLast() const { return slots()[_count - 1]; }
    T* getData() const { return slots(); }

    void set(int i, const T& r)
    {
        if (i >= 0 && i < _count) slots()[i] = r;
    }
    void setAll(const T& r)
    {
        for (int i = 0; i < _count; ++i) slots()[i] = r;
    }
    void clearAll() { setAll(T()); }

    void removeAll()
    {
        destroyRange(0, _count);
        _count = 0;
    }

    // Exactly n records of room; refused below the count.
    bool setCapacity(int n)
    {
        if (n < _count) return false;
        return reallocateBlock(n);
    }
    void setCount(int n)
    {
        if (n < 0) n = 0;
        if (n < _count) {
            destroyRange(n, _count);
        } else if (n > _count) {
            if (!reserve(n)) return;
            for (int i = _count; i < n; ++i) ::new (slots() + i) T();
        }
        _count = n;
    }

    // n new slots at `index` (clamped to 0..count), copies of `records`.
    int insert(int index, int n, const T* records)
    {
        if (n <= 0) return index;
        index = std::clamp(index, 0, _count);
        // The records may live in this list's own block.
        T* copies = static_cast<T*>(std::malloc(sizeof(T) * size_t(n)));
        if (!copies) return -1;
        for (int k = 0; k < n; ++k) ::new (copies + k) T(records[k]);
        if (!reserve(_count + n)) {
            for (int k = 0; k < n; ++k) copies[k].~T();
            std::free(copies);
            return -1;
        }
        std::memmove(static_cast<void*>(slots() + index + n), static_cast<void*>(slots() + index),
                     sizeof(T) * size_t(_count - index));
        std::memcpy(static_cast<void*>(slots() + index), static_cast<void*>(copies), sizeof(T) * size_t(n));
        std::free(copies);
        _count += n;
        return index;
    }
    int insert(int index, const T& r) { return insert(index, 1, &r); }
    int append(int n, const T* records) { return insert(_count, n, records); }
    int append(const T& r) { return insert(_count, 1, &r); }
    int prepend(int n, const T* records) { return insert(0, n, records); }
    int prepend(const T& r) { return insert(0, 1, &r); }
    void concatenate(const zuTCompoundList* other)
    {
        if (other && other->_count) append(other->_count, other->slots());
    }

    void remove(int index, int n)
    {
        if (index < 0 || n <= 0 || index >= _count) return;
        n = std::min(n, _count - index);
        destroyRange(index, index + n);
        std::memmove(static_cast<void*>(slots() + index), static_cast<void*>(slots() + index + n),
                     sizeof(T) * size_t(_count - index - n));
        _count -= n;
    }
    void remove(int index) { remove(index, 1); }
    void removeFirst() { remove(0, 1); }
    void removeLast() { remove(_count - 1, 1); }

    int find(const T& r, int start = 0) const
    {
        for (int i = std::max(start, 0); i < _count; ++i)
            if (slots()[i] == r) return i;
        return -1;
    }
    int find(const T& r, Compare compare, int start = 0) const
    {
        for (int i = std::max(start, 0); i < _count; ++i)
            if (compare(slots() + i, &r) == 0) return i;
        return -1;
    }
    int findFirstUnsorted() const
    {
        for (int i = 1; i < _count; ++i)
            if (slots()[i] < slots()[i - 1]) return i;
        return -1;
    }
    int findFirstUnsorted(Compare compare) const
    {
        for (int i = 1; i < _count; ++i)
            if (compare(slots() + i, slots() + i - 1) < 0) return i;
        return -1;
    }

    int appendUnique(const T& r)
    {
        int i = find(r);
        return i >= 0 ? i : append(r);
    }
    int appendUnique(const T& r, Compare compare)
    {
        int i = find(r, compare);
        return i >= 0 ? i : append(r);
    }
    int prependUnique(const T& r)
    {
        int i = find(r);
        return i >= 0 ? i : prepend(r);
    }
    int prependUnique(const T& r, Compare compare)
    {
        int i = find(r, compare);
        return i >= 0 ? i : prepend(r);
    }
    Qel::Core::zuResult removeByValue(const T& r, int start = 0)
    {
        int i = find(r, start);
        if (i < 0) return Qel::Core::kFailure;
        remove(i);
        return Qel::Core::kSuccess;
    }
    Qel::Core::zuResult removeByValue(const T& r, Compare compare, int start = 0)
    {
        int i = find(r, compare, start);
        if (i < 0) return Qel::Core::kFailure;
        remove(i);
        return Qel::Core::kSuccess;
    }
    unsigned removeAllByValue(const T& r, int start = 0)
    {
        return removeAllMatching(start, [&](const T* s) { return *s == r; });
    }
    unsigned removeAllByValue(const T& r, Compare compare, int start = 0)
    {
        return removeAllMatching(start, [&](const T* s) { return compare(s, &r) == 0; });
    }

    // Binary search over a sorted list: an index holding the key, or -1.
    int sortedFind(const T& r) const
    {
        return sortedFindBy([&](const T* s) { return order(*s, r); });
    }
    int sortedFind(const T& r, Compare compare) const
    {
        return sortedFindBy([&](const T* s) { return compare(s, &r); });
    }
    int sortedAdd(const T& r)
    {
        return insert(binaryInsert([&](const T* s) { return order(*s, r); }), r);
    }
    int sortedAdd(const T& r, Compare compare)
    {
        return insert(binaryInsert([&](const T* s) { return compare(s, &r); }), r);
    }
    int sortedAddUnique(const T& r)
    {
        int at = binaryInsert([&](const T* s) { return order(*s, r); });
        if (at < _count && slots()[at] == r) return at;
        return insert(at, r);
    }
    int sortedAddUnique(const T& r, Compare compare)
    {
        int at = binaryInsert([&](const T* s) { return compare(s, &r); });
        if (at < _count && compare(&r, slots() + at) == 0) return at;
        return insert(at, r);
    }
    Qel::Core::zuResult sortedRemoveByValue(const T& r)
    {
        int i = sortedFind(r);
        if (i < 0) return Qel::Core::kFailure;
        remove(i);
        return Qel::Core::kSuccess;
    }
    Qel::Core::zuResult sortedRemoveByValue(const T& r, Compare compare)
    {
        int i = sortedFind(r, compare);
        if (i < 0) return Qel::Core::kFailure;
        remove(i);
        return Qel::Core::kSuccess;
    }
    unsigned sortedRemoveAllByValue(const T& r)
    {
        return removeRunAround(sortedFind(r), [&](const T* s) { return *s == r; });
    }
    unsigned sortedRemoveAllByValue(const T& r, Compare compare)
    {
        return removeRunAround(sortedFind(r, compare), [&](const T* s) { return compare(s, &r) == 0; });
    }

    // Sorts by key; two records take one compare-and-swap.
    void quickSort()
    {
        if (_count == 2)
            orderPair(0, 1);
        else if (_count > 2)
            internalQuickSort(0, _count - 1);
    }
    // The C library's qsort with a record comparator.
    void quickSort(Compare compare)
    {
        if (_count >= 2)
            std::qsort(static_cast<void*>(slots()), size_t(_count), sizeof(T),
                       reinterpret_cast<int (*)(const void*, const void*)>(compare));
    }
    void swap(int i, int j)
    {
        if (i == j || i < 0 || j < 0 || i >= _count || j >= _count) return;
        alignas(T) unsigned char tmp[sizeof(T)];
        std::memcpy(tmp, static_cast<void*>(slots() + i), sizeof(T));
        std::memcpy(static_cast<void*>(slots() + i), static_cast<void*>(slots() + j), sizeof(T));
        std::memcpy(static_cast<void*>(slots() + j), tmp, sizeof(T));
    }

    // Trims the block to the count (frees it when empty).
    void clean() override
    {
        if (_capacity > _count) reallocateBlock(_count);
    }

protected:
    T* slots() const { return static_cast<T*>(_data); }

private:
    static int order(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

    bool reserve(int n)
    {
        if (n <= _capacity) return true;
        return reallocateBlock(zuComputeCompoundGrowth(_count, n));
    }
    void destroyRange(int from, int to)
    {
        for (int i = from; i < to; ++i) slots()[i].~T();
    }
    void orderPair(int a, int b)
    {
        if (slots()[b] < slots()[a]) swap(a, b);
    }
    // Exactly `records` records of room (the block freed for 0).
    bool reallocateBlock(int records)
    {
        if (records < _count) return false;
        if (records == 0) {
            if (_data) Qel::Core::zuMemoryPool::poolOf(_data)->free(_data);
            _data = nullptr;
            _capacity = 0;
            return true;
        }
        size_t bytes = size_t(records) * sizeof(T);
        void* block = _data ? Qel::Core::zuMemoryPool::poolOf(_data)->reallocate(_data, bytes)
                            : Qel::Core::zuMemoryPool::resolve(this->getMemoryPool())->allocate(bytes);
        if (!block) return false;
        _data = block;
        _capacity = records;
        return true;
    }

    // `side(slot)` answers the slot's order against the sought record. The
    // binary search both lookups share: the slot of an equal record met on
    // the way (`hit` set), else where the range closed.
    template <class Side> int bisect(Side side, bool& hit) const
    {
        int lo = 0, hi = _count - 1;
        hit = false;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            int c = side(slots() + mid);
            if (c > 0)
                hi = mid - 1;
            else if (c < 0)
                lo = mid + 1;
            else {
                hit = true;
                return mid;
            }
        }
        return lo;
    }
    template <class Side> int sortedFindBy(Side side) const
    {
        if (_count == 0) return -1;
        bool hit;
        const int at = bisect(side, hit);
        if (hit) return at;
        return (at >= 0 && at < _count && side(slots() + at) == 0) ? at : -1;
    }
    template <class Side> int binaryInsert(Side side) const
    {
        if (_count == 0) return 0;
        bool hit;
        const int at = bisect(side, hit);
        if (hit) return at;
        if (at < 0) return 0;
        return side(slots() + at) < 0 ? at + 1 : at;
    }
    template <class Match> unsigned removeAllMatching(int start, Match match)
    {
        unsigned removed = 0;
        for (int i = std::max(start, 0); i < _count;) {
            if (match(slots() + i)) {
                remove(i);
                ++removed;
            } else {
                ++i;
            }
        }
        return removed;
    }
    template <class Match> unsigned removeRunAround(int at, Match match)
    {
        if (at < 0) return 0;
        int first = at, last = at;
        while (first > 0 && match(slots() + first - 1)) --first;
        while (last + 1 < _count && match(slots() + last + 1)) ++last;
        remove(first, last - first + 1);
        return unsigned(last - first + 1);
    }
    // Median-of-three quicksort; recursion on the smaller part only, so the
    // depth stays logarithmic.
    void internalQuickSort(int lo, int hi)
    {
        for (;;) {
            int mid = (lo + hi) / 2;
            orderPair(lo, mid);
            orderPair(mid, hi);
            orderPair(lo, mid);
            if (hi - lo < 3) return;
            alignas(T) unsigned char pivotBytes[sizeof(T)];
            T* pivot = ::new (pivotBytes) T(slots()[mid]);
            int i = lo, j = hi;
            for (;;) {
                do --j;
                while (*pivot < slots()[j]);
                do ++i;
                while (slots()[i] < *pivot);
                if (i >= j) break;
                swap(i, j);
            }
            pivot->~T();
            // Now lo..j hold records not greater than the pivot, j+1..hi not less.
            if (j - lo < hi - j - 1) {
                if (lo < j) internalQuickSort(lo, j);
                lo = j + 1;
            } else {
                if (j + 1 < hi) internalQuickSort(j + 1, hi);
                hi = j;
            }
            if (lo >= hi) return;
        }
    }
};

// The process-wide generic instance of a record meta-field class (a class
// derived from the core's zuCompoundMetaField): made once, appended to the
// core's list of meta fields and checked (every member inside the record).
template <class Field> class zuGenericRecordField {
public:
    static Field* get() { return slot(); }
    static void set(Field* field)
    {
        Qel::Core::zuObject::ref(field);
        Qel::Core::zuObject::release(slot());
        slot() = field;
    }
    // Answers the instance's index in the core's list (the same every call).
    static int registerOnce()
    {
        static const int index = [] {
            Qel::Core::zuSmartPointer<Field> field = Qel::Core::zuAdopt(Field::_instantiate());
            set(field);
            for (int i = 0; i < field->getMemberFieldCount(); ++i) {
                const Qel::Core::zuMetaField* m = field->getMemberField(i);
                if (m->getOffset() + m->getSize() > field->computeSize())
                    zuReportError("record field %s: member %s lies outside the record",
                                  field->getType()->getName(), m->getName());
            }
            return Qel::Core::zuCompoundMetaField::appendGlobalMetaField(field);
        }();
        return index;
    }

private:
    static Field*& slot()
    {
        static Field* field = nullptr;
        return field;
    }
};

} // namespace Qel::Opt
