/*
 * Keeps a stack of attributes for each class and unit, addressed by an integer handle, and reports
 * which visible attributes changed. Pushes and pops mark a handle as changed;
 * flushUpdateAttrsNoReset() then emits what differs from the previous incremental flush, while
 * flushAttrs() emits the attributes that hide their defaults. Lights get a slot on their first
 * push through an address-sorted lookup or, in simple mode, bypass the stacks through a queue.
 * Class handles are shared between managers, so registration realigns their lists under one
 * process-wide lock. No stack is made until both the default and the capability manager are known.
 */
#include <zusg/zuAttrStack.h>
#include <zusg/zuSorter.h>

#include <zucore/ZezCore.h>
#include <zucore/zuRegistry.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

namespace Qel::Sg {

namespace {

constexpr int kDefaultMaxLightStateCount = 256;

// The class-wide lists: attribute classes in registration order, live
// managers. Guarded by the registration lock.
std::recursive_mutex& registrationLock()
{
    // Recursive because setup() holds the lock while it calls registerKnownAttributes(), which
    // takes it again; a plain mutex would deadlock there. Being function-local, the lock and the
    // lists are built on first use, so a class registered during static initialization finds them
    // ready.
    static std::recursive_mutex lock;
    return lock;
}
std::vector<zuMetaObject*>& knownClasses()
{
    static std::vector<zuMetaObject*> list;
    return list;
}
std::vector<zuAttrStackManager*>& liveManagers()
{
    static std::vector<zuAttrStackManager*> list;
    return list;
}

// Limits from the render section of the global registry. The initial values stand when there is no
// registry.
struct LightSettings {
    int maxLightStateCount = kDefaultMaxLightStateCount;
    bool disableBumpDotProduct = false;
};
const LightSettings& lightSettings()
{
    // Read once, on the first call; later registry changes have no effect. The light count sizes
    // the stacks in registerAttribute() and caps the slots in assignLightSlot(), so both must see
    // the same number.
    static const LightSettings settings = [] {
        LightSettings s;
        if (Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry()) {
            r->getValue(Qel::Core::zuRegistry::kSectionRender, "maxLightStateCount", s.maxLightStateCount,
                        kDefaultMaxLightStateCount);
            r->getValue(Qel::Core::zuRegistry::kSectionRender, "disableBumpDotProduct",
                        s.disableBumpDotProduct, false);
        }
        return s;
    }();
    return settings;
}

// Index of `light` in the address-sorted list, or -(insertion point) - 1.
int findLight(const zuNonRefCountedAttrList* lights, const zuLightAttr* light)
{
    int lo = 0, hi = lights->getCount();
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise.
    std::less<const void*> before;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        const void* at = (*lights)[mid];
        if (at == light) return mid;
        if (before(at, light))
            lo = mid + 1;
        else
            hi = mid;
    }
    // With addresses 10 and 30, a search for 20 ends at lo = 1 and returns -2, from which the
    // caller recovers 1. The extra -1 keeps a miss at position 0 apart from a hit at index 0.
    return -lo - 1;
}

// Makes room for `extra` more entries at once, so that filling allocates once.
template <class List> void reserveMore(List* list, int extra)
{
    // Doubling keeps repeated small calls from reallocating each time: 7 entries in a capacity of
    // 8 plus 3 more ask for max(10, 16) = 16.
    if (list->getCount() + extra > list->getCapacity())
        (void)list->setCapacity(std::max(list->getCount() + extra, 2 * list->getCapacity())); // a hint
}

} // namespace

// ---- zuAttrStack ----------------------------------------------------------------------

void zuAttrStack::pushOverride(zuAttr* attr)
{
    // Remembers the depth of the lowest override. If the first one is pushed at depth 2, the mark
    // stays 2 while further overrides go on top.
    if (_cachedOverride < 0) _cachedOverride = _count;
    push(attr);
}

void zuAttrStack::popOverride()
{
    if (!_count) return;
    int before = _count;
    pop();
    // Removing the entry at the marked depth ends the override. With the mark at 2, the pop from 4
    // entries to 3 keeps it and the pop from 3 to 2 clears it.
    if (before == _cachedOverride + 1) _cachedOverride = -1;
}

void zuAttrStack::customReset()
{
    truncate(0);
    _cachedOverride = -1;
    // An empty stack shows its default, so recording the default as already sent keeps the next
    // incremental flush quiet.
    _lastIncrementalFlushedAttr = _default;
    _hasChangedFromLastIncrementalFlush = false;
    _hasChangedFromRoot = false;
    _cachedRenderPackage = nullptr;
}

// ---- zuAttrStackManager: handles, push and pop ------------------------------------------

int zuAttrStackManager::getMaxLightStateCount() { return lightSettings().maxLightStateCount; }
bool zuAttrStackManager::getDisableBumpDotProduct() { return lightSettings().disableBumpDotProduct; }

int zuAttrStackManager::zuGetNumUnits(const zuMetaObject* type)
{
    // Light states have one unit per light slot. The 0 for other classes makes registerAttribute()
    // ask the default manager instead.
    if (type == zuLightAttr::getClassMeta()) return 1;
    if (type == zuLightStateAttr::getClassMeta()) return getMaxLightStateCount();
    return 0;
}

int zuAttrStackManager::getLightSlot(const zuLightAttr* light) const
{
    if (!light) return -1;
    // The two light lists run parallel: one is sorted by address, the other holds the slot, which
    // follows order of arrival and so can differ from the index.
    int i = findLight(_lightAttrAddrs, light);
    return i < 0 ? -1 : (*_lightAttrStackAddrs)[i];
}

int zuAttrStackManager::getLightAttrHandle(const zuLightStateAttr* attr) const
{
    int slot = attr ? getLightSlot(attr->getLight()) : -1;
    return slot < 0 ? -1 : getAttrHandle(zuLightStateAttr::getClassMeta(), slot);
}

int zuAttrStackManager::getAttrHandleSafe(const zuAttr* attr) const
{
    if (!attr) return -1;
    // The class alone does not identify the stack of a light state; its light selects the slot.
    if (attr->getType() == zuLightStateAttr::getClassMeta())
        return getLightAttrHandle(static_cast<const zuLightStateAttr*>(attr));
    return getAttrHandle(attr);
}

zuAttrStack* zuAttrStackManager::stackFor(int handle)
{
    zuAttrStack* s = getStack(handle);
    // The flag is shared with popAllowed(), so a manager logs its first misuse of either kind and
    // then stays quiet. Callers must handle the null result.
    if (!s && !_reportedMisuse) {
        _reportedMisuse = true;
        zuReportWarning("attribute stack manager: handle %d has no stack; the push or pop is ignored",
                        handle);
    }
    return s;
}

bool zuAttrStackManager::popAllowed(const zuAttrStack* s)
{
    if (s->getCount() > 0) return true;
    if (!_reportedMisuse) {
        _reportedMisuse = true;
        zuReportWarning("attribute stack manager: pop of an empty stack is ignored");
    }
    return false;
}

void zuAttrStackManager::fastPushOverride(zuAttr* attr, int handle)
{
    zuAttrStack* s = stackFor(handle);
    if (!s) return;
    s->pushOverride(attr);
    markChanged(s, handle);
}

void zuAttrStackManager::fastPopOverride(zuAttr* attr, int handle)
{
    zuAttrStack* s = stackFor(handle);
    if (!s || !popAllowed(s)) return;
    // Runs before the pop, while attr is still on top. If something else is on top the callback is
    // skipped, but the pop still goes ahead.
    if (s->_popProc && s->getTop() == attr) s->_popProc(attr, _popProcData);
    s->popOverride();
    markChanged(s, handle);
}

void zuAttrStackManager::setCurrentAttr(zuAttr* attr)
{
    int handle = getAttrHandleSafe(attr);
    zuAttrStack* s = stackFor(handle);
    if (!s) return;
    // Tells the incremental flush that attr is what was last sent, without touching the stack
    // contents. The next flush then emits the visible attribute if it differs from attr.
    s->_lastIncrementalFlushedAttr = attr;
    markChanged(s, handle);
}

void zuAttrStackManager::getTopAttrs(Qel::Core::zuObjectListBase* out) const
{
    reserveMore(out, _attrStacks->getCount());
    // Gaps opened by shiftAttributeLists() hold null and are skipped, so a position in the output
    // need not equal a handle.
    for (int i = 0, n = _attrStacks->getCount(); i < n; ++i)
        if (zuAttrStack* s = (*_attrStacks)[i]) out->append(s->getTopOrDefault());
}

// ---- flushing ---------------------------------------------------------------------------

void zuAttrStackManager::flushUpdateAttrsNoReset(Qel::Core::zuObjectListBase* out)
{
    // Queued light states go out ahead of the stack changes, in the order they were queued and
    // without comparison to what was sent before.
    if (_simpleLightMgr && _updateLightAttrs->getCount()) {
        reserveMore(out, _updateLightAttrs->getCount());
        for (int i = 0, n = _updateLightAttrs->getCount(); i < n; ++i) out->append((*_updateLightAttrs)[i]);
        _updateLightAttrs->removeAll();
    }
    const int n = _attrIncrementalUpdateList->getCount();
    reserveMore(out, n);
    const int32_t* handles = _attrIncrementalUpdateList->getData();
    for (int i = 0; i < n; ++i) {
        zuAttrStack* s = (*_attrStacks)[handles[i]];
        s->_hasChangedFromLastIncrementalFlush = false;
        zuAttr* visible = s->getTopOrDefault();
        // A push undone by its pop emits nothing: with A last sent, pushing and popping B makes A
        // visible again.
        if (visible != s->_lastIncrementalFlushedAttr) {
            out->append(visible);
            s->_lastIncrementalFlushedAttr = visible;
        }
    }
    _attrIncrementalUpdateList->removeAll();
}

void zuAttrStackManager::flushAttrs(Qel::Core::zuObjectListBase* out)
{
    out->removeAll();
    const int n = _attrRootUpdateList->getCount();
    // Hints: the appends below grow the lists themselves.
    if (out->getCapacity() < n) (void)out->setCapacity(n);
    if (_nextAttrUpdateList->getCapacity() < n) (void)_nextAttrUpdateList->setCapacity(n);
    _nextAttrUpdateList->removeAll();
    const int32_t* handles = _attrRootUpdateList->getData();
    for (int i = 0; i < n; ++i) {
        zuAttrStack* s = (*_attrStacks)[handles[i]];
        zuAttr* visible = s->getTopOrDefault();
        // A handle that still hides its default is carried over and emitted again by the next
        // flushAttrs(). One that is back at its default is dropped: from handles 3, 5 and 9, with
        // 5 back at its default, 3 and 9 remain.
        if (visible == s->_default.get()) {
            s->_hasChangedFromRoot = false;
        } else {
            _nextAttrUpdateList->append(handles[i]);
            out->append(visible);
        }
    }
    // The survivors become the new root list, and the old list is emptied and kept for its
    // storage.
    std::swap(_attrRootUpdateList, _nextAttrUpdateList);
    _nextAttrUpdateList->removeAll();
    _stackChanged = false;
}

// ---- light states -----------------------------------------------------------------------

int zuAttrStackManager::assignLightSlot(zuLightAttr* light)
{
    int at = findLight(_lightAttrAddrs, light);
    if (at >= 0) return (*_lightAttrStackAddrs)[at];
    // Slots are handed out in order of arrival and are released together in clearLightHandles(),
    // so the number of known lights is the next free slot.
    int slot = _lightAttrAddrs->getCount();
    zuAttrStack* s = getStack(zuLightStateAttr::getClassMeta(), slot);
    if (slot >= getMaxLightStateCount() || !s) {
        if (!_reportedLightCap) {
            _reportedLightCap = true;
            zuReportWarning("attribute stack manager: more than %d lights; further lights get no state",
                            getMaxLightStateCount());
        }
        return -1;
    }
    int insertAt = -at - 1;
    // Both inserts use the same position to keep the lists parallel. If lights at 10 and 30 hold
    // slots 0 and 1, a light at 20 enters at index 1 with slot 2, and the slots read 0, 2, 1.
    _lightAttrAddrs->insert(insertAt, light);
    _lightAttrStackAddrs->insert(insertAt, slot);
    if (auto* d = zuLightStateAttr::dynamicCast(s->getDefaultAttr())) {
        // The default now names this light as off, so when its last state is popped a flush emits
        // a state that switches it off.
        d->setLight(light);
        d->setEnabled(false);
    }
    return slot;
}

void zuAttrStackManager::pushLightState(zuLightStateAttr* attr, bool asOverride)
{
    if (!attr || !attr->getLight()) return;
    if (_simpleLightMgr) {
        _updateLightAttrs->append(attr);
        return;
    }
    int slot = assignLightSlot(attr->getLight());
    if (slot < 0) return;
    int handle = getAttrHandle(zuLightStateAttr::getClassMeta(), slot);
    asOverride ? fastPushOverride(attr, handle) : fastPushAttr(attr, handle);
}

void zuAttrStackManager::popLightState(zuLightStateAttr* attr, bool asOverride)
{
    if (!attr || !attr->getLight()) return;
    if (_simpleLightMgr) {
        // Simple mode has no stack to fall back on, so a pop queues the opposite enabled flag.
        // This needs a separate object: attr may still be queued from its push, and changing it
        // would alter that entry too.
        zuLightStateAttr* off = _lightDisableAttrPool->allocate();
        off->setLight(attr->getLight());
        off->setEnabled(!attr->getEnabled());
        _updateLightAttrs->append(off);
        return;
    }
    // Uses the lookup that does not assign, so popping an unknown light takes up no slot.
    int slot = getLightSlot(attr->getLight());
    if (slot < 0) return;
    int handle = getAttrHandle(zuLightStateAttr::getClassMeta(), slot);
    asOverride ? fastPopOverride(attr, handle) : fastPopAttr(handle);
}

bool zuAttrStackManager::getLightState(const zuLightAttr* light) const
{
    int slot = getLightSlot(light);
    // A light without a slot counts as off.
    if (slot < 0) return false;
    auto* visible = zuLightStateAttr::dynamicCast(getTopOrDefault(zuLightStateAttr::getClassMeta(), slot));
    return visible && visible->getEnabled();
}

void zuAttrStackManager::clearLightHandles()
{
    // The default attributes outlive a reset, so they must let go of their lights before the slots
    // are given to others.
    for (int i = 0, n = _lightAttrStackAddrs->getCount(); i < n; ++i) {
        zuAttrStack* s = getStack(zuLightStateAttr::getClassMeta(), (*_lightAttrStackAddrs)[i]);
        if (auto* d = s ? zuLightStateAttr::dynamicCast(s->getDefaultAttr()) : nullptr) d->setLight(nullptr);
    }
    _lightAttrAddrs->removeAll();
    _lightAttrStackAddrs->removeAll();
}

// ---- life cycle -------------------------------------------------------------------------

void zuAttrStackManager::reset()
{
    if (!_attrStacks || _attrStacks->getCount() == 0) return;
    for (int i = 0, n = _attrStacks->getCount(); i < n; ++i)
        if (zuAttrStack* s = (*_attrStacks)[i]) s->customReset();
    _attrIncrementalUpdateList->removeAll();
    _attrRootUpdateList->removeAll();
    clearLightHandles();
    // Emptied before the pool is reset, because queued entries may come from that pool.
    _updateLightAttrs->removeAll();
    _lightDisableAttrPool->reset();
    _stackChanged = false;
}

void zuAttrStackManager::removeAttributes()
{
    // Must come first: it reaches the stacks and the light defaults through the lists emptied
    // below.
    reset();
    _attrDefaults->removeAll();
    _attrStacks->removeAll();
    _numAttrs = 0;
}

void zuAttrStackManager::setup(zuMetaObject*, zuAttrDefaultManager* defaults,
                               zuCapabilityManager* capabilities)
{
    std::lock_guard<std::recursive_mutex> lock(registrationLock());
    _defaultManager = defaults;
    _capabilityManager = capabilities;
    // Existing stacks hold defaults from the former manager. Class handles stay on the meta
    // objects and are reused, which keeps them equal across managers.
    removeAttributes();
    registerKnownAttributes();
}

void zuAttrStackManager::shiftAttributeLists(int first, int count)
{
    if (count <= 0 || first >= _numAttrs) return;
    for (int i = 0; i < count; ++i) {
        // Repeated inserts at one index move the tail up: with first 2 and count 3, the entry at 2
        // ends at 5. A handle indexes both lists, so they must move together.
        _attrStacks->insert(first, nullptr);
        _attrDefaults->insert(first, nullptr);
    }
    _numAttrs += count;
}

void zuAttrStackManager::registerAttribute(zuMetaObject* type, int first)
{
    if (!type || !_defaultManager || !_capabilityManager) return;
    int start = type->getClassHandle();
    // The handle is stored on the class, so the first manager to register it fixes the number and
    // later ones reuse it, ignoring first.
    if (start < 0) {
        start = first;
        type->setClassHandle(start);
    }
    int units = zuGetNumUnits(type);
    if (units <= 0) units = std::max(1, _defaultManager->getUnitCount(type, _capabilityManager));
    const int end = start + units;
    if (_attrStacks->getCount() < end) {
        if (!_attrStacks->setCount(end)) return;
        if (!_attrDefaults->setCount(end)) return;
    }
    _numAttrs = std::max(_numAttrs, end);
    // A start of 5 with 3 units fills handles 5, 6 and 7. Stacks already there are replaced,
    // together with what was pushed on them.
    for (int unit = 0; unit < units; ++unit) {
        zuAttr* def = _defaultManager->getDefaultAttr(type, unit);
        zuSmartPointer<zuAttrStack> s =
            Qel::Core::zuAdopt(zuAttrStack::_instantiateFromPool(getMemoryPool()));
        s->_default = def;
        s->_lastIncrementalFlushedAttr = def;
        _attrStacks->set(start + unit, s);
        _attrDefaults->set(start + unit, def);
    }
}

void zuAttrStackManager::registerKnownAttributes()
{
    if (!_defaultManager || !_capabilityManager) return;
    std::lock_guard<std::recursive_mutex> lock(registrationLock());
    std::vector<zuMetaObject*>& known = knownClasses();
    for (size_t k = 0; k < known.size(); ++k) {
        zuMetaObject* type = known[k];
        // Read before the call, because registerAttribute() gives a handle to a class that has
        // none.
        bool hadHandle = type->getClassHandle() >= 0;
        registerAttribute(type, _numAttrs);
        if (!hadHandle || k + 1 == known.size()) continue;
        // This manager gave the class more units than the handles leave
        // room for: every other manager opens the room and the later
        // classes move up.
        int next = known[k + 1]->getClassHandle();
        int n = _numAttrs;
        if (next < 0 || next >= n) continue;
        // If this manager needs 4 units for a class at handle 0 and the next class starts at 2, n
        // is 4 and shift is 2: other managers insert two nulls at 2 and the next class moves to 4.
        // This manager places the later classes further on in the loop, so its own lists are not
        // shifted.
        int shift = n - next;
        for (zuAttrStackManager* other : liveManagers())
            if (other != this) other->shiftAttributeLists(next, shift);
        for (size_t j = k + 1; j < known.size(); ++j)
            if (known[j]->getClassHandle() >= 0) known[j]->setClassHandle(known[j]->getClassHandle() + shift);
    }
}

void zuAttrStackManager::registerClass(zuMetaObject* type)
{
    zuMetaObject* base = zuAttr::getClassMeta();
    if (!type || !base || !type->isDerivedFrom(base) || type->isAbstract()) return;
    std::lock_guard<std::recursive_mutex> lock(registrationLock());
    std::vector<zuMetaObject*>& known = knownClasses();
    if (std::find(known.begin(), known.end(), type) != known.end()) return;
    // Recorded even when no manager is live; later managers pick the class up in
    // registerKnownAttributes().
    known.push_back(type);
    int first = 0;
    // The common handle must lie past the end of every live manager. With managers ending at 12
    // and 15 a new class starts at 15, which leaves a gap at 12 to 14 in the first.
    for (zuAttrStackManager* m : liveManagers()) first = std::max(first, m->_numAttrs);
    for (zuAttrStackManager* m : liveManagers()) m->registerAttribute(type, first);
}

int zuAttrStackManager::getKnownAttributeClassCount()
{
    std::lock_guard<std::recursive_mutex> lock(registrationLock());
    return int(knownClasses().size());
}

zuMetaObject* zuAttrStackManager::getKnownAttributeClass(int i)
{
    std::lock_guard<std::recursive_mutex> lock(registrationLock());
    return (i >= 0 && i < int(knownClasses().size())) ? knownClasses()[size_t(i)] : nullptr;
}

int zuAttrStackManager::getLiveManagerCount()
{
    std::lock_guard<std::recursive_mutex> lock(registrationLock());
    return int(liveManagers().size());
}

void zuAttrStackManager::zezRegisterUser()
{
    zuMetaObject::registerClassRegistrationCallback(&zuAttrStackManager::registerClass);
}

void zuAttrStackManager::userUnregister()
{
    // Unhooked before the list is cleared, so that the callback does not refill it.
    zuMetaObject::unregisterClassRegistrationCallback(&zuAttrStackManager::registerClass);
    std::lock_guard<std::recursive_mutex> lock(registrationLock());
    knownClasses().clear();
}

void zuAttrStackManager::userInstantiate(bool fromFile)
{
    zuObject::userInstantiate(fromFile);
    {
        std::lock_guard<std::recursive_mutex> lock(registrationLock());
        liveManagers().push_back(this);
    }
    // Does nothing while the default or capability manager is unset; setup() then builds the
    // stacks.
    registerKnownAttributes();
    bool simple = _simpleLightMgr;
    if (Qel::Core::zuRegistry* r = Qel::Core::ZezCore::getGlobalRegistry())
        r->getValue(Qel::Core::zuRegistry::kSectionRender, "simpleLightManagementState", simple, simple);
    _simpleLightMgr = simple;
}

void zuAttrStackManager::userRelease()
{
    {
        std::lock_guard<std::recursive_mutex> lock(registrationLock());
        std::vector<zuAttrStackManager*>& live = liveManagers();
        // Done before the base class releases the object, so that registerClass() no longer
        // reaches this manager.
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    zuObject::userRelease();
}

// The default of -1 for cachedOverride means no override is active; pushOverride() tests for a
// negative value.
ZU_CLASS(zuAttrStack, Qel::Utils::zuNonRefCountedObjectStack, ZU_CONCRETE, ZU_FIELD(default),
         ZU_FIELD(cachedOverride).setDefault(-1), ZU_FIELD(popProc),
         ZU_FIELD(hasChangedFromLastIncrementalFlush), ZU_FIELD(lastIncrementalFlushedAttr),
         ZU_FIELD(hasChangedFromRoot), ZU_FIELD(lastFlushedAttr), ZU_FIELD(cachedRenderPackage))
ZU_CLASS(zuAttrStackList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuAttrStackManagerPopFunctionList, Qel::Core::zuDataList, ZU_CONCRETE)
ZU_CLASS(zuNonRefCountedAttrStackManagerList, Qel::Core::zuNonRefCountedObjectList, ZU_CONCRETE)
ZU_CLASS(zuAttrStackManager, zuObject, ZU_CONCRETE | ZU_USER_HOOK | ZU_CLASS_DESTRUCTOR, ZU_FIELD(numAttrs),
         ZU_FIELD(attrStacks).created(), ZU_FIELD(attrDefaults).created(),
         ZU_FIELD(attrIncrementalUpdateList).created(), ZU_FIELD(attrRootUpdateList).created(),
         ZU_FIELD(nextAttrUpdateList).created(), ZU_FIELD(lightAttrAddrs).created(),
         ZU_FIELD(lightAttrStackAddrs).created(), ZU_FIELD(updateLightAttrs).created(), ZU_FIELD(popProcData),
         ZU_FIELD(capabilityManager), ZU_FIELD(defaultManager), ZU_FIELD(simpleLightMgr),
         ZU_FIELD(lightDisableAttrPool).created(), ZU_FIELD(stackChanged))

} // namespace Qel::Sg
