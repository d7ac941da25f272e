// Meta fields: field kinds, the value of a field in an instance (create,
// destroy, copy, compare, text), and compound fields with their members.
#include "metainternal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace Qel::Core {

// ---- field kinds --------------------------------------------------------------------

const char* zuFieldKindName(zuFieldKind kind)
{
    // Indexed by the numeric value of the kind, so the order here has to follow the enumeration; a
    // kind inserted there needs its name at the same position.
    static const char* names[] = {"None",        "Bool",         "Char",         "Short",
                                  "Int",         "Long",         "UnsignedChar", "UnsignedShort",
                                  "UnsignedInt", "UnsignedLong", "Float",        "Double",
                                  "Enum",        "String",       "ObjectRef",    "ObjectRefArray",
                                  "RawRef",      "MemoryRef",    "FloatArray",   "UnsignedCharArray",
                                  "IntArray",    "Vec2f",        "Vec2d",        "Vec3f",
                                  "Vec3d",       "Vec3uc",       "Vec4f",        "Vec4d",
                                  "Vec4uc",      "Matrix44f",    "Matrix44d"};
    // The unsigned cast turns a negative kind into a huge number, so the single upper check covers
    // both ends.
    unsigned k = unsigned(kind);
    return k <= unsigned(zuFieldKind::Last) ? names[k] : "?";
}

namespace {
// Bytes of one element of a kind, and elements per value (0: array count).
struct KindShape {
    size_t element;
    int elements;
};
// Pointers and string references count as 8 bytes, which assumes a 64-bit build. Kinds without a
// case, such as Compound, get zero bytes, so getSize and getAlignment treat Compound separately.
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
    case zuFieldKind::String:
    case zuFieldKind::ObjectRef:
    case zuFieldKind::RawRef: return {8, 1};
    case zuFieldKind::ObjectRefArray: return {8, 0};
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
// Tells whether a value is bytes alone, which can be filled and converted without reference counts
// or owned memory. Compound also passes this test, which is why initValueAt branches on it before
// asking.
bool isPlainKind(zuFieldKind k)
{
    return k != zuFieldKind::String && k != zuFieldKind::ObjectRef && k != zuFieldKind::ObjectRefArray &&
           k != zuFieldKind::MemoryRef && k != zuFieldKind::RawRef && k != zuFieldKind::None;
}
} // namespace

// ---- meta fields ---------------------------------------------------------------------------

zuMetaField::zuMetaField(zuFieldKind kind, zuMemoryPool* pool) : _kind(kind)
{
    zuObjectAccess::initCoreObject(this, pool);
}

zuMetaField::~zuMetaField() = default;

// The macro list expands to one case per value kind, each handing over to the class of that kind.
// Compound fields and the generic fallback replace a null pool with the meta pool here; the listed
// kinds receive the pool as given.
zuMetaField* zuMetaField::_instantiateFromPool(zuFieldKind kind, zuMemoryPool* pool)
{
    switch (kind) {
#define ZU_CREATE_KIND(Kind, Value, N)                                                                       \
    case zuFieldKind::Kind: return zu##Kind##MetaField::_instantiateFromPool(pool);
        ZU_META_FIELD_KINDS(ZU_CREATE_KIND)
#undef ZU_CREATE_KIND
    case zuFieldKind::Compound:
        return zuCompoundMetaField::_instantiateFromPool(pool ? pool : zuMemoryPool::getMetaPool());
    default: break;
    }
    pool = pool ? pool : zuMemoryPool::getMetaPool();
    return new (pool) zuMetaField(kind, pool);
}

// Multiplies the element size by the fixed element count, or by _arrayCount for array kinds. A
// Vec3d gives 8 * 3 = 24 bytes and a FloatArray of 5 gives 4 * 5 = 20. Compound fields derive
// their size from their members.
size_t zuMetaField::getSize() const
{
    if (_kind == zuFieldKind::Compound) return static_cast<const zuCompoundMetaField*>(this)->computeSize();
    KindShape s = shapeOf(_kind);
    return s.element * size_t(s.elements ? s.elements : _arrayCount);
}

size_t zuMetaField::getAlignment() const
{
    // Alignment follows one element, not the whole value: a Vec3f needs 4, not 12. MemoryRef has a
    // 16-byte element but is aligned as the pointer inside it, to 8.
    size_t a = shapeOf(_kind).element;
    if (_kind == zuFieldKind::MemoryRef || _kind == zuFieldKind::Compound) a = 8;
    // A kind of zero size reports 1, so that the modulo in appendMemberField does not divide by
    // zero.
    return a ? a : 1;
}

// Input longer than the _default buffer is cut off. The buffer is cleared first, so a shorter
// default leaves no bytes of an earlier, longer one behind it.
void zuMetaField::setDefaultBytes(const void* bytes, size_t size)
{
    size = std::min(size, sizeof(_default));
    std::memset(_default, 0, sizeof _default);
    std::memcpy(_default, bytes, size);
    _hasDefault = true;
}

void zuMetaField::setDefault(bool v)
{
    // Other kinds take the flag as the number 0 or 1, converted to their own width by the int
    // overload.
    if (_kind == zuFieldKind::Bool)
        setDefaultBytes(&v, 1);
    else
        setDefault(int(v));
}

// The number is converted to the field's own type before its bytes are stored, because initValueAt
// copies those bytes straight into the slot. Storing the int 1 unconverted in a Float field would
// yield a tiny denormal instead of 1.0.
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
        // The int is sign-extended to 64 bits, so -1 fills all eight bytes; copying just the four
        // bytes of the int would give 4294967295.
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
    // Kinds other than Float and Double go through int, which drops the fraction: 2.9 becomes 2.
    default: setDefault(int(v));
    }
}

zuMetaField* zuMetaField::createCopy(int) const
{
    // A compound field is copied as a new instance of its class, which
    // declares its members again.
    zuMetaField* c = (_kind == zuFieldKind::Compound && getType())
                         ? static_cast<zuMetaField*>(getType()->createInstance(zuMemoryPool::getMetaPool()))
                         : _instantiateFromPool(_kind, zuMemoryPool::getMetaPool());
    // Everything below is copied onto the fresh field one by one, so a new data member of
    // zuMetaField has to be added to this list or copies will lack it.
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

// A single reference accepts index 0 alone, an array 0 up to _arrayCount - 1. Another index, or a
// field that is no reference, gives null just as an empty slot does.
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
    // A null value skips the class check, so a field can be cleared whatever its _refType. On a
    // mismatch the slot keeps its old object.
    if (value && _refType && !value->isOfType(_refType)) {
        zuReportError("field %s takes objects of class %s, not %s", getName(), _refType->getName(),
                      value->getType() ? value->getType()->getName() : "?");
        return;
    }
    zuObject*& slot = static_cast<zuObject**>(getValueAddress(o))[index];
    // The new object is referenced before the old one is released. If both are the same object
    // holding one last reference, releasing first would destroy it while it is being stored.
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

void zuMetaField::setString(zuObject* o, const char* text) const
{
    if (_kind != zuFieldKind::String) return;
    *static_cast<zuStringRef*>(getValueAddress(o)) = text ? zuStringRef(text) : zuStringRef();
}

void zuMetaField::initValue(zuObject* o) const { initValueAt(getValueAddress(o), o->getMemoryPool()); }

// Expects raw memory: whatever the slot holds is overwritten without being released. Use
// destroyValueAt first on a slot that already has a value. Record members arrive here from
// initRecord with a null pool.
void zuMetaField::initValueAt(void* slot, zuMemoryPool* pool) const
{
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
        // Constructed in place, since assigning to raw bytes would treat them as an existing
        // string. The string default lives in _defaultString, apart from the byte buffer used by
        // plain kinds.
        new (slot) zuStringRef(_hasDefault && !_defaultString.isEmpty() ? _defaultString : zuStringRef());
        break;
    case zuFieldKind::ObjectRef: {
        zuObject* created = nullptr;
        // An object is made together with its owner just when the field is flagged kCreated, is
        // not kMadeOnUse, holds its reference and knows its class. Otherwise the slot starts as
        // null.
        if ((_flags & kCreated) && !(_flags & kMadeOnUse) && holdsReference() && _refType) {
            // Counts nested creations per thread, because createInstance can come back here for
            // the new object's own fields. A class that creates an instance of itself would
            // otherwise recurse until the stack runs out. Depths 0 to 64 still create; the next
            // level reports an error and stays null.
            static thread_local int depth = 0;
            if (depth > 64) {
                zuReportError("field %s: objects created with their owner nest too deep", getName());
            } else {
                ++depth;
                // The class may be named by the field before it has been registered, so
                // registration is run on demand ahead of createInstance.
                if (!_refType->isRegistered() && _refType->getRegisterFunction())
                    zuZezRegister(_refType->getRegisterFunction());
                // The result is stored without another ref, so the slot takes over the creation's
                // reference, which destroyValueAt later releases.
                created = _refType->createInstance(pool);
                --depth;
            }
        }
        *static_cast<zuObject**>(slot) = created;
        break;
    }
    // Reference arrays, memory references and raw references start as null pointers and zero
    // counts, a state that destroyValueAt and copyValueRaw can handle.
    default: std::memset(slot, 0, getSize());
    }
}

void zuMetaField::destroyValue(zuObject* o) const { destroyValueAt(getValueAddress(o)); }

// Ends the value in the slot but leaves the slot's memory to its owner. Plain kinds and RawRef
// have nothing to give back and keep their bytes.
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
            // The slot is cleared before the release, so code that runs while the object is being
            // destroyed finds null here and not a dying object.
            refs[i] = nullptr;
            if (holdsReference()) zuObject::release(old);
        }
        break;
    }
    case zuFieldKind::MemoryRef: {
        auto* m = static_cast<zuMemoryRef<unsigned char>*>(slot);
        // The block goes back to the pool it came from, found from its address, as that need not
        // be the pool of the owner.
        if (m->_data) zuMemoryPool::poolOf(m->_data)->free(m->_data);
        m->_data = nullptr;
        m->_count = 0;
        break;
    }
    default: break;
    }
}

// The destination must already hold a valid value, because the old string, object or memory block
// is given up during the copy. On raw memory, call initValueAt first.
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
            // A field that doesn't hold its reference just looks up which object to point at and
            // takes no count on it.
            if (!holdsReference())
                v = copyLookup(s[i]);
            else if (isCreated() && s[i] && !zuCopyIsDeep()) {
                // An object owned by its owner is not shared by a shallow copy.
                v = s[i]->createCopy(kCopyShallow);
                // The new copy already carries the creation's reference, which the slot adopts. A
                // further ref would leave the object alive after its owner has gone.
                adopted = true;
            } else
                v = zuCopyReference(s[i]);
            if (holdsReference() && !adopted) zuObject::ref(v);
            // The old object is released after the slot has its new one and the new one is
            // referenced, so copying a slot onto itself does not lose the object.
            zuObject* old = d[i];
            d[i] = v;
            if (holdsReference()) zuObject::release(old);
        }
        break;
    }
    case zuFieldKind::MemoryRef: {
        auto* d = static_cast<zuMemoryRef<unsigned char>*>(dst);
        auto* s = static_cast<const zuMemoryRef<unsigned char>*>(src);
        // Copying onto itself has to stop here, since the next step frees the destination's block,
        // which would also be the source.
        if (d == s) break;
        if (d->_data) zuMemoryPool::poolOf(d->_data)->free(d->_data);
        // The reference is emptied before allocating, so a failed allocation or an empty source
        // leaves a null pointer with count 0, not a pointer to freed memory.
        d->_data = nullptr;
        d->_count = 0;
        if (s->_data && s->_count > 0) {
            // _count is in elements, so the byte length depends on _elementSize: 10 elements of 12
            // bytes copy 120 bytes. The new block comes from the current pool, not from the
            // source's.
            size_t bytes = size_t(s->_count) * _elementSize;
            d->_data = static_cast<unsigned char*>(zuMemoryPool::getCurrentPool()->allocate(bytes));
            if (d->_data) {
                std::memcpy(d->_data, s->_data, bytes);
                d->_count = s->_count;
            }
        }
        break;
    }
    // Covers the plain kinds and RawRef, whose pointer is copied as it is. memmove permits source
    // and destination to overlap.
    default: std::memmove(dst, src, getSize());
    }
}

bool zuMetaField::isAlikeValue(const zuObject* a, const zuObject* b, bool deep) const
{
    return isAlikeAt(getValueAddress(a), getValueAddress(b), deep);
}

// References are alike when they point to the same object. With deep set, two different non-null
// objects are also compared by content; a null against an object is unlike in both modes.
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
            if (ra[i] == rb[i]) continue;
            if (!deep || !ra[i] || !rb[i]) return false;
            if (!ra[i]->isAlikeDeep(rb[i])) return false;
        }
        return true;
    }
    case zuFieldKind::MemoryRef: {
        auto* ma = static_cast<const zuMemoryRef<unsigned char>*>(va);
        auto* mb = static_cast<const zuMemoryRef<unsigned char>*>(vb);
        if (ma->_count != mb->_count) return false;
        // An empty pair is alike without looking at the data pointers, which may be null.
        return ma->_count == 0 || std::memcmp(ma->_data, mb->_data, size_t(ma->_count) * _elementSize) == 0;
    }
    // This is a comparison of bits, not of numbers: 0.0 and -0.0 are unlike, while two NaNs with
    // the same bits are alike.
    default: return std::memcmp(va, vb, getSize()) == 0;
    }
}

namespace {
// Base 0 lets the prefix choose the base: "0x10" gives 16 and "010" gives 8. Blanks and tabs may
// follow the number, but other trailing text, missing digits or an overflow reported through errno
// makes it fail.
bool parseLong(const char* t, long long& out)
{
    if (!t) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(t, &end, 0);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    return errno == 0 && end != t && end && *end == 0;
}
// Applies the same rules to floating point: "1.5 " is accepted, "1.5x" is refused, and so is
// "1e999", which overflows.
bool parseDouble(const char* t, double& out)
{
    if (!t) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(t, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    return errno == 0 && end != t && end && *end == 0;
}
// Words match in either case, but of the numbers just "1" and "0" count, so "2" fails and leaves
// out unchanged.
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
// Stores the number only if T can represent it, so nothing is silently cut: for int8_t, 200
// exceeds 127 and is refused with the slot unchanged.
template <class T> bool storeInt(void* slot, long long v)
{
    if (v < (long long)std::numeric_limits<T>::min() && std::is_signed_v<T>) return false;
    if (std::is_unsigned_v<T> && v < 0) return false;
    // The comparison is unsigned so that the maximum of uint64_t fits. The v > 0 test keeps
    // negative numbers out of it, since -1 would turn into the largest unsigned value and be
    // rejected for signed types.
    if ((unsigned long long)v > (unsigned long long)std::numeric_limits<T>::max() && v > 0) return false;
    T x = T(v);
    std::memcpy(slot, &x, sizeof(T));
    return true;
}
} // namespace

// Returns false for text that doesn't fit the kind. Parsing and range checks come before the
// write, so a refused text leaves the old value in place.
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
        // Member names are tried first, then a plain number. The number need not belong to a
        // member, which matches getAsText writing unknown values as digits.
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
    // Commas become blanks, which strtod skips by itself, so "1,2,3" and "1 2 3" read the same.
    for (char& c : t)
        if (c == ',') c = ' ';
    const char* p = t.c_str();
    while (*p) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        // strtod consumed nothing: either just trailing blanks remain, which ends the list, or
        // there is text that is no number, which fails the whole call.
        if (end == p) {
            while (*p == ' ' || *p == '\t') ++p;
            if (*p) return false;
            break;
        }
        values.push_back(v);
        p = end;
    }
    // The count must match exactly: a Vec3f takes three numbers, and two or four are refused
    // rather than padded or cut.
    if (int(values.size()) != n) return false;
    bool bytes = _kind == zuFieldKind::Vec3uc || _kind == zuFieldKind::Vec4uc ||
                 _kind == zuFieldKind::UnsignedCharArray;
    // Byte values are checked before the first write, so "1 2 300" for a Vec3uc does not leave the
    // first two bytes changed.
    for (double v : values)
        if (bytes && (v < 0 || v > 255)) return false;
    for (int i = 0; i < n; ++i) {
        char* e = static_cast<char*>(slot) + size_t(i) * s.element;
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
        std::snprintf(buf, sizeof buf, "%g", *static_cast<const float*>(slot));
        return buf;
    case zuFieldKind::Double:
        // 17 significant digits are enough for a double to read back as the same value.
        std::snprintf(buf, sizeof buf, "%.17g", *static_cast<const double*>(slot));
        return buf;
    case zuFieldKind::Enum: {
        int v = *static_cast<const int32_t*>(slot);
        zuMetaEnum* e = getMetaEnum();
        const char* name = e ? e->getEnumName(v) : nullptr;
        // A value without a member name is written as its number, which setFromText accepts again.
        return name ? name : std::to_string(v);
    }
    case zuFieldKind::String: return static_cast<const zuStringRef*>(slot)->c_str();
    default: break;
    }
    // Object, raw and memory references have no text form and give an empty string.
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

// ---- compound meta fields ------------------------------------------------------------------------

ZU_CLASS(zuMetaField, zuObject, ZU_CONCRETE)
ZU_CLASS(zuCompoundMetaField, zuMetaField, ZU_CONCRETE)

size_t zuCompoundMetaField::computeSize() const
{
    size_t end = 0;
    for (int i = 0; i < _memberCount; ++i) {
        const zuMetaField* f = getMemberField(i);
        end = std::max(end, f->getOffset() + f->getSize());
    }
    // Rounds the end of the furthest member up to a multiple of 8, so records laid end to end keep
    // 8-byte members aligned. A last member at offset 8 with 4 bytes ends at 12, and (12 + 7) / 8
    // * 8 gives 16.
    return (end + 7) / 8 * 8;
}

zuMetaField* zuCompoundMetaField::getMemberField(const char* name) const
{
    for (int i = 0; name && i < _memberCount; ++i)
        if (std::strcmp(getMemberField(i)->getName(), name) == 0) return getMemberField(i);
    return nullptr;
}

zuMetaField* zuCompoundMetaField::appendMemberField(zuFieldKind kind, const char* name, size_t offset,
                                                    int arrayCount)
{
    // Refusing a name already in use keeps lookup by name unambiguous. Compound members are
    // refused too, so records appended this way do not nest.
    if (!name || getMemberField(name) || kind == zuFieldKind::None || kind == zuFieldKind::Compound) {
        zuReportError("compound field: cannot append the member %s", name ? name : "(null)");
        return nullptr;
    }
    zuMetaField* f = zuMetaField::_instantiateFromPool(kind, nullptr);
    f->setName(name);
    f->setArrayCount(arrayCount);
    f->setOffset(offset);
    // An offset must be a multiple of the member's alignment: a Double at 12 fails, as 12 % 8 is
    // 4. The field isn't in the list yet, so releasing it here undoes its creation.
    if (offset % f->getAlignment() != 0) {
        zuReportError("compound field: member %s is not aligned", name);
        f->release();
        return nullptr;
    }
    if (_memberCount == _memberCapacity) {
        // Capacity goes 4, 8, 16 and so on, so most appends need no reallocation.
        int cap = _memberCapacity ? _memberCapacity * 2 : 4;
        void* p = zuMemoryPool::getMetaPool()->reallocate(_members, size_t(cap) * sizeof(zuObject*));
        if (!p) {
            f->release();
            return nullptr;
        }
        // The pointer and capacity change only once the reallocation has succeeded, so a failure
        // leaves the list as it was.
        _members = static_cast<zuObject**>(p);
        _memberCapacity = cap;
    }
    _members[_memberCount++] = f; // the list holds the creation's reference
    return f;
}

// Clears the whole record first, which also zeroes the gaps between members, then sets up each
// member at its offset. It overwrites without releasing, so the record must not hold live values.
void zuCompoundMetaField::initRecord(void* record) const
{
    std::memset(record, 0, computeSize());
    for (int i = 0; i < _memberCount; ++i) {
        const zuMetaField* f = getMemberField(i);
        f->initValueAt(static_cast<char*>(record) + f->getOffset(), nullptr);
    }
}

// Runs backwards through the members, the reverse of initRecord.
void zuCompoundMetaField::destroyRecord(void* record) const
{
    for (int i = _memberCount - 1; i >= 0; --i) {
        const zuMetaField* f = getMemberField(i);
        f->destroyValueAt(static_cast<char*>(record) + f->getOffset());
    }
}

// Copies member by member, since a plain memory copy would duplicate references without counting
// them. The destination must have been set up by initRecord, as each member gives up its old
// value.
void zuCompoundMetaField::copyRecord(void* dst, const void* src) const
{
    for (int i = 0; i < _memberCount; ++i) {
        const zuMetaField* f = getMemberField(i);
        f->copyValueRaw(static_cast<char*>(dst) + f->getOffset(),
                        static_cast<const char*>(src) + f->getOffset());
    }
}

// Compares just the members, so differing bytes in the gaps between them do not matter. Stops at
// the first unlike member; a record without members is alike to another.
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

// Releases the reference held on each member before freeing the list itself. Resetting the pointer
// and counts makes a second call harmless, which matters because the destructor calls it too.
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
    // The vector is allocated once and not deleted, so the registered fields stay reachable while
    // static objects are being destroyed at exit.
    static auto* v = new std::vector<zuSmartPointer<zuMetaField>>();
    return *v;
}
} // namespace
// Returns the index to pass to getGlobalMetaField, or -1 for null. Entries are only appended, so
// an index stays valid. The same field added twice gets two indices.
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

} // namespace Qel::Core
