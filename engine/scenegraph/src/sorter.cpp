/*
 * Gathers the drawables of a frame into packages, each tied to a list of state attributes, then
 * orders the packages and flattens them into one display list without repeating state already in
 * force. A frame runs from reset, through addGeometry, addLightSet and the compound calls, to
 * getOutput, which does the sorting and writing once. Sorting moves only integer indices, never
 * the packages. The reduction works through records shared with the attribute stacks (the last
 * attribute written per slot) and through two handle lists that say which slots the current and
 * previous state set. Those records carry over from one pass to the next, so the order of the
 * passes in getOutput matters.
 */
#include <zusg/zuSorter.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace Qel::Sg {

using Qel::Attrs::zuBlendStateAttr;
using Qel::Attrs::zuClearAttr;
using Qel::Attrs::zuCullFaceAttr;
using Qel::Attrs::zuDepthWriteStateAttr;
using Qel::Attrs::zuDisplayListAttr;
using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuGeometrySetAttr;
using Qel::Attrs::zuModelViewMatrixAttr;
using Qel::Attrs::zuTextureBindAttr;
using Qel::Core::zuIntList;
using Qel::Core::zuObjectListBase;

namespace {

// With any of these bits set, addGeometry looks up the blend state to tell transparent geometry
// apart. With none, only _forceNoSeparate makes geometry count as transparent.
constexpr int kTransparentBits =
    zuSorter::SORT_TRANSPARENT | zuSorter::SORT_TRANSPARENT_DISTANCE | zuSorter::SORT_TRANSPARENT_TEXTURE;
// With none of these bits set, opaque geometry outside a compound package skips packaging and goes
// straight into the display list.
constexpr int kOpaqueBits = zuSorter::PACKAGE_OPAQUE | zuSorter::SORT_OPAQUE;
constexpr int kOpaqueSortBits = zuSorter::SORT_OPAQUE;
// How many packages ahead the reduction fetches a package, its lists and
// their entries.
constexpr int kPrefetchPackage = 12;
// The distances must shrink in this order, because a package has to be in the cache before its
// list pointers are read. Package 12 is fetched at step 0, its lists at step 4, its entries at
// step 8, and it is used at step 12.
constexpr int kPrefetchLists = 8;
constexpr int kPrefetchEntries = 4;

// Three-way comparison of texture keys (address order of the bindings).
int compareKeys(const void* a, const void* b)
{
    // std::less gives a total order even for pointers into unrelated objects, which the built-in <
    // does not promise. The sorts below need that.
    std::less<const void*> before;
    return before(a, b) ? -1 : (before(b, a) ? 1 : 0);
}

void fillOrder(zuIntList* order, int n)
{
    if (!order->setCount(n)) return;
    int32_t* d = order->getData();
    for (int i = 0; i < n; ++i) d[i] = i;
}

// The comparison receives package indices, not positions in the order list, and must be a strict
// weak ordering. std::sort is not stable, so entries that compare equal may end in either order.
template <class Less> void sortOrder(zuIntList* order, Less less)
{
    std::sort(order->getData(), order->getData() + order->getCount(), less);
}

// One entry per attribute, or one per list entry, appended in order.
void appendAll(zuObjectListBase* out, const zuObjectListBase* in)
{
    const int n = in->getCount();
    // Growing to at least double keeps repeated small appends cheap: with 15 entries, capacity 16
    // and 3 to add, the request is max(18, 32) = 32.
    if (out->getCount() + n > out->getCapacity())
        (void)out->setCapacity(std::max(out->getCount() + n, 2 * out->getCapacity())); // a hint
    for (int i = 0; i < n; ++i) out->append((*in)[i]);
}

} // namespace

// With a render list flag and a geometry set present, the set stands for the whole geometry as one
// drawable. In the other cases each attribute is appended by itself, and a geometry without
// attributes adds nothing.
void zuAppendGeometryDrawables(zuGeometry* geometry, zuObjectListBase* out)
{
    if (geometry->getFlags() & (zuNode::USE_RENDER_LIST | zuNode::USE_RENDER_LIST_DELETE_ORIGINAL)) {
        if (zuGeometrySetAttr* set = geometry->getGeoSet()) {
            // Only an empty set is filled, so adding the same geometry again does not duplicate
            // its entries. Attributes that are not geometry attributes are left out of the set.
            if (set->getGeometryAttrs()->getCount() == 0 && geometry->getAttrs())
                for (int i = 0, n = geometry->getAttrCount(); i < n; ++i)
                    if (auto* g = zuGeometryAttr::dynamicCast(geometry->getAttr(i)))
                        set->appendGeometryAttr(g);
            out->append(set);
            return;
        }
    }
    if (zuAttrList* attrs = geometry->getAttrs()) appendAll(out, attrs);
}

// ---- zuRenderPackage --------------------------------------------------------------------

void zuRenderPackage::build(zuGeometry* geometry, zuAttrStackManager* manager)
{
    // The address of the texture binding is the sort key; it is compared but never followed. build
    // leaves _cachedStateAttrs alone and relies on allocateRenderPackage having pointed it at
    // _stateAttrs, the list flushed into here.
    _sortingCache = manager->getTop(zuTextureBindAttr::getClassMeta(), 0);
    manager->flushAttrs(_stateAttrs);
    _geomAttrs->removeAll();
    zuAppendGeometryDrawables(geometry, _geomAttrs);
}

void zuRenderPackage::draw(zuVisualContext* vc) const
{
    // State goes first so that the geometry is drawn under it. Null entries are passed over in
    // both lists.
    if (_cachedStateAttrs)
        for (int i = 0, n = _cachedStateAttrs->getCount(); i < n; ++i)
            if (zuAttr* a = (*_cachedStateAttrs)[i]) a->draw(vc);
    for (int i = 0, n = _geomAttrs->getCount(); i < n; ++i)
        if (zuAttr* a = (*_geomAttrs)[i]) a->draw(vc);
}

int zuRenderPackage::getVertexCount() const
{
    int total = 0;
    for (int i = 0, n = _geomAttrs->getCount(); i < n; ++i)
        if (auto* g = zuGeometryAttr::dynamicCast((*_geomAttrs)[i])) total += g->getVertexCount();
    return total;
}

void zuRenderPackage::userInstantiate(bool fromFile)
{
    zuObject::userInstantiate(fromFile);
    // A state list that is already set is kept, since it may be one borrowed from another package;
    // the package's own list is only the fallback.
    if (!_cachedStateAttrs) _cachedStateAttrs = _stateAttrs;
}

void zuRenderPackage::postFileRead()
{
    zuObject::postFileRead();
    // A texture key is an address of the writing process.
    _sortingCache = nullptr;
    if (!_cachedStateAttrs) _cachedStateAttrs = _stateAttrs;
}

// ---- zuSorter: set-up and frame life cycle -------------------------------------------------

void zuSorter::setUpFrameLayout()
{
    // The order of entries here is the drawing order. Both lists are appended while still empty:
    // addLightSet fills the first during the frame, and getOutput fills the second at its end, yet
    // both come ahead of everything added later.
    _dlist->removeAll();
    _dlist->append(_lightAttrs);
    _dlist->append(_firstAttrs);
}

void zuSorter::userInstantiate(bool fromFile)
{
    zuObject::userInstantiate(fromFile);
    // After a file read, postFileRead does the layout through reset and refills the empty
    // package's lists. It leaves the depth write and cull face attributes as they are.
    if (fromFile) return;
    setUpFrameLayout();
    _depthWriteDisable->disable();
    _cullFaceFront->setFace(zuCullFaceAttr::kFront);
    _cullFaceFront->enable();
    _cullFaceBack->setFace(zuCullFaceAttr::kBack);
    _cullFaceBack->enable();
    // The empty package sets no state, so reducing it sends each slot the previous state had set
    // back to its default. The one-entry package list and the index list holding 0 let it pass
    // through the same reduction as real packages.
    _emptyRenderPackage->_cachedStateAttrs = _emptyRenderPackage->_stateAttrs;
    _emptyRenderPackageList->removeAll();
    _emptyRenderPackageList->append(_emptyRenderPackage);
    _emptyRenderPackageIndices->removeAll();
    _emptyRenderPackageIndices->append(0);
}

void zuSorter::postFileRead()
{
    zuObject::postFileRead();
    // Frame contents are not carried over: the sorter starts a new frame.
    _emptyRenderPackage->_cachedStateAttrs = _emptyRenderPackage->_stateAttrs;
    _emptyRenderPackageList->removeAll();
    _emptyRenderPackageList->append(_emptyRenderPackage);
    _emptyRenderPackageIndices->removeAll();
    _emptyRenderPackageIndices->append(0);
    _compoundPackage.reset();
    _compoundPackageNestCount = 0;
    reset();
}

void zuSorter::reset()
{
    _isCompoundPackageOpen = false;
    _compoundPackageNestCount = 0;
    // A compound still open at this point is not yet in _closedCompounds, because only
    // endCompoundRenderPackage records it there, so its list is emptied separately.
    if (_compoundPackage) _compoundPackage->_theMass->removeAll();
    _compoundPackage.reset();
    _outputCreated = false;
    _transpPackages->removeAll();
    _opaquePackages->removeAll();
    _firstPackages->removeAll();
    // Only packages that closed as compound packages hold sub-packages.
    if (_closedCompounds) {
        for (int i = 0, n = _closedCompounds->getCount(); i < n; ++i)
            (*_closedCompounds)[i]->_theMass->removeAll();
        _closedCompounds->removeAll();
    }
    // The pool is reset after the package lists have been emptied, since allocateRenderPackage may
    // then hand out the same objects again. The opaque index list is deliberately not touched in
    // this method: orderOpaquePackages can start from it in the next frame.
    _renderPackagePool->reset();
    _firstAttrs->removeAll();
    _transpAttrs->removeAll();
    _opaqueAttrs->removeAll();
    _lastEmptyRenderPackageAttrs->removeAll();
    _firstEmptyRenderPackageAttrs->removeAll();
    _lightAttrs->removeAll();
    setUpFrameLayout();
    _curList->removeAll();
    _prevList->removeAll();
    // Without this, the first geometry of the new frame could join a package of the old one when
    // the stack has not changed.
    _cachedPackage = nullptr;
}

// A package from the pool may have served before, so the fields that callers do not always set are
// restored here. Its lists are not emptied: build and addGeometry clear the drawables, and
// beginCompoundRenderPackage clears the sub-packages.
zuRenderPackage* zuSorter::allocateRenderPackage()
{
    zuRenderPackage* p = _renderPackagePool->allocate();
    p->_cachedStateAttrs = p->_stateAttrs;
    p->_distance = 0.0f;
    p->_isCompound = false;
    return p;
}

// ---- input ----------------------------------------------------------------------------------

void zuSorter::addGeometry(zuGeometry* geometry, zuAttrStackManager* manager)
{
    if (!manager) return;
    // A null geometry makes no package; the manager just flushes into the display list.
    if (!geometry) {
        manager->flushUpdateAttrsNoReset(_dlist->getAttrs());
        return;
    }
    bool transparent = false;
    if (_mode & kTransparentBits) {
        auto* blend =
            zuBlendStateAttr::dynamicCast(manager->getTopOrDefault(zuBlendStateAttr::getClassMeta()));
        transparent = blend && blend->getState();
    }
    // Treating everything as transparent puts opaque and blended geometry into one list, so the
    // two are not split into separate passes.
    if (_forceNoSeparate) transparent = true;

    // Geometry written here precedes all packaged geometry of the opaque and transparent passes,
    // because getOutput appends those passes at the end of the display list.
    if (!(_mode & kOpaqueBits) && !_isCompoundPackageOpen && !transparent) {
        manager->flushUpdateAttrsNoReset(_dlist->getAttrs());
        zuAppendGeometryDrawables(geometry, _dlist->getAttrs());
        return;
    }

    const bool needDistance =
        (_mode & REQUIRE_OPAQUE_DISTANCE) || ((_mode & SORT_TRANSPARENT_DISTANCE) && transparent);
    zuRenderPackage* package;
    if (manager->_stackChanged || !_cachedPackage) {
        package = allocateRenderPackage();
        package->build(geometry, manager);
    } else if (!needDistance) {
        // With the same state and no distance to keep, the drawables join the last package. Ten
        // such geometries in a row thus make one package, and the state is compared once.
        zuAppendGeometryDrawables(geometry, _cachedPackage->_geomAttrs);
        return;
    } else {
        package = allocateRenderPackage();
        package->_geomAttrs->removeAll();
        // Each geometry needs its own distance and therefore its own package, but the state list
        // is borrowed from the cached one. When such packages stay neighbours after sorting,
        // reduceOne sees the same list pointer and skips the state work. The borrowed list has to
        // live as long as this package is in use.
        zuAppendGeometryDrawables(geometry, package->_geomAttrs);
        package->_cachedStateAttrs = _cachedPackage->_cachedStateAttrs;
        package->_sortingCache = _cachedPackage->_sortingCache;
    }
    _cachedPackage = package;

    if (needDistance) {
        // The centre of the bound, or the origin when there is none, is taken through the model
        // view matrix. The distance stays squared, which is enough for ordering: a centre at (3,
        // 0, -4) gives 16 + 9 = 25, or 16 with _useZSort.
        zuVec3f c = geometry->getBound() ? geometry->getBound()->getCenter() : zuVec3f(0, 0, 0);
        if (auto* mv =
                zuModelViewMatrixAttr::dynamicCast(manager->getTop(zuModelViewMatrixAttr::getClassMeta())))
            c = mv->getMatrix().transformPoint(c);
        package->_distance = c[2] * c[2] + (_useZSort ? 0.0f : c[0] * c[0] + c[1] * c[1]);
    }

    // An open compound takes every package, transparent or not; the list it ends up in is decided
    // by the flags given when it was opened.
    if (_isCompoundPackageOpen && _compoundPackage)
        _compoundPackage->_theMass->append(package);
    else if (transparent)
        _transpPackages->append(package);
    else
        _opaquePackages->append(package);
}

void zuSorter::addLightSet(zuLightSet* lightSet, zuAttrStackManager* manager)
{
    if (!lightSet || !manager) return;
    // The matrix goes in ahead of the lights so that it is in force when they are drawn.
    _lightAttrs->append(manager->getTop(zuModelViewMatrixAttr::getClassMeta()));
    if (auto* lights = lightSet->getLightAttrs()) appendAll(_lightAttrs->getAttrs(), lights);
}

void zuSorter::flushAttr(zuAttr* attr, zuAttrStackManager* manager)
{
    // The shared empty geometry only carries the attribute into addGeometry as a drawable. It must
    // be emptied again afterwards, because resetAttrForRenderPackage relies on it having no
    // drawables.
    _emptyGeometry->appendAttr(attr);
    addGeometry(_emptyGeometry, manager);
    _emptyGeometry->setAttrCount(0);
}

void zuSorter::resetAttrForRenderPackage(zuAttrStackManager* manager, zuMetaObject* attrClass)
{
    int handle = zuAttrStackManager::getAttrHandle(attrClass, 0);
    zuAttr* def = manager ? manager->getDefaultAttr(attrClass) : nullptr;
    if (!def) return;
    // The default is on top of the stack only during the addGeometry call, and the pop must use
    // the same handle. A package without drawables still has an effect, since reduceOne writes
    // state before it looks at the geometry.
    manager->fastPushAttr(def, handle);
    addGeometry(_emptyGeometry, manager);
    manager->fastPopAttr(handle);
}

void zuSorter::beginCompoundRenderPackage(bool transparent, bool first)
{
    // Nested calls only raise the count. After begin(true, false) and an inner begin(false, true),
    // the compound is still transparent and not first, and only the second end closes it.
    ++_compoundPackageNestCount;
    if (_isCompoundPackageOpen) return;
    _isCompoundPackageFirst = first;
    _isCompoundPackageTransparent = transparent;
    _isCompoundPackageOpen = true;
    _compoundPackage = allocateRenderPackage();
    _compoundPackage->_theMass->removeAll();
    // Geometry inside the compound package never joins a package outside it.
    _cachedPackage = nullptr;
}

void zuSorter::endCompoundRenderPackage()
{
    // An end without a matching begin is ignored, so the count cannot go below zero.
    if (_compoundPackageNestCount <= 0) return;
    if (--_compoundPackageNestCount > 0) return;
    _isCompoundPackageOpen = false;
    _cachedPackage = nullptr;
    zuSmartPointer<zuRenderPackage> compound = std::move(_compoundPackage);
    // A compound that received no packages is dropped and reaches no list.
    if (!compound || compound->_theMass->getCount() == 0) return;
    compound->_geomAttrs->removeAll();
    compound->_stateAttrs->removeAll();
    zuRenderPackage* first = (*compound->_theMass)[0];
    // The compound sorts as one unit, by the key and distance of its first sub-package. The
    // sub-packages themselves keep the order in which they were added.
    compound->_sortingCache = first->_sortingCache;
    compound->_distance = first->_distance;
    compound->_isCompound = true;
    if (!_closedCompounds)
        _closedCompounds = Qel::Core::zuAdopt(zuRenderPackageList::_instantiateFromPool(getMemoryPool()));
    _closedCompounds->append(compound);
    if (_isCompoundPackageTransparent)
        _transpPackages->append(compound);
    else if (_isCompoundPackageFirst)
        _firstPackages->append(compound);
    else
        _opaquePackages->append(compound);
}

// Attributes appended before getOutput runs come ahead of the packaged opaque and transparent
// geometry.
void zuSorter::appendAttrs(const zuObjectListBase* attrs)
{
    if (attrs) appendAll(_dlist->getAttrs(), attrs);
}

void zuSorter::appendAttrs(zuAttr* const* attrs, int count)
{
    for (int i = 0; attrs && i < count; ++i) _dlist->append(attrs[i]);
}

void zuSorter::closeDisplayList(zuAttrStackManager* manager)
{
    if (manager) manager->flushUpdateAttrsNoReset(_dlist->getAttrs());
}

// ---- sorting --------------------------------------------------------------------------------

void zuSorter::quickSortCompareCachedValue()
{
    const int n = _opaquePackageIndices->getCount();
    if (n > 2) {
        internalQuickSortCompareCachedValue(0, n - 1);
    } else if (n == 2) {
        int32_t* d = _opaquePackageIndices->getData();
        if (compareKeys((*_opaquePackages)[d[1]]->_sortingCache, (*_opaquePackages)[d[0]]->_sortingCache) < 0)
            std::swap(d[0], d[1]);
    }
}

// Sorts positions low to high by ascending key and needs at least three entries. The caller and
// both split branches hold to that by handling two entries with a single comparison.
void zuSorter::internalQuickSortCompareCachedValue(int low, int high)
{
    int32_t* d = _opaquePackageIndices->getData();
    const zuRenderPackageList& packages = *_opaquePackages;
    auto key = [&](int i) { return packages[d[i]]->_sortingCache; };
    for (;;) {
        // Median of three: key(low) <= key(mid) <= key(high).
        int mid = (low + high) / 2;
        // Keys 30, 10, 20 become 10, 30, 20 and then 10, 20, 30, so the pivot is 20. The two ends
        // are now on their proper sides, which is why the partition starts inside them.
        if (compareKeys(key(low), key(mid)) > 0) std::swap(d[low], d[mid]);
        if (compareKeys(key(high), key(mid)) < 0) std::swap(d[high], d[mid]);
        if (compareKeys(key(low), key(mid)) > 0) std::swap(d[low], d[mid]);
        const void* pivot = key(mid);
        // Partition: i moves down past keys above the pivot, j up past keys
        // below it; out-of-place pairs are exchanged.
        int i = high, j = low;
        // Each cursor steps before it tests, so a pair just exchanged is not looked at again. Both
        // stop on keys equal to the pivot, which keeps the split balanced when many packages share
        // a texture.
        auto moveBoth = [&] {
            do {
                --i;
            } while (i > low && compareKeys(pivot, key(i)) < 0);
            do {
                ++j;
            } while (j < high && compareKeys(pivot, key(j)) > 0);
        };
        // Once the cursors meet or cross, positions low to i hold keys no greater than the pivot
        // and positions i + 1 to high hold keys no smaller.
        for (moveBoth(); j < i; moveBoth()) std::swap(d[j], d[i]);
        // Left part: recursion; right part: the loop.
        if (low < i - 1)
            internalQuickSortCompareCachedValue(low, i);
        else if (low == i - 1 && compareKeys(key(i), key(low)) < 0)
            std::swap(d[i], d[low]);
        if (i < high - 2) {
            low = i + 1;
            continue;
        }
        if (i == high - 2 && compareKeys(key(high), key(i + 1)) < 0) std::swap(d[i + 1], d[high]);
        return;
    }
}

// Suits an order that is already nearly right, where a single pass without exchanges ends it. Keys
// 3, 1, 2 become 1, 3, 2 in the first pass and 1, 2, 3 in the second, and the third finds nothing
// to do.
void zuSorter::bubbleSortCompareCachedValue()
{
    const int n = _opaquePackageIndices->getCount();
    if (n < 2) return;
    int32_t* d = _opaquePackageIndices->getData();
    const zuRenderPackageList& packages = *_opaquePackages;
    int start = 1;
    for (;;) {
        int firstExchange = -1;
        const void* previous = packages[d[start - 1]]->_sortingCache;
        for (int pos = start; pos < n; ++pos) {
            const void* k = packages[d[pos]]->_sortingCache;
            if (compareKeys(k, previous) < 0) {
                std::swap(d[pos], d[pos - 1]);
                if (firstExchange < 0) firstExchange = pos;
            }
            previous = k;
        }
        if (firstExchange < 0) return;
        // Entries before the first exchange were in order, but the one that moved back may be
        // smaller than its new neighbour. After a first exchange at 5, the next pass starts at 4
        // and compares entries 3 and 4.
        start = std::max(1, firstExchange - 1);
    }
}

void zuSorter::sortByDistance(zuIntList* order, const zuRenderPackageList* packages)
{
    // Key: the distance's bits (distances are squares, never negative, so
    // their bits order like the numbers) over the complement of the index,
    // sorted descending: farthest first, equal distances in list order.
    if (!_sortKeys)
        _sortKeys = Qel::Core::zuAdopt(Qel::Core::zuLongList::_instantiateFromPool(getMemoryPool()));
    const int n = order->getCount();
    if (!_sortKeys->setCount(n)) return;
    int64_t* keys = _sortKeys->getData();
    int32_t* d = order->getData();
    for (int i = 0; i < n; ++i) {
        // With 0 as the first argument, std::max also turns NaN and negative zero into plain zero.
        // The sign bit is thus clear and the signed 64-bit keys compare correctly.
        float distance = std::max(0.0f, (*packages)[d[i]]->_distance);
        uint32_t bits;
        std::memcpy(&bits, &distance, sizeof bits);
        // At distance 1.0, index 0 gives 0x3F800000FFFFFFFF and index 2 gives 0x3F800000FFFFFFFD,
        // so index 0 comes first in descending order. Subtracting the low half from 0xFFFFFFFF
        // recovers the index.
        keys[i] = int64_t((uint64_t(bits) << 32) | (0xFFFFFFFFu - uint32_t(d[i])));
    }
    std::sort(keys, keys + n, std::greater<int64_t>());
    for (int i = 0; i < n; ++i) d[i] = int32_t(0xFFFFFFFFu - uint32_t(uint64_t(keys[i]) & 0xFFFFFFFFu));
}

void zuSorter::orderOpaquePackages()
{
    const int n = _opaquePackages->getCount();
    // An index list of the same length is still a permutation of 0 to n - 1, whatever the packages
    // now are. The last frame's order is therefore a valid start, and often a close one for the
    // texture sort.
    bool kept = _opaquePackageIndices->getCount() == n;
    if (!kept) fillOrder(_opaquePackageIndices, n);
    const zuRenderPackageList& p = *_opaquePackages;
    if (_mode & SORT_OPAQUE_TEXTURE) {
        kept ? bubbleSortCompareCachedValue() : quickSortCompareCachedValue();
    } else if (_mode & SORT_OPAQUE_DISTANCE_FTB) {
        sortByDistance(_opaquePackageIndices, _opaquePackages);
    } else if (_mode & SORT_OPAQUE_TEXTURE_DISTANCE_FTB) {
        sortOrder(_opaquePackageIndices, [&](int a, int b) {
            int c = compareKeys(p[a]->_sortingCache, p[b]->_sortingCache);
            if (c != 0) return c > 0; // larger keys first
            return p[a]->_distance < p[b]->_distance;
        });
    }
}

void zuSorter::orderTransparentPackages()
{
    // With neither sort bit set, the packages stay in the order they were added.
    fillOrder(_transpPackageIndices, _transpPackages->getCount());
    const zuRenderPackageList& p = *_transpPackages;
    if (_mode & SORT_TRANSPARENT_DISTANCE)
        sortByDistance(_transpPackageIndices, _transpPackages);
    else if (_mode & SORT_TRANSPARENT_TEXTURE)
        sortOrder(_transpPackageIndices,
                  [&](int a, int b) { return compareKeys(p[a]->_sortingCache, p[b]->_sortingCache) < 0; });
}

// ---- state reduction and output -------------------------------------------------------------

void zuSorter::reduceOne(zuRenderPackage* p, const zuNonRefCountedAttrList*& previousState,
                         zuObjectListBase* out, zuAttrStackManager* manager)
{
    // State lists are compared by pointer, so packages that share a list cost nothing here after
    // the first. A null previousState marks the start of a pass and forces the full comparison.
    const zuNonRefCountedAttrList* state = p->_cachedStateAttrs;
    if (state != previousState || !previousState) {
        const int n = state ? state->getCount() : 0;
        const int needed = out->getCount() + n + _prevList->getCount();
        if (needed > out->getCapacity()) // a hint: the appends below grow the list themselves
            (void)out->setCapacity(std::max(needed, 2 * out->getCapacity()));
        // Suppose the previous state set slots 2 and 5 and this one sets only slot 2. The new
        // attribute is written if it differs from the last one written there, and slot 5 returns
        // to its default below. The handle is recorded even when nothing is written, so the next
        // state knows the slot was set.
        for (int i = 0; i < n; ++i) {
            zuAttr* a = (*state)[i];
            int handle = manager->getAttrHandleSafe(a);
            zuAttrStack* s = manager->getStack(handle);
            if (!s) continue;
            _curList->append(handle);
            // This mark tells the loop over _prevList that the slot belongs to the new state and
            // must not be reset.
            s->_cachedRenderPackage = p;
            if (a != s->_lastIncrementalFlushedAttr) {
                s->_lastIncrementalFlushedAttr = a;
                out->append(a);
            }
        }
        // Slots that only the previous state set go back to their defaults.
        for (int i = 0, m = _prevList->getCount(); i < m; ++i) {
            zuAttrStack* s = manager->getStack((*_prevList)[i]);
            if (!s || s->_cachedRenderPackage == p) continue;
            if (s->_default.get() != s->_lastIncrementalFlushedAttr) {
                s->_lastIncrementalFlushedAttr = s->_default;
                out->append(s->_default);
            }
        }
        // The handles just collected become the previous ones. They outlive the pass, so the next
        // pass can undo what this one left set.
        std::swap(_curList, _prevList);
        _curList->removeAll();
        previousState = state ? state : _emptyRenderPackage->_stateAttrs.get();
    }
    if (p->_geomAttrs->getCount()) appendAll(out, p->_geomAttrs);
}

void zuSorter::sequentialStateReduce(const zuRenderPackageList* packages, const zuIntList* order,
                                     zuDisplayListAttr* out, zuAttrStackManager* manager)
{
    reduceInto(packages, order, out->getAttrs(), manager);
}

void zuSorter::reduceInto(const zuRenderPackageList* packages, const zuIntList* order, zuObjectListBase* list,
                          zuAttrStackManager* manager)
{
    const zuNonRefCountedAttrList* previousState = nullptr;
    const int n = order->getCount();
    const int32_t* d = order->getData();
    const int count = packages->getCount();
    // Sorted packages are met in no particular memory order: the package,
    // then its lists, then their entries are fetched ahead, each a few
    // steps before it is read.
    auto at = [&](int i) -> zuRenderPackage* {
        // The unsigned comparison rejects negative indices along with those past the end: -1
        // becomes 4294967295. Such entries give null and are skipped.
        return (i < n && unsigned(d[i]) < unsigned(count)) ? (*packages)[d[i]] : nullptr;
    };
    for (int i = 0; i < n; ++i) {
        if (zuRenderPackage* ahead = at(i + kPrefetchPackage)) __builtin_prefetch(ahead);
        if (zuRenderPackage* ahead = at(i + kPrefetchLists)) {
            __builtin_prefetch(ahead->_geomAttrs.get());
            __builtin_prefetch(ahead->_cachedStateAttrs);
        }
        if (zuRenderPackage* ahead = at(i + kPrefetchEntries))
            __builtin_prefetch(ahead->_geomAttrs->getData());
        zuRenderPackage* p = at(i);
        if (!p) continue;
        if (p->_isCompound) {
            // Sub-packages share previousState with their neighbours, so state carries across the
            // compound's borders. One level is enough, because nested begin calls do not open a
            // second compound.
            for (int k = 0, m = p->_theMass->getCount(); k < m; ++k)
                if (zuRenderPackage* sub = (*p->_theMass)[k]) reduceOne(sub, previousState, list, manager);
        } else {
            reduceOne(p, previousState, list, manager);
        }
    }
}

void zuSorter::writeTransparentPackages(zuAttrStackManager* manager)
{
    switch (_transparencyDrawMode) {
    case TRANSPARENCY_DRAW_NO_DEPTH_WRITE:
        // This attribute bypasses the slot records, so the reduction will not undo it; the default
        // is appended by hand after the pass.
        _transpAttrs->append(_depthWriteDisable);
        sequentialStateReduce(_transpPackages, _transpPackageIndices, _transpAttrs, manager);
        _transpAttrs->append(manager->getDefaultAttr(zuDepthWriteStateAttr::getClassMeta()));
        break;
    case TRANSPARENCY_DRAW_SEPARATE_FRONT_AND_BACK: {
        // Reduce into the scratch list, then draw every geometry twice
        // (front faces culled, then back faces), followed by the cull face
        // in force again.
        _tmpAttrs->removeAll();
        reduceInto(_transpPackages, _transpPackageIndices, _tmpAttrs, manager);
        zuAttr* cullFace = manager->getDefaultAttr(zuCullFaceAttr::getClassMeta());
        for (int i = 0, n = _tmpAttrs->getCount(); i < n; ++i) {
            zuAttr* a = (*_tmpAttrs)[i];
            if (a && a->getType()->isDerivedFrom(zuCullFaceAttr::getClassMeta())) {
                cullFace = a;
                _transpAttrs->append(a);
            } else if (a && (zuGeometrySetAttr::dynamicCast(a) || zuGeometryAttr::dynamicCast(a))) {
                // A reduced list C, G1, G2 with cull face C becomes C, front, G1, back, G1, C,
                // front, G2, back, G2, C. Restoring C each time keeps it in force for whatever
                // follows.
                _transpAttrs->append(_cullFaceFront);
                _transpAttrs->append(a);
                _transpAttrs->append(_cullFaceBack);
                _transpAttrs->append(a);
                _transpAttrs->append(cullFace);
            } else {
                _transpAttrs->append(a);
            }
        }
        _tmpAttrs->removeAll();
        break;
    }
    default: sequentialStateReduce(_transpPackages, _transpPackageIndices, _transpAttrs, manager); break;
    }
}

zuDisplayListAttr* zuSorter::getOutput(zuAttrStackManager* manager)
{
    // The passes run once per frame; later calls return the finished list until reset. Without a
    // manager the list is returned as it stands, and a later call can still complete it.
    if (_outputCreated || !manager) return _dlist;
    _outputCreated = true;
    manager->flushUpdateAttrsNoReset(_dlist->getAttrs());

    if ((_mode & kOpaqueSortBits) || _opaquePackages->getCount()) {
        orderOpaquePackages();
        sequentialStateReduce(_opaquePackages, _opaquePackageIndices, _opaqueAttrs, manager);
        _dlist->append(_opaqueAttrs);
    }
    // Transparent packages come after the opaque ones because blending needs what lies behind to
    // be drawn already.
    if ((_mode & (SORT_TRANSPARENT | SORT_TRANSPARENT_DISTANCE)) || _transpPackages->getCount()) {
        orderTransparentPackages();
        writeTransparentPackages(manager);
        _dlist->append(_transpAttrs);
    }
    // Back to the default state, then the default clear.
    sequentialStateReduce(_emptyRenderPackageList, _emptyRenderPackageIndices, _lastEmptyRenderPackageAttrs,
                          manager);
    _dlist->append(_lastEmptyRenderPackageAttrs);
    _dlist->append(manager->getDefaultAttr(zuClearAttr::getClassMeta()));

    // First packages: reduced from the default state, leaving it behind.
    fillOrder(_firstPackageIndices, _firstPackages->getCount());
    // setUpFrameLayout placed _firstAttrs near the front of the display list, so these packages
    // draw early although they are written last. They must be reduced after the return to defaults
    // above, or attributes left over from the transparent pass would count as already in force and
    // be omitted.
    sequentialStateReduce(_firstPackages, _firstPackageIndices, _firstAttrs, manager);
    sequentialStateReduce(_emptyRenderPackageList, _emptyRenderPackageIndices, _firstEmptyRenderPackageAttrs,
                          manager);
    _firstAttrs->append(_firstEmptyRenderPackageAttrs);
    return _dlist;
}

// The fields that the methods use without a null test are marked created and needed.
// _compoundPackage and _cachedPackage may be null and are not; _sortKeys and _closedCompounds are
// not listed, and are made on first use.
ZU_CLASS(zuRenderPackageList, Qel::Core::zuNonRefCountedObjectList, ZU_CONCRETE)
ZU_CLASS(zuRenderPackage, zuObject, ZU_CONCRETE, ZU_FIELD(stateAttrs).created().needed(),
         ZU_FIELD(cachedStateAttrs), ZU_FIELD(geomAttrs).created().needed(), ZU_FIELD(sortingCache).runTime(),
         ZU_FIELD(distance), ZU_FIELD(theMass).created().needed())
ZU_CLASS(zuRenderPackagePool, zuObjectPool, ZU_CONCRETE)
ZU_CLASS(zuSorter, zuObject, ZU_CONCRETE, ZU_FIELD(dlist).created().needed(), ZU_FIELD(mode),
         ZU_FIELD(renderPackagePool).created().needed(), ZU_FIELD(tmpAttrs).created().needed(),
         ZU_FIELD(transpPackages).created().needed(), ZU_FIELD(opaquePackages).created().needed(),
         ZU_FIELD(firstPackages).created().needed(), ZU_FIELD(lightAttrs).created().needed(),
         ZU_FIELD(firstAttrs).created().needed(), ZU_FIELD(transpAttrs).created().needed(),
         ZU_FIELD(opaqueAttrs).created().needed(), ZU_FIELD(firstPackageIndices).created().needed(),
         ZU_FIELD(transpPackageIndices).created().needed(), ZU_FIELD(opaquePackageIndices).created().needed(),
         ZU_FIELD(depthWriteDisable).created().needed(), ZU_FIELD(cullFaceFront).created().needed(),
         ZU_FIELD(cullFaceBack).created().needed(),
         ZU_FIELD(transparencyDrawMode).setEnum(&zuSorter::getTRANSPARENCY_DRAW_MODEMetaEnum),
         ZU_FIELD(emptyRenderPackage).created().needed(), ZU_FIELD(emptyRenderPackageList).created().needed(),
         ZU_FIELD(emptyRenderPackageIndices).created().needed(),
         ZU_FIELD(lastEmptyRenderPackageAttrs).created().needed(),
         ZU_FIELD(firstEmptyRenderPackageAttrs).created().needed(),
         ZU_FIELD(emptyGeometry).created().needed(), ZU_FIELD(curList).created().needed(),
         ZU_FIELD(prevList).created().needed(), ZU_FIELD(isCompoundPackageOpen),
         ZU_FIELD(isCompoundPackageTransparent), ZU_FIELD(isCompoundPackageFirst), ZU_FIELD(compoundPackage),
         ZU_FIELD(compoundPackageNestCount), ZU_FIELD(cachedPackage), ZU_FIELD(outputCreated),
         ZU_FIELD(useZSort), ZU_FIELD(forceNoSeparate), ZU_FIELD(printOutputState).runTime())

zuMetaEnum* zuSorter::getSORTER_MODEMetaEnum() { return zuGetSgMetaEnum(zuSgEnum::SorterMode); }
zuMetaEnum* zuSorter::getTRANSPARENCY_DRAW_MODEMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::SorterTransparencyDrawMode);
}

} // namespace Qel::Sg
