#include <zuopt/zuLocks.h>
#include <zuopt/zuOptInterface.h>

#include <zucore/zuUtils.h>
#include <zusg/zuGroup.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace Qel::Opt {

using Qel::Core::zuAdopt;
using Qel::Core::zuObjectList;
using Qel::Sg::zuNode;

// ---- zuLockInterface ---------------------------------------------------------

namespace {
// The concrete lock classes in registration order, listed again only when
// the core registered more classes (one pass over the classes instead of
// one per lock class on every question).
std::shared_ptr<const std::vector<zuMetaObject*>> concreteLockClasses()
{
    static std::mutex mutex;
    static int knownTypes = -1;
    static std::shared_ptr<const std::vector<zuMetaObject*>> classes;
    std::lock_guard<std::mutex> lock(mutex);
    const int types = zuMetaObject::getRegisteredTypeCount();
    if (types != knownTypes) {
        knownTypes = types;
        zuMetaObject* base = zuLockBase::getClassMetaSafe();
        auto found = std::make_shared<std::vector<zuMetaObject*>>();
        for (int i = 0; i < types; ++i) {
            zuMetaObject* t = zuMetaObject::getRegisteredType(i);
            if (t && t != base && t->isDerivedFrom(base) && !t->isAbstract()) found->push_back(t);
        }
        classes = std::move(found);
    }
    return classes;
}
} // namespace

struct zuLockInterface::LockInstances {
    std::shared_ptr<const std::vector<zuMetaObject*>> classes;
    // Classes registered with the core when `classes` was taken: while it
    // stands, the class list is the same.
    int knownTypes = -1;
    std::vector<zuSmartPointer<zuLockBase>> locks;
    // Per instance: whether it is handed the interfaces before a question.
    // The library's segment and dynamic locks read the object alone, and
    // no one else sees these instances, so they are not.
    std::vector<bool> takesInterfaces;
};

void zuLockInterface::userDeallocateFields()
{
    delete _locks;
    _locks = nullptr;
    zuInterface::userDeallocateFields();
}

bool zuLockInterface::isLocked(zuObject* object)
{
    if (!object) return false;
    // An instance of every concrete lock class is asked, with this
    // interface's interfaces; the instances are made once per class list.
    if (!_locks) _locks = new LockInstances();
    // The class list is taken again only when the core registered classes
    // since.
    const int registered = zuMetaObject::getRegisteredTypeCount();
    if (registered != _locks->knownTypes) {
        _locks->knownTypes = registered;
        std::shared_ptr<const std::vector<zuMetaObject*>> types = concreteLockClasses();
        if (_locks->classes != types) {
            _locks->classes = types;
            _locks->locks.clear();
            _locks->takesInterfaces.clear();
            for (zuMetaObject* type : *types) {
                zuSmartPointer<zuObject> made = type->createInstanceRef();
                zuLockBase* lock = zuLockBase::dynamicCast(made.get());
                if (!lock) continue;
                _locks->locks.emplace_back(lock);
                _locks->takesInterfaces.push_back(type != zuSegmentLock::getClassMeta() &&
                                                  type != zuDynamicLock::getClassMeta());
            }
        }
    }
    for (size_t i = 0; i < _locks->locks.size(); ++i) {
        zuLockBase* lock = _locks->locks[i];
        if (_locks->takesInterfaces[i]) setupInterfaced(lock);
        if (lock->isLocked(object)) return true;
    }
    return false;
}

int zuLockInterface::findCache(const char* name) const
{
    if (!name) return -1;
    for (int i = 0, n = _objectCacheNames->getCount(); i < n; ++i)
        if (std::strcmp(_objectCacheNames->get(i).c_str(), name) == 0) return i;
    return -1;
}

zuObjectList* zuLockInterface::getObjectCache(const char* name)
{
    if (!name) return nullptr;
    int i = findCache(name);
    if (i < 0) {
        _objectCacheNames->append(zuStringRef(name));
        _objectCacheLists->append(zuAdopt(zuObjectList::_instantiateFromPool(getMemoryPool())));
        _objectCacheValids->append(false);
        i = _objectCacheNames->getCount() - 1;
    }
    return _objectCacheLists->get(i);
}

bool zuLockInterface::getObjectCacheValid(const char* name) const
{
    int i = findCache(name);
    return i >= 0 && _objectCacheValids->get(i);
}

void zuLockInterface::setObjectCacheValid(const char* name, bool valid)
{
    int i = findCache(name);
    if (i >= 0) _objectCacheValids->set(i, valid);
}

// ---- locks -------------------------------------------------------------------

bool zuTypeLock::isLocked(zuObject* object) { return object && isTypeLocked(object->getType()); }

bool zuSegmentLock::isTypeLocked(zuMetaObject* type)
{
    return type && type == Qel::Sg::zuSegment::getClassMetaSafe();
}

bool zuDynamicLock::isInstanceLocked(zuObject* object)
{
    const zuNode* node = zuNode::dynamicCast(object);
    return node && (node->getFlags() & zuNode::IS_DYNAMIC);
}

bool zuCachedInstanceLock::isInstanceLocked(zuObject* object)
{
    if (!object || !_lockInterface) return false;
    const char* name = getObjectCacheName();
    if (!_lockInterface->getObjectCacheValid(name)) updateObjectCache();
    zuObjectList* cache = _lockInterface->getObjectCache(name);
    return cache && cache->find(object) >= 0;
}

void zuDataPumpLock::updateObjectCache()
{
    if (!_lockInterface || _lockInterface->getObjectCacheValid(cacheName)) return;
    zuObjectList* cache = _lockInterface->getObjectCache(cacheName);
    std::unordered_set<const zuObject*> known;
    for (int i = 0; i < cache->getCount(); ++i) known.insert(cache->get(i));
    // The loaded file, then every file it references (each file info once).
    std::vector<zuFileInfo*> files;
    std::unordered_set<const zuFileInfo*> seen;
    if (_optInterface && _optInterface->getFile()) files.push_back(_optInterface->getFile());
    while (!files.empty()) {
        zuFileInfo* file = files.back();
        files.pop_back();
        if (!seen.insert(file).second) continue;
        Qel::Core::zuInfoList* infos = file->getInfoList();
        for (int i = 0; infos && i < infos->getCount(); ++i) {
            auto* pumps = Qel::Utils::zuDataPumpInfo::dynamicCast(infos->get(i));
            for (int p = 0; pumps && p < pumps->getDataPumpCount(); ++p) {
                zuObject* dest = pumps->getDataPump(p) ? pumps->getDataPump(p)->getDestObj() : nullptr;
                if (dest && known.insert(dest).second) cache->append(dest);
            }
        }
        zuFileInfoList* subs = file->getFileInfoList();
        for (int i = subs ? subs->getCount() - 1 : -1; i >= 0; --i)
            if (subs->get(i)) files.push_back(subs->get(i));
    }
    _lockInterface->setObjectCacheValid(cacheName, true);
}

ZU_CLASS(zuLockInterface, zuInterface, ZU_CONCRETE, ZU_FIELD(objectCacheNames).created(),
         ZU_FIELD(objectCacheValids).created(), ZU_FIELD(objectCacheLists).created())
ZU_CLASS(zuLockBase, zuInterfaced, ZU_ABSTRACT)
ZU_CLASS(zuLockBaseList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuTypeLock, zuLockBase, ZU_ABSTRACT)
ZU_CLASS(zuInstanceLock, zuLockBase, ZU_ABSTRACT)
ZU_CLASS(zuCachedInstanceLock, zuInstanceLock, ZU_ABSTRACT)
ZU_CLASS(zuSegmentLock, zuTypeLock, ZU_CONCRETE)
ZU_CLASS(zuDynamicLock, zuInstanceLock, ZU_CONCRETE)
ZU_CLASS(zuDataPumpLock, zuCachedInstanceLock, ZU_CONCRETE)

} // namespace Qel::Opt
