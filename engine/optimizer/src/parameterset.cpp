/*
 * Keeps a growable set of named, typed values in one memory block, with a meta field in _fieldList
 * giving the kind and offset of each value. Writing a name that is not there creates the field;
 * after that its kind is fixed, and access with another kind fails. Fields can also be bound to
 * fields of other sets with setFieldSource, and resolveFieldSource later copies those values in.
 * The wrapper shares a set by reference and records an outcome in it through two ordinary fields,
 * writing a failure if none is there when a wrapper is destroyed.
 */
#include <zuopt/zuParameterSet.h>

#include <cstring>

namespace Qel::Opt {

using namespace Qel::Core;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;

// Looked up like other field names: the wrapper stores an Int under the first and a String under
// the second.
const char* const zuParameterSet::succeed = "succeed";
const char* const zuParameterSet::errorMessage = "errorMessage";

namespace {

// The kinds the copy rule knows, in the order it tries them.
bool isCopyKind(zuFieldKind k)
{
    switch (k) {
    case zuFieldKind::Bool:
    case zuFieldKind::Char:
    case zuFieldKind::Double:
    case zuFieldKind::Enum:
    case zuFieldKind::Float:
    case zuFieldKind::Int:
    case zuFieldKind::Long:
    case zuFieldKind::MemoryRef:
    case zuFieldKind::ObjectRef:
    case zuFieldKind::RawRef:
    case zuFieldKind::Short:
    case zuFieldKind::String:
    case zuFieldKind::UnsignedChar:
    case zuFieldKind::UnsignedInt:
    case zuFieldKind::UnsignedLong:
    case zuFieldKind::UnsignedShort:
    case zuFieldKind::Matrix44d:
    case zuFieldKind::Matrix44f:
    case zuFieldKind::Vec2d:
    case zuFieldKind::Vec2f:
    case zuFieldKind::Vec3d:
    case zuFieldKind::Vec3f:
    case zuFieldKind::Vec3uc:
    case zuFieldKind::Vec4d:
    case zuFieldKind::Vec4f:
    case zuFieldKind::Vec4uc: return true;
    default: return false;
    }
}

void storeObject(void* slot, zuObject* value)
{
    // The new reference is taken before the old one is released, so storing the object already in
    // the slot cannot drop its last reference in between.
    auto** p = static_cast<zuObject**>(slot);
    zuObject::ref(value);
    zuObject* old = *p;
    *p = value;
    zuObject::release(old);
}

} // namespace

// Copies one value between slots of the same kind, without conversion. A refused copy leaves the
// destination unchanged, since the checks and the one allocation come before the first write.
zuResult zuParameterSet::copyFieldValue(const zuMetaField* dstField, void* dst, const zuMetaField* srcField,
                                        const void* src)
{
    if (!dstField || !srcField || !dst || !src) return kFailure;
    zuFieldKind k = srcField->getKind();
    if (k != dstField->getKind() || !isCopyKind(k)) return kFailure;
    if (dst == src) return kSuccess;
    switch (k) {
    case zuFieldKind::ObjectRef: storeObject(dst, *static_cast<zuObject* const*>(src)); break;
    case zuFieldKind::String: *static_cast<zuStringRef*>(dst) = *static_cast<const zuStringRef*>(src); break;
    case zuFieldKind::MemoryRef: {
        // Each side owns its block: the value is duplicated, never shared.
        auto* d = static_cast<zuMemoryRef<unsigned char>*>(dst);
        auto* s = static_cast<const zuMemoryRef<unsigned char>*>(src);
        // A size of 0 is counted as 1. With _count 3 and an element size of 4, 12 bytes are
        // allocated; an empty source allocates nothing and leaves the destination null with count
        // 0.
        size_t elementSize = std::max<size_t>(srcField->getElementSize(), 1);
        unsigned char* copy = nullptr;
        if (s->_data && s->_count > 0) {
            size_t bytes = size_t(s->_count) * elementSize;
            copy = static_cast<unsigned char*>(zuMemoryPool::getCurrentPool()->allocate(bytes));
            if (!copy) return kFailure;
            std::memcpy(copy, s->_data, bytes);
        }
        // Freed only once the copy exists, and to the pool the old block came from, which may
        // differ from the current pool.
        if (d->_data) zuMemoryPool::poolOf(d->_data)->free(d->_data);
        d->_data = copy;
        d->_count = copy ? s->_count : 0;
        break;
    }
    default: std::memcpy(dst, src, srcField->getSize()); break;
    }
    return kSuccess;
}

// ---- fields ------------------------------------------------------------------------------------

int zuParameterSet::getFieldCount() const { return _fieldList ? _fieldList->getCount() : 0; }

zuMetaField* zuParameterSet::getField(int i) const
{
    return _fieldList ? static_cast<zuMetaField*>(_fieldList->get(i)) : nullptr;
}

zuMetaField* zuParameterSet::getField(const char* name) const
{
    if (!name) return nullptr;
    for (int i = 0; i < getFieldCount(); ++i) {
        zuMetaField* f = getField(i);
        if (std::strcmp(f->getName(), name) == 0) return f;
    }
    return nullptr;
}

// Gives null for a field that is not in this set's list, because its offset would mean nothing in
// this block. The address holds only until the next growBlock, which can replace _data.
void* zuParameterSet::getValueAddress(const zuMetaField* field) const
{
    if (!field || !_data || !_fieldList || _fieldList->find(field) < 0) return nullptr;
    return static_cast<char*>(_data) + field->getOffset();
}

// Grows but never shrinks. _data and _dataSize change only after the allocation succeeded, and the
// added bytes are zeroed: going from 8 to 24 clears bytes 8 to 23.
bool zuParameterSet::growBlock(size_t size)
{
    if (size <= _dataSize) return true;
    zuMemoryPool* pool = zuMemoryPool::resolve(getMemoryPool());
    void* block = _data ? zuMemoryPool::poolOf(_data)->reallocate(_data, size) : pool->allocate(size);
    if (!block) return false;
    std::memset(static_cast<char*>(block) + _dataSize, 0, size - _dataSize);
    _data = block;
    _dataSize = size;
    return true;
}

zuSmartPointer<zuMetaField> zuParameterSet::createField(zuFieldKind kind, const char* name)
{
    if (!name || getField(name) || !_fieldList || !isCopyKind(kind)) return {};
    zuSmartPointer<zuMetaField> f = zuAdopt(zuMetaField::_instantiateFromPool(kind, nullptr));
    if (!f) return {};
    f->setName(name);
    size_t a = std::max<size_t>(f->getAlignment(), 1);
    // Rounds the end of the block up to the field's alignment: with _dataSize 5 and alignment 4,
    // (5 + 3) / 4 * 4 is 8, and a size of 8 stays 8.
    size_t offset = (_dataSize + a - 1) / a * a;
    if (!growBlock(offset + f->getSize())) return {};
    // Offset and initial value are set before the field joins the list, so a field that lookups
    // can find has a ready slot. A failed growth returns earlier and lists nothing.
    f->setOffset(offset);
    f->initValueAt(static_cast<char*>(_data) + offset, getMemoryPool());
    _fieldList->append(f);
    return f;
}

// Finds or creates. A name held with another kind gives null, not a second field. The raw pointer
// relies on _fieldList keeping the field once the temporary smart pointer is gone.
zuMetaField* zuParameterSet::getField(zuFieldKind kind, const char* name)
{
    if (zuMetaField* f = getField(name)) return f->getKind() == kind ? f : nullptr;
    return createField(kind, name).get();
}

// No conversion takes place: an Int field read as Float fails and the destination is left alone.
zuResult zuParameterSet::getFieldValue(const char* name, void* destination, zuFieldKind kind) const
{
    zuMetaField* f = getField(name);
    if (!f || !destination || f->getKind() != kind) return kFailure;
    const void* slot = static_cast<const char*>(_data) + f->getOffset();
    switch (kind) {
    case zuFieldKind::String:
        *static_cast<zuStringRef*>(destination) = *static_cast<const zuStringRef*>(slot);
        break;
    // The stored pointer, no new reference.
    case zuFieldKind::ObjectRef: std::memcpy(destination, slot, sizeof(zuObject*)); break;
    default: std::memcpy(destination, slot, f->getSize()); break;
    }
    return kSuccess;
}

// The first write creates the field, but a null value pointer is refused before that. For an
// ObjectRef, value is the address of the object pointer, not the pointer itself.
zuResult zuParameterSet::setFieldValue(const char* name, const void* value, zuFieldKind kind)
{
    if (!value) return kFailure;
    zuMetaField* f = getField(kind, name);
    if (!f) return kFailure;
    void* slot = static_cast<char*>(_data) + f->getOffset();
    switch (kind) {
    case zuFieldKind::String:
        *static_cast<zuStringRef*>(slot) = *static_cast<const zuStringRef*>(value);
        break;
    case zuFieldKind::ObjectRef: storeObject(slot, *static_cast<zuObject* const*>(value)); break;
    // The one field describes both sides; the set gets its own duplicate and the caller keeps its
    // block.
    case zuFieldKind::MemoryRef: return copyFieldValue(f, slot, f, value);
    default: std::memcpy(slot, value, f->getSize()); break;
    }
    return kSuccess;
}

zuResult zuParameterSet::getFieldValue(const char* name, bool& v) const
{
    return getFieldValue(name, &v, zuFieldKind::Bool);
}
zuResult zuParameterSet::getFieldValue(const char* name, int& v) const
{
    return getFieldValue(name, &v, zuFieldKind::Int);
}
zuResult zuParameterSet::getFieldValue(const char* name, float& v) const
{
    return getFieldValue(name, &v, zuFieldKind::Float);
}
zuResult zuParameterSet::getFieldValue(const char* name, zuVec3f& v) const
{
    return getFieldValue(name, &v, zuFieldKind::Vec3f);
}
zuResult zuParameterSet::getFieldValue(const char* name, zuVec4f& v) const
{
    return getFieldValue(name, &v, zuFieldKind::Vec4f);
}
zuResult zuParameterSet::getFieldValue(const char* name, zuStringRef& v) const
{
    return getFieldValue(name, &v, zuFieldKind::String);
}
zuResult zuParameterSet::getFieldValue(const char* name, zuObject*& v) const
{
    return getFieldValue(name, &v, zuFieldKind::ObjectRef);
}
zuResult zuParameterSet::setFieldValue(const char* name, bool v)
{
    return setFieldValue(name, &v, zuFieldKind::Bool);
}
zuResult zuParameterSet::setFieldValue(const char* name, int v)
{
    return setFieldValue(name, &v, zuFieldKind::Int);
}
zuResult zuParameterSet::setFieldValue(const char* name, float v)
{
    return setFieldValue(name, &v, zuFieldKind::Float);
}
zuResult zuParameterSet::setFieldValue(const char* name, const zuVec3f& v)
{
    return setFieldValue(name, &v, zuFieldKind::Vec3f);
}
zuResult zuParameterSet::setFieldValue(const char* name, const zuVec4f& v)
{
    return setFieldValue(name, &v, zuFieldKind::Vec4f);
}
zuResult zuParameterSet::setFieldValue(const char* name, const zuStringRef& v)
{
    return setFieldValue(name, &v, zuFieldKind::String);
}
// A null v stores a null string; it does not remove the field.
zuResult zuParameterSet::setFieldValue(const char* name, const char* v)
{
    zuStringRef s = v ? zuStringRef(v) : zuStringRef();
    return setFieldValue(name, &s, zuFieldKind::String);
}
zuResult zuParameterSet::setFieldValue(const char* name, zuObject* v)
{
    return setFieldValue(name, &v, zuFieldKind::ObjectRef);
}

// ---- field sources -----------------------------------------------------------------------------

zuResult zuParameterSet::setFieldSource(const char* field, const char* sourceField, zuParameterSet* source)
{
    if (!field) return kFailure;
    // The binding lists are made with the first binding.
    if (!_fieldNameList) _fieldNameList = zuAdopt(zuStringRefList::_instantiate());
    if (!_sourceNameList) _sourceNameList = zuAdopt(zuStringRefList::_instantiate());
    if (!_parameterSetList) _parameterSetList = zuAdopt(zuParameterSetList::_instantiate());
    // The three lists run in parallel, ordered by field name. A field has at most one binding: a
    // second is refused and does not replace the first.
    zuStringRef name(field);
    if (_fieldNameList->find(name) >= 0) return kFailure;
    // The position returned is used for the other two lists: if the name lands at 1, its source
    // name and set go in at 1 as well.
    int at = _fieldNameList->sortedInsert(name);
    if (at < 0) return kFailure; // the growth was refused
    _sourceNameList->insert(at, sourceField ? zuStringRef(sourceField) : zuStringRef());
    _parameterSetList->insert(at, source);
    return kSuccess;
}

// Copies the sources' current values in field-name order and stops at the first failure, keeping
// what was already copied. A source's own bindings are not resolved here, so with chained sets the
// source has to be resolved first.
zuResult zuParameterSet::resolveFieldSource()
{
    if (!_fieldNameList || !_sourceNameList || !_parameterSetList) return kSuccess;
    for (int i = 0; i < _fieldNameList->getCount(); ++i) {
        auto* source = static_cast<zuParameterSet*>(_parameterSetList->get(i));
        zuStringRef sourceName = _sourceNameList->get(i);
        if (!source || sourceName.isNull()) return kFailure;
        zuMetaField* from = source->getField(sourceName.c_str());
        if (!from) return kFailure;
        zuMetaField* to = getField(from->getKind(), _fieldNameList->get(i).c_str());
        if (!to) return kFailure;
        // Both addresses are taken after the target exists, since creating it may move this set's
        // block, which matters even for the source side when a set is bound to itself.
        if (copyFieldValue(to, getValueAddress(to), from, source->getValueAddress(from)) != kSuccess)
            return kFailure;
    }
    return kSuccess;
}

void zuParameterSet::userDestruct()
{
    // Values first (they drop their references and strings), then the block;
    // before the core drops the field list.
    for (int i = 0; i < getFieldCount(); ++i) {
        zuMetaField* f = getField(i);
        if (_data) f->destroyValueAt(static_cast<char*>(_data) + f->getOffset());
    }
    if (_data) zuMemoryPool::poolOf(_data)->free(_data);
    _data = nullptr;
    _dataSize = 0;
    if (_fieldList) _fieldList->removeAll();
}

// ---- wrapper -----------------------------------------------------------------------------------

zuParameterSetWrapper::zuParameterSetWrapper() : _set(zuAdopt(zuParameterSet::_instantiate())) {}
zuParameterSetWrapper::zuParameterSetWrapper(zuParameterSet* set) : _set(set) {}
zuParameterSetWrapper::zuParameterSetWrapper(const zuParameterSetWrapper& o) : _set(o._set) {}
zuParameterSetWrapper& zuParameterSetWrapper::operator=(const zuParameterSetWrapper& o)
{
    _set = o._set; // takes the new reference before dropping the old one
    return *this;
}
// Tests whether the field exists, not its value, so a recorded outcome stays. Copies share the
// set, so the first one destroyed may write the 0; a later succeed() still turns it into 1.
zuParameterSetWrapper::~zuParameterSetWrapper()
{
    if (_set && !_set->getField(zuParameterSet::succeed)) failure();
}

void zuParameterSetWrapper::succeed()
{
    // The literal is an int, so the field is of kind Int; a bool here would be refused once
    // failure() had created the field.
    if (_set) _set->setFieldValue(zuParameterSet::succeed, 1);
}
void zuParameterSetWrapper::failure()
{
    if (_set) _set->setFieldValue(zuParameterSet::succeed, 0);
}
void zuParameterSetWrapper::setErrorMessage(const zuStringRef& message)
{
    if (_set) _set->setFieldValue(zuParameterSet::errorMessage, message);
}
zuStringRef zuParameterSetWrapper::getErrorMessage() const
{
    zuStringRef message;
    if (_set) _set->getFieldValue(zuParameterSet::errorMessage, message);
    return message;
}
// The temporary wrapper is destroyed here, so a set without a succeed field is marked as failed
// too.
void zuParameterSetWrapper::setErrorMessage(zuParameterSet* set, const zuStringRef& message)
{
    zuParameterSetWrapper(set).setErrorMessage(message);
}
zuStringRef zuParameterSetWrapper::getErrorMessage(zuParameterSet* set)
{
    return zuParameterSetWrapper(set).getErrorMessage();
}

ZU_CLASS(zuParameterSet, zuObject, ZU_CONCRETE, ZU_FIELD(fieldList).created().runTime(),
         ZU_FIELD(data).runTime(), ZU_FIELD(parameterSetList).runTime(), ZU_FIELD(fieldNameList).runTime(),
         ZU_FIELD(sourceNameList).runTime())
ZU_CLASS(zuParameterSetList, zuObjectList, ZU_CONCRETE)

} // namespace Qel::Opt
