// The render state of a traversal as stacks of attributes: one stack per
// attribute class and unit (a handle = the class's base index, kept in its
// meta object, plus the unit). Nodes push on the way down and pop on the
// way back; the manager answers which attribute is in force for a slot and
// which slots changed since the renderer last heard of them.
//
// Handles are equal in every live manager: a class registered late gets its
// slots in all of them, and a manager that gives a class more units than
// the handles leave room for opens room in the others.
//
// The class-wide lists (attribute classes, live managers) change only under
// the registration lock; one manager belongs to one traversal, used by one
// thread at a time.
#pragma once

#include <zucore/zuAttr.h>
#include <zusg/zuObjectPool.h>

namespace Qel::Sg {

using Qel::Attrs::zuAttr;
using Qel::Attrs::zuAttrDefaultManager;
using Qel::Attrs::zuAttrList;
using Qel::Attrs::zuLightAttr;
using Qel::Attrs::zuLightStateAttr;
using Qel::Attrs::zuNonRefCountedAttrList;
using Qel::Gfx::zuCapabilityManager;

class zuRenderPackage;

// Called with the attribute being popped and the manager's pop data.
typedef void (*zuAttrStackPopFunction)(zuAttr* attr, void* data);

class zuAttrStack : public Qel::Utils::zuNonRefCountedObjectStack {
    ZU_DECLARE_CLASS(zuAttrStack)
public:
    zuAttr* getTop() const { return static_cast<zuAttr*>(zuNonRefCountedObjectStack::getTop()); }
    // The override entry when one is active, else the top, else the default.
    zuAttr* getTopOrDefault() const
    {
        if (_cachedOverride >= 0) return static_cast<zuAttr*>(_data[_cachedOverride]);
        return _count ? static_cast<zuAttr*>(_data[_count - 1]) : _default.get();
    }
    zuAttr* getDefaultAttr() const { return _default; }
    bool isNonDefault() const { return getTopOrDefault() != _default.get(); }
    // Override bookkeeping on a bare stack (no pop function, no marking).
    void pushOverride(zuAttr* attr);
    void popOverride();
    // Empty, no override, the default current, flags and cached package cleared.
    void customReset();

    ZU_FIELD_HANDLE(ObjectRef, default);
    ZU_FIELD_HANDLE(Int, cachedOverride);
    ZU_FIELD_HANDLE(RawRef, popProc);
    ZU_FIELD_HANDLE(Bool, hasChangedFromLastIncrementalFlush);
    ZU_FIELD_HANDLE(ObjectRef, lastIncrementalFlushedAttr);
    ZU_FIELD_HANDLE(Bool, hasChangedFromRoot);
    ZU_FIELD_HANDLE(ObjectRef, lastFlushedAttr);
    ZU_FIELD_HANDLE(ObjectRef, cachedRenderPackage);

    zuSmartPointer<zuAttr> _default;
    int _cachedOverride;
    zuAttrStackPopFunction _popProc;
    bool _hasChangedFromLastIncrementalFlush;
    zuAttr* _lastIncrementalFlushedAttr;
    bool _hasChangedFromRoot;
    zuAttr* _lastFlushedAttr;
    zuRenderPackage* _cachedRenderPackage;
};

class zuAttrStackList : public Qel::Core::zuTObjectList<zuAttrStack> {
    ZU_DECLARE_CLASS(zuAttrStackList)
};
class zuAttrStackManagerPopFunctionList : public Qel::Core::zuTDataList<zuAttrStackPopFunction> {
    ZU_DECLARE_CLASS(zuAttrStackManagerPopFunctionList)
};

class zuAttrStackManager : public zuObject {
    ZU_DECLARE_CLASS(zuAttrStackManager)
public:
    // ---- virtual operations, in slot order ----
    // Every stack empty with its default current; update lists, light
    // tables and the light-disable pool emptied.
    virtual void reset();

    // ---- handles ----
    static int getAttrHandle(const zuMetaObject* type) { return type ? type->getClassHandle() : -1; }
    static int getAttrHandle(const zuMetaObject* type, int unit)
    {
        int base = getAttrHandle(type);
        return base < 0 ? -1 : base + unit;
    }
    static int getAttrHandle(const zuAttr* attr, int unit) { return getAttrHandle(attr->getType(), unit); }
    static int getAttrHandle(const zuAttr* attr) { return getAttrHandle(attr->getType(), attr->getUnit()); }
    // Light-state attributes by their light's slot (-1 when it has none).
    int getAttrHandleSafe(const zuAttr* attr) const;
    int getLightAttrHandle(const zuLightStateAttr* attr) const;

    // ---- push and pop: a handle without a stack, or a pop of an empty
    // stack, is ignored with one report ----
    void fastPushAttr(zuAttr* attr, int handle)
    {
        zuAttrStack* s = stackFor(handle);
        if (!s) return;
        s->push(attr);
        markChanged(s, handle);
    }
    void fastPopAttr(int handle)
    {
        zuAttrStack* s = stackFor(handle);
        if (!s || !popAllowed(s)) return;
        if (s->_popProc) s->_popProc(s->getTop(), _popProcData);
        s->pop();
        markChanged(s, handle);
    }
    void fastPushOverride(zuAttr* attr, int handle);
    void fastPopOverride(zuAttr* attr, int handle);
    void pushAttr(zuAttr* attr, int handle) { fastPushAttr(attr, handle); }
    void pushAttr(zuAttr* attr) { fastPushAttr(attr, getAttrHandle(attr)); }
    void popAttr(zuAttr* attr) { fastPopAttr(getAttrHandle(attr)); }
    void popAttr(zuAttr*, int handle) { fastPopAttr(handle); }
    void popAttr(const zuMetaObject* type, int unit = 0) { fastPopAttr(getAttrHandle(type, unit)); }
    void pushOverride(zuAttr* attr) { fastPushOverride(attr, getAttrHandle(attr)); }
    void popOverride(zuAttr* attr) { fastPopOverride(attr, getAttrHandle(attr)); }
    // Tells the manager what the renderer now has for the attribute's slot.
    void setCurrentAttr(zuAttr* attr);

    // ---- queries ----
    zuAttrStack* getStack(int handle) const
    {
        return unsigned(handle) < unsigned(_attrStacks->getCount()) ? (*_attrStacks)[handle] : nullptr;
    }
    zuAttrStack* getStack(const zuMetaObject* type, int unit = 0) const
    {
        return getStack(getAttrHandle(type, unit));
    }
    zuAttrStack* getStack(const zuAttr* attr) const { return getStack(getAttrHandleSafe(attr)); }
    zuAttr* getCurrentAttr(int handle) const
    {
        zuAttrStack* s = getStack(handle);
        return s ? s->_lastIncrementalFlushedAttr : nullptr;
    }
    zuAttr* getTop(int handle) const
    {
        zuAttrStack* s = getStack(handle);
        return s ? s->getTop() : nullptr;
    }
    zuAttr* getTop(const zuMetaObject* type, int unit = 0) const { return getTop(getAttrHandle(type, unit)); }
    zuAttr* getTopOrDefault(int handle) const
    {
        zuAttrStack* s = getStack(handle);
        return s ? s->getTopOrDefault() : nullptr;
    }
    zuAttr* getTopOrDefault(const zuMetaObject* type, int unit = 0) const
    {
        return getTopOrDefault(getAttrHandle(type, unit));
    }
    zuAttr* getDefaultAttr(const zuMetaObject* type, int unit = 0) const
    {
        zuAttrStack* s = getStack(type, unit);
        return s ? s->getDefaultAttr() : nullptr;
    }
    zuAttrStack* const* getStacksArray() const { return _attrStacks->getData(); }
    int getNumAttrs() const { return _numAttrs; }
    zuAttrList* getDefaultAttrs() const { return _attrDefaults; }
    // Appends the visible attribute of every slot, in handle order.
    void getTopAttrs(Qel::Core::zuObjectListBase* out) const;
    bool getStackChanged() const { return _stackChanged; }
    // Handles that may differ from their defaults.
    Qel::Core::zuIntList* getRootUpdateList() const { return _attrRootUpdateList; }

    zuAttrStackPopFunction getPopFunction(const zuMetaObject* type, int unit = 0) const
    {
        zuAttrStack* s = getStack(type, unit);
        return s ? s->_popProc : nullptr;
    }
    void setPopFunction(const zuMetaObject* type, zuAttrStackPopFunction fn, int unit = 0)
    {
        if (zuAttrStack* s = getStack(type, unit)) s->_popProc = fn;
    }
    void* getPopFunctionData() const { return _popProcData; }
    void setPopFunctionData(void* data) { _popProcData = data; }

    zuAttrDefaultManager* getDefaultManager() const { return _defaultManager; }
    void setDefaultManager(zuAttrDefaultManager* m) { _defaultManager = m; }
    zuCapabilityManager* getCapabilityManager() const { return _capabilityManager; }
    void setCapabilityManager(zuCapabilityManager* m) { _capabilityManager = m; }
    bool getSimpleLightManagementState() const { return _simpleLightMgr; }
    void setSimpleLightManagementState(bool on) { _simpleLightMgr = on; }

    // ---- flushing ----
    // Appends the net changes since the last incremental flush.
    void flushUpdateAttrsNoReset(Qel::Core::zuObjectListBase* out);
    void flushUpdateAttrs(Qel::Core::zuObjectListBase* out)
    {
        out->removeAll();
        flushUpdateAttrsNoReset(out);
    }
    // Replaces `out` with every attribute that differs from its default;
    // clears the changed mark.
    void flushAttrs(Qel::Core::zuObjectListBase* out);

    // ---- light states ----
    void pushLightState(zuLightStateAttr* attr, bool asOverride);
    void popLightState(zuLightStateAttr* attr, bool asOverride);
    // False for null or a light without a slot.
    bool getLightState(const zuLightAttr* light) const;
    void clearLightHandles();
    // The slot of a light, -1 when it has none.
    int getLightSlot(const zuLightAttr* light) const;
    // The light-state cap ("maxLightStateCount", render section), read once.
    static int getMaxLightStateCount();
    // "disableBumpDotProduct", read with the cap.
    static bool getDisableBumpDotProduct();

    // ---- life cycle ----
    // Stores both managers, forgets every slot and registers the known
    // attribute classes again. The class argument is not used.
    void setup(zuMetaObject* attrClass, zuAttrDefaultManager* defaults, zuCapabilityManager* capabilities);
    void removeAttributes();
    // Gives `type` its slots from `first` on (or from its handle when that
    // is larger); needs both managers.
    void registerAttribute(zuMetaObject* type, int first);
    void registerKnownAttributes();
    // The class-registration callback: attribute classes join the known
    // list and get slots in every live manager.
    static void registerClass(zuMetaObject* type);
    static int getKnownAttributeClassCount();
    static zuMetaObject* getKnownAttributeClass(int i);
    static int getLiveManagerCount();
    // Units of a class in the slot table (1 for lights, the cap for light
    // states, 0 for the others).
    static int zuGetNumUnits(const zuMetaObject* type);

    static void zezRegisterUser();
    static void userUnregister();
    static void _classDestructor() { userUnregister(); }
    void userInstantiate(bool fromFile) override;
    void userRelease() override;

    ZU_FIELD_HANDLE(Int, numAttrs);
    ZU_FIELD_HANDLE(ObjectRef, attrStacks);
    ZU_FIELD_HANDLE(ObjectRef, attrDefaults);
    ZU_FIELD_HANDLE(ObjectRef, attrIncrementalUpdateList);
    ZU_FIELD_HANDLE(ObjectRef, attrRootUpdateList);
    ZU_FIELD_HANDLE(ObjectRef, nextAttrUpdateList);
    ZU_FIELD_HANDLE(ObjectRef, lightAttrAddrs);
    ZU_FIELD_HANDLE(ObjectRef, lightAttrStackAddrs);
    ZU_FIELD_HANDLE(ObjectRef, updateLightAttrs);
    ZU_FIELD_HANDLE(RawRef, popProcData);
    ZU_FIELD_HANDLE(ObjectRef, capabilityManager);
    ZU_FIELD_HANDLE(ObjectRef, defaultManager);
    ZU_FIELD_HANDLE(Bool, simpleLightMgr);
    ZU_FIELD_HANDLE(ObjectRef, lightDisableAttrPool);
    ZU_FIELD_HANDLE(Bool, stackChanged);

protected:
    friend class zuSorter;
    zuAttrStack* stackFor(int handle);
    bool popAllowed(const zuAttrStack* s);
    void markChanged(zuAttrStack* s, int handle)
    {
        if (!s->_hasChangedFromLastIncrementalFlush) {
            _attrIncrementalUpdateList->append(handle);
            s->_hasChangedFromLastIncrementalFlush = true;
        }
        if (!s->_hasChangedFromRoot) {
            _attrRootUpdateList->append(handle);
            s->_hasChangedFromRoot = true;
        }
        _stackChanged = true;
    }
    void shiftAttributeLists(int first, int count);
    int assignLightSlot(zuLightAttr* light);

    int _numAttrs;
    zuSmartPointer<zuAttrStackList> _attrStacks;
    zuSmartPointer<zuAttrList> _attrDefaults;
    zuSmartPointer<Qel::Core::zuIntList> _attrIncrementalUpdateList;
    zuSmartPointer<Qel::Core::zuIntList> _attrRootUpdateList;
    zuSmartPointer<Qel::Core::zuIntList> _nextAttrUpdateList;
    zuSmartPointer<zuNonRefCountedAttrList> _lightAttrAddrs;
    zuSmartPointer<Qel::Core::zuIntList> _lightAttrStackAddrs;
    zuSmartPointer<zuNonRefCountedAttrList> _updateLightAttrs;
    void* _popProcData;
    zuSmartPointer<zuCapabilityManager> _capabilityManager;
    zuSmartPointer<zuAttrDefaultManager> _defaultManager;
    bool _simpleLightMgr;
    zuSmartPointer<zuLightStateAttrPool> _lightDisableAttrPool;
    bool _stackChanged;
    // Not persistent: whether the misuse and light-cap reports were made.
    bool _reportedMisuse;
    bool _reportedLightCap;
};

class zuNonRefCountedAttrStackManagerList : public Qel::Core::zuTNonRefCountedObjectList<zuAttrStackManager> {
    ZU_DECLARE_CLASS(zuNonRefCountedAttrStackManagerList)
};

} // namespace Qel::Sg
