// Object directories: the objects reachable from the roots, their entries,
// infos and external dependencies.
#include "zub_internal.h"

#include <zucore/zuAddressSet.h>
#include <zucore/zuImage.h>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace Qel::Core {

zuDirectory::Impl* zuDirectory::impl() const
{
    if (!_impl) _impl = new Impl();
    return _impl;
}

zuDirectory::~zuDirectory()
{
    delete _impl;
    _impl = nullptr;
}

void zuDirectory::userDeallocateFields()
{
    if (_loaded) releaseUnreachableCycles();
    delete _impl;
    _impl = nullptr;
    _entries = nullptr;
    _infos = nullptr;
    _dependencies = nullptr;
    _externals = nullptr;
    _imageEntries = nullptr;
}

void zuDirectory::forEachReference(zuObject* o, ReferenceFn fn, void* data, bool followRunTime)
{
    if (!o || !o->getType()) return;
    zuMetaObject* m = o->getType();
    for (const zuSmartPointer<zuMetaField>& f : m->getMetaFields()) {
        if (!f->isReference() || !f->holdsReference()) continue;
        if (!f->isPersistent() && !followRunTime) continue;
        auto* const* refs = static_cast<zuObject* const*>(f->getValueAddress(o));
        const int n = f->getKind() == zuFieldKind::ObjectRef ? 1 : f->getArrayCount();
        for (int i = 0; i < n; ++i) fn(refs[i], data);
    }
    if (const zuContentHandler* h = zuGetContentHandler(m); h && h->references) h->references(o, fn, data);
}

namespace {
// Walks the objects reachable from `root` in directory order: the root,
// then, taking the object found last first, the objects each one
// references in field order. `found(object)` answers whether the object
// is new (its references are then walked too); `referenced(object)` is
// told of every reference met.
template <class Found, class Referenced>
void walkReachable(zuObject* root, Found found, Referenced referenced)
{
    std::vector<zuObject*> stack;
    if (found(root)) stack.push_back(root);
    struct Ctx {
        Found* found;
        Referenced* referenced;
        std::vector<zuObject*>* stack;
    } ctx{&found, &referenced, &stack};
    while (!stack.empty()) {
        zuObject* o = stack.back();
        stack.pop_back();
        zuDirectory::forEachReference(
            o,
            [](zuObject* r, void* d) {
                if (!r) return;
                auto* c = static_cast<Ctx*>(d);
                if ((*c->found)(r)) c->stack->push_back(r);
                (*c->referenced)(r);
            },
            &ctx);
    }
}
} // namespace

int zuDirectory::addObject(zuObject* root, const char* name, int)
{
    if (!root) return -1;
    if (!_entries) _entries = zuAdopt(zuObjectList::_instantiateFromPool(getMemoryPool()));
    Impl* im = impl();
    auto found = [&](zuObject* o) {
        if (im->index.count(o)) return false;
        zuSmartPointer<zuObjectDirEntry> e = zuAdopt(zuObjectDirEntry::_instantiateFromPool(getMemoryPool()));
        e->_object = o;
        e->_index = _entries->getCount();
        _entries->append(e);
        im->index[o] = e->_index;
        return true;
    };
    const auto known = im->index.find(root);
    const bool rootIsNew = known == im->index.end();
    walkReachable(root, found, [&](zuObject* r) {
        static_cast<zuObjectDirEntry*>(_entries->get(im->index[r]))->_references++;
    });
    const int rootIndex = rootIsNew ? im->index[root] : known->second;
    auto* rootEntry = static_cast<zuObjectDirEntry*>(_entries->get(rootIndex));
    rootEntry->_root = true;
    if (name) rootEntry->_name = name;
    return rootIndex;
}

void zuDirectory::forEachReachable(zuObject* root, void (*fn)(zuObject* object, void* data), void* data)
{
    if (!root) return;
    // Every reference the walk follows holds a count, so an object other
    // than the root that holds a count of one is met once only: only the
    // root and the objects held more than once are kept in the table of
    // those seen, which stays small in a graph of few shared objects.
    zuAddressSet seen;
    const auto isNew = [&](zuObject* o) {
        if (o != root && o->getRefCount() == 1) return true;
        return seen.insert(o);
    };
    walkReachable(
        root, [&](zuObject* o) { return isNew(o) && (fn(o, data), true); }, [](zuObject*) {});
}

std::vector<zuObject*> zuDirectory::reachableFrom(zuObject* root)
{
    std::vector<zuObject*> order;
    forEachReachable(
        root, [](zuObject* o, void* data) { static_cast<std::vector<zuObject*>*>(data)->push_back(o); },
        &order);
    return order;
}

int zuDirectory::getEntryCount() const { return _entries ? _entries->getCount() : 0; }
zuObjectDirEntry* zuDirectory::getEntry(int i) const
{
    return _entries ? static_cast<zuObjectDirEntry*>(_entries->get(i)) : nullptr;
}

zuObjectDirEntry* zuDirectory::findEntryByEntryRef(const zuObject* o) const
{
    if (!_impl) return nullptr;
    auto it = _impl->index.find(o);
    return it == _impl->index.end() ? nullptr : getEntry(it->second);
}

zuObjectDirEntry* zuDirectory::findEntryByName(const char* name) const
{
    if (!name) return nullptr;
    for (int i = 0; i < getEntryCount(); ++i)
        if (std::strcmp(getEntry(i)->getName(), name) == 0 && *name) return getEntry(i);
    return nullptr;
}

zuObject* zuDirectory::getObjectByName(const char* name) const
{
    if (zuObjectDirEntry* e = findEntryByName(name)) return e->getObject();
    for (int i = 0; i < getEntryCount(); ++i) {
        auto* n = zuNamedObject::dynamicCast(getEntry(i)->getObject());
        if (n && name && *name && std::strcmp(n->getName(), name) == 0) return n;
    }
    return nullptr;
}

int zuDirectory::getSharedEntryCount() const
{
    int n = 0;
    for (int i = 0; i < getEntryCount(); ++i) n += getEntry(i)->isShared();
    return n;
}

zuObjectDirEntry* zuDirectory::getSharedEntry(int i) const
{
    for (int k = 0; k < getEntryCount(); ++k)
        if (getEntry(k)->isShared() && i-- == 0) return getEntry(k);
    return nullptr;
}

void zub::dismantle(const std::vector<zuObject*>& objects)
{
    for (zuObject* o : objects) {
        if (!o) continue;
        zuMetaObject* m = o->getType();
        for (int i = 0; i < m->getMetaFieldCount(); ++i) {
            zuMetaField* f = m->getIndexedMetaField(i);
            if (!f->isReference()) continue;
            // What the object made for itself stays (its release hook may use
            // it), a list of it emptied; its references go with that
            // object's own fields. What else it refers to goes.
            if (!f->isCreated() || f->getKind() != zuFieldKind::ObjectRef) {
                f->destroyValue(o);
            } else if (auto* own =
                           dynamic_cast<zuObjectListBase*>(*static_cast<zuObject**>(f->getValueAddress(o)))) {
                own->removeAll();
            }
        }
        if (auto* l = dynamic_cast<zuObjectListBase*>(o)) l->removeAll();
        if (auto* map = dynamic_cast<zuObjectStringMap*>(o)) map->removeAll();
    }
}

namespace {

// The objects of a read file that nothing outside the file holds: a count of
// the references each object gets from the file's entries, infos and other
// objects is compared with its reference count; an object holding more is
// held from outside, and everything it reaches stays. `outsideHeld` tells
// whether an object of the file refers to an object outside it that may
// outlive it: one held elsewhere too, or one referring to others (an object
// held by its one holder alone and referring to nothing, such as a node's
// list of its parents, goes with that holder).
std::vector<zuObject*> unreachableObjects(const std::vector<zuObject*>& objects,
                                          const std::vector<zuObject*>& holders, bool& outsideHeld)
{
    struct Count {
        std::unordered_map<zuObject*, int> inside;
        bool outsideHeld = false;
    } counts;
    for (zuObject* o : objects) counts.inside.emplace(o, 0);
    auto countFrom = [&counts](zuObject* holder, bool outsideToo) {
        zuDirectory::forEachReference(
            holder,
            outsideToo ? zuDirectory::ReferenceFn([](zuObject* r, void* d) {
                auto* c = static_cast<Count*>(d);
                auto it = c->inside.find(r);
                if (it != c->inside.end()) {
                    ++it->second;
                } else if (r && !c->outsideHeld) {
                    c->outsideHeld = r->getRefCount() > 1;
                    if (!c->outsideHeld)
                        zuDirectory::forEachReference(
                            r, [](zuObject* x, void* e) { *static_cast<bool*>(e) |= x != nullptr; },
                            &c->outsideHeld, true);
                }
            })
                       : zuDirectory::ReferenceFn([](zuObject* r, void* d) {
                             auto* c = static_cast<Count*>(d);
                             auto it = c->inside.find(r);
                             if (it != c->inside.end()) ++it->second;
                         }),
            &counts, true);
    };
    for (zuObject* h : holders) countFrom(h, false);
    for (zuObject* o : objects) countFrom(o, true);
    outsideHeld = counts.outsideHeld;

    struct Reach {
        std::unordered_map<zuObject*, int>* inside;
        std::unordered_map<zuObject*, bool> kept;
        std::vector<zuObject*> stack;
    } reach{&counts.inside, {}, {}};
    for (zuObject* o : objects)
        if (o->getRefCount() != counts.inside[o] && reach.kept.emplace(o, true).second)
            reach.stack.push_back(o);
    while (!reach.stack.empty()) {
        zuObject* o = reach.stack.back();
        reach.stack.pop_back();
        zuDirectory::forEachReference(
            o,
            [](zuObject* r, void* d) {
                auto* c = static_cast<Reach*>(d);
                if (c->inside->count(r) && c->kept.emplace(r, true).second) c->stack.push_back(r);
            },
            &reach, true);
    }
    std::vector<zuObject*> unreachable;
    for (zuObject* o : objects)
        if (!reach.kept.count(o)) unreachable.push_back(o);
    return unreachable;
}

} // namespace

void zuDirectory::releaseGraph(zuObject* root)
{
    if (!root) return;
    struct Walk {
        std::unordered_map<zuObject*, bool> seen;
        std::vector<zuObject*> order, stack;
    } walk;
    walk.seen.emplace(root, true);
    walk.stack.push_back(root);
    while (!walk.stack.empty()) {
        zuObject* o = walk.stack.back();
        walk.stack.pop_back();
        walk.order.push_back(o);
        forEachReference(
            o,
            [](zuObject* r, void* d) {
                auto* w = static_cast<Walk*>(d);
                if (r && w->seen.emplace(r, true).second) w->stack.push_back(r);
            },
            &walk, true);
    }
    // Held while taken apart, so that no object goes while its fields are cleared.
    std::vector<zuSmartPointer<zuObject>> held(walk.order.begin(), walk.order.end());
    zub::dismantle(walk.order);
}

namespace {

// Every address of a gone object that the object keeps without a count (a
// field that holds no reference, an element of a list that counts none)
// is forgotten: the field becomes null, the element leaves its list.
void forgetUncounted(zuObject* o, const zuAddressSet& gone)
{
    zuMetaObject* m = o->getType();
    for (const zuSmartPointer<zuMetaField>& f : m->getMetaFields()) {
        if (!f->isReference() || f->holdsReference()) continue;
        auto** refs = static_cast<zuObject**>(f->getValueAddress(o));
        const int n = f->getKind() == zuFieldKind::ObjectRef ? 1 : f->getArrayCount();
        for (int i = 0; i < n; ++i)
            if (gone.contains(refs[i])) refs[i] = nullptr;
    }
    auto* list = dynamic_cast<zuObjectListBase*>(o);
    if (!list || list->holdsReferences()) return;
    int kept = 0;
    for (int i = 0, n = list->getCount(); i < n; ++i)
        if (zuObject* e = list->get(i); !gone.contains(e)) list->set(kept++, e);
    list->truncate(kept);
}

// The objects that stay, the objects outside the file that the going ones
// refer to (an object of another file that a going group holds as a
// child), and every object these reach through counted references (run-time
// ones too: a list of back references an object made for itself), forget
// the addresses of the objects about to go.
void forgetGoneObjects(const std::vector<zuObject*>& objects, const std::vector<zuObject*>& goingObjects)
{
    zuAddressSet gone, seen;
    for (zuObject* o : goingObjects) gone.insert(o);
    std::vector<zuObject*> pending;
    for (zuObject* o : objects)
        if (!gone.contains(o) && seen.insert(o)) pending.push_back(o);
    struct Walk {
        const zuAddressSet* gone;
        zuAddressSet* seen;
        std::vector<zuObject*>* pending;
    } walk{&gone, &seen, &pending};
    auto meet = [](zuObject* r, void* d) {
        auto* w = static_cast<Walk*>(d);
        if (r && !w->gone->contains(r) && w->seen->insert(r)) w->pending->push_back(r);
    };
    for (zuObject* o : goingObjects) zuDirectory::forEachReference(o, meet, &walk, true);
    while (!pending.empty()) {
        zuObject* o = pending.back();
        pending.pop_back();
        forgetUncounted(o, gone);
        zuDirectory::forEachReference(o, meet, &walk, true);
    }
}

} // namespace

void zuDirectory::releaseUnreachableCycles()
{
    std::vector<zuObject*> objects, holders;
    for (int i = 0; i < getEntryCount(); ++i) {
        zuObjectDirEntry* e = getEntry(i);
        holders.push_back(e);
        if (e->getObject()) objects.push_back(e->getObject());
    }
    if (_infos) holders.push_back(_infos);
    bool outsideHeld = false;
    const std::vector<zuObject*> unreachable = unreachableObjects(objects, holders, outsideHeld);
    if (unreachable.empty()) return;
    // What stays keeps no address of what goes (when all of the file goes
    // and nothing it refers to outside may outlive it, nothing stays that
    // could).
    if (outsideHeld || unreachable.size() != objects.size()) forgetGoneObjects(objects, unreachable);
    zub::dismantle(unreachable);
}

void zuDirectory::removeAll()
{
    if (_loaded) releaseUnreachableCycles();
    if (_entries) _entries->removeAll();
    if (_infos) _infos->removeAll();
    if (_externals) _externals->removeAll();
    if (_imageEntries) _imageEntries->removeAll();
    if (_impl) {
        _impl->index.clear();
        _impl->referencedFiles.clear();
    }
    _loaded = false;
}

void zuDirectory::appendInfo(zuInfo* info)
{
    if (!info) return;
    if (!_infos) _infos = zuAdopt(zuInfoList::_instantiateFromPool(getMemoryPool()));
    if (_infos->find(info) < 0) _infos->append(info);
}

bool zuDirectory::removeInfo(const char* name)
{
    if (!_infos || !name) return false;
    for (int i = 0; i < _infos->getCount(); ++i)
        if (std::strcmp(_infos->get(i)->getName(), name) == 0) {
            _infos->remove(i);
            return true;
        }
    return false;
}

zuInfo* zuDirectory::getInfoByName(const char* name) const
{
    if (!_infos || !name) return nullptr;
    for (int i = 0; i < _infos->getCount(); ++i)
        if (std::strcmp(_infos->get(i)->getName(), name) == 0) return _infos->get(i);
    return nullptr;
}

zuInfo* zuDirectory::getInfoByType(const char* typeName) const
{
    zuMetaObject* t = zuMetaObject::findType(typeName);
    if (!_infos || !t) return nullptr;
    for (int i = 0; i < _infos->getCount(); ++i)
        if (_infos->get(i)->isOfType(t)) return _infos->get(i);
    return nullptr;
}

zuObject* zuDirectory::getByType(const char* typeName) const
{
    zuMetaObject* t = zuMetaObject::findType(typeName);
    if (!t) return nullptr;
    for (int i = 0; i < getEntryCount(); ++i)
        if (getEntry(i)->getObject()->isOfType(t)) return getEntry(i)->getObject();
    return nullptr;
}

void zuDirectory::addExternalDependency(zuInfo* info)
{
    if (!info) return;
    if (!_dependencies) _dependencies = zuAdopt(zuInfoList::_instantiateFromPool(getMemoryPool()));
    if (_dependencies->find(info) < 0) _dependencies->append(info);
}

void zuDirectory::insertExternalEntry(zuExternalDirEntry* entry)
{
    if (!entry) return;
    if (!_externals) _externals = zuAdopt(zuObjectList::_instantiateFromPool(getMemoryPool()));
    if (_externals->find(entry) < 0) _externals->append(entry);
}

bool zuDirectory::addExternalEntry(zuInfo* info, const char* objectName, zuObject* object)
{
    if (!info || !object) return false;
    for (int i = 0; i < getExternalEntryCount(); ++i)
        if (zuExternalDirEntry* e = getExternalEntry(i); e && e->getObject() == object) return false;
    zuSmartPointer<zuExternalDirEntry> e = zuAdopt(zuExternalDirEntry::_instantiateFromPool(getMemoryPool()));
    e->_infoName = info->getName();
    e->_objectName = objectName ? objectName : "";
    e->_object = object;
    insertExternalEntry(e);
    return true;
}

int zuDirectory::getReferencedFileCount() const { return _impl ? int(_impl->referencedFiles.size()) : 0; }

zuDirectory* zuDirectory::getReferencedFile(int i) const
{
    return (i >= 0 && i < getReferencedFileCount()) ? _impl->referencedFiles[size_t(i)].get() : nullptr;
}

void zuDirectory::insertEntry(Qel::Gfx::zuExternalImageEntry* entry)
{
    if (!entry) return;
    if (!_imageEntries) _imageEntries = zuAdopt(zuObjectList::_instantiateFromPool(getMemoryPool()));
    if (_imageEntries->find(entry) < 0) _imageEntries->append(entry);
}

int zuDirectory::getImageEntryCount() const { return _imageEntries ? _imageEntries->getCount() : 0; }

Qel::Gfx::zuExternalImageEntry* zuDirectory::getImageEntry(int i) const
{
    return _imageEntries ? static_cast<Qel::Gfx::zuExternalImageEntry*>(_imageEntries->get(i)) : nullptr;
}

int zuDirectory::getExternalEntryCount() const { return _externals ? _externals->getCount() : 0; }
zuExternalDirEntry* zuDirectory::getExternalEntry(int i) const
{
    return _externals ? static_cast<zuExternalDirEntry*>(_externals->get(i)) : nullptr;
}

ZU_CLASS(zuObjectDirEntry, zuObject, ZU_CONCRETE, ZU_FIELD(object), ZU_FIELD(name), ZU_FIELD(index))
ZU_CLASS(zuExternalDirEntry, zuObject, ZU_CONCRETE, ZU_FIELD(infoName), ZU_FIELD(objectName))
ZU_CLASS(zuDirectory, zuObject, ZU_CONCRETE)

} // namespace Qel::Core
