// Meta objects, registration, meta fields, meta enums, and the services of
// zuObject that the field table drives (create, reset, copy, compare).
#include "internal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Qel::Core {

// ---- process-wide class registry ---------------------------------------------------

namespace {
// Classes in the order of registration, and by name, where the first to take a name keeps it.
// Nothing here locks it, so callers must keep registrations on different threads apart.
struct ClassRegistry {
    std::vector<zuMetaObject*> registered;
    std::unordered_map<std::string, zuMetaObject*> byName;
    std::vector<zuVoidFn> destructors;
    std::vector<zuClassCallback> callbacks;
    bool destructorsRun = false;
};
ClassRegistry& classes()
{
    // Not deleted, so class code that runs during static destruction still finds the registry.
    static auto* r = new ClassRegistry();
    return *r;
}
} // namespace

// ---- field kinds --------------------------------------------------------------------

const char* zuFieldKindName(zuFieldKind kind)
{
    // Indexed by the value of zuFieldKind, so the order must follow the enumeration; a kind added
    // there needs its name here.
    static const char* names[] = {"None",        "Bool",         "Char",         "Short",
                                  "Int",         "Long",         "UnsignedChar", "UnsignedShort",
                                  "UnsignedInt", "UnsignedLong", "Float",        "Double",
                                  "Enum",        "String",       "ObjectRef",    "ObjectRefArray",
                                  "RawRef",      "MemoryRef",    "FloatArray",   "UnsignedCharArray",
                                  "IntArray",    "Vec2f",        "Vec2d",        "Vec3f",
                                  "Vec3d",       "Vec3uc",       "Vec4f",        "Vec4d",
                                  "Vec4uc",      "Matrix44f",    "Matrix44d"};
    unsigned k = unsigned(kind);
    // The unsigned cast turns a negative value into a large one, so one comparison covers both
    // ends.
    return k <= unsigned(zuFieldKind::Last) ? names[k] : "?";
}

namespace {
// Bytes of one element of a kind, and elements per value (0: array count).
struct KindShape {
    size_t element;
    int elements;
};
// getSize multiplies the two numbers: Vec3f is {4, 3}, 12 bytes; a FloatArray is {4, 0} and takes
// its count from the field, so 5 elements make 20 bytes.
KindShape shapeOf(zuFieldKind k)
{
    switch (k) {
    case zuFieldKind::Bool:
    case zuFieldKind::Char:
    case zuFieldKind::UnsignedChar: return {1, 1};
    case zuFieldKind::Short:
    case zuFieldKind::UnsignedShort: return {2, 1};
    case zuFieldKind::Int:
    case zuFieldKind::UnsignedInt:
    case zuFieldKind::Enum:
    case zuFieldKind::Float: return {4, 1};
    case zuFieldKind::Long:
    case zuFieldKind::UnsignedLong:
    case zuFieldKind::Double: return {8, 1};
    // These are single pointers in the instance, counted as 8 bytes, which fixes the tables to
    // 64-bit platforms.
    case zuFieldKind::String:
    case zuFieldKind::ObjectRef:
    case zuFieldKind::RawRef: return {8, 1};
    case zuFieldKind::ObjectRefArray: return {8, 0};
    // Pointer and element count together; the elements themselves lie outside the instance.
    case zuFieldKind::MemoryRef: return {16, 1};
    case zuFieldKind::FloatArray:
    case zuFieldKind::IntArray: return {4, 0};
    case zuFieldKind::UnsignedCharArray: return {1, 0};
    case zuFieldKind::Vec2f: return {4, 2};
    case zuFieldKind::Vec2d: return {8, 2};
    case zuFieldKind::Vec3f: return {4, 3};
    case zuFieldKind::Vec3d: return {8, 3};
    case zuFieldKind::Vec3uc: return {1, 3};
    case zuFieldKind::Vec4f: return {4, 4};
    case zuFieldKind::Vec4d: return {8, 4};
    case zuFieldKind::Vec4uc: return {1, 4};
    case zuFieldKind::Matrix44f: return {4, 16};
    case zuFieldKind::Matrix44d: return {8, 16};
    default: return {0, 1};
    }
}
// Tells the kinds whose bytes can be set and cleared without constructors or reference counts.
// Compound is not ruled out here, which is why initValueAt deals with it before asking.
bool isPlainKind(zuFieldKind k)
{
    return k != zuFieldKind::String && k != zuFieldKind::ObjectRef && k != zuFieldKind::ObjectRefArray &&
           k != zuFieldKind::MemoryRef && k != zuFieldKind::RawRef && k != zuFieldKind::None;
}
} // namespace

// ---- copy context ----------------------------------------------------------------------

namespace {
// State of one copy running on this thread. In a deep copy the map leads from original to copy and
// holds one reference per copy, so an object met twice is copied once and cycles come to an end.
struct CopyContext {
    bool deep = false;
    std::unordered_map<const zuObject*, zuObject*> copies;
};
thread_local CopyContext* t_copy = nullptr;
} // namespace

bool zuCopyIsDeep() { return t_copy && t_copy->deep; }

// What a counting reference should point to in the copy: the object itself unless a deep copy
// runs, else its copy, made now if need be. The result is borrowed from the map; copyValueRaw adds
// the field's own reference.
zuObject* zuCopyReference(zuObject* referenced)
{
    if (!referenced || !t_copy || !t_copy->deep) return referenced;
    auto it = t_copy->copies.find(referenced);
    if (it != t_copy->copies.end()) return it->second;
    zuObject* c = referenced->createCopy(kCopyDeep); // registers itself in the map
    if (c) c->release();                             // the map's owner holds it now
    return c;
}

// For references that do not count: they follow to a copy that exists but do not cause one. A
// child's pointer to its parent thus leads to the copied parent, or stays on the original when the
// parent is not part of the copy.
static zuObject* copyLookup(zuObject* referenced)
{
    if (!referenced || !t_copy || !t_copy->deep) return referenced;
    auto it = t_copy->copies.find(referenced);
    return it != t_copy->copies.end() ? it->second : referenced;
}

// ---- meta fields ---------------------------------------------------------------------------

zuMetaField::zuMetaField(zuFieldKind kind, zuMemoryPool* pool) : _kind(kind)
{
    zuObjectAccess::initCoreObject(this, pool);
}

zuMetaField::~zuMetaField() = default;

// Makes the field class that fits the kind. The caller owns the creation's reference, and a null
// pool means the meta pool.
zuMetaField* zuMetaField::_instantiateFromPool(zuFieldKind kind, zuMemoryPool* pool)
{
    switch (kind) {
#define ZU_CREATE_KIND(Kind, Value, N)                                                                       \
    case zuFieldKind::Kind: return zu##Kind##MetaField::_instantiateFromPool(pool);
        // Expands to one case for each kind in the list, leading to the field class named after
        // it.
        ZU_META_FIELD_KINDS(ZU_CREATE_KIND)
#undef ZU_CREATE_KIND
    case zuFieldKind::Compound:
        return zuCompoundMetaField::_instantiateFromPool(pool ? pool : zuMemoryPool::getMetaPool());
    default: break;
    }
    pool = pool ? pool : zuMemoryPool::getMetaPool();
    return new (pool) zuMetaField(kind, pool);
}

size_t zuMetaField::getSize() const
{
    // The kind alone decides this cast, so a field of kind Compound must be a zuCompoundMetaField.
    if (_kind == zuFieldKind::Compound) return static_cast<const zuCompoundMetaField*>(this)->computeSize();
    KindShape s = shapeOf(_kind);
    return s.element * size_t(s.elements ? s.elements : _arrayCount);
}

// The size of one element, so a Vec3d of 24 bytes is aligned to 8. A MemoryRef is 16 bytes wide
// but needs the alignment of its pointer.
size_t zuMetaField::getAlignment() const
{
    size_t a = shapeOf(_kind).element;
    if (_kind == zuFieldKind::MemoryRef || _kind == zuFieldKind::Compound) a = 8;
    // At least 1, because validateFields and the append methods divide by it.
    return a ? a : 1;
}

// Bytes beyond the buffer are dropped and the rest is zeroed, so a short default leaves no remains
// of an earlier one.
void zuMetaField::setDefaultBytes(const void* bytes, size_t size)
{
    size = std::min(size, sizeof(_default));
    std::memset(_default, 0, sizeof _default);
    std::memcpy(_default, bytes, size);
    _hasDefault = true;
}

void zuMetaField::setDefault(bool v)
{
    if (_kind == zuFieldKind::Bool)
        setDefaultBytes(&v, 1);
    else
        setDefault(int(v));
}

// Converts to the stored type first, because initValueAt copies bytes: the int 1 copied into a
// Float would read as a tiny number, not 1.0. For Long the value is widened, so -1 stays -1 over 8
// bytes.
void zuMetaField::setDefault(int v)
{
    switch (_kind) {
    case zuFieldKind::Float: {
        float f = float(v);
        setDefaultBytes(&f, 4);
        break;
    }
    case zuFieldKind::Double: {
        double d = v;
        setDefaultBytes(&d, 8);
        break;
    }
    case zuFieldKind::Long:
    case zuFieldKind::UnsignedLong: {
        int64_t l = v;
        setDefaultBytes(&l, 8);
        break;
    }
    case zuFieldKind::Bool: {
        bool b = v != 0;
        setDefaultBytes(&b, 1);
        break;
    }
    case zuFieldKind::Char:
    case zuFieldKind::UnsignedChar: {
        uint8_t c = uint8_t(v);
        setDefaultBytes(&c, 1);
        break;
    }
    case zuFieldKind::Short:
    case zuFieldKind::UnsignedShort: {
        uint16_t s = uint16_t(v);
        setDefaultBytes(&s, 2);
        break;
    }
    default: setDefaultBytes(&v, 4);
    }
}

void zuMetaField::setDefault(double v)
{
    switch (_kind) {
    case zuFieldKind::Float: {
        float f = float(v);
        setDefaultBytes(&f, 4);
        break;
    }
    case zuFieldKind::Double: setDefaultBytes(&v, 8); break;
    // The other kinds go through int, which cuts the fraction off: 2.9 becomes 2.
    default: setDefault(int(v));
    }
}

// Makes a field with the same slot, default and owner that is in no table yet; the caller holds
// its reference. The referenced type is shared, whatever the method asked for.
zuMetaField* zuMetaField::createCopy(int) const
{
    // A compound field is copied as a new instance of its class, which
    // declares its members again.
    zuMetaField* c = (_kind == zuFieldKind::Compound && getType())
                         ? static_cast<zuMetaField*>(getType()->createInstance(zuMemoryPool::getMetaPool()))
                         : _instantiateFromPool(_kind, zuMemoryPool::getMetaPool());
    if (!c) return nullptr;
    c->_name = _name;
    c->_offset = _offset;
    c->_arrayCount = _arrayCount;
    c->_elementSize = _elementSize;
    c->_flags = _flags;
    c->_refType = _refType;
    c->_enumGetter = _enumGetter;
    c->_changeCallback = _changeCallback;
    c->_invarianceFunction = _invarianceFunction;
    c->_owner = _owner;
    c->_hasDefault = _hasDefault;
    std::memcpy(c->_default, _default, sizeof _default);
    c->_defaultString = _defaultString;
    return c;
}

// A single reference has just index 0. The pointer comes without a reference of its own, and a
// wrong kind or index gives null.
zuObject* zuMetaField::getObject(const zuObject* o, int index) const
{
    if (!isReference() || index < 0 || index >= (_kind == zuFieldKind::ObjectRefArray ? _arrayCount : 1))
        return nullptr;
    return static_cast<zuObject* const*>(getValueAddress(o))[index];
}

void zuMetaField::setObject(zuObject* o, zuObject* value, int index) const
{
    if (!isReference() || index < 0 || index >= (_kind == zuFieldKind::ObjectRefArray ? _arrayCount : 1))
        return;
    // Null passes without a check, which is how a reference is cleared; a field without a type
    // takes objects of any class.
    if (value && _refType && !value->isOfType(_refType)) {
        zuReportError("field %s takes objects of class %s, not %s", getName(), _refType->getName(),
                      value->getType() ? value->getType()->getName() : "?");
        return;
    }
    zuObject*& slot = static_cast<zuObject**>(getValueAddress(o))[index];
    // The new object is referenced before the old one is released. With the same object on both
    // sides, or a new one held by the old alone, the other order could destroy it. The slot is
    // written before the release, so code run by it finds the new value.
    if (holdsReference()) zuObject::ref(value);
    zuObject* old = slot;
    slot = value;
    if (holdsReference()) zuObject::release(old);
}

const char* zuMetaField::getString(const zuObject* o) const
{
    if (_kind != zuFieldKind::String) return nullptr;
    return static_cast<const zuStringRef*>(getValueAddress(o))->c_str();
}

// A null text stores an empty string; a field of another kind is left alone.
void zuMetaField::setString(zuObject* o, const char* text) const
{
    if (_kind != zuFieldKind::String) return;
    *static_cast<zuStringRef*>(getValueAddress(o)) = text ? zuStringRef(text) : zuStringRef();
}

void zuMetaField::initValue(zuObject* o) const { initValueAt(getValueAddress(o), o->getMemoryPool()); }

// Expects raw memory, not a live value: what the slot held is overwritten without being released.
// On an existing object destroyValue has to come first, as in resetFields.
void zuMetaField::initValueAt(void* slot, zuMemoryPool* pool) const
{
    // Must come before the test for plain kinds, which would treat the record as mere bytes and
    // leave its members unconstructed.
    if (_kind == zuFieldKind::Compound) {
        static_cast<const zuCompoundMetaField*>(this)->initRecord(slot);
        return;
    }
    if (isPlainKind(_kind)) {
        size_t n = getSize();
        if (_hasDefault)
            std::memcpy(slot, _default, std::min(n, sizeof _default));
        else
            std::memset(slot, 0, n);
        return;
    }
    switch (_kind) {
    case zuFieldKind::String:
        // Constructed in place, as there is no string in the slot yet to assign to.
        new (slot) zuStringRef(_hasDefault && !_defaultString.isEmpty() ? _defaultString : zuStringRef());
        break;
    case zuFieldKind::ObjectRef: {
        zuObject* created = nullptr;
        // Just a counting reference marked as created, with a known type, gets an object of its
        // own here; other references start as null.
        if ((_flags & kCreated) && holdsReference() && _refType) {
            static thread_local int depth = 0;
            // A class whose created field leads back to itself would go on without end. Beyond the
            // limit the error is reported and the reference stays null.
            if (depth > 64) {
                zuReportError("field %s: objects created with their owner nest too deep", getName());
            } else {
                ++depth;
                // makeInstance refuses a class that is not registered, so the type registers on
                // first need.
                if (!_refType->isRegistered() && _refType->getRegisterFunction())
                    zuZezRegister(_refType->getRegisterFunction());
                // The reference that comes with creation becomes the slot's, so none is added.
                created = _refType->createInstance(pool);
                --depth;
            }
        }
        *static_cast<zuObject**>(slot) = created;
        break;
    }
    default: std::memset(slot, 0, getSize());
    }
}

void zuMetaField::destroyValue(zuObject* o) const { destroyValueAt(getValueAddress(o)); }

// Releases what the value holds and leaves the slot ready for initValueAt. Plain kinds hold
// nothing, so their bytes stay as they are.
void zuMetaField::destroyValueAt(void* slot) const
{
    switch (_kind) {
    case zuFieldKind::Compound: static_cast<const zuCompoundMetaField*>(this)->destroyRecord(slot); break;
    case zuFieldKind::String:
        static_cast<zuStringRef*>(slot)->~zuStringRef();
        std::memset(slot, 0, sizeof(zuStringRef));
        break;
    case zuFieldKind::ObjectRef:
    case zuFieldKind::ObjectRefArray: {
        auto** refs = static_cast<zuObject**>(slot);
        int n = _kind == zuFieldKind::ObjectRef ? 1 : _arrayCount;
        for (int i = 0; i < n; ++i) {
            zuObject* old = refs[i];
            // Emptied before the release, which may run code that looks at this field again.
            refs[i] = nullptr;
            if (holdsReference()) zuObject::release(old);
        }
        break;
    }
    case zuFieldKind::MemoryRef: {
        auto* m = static_cast<zuMemoryRef<unsigned char>*>(slot);
        // Goes back to the pool the block came from, which need not be the current one.
        if (m->_data) zuMemoryPool::poolOf(m->_data)->free(m->_data);
        m->_data = nullptr;
        m->_count = 0;
        break;
    }
    default: break;
    }
}

// The target must hold a live value, unlike in initValueAt, since its old references, string and
// memory are let go here.
void zuMetaField::copyValueRaw(void* dst, const void* src) const
{
    switch (_kind) {
    case zuFieldKind::Compound: static_cast<const zuCompoundMetaField*>(this)->copyRecord(dst, src); break;
    case zuFieldKind::String: *static_cast<zuStringRef*>(dst) = *static_cast<const zuStringRef*>(src); break;
    case zuFieldKind::ObjectRef:
    case zuFieldKind::ObjectRefArray: {
        auto** d = static_cast<zuObject**>(dst);
        auto* const* s = static_cast<zuObject* const*>(src);
        int n = _kind == zuFieldKind::ObjectRef ? 1 : _arrayCount;
        for (int i = 0; i < n; ++i) {
            zuObject* v;
            bool adopted = false;
            // Three cases: a reference that does not count follows an existing copy; an object
            // created by its owner is copied even in a shallow copy; the rest is shared, or copied
            // when the copy is deep.
            if (!holdsReference())
                v = copyLookup(s[i]);
            else if (isCreated() && s[i] && !zuCopyIsDeep()) {
                // An object owned by its owner is not shared by a shallow copy.
                v = s[i]->createCopy(kCopyShallow);
                // createCopy already hands over a reference; adding another would keep the object
                // alive for good.
                adopted = true;
            } else
                v = zuCopyReference(s[i]);
            if (holdsReference() && !adopted) zuObject::ref(v);
            // As in setObject, the old object goes last, after the slot holds the new one.
            zuObject* old = d[i];
            d[i] = v;
            if (holdsReference()) zuObject::release(old);
        }
        break;
    }
    case zuFieldKind::MemoryRef: {
        auto* d = static_cast<zuMemoryRef<unsigned char>*>(dst);
        auto* s = static_cast<const zuMemoryRef<unsigned char>*>(src);
        // Copying onto itself would free the source before it is read.
        if (d == s) break;
        if (d->_data) zuMemoryPool::poolOf(d->_data)->free(d->_data);
        d->_data = nullptr;
        d->_count = 0;
        if (s->_data && s->_count > 0) {
            // The count is in elements, the copy in bytes: 5 elements of 12 bytes make 60. If the
            // allocation fails, the target stays empty with a count of 0.
            size_t bytes = size_t(s->_count) * _elementSize;
            d->_data = static_cast<unsigned char*>(zuMemoryPool::getCurrentPool()->allocate(bytes));
            if (d->_data) {
                std::memcpy(d->_data, s->_data, bytes);
                d->_count = s->_count;
            }
        }
        break;
    }
    default: std::memmove(dst, src, getSize());
    }
}

bool zuMetaField::isAlikeValue(const zuObject* a, const zuObject* b, bool deep) const
{
    return isAlikeAt(getValueAddress(a), getValueAddress(b), deep);
}

bool zuMetaField::isAlikeAt(const void* va, const void* vb, bool deep) const
{
    switch (_kind) {
    case zuFieldKind::Compound:
        return static_cast<const zuCompoundMetaField*>(this)->isAlikeRecord(va, vb, deep);
    case zuFieldKind::String:
        return *static_cast<const zuStringRef*>(va) == *static_cast<const zuStringRef*>(vb);
    case zuFieldKind::ObjectRef:
    case zuFieldKind::ObjectRefArray: {
        int n = _kind == zuFieldKind::ObjectRef ? 1 : _arrayCount;
        auto* ra = static_cast<zuObject* const*>(va);
        auto* rb = static_cast<zuObject* const*>(vb);
        for (int i = 0; i < n; ++i) {
            // The same object, or null on both sides, needs no closer look.
            if (ra[i] == rb[i]) continue;
            if (!deep || !ra[i] || !rb[i]) return false;
            // Within a running deep comparison this just queues the pair and answers true, so a
            // difference may show later, in the loop of isAlikeDeep.
            if (!ra[i]->isAlikeDeep(rb[i])) return false;
        }
        return true;
    }
    case zuFieldKind::MemoryRef: {
        auto* ma = static_cast<const zuMemoryRef<unsigned char>*>(va);
        auto* mb = static_cast<const zuMemoryRef<unsigned char>*>(vb);
        if (ma->_count != mb->_count) return false;
        // With no elements the pointers are not looked at, as they may be null.
        return ma->_count == 0 || std::memcmp(ma->_data, mb->_data, size_t(ma->_count) * _elementSize) == 0;
    }
    // Compares bits, not numbers: 0.0 and -0.0 differ, while a NaN equals one with the same bits.
    default: return std::memcmp(va, vb, getSize()) == 0;
    }
}

namespace {
bool parseLong(const char* t, long long& out)
{
    if (!t) return false;
    // strtoll sets errno on failure but does not clear it, so an old error would look like a new
    // one.
    errno = 0;
    char* end = nullptr;
    // Base 0 reads the prefix: "0x10" is 16 and "010" is 8. Blanks may follow the number, but
    // other text may not, so "12a" fails.
    out = std::strtoll(t, &end, 0);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    return errno == 0 && end != t && end && *end == 0;
}
// The same rules for floating point; a number too large for a double, such as "1e999", fails
// through errno.
bool parseDouble(const char* t, double& out)
{
    if (!t) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(t, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    return errno == 0 && end != t && end && *end == 0;
}
// The words match in either case; of the numbers just "1" and "0" are taken, so "2" fails.
bool parseBool(const char* t, bool& out)
{
    if (!t) return false;
    if (!strcasecmp(t, "true") || !strcasecmp(t, "yes") || !strcasecmp(t, "on") || !std::strcmp(t, "1")) {
        out = true;
        return true;
    }
    if (!strcasecmp(t, "false") || !strcasecmp(t, "no") || !strcasecmp(t, "off") || !std::strcmp(t, "0")) {
        out = false;
        return true;
    }
    return false;
}
// Stores the number if the type can hold it: 300 or -1 for uint8_t is refused and the slot stays
// as it was.
template <class T> bool storeInt(void* slot, long long v)
{
    if (v < (long long)std::numeric_limits<T>::min() && std::is_signed_v<T>) return false;
    if (std::is_unsigned_v<T> && v < 0) return false;
    // Compared as unsigned, because the maximum of uint64_t would turn negative as a long long.
    if ((unsigned long long)v > (unsigned long long)std::numeric_limits<T>::max() && v > 0) return false;
    T x = T(v);
    std::memcpy(slot, &x, sizeof(T));
    return true;
}
} // namespace

// Parses and checks before it writes, so a false answer leaves the old value. A null text fails,
// except for a String, which it empties.
bool zuMetaField::setFromText(zuObject* o, const char* text) const
{
    void* slot = getValueAddress(o);
    long long l;
    double d;
    bool b;
    switch (_kind) {
    case zuFieldKind::Bool:
        if (!parseBool(text, b)) return false;
        *static_cast<bool*>(slot) = b;
        return true;
    case zuFieldKind::Char: return parseLong(text, l) && storeInt<int8_t>(slot, l);
    case zuFieldKind::Short: return parseLong(text, l) && storeInt<int16_t>(slot, l);
    case zuFieldKind::Int: return parseLong(text, l) && storeInt<int32_t>(slot, l);
    case zuFieldKind::Long: return parseLong(text, l) && storeInt<int64_t>(slot, l);
    case zuFieldKind::UnsignedChar: return parseLong(text, l) && storeInt<uint8_t>(slot, l);
    case zuFieldKind::UnsignedShort: return parseLong(text, l) && storeInt<uint16_t>(slot, l);
    case zuFieldKind::UnsignedInt: return parseLong(text, l) && storeInt<uint32_t>(slot, l);
    case zuFieldKind::UnsignedLong: return parseLong(text, l) && storeInt<uint64_t>(slot, l);
    case zuFieldKind::Float:
        if (!parseDouble(text, d)) return false;
        *static_cast<float*>(slot) = float(d);
        return true;
    case zuFieldKind::Double:
        if (!parseDouble(text, d)) return false;
        *static_cast<double*>(slot) = d;
        return true;
    case zuFieldKind::Enum: {
        int v = 0;
        zuMetaEnum* e = getMetaEnum();
        // Names come first, then numbers; a number that has no name in the enum is accepted too.
        if (e && text && e->getEnumValue(text, v) == kSuccess) {
            *static_cast<int32_t*>(slot) = v;
            return true;
        }
        return parseLong(text, l) && storeInt<int32_t>(slot, l);
    }
    case zuFieldKind::String: setString(o, text); return true;
    default: break;
    }
    // Vectors, matrices and arrays of numbers: blank- or comma-separated.
    KindShape s = shapeOf(_kind);
    if (!isPlainKind(_kind) || !text) return false;
    int n = s.elements ? s.elements : _arrayCount;
    std::vector<double> values;
    std::string t(text);
    for (char& c : t)
        if (c == ',') c = ' ';
    const char* p = t.c_str();
    while (*p) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        // strtod moved nothing: either just blanks are left, which ends the list, or text that is
        // no number, which fails.
        if (end == p) {
            while (*p == ' ' || *p == '\t') ++p;
            if (*p) return false;
            break;
        }
        values.push_back(v);
        p = end;
    }
    // The number of values has to match exactly: "1 2" does not fill a Vec3f, nor does "1 2 3 4".
    if (int(values.size()) != n) return false;
    bool bytes = _kind == zuFieldKind::Vec3uc || _kind == zuFieldKind::Vec4uc ||
                 _kind == zuFieldKind::UnsignedCharArray;
    // Checked for the whole list before the first write, so that a bad last value does not leave
    // half a vector behind.
    for (double v : values)
        if (bytes && (v < 0 || v > 255)) return false;
    for (int i = 0; i < n; ++i) {
        // Elements lie packed: the third one of a Vec3d starts at byte 16.
        char* e = static_cast<char*>(slot) + size_t(i) * s.element;
        // The kind is asked before the size, because IntArray and the float kinds both have
        // elements of 4 bytes.
        if (_kind == zuFieldKind::Vec3uc || _kind == zuFieldKind::Vec4uc ||
            _kind == zuFieldKind::UnsignedCharArray) {
            if (values[i] < 0 || values[i] > 255) return false;
            *reinterpret_cast<uint8_t*>(e) = uint8_t(values[i]);
        } else if (_kind == zuFieldKind::IntArray) {
            *reinterpret_cast<int32_t*>(e) = int32_t(values[i]);
        } else if (s.element == 4) {
            *reinterpret_cast<float*>(e) = float(values[i]);
        } else {
            *reinterpret_cast<double*>(e) = values[i];
        }
    }
    return true;
}

// The counterpart of setFromText: names for enums where there are any, and blanks between the
// elements of vectors and arrays, which setFromText takes apart again.
std::string zuMetaField::getAsText(const zuObject* o) const
{
    const void* slot = getValueAddress(o);
    char buf[64];
    switch (_kind) {
    case zuFieldKind::Bool: return *static_cast<const bool*>(slot) ? "true" : "false";
    case zuFieldKind::Char: return std::to_string(*static_cast<const int8_t*>(slot));
    case zuFieldKind::Short: return std::to_string(*static_cast<const int16_t*>(slot));
    case zuFieldKind::Int: return std::to_string(*static_cast<const int32_t*>(slot));
    case zuFieldKind::Long: return std::to_string(*static_cast<const int64_t*>(slot));
    case zuFieldKind::UnsignedChar: return std::to_string(*static_cast<const uint8_t*>(slot));
    case zuFieldKind::UnsignedShort: return std::to_string(*static_cast<const uint16_t*>(slot));
    case zuFieldKind::UnsignedInt: return std::to_string(*static_cast<const uint32_t*>(slot));
    case zuFieldKind::UnsignedLong: return std::to_string(*static_cast<const uint64_t*>(slot));
    case zuFieldKind::Float:
        // Six significant digits, made for reading: 1234567 comes out as 1.23457e+06.
        std::snprintf(buf, sizeof buf, "%g", *static_cast<const float*>(slot));
        return buf;
    case zuFieldKind::Double:
        // 17 digits bring back the same double when read again, at the price of texts such as
        // 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", *static_cast<const double*>(slot));
        return buf;
    case zuFieldKind::Enum: {
        int v = *static_cast<const int32_t*>(slot);
        zuMetaEnum* e = getMetaEnum();
        const char* name = e ? e->getEnumName(v) : nullptr;
        // A value without a name is given as its number, a form setFromText also reads.
        return name ? name : std::to_string(v);
    }
    case zuFieldKind::String: return static_cast<const zuStringRef*>(slot)->c_str();
    default: break;
    }
    // References and memory blocks have no text form and give an empty string.
    if (!isPlainKind(_kind)) return std::string();
    KindShape s = shapeOf(_kind);
    int n = s.elements ? s.elements : _arrayCount;
    std::string out;
    for (int i = 0; i < n; ++i) {
        const char* e = static_cast<const char*>(slot) + size_t(i) * s.element;
        if (i) out += ' ';
        if (_kind == zuFieldKind::Vec3uc || _kind == zuFieldKind::Vec4uc ||
            _kind == zuFieldKind::UnsignedCharArray)
            out += std::to_string(*reinterpret_cast<const uint8_t*>(e));
        else if (_kind == zuFieldKind::IntArray)
            out += std::to_string(*reinterpret_cast<const int32_t*>(e));
        else {
            std::snprintf(buf, sizeof buf, "%g",
                          s.element == 4 ? double(*reinterpret_cast<const float*>(e))
                                         : *reinterpret_cast<const double*>(e));
            out += buf;
        }
    }
    return out;
}

// ---- meta enums ---------------------------------------------------------------------------------

zuMetaEnum* zuMetaEnum::createMetaEnum(const char* name, const char* const* names, const int* values,
                                       int count)
{
    auto* e = new zuMetaEnum();
    e->_name = name ? name : "";
    // Both arrays must hold count entries and pair up by index; if either is null, the enum has no
    // members.
    for (int i = 0; i < count && names && values; ++i) {
        e->_names.emplace_back(names[i] ? names[i] : "");
        e->_values.push_back(values[i]);
    }
    return e;
}

const char* zuMetaEnum::getMemberName(int i) const
{
    return (i >= 0 && i < getCount()) ? _names[size_t(i)].c_str() : nullptr;
}
int zuMetaEnum::getMemberValue(int i) const { return (i >= 0 && i < getCount()) ? _values[size_t(i)] : 0; }

// Takes the first member of that name. On failure the value is left untouched, so the caller's
// preset survives.
zuResult zuMetaEnum::getEnumValue(const char* name, int& value) const
{
    if (!name) return kFailure;
    for (size_t i = 0; i < _names.size(); ++i)
        if (_names[i] == name) {
            value = _values[i];
            return kSuccess;
        }
    return kFailure;
}

// Where several members share a value, the first one listed names it.
const char* zuMetaEnum::getEnumName(int value) const
{
    for (size_t i = 0; i < _values.size(); ++i)
        if (_values[i] == value) return _names[i].c_str();
    return nullptr;
}

// An enum without members: lookups in it fail, so a field that uses it is read and written as a
// number.
zuMetaEnum* zuMetaEnum::getGenericMetaEnum()
{
    static zuMetaEnum* e = createMetaEnum("zuGenericEnum", nullptr, nullptr, 0);
    return e;
}

// ---- meta objects ---------------------------------------------------------------------------------

zuMetaObject::zuMetaObject(zuMemoryPool* pool) { zuObjectAccess::initCoreObject(this, pool); }

zuMetaObject::~zuMetaObject() = default;

zuMetaObject* zuMetaObject::_instantiateFromPool(zuMemoryPool* pool)
{
    pool = pool ? pool : zuMemoryPool::getMetaPool();
    return new (pool) zuMetaObject(pool);
}

// Walks up the parents, and a class counts as derived from itself; code that wants the others has
// to leave it out, as getDerivedType does.
bool zuMetaObject::isDerivedFrom(const zuMetaObject* base) const
{
    for (const zuMetaObject* m = this; m; m = m->_parent)
        if (m == base) return true;
    return false;
}

// Builds an object without running its constructor: zeroed memory, then the stamp, then the
// fields, then the class's hooks. The new object carries one reference for the caller, and null
// means the reason was reported.
zuObject* zuMetaObject::makeInstance(zuMemoryPool* pool, bool fromFile)
{
    zuMetaObject* m = this;
    // An abstract class may name another to stand in for it, which may name a further one; the
    // limit of 8 ends a chain that runs in a circle.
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
    // A factory does the whole work; the count and hooks below are then not run from here.
    if (m->_factory) return m->_factory(pool);
    pool = zuMemoryPool::resolve(pool);
    // _size, not the size of the C++ type: a dynamic class is larger than its base, and memory no
    // field describes starts as zero.
    void* mem = pool->allocateZeroed(m->_size);
    if (!mem) {
        zuReportError("out of memory creating an instance of %s", m->getName());
        return nullptr;
    }
    auto* o = static_cast<zuObject*>(mem);
    // Must come before the fields and hooks: initValue asks the object for its pool, and the
    // virtual calls need the dispatch table.
    zuObjectAccess::stamp(o, m->_vtable, m, pool);
    ++m->_instanceCount;
    m->initInstanceFields(o);
    o->userAllocateFields();
    o->userResetFields(true);
    o->userInstantiate(fromFile);
    // An object made for reading skips this step, while userInstantiate runs for both and is told
    // which it is.
    if (!fromFile) o->userConstruct();
    return o;
}

zuObject* zuMetaObject::createInstance(zuMemoryPool* pool) { return makeInstance(pool, false); }
zuObject* zuMetaObject::createInstanceForRead(zuMemoryPool* pool) { return makeInstance(pool, true); }

zuSmartPointer<zuObject> zuMetaObject::createInstanceRef(zuMemoryPool* pool)
{
    // Gives an empty pointer without a report, where createInstance would report the abstract
    // class as an error.
    if (isAbstract() && !_concrete) return {};
    return zuAdopt(createInstance(pool));
}

// Runs in table order, so inherited fields are ready before those the class adds.
void zuMetaObject::initInstanceFields(zuObject* o) const
{
    for (const auto& f : _fields) f->initValue(o);
}

// Undoes makeInstance. The first two hooks still find the fields alive, then the values go in
// reverse order, and the memory last.
void zuMetaObject::destroyInstance(zuObject* o)
{
    o->userRelease();
    o->userDestruct();
    for (auto it = _fields.rbegin(); it != _fields.rend(); ++it) (*it)->destroyValue(o);
    o->userDeallocateFields();
    --_instanceCount;
    // Read before the destructor runs, as the object cannot be asked afterwards.
    zuMemoryPool* pool = o->getMemoryPool();
    o->~zuObject();
    zuMemoryPool::resolve(pool)->free(o);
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

// Counts i down over the derived classes in the order of registration: for i = 1 the first match
// brings it to 0 and the second is returned. Past the last one the result is null.
zuMetaObject* zuMetaObject::getDerivedType(int i) const
{
    if (i < 0) return nullptr;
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
    // Added once, so a destructor given twice does not run twice.
    if (std::find(v.begin(), v.end(), d) == v.end()) v.push_back(d);
}

// A late caller misses nothing: the callback runs at once for the classes already registered, and
// later from registerClass for new ones. Adding it again has no effect.
void zuMetaObject::registerClassRegistrationCallback(zuClassCallback cb)
{
    if (!cb) return;
    auto& r = classes();
    if (std::find(r.callbacks.begin(), r.callbacks.end(), cb) != r.callbacks.end()) return;
    // Added before the replay, so classes registered by the callback itself reach it through
    // registerClass, not through the copied list.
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
    // Set before the loop, so a destructor that calls back here does not start the round again.
    r.destructorsRun = true;
    // In reverse order, so a class cleans up before those that gave their destructor earlier.
    for (auto it = r.destructors.rbegin(); it != r.destructors.rend(); ++it) (*it)();
}

// ---- field table --------------------------------------------------------------------------------

zuMetaField* zuMetaObject::getIndexedMetaField(int i) const
{
    return (i >= 0 && size_t(i) < _fields.size()) ? _fields[size_t(i)].get() : nullptr;
}

int zuMetaObject::getMetaFieldIndex(const char* name) const
{
    if (!name) return -1;
    // Last match: a derived class's field of the same name narrows the parent's.
    for (size_t i = _fields.size(); i-- > 0;)
        if (std::strcmp(_fields[i]->getName(), name) == 0) return int(i);
    return -1;
}

zuMetaField* zuMetaObject::getMetaField(const char* name) const
{
    // An unknown name gives index -1, which getIndexedMetaField turns into null.
    return getIndexedMetaField(getMetaFieldIndex(name));
}

void zuMetaObject::instantiateAndAppendFields(const zuMetaFieldFactory* table, int n)
{
    for (int i = 0; i < n && table; ++i) {
        zuMetaField* f = table[i] ? table[i](zuMemoryPool::getMetaPool()) : nullptr;
        if (!f) {
            zuReportError("class %s: field %d has no kind", getName(), i);
            // A placeholder keeps the place: zuInitializeFieldTable pairs specs and fields by
            // index, and a gap would shift those after it. Not being persistent keeps it out of
            // reset, copy and comparison.
            f = zuMetaField::_instantiateFromPool(zuFieldKind::Int, nullptr);
            f->setPersistent(false);
        }
        f->_owner = this;
        _fields.push_back(zuAdopt(f));
    }
}

// Gives names and offsets to the fields from index first on, whose entries count from 0: with
// first = 7, field 9 reads entry 2. The arrays must reach to the end of the table.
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
        // A dropped field may already be destroyed, so its address is compared but not followed.
        for (auto& f : _fields) kept = kept || f.get() == added[k];
        *static_cast<zuMetaField**>(handles[k]) = kept ? added[k] : nullptr;
    }
    return ok;
}

bool zuMetaObject::validateFields()
{
    bool ok = true;
    // Fields must start behind the part of zuObject, whose contents are not theirs to write.
    size_t header = sizeof(zuObject);
    for (size_t i = 0; i < _fields.size(); ++i) {
        zuMetaField* f = _fields[i].get();
        if (!*f->getName()) {
            zuReportError("class %s: field %zu has no name", getName(), i);
            ok = false;
        }
        if (f->getOffset() < header || f->getOffset() + f->getSize() > _size) {
            zuReportError("class %s: field %s lies outside the instance (offset %zu, size %zu, instance %zu)",
                          getName(), f->getName(), f->getOffset(), f->getSize(), _size);
            ok = false;
        } else if (f->getOffset() % f->getAlignment() != 0) {
            zuReportError("class %s: field %s is not aligned", getName(), f->getName());
            ok = false;
        }
        // Just the class's own fields are compared with each other. Sharing a name with an
        // inherited one is allowed, since getMetaFieldIndex then finds the later field.
        for (size_t j = size_t(_ownFieldsFirst); j < i; ++j)
            if (i >= size_t(_ownFieldsFirst) && _fields[j]->getNameRef() == f->getNameRef()) {
                zuReportError("class %s: field %s appears twice", getName(), f->getName());
                ok = false;
            }
    }
    if (!ok) {
        // An unsound table must not drive memory: such fields become inert.
        std::vector<zuSmartPointer<zuMetaField>> kept;
        // Fields without a name or with a repeated one were reported but stay, as they do no harm
        // to memory; just place and alignment decide here.
        for (auto& f : _fields)
            if (f->getOffset() >= header && f->getOffset() + f->getSize() <= _size &&
                f->getOffset() % f->getAlignment() == 0)
                kept.push_back(f);
        _fields.swap(kept);
    }
    return ok;
}

// Swaps one entry for a field of the same kind, which takes over name and offset. Parent and
// derived classes have tables of their own, so theirs do not change.
bool zuMetaObject::validateAndSetMetaField(int index, zuMetaField* field)
{
    zuMetaField* old = getIndexedMetaField(index);
    if (!old || !field || field->getKind() != old->getKind()) {
        zuReportError("class %s: cannot replace field %d", getName(), index);
        return false;
    }
    field->setName(old->getName());
    field->_offset = old->_offset;
    field->_owner = this;
    _fields[size_t(index)] = field;
    return true;
}

// Describes memory inside the present instance size; the instance does not grow, unlike with
// appendDynamicField.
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
    // Reset, copy and comparison pass over fields that are not persistent, so this one stays out
    // of them.
    field->setPersistent(false);
    field->_owner = this;
    _fields.push_back(field);
    // Derived classes took their table from this one when they registered, so those already there
    // get the field added by hand.
    for (zuMetaObject* m : classes().registered)
        if (m != this && m->isDerivedFrom(this)) m->_fields.push_back(field);
    return true;
}

// Makes a class at run time that behaves like its base, with the same dispatch table, fields and
// size, to which appendDynamicField then adds. The base must be registered and concrete, and the
// name must be free.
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
    // Copies the list, not the fields: base and dynamic class share the field objects.
    m->_fields = base->_fields;
    m->_ownFieldsFirst = int(m->_fields.size());
    m->_content = base->_content;
    m->_dynamic = true;
    m->_dynamicBase = base->_size;
    // Registered directly and not through registerClass, so the registration callbacks are not
    // called for it.
    m->_flags = kRegistered;
    classes().registered.push_back(m);
    classes().byName[name] = m;
    return m;
}

zuMetaField* zuMetaObject::appendDynamicField(zuFieldKind kind, const char* name, int arrayCount)
{
    // Existing instances were allocated with the old size, so the table may grow just while there
    // are none.
    if (!_dynamic || _instanceCount > 0 || !name || getMetaField(name)) {
        zuReportError("class %s: cannot append the field %s", getName(), name ? name : "(null)");
        return nullptr;
    }
    zuMetaField* f = zuMetaField::_instantiateFromPool(kind, nullptr);
    f->setName(name);
    f->setArrayCount(arrayCount);
    size_t a = f->getAlignment();
    // Rounds up to the next multiple of the alignment: with a size of 50 and an alignment of 8,
    // (50 + 7) / 8 * 8 puts the field at 56.
    f->_offset = (_size + a - 1) / a * a;
    f->_owner = this;
    // Later instances are allocated with this size, and the next field starts from it.
    _size = f->_offset + f->getSize();
    _fields.push_back(zuAdopt(f));
    return f;
}

// ---- registration -------------------------------------------------------------------------------------

zuSmartPointer<zuObjectList> zuMetaObject::registerClass(const Record& r)
{
    if (!r.meta || !r.name) return {};
    zuMetaObject*& slot = *r.meta;
    // Registering counts too: classes that refer to each other come back here while the first is
    // still at work, and this ends the circle.
    if (slot && (slot->_flags & (kRegistered | kRegistering))) return {};

    zuMetaObject* parent = nullptr;
    // The parent goes first, because its fields, element type and content handler are copied
    // below.
    if (r.parentRegister && r.parentGetMeta) {
        zuMetaObject* p = r.parentGetMeta();
        if (!p || !p->isRegistered()) r.parentRegister();
        parent = r.parentGetMeta();
        if (!parent || !parent->isRegistered()) {
            zuReportError("class %s: its parent class did not register", r.name);
            return {};
        }
    }
    // zuClassTypeLazy may have made the object already; it is filled in place, so pointers handed
    // out earlier stay right.
    if (!slot) slot = _instantiateFromPool(nullptr);
    zuMetaObject* m = slot;
    m->_flags |= kRegistering;
    m->_name = r.name;
    m->_parent = parent;
    m->_size = r.size;
    m->_factory = r.factory;
    if (r.abstract) m->_flags |= kAbstract;
    if (r.getMetaSafe) (void)0;
    // A second class of the same name still registers and works through its own slot, but findType
    // goes on giving the first.
    zuMetaObject* clash = findType(r.name);
    if (clash && clash != m)
        zuReportError("two classes register under the name %s; the first one keeps it", r.name);
    if (parent && r.size < parent->_size)
        zuReportError("class %s is smaller than its parent %s", r.name, parent->getName());
    if (!r.abstract) {
        m->_vtable = r.retrieveVTable ? r.retrieveVTable() : nullptr;
        // With neither a table nor a factory no object can be built, so the class is treated as
        // abstract and makeInstance refuses it.
        if (!m->_vtable && !r.factory) {
            zuReportError("class %s: no dispatch table; it cannot have instances", r.name);
            m->_flags |= kAbstract;
        }
    }
    if (parent) {
        // The field objects are shared with the parent, so one must be copied before it is changed
        // for this class alone.
        m->_fields = parent->_fields;
        m->_elementType = parent->_elementType;
        m->_elementSize = parent->_elementSize;
        m->_elementKind = parent->_elementKind;
        m->_content = parent->_content;
    }
    // Set before initialize runs: validateFields uses it to tell the class's own fields from
    // inherited ones.
    m->_ownFieldsFirst = int(m->_fields.size());
    // What the class states itself replaces the element data inherited above.
    if (r.elementLazy) m->_elementType = r.elementLazy();
    if (r.elementSize) {
        m->_elementSize = r.elementSize;
        m->_elementKind = r.elementKind;
    }

    // Runs with the inherited fields in place, so fields it appends come behind them.
    if (r.initialize) r.initialize();

    // Marked before the referenced classes register, as they may need this one as a parent or
    // refer back to it.
    m->_flags = (m->_flags & ~kRegistering) | kRegistered;
    auto& reg = classes();
    reg.registered.push_back(m);
    if (!clash) reg.byName[r.name] = m;

    // The classes this one refers to register with it.
    if (r.references)
        for (zuVoidFn* p = r.references; *p; ++p) (*p)();
    for (size_t i = 0; i < m->_fields.size(); ++i) {
        zuMetaObject* t = m->_fields[i]->getReferencedType();
        // A type handed out by zuClassTypeLazy is an empty shell with its register function; this
        // is where it gets filled. One that is registering already is left to finish.
        if (t && !t->isRegistered() && !(t->_flags & kRegistering) && t->_register)
            zuZezRegister(t->_register);
    }
    if (m->_elementType && !m->_elementType->isRegistered() && m->_elementType->_register)
        zuZezRegister(m->_elementType->_register);

    if (r.classDestructor) registerClassDestructor(r.classDestructor);
    if (r.user) r.user();
    // Works on a copy, since a callback may add or remove callbacks and so move the list.
    std::vector<zuClassCallback> callbacks = reg.callbacks;
    for (zuClassCallback cb : callbacks) cb(m);
    return {};
}

// Packs the separate arguments into a Record; what it has no argument for, such as the element
// type or a class destructor, keeps the Record's default.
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

// Registers the class on first use. If its parent does not register, the slot may still be null or
// unregistered, so the result needs a check.
zuMetaObject* zuClassMetaSafe(zuMetaObject** meta, zuRegisterInternalFn reg)
{
    if (*meta && (*meta)->isRegistered()) return *meta;
    zuZezRegister(reg);
    return *meta;
}

// Hands out the class's object without registering it, so classes can name each other in their
// tables in a circle. The register function goes along for whoever needs the class complete.
zuMetaObject* zuClassTypeLazy(zuMetaObject** meta, zuRegisterInternalFn reg)
{
    if (!*meta) *meta = zuMetaObject::_instantiateFromPool(zuMemoryPool::getMetaPool());
    (*meta)->setRegisterFunction(reg);
    return *meta;
}

// Registers on first use; a class that failed to register ends as null, either here or in
// makeInstance.
zuObject* zuClassCreate(zuMetaObject** meta, zuRegisterInternalFn reg, zuMemoryPool* pool)
{
    if (!*meta || !(*meta)->isRegistered()) zuZezRegister(reg);
    return *meta ? (*meta)->createInstance(pool) : nullptr;
}

// Builds a class's fields from its specs in two rounds: new fields are appended, set up and
// validated, then specs that narrow an inherited reference replace that entry. The second round
// looks fields up by name, so it needs the names set.
void zuInitializeFieldTable(zuMetaObject* meta, const zuFieldSpec* specs, int count)
{
    std::vector<zuMetaFieldFactory> factories;
    std::vector<const char*> names;
    std::vector<void*> handles;
    std::vector<size_t> offsets;
    std::vector<const zuFieldSpec*> added;
    for (int i = 0; i < count; ++i) {
        if (specs[i].restrictInherited) continue;
        factories.push_back(specs[i].factory);
        names.push_back(specs[i].name);
        handles.push_back(specs[i].handle);
        offsets.push_back(specs[i].offset);
        added.push_back(&specs[i]);
    }
    // Read before appending: the new field i then lies at first + i, matching added[i].
    int first = meta->getMetaFieldCount();
    meta->instantiateAndAppendFields(factories.data(), int(factories.size()));
    for (size_t i = 0; i < added.size(); ++i) {
        const zuFieldSpec& s = *added[i];
        zuMetaField* f = meta->getIndexedMetaField(first + int(i));
        if (!f) continue;
        // Must precede the validation further down, which works out the end of an array field from
        // its count.
        f->setArrayCount(s.arrayCount);
        f->setElementSize(s.elementSize);
        // Clearing wins where a flag is in both sets, and the flags the factory gave stay
        // otherwise.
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
    meta->setMetaFieldBasicPropertiesAndValidateAll(names.data(), handles.data(), offsets.data(), first);
    for (int i = 0; i < count; ++i) {
        const zuFieldSpec& s = specs[i];
        if (!s.restrictInherited) continue;
        int index = meta->getMetaFieldIndex(s.name);
        zuMetaField* f = meta->getIndexedMetaField(index);
        // Just a single object reference can be narrowed; arrays and other kinds are reported and
        // left as inherited.
        if (!f || f->getKind() != zuFieldKind::ObjectRef) {
            zuReportError("class %s: no inherited object reference %s to narrow", meta->getName(), s.name);
            continue;
        }
        // The field object is shared with the parent's table, so narrowing it in place would
        // narrow the parent as well.
        zuMetaField* copy = f->createCopy(kCopyDeep);
        copy->setReferencedType(s.refLazy ? s.refLazy() : nullptr);
        if (meta->validateAndSetMetaField(index, copy) && s.handle)
            *static_cast<zuMetaField**>(s.handle) = copy;
        // Drops the creation's reference: the table now holds its own, and a copy that was not
        // accepted goes away here.
        copy->release();
    }
}

void zuSetContentHandler(zuMetaObject* meta, const zuContentHandler* handler)
{
    if (!meta) return;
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

// ---- compound meta fields ------------------------------------------------------------------------

ZU_CLASS(zuMetaField, zuObject, ZU_CONCRETE)
ZU_CLASS(zuCompoundMetaField, zuMetaField, ZU_CONCRETE)

size_t zuCompoundMetaField::computeSize() const
{
    // Members may be declared in any order of offset, so the furthest end counts, not the last
    // member's.
    size_t end = 0;
    for (int i = 0; i < _memberCount; ++i) {
        const zuMetaField* f = getMemberField(i);
        end = std::max(end, f->getOffset() + f->getSize());
    }
    // Rounded up to a multiple of 8, the alignment of a compound field: members ending at 20 give
    // a record of 24 bytes.
    return (end + 7) / 8 * 8;
}

zuMetaField* zuCompoundMetaField::getMemberField(const char* name) const
{
    for (int i = 0; name && i < _memberCount; ++i)
        if (std::strcmp(getMemberField(i)->getName(), name) == 0) return getMemberField(i);
    return nullptr;
}

// The offset counts from the start of the record, not of the object. A compound within a compound
// is refused, as is a name already used.
zuMetaField* zuCompoundMetaField::appendMemberField(zuFieldKind kind, const char* name, size_t offset,
                                                    int arrayCount)
{
    if (!name || getMemberField(name) || kind == zuFieldKind::None || kind == zuFieldKind::Compound) {
        zuReportError("compound field: cannot append the member %s", name ? name : "(null)");
        return nullptr;
    }
    zuMetaField* f = zuMetaField::_instantiateFromPool(kind, nullptr);
    f->setName(name);
    f->setArrayCount(arrayCount);
    f->setOffset(offset);
    if (offset % f->getAlignment() != 0) {
        zuReportError("compound field: member %s is not aligned", name);
        // Not yet in the list, so the creation's reference has to be dropped here.
        f->release();
        return nullptr;
    }
    if (_memberCount == _memberCapacity) {
        // Doubles from 4 to 8, 16 and so on, so that appending rarely has to move the list.
        int cap = _memberCapacity ? _memberCapacity * 2 : 4;
        void* p = zuMemoryPool::getMetaPool()->reallocate(_members, size_t(cap) * sizeof(zuObject*));
        if (!p) {
            f->release();
            return nullptr;
        }
        _members = static_cast<zuObject**>(p);
        _memberCapacity = cap;
    }
    _members[_memberCount++] = f; // the list holds the creation's reference
    return f;
}

void zuCompoundMetaField::initRecord(void* record) const
{
    // Clears the gaps between members as well, so a fresh record has no undefined bytes.
    std::memset(record, 0, computeSize());
    for (int i = 0; i < _memberCount; ++i) {
        const zuMetaField* f = getMemberField(i);
        // Without a pool of its own to pass, the record leaves the choice for objects created with
        // it to createInstance.
        f->initValueAt(static_cast<char*>(record) + f->getOffset(), nullptr);
    }
}

// In reverse order of initRecord, as destroyInstance does with the fields of an object.
void zuCompoundMetaField::destroyRecord(void* record) const
{
    for (int i = _memberCount - 1; i >= 0; --i) {
        const zuMetaField* f = getMemberField(i);
        f->destroyValueAt(static_cast<char*>(record) + f->getOffset());
    }
}

// Member by member, so references are counted and memory blocks duplicated; copying the bytes as a
// whole would leave two owners of one block.
void zuCompoundMetaField::copyRecord(void* dst, const void* src) const
{
    for (int i = 0; i < _memberCount; ++i) {
        const zuMetaField* f = getMemberField(i);
        f->copyValueRaw(static_cast<char*>(dst) + f->getOffset(),
                        static_cast<const char*>(src) + f->getOffset());
    }
}

// Compares the members alone, so bytes in the gaps between them do not matter.
bool zuCompoundMetaField::isAlikeRecord(const void* a, const void* b, bool deep) const
{
    for (int i = 0; i < _memberCount; ++i) {
        const zuMetaField* f = getMemberField(i);
        if (!f->isAlikeAt(static_cast<const char*>(a) + f->getOffset(),
                          static_cast<const char*>(b) + f->getOffset(), deep))
            return false;
    }
    return true;
}

// Runs twice when an instance is destroyed, once as a hook and once from the destructor; the
// cleared list makes the second run do nothing.
void zuCompoundMetaField::userDeallocateFields()
{
    for (int i = 0; i < _memberCount; ++i) _members[i]->release();
    if (_members) zuMemoryPool::poolOf(_members)->free(_members);
    _members = nullptr;
    _memberCount = _memberCapacity = 0;
}

zuCompoundMetaField::~zuCompoundMetaField() { userDeallocateFields(); }

namespace {
std::vector<zuSmartPointer<zuMetaField>>& globalFields()
{
    static auto* v = new std::vector<zuSmartPointer<zuMetaField>>();
    return *v;
}
} // namespace
// Gives the index for getGlobalMetaField, or -1 for null. Nothing here removes a field, so an
// index stays good.
int zuCompoundMetaField::appendGlobalMetaField(zuMetaField* f)
{
    if (!f) return -1;
    globalFields().emplace_back(f);
    return int(globalFields().size()) - 1;
}
int zuCompoundMetaField::getGlobalMetaFieldCount() { return int(globalFields().size()); }
zuMetaField* zuCompoundMetaField::getGlobalMetaField(int i)
{
    return (i >= 0 && size_t(i) < globalFields().size()) ? globalFields()[size_t(i)].get() : nullptr;
}

// ---- zuObject services ----------------------------------------------------------------------------------

zuMetaObject* zuObject::_Meta = nullptr;

// The root of the classes registers by hand: without parent functions in the record, registerClass
// leaves the parent null and the table starts empty.
zuSmartPointer<zuObjectList> zuObject::zezRegisterInternal()
{
    zuMetaObject::Record r;
    r.meta = &_Meta;
    r.getMetaSafe = &zuObject::getClassMetaSafe;
    r.name = "zuObject";
    r.size = sizeof(zuObject);
    r.retrieveVTable = []() -> void* {
        // An empty class derived from zuObject, there just to get the dispatch table from.
        struct Probe : zuObject {};
        return zuRetrieveVTable<Probe, ZU_CONCRETE>();
    };
    return zuMetaObject::registerClass(r);
}
zuMetaObject* zuObject::getClassMetaSafe() { return zuClassMetaSafe(&_Meta, &zuObject::zezRegisterInternal); }
zuMetaObject* zuObject::getClassTypeLazy() { return zuClassTypeLazy(&_Meta, &zuObject::zezRegisterInternal); }
void zuObject::zezRegister() { zuZezRegister(&zuObject::zezRegisterInternal); }

void zuObject::resetFields()
{
    if (!_zuMeta) return;
    // Dropping a field's reference may drop the last one to this object.
    zuSmartPointer<zuObject> keep(this);
    for (int i = 0; i < _zuMeta->getMetaFieldCount(); ++i) {
        zuMetaField* f = _zuMeta->getIndexedMetaField(i);
        // Fields that are not persistent keep their values through a reset.
        if (!f->isPersistent()) continue;
        // Both steps are needed, in this order: initValue writes into the slot without releasing
        // what was there.
        f->destroyValue(this);
        f->initValue(this);
    }
    // False tells the hook that this is a reset; makeInstance passes true for a new object.
    userResetFields(false);
}

void zuObject::copyFrom(const zuObject* source, int method)
{
    if (!source || source == this || !_zuMeta) return;
    // The source may be of a derived class, as the fields of this class lie at the same offsets in
    // it. The other way round, fields would be read that the source does not have.
    if (!source->isOfType(_zuMeta)) {
        zuReportError("cannot copy an object of class %s into one of class %s",
                      source->_zuMeta ? source->_zuMeta->getName() : "?", _zuMeta->getName());
        return;
    }
    // The outermost call sets up the context and takes it down. Calls within use the one they
    // find, so its depth holds for them, whatever method they are given.
    bool outer = t_copy == nullptr;
    if (outer) {
        t_copy = new CopyContext();
        t_copy->deep = method == kCopyDeep;
    }
    for (int i = 0; i < _zuMeta->getMetaFieldCount(); ++i) {
        zuMetaField* f = _zuMeta->getIndexedMetaField(i);
        if (!f->isPersistent()) continue;
        f->copyValueRaw(f->getValueAddress(this), f->getValueAddress(source));
    }
    if (t_copy->deep)
        userCopyDeep(source);
    else
        userCopyShallow(source);
    if (outer) {
        delete t_copy;
        t_copy = nullptr;
    }
}

// Gives a new object with one reference for the caller. A deep copy that starts here goes in
// rounds over the whole graph; a shallow one, or a call from within a running copy, takes the
// shorter way below.
zuObject* zuObject::createCopy(int method) const
{
    if (!_zuMeta) return nullptr;
    if (method == kCopyDeep && t_copy == nullptr) {
        // A whole graph: every object reachable through counting references
        // is made first, then each is filled; no recursion along the graph.
        t_copy = new CopyContext();
        t_copy->deep = true;
        std::vector<zuObject*> order;
        std::vector<zuObject*> stack{const_cast<zuObject*>(this)};
        std::unordered_set<const zuObject*> seen{this};
        using WalkState = std::pair<std::vector<zuObject*>*, std::unordered_set<const zuObject*>*>;
        // The walk passes a single data pointer to its callback, so stack and set travel as a
        // pair.
        WalkState walk(&stack, &seen);
        while (!stack.empty()) {
            zuObject* o = stack.back();
            stack.pop_back();
            order.push_back(o);
            zuDirectory::forEachReference(
                o,
                [](zuObject* r, void* d) {
                    auto* w = static_cast<WalkState*>(d);
                    // insert tells whether the object is new, so one reached by two ways, or
                    // through a cycle, is taken once.
                    if (r && w->second->insert(r).second) w->first->push_back(r);
                },
                &walk);
        }
        // Creates the copies before filling the first, so a reference in either direction already
        // finds its target in the map. An object that cannot be created has no entry and is passed
        // over below.
        for (zuObject* o : order)
            if (zuObject* c = o->_zuMeta->createInstance(o->_zuPool)) t_copy->copies[o] = c;
        for (zuObject* o : order) {
            auto it = t_copy->copies.find(o);
            if (it != t_copy->copies.end()) it->second->copyFrom(o, kCopyDeep);
        }
        auto self = t_copy->copies.find(this);
        zuObject* copy = self == t_copy->copies.end() ? nullptr : self->second;
        // The caller's reference is added before the map gives up its own; otherwise a copy that
        // nothing else refers to would be destroyed in the next line.
        if (copy) copy->ref();
        for (auto& kv : t_copy->copies) kv.second->release();
        delete t_copy;
        t_copy = nullptr;
        return copy;
    }
    bool outer = t_copy == nullptr;
    if (outer) {
        t_copy = new CopyContext();
        t_copy->deep = method == kCopyDeep;
    }
    zuObject* copy = _zuMeta->createInstance(_zuPool);
    if (copy) {
        if (t_copy->deep) {
            // Entered before copyFrom, so a reference that leads back to this object finds the
            // copy instead of making another.
            t_copy->copies[this] = copy;
            copy->ref();
        } // the map holds one
        copy->copyFrom(this, method);
    }
    if (outer) {
        // In a shallow copy the map is empty and this does nothing.
        for (auto& kv : t_copy->copies) kv.second->release();
        delete t_copy;
        t_copy = nullptr;
    }
    return copy;
}

zuSmartPointer<zuObject> zuObject::createCopyRef(int method) const { return zuAdopt(createCopy(method)); }

// References must be to the very same objects here; their contents are not compared. Classes must
// match exactly, so an object of a derived class is not alike.
bool zuObject::isAlikeShallow(const zuObject* other) const
{
    if (other == this) return true;
    if (!other || other->_zuMeta != _zuMeta || !_zuMeta) return false;
    for (int i = 0; i < _zuMeta->getMetaFieldCount(); ++i) {
        zuMetaField* f = _zuMeta->getIndexedMetaField(i);
        if (f->isPersistent() && !f->isAlikeValue(this, other, false)) return false;
    }
    return userIsAlikeShallow(other);
}

namespace {
struct PairHash {
    size_t operator()(const std::pair<const zuObject*, const zuObject*>& p) const
    {
        // The factor makes the order count, so (a, b) and (b, a) do not fall together as they
        // would with a plain exclusive or.
        return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
};
// The work list of one deep comparison. seen keeps the pairs ever queued, even after they leave
// the queue, which is what ends a cycle.
struct AlikeContext {
    std::unordered_set<std::pair<const zuObject*, const zuObject*>, PairHash> seen;
    std::vector<std::pair<const zuObject*, const zuObject*>> queue;
};
// Points to a local of the outermost isAlikeDeep on this thread, and is null when none runs.
thread_local AlikeContext* t_alikeDeep = nullptr;
} // namespace

// Compares graphs without recursing along them. With two objects that refer to each other, A and B
// against C and D: comparing (A, C) queues (B, D), whose way back meets (A, C) in seen, and the
// queue runs empty.
bool zuObject::isAlikeDeep(const zuObject* other) const
{
    if (other == this) return true;
    // A difference in class is told at once, even within a running comparison, and ends it through
    // the field's answer.
    if (!other || other->_zuMeta != _zuMeta || !_zuMeta) return false;
    // Inside a comparison the pair joins the work list (a pair met before
    // counts as alike, which closes cycles); the outermost call decides.
    if (t_alikeDeep) {
        if (t_alikeDeep->seen.insert({this, other}).second) t_alikeDeep->queue.push_back({this, other});
        return true;
    }
    AlikeContext ctx;
    t_alikeDeep = &ctx;
    ctx.seen.insert({this, other});
    ctx.queue.push_back({this, other});
    bool result = true;
    while (result && !ctx.queue.empty()) {
        auto [a, b] = ctx.queue.back();
        ctx.queue.pop_back();
        zuMetaObject* m = a->_zuMeta;
        for (int i = 0; i < m->getMetaFieldCount() && result; ++i) {
            zuMetaField* f = m->getIndexedMetaField(i);
            // A reference field comes back into isAlikeDeep here and adds its pair to the queue
            // this loop is emptying.
            if (f->isPersistent() && !f->isAlikeValue(a, b, true)) result = false;
        }
        if (result) result = a->userIsAlikeDeep(b);
    }
    // Must be cleared before returning, as ctx goes with this call and the next comparison would
    // use a dead one.
    t_alikeDeep = nullptr;
    return result;
}

// Passes the fields in table order, persistent or not. A callback that returns 1 ends the walk,
// and so does the whole call with 1; other values go on.
int zuObject::traverseFields(FieldCallback callback, void* data)
{
    if (!_zuMeta || !callback) return 0;
    for (int i = 0; i < _zuMeta->getMetaFieldCount(); ++i)
        if (callback(this, _zuMeta->getIndexedMetaField(i), data) == 1) return 1;
    return 0;
}

} // namespace Qel::Core
