// Locks: which objects passes and items must not change. The lock interface
// asks one kept instance of every concrete class derived from zuLockBase;
// an object is locked when any of them says so. With this library's locks:
// a node flagged IS_DYNAMIC, an object of exactly zuSegment, and the
// destination of a data pump of the loaded file or of a file it references.
#pragma once

#include <zuopt/zuInterfaced.h>

namespace Qel::Opt {

class zuLockInterface : public zuInterface {
    ZU_DECLARE_CLASS(zuLockInterface)
public:
    // ---- virtual operation after zuInterfaced's ----
    // False for a null object.
    virtual bool isLocked(zuObject* object);

    // The object list of the named cache; an unknown name gets a new, empty,
    // not valid cache.
    Qel::Core::zuObjectList* getObjectCache(const char* name);
    // False for a name without a cache.
    bool getObjectCacheValid(const char* name) const;
    // An unknown name changes nothing.
    void setObjectCacheValid(const char* name, bool valid);

    ZU_FIELD_HANDLE(ObjectRef, objectCacheNames);
    ZU_FIELD_HANDLE(ObjectRef, objectCacheValids);
    ZU_FIELD_HANDLE(ObjectRef, objectCacheLists);

    void userDeallocateFields() override;

protected:
    int findCache(const char* name) const;
    // Three parallel lists, one entry per named cache.
    zuSmartPointer<Qel::Core::zuStringRefList> _objectCacheNames;  // created
    zuSmartPointer<Qel::Core::zuBoolList> _objectCacheValids;      // created
    zuSmartPointer<Qel::Core::zuObjectListList> _objectCacheLists; // created

private:
    // One instance of every concrete lock class, made again when the
    // classes change.
    struct LockInstances;
    LockInstances* _locks = nullptr; // run-time
};

class zuLockBase : public zuInterfaced {
    ZU_DECLARE_CLASS(zuLockBase)
public:
    virtual bool isLocked(zuObject* object) = 0;
};

class zuLockBaseList : public Qel::Core::zuTObjectList<zuLockBase> {
    ZU_DECLARE_CLASS(zuLockBaseList)
};

// Locked by class.
class zuTypeLock : public zuLockBase {
    ZU_DECLARE_CLASS(zuTypeLock)
public:
    // isTypeLocked of the object's class; a null object is not locked.
    bool isLocked(zuObject* object) override;
    virtual bool isTypeLocked(zuMetaObject* type) = 0;
};

// Locked by instance.
class zuInstanceLock : public zuLockBase {
    ZU_DECLARE_CLASS(zuInstanceLock)
public:
    bool isLocked(zuObject* object) override { return isInstanceLocked(object); }
    virtual bool isInstanceLocked(zuObject* object) = 0;
};

// Locked when in the lock interface's named object cache, which is filled
// first when it is not valid.
class zuCachedInstanceLock : public zuInstanceLock {
    ZU_DECLARE_CLASS(zuCachedInstanceLock)
public:
    bool isInstanceLocked(zuObject* object) override;
    virtual void updateObjectCache() = 0;
    virtual const char* getObjectCacheName() = 0;
};

// Exactly zuSegment (derived classes are not locked).
class zuSegmentLock : public zuTypeLock {
    ZU_DECLARE_CLASS(zuSegmentLock)
public:
    bool isTypeLocked(zuMetaObject* type) override;
};

// A node (or derived) whose flags hold IS_DYNAMIC.
class zuDynamicLock : public zuInstanceLock {
    ZU_DECLARE_CLASS(zuDynamicLock)
public:
    bool isInstanceLocked(zuObject* object) override;
};

// The destination objects of the data pumps of the loaded file and of every
// file it references (cache "datapump"). The optimizer interface marks the
// cache not valid when it loads a file.
class zuDataPumpLock : public zuCachedInstanceLock {
    ZU_DECLARE_CLASS(zuDataPumpLock)
public:
    static constexpr const char* cacheName = "datapump";
    void updateObjectCache() override;
    const char* getObjectCacheName() override { return cacheName; }
};

} // namespace Qel::Opt
