// Object lists, data lists, the name map and their file content.
#include "internal.h"
#include <zucore/zuHugePages.h>
#include <zucore/zuLoadBudget.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qel::Core {

// ---- object lists ----------------------------------------------------------------------

namespace {
// Hands every object a container holds to fn: a list's elements, a map's
// values (the references of their file content).
template <class Container, zuObject* (Container::*ObjectAt)(int) const>
void containerReferences(zuObject* o, zuReferenceFn fn, void* data)
{
    // The getter is a template argument, so each instance is a plain function that fits the
    // handler table. Empty slots are handed to fn as null, and the count is read again on every
    // pass.
    auto* c = static_cast<Container*>(o);
    for (int i = 0; i < c->getCount(); ++i) fn((c->*ObjectAt)(i), data);
}

// Binary search over `count` entries in ascending order, compareAt(i)
// comparing entry i with the key: the index of an equal entry, or
// -(insertion point)-1.
template <class CompareAt> int binarySearch(int count, CompareAt compareAt)
{
    // The search keeps the half-open range [lo, hi). With entries 10, 20, 30 and key 25, mid 1
    // moves lo to 2, mid 2 moves hi to 2, and the result is -3, which callers turn back into
    // insertion point 2 with -i - 1.
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        int c = compareAt(mid);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid;
        else
            return mid;
    }
    // The extra -1 keeps a miss at insertion point 0 (-1) apart from a hit at index 0.
    return -lo - 1;
}

int grownCapacity(int need, int current)
{
    // Doubles from the current capacity, but from no less than 4: a need of 1 from 0 gives 4, a
    // need of 9 from 4 gives 16. The doubling runs in 64 bits so that it cannot overflow before
    // the result is capped at the largest int, which still covers the need.
    long long c = current < 4 ? 4 : current;
    while (c < need) c *= 2;
    return int(std::min<long long>(c, 0x7FFFFFFF));
}
} // namespace

namespace {
// Moves a list's block to room for n elements (n at least the count);
// false when memory runs out (the block is unchanged then).
bool resizeBlock(void*& data, int& capacity, int count, int n, size_t elementSize, zuMemoryPool* pool)
{
    // Asking for less than the count shrinks the block to fit and never drops elements, so
    // setCapacity(0) trims the spare room.
    if (n < count) n = count;
    if (n == capacity) return true;
    // What a list grows by counts against the budget of the load under way;
    // growth the budget refuses is not taken (the list stays as it was, and
    // the load says why).
    if (n > capacity &&
        !zuLoadBudget::takeFromCurrent(zuLoadBudget::kGeometryBytes, uint64_t(n - capacity) * elementSize))
        return false;
    // An existing block goes back to the pool it came from, whichever pool the list names now.
    // Only the first block is taken from the list's own pool.
    void* p = data ? zuMemoryPool::poolOf(data)->reallocate(data, size_t(n) * elementSize)
                   : zuMemoryPool::resolve(pool)->allocate(size_t(n) * elementSize);
    // A null block counts as a failure only when room was asked for; with n at 0 it is a valid
    // empty block. The caller's pointer and capacity are still untouched here.
    if (!p && n) {
        zuReportError("out of memory growing a list to %d elements", n);
        return false;
    }
    // A large block is taken in huge pages as it is first touched.
    if (size_t(n) * elementSize >= kHugePageBytes) zuAdviseHugePages(p, size_t(n) * elementSize);
    data = p;
    capacity = n;
    return true;
}
} // namespace

bool zuObjectListBase::setCapacity(int n)
{
    // resizeBlock takes a void*&, which the typed _data cannot bind to, so the pointer passes
    // through a local. On a refusal the local still holds the old block and writing it back
    // changes nothing.
    void* block = _data;
    const bool grown = resizeBlock(block, _capacity, _count, n, sizeof(zuObject*), getMemoryPool());
    _data = static_cast<zuObject**>(block);
    return grown;
}

bool zuObjectListBase::setCount(int n)
{
    if (n < 0) n = 0;
    if (n <= _count) {
        truncate(n);
        return true;
    }
    // The count goes up only once the capacity is known to cover it, so a refused growth leaves
    // the list as it was. New slots are set to null, because later calls read and release whatever
    // a slot holds.
    if (n > _capacity && (!setCapacity(grownCapacity(n, _capacity)) || n > _capacity)) return false;
    std::memset(_data + _count, 0, size_t(n - _count) * sizeof(zuObject*));
    _count = n;
    return true;
}

void zuObjectListBase::truncate(int n)
{
    if (n < 0) n = 0;
    if (n >= _count) return;
    // The count drops before the first release, so code that a release sets off already sees the
    // shorter list.
    int old = _count;
    _count = n;
    if (!holdsReferences()) {
        // These elements are not owned, so the slots are just cleared; the objects may already be
        // gone and must not be touched.
        std::memset(_data + n, 0, size_t(old - n) * sizeof(zuObject*));
        return;
    }
    // Releasing an element may destroy this very list (its owner goes with
    // its last reference): the list holds itself meanwhile (unless it is
    // being destroyed already), and each dropped slot is cleared before its
    // element is released. No scratch copy is made, so lists emptied every
    // frame allocate nothing.
    const bool keepAlive = getRefCount() > 0;
    if (keepAlive) ref();
    // Runs from the last element down to n: from 5 to 2 elements it visits 4, 3 and 2.
    for (int i = old; i-- > n;) {
        zuObject* o = _data[i];
        _data[i] = nullptr;
        zuObject::release(o);
    }
    // This may drop the last reference to the list, so no member may be used after it.
    if (keepAlive) release();
}

namespace {
// Keeps a list alive while an edit that releases several elements runs.
struct KeepAlive {
    // Needed because each single remove may release the object that owns the list. The destructor
    // may be what destroys the list, so the function's result has to be in a local by then.
    const zuObject* o;
    explicit KeepAlive(const zuObject* x) : o(x) { o->ref(); }
    ~KeepAlive() { o->release(); }
};
} // namespace

void zuObjectListBase::set(int i, zuObject* o)
{
    if (i < 0 || i >= _count) {
        zuReportError("list index %d out of range (count %d)", i, _count);
        return;
    }
    // The new object is referenced before the old one is released. Setting a slot to the object it
    // already holds thus takes a count of 1 to 2 and back to 1, where the other order would
    // destroy it. The release comes last, when the slot already holds its new value.
    bool refs = holdsReferences();
    if (refs) zuObject::ref(o);
    zuObject* old = _data[i];
    _data[i] = o;
    if (refs) zuObject::release(old);
}

// Returns the index of the new element, or -1 when no room could be had. The reference is taken
// only after the room is certain, so a failed append leaves the object's count alone.
int zuObjectListBase::append(zuObject* o)
{
    if (_count == _capacity && (!setCapacity(grownCapacity(_count + 1, _capacity)) || _count == _capacity))
        return -1;
    if (holdsReferences()) zuObject::ref(o);
    _data[_count] = o;
    return _count++;
}

// An index equal to the count is allowed and appends. As in append, the object is referenced only
// once there is room, and a failure changes nothing.
bool zuObjectListBase::insert(int i, zuObject* o)
{
    if (i < 0 || i > _count) return false;
    if (_count == _capacity && (!setCapacity(grownCapacity(_count + 1, _capacity)) || _count == _capacity))
        return false;
    std::memmove(_data + i + 1, _data + i, size_t(_count - i) * sizeof(zuObject*));
    if (holdsReferences()) zuObject::ref(o);
    _data[i] = o;
    ++_count;
    return true;
}

bool zuObjectListBase::remove(int i)
{
    if (i < 0 || i >= _count) return false;
    // The gap is closed and the count lowered before the release, because the release can run
    // other code on this list or destroy it. Nothing but the return follows it.
    zuObject* o = _data[i];
    std::memmove(_data + i, _data + i + 1, size_t(_count - i - 1) * sizeof(zuObject*));
    _data[--_count] = nullptr;
    if (holdsReferences()) zuObject::release(o);
    return true;
}

// Compares pointers, not contents, so a null argument finds the first empty slot.
int zuObjectListBase::find(const zuObject* o) const
{
    for (int i = 0; i < _count; ++i)
        if (_data[i] == o) return i;
    return -1;
}

int zuObjectListBase::removeByValue(zuObject* o)
{
    int i = find(o);
    if (i >= 0) remove(i);
    return i;
}

int zuObjectListBase::removeAllByValue(zuObject* o)
{
    KeepAlive keep(this);
    int n = 0;
    // Runs backwards because a removal shifts only the elements after it, which have been looked
    // at already. For a, b, a it removes index 2, passes 1, removes 0 and returns 2.
    for (int i = _count - 1; i >= 0; --i)
        if (_data[i] == o) {
            remove(i);
            ++n;
        }
    return n;
}

// Returns the index of the entry already there, or that of the new one, or -1 when the append
// fails. Identity is tested before cmp, and a null cmp leaves identity as the only test. The scan
// is linear, so the list need not be sorted.
int zuObjectListBase::appendUnique(zuObject* o, zuObjectCompareFn cmp)
{
    for (int i = 0; i < _count; ++i)
        if (_data[i] == o || (cmp && cmp(_data[i], o) == 0)) return i;
    return append(o);
}

bool zuObjectListBase::concatenate(const zuObjectListBase* other)
{
    if (!other) return true;
    int n = other->_count; // self-concatenation appends the old elements once
    // The larger of the two sizes is asked for, since setCapacity with a smaller number would give
    // spare room back. All room is taken up front, so a refusal appends nothing. When a list is
    // appended to itself the loop reads other->_data afresh, and so follows a block that has
    // moved.
    if (!setCapacity(std::max(_capacity, _count + n))) return false;
    for (int i = 0; i < n; ++i) append(other->_data[i]); // within the capacity taken
    return true;
}

// The list must already be in ascending order by the same cmp, which gets the element first and
// the searched object second. Among equal entries any one of them may be returned.
int zuObjectListBase::sortedFind(const zuObject* o, zuObjectCompareFn cmp) const
{
    return binarySearch(_count, [&](int i) { return cmp(_data[i], o); });
}

int zuObjectListBase::sortedAdd(zuObject* o, zuObjectCompareFn cmp)
{
    int i = sortedFind(o, cmp);
    // An equal entry is kept and its index returned, so the object passed in is then neither
    // stored nor referenced. Compare sortedInsert, which does admit equals.
    if (i >= 0) return i;
    i = -i - 1;
    return insert(i, o) ? i : -1;
}

int zuObjectListBase::sortedInsert(zuObject* o, zuObjectCompareFn cmp)
{
    // Finds the place after the last equal entry, so equals stay in the order they were inserted.
    // With keys 1, 2, 2, 3 and a new 2, mid 2 moves lo to 3, mid 3 moves hi to 3, and the object
    // goes in at index 3.
    int lo = 0, hi = _count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (cmp(_data[mid], o) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return insert(lo, o) ? lo : -1;
}

int zuObjectListBase::sortedRemoveByValue(zuObject* o, zuObjectCompareFn cmp)
{
    int i = sortedFind(o, cmp);
    if (i < 0) return -1;
    // Among equal entries, the one that is this object.
    int lo = i, hi = i;
    while (lo > 0 && cmp(_data[lo - 1], o) == 0) --lo;
    while (hi + 1 < _count && cmp(_data[hi + 1], o) == 0) ++hi;
    // The search may have landed on another object with an equal key, so the whole run of equals
    // is checked by pointer. At most one entry is removed; the result is -1 when the run does not
    // contain this very object.
    for (int k = lo; k <= hi; ++k)
        if (_data[k] == o) {
            remove(k);
            return k;
        }
    return -1;
}

int zuObjectListBase::sortedRemoveAllByValue(zuObject* o, zuObjectCompareFn cmp)
{
    KeepAlive keep(this);
    int n = 0;
    while (sortedRemoveByValue(o, cmp) >= 0) ++n;
    return n;
}

void zuObjectListBase::sort(zuObjectCompareFn cmp)
{
    // Only pointers are rearranged, so no reference counts change, and equal elements keep their
    // order.
    if (_count > 1)
        std::stable_sort(_data, _data + _count, [cmp](zuObject* a, zuObject* b) { return cmp(a, b) < 0; });
}

zuObject* zuObjectListBase::searchByName(const char* name, const char* fieldName) const
{
    if (!name) return nullptr;
    for (int i = 0; i < _count; ++i) {
        zuObject* o = _data[i];
        if (!o || !o->getType()) continue;
        // Elements may be of different classes, so the field is looked up for each one. Those
        // without a field of that name, or whose field is not a string, are passed over, and the
        // first match wins.
        zuMetaField* f = o->getType()->getMetaField(fieldName);
        if (f && f->getKind() == zuFieldKind::String && std::strcmp(f->getString(o), name) == 0) return o;
    }
    return nullptr;
}

zuObjectListBase::~zuObjectListBase()
{
    // The core empties lists in userDeallocateFields; this covers lists
    // whose storage outlived that (none should).
    if (_data) zuMemoryPool::poolOf(_data)->free(_data);
    _data = nullptr;
}

namespace {
void releaseStorage(zuObjectListBase* l, int& count, int& capacity, zuObject**& data)
{
    // The elements must be released while the block still exists, since truncate reads them from
    // it. Clearing the pointer afterwards keeps the destructor from freeing the block a second
    // time.
    l->truncate(0);
    if (data) zuMemoryPool::poolOf(data)->free(data);
    data = nullptr;
    capacity = 0;
    count = 0;
}
} // namespace

struct zuListAccess {
    static void clear(zuObjectListBase* l) { releaseStorage(l, l->_count, l->_capacity, l->_data); }
    // A copy whose room is refused stays empty (the load says why).
    static void copyElements(zuObjectListBase* d, const zuObjectListBase* s, bool mapCopies)
    {
        // Room for all elements is taken first, so the appends need not grow the block. With
        // mapCopies each element is replaced by what zuCopyReference returns for it; otherwise
        // both lists point at the same objects.
        d->truncate(0);
        if (!d->setCapacity(s->_count)) return;
        for (int i = 0; i < s->_count; ++i) d->append(mapCopies ? zuCopyReference(s->_data[i]) : s->_data[i]);
    }
    static void clearData(zuDataList* l);
};

void zuObjectList::userDeallocateFields() { zuListAccess::clear(this); }
void zuNonRefCountedObjectList::userDeallocateFields() { zuListAccess::clear(this); }

void zuObjectList::userCopyShallow(const zuObject* s)
{
    // Any kind of object list will do as the source, counting or not; whether the copies are
    // referenced depends on the destination. A source that is no object list leaves this one
    // unchanged.
    if (auto* src = dynamic_cast<const zuObjectListBase*>(s)) zuListAccess::copyElements(this, src, false);
}
void zuObjectList::userCopyDeep(const zuObject* s)
{
    if (auto* src = dynamic_cast<const zuObjectListBase*>(s)) zuListAccess::copyElements(this, src, true);
}
void zuNonRefCountedObjectList::userCopyShallow(const zuObject* s)
{
    if (auto* src = dynamic_cast<const zuObjectListBase*>(s)) zuListAccess::copyElements(this, src, false);
}
// Even a deep copy of this list keeps pointing at the source's objects, not at copies of them.
void zuNonRefCountedObjectList::userCopyDeep(const zuObject* s) { userCopyShallow(s); }

bool zuObjectList::userIsAlikeShallow(const zuObject* o) const
{
    // The cast is unchecked, so the caller must pass an object list. Elements are compared by
    // identity and in order.
    auto* other = static_cast<const zuObjectListBase*>(o);
    if (other->getCount() != getCount()) return false;
    for (int i = 0; i < getCount(); ++i)
        if (get(i) != other->get(i)) return false;
    return true;
}
bool zuObjectList::userIsAlikeDeep(const zuObject* o) const
{
    auto* other = static_cast<const zuObjectListBase*>(o);
    if (other->getCount() != getCount()) return false;
    for (int i = 0; i < getCount(); ++i) {
        zuObject* a = get(i);
        zuObject* b = other->get(i);
        // The same pointer, or null on both sides, counts as alike without a deeper look; null
        // against an object does not.
        if (a != b && (!a || !b || !a->isAlikeDeep(b))) return false;
    }
    return true;
}
bool zuNonRefCountedObjectList::userIsAlikeShallow(const zuObject* o) const
{
    auto* other = static_cast<const zuObjectListBase*>(o);
    if (other->getCount() != getCount()) return false;
    for (int i = 0; i < getCount(); ++i)
        if (get(i) != other->get(i)) return false;
    return true;
}

namespace {
void writeObjectList(const zuObject* o, zuContentWriter& w)
{
    // The layout is the count followed by one reference per slot, empty slots included, so that
    // indices survive a round trip. readObjectList must stay in step with it.
    auto* l = static_cast<const zuObjectListBase*>(o);
    w.writeU32(uint32_t(l->getCount()));
    for (int i = 0; i < l->getCount(); ++i) w.writeRef(l->get(i));
}
bool readObjectList(zuObject* o, zuContentReader& r)
{
    auto* l = static_cast<zuObjectListBase*>(o);
    uint32_t n;
    if (!r.readCount(n, 4)) return false;
    l->truncate(0);
    if (!l->setCapacity(int(n))) return r.fail("list too large");
    zuMetaObject* element = o->getType()->getElementType();
    for (uint32_t i = 0; i < n; ++i) {
        // Each reference is read against the list's element class. If one fails, the elements read
        // so far remain in the list.
        zuObject* e = nullptr;
        if (!r.readRef(e, element)) return false;
        l->append(e);
    }
    return true;
}
// A list that holds no counts (back pointers) hands over no references.
void objectListReferences(zuObject* o, zuReferenceFn fn, void* data)
{
    auto* l = static_cast<zuObjectListBase*>(o);
    if (!l->holdsReferences()) return;
    // The block and the count are read once, so fn must not resize the list while this runs.
    zuObject* const* objects = l->getData();
    for (int i = 0, n = l->getCount(); i < n; ++i) fn(objects[i], data);
}
const zuContentHandler kObjectListContent{&writeObjectList, &readObjectList, &objectListReferences};
} // namespace

void zuObjectList::zezRegisterUser() { zuSetContentHandler(_Meta, &kObjectListContent); }
void zuNonRefCountedObjectList::zezRegisterUser() { zuSetContentHandler(_Meta, &kObjectListContent); }

ZU_CLASS(zuObjectList, zuObject, ZU_CONCRETE | ZU_USER_HOOK)
ZU_CLASS(zuNonRefCountedObjectList, zuObject, ZU_CONCRETE | ZU_USER_HOOK)
ZU_CLASS(zuObjectListList, zuObjectList, ZU_CONCRETE)

// ---- data lists ----------------------------------------------------------------------------

size_t zuDataList::getElementSize() const
{
    // Falls back to 1 when the class gives no element size, so that offsets and divisions by the
    // size never meet a zero.
    size_t s = getType() ? getType()->getElementSize() : 0;
    return s ? s : 1;
}

namespace {
bool isStringList(const zuDataList* l)
{
    return l->getType() && l->getType()->getElementKind() == zuFieldKind::String;
}
} // namespace

void* zuDataList::getElement(int i) const
{
    if (i < 0 || i >= _count) return nullptr;
    return static_cast<char*>(_data) + size_t(i) * getElementSize();
}

bool zuDataList::setCapacity(int n)
{
    return resizeBlock(_data, _capacity, _count, n, getElementSize(), getMemoryPool());
}

bool zuDataList::setCount(int n)
{
    if (n < 0) n = 0;
    if (n <= _count) {
        truncate(n);
        return true;
    }
    if (n > _capacity && (!setCapacity(grownCapacity(n, _capacity)) || n > _capacity)) return false;
    // New elements start as zero bytes. String lists rely on this too: appendElement assigns to
    // such a slot as to an existing zuStringRef.
    const size_t es = getElementSize();
    std::memset(static_cast<char*>(_data) + size_t(_count) * es, 0, size_t(n - _count) * es);
    _count = n;
    return true;
}

void zuDataList::truncate(int n)
{
    if (n < 0) n = 0;
    if (n >= _count) return;
    // Only strings own something that must be given up. Other elements leave their old bytes
    // behind, which setCount zeroes again before the slots are reused.
    if (isStringList(this)) {
        auto* s = static_cast<zuStringRef*>(_data);
        for (int i = n; i < _count; ++i) {
            s[i].~zuStringRef();
            std::memset(static_cast<void*>(&s[i]), 0, sizeof(zuStringRef));
        }
    }
    _count = n;
}

int zuDataList::appendElement(const void* e)
{
    // The element e must not lie inside this list, as setCount may move the block before e is
    // read. Strings are assigned instead of copied as bytes, so that the list gets a reference of
    // its own.
    int i = _count;
    if (!setCount(_count + 1)) return -1;
    if (isStringList(this))
        static_cast<zuStringRef*>(_data)[i] = *static_cast<const zuStringRef*>(e);
    else
        std::memcpy(getElement(i), e, getElementSize());
    return i;
}

bool zuDataList::insertElement(int i, const void* e)
{
    if (i < 0 || i > _count) return false;
    int old = _count;
    if (!setCount(_count + 1)) return false;
    size_t es = getElementSize();
    char* base = static_cast<char*>(_data);
    std::memmove(base + size_t(i + 1) * es, base + size_t(i) * es, size_t(old - i) * es);
    // After the shift the gap still holds the bytes of the element that moved up: a, b becomes a,
    // b, b when inserting at 1. Without clearing it, assigning a string here would drop the
    // reference that the moved element now owns.
    std::memset(base + size_t(i) * es, 0, es);
    if (isStringList(this))
        static_cast<zuStringRef*>(_data)[i] = *static_cast<const zuStringRef*>(e);
    else
        std::memcpy(base + size_t(i) * es, e, es);
    return true;
}

bool zuDataList::remove(int i)
{
    if (i < 0 || i >= _count) return false;
    size_t es = getElementSize();
    char* base = static_cast<char*>(_data);
    // The removed string is destroyed before its bytes are overwritten. The last slot is zeroed
    // below because its bytes were moved down, and only one copy may own the string.
    if (isStringList(this)) static_cast<zuStringRef*>(_data)[i].~zuStringRef();
    std::memmove(base + size_t(i) * es, base + size_t(i + 1) * es, size_t(_count - i - 1) * es);
    --_count;
    std::memset(base + size_t(_count) * es, 0, es);
    return true;
}

int zuDataList::findElement(const void* e) const
{
    size_t es = getElementSize();
    // Elements are compared as raw bytes. For floats this means that 0.0 does not find -0.0, and
    // for strings that the reference itself is compared, not its characters.
    for (int i = 0; i < _count; ++i)
        if (std::memcmp(static_cast<char*>(_data) + size_t(i) * es, e, es) == 0) return i;
    return -1;
}

int zuDataList::sortedFindElement(const void* e, zuDataCompareFn cmp) const
{
    size_t es = getElementSize();
    return binarySearch(_count, [&](int i) { return cmp(static_cast<char*>(_data) + size_t(i) * es, e); });
}

int zuDataList::sortedInsertElement(const void* e, zuDataCompareFn cmp)
{
    // With equal entries present, the new element goes in front of the one the search hit, unlike
    // the object lists' sortedInsert, which places it after all equals.
    int i = sortedFindElement(e, cmp);
    if (i < 0) i = -i - 1;
    return insertElement(i, e) ? i : -1;
}

void zuListAccess::clearData(zuDataList* l)
{
    l->truncate(0);
    if (l->_data) zuMemoryPool::poolOf(l->_data)->free(l->_data);
    l->_data = nullptr;
    l->_capacity = 0;
}

void zuDataList::userDeallocateFields() { zuListAccess::clearData(this); }
zuDataList::~zuDataList()
{
    if (_data) zuMemoryPool::poolOf(_data)->free(_data);
    _data = nullptr;
}

void zuDataList::userCopyShallow(const zuObject* s)
{
    auto* src = static_cast<const zuDataList*>(s);
    // A source with another element size leaves the list unchanged, as its bytes could not be
    // copied across. Strings go one by one through appendElement so that each copy takes its own
    // reference; everything else is copied as one block.
    if (src->getElementSize() != getElementSize()) return;
    // A copy whose room is refused stays empty (the load says why).
    truncate(0);
    if (!setCapacity(src->_count)) return;
    if (isStringList(this)) {
        for (int i = 0; i < src->_count; ++i) appendElement(src->getElement(i));
    } else if (setCount(src->_count) && src->_count) {
        std::memcpy(_data, src->_data, size_t(src->_count) * getElementSize());
    }
}

bool zuDataList::userIsAlikeShallow(const zuObject* o) const
{
    auto* other = static_cast<const zuDataList*>(o);
    if (other->_count != _count) return false;
    // Two empty lists are alike without calling memcmp, as their blocks may be null. Both lists
    // must have the same element size, since only this list's is used.
    return _count == 0 || std::memcmp(_data, other->_data, size_t(_count) * getElementSize()) == 0;
}

namespace {
bool persistentElements(const zuObject* o)
{
    // Raw pointers mean nothing in another run of the program, so such lists are written as empty
    // and read back only with a count of 0.
    zuFieldKind k = o->getType()->getElementKind();
    return k != zuFieldKind::RawRef;
}
void writeDataList(const zuObject* o, zuContentWriter& w)
{
    auto* l = static_cast<const zuDataList*>(o);
    if (!persistentElements(o)) {
        w.writeU32(0);
        w.writeU32(uint32_t(l->getElementSize()));
        return;
    }
    w.writeU32(uint32_t(l->getCount()));
    w.writeU32(uint32_t(l->getElementSize()));
    if (isStringList(l)) {
        for (int i = 0; i < l->getCount(); ++i)
            w.writeString(*static_cast<const zuStringRef*>(l->getElement(i)));
    } else if (l->getCount()) {
        w.writeBytes(l->getData(), size_t(l->getCount()) * l->getElementSize());
    }
}
bool readDataList(zuObject* o, zuContentReader& r)
{
    auto* l = static_cast<zuDataList*>(o);
    uint32_t n, es;
    if (!r.readU32(n) || !r.readU32(es)) return false;
    // The size in the file has to equal that of the class before any bytes are taken over,
    // otherwise every element after the first would be misplaced.
    if (es != l->getElementSize()) return r.fail("list element size does not match its class");
    if (!persistentElements(o)) return n == 0 || r.fail("run-time list with elements");
    if (isStringList(l)) {
        // The count is held against the data left before any room is taken, so a damaged count
        // cannot ask for a huge block.
        if (n > r.remaining() / 4) return r.fail("list count exceeds the data");
        l->truncate(0);
        if (!l->setCapacity(int(n))) return r.fail("list too large");
        for (uint32_t i = 0; i < n; ++i) {
            zuStringRef s;
            if (!r.readString(s)) return false;
            l->appendElement(&s); // within the capacity taken
        }
        return true;
    }
    // Dividing the remaining bytes avoids the overflow that n * es could bring. With 10 bytes left
    // and elements of 4, at most 2 are accepted.
    if (es == 0 || n > r.remaining() / es) return r.fail("list count exceeds the data");
    if (!l->setCount(int(n))) return r.fail("list too large");
    if (n && !r.readBytes(l->getData(), size_t(n) * es)) return false;
    // A bool may hold only 0 or 1 in C++, so any other nonzero byte from the file is turned into
    // 1.
    if (o->getType()->getElementKind() == zuFieldKind::Bool) {
        auto* b = static_cast<unsigned char*>(l->getData());
        for (uint32_t i = 0; i < n; ++i) b[i] = b[i] ? 1 : 0;
    }
    return true;
}
const zuContentHandler kDataListContent{&writeDataList, &readDataList, nullptr};
} // namespace

void zuDataList::zezRegisterUser() { zuSetContentHandler(_Meta, &kDataListContent); }

ZU_CLASS(zuDataList, zuObject, ZU_CONCRETE | ZU_USER_HOOK)
ZU_CLASS(zuIntList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuUnsignedIntList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuUnsignedShortList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuUnsignedCharList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuFloatList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuDoubleList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuLongList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuLongStack, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuBoolList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuPointerList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuStringRefList, zuDataList, ZU_CONCRETE)
ZU_CLASS(zuIntListList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuFloatListList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuPointerListList, zuObjectList, ZU_CONCRETE)

// ---- compound lists ---------------------------------------------------------------------------

bool zuCompoundList::setCapacity(int n)
{
    // The records move to a new block through relocateRecords, so that a
    // record holding a pointer into itself stays whole.
    if (n < _count) n = _count;
    if (n == _capacity) return true;
    void* block = nullptr;
    int capacity = 0;
    // The new block starts from nothing, so the load budget is charged for all n records and not
    // just the growth. The old block lives on until the records have moved, and a refusal leaves
    // it untouched.
    if (n && !resizeBlock(block, capacity, 0, n, recordSize(), getMemoryPool())) return false;
    if (_count) relocateRecords(block, _data, _count);
    if (_data) zuMemoryPool::poolOf(_data)->free(_data);
    _data = block;
    _capacity = capacity;
    return true;
}

bool zuCompoundList::setCount(int n)
{
    if (n < 0) n = 0;
    if (n <= _count) {
        truncate(n);
        return true;
    }
    if (n > _capacity && (!setCapacity(grownCapacity(n, _capacity)) || n > _capacity)) return false;
    // Records are constructed and not just zeroed, since their classes may need more than zero
    // bytes. The count rises only afterwards.
    constructRecords(static_cast<char*>(_data) + size_t(_count) * recordSize(), n - _count);
    _count = n;
    return true;
}

void zuCompoundList::truncate(int n)
{
    if (n < 0) n = 0;
    if (n >= _count) return;
    destroyRecords(static_cast<char*>(_data) + size_t(n) * recordSize(), _count - n);
    _count = n;
}

bool zuCompoundList::openGap(int i, int n)
{
    if (i < 0 || i > _count || n < 0) return false;
    if (_count + n > _capacity &&
        (!setCapacity(grownCapacity(_count + n, _capacity)) || _count + n > _capacity))
        return false;
    size_t rs = recordSize();
    char* base = static_cast<char*>(_data);
    // With 5 records, i at 2 and n at 2, records 2 to 4 move to 4 to 6, and slots 2 and 3 are then
    // constructed anew. Source and target may overlap, which relocateRecords has to cope with.
    relocateRecords(base + size_t(i + n) * rs, base + size_t(i) * rs, _count - i);
    constructRecords(base + size_t(i) * rs, n);
    _count += n;
    return true;
}

bool zuCompoundList::remove(int i)
{
    if (i < 0 || i >= _count) return false;
    size_t rs = recordSize();
    char* base = static_cast<char*>(_data);
    // The record is destroyed first, so that the following ones are relocated into raw storage.
    // The relocation leaves the last slot empty, so it needs no destroying.
    destroyRecords(base + size_t(i) * rs, 1);
    relocateRecords(base + size_t(i) * rs, base + size_t(i + 1) * rs, _count - i - 1);
    --_count;
    return true;
}

void zuCompoundList::userCopyShallow(const zuObject* s)
{
    auto* src = static_cast<const zuCompoundList*>(s);
    // A copy whose room is refused stays empty (the load says why).
    truncate(0);
    // setCount constructs every record first, so copyRecord always writes onto a living one.
    if (!setCount(src->_count)) return;
    size_t rs = recordSize();
    for (int i = 0; i < _count && i < src->_count; ++i)
        copyRecord(static_cast<char*>(_data) + size_t(i) * rs,
                   static_cast<const char*>(src->_data) + size_t(i) * rs);
}

void zuCompoundList::userDeallocateFields()
{
    truncate(0);
    if (_data) zuMemoryPool::poolOf(_data)->free(_data);
    _data = nullptr;
    _capacity = 0;
}

zuCompoundList::~zuCompoundList()
{
    if (_data) zuMemoryPool::poolOf(_data)->free(_data);
    _data = nullptr;
}

ZU_CLASS(zuCompoundList, zuObject, ZU_CONCRETE)
ZU_CLASS(zuStringObjList, zuCompoundList, ZU_CONCRETE)

// ---- name map ------------------------------------------------------------------------------------

struct zuObjectStringMap::Impl {
    // The items stay in the order they were added, and index gives each name's position among
    // them. The two must change together. The key held in an item also keeps its string entry
    // alive, on whose address the index depends.
    std::vector<std::pair<zuStringRef, zuObject*>> items;
    std::unordered_map<const zuStringEntry*, size_t> index;
};

zuObjectStringMap::Impl* zuObjectStringMap::impl()
{
    if (!_impl) _impl = new Impl();
    return _impl;
}

void zuObjectStringMap::add(const char* name, zuObject* o)
{
    if (!name) return;
    zuStringRef key(name);
    Impl* m = impl();
    // The new object is referenced before an old one is released, so adding the same object again
    // under its name cannot destroy it. A replaced entry keeps its position.
    zuObject::ref(o);
    auto it = m->index.find(key.handle());
    if (it != m->index.end()) {
        zuObject* old = m->items[it->second].second;
        m->items[it->second].second = o;
        zuObject::release(old);
        return;
    }
    m->index[key.handle()] = m->items.size();
    m->items.emplace_back(key, o);
}

zuObject* zuObjectStringMap::lookup(const char* name) const
{
    if (!_impl || !name) return nullptr;
    zuStringRef key(name);
    auto it = _impl->index.find(key.handle());
    // A null result means either an unknown name or a name stored with a null object.
    return it == _impl->index.end() ? nullptr : _impl->items[it->second].second;
}

bool zuObjectStringMap::remove(const char* name)
{
    if (!_impl || !name) return false;
    zuStringRef key(name);
    auto it = _impl->index.find(key.handle());
    if (it == _impl->index.end()) return false;
    size_t at = it->second;
    zuObject* old = _impl->items[at].second;
    _impl->items.erase(_impl->items.begin() + long(at));
    _impl->index.erase(it);
    // Erasing an item moves all later ones down by one, so their positions must follow: removing A
    // from A, B, C takes B from 1 to 0 and C from 2 to 1. This makes a removal linear in the size
    // of the map.
    for (auto& kv : _impl->index)
        if (kv.second > at) --kv.second;
    // Released last, when items and index agree again, because the release may run code that uses
    // this map.
    zuObject::release(old);
    return true;
}

void zuObjectStringMap::removeAll()
{
    if (!_impl) return;
    Impl* m = _impl;
    // The map is detached before anything is released, so code that a release sets off finds an
    // empty map instead of one half torn down.
    _impl = nullptr;
    for (auto& kv : m->items) zuObject::release(kv.second);
    delete m;
}

int zuObjectStringMap::getCount() const { return _impl ? int(_impl->items.size()) : 0; }
const char* zuObjectStringMap::getName(int i) const
{
    return (_impl && i >= 0 && size_t(i) < _impl->items.size()) ? _impl->items[size_t(i)].first.c_str()
                                                                : nullptr;
}
zuObject* zuObjectStringMap::getObject(int i) const
{
    return (_impl && i >= 0 && size_t(i) < _impl->items.size()) ? _impl->items[size_t(i)].second : nullptr;
}
zuObjectStringMap::~zuObjectStringMap() { removeAll(); }

void zuObjectStringMap::userCopyShallow(const zuObject* s)
{
    auto* src = static_cast<const zuObjectStringMap*>(s);
    removeAll();
    for (int i = 0; i < src->getCount(); ++i) add(src->getName(i), src->getObject(i));
}
void zuObjectStringMap::userCopyDeep(const zuObject* s)
{
    auto* src = static_cast<const zuObjectStringMap*>(s);
    removeAll();
    // Names are added in the source's order, so positions carry over; only the objects go through
    // zuCopyReference.
    for (int i = 0; i < src->getCount(); ++i) add(src->getName(i), zuCopyReference(src->getObject(i)));
}

namespace {
void writeMap(const zuObject* o, zuContentWriter& w)
{
    auto* m = static_cast<const zuObjectStringMap*>(o);
    w.writeU32(uint32_t(m->getCount()));
    for (int i = 0; i < m->getCount(); ++i) {
        const char* n = m->getName(i);
        w.writeString(n, std::strlen(n));
        w.writeRef(m->getObject(i));
    }
}
bool readMap(zuObject* o, zuContentReader& r)
{
    auto* m = static_cast<zuObjectStringMap*>(o);
    uint32_t n;
    if (!r.readCount(n, 8)) return false;
    m->removeAll();
    for (uint32_t i = 0; i < n; ++i) {
        zuStringRef name;
        zuObject* e = nullptr;
        if (!r.readString(name) || !r.readRef(e, nullptr)) return false;
        // A name that occurs twice in the data keeps its first position but takes the later
        // object, so the map can end up with fewer than n entries.
        m->add(name.c_str(), e);
    }
    return true;
}
const zuContentHandler kMapContent{&writeMap, &readMap,
                                   &containerReferences<zuObjectStringMap, &zuObjectStringMap::getObject>};
} // namespace

void zuObjectStringMap::zezRegisterUser() { zuSetContentHandler(_Meta, &kMapContent); }
ZU_CLASS(zuObjectStringMap, zuObject, ZU_CONCRETE | ZU_USER_HOOK)

} // namespace Qel::Core

namespace Qel::Utils {
ZU_CLASS(zuNonRefCountedObjectStack, Qel::Core::zuNonRefCountedObjectList, Qel::Core::ZU_CONCRETE)
}
