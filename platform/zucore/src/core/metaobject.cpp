// Meta objects: instances made from the class, the field table (appended,
// validated, narrowed, extended at run time), dynamic classes and content
// handlers.
#include "metainternal.h"

#include <cstring>
#include <vector>

namespace Qel::Core {

// ---- meta objects ---------------------------------------------------------------------------------

zuMetaObject::zuMetaObject(zuMemoryPool* pool) { zuObjectAccess::initCoreObject(this, pool); }

zuMetaObject::~zuMetaObject() = default;

// The pool goes in twice: `new (pool)` takes the memory from it, and the constructor records it in
// the object through `initCoreObject`, which also sets the count to 1. The caller holds that first
// reference.
zuMetaObject* zuMetaObject::_instantiateFromPool(zuMemoryPool* pool)
{
    pool = pool ? pool : zuMemoryPool::getMetaPool();
    return new (pool) zuMetaObject(pool);
}

// Builds the instance step by step: zeroed memory, the stamp with vtable, class and pool, the
// field values, then the user hooks. After a report it returns null when the class is unregistered
// or abstract, or when memory runs out.
zuObject* zuMetaObject::makeInstance(zuMemoryPool* pool, bool fromFile)
{
    zuMetaObject* m = this;
    // Follows the chain of concrete substitutes: with A naming B and B naming C, two hops end at
    // C. A class that names itself stops the walk, and the limit of eight hops ends a cycle. From
    // here on the size, vtable and count are those of `m`, not of `this`.
    for (int hops = 0; m->_concrete && m->_concrete != m && hops < 8; ++hops) m = m->_concrete;
    if (!m->isRegistered()) {
        zuReportError("cannot create an instance of %s: the class is not registered",
                      m->getName()[0] ? m->getName() : "(unnamed class)");
        return nullptr;
    }
    if (m->isAbstract() || !m->_vtable) {
        zuReportError("cannot create an instance of the abstract class %s", m->getName());
        return nullptr;
    }
    // A factory takes over completely: it gets the pool as passed, possibly null, and the stamp,
    // the instance count, the field values and the hooks below are left to it.
    if (m->_factory) return m->_factory(pool);
    pool = zuMemoryPool::resolve(pool);
    // The memory must come zeroed, because `initInstanceFields` skips the fields whose initial
    // value is zero bytes.
    void* mem = pool->allocateZeroed(m->_size);
    if (!mem) {
        zuReportError("out of memory creating an instance of %s", m->getName());
        return nullptr;
    }
    auto* o = static_cast<zuObject*>(mem);
    // Stamping comes before the fields are set, since `initInstanceFields` reads the pool back
    // from the object.
    zuObjectAccess::stamp(o, m->_vtable, m, pool);
    // Paired with the decrement in `destroyInstance`; `appendDynamicField` refuses to change the
    // layout while the count is above zero.
    ++m->_instanceCount;
    m->initInstanceFields(o);
    o->userAllocateFields();
    o->userResetFields(true);
    o->userInstantiate(fromFile);
    // An object made for reading skips this hook; `userInstantiate` has been told so through its
    // flag.
    if (!fromFile) o->userConstruct();
    return o;
}

zuObject* zuMetaObject::createInstance(zuMemoryPool* pool) { return makeInstance(pool, false); }
zuObject* zuMetaObject::createInstanceForRead(zuMemoryPool* pool) { return makeInstance(pool, true); }

zuSmartPointer<zuObject> zuMetaObject::createInstanceRef(zuMemoryPool* pool)
{
    // An abstract class with no substitute gives an empty reference quietly, where
    // `createInstance` would raise a report.
    if (isAbstract() && !_concrete) return {};
    return zuAdopt(createInstance(pool));
}

void zuMetaObject::initInstanceFields(zuObject* o) const
{
    // The instance's bytes come zeroed: the fields whose initial value is
    // zeroes are left as they are.
    zuMemoryPool* pool = o->getMemoryPool();
    for (const auto& f : _fields)
        if (zuValueNeedsInit(*f)) f->initValueAt(f->getValueAddress(o), pool);
}

// Undoes `makeInstance`. The release and destruct hooks run while the field values are still
// there, and the deallocate hook runs once they are gone.
void zuMetaObject::destroyInstance(zuObject* o)
{
    o->userRelease();
    o->userDestruct();
    // Goes from the last field to the first. In a table made by `createDynamic` the inherited
    // fields come first, so the fields added later are let go before them.
    for (auto it = _fields.rbegin(); it != _fields.rend(); ++it)
        if (zuValueNeedsDestroy(**it)) (*it)->destroyValueAt((*it)->getValueAddress(o));
    o->userDeallocateFields();
    --_instanceCount;
    // The pool is read before the destructor ends the object. The explicit destructor call frees
    // no memory, so the block is given back by hand afterwards.
    zuMemoryPool* pool = o->getMemoryPool();
    o->~zuObject();
    zuMemoryPool::resolve(pool)->free(o);
}

// ---- field table --------------------------------------------------------------------------------

zuMetaField* zuMetaObject::getIndexedMetaField(int i) const
{
    // An index outside the table gives null. `getMetaField` relies on this: an unknown name
    // becomes -1 and then null here.
    return (i >= 0 && size_t(i) < _fields.size()) ? _fields[size_t(i)].get() : nullptr;
}

int zuMetaObject::getMetaFieldIndex(const char* name) const
{
    // The loop below counts down with an unsigned index, tested before it is lowered: three fields
    // are tried as 2, 1, 0, and an empty table tries none.
    if (!name) return -1;
    // Last match: a derived class's field of the same name narrows the parent's.
    for (size_t i = _fields.size(); i-- > 0;)
        if (std::strcmp(_fields[i]->getName(), name) == 0) return int(i);
    return -1;
}

zuMetaField* zuMetaObject::getMetaField(const char* name) const
{
    return getIndexedMetaField(getMetaFieldIndex(name));
}

void zuMetaObject::instantiateAndAppendFields(const zuMetaFieldFactory* table, int n)
{
    for (int i = 0; i < n && table; ++i) {
        zuMetaField* f = table[i] ? table[i](zuMemoryPool::getMetaPool()) : nullptr;
        if (!f) {
            zuReportError("class %s: field %d has no kind", getName(), i);
            // A missing field still gets a placeholder, so that entry i of the table stays at
            // index first + i, where `zuInitializeFieldTable` looks for it.
            f = zuMetaField::_instantiateFromPool(zuFieldKind::Int, nullptr);
            f->setPersistent(false);
        }
        f->_owner = this;
        _fields.push_back(zuAdopt(f));
    }
}

// The three arrays are indexed from the first new field: with `first` 5, field 7 uses entry 2. A
// null array leaves that property alone. The validation that follows covers the whole table,
// inherited fields included.
bool zuMetaObject::setMetaFieldBasicPropertiesAndValidateAll(const char* const* names, void* const* handles,
                                                             const size_t* offsets, int first)
{
    std::vector<zuMetaField*> added;
    for (int i = first; i < getMetaFieldCount(); ++i) {
        zuMetaField* f = _fields[size_t(i)].get();
        int k = i - first;
        if (names) f->setName(names[k]);
        if (offsets) f->_offset = offsets[k];
        added.push_back(f);
    }
    bool ok = validateFields();
    // Handles are filled only for the fields that stayed in the table.
    for (size_t k = 0; handles && k < added.size(); ++k) {
        if (!handles[k]) continue;
        bool kept = false;
        // Only addresses are compared here, since `validateFields` may have dropped a field and
        // with it the last reference to it.
        for (auto& f : _fields) kept = kept || f.get() == added[k];
        *static_cast<zuMetaField**>(handles[k]) = kept ? added[k] : nullptr;
    }
    return ok;
}

// Returns false if any check fails. Fields out of bounds or misaligned are then taken out of the
// table, while an unnamed or repeated field is reported but stays.
bool zuMetaObject::validateFields()
{
    bool ok = true;
    size_t header = sizeof(zuObject);
    for (size_t i = 0; i < _fields.size(); ++i) {
        zuMetaField* f = _fields[i].get();
        if (!*f->getName()) {
            zuReportError("class %s: field %zu has no name", getName(), i);
            ok = false;
        }
        // A field must start after the object header and end within the instance: in an instance
        // of 64 bytes, 8 bytes at offset 56 end at 64 and pass, while at offset 60 they end at 68
        // and fail.
        if (f->getOffset() < header || f->getOffset() + f->getSize() > _size) {
            zuReportError("class %s: field %s lies outside the instance (offset %zu, size %zu, instance %zu)",
                          getName(), f->getName(), f->getOffset(), f->getSize(), _size);
            ok = false;
        } else if (f->getOffset() % f->getAlignment() != 0) {
            zuReportError("class %s: field %s is not aligned", getName(), f->getName());
            ok = false;
        }
        // Only the class's own fields are compared with each other. A name shared with an
        // inherited field is allowed, and `getMetaFieldIndex` then finds the later one.
        for (size_t j = size_t(_ownFieldsFirst); j < i; ++j)
            if (i >= size_t(_ownFieldsFirst) && _fields[j]->getNameRef() == f->getNameRef()) {
                zuReportError("class %s: field %s appears twice", getName(), f->getName());
                ok = false;
            }
    }
    if (!ok) {
        // An unsound table must not drive memory: such fields become inert.
        std::vector<zuSmartPointer<zuMetaField>> kept;
        for (auto& f : _fields)
            if (f->getOffset() >= header && f->getOffset() + f->getSize() <= _size &&
                f->getOffset() % f->getAlignment() == 0)
                kept.push_back(f);
        // Fields after a dropped one move down, so an index taken before validation may name
        // another field afterwards.
        _fields.swap(kept);
    }
    return ok;
}

// Swaps in a field of the same kind at the same index. Name and offset are taken over from the old
// field, so the place of the value in existing instances does not change.
bool zuMetaObject::validateAndSetMetaField(int index, zuMetaField* field)
{
    zuMetaField* old = getIndexedMetaField(index);
    if (!old || !field || field->getKind() != old->getKind()) {
        zuReportError("class %s: cannot replace field %d", getName(), index);
        return false;
    }
    // The old field is read before the table entry is overwritten, as that assignment may drop the
    // last reference to it.
    field->setName(old->getName());
    field->_offset = old->_offset;
    field->_owner = this;
    _fields[size_t(index)] = field;
    return true;
}

// The field describes bytes that already lie within the instance, so `_size` stays as it is and
// existing instances remain valid. It is marked as not persistent.
bool zuMetaObject::appendRunTimeField(zuMetaField* field)
{
    if (!field || field->getOffset() < sizeof(zuObject) || field->getOffset() + field->getSize() > _size) {
        zuReportError("class %s: the run-time field does not fit the instance", getName());
        return false;
    }
    if (getMetaField(field->getName())) {
        zuReportError("class %s: field %s exists already", getName(), field->getName());
        return false;
    }
    field->setPersistent(false);
    field->_owner = this;
    _fields.push_back(field);
    // Each class has a table of its own, so the registered derived classes get the same field
    // object appended to theirs; its owner stays this class.
    for (zuMetaObject* m : classes().registered)
        if (m != this && m->isDerivedFrom(this)) m->_fields.push_back(field);
    return true;
}

// The new class starts with the size, vtable, fields and content handler of its base, which must
// be registered and not abstract. The name must be non-empty and not yet taken. The base's factory
// is not copied.
zuMetaObject* zuMetaObject::createDynamic(const char* name, zuMetaObject* base)
{
    if (!name || !*name || !base || !base->isRegistered() || base->isAbstract() || findType(name)) {
        zuReportError("cannot create the dynamic class %s", name ? name : "(null)");
        return nullptr;
    }
    zuMetaObject* m = _instantiateFromPool(nullptr);
    m->_name = name;
    m->_parent = base;
    m->_size = base->_size;
    m->_vtable = base->_vtable;
    m->_fields = base->_fields;
    // Marks where the class's own fields begin: with six inherited fields, the first one appended
    // gets index 6.
    m->_ownFieldsFirst = int(m->_fields.size());
    m->_content = base->_content;
    m->_dynamic = true;
    m->_dynamicBase = base->_size;
    m->_flags = kRegistered;
    classes().registered.push_back(m);
    classes().byName[name] = m;
    return m;
}

// Grows the instance size, so it is refused once instances exist: their memory was allocated with
// the old size.
zuMetaField* zuMetaObject::appendDynamicField(zuFieldKind kind, const char* name, int arrayCount)
{
    if (!_dynamic || _instanceCount > 0 || !name || getMetaField(name)) {
        zuReportError("class %s: cannot append the field %s", getName(), name ? name : "(null)");
        return nullptr;
    }
    zuMetaField* f = zuMetaField::_instantiateFromPool(kind, nullptr);
    f->setName(name);
    f->setArrayCount(arrayCount);
    size_t a = f->getAlignment();
    // Rounds the current size up to the field's alignment: size 44 with alignment 8 gives 51 / 8 *
    // 8 = 48, and a size of 48 stays 48.
    f->_offset = (_size + a - 1) / a * a;
    f->_owner = this;
    _size = f->_offset + f->getSize();
    _fields.push_back(zuAdopt(f));
    return f;
}

// Works in two passes: first the entries that add fields, then those that narrow an inherited
// reference. The second pass replaces a field in place and adds none, so its entries are left out
// of the arrays built here.
void zuInitializeFieldTable(zuMetaObject* meta, const zuFieldEntry* entries, int count)
{
    std::vector<zuMetaFieldFactory> factories;
    std::vector<const char*> names;
    std::vector<void*> handles;
    std::vector<size_t> offsets;
    std::vector<const zuFieldEntry*> added;
    for (int i = 0; i < count; ++i) {
        if (entries[i].restrictInherited) continue;
        factories.push_back(entries[i].factory);
        names.push_back(entries[i].name);
        handles.push_back(entries[i].handle);
        offsets.push_back(entries[i].offset);
        added.push_back(&entries[i]);
    }
    int first = meta->getMetaFieldCount();
    meta->instantiateAndAppendFields(factories.data(), int(factories.size()));
    for (size_t i = 0; i < added.size(); ++i) {
        const zuFieldEntry& s = *added[i];
        zuMetaField* f = meta->getIndexedMetaField(first + int(i));
        if (!f) continue;
        f->setArrayCount(s.arrayCount);
        f->setElementSize(s.elementSize);
        // Bits are set first and cleared after, so a bit named in both ends up clear: flags 1 with
        // 6 set and 4 cleared give 3.
        f->setFlags((f->getFlags() | s.setFlags) & ~s.clearFlags);
        if (s.defString)
            f->setDefaultString(s.defString);
        else if (s.hasDefault)
            f->setDefaultBytes(s.def, s.defSize);
        if (s.refLazy) f->setReferencedType(s.refLazy());
        if (s.enumGetter) f->setMetaEnumGetter(s.enumGetter);
        if (s.invarianceFn) f->_invarianceFunction = s.invarianceFn;
        if (s.changeCallback) f->setChangeCallback(s.changeCallback);
    }
    // Runs after the properties above are set, since validation checks the size and alignment of
    // each field.
    meta->setMetaFieldBasicPropertiesAndValidateAll(names.data(), handles.data(), offsets.data(), first);
    for (int i = 0; i < count; ++i) {
        const zuFieldEntry& s = entries[i];
        if (!s.restrictInherited) continue;
        int index = meta->getMetaFieldIndex(s.name);
        zuMetaField* f = meta->getIndexedMetaField(index);
        if (!f || f->getKind() != zuFieldKind::ObjectRef) {
            zuReportError("class %s: no inherited object reference %s to narrow", meta->getName(), s.name);
            continue;
        }
        // A field object can be shared with the base class's table, as `createDynamic` does, so
        // the narrowing is made on a copy and the base keeps its wider type.
        zuMetaField* copy = f->createCopy(kCopyDeep);
        copy->setReferencedType(s.refLazy ? s.refLazy() : nullptr);
        if (meta->validateAndSetMetaField(index, copy) && s.handle)
            *static_cast<zuMetaField**>(s.handle) = copy;
        // Drops the creator's reference. If the replacement succeeded, the table's own reference
        // keeps the copy alive behind the handle.
        copy->release();
    }
}

void zuSetContentHandler(zuMetaObject* meta, const zuContentHandler* handler)
{
    if (!meta) return;
    // The old handler is kept for the comparison below: a derived class with a handler of its own
    // differs from it and keeps that one. If the old one was null, the derived classes still
    // without a handler take the new one.
    const zuContentHandler* old = meta->_content;
    meta->_content = handler;
    // Registered derived classes that inherited the old handler follow.
    for (zuMetaObject* m : classes().registered)
        if (m != meta && m->isDerivedFrom(meta) && m->_content == old) m->_content = handler;
}

const zuContentHandler* zuGetContentHandler(const zuMetaObject* meta)
{
    return meta ? meta->_content : nullptr;
}

} // namespace Qel::Core
