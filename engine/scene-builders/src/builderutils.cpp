/*
 * Helpers for the scene builders: sorting keys together with an int per key, reordering lists, and
 * resetting, removing or naming objects. The sorts meet in introSort(), which partitions around a
 * median, turns to heap sort when the splits go badly and finishes short ranges by insertion.
 * sortListIndex() uses it to find an order that permuteList() can apply to other lists. Sort
 * ranges include both their first and last position.
 */
#include <zuexp/zuImpBuilderUtils.h>

#include <zusg/zuSg.h>

#include <zucore/zuDirectory.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace Qel::Exp {

namespace {

// Ranges up to this size are finished by insertion sort.
constexpr int kInsertionSortSize = 16;

// Key and value must move together, or a value no longer tells which key it belongs to.
template <class K> void swapEntries(K* keys, int* values, int a, int b)
{
    std::swap(keys[a], keys[b]);
    std::swap(values[a], values[b]);
}

template <class K> void insertionSort(K* keys, int* values, int first, int last)
{
    for (int i = first + 1; i <= last; ++i) {
        const K key = keys[i];
        const int value = values[i];
        int j = i - 1;
        // The strict comparison stops at an equal key, so equal keys keep their order here. The
        // partition and the heap sort do not preserve it.
        while (j >= first && key < keys[j]) {
            keys[j + 1] = keys[j];
            values[j + 1] = values[j];
            --j;
        }
        keys[j + 1] = key;
        values[j + 1] = value;
    }
}

template <class K> void siftDown(K* keys, int* values, int base, int root, int count)
{
    for (;;) {
        // Positions count from 0 relative to `base`, so the children of 0 are 1 and 2. The larger
        // child moves up until the root is not smaller than it.
        int child = 2 * root + 1;
        if (child >= count) return;
        if (child + 1 < count && keys[base + child] < keys[base + child + 1]) ++child;
        if (!(keys[base + root] < keys[base + child])) return;
        swapEntries(keys, values, base + root, base + child);
        root = child;
    }
}

template <class K> void heapSort(K* keys, int* values, int first, int last)
{
    const int count = last - first + 1;
    // Starts at the last entry that has a child: position 1 for 5 entries.
    for (int i = count / 2 - 1; i >= 0; --i) siftDown(keys, values, first, i, count);
    // The largest key goes to the end and the heap shrinks by one, which leaves the keys in
    // ascending order.
    for (int end = count - 1; end > 0; --end) {
        swapEntries(keys, values, first, first + end);
        siftDown(keys, values, first, 0, end);
    }
}

// Moves the median of the first, middle and last keys to `first`, where
// the partition takes its pivot.
template <class K> void medianOfThreeToFirst(K* keys, int* values, int first, int last)
{
    // Keys 5, 9, 1 become 1, 5, 9 through the comparisons and 5, 1, 9 after the final swap. Adding
    // half the distance avoids an overflow of first + last.
    const int mid = first + (last - first) / 2;
    if (keys[mid] < keys[first]) swapEntries(keys, values, mid, first);
    if (keys[last] < keys[first]) swapEntries(keys, values, last, first);
    if (keys[last] < keys[mid]) swapEntries(keys, values, last, mid);
    // first <= mid <= last: the median is at mid.
    swapEntries(keys, values, first, mid);
}

// Hoare-style partition around the pivot at `first`; answers the pivot's
// final place. Keys equal to the pivot go to both sides, which keeps runs
// of equal keys balanced.
template <class K> int partition(K* keys, int* values, int first, int last)
{
    const K pivot = keys[first];
    // Both start one step outside because the loops move before they compare. i is checked against
    // `last`; j needs no check, as the pivot at `first` stops it. Keys 5, 1, 9, 5, 3 become 5, 1,
    // 3, 5, 9, and the answer is 3.
    int i = first, j = last + 1;
    for (;;) {
        do ++i;
        while (i <= last && keys[i] < pivot);
        do --j;
        while (pivot < keys[j]);
        if (i >= j) break;
        swapEntries(keys, values, i, j);
    }
    swapEntries(keys, values, first, j);
    return j;
}

template <class K> void introSort(K* keys, int* values, int first, int last)
{
    if (!keys || !values || first >= last) return;
    int depth = 0;
    // Allows two partitions for each halving of the range: 100 entries halve 6 times, which gives
    // a depth of 12. After that, heap sort bounds the time for unlucky input.
    for (int n = last - first + 1; n > 1; n >>= 1) depth += 2;
    while (last - first + 1 > kInsertionSortSize) {
        if (depth-- == 0) {
            heapSort(keys, values, first, last);
            return;
        }
        medianOfThreeToFirst(keys, values, first, last);
        const int p = partition(keys, values, first, last);
        // The smaller side by recursion, the larger side in the loop.
        if (p - first < last - p) {
            // The recursion gets at most half of the range, so the call depth grows only with the
            // logarithm of its size.
            introSort(keys, values, first, p - 1);
            first = p + 1;
        } else {
            introSort(keys, values, p + 1, last);
            last = p - 1;
        }
    }
    insertionSort(keys, values, first, last);
}

template <class L> zuSmartPointer<zuIntList> sortListIndex(L* keys, zuIntList* index)
{
    if (!keys || keys->getCount() < 1) return {};
    zuSmartPointer<zuIntList> out(index);
    if (!out) out = Qel::Core::zuAdopt(zuIntList::_instantiateFromPool(nullptr));
    const int n = keys->getCount();
    if (!out->setCount(n)) return {}; // the load's budget refused it
    // Starting from 0, 1, 2, entry i ends up telling where the key now at i stood before. Keys 30,
    // 10, 20 become 10, 20, 30 with the index 1, 2, 0. The key list itself is sorted too and must
    // not be permuted again.
    for (int i = 0; i < n; ++i) out->set(i, i);
    introSort(keys->getData(), out->getData(), 0, n - 1);
    return out;
}

template <class L> zuResult permuteList(L* list, const zuIntList* index)
{
    if (!list || !index || list->getCount() != index->getCount()) return Qel::Core::kFailure;
    const int n = list->getCount();
    // All indices are checked before the first write, so a failure leaves the list as it was.
    // Repeated indices are accepted.
    for (int i = 0; i < n; ++i)
        if (index->get(i) < 0 || index->get(i) >= n) return Qel::Core::kFailure;
    using T = std::remove_reference_t<decltype(list->getData()[0])>;
    // Writing from the list into itself would overwrite entries still to be read. With the index
    // 1, 2, 0, the entries a, b, c become b, c, a.
    const std::vector<T> copy(list->getData(), list->getData() + n);
    for (int i = 0; i < n; ++i) list->set(i, copy[size_t(index->get(i))]);
    return Qel::Core::kSuccess;
}

} // namespace

void sortIntKeys(int* keys, int* values, int first, int last) { introSort(keys, values, first, last); }
void sortFloatKeys(float* keys, int* values, int first, int last) { introSort(keys, values, first, last); }

zuSmartPointer<zuIntList> sortIntListIndex(zuIntList* keys, zuIntList* index)
{
    return sortListIndex(keys, index);
}
zuSmartPointer<zuIntList> sortFloatListIndex(zuFloatList* keys, zuIntList* index)
{
    return sortListIndex(keys, index);
}

zuResult permuteIntList(zuIntList* list, const zuIntList* index) { return permuteList(list, index); }
zuResult permuteVec3fList(zuVec3fList* list, const zuIntList* index) { return permuteList(list, index); }

int compareInts(const int* a, const int* b)
{
    // The wider type avoids int overflow: 2000000000 against -2000000000 gives 4000000000, which
    // is cut to INT_MAX and keeps its sign.
    const long long d = (long long)(*a) - (long long)(*b);
    return int(std::clamp<long long>(d, INT_MIN, INT_MAX));
}

void resetNodes(zuObject* root)
{
    if (!root) return;
    auto directory = Qel::Core::zuAdopt(Qel::Core::zuDirectory::_instantiateFromPool(nullptr));
    // The root need not be a node itself; entries of other types are passed over.
    directory->addObject(root, nullptr, 0);
    for (int i = 0; i < directory->getEntryCount(); ++i)
        if (Qel::Core::zuObjectDirEntry* entry = directory->getEntry(i))
            if (Qel::Sg::zuNode* node = Qel::Sg::zuNode::dynamicCast(entry->getObject())) node->reset();
}

void removeNamedObjects(zuObjectListBase* list, const char* name)
{
    if (!list || !name) return;
    while (zuObject* found = list->searchByName(name)) {
        // The loop goes on until the name is no longer found, so duplicates go too. A failed
        // removal must end it, or the same object would be found again without end.
        if (list->removeByValue(found) < 0) return;
    }
}

zuStringRef makeUniqueName(const char* name, const zuObject* self, const zuObjectListBase* list)
{
    const char* base = name ? name : "noname";
    const size_t length = std::strlen(base);
    int count = 0;
    for (int i = 0; list && i < list->getCount(); ++i) {
        const auto* named = Qel::Core::zuNamedObject::dynamicCast(list->get(i));
        if (!named || named == self || !named->hasName()) continue;
        // Counts names that begin with `base`, not just equal ones: for Bob, a list with Bob and
        // Bobby gives 2 and the result Bob_dup_02. `self` is left out above, so its present name
        // does not count.
        if (std::strncmp(named->getName(), base, length) == 0) ++count;
    }
    if (count == 0) return zuStringRef(base);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%s%02d", "_dup_", count);
    return zuStringRef(std::string(base) + suffix);
}

} // namespace Qel::Exp
