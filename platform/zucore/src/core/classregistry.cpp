// The process-wide class registry: registration of classes, lookup by
// name, derived classes, class destructors and registration callbacks.
#include "metainternal.h"

#include <algorithm>
#include <vector>

namespace Qel::Core {

// Keeps one table of class descriptions and fills it on demand. A class's register function packs
// a Record and ends in registerClass, which registers the parent first, fills the meta object,
// lists it, and only then pulls in the classes its fields and elements refer to. The kRegistering
// and kRegistered flags stop that recursion where classes refer to each other. Lookups,
// derived-class queries, callbacks and class destructors all work on the same shared table, and no
// lock guards it here.
ClassRegistry& classes()
{
    // Allocated once and not deleted, so the registry still stands while other static objects are
    // being destroyed.
    static auto* r = new ClassRegistry();
    return *r;
}

zuMetaObject* zuMetaObject::findType(const char* name)
{
    if (!name) return nullptr;
    auto& r = classes();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

int zuMetaObject::getDerivedTypeCount() const
{
    int n = 0;
    for (zuMetaObject* m : classes().registered)
        if (m != this && m->isDerivedFrom(this)) ++n;
    return n;
}

zuMetaObject* zuMetaObject::getDerivedType(int i) const
{
    if (i < 0) return nullptr;
    // Derived classes come in registration order. The countdown runs only for a match: with i = 1
    // the first derived class lowers i to 0 and the second is returned.
    for (zuMetaObject* m : classes().registered)
        if (m != this && m->isDerivedFrom(this) && i-- == 0) return m;
    return nullptr;
}

int zuMetaObject::getRegisteredTypeCount() { return int(classes().registered.size()); }
zuMetaObject* zuMetaObject::getRegisteredType(int i)
{
    auto& v = classes().registered;
    return (i >= 0 && size_t(i) < v.size()) ? v[size_t(i)] : nullptr;
}

void zuMetaObject::registerClassDestructor(zuVoidFn d)
{
    if (!d) return;
    auto& v = classes().destructors;
    if (std::find(v.begin(), v.end(), d) == v.end()) v.push_back(d);
}

void zuMetaObject::registerClassRegistrationCallback(zuClassCallback cb)
{
    if (!cb) return;
    auto& r = classes();
    if (std::find(r.callbacks.begin(), r.callbacks.end(), cb) != r.callbacks.end()) return;
    // Added before the replay, so a class that the callback itself registers reaches it through
    // registerClass. With 3 classes known and a fourth registered inside the callback, the loop
    // below still covers 3 and the fourth is reported once.
    r.callbacks.push_back(cb);
    // Copy: a callback may register further classes.
    std::vector<zuMetaObject*> already = r.registered;
    for (zuMetaObject* m : already) cb(m);
}

void zuMetaObject::unregisterClassRegistrationCallback(zuClassCallback cb)
{
    auto& v = classes().callbacks;
    v.erase(std::remove(v.begin(), v.end(), cb), v.end());
}

void zuMetaObject::runClassDestructors()
{
    auto& r = classes();
    if (r.destructorsRun) return;
    // Set before the loop, so a destructor that calls back here does not start a second run. The
    // last registered goes first.
    r.destructorsRun = true;
    for (auto it = r.destructors.rbegin(); it != r.destructors.rend(); ++it) (*it)();
}

// ---- registration -------------------------------------------------------------------------------------

zuSmartPointer<zuObjectList> zuMetaObject::registerClass(const Record& r)
{
    if (!r.meta || !r.name) return {};
    zuMetaObject*& slot = *r.meta;
    // Ends the recursion for classes that refer to each other, and makes repeated registration
    // harmless. The returned list is empty on every path, so success shows in the flags, not in
    // the result.
    if (slot && (slot->_flags & (kRegistered | kRegistering))) return {};

    zuMetaObject* parent = nullptr;
    if (r.parentRegister && r.parentGetMeta) {
        zuMetaObject* p = r.parentGetMeta();
        if (!p || !p->isRegistered()) r.parentRegister();
        // Asked again, because the parent's meta object may not have existed before its
        // registration.
        parent = r.parentGetMeta();
        if (!parent || !parent->isRegistered()) {
            zuReportError("class %s: its parent class did not register", r.name);
            return {};
        }
    }
    // A slot already made by zuClassTypeLazy is filled in place, so pointers taken before the
    // registration stay valid.
    if (!slot) slot = _instantiateFromPool(nullptr);
    zuMetaObject* m = slot;
    m->_flags |= kRegistering;
    m->_name = r.name;
    m->_parent = parent;
    m->_size = r.size;
    m->_factory = r.factory;
    if (r.abstract) m->_flags |= kAbstract;
    // On a clash the class is still registered and listed; only the name lookup keeps pointing to
    // the first one.
    zuMetaObject* clash = findType(r.name);
    if (clash && clash != m)
        zuReportError("two classes register under the name %s; the first one keeps it", r.name);
    if (parent && r.size < parent->_size)
        zuReportError("class %s is smaller than its parent %s", r.name, parent->getName());
    if (!r.abstract) {
        m->_vtable = r.retrieveVTable ? r.retrieveVTable() : nullptr;
        // A concrete class needs a dispatch table or a factory. With neither it is registered all
        // the same, but marked abstract.
        if (!m->_vtable && !r.factory) {
            zuReportError("class %s: no dispatch table; it cannot have instances", r.name);
            m->_flags |= kAbstract;
        }
    }
    if (parent) {
        // The parent's fields are copied to the front, so an index means the same field in parent
        // and child. With 3 inherited fields, _ownFieldsFirst becomes 3. This has to come before
        // initialize runs.
        m->_fields = parent->_fields;
        m->_elementType = parent->_elementType;
        m->_elementSize = parent->_elementSize;
        m->_elementKind = parent->_elementKind;
        m->_content = parent->_content;
    }
    m->_ownFieldsFirst = int(m->_fields.size());
    if (r.elementLazy) m->_elementType = r.elementLazy();
    if (r.elementSize) {
        m->_elementSize = r.elementSize;
        m->_elementKind = r.elementKind;
    }

    if (r.initialize) r.initialize();

    // Marked as registered before the references are followed, so a class that refers back to this
    // one finds it finished.
    m->_flags = (m->_flags & ~kRegistering) | kRegistered;
    auto& reg = classes();
    reg.registered.push_back(m);
    if (!clash) reg.byName[r.name] = m;

    // The classes this one refers to register with it.
    if (r.references)
        for (zuVoidFn* p = r.references; *p; ++p) (*p)();
    for (size_t i = 0; i < m->_fields.size(); ++i) {
        zuMetaObject* t = m->_fields[i]->getReferencedType();
        if (t && !t->isRegistered() && !(t->_flags & kRegistering) && t->_register)
            zuZezRegister(t->_register);
    }
    if (m->_elementType && !m->_elementType->isRegistered() && m->_elementType->_register)
        zuZezRegister(m->_elementType->_register);

    if (r.classDestructor) registerClassDestructor(r.classDestructor);
    if (r.user) r.user();
    // A copy, since a callback may add or remove callbacks and so upset a loop over the live list.
    std::vector<zuClassCallback> callbacks = reg.callbacks;
    for (zuClassCallback cb : callbacks) cb(m);
    return {};
}

zuSmartPointer<zuObjectList> zuZezRegister(bool abstract, zuMetaObject** meta,
                                           zuRegisterInternalFn parentRegister, zuGetMetaFn parentGetMeta,
                                           zuGetMetaFn getMetaSafe, const char* name, size_t size,
                                           zuVTableFn retrieveVTablePointer, zuFactoryFn factory,
                                           zuVoidFn initialize, zuVoidFn user, zuVoidFn* references)
{
    zuMetaObject::Record r;
    r.abstract = abstract;
    r.meta = meta;
    r.parentRegister = parentRegister;
    r.parentGetMeta = parentGetMeta;
    r.getMetaSafe = getMetaSafe;
    r.name = name;
    r.size = size;
    r.retrieveVTable = retrieveVTablePointer;
    r.factory = factory;
    r.initialize = initialize;
    r.user = user;
    r.references = references;
    return zuMetaObject::registerClass(r);
}

void zuZezRegister(zuRegisterInternalFn zezRegisterInternal)
{
    if (zezRegisterInternal) (void)zezRegisterInternal();
}

// The result can still be null when the registration gave up before making the meta object, as it
// does when the parent fails.
zuMetaObject* zuClassMetaSafe(zuMetaObject** meta, zuRegisterInternalFn reg)
{
    if (*meta && (*meta)->isRegistered()) return *meta;
    zuZezRegister(reg);
    return *meta;
}

zuMetaObject* zuClassTypeLazy(zuMetaObject** meta, zuRegisterInternalFn reg)
{
    // Gives a usable address without registering anything, which lets classes name each other in a
    // cycle. The stored function allows the registration to follow later.
    if (!*meta) *meta = zuMetaObject::_instantiateFromPool(zuMemoryPool::getMetaPool());
    (*meta)->setRegisterFunction(reg);
    return *meta;
}

zuObject* zuClassCreate(zuMetaObject** meta, zuRegisterInternalFn reg, zuMemoryPool* pool)
{
    // A registration that fails early leaves no meta object, and the caller then gets null.
    if (!*meta || !(*meta)->isRegistered()) zuZezRegister(reg);
    return *meta ? (*meta)->createInstance(pool) : nullptr;
}

// ---- the registration of zuObject itself -------------------------------------------------------

zuMetaObject* zuObject::_Meta = nullptr;

zuSmartPointer<zuObjectList> zuObject::zezRegisterInternal()
{
    zuMetaObject::Record r;
    r.meta = &_Meta;
    r.getMetaSafe = &zuObject::getClassMetaSafe;
    r.name = "zuObject";
    r.size = sizeof(zuObject);
    r.retrieveVTable = []() -> void* {
        struct Probe : zuObject {};
        return zuRetrieveVTable<Probe, ZU_CONCRETE>();
    };
    return zuMetaObject::registerClass(r);
}
zuMetaObject* zuObject::getClassMetaSafe() { return zuClassMetaSafe(&_Meta, &zuObject::zezRegisterInternal); }
zuMetaObject* zuObject::getClassTypeLazy() { return zuClassTypeLazy(&_Meta, &zuObject::zezRegisterInternal); }
void zuObject::zezRegister() { zuZezRegister(&zuObject::zezRegisterInternal); }

} // namespace Qel::Core
