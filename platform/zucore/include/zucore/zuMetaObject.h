// Meta objects (one per engine class), meta fields (the persistent field
// table), meta enums, class registration, and ZU_CLASS, the one macro that
// defines a class's registration and field table in its .cpp file.
//
// Registering a class (in its .cpp, at namespace scope inside the class's own
// namespace, so that the class name string is the bare class name):
//
//   ZU_CLASS(zuGroup, zuNode, ZU_CONCRETE,
//       ZU_FIELD(childList).created(),          // zuSmartPointer<zuNodeList> _childList
//       ZU_FIELD(mode).setDefault(3),           // int _mode, handle k_mode (Int)
//       ZU_FIELD(flags).setEnum(&zuNode::getNODE_FLAGSMetaEnum),
//       ZU_FIELD(cache).runTime())              // not written to files
//
// The kind of each field is the kind of its k_ handle (ZU_FIELD_HANDLE in the
// header) and is checked at compile time against the member's C++ type; the
// referenced class of an object reference comes from the member's type
// (zuSmartPointer<T> or T*), taken lazily so that nothing registers early;
// referenced classes are registered together with the class. Flags:
// ZU_ABSTRACT (no instances, no retrieveVTablePointer), ZU_USER_HOOK (the
// class defines static zezRegisterUser()), ZU_CLASS_DESTRUCTOR (the class
// defines static _classDestructor(), run by ZezCore::shutdown). A typed list
// or stack names its element with `using ElementType = T;` (its typed view
// base does that), and the element class is registered with it.
#pragma once

#include <zucore/zuObject.h>
#include <zucore/zuString.h>
#include <zucore/zuMemoryPool.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace Qel::Core {

class zuMetaEnum;
class zuMetaObject;
struct zuContentHandler;

typedef zuSmartPointer<zuObjectList> (*zuRegisterInternalFn)();
typedef zuMetaObject* (*zuGetMetaFn)();
typedef void (*zuVoidFn)();
typedef void* (*zuVTableFn)();
typedef zuObject* (*zuFactoryFn)(zuMemoryPool*);
typedef zuMetaEnum* (*zuMetaEnumGetter)();
typedef void (*zuClassCallback)(zuMetaObject*);

// Field kinds; the numbers are stored in ZUB files and never change.
enum class zuFieldKind : uint8_t {
    None = 0,
    Bool = 1,
    Char,
    Short,
    Int,
    Long,
    UnsignedChar,
    UnsignedShort,
    UnsignedInt,
    UnsignedLong,
    Float,
    Double,
    Enum,
    String,
    ObjectRef,
    ObjectRefArray,
    RawRef,
    MemoryRef,
    FloatArray,
    UnsignedCharArray,
    IntArray,
    Vec2f,
    Vec2d,
    Vec3f,
    Vec3d,
    Vec3uc,
    Vec4f,
    Vec4d,
    Vec4uc,
    Matrix44f,
    Matrix44d,
    Last = Matrix44d,
    // A record of member fields (zuCompoundMetaField); not written to files.
    Compound = 31
};
const char* zuFieldKindName(zuFieldKind kind);

// ---- meta fields ------------------------------------------------------------

// Meta fields are engine objects of the core: the kinds are made by the core
// with their C++ constructors; zuCompoundMetaField and the classes derived
// from it are registered classes made like any engine object.
class zuMetaField : public zuObject {
    ZU_DECLARE_CLASS(zuMetaField)
public:
    enum Flags : uint32_t {
        kRunTime = 1,    // not persistent: not written, not compared, not copied by files
        kCreated = 2,    // object reference created together with its owner
        kNoRefCount = 4, // object reference that holds no count (back pointer)
        kSetting2 = 8,   // per-field setting kept for the classes that ask for it
        kReadOnly = 16,  // not set from text (scripts, settings)
        kMadeOnUse = 32, // with kCreated: owned like a created object, but made by its
                         // owner when first needed rather than with it
        kNeeded = 64,    // object reference its class cannot be without: a file whose
                         // object leaves it null is refused (zuDirectory.h)
    };

    zuMetaField(zuFieldKind kind, zuMemoryPool* pool);
    ~zuMetaField() override;
    static zuMetaField* _instantiateFromPool(zuFieldKind kind, zuMemoryPool* pool);

    const char* getName() const { return _name.c_str(); }
    const zuStringRef& getNameRef() const { return _name; }
    void setName(const char* n) { _name = n; }
    zuFieldKind getKind() const { return _kind; }
    const char* getKindName() const { return zuFieldKindName(_kind); }
    size_t getOffset() const { return _offset; }
    void setOffset(size_t o) { _offset = o; }
    // Bytes of the slot in the instance.
    size_t getSize() const;
    size_t getAlignment() const;
    // Elements of an array kind (ObjectRefArray, FloatArray, ...); 1 otherwise.
    int getArrayCount() const { return _arrayCount; }
    void setArrayCount(int n) { _arrayCount = n > 0 ? n : 1; }
    // Element size of a MemoryRef field's block.
    size_t getElementSize() const { return _elementSize; }
    void setElementSize(size_t s) { _elementSize = s; }

    uint32_t getFlags() const { return _flags; }
    void setFlags(uint32_t f) { _flags = f; }
    void setFlag(uint32_t f, bool on) { _flags = on ? (_flags | f) : (_flags & ~f); }
    bool isPersistent() const { return !(_flags & kRunTime); }
    void setPersistent(bool on) { setFlag(kRunTime, !on); }
    bool isCreated() const { return _flags & kCreated; }
    void setCreated(bool on) { setFlag(kCreated, on); }
    bool isNeeded() const { return _flags & kNeeded; }
    bool holdsReference() const { return !(_flags & kNoRefCount); }
    void setHoldsReference(bool on) { setFlag(kNoRefCount, !on); }
    bool isReference() const
    {
        return _kind == zuFieldKind::ObjectRef || _kind == zuFieldKind::ObjectRefArray;
    }

    // Referenced class of an object reference (null: any engine object).
    zuMetaObject* getReferencedType() const { return _refType; }
    void setReferencedType(zuMetaObject* t) { _refType = t; }
    void setMetaEnumGetter(zuMetaEnumGetter g) { _enumGetter = g; }
    zuMetaEnumGetter getMetaEnumGetter() const { return _enumGetter; }
    zuMetaEnum* getMetaEnum() const { return _enumGetter ? _enumGetter() : nullptr; }
    typedef bool (*InvarianceFunction)(zuObject*, zuMetaField*);
    InvarianceFunction _invarianceFunction = nullptr;
    typedef void (*ChangeCallback)(zuObject*, zuMetaField*);
    void setChangeCallback(ChangeCallback cb) { _changeCallback = cb; }
    ChangeCallback getChangeCallback() const { return _changeCallback; }
    // Called by setters that go through the field; runs the change callback.
    void notifyChanged(zuObject* o)
    {
        if (_changeCallback) _changeCallback(o, this);
    }
    zuMetaObject* getOwner() const { return _owner; }

    // Default value: raw bytes of the slot (scalars, vectors, arrays) or text.
    void setDefaultBytes(const void* bytes, size_t size);
    const unsigned char* getDefaultBytes() const { return _default; }
    bool hasDefault() const { return _hasDefault; }
    void setDefaultString(const char* text)
    {
        _defaultString = text ? zuStringRef(text) : zuStringRef();
        _hasDefault = true;
    }
    const char* getDefaultString() const { return _defaultString.c_str(); }

    // Value access on an instance.
    void* getValueAddress(zuObject* o) const { return reinterpret_cast<char*>(o) + _offset; }
    const void* getValueAddress(const zuObject* o) const
    {
        return reinterpret_cast<const char*>(o) + _offset;
    }
    // Object references (index for arrays).
    zuObject* getObject(const zuObject* o, int index = 0) const;
    void setObject(zuObject* o, zuObject* value, int index = 0) const;
    // Strings.
    const char* getString(const zuObject* o) const;
    void setString(zuObject* o, const char* text) const;
    // Text form of a value (numbers, bools "true"/"false", enums by member
    // name, strings); false when the text does not fit the kind.
    bool setFromText(zuObject* o, const char* text) const;
    std::string getAsText(const zuObject* o) const;
    // Value life cycle (used by the core; callable for run-time fields too).
    void initValue(zuObject* o) const;    // default, created reference
    void destroyValue(zuObject* o) const; // drop references, strings, blocks
    bool isAlikeValue(const zuObject* a, const zuObject* b, bool deep) const;
    // Copies the value between two value blocks of this field's kind.
    void copyValueRaw(void* dst, const void* src) const;
    // The same on a value's own address (records of compound fields).
    void initValueAt(void* slot, zuMemoryPool* pool) const;
    void destroyValueAt(void* slot) const;
    bool isAlikeAt(const void* a, const void* b, bool deep) const;

    // A copy of this field (copy method 1), to be set with
    // validateAndSetMetaField on a derived class.
    zuMetaField* createCopy(int method = kCopyDeep) const;

    // Typed defaults for every kind (the slot's bytes).
    template <class V> void setDefault(const V& v)
    {
        static_assert(std::is_trivially_copyable_v<V>);
        setDefaultBytes(&v, sizeof(V));
    }
    void setDefault(const char* text) { setDefaultString(text); }
    void setDefault(bool v);
    void setDefault(int v);
    void setDefault(double v);

private:
    friend class zuMetaObject;
    friend struct zuFieldTableAccess;
    zuStringRef _name;
    zuFieldKind _kind;
    size_t _offset = 0;
    int _arrayCount = 1;
    size_t _elementSize = 1;
    uint32_t _flags = 0;
    zuMetaObject* _refType = nullptr;
    zuMetaEnumGetter _enumGetter = nullptr;
    ChangeCallback _changeCallback = nullptr;
    zuMetaObject* _owner = nullptr;
    bool _hasDefault = false;
    unsigned char _default[128] = {};
    zuStringRef _defaultString;

protected:
    zuMetaField() : _kind(zuFieldKind::None) {}
    friend class zuCompoundMetaField;
};

// A record of member fields laid out in one block (the value of a compound
// field, or an element of a compound list). Derived classes append their
// members when constructed (userConstruct) and may compute the size.
class zuCompoundMetaField : public zuMetaField {
    ZU_DECLARE_CLASS(zuCompoundMetaField)
public:
    // The record's bytes; the base answers the end of the last member,
    // rounded up to 8.
    virtual size_t computeSize() const;
    // Appends a member at `offset` of the record (null when it does not fit
    // the record's declared size, or the name is taken).
    zuMetaField* appendMemberField(zuFieldKind kind, const char* name, size_t offset, int arrayCount = 1);
    int getMemberFieldCount() const { return _memberCount; }
    zuMetaField* getMemberField(int i) const
    {
        return (i >= 0 && i < _memberCount) ? static_cast<zuMetaField*>(_members[i]) : nullptr;
    }
    zuMetaField* getMemberField(const char* name) const;
    // Record life cycle: defaults (and created references), release, copy.
    void initRecord(void* record) const;
    void destroyRecord(void* record) const;
    void copyRecord(void* dst, const void* src) const;
    bool isAlikeRecord(const void* a, const void* b, bool deep) const;

    void userAllocateFields() override { _kind = zuFieldKind::Compound; }
    void userDeallocateFields() override;
    ~zuCompoundMetaField() override;

    // The core's list of meta fields (compound fields keep their generic
    // instance there); answers the index.
    static int appendGlobalMetaField(zuMetaField* f);
    static int getGlobalMetaFieldCount();
    static zuMetaField* getGlobalMetaField(int i);

private:
    zuObject** _members;
    int _memberCount;
    int _memberCapacity;
};

// Typed handles: one class per kind. `Value` is the C++ type of one element.
// Each meta field is made as the class of its kind.
template <zuFieldKind K, class Value, int N = 1> class zuTMetaField : public zuMetaField {
public:
    static constexpr zuFieldKind kKind = K;
    using ValueType = Value;
    static constexpr int kElements = N;
    explicit zuTMetaField(zuMemoryPool* pool) : zuMetaField(K, pool) {}
    using zuMetaField::setDefault;

    // The value on an instance, for kinds of plain values (numbers, enums,
    // vectors and matrices as any type of the same size). set runs the
    // field's change callback.
    template <class V = Value> V get(const zuObject* o) const
    {
        static_assert(std::is_trivially_copyable_v<V> && N > 0 && sizeof(V) == sizeof(Value) * N,
                      "not a plain value of this kind");
        V v;
        std::memcpy(&v, getValueAddress(o), sizeof(V));
        return v;
    }
    template <class V = Value> void set(zuObject* o, const V& v)
    {
        static_assert(std::is_trivially_copyable_v<V> && N > 0 && sizeof(V) == sizeof(Value) * N,
                      "not a plain value of this kind");
        std::memcpy(getValueAddress(o), &v, sizeof(V));
        notifyChanged(o);
    }
};

#define ZU_META_FIELD_KIND(Kind, Value, N)                                                                   \
    class zu##Kind##MetaField : public zuTMetaField<zuFieldKind::Kind, Value, N> {                           \
    public:                                                                                                  \
        explicit zu##Kind##MetaField(zuMemoryPool* pool) : zuTMetaField(pool) {}                             \
        static zu##Kind##MetaField* _instantiateFromPool(zuMemoryPool* pool)                                 \
        {                                                                                                    \
            pool = pool ? pool : zuMemoryPool::getMetaPool();                                                \
            return new (pool) zu##Kind##MetaField(pool);                                                     \
        }                                                                                                    \
        static zuMetaField* create(zuMemoryPool* pool) { return _instantiateFromPool(pool); }                \
    };
#define ZU_META_FIELD_KINDS(X)                                                                               \
    X(Bool, bool, 1)                                                                                         \
    X(Char, int8_t, 1)                                                                                       \
    X(Short, int16_t, 1)                                                                                     \
    X(Int, int32_t, 1)                                                                                       \
    X(Long, int64_t, 1)                                                                                      \
    X(UnsignedChar, uint8_t, 1)                                                                              \
    X(UnsignedShort, uint16_t, 1)                                                                            \
    X(UnsignedInt, uint32_t, 1)                                                                              \
    X(UnsignedLong, uint64_t, 1)                                                                             \
    X(Float, float, 1)                                                                                       \
    X(Double, double, 1)                                                                                     \
    X(Enum, int32_t, 1)                                                                                      \
    X(String, zuStringRef, 1)                                                                                \
    X(ObjectRef, zuObject*, 1)                                                                               \
    X(ObjectRefArray, zuObject*, 0)                                                                          \
    X(RawRef, void*, 1)                                                                                      \
    X(MemoryRef, zuMemoryRef<unsigned char>, 1)                                                              \
    X(FloatArray, float, 0)                                                                                  \
    X(UnsignedCharArray, uint8_t, 0)                                                                         \
    X(IntArray, int32_t, 0)                                                                                  \
    X(Vec2f, float, 2)                                                                                       \
    X(Vec2d, double, 2)                                                                                      \
    X(Vec3f, float, 3)                                                                                       \
    X(Vec3d, double, 3)                                                                                      \
    X(Vec3uc, uint8_t, 3)                                                                                    \
    X(Vec4f, float, 4)                                                                                       \
    X(Vec4d, double, 4)                                                                                      \
    X(Vec4uc, uint8_t, 4)                                                                                    \
    X(Matrix44f, float, 16)                                                                                  \
    X(Matrix44d, double, 16)
ZU_META_FIELD_KINDS(ZU_META_FIELD_KIND)
#undef ZU_META_FIELD_KIND

typedef zuMetaField* (*zuMetaFieldFactory)(zuMemoryPool*);

// ---- meta enums -------------------------------------------------------------

class zuMetaEnum {
public:
    static zuMetaEnum* createMetaEnum(const char* name, const char* const* names, const int* values,
                                      int count);
    const char* getName() const { return _name.c_str(); }
    int getCount() const { return int(_names.size()); }
    const char* getMemberName(int i) const;
    int getMemberValue(int i) const;
    // Success when `name` is a member (the first member of that name).
    zuResult getEnumValue(const char* name, int& value) const;
    // The first member with this value, or null.
    const char* getEnumName(int value) const;
    // The core's generic enum (no members; enum fields without a getter).
    static zuMetaEnum* getGenericMetaEnum();

private:
    std::string _name;
    std::vector<std::string> _names;
    std::vector<int> _values;
};

// ---- meta objects -----------------------------------------------------------

class zuMetaObject : public zuObject {
public:
    enum Flags : uint32_t {
        kAbstract = 1,
        kRegistering = 2,
        kRegistered = 4,
    };

    // A bare meta object (a placeholder until its class registers).
    static zuMetaObject* _instantiateFromPool(zuMemoryPool* pool);
    explicit zuMetaObject(zuMemoryPool* pool);
    ~zuMetaObject() override;

    const char* getName() const { return _name.c_str(); }
    zuMetaObject* getParent() const { return _parent; }
    size_t getInstanceSize() const { return _size; }
    uint32_t getFlags() const { return _flags; }
    bool isRegistered() const { return _flags & kRegistered; }
    bool isAbstract() const { return _flags & kAbstract; }
    // A byte of flags for the classes that keep per-class marks (ignored by
    // the attribute stack manager, and the like); 0 at registration.
    uint8_t getUserFlags() const { return _userFlags; }
    void setUserFlags(uint8_t f) { _userFlags = f; }
    // One int per class (class handles); -1 until set.
    int getClassHandle() const { return _classHandle; }
    void setClassHandle(int h) { _classHandle = h; }
    // Live instances made by the core.
    int getInstanceCount() const { return _instanceCount; }
    void* getVTablePointer() const { return _vtable; }

    bool isDerivedFrom(const zuMetaObject* base) const // true for itself
    {
        for (const zuMetaObject* m = this; m; m = m->_parent)
            if (m == base) return true;
        return false;
    }

    // A new instance with one reference for the caller (null pool: the
    // default pool). An abstract class makes its concrete class when one is
    // set, else answers null with an error report.
    zuObject* createInstance(zuMemoryPool* pool = nullptr);
    zuSmartPointer<zuObject> createInstanceRef(zuMemoryPool* pool = nullptr);
    // Used by the file reader: an instance made for reading (hooks told so).
    zuObject* createInstanceForRead(zuMemoryPool* pool);

    // The concrete class that the core makes in place of this abstract one.
    void setConcreteType(zuMetaObject* concrete) { _concrete = concrete; }
    zuMetaObject* getConcreteType() const { return _concrete; }

    // Element class of a typed object list, or element size of a data list.
    zuMetaObject* getElementType() const { return _elementType; }
    void setElementType(zuMetaObject* t) { _elementType = t; }
    size_t getElementSize() const { return _elementSize; }
    zuFieldKind getElementKind() const { return _elementKind; }

    // Registered class by name (null when unknown or only a placeholder).
    static zuMetaObject* findType(const char* name);
    // Every registered class derived (directly or not) from this one, in
    // registration order; not the class itself.
    int getDerivedTypeCount() const;
    zuMetaObject* getDerivedType(int i) const;
    static int getRegisteredTypeCount();
    static zuMetaObject* getRegisteredType(int i);

    static void registerClassDestructor(zuVoidFn destructor);
    // The callback is called for every class already registered and for
    // every class that registers later.
    static void registerClassRegistrationCallback(zuClassCallback cb);
    static void unregisterClassRegistrationCallback(zuClassCallback cb);
    // Runs the class destructors (last registered first), once.
    static void runClassDestructors();

    // ---- field table ----
    int getMetaFieldCount() const { return int(_fields.size()); }
    zuMetaField* getIndexedMetaField(int i) const;
    // The field table in index order.
    std::span<const zuSmartPointer<zuMetaField>> getMetaFields() const { return _fields; }
    zuMetaField* getMetaField(const char* name) const;
    int getMetaFieldIndex(const char* name) const;
    void instantiateAndAppendFields(const zuMetaFieldFactory* table, int n);
    // Names the fields from `first` on, fills their handles (addresses of the
    // k_ handle variables, may hold nulls) and offsets, and validates the
    // table. Answers false and reports when the table is unsound.
    bool setMetaFieldBasicPropertiesAndValidateAll(const char* const* names, void* const* handles,
                                                   const size_t* offsets, int first);
    // Replaces field i of this class (a copy made with createCopy).
    bool validateAndSetMetaField(int index, zuMetaField* field);
    // Appends a run-time field to this class and to every registered derived
    // class; the field's offset must lie inside this class's instances.
    bool appendRunTimeField(zuMetaField* field);
    bool validateFields();

    // ---- dynamic meta objects (parameter sets built at run time) ----
    // A registered class with no C++ type of its own: instances are plain
    // objects of `base` followed by a value block for the appended fields.
    static zuMetaObject* createDynamic(const char* name, zuMetaObject* base);
    // Appends a field at the next aligned offset of the value block.
    zuMetaField* appendDynamicField(zuFieldKind kind, const char* name, int arrayCount = 1);

    // Registration internals.
    struct Record {
        bool abstract = false;
        zuMetaObject** meta = nullptr;
        zuRegisterInternalFn parentRegister = nullptr;
        zuGetMetaFn parentGetMeta = nullptr;
        zuGetMetaFn getMetaSafe = nullptr;
        const char* name = nullptr;
        size_t size = 0;
        zuVTableFn retrieveVTable = nullptr;
        zuFactoryFn factory = nullptr;
        zuVoidFn initialize = nullptr;
        zuVoidFn user = nullptr;
        zuVoidFn* references = nullptr;
        // Extras of the typed lists.
        zuGetMetaFn elementLazy = nullptr;
        size_t elementSize = 0;
        zuFieldKind elementKind = zuFieldKind::None;
        zuVoidFn classDestructor = nullptr;
    };
    static zuSmartPointer<zuObjectList> registerClass(const Record& r);

    // Registration function recorded by getClassTypeLazy, so that a class
    // referenced by a field registers with its referrer.
    zuRegisterInternalFn getRegisterFunction() const { return _register; }
    void setRegisterFunction(zuRegisterInternalFn f)
    {
        if (!_register) _register = f;
    }

    // Instance life cycle (core use).
    void destroyInstance(zuObject* o);

private:
    friend struct zuObjectAccess;
    friend void zuSetContentHandler(zuMetaObject*, const zuContentHandler*);
    friend const zuContentHandler* zuGetContentHandler(const zuMetaObject*);
    const zuContentHandler* _content = nullptr;
    void initInstanceFields(zuObject* o) const;
    zuObject* makeInstance(zuMemoryPool* pool, bool fromFile);

    zuStringRef _name;
    zuMetaObject* _parent = nullptr;
    size_t _size = 0;
    uint32_t _flags = 0;
    uint8_t _userFlags = 0;
    int _classHandle = -1;
    int _instanceCount = 0;
    void* _vtable = nullptr;
    zuFactoryFn _factory = nullptr;
    zuRegisterInternalFn _register = nullptr;
    zuMetaObject* _concrete = nullptr;
    zuMetaObject* _elementType = nullptr;
    size_t _elementSize = 0;
    zuFieldKind _elementKind = zuFieldKind::None;
    std::vector<zuSmartPointer<zuMetaField>> _fields;
    int _ownFieldsFirst = 0;
    // dynamic classes
    bool _dynamic = false;
    size_t _dynamicBase = 0;
};

// The 12-argument registration call and the one-argument form (zuObject.h).
zuSmartPointer<zuObjectList> zuZezRegister(bool abstract, zuMetaObject** meta,
                                           zuRegisterInternalFn parentRegister, zuGetMetaFn parentGetMeta,
                                           zuGetMetaFn getMetaSafe, const char* name, size_t size,
                                           zuVTableFn retrieveVTablePointer, zuFactoryFn factory,
                                           zuVoidFn initialize, zuVoidFn user, zuVoidFn* references);

enum : unsigned {
    ZU_CONCRETE = 0,
    ZU_ABSTRACT = 1,
    ZU_USER_HOOK = 2,
    ZU_CLASS_DESTRUCTOR = 4,
};

template <class T> constexpr zuFieldKind zuKindOfElement()
{
    if constexpr (std::is_same_v<T, bool>)
        return zuFieldKind::Bool;
    else if constexpr (std::is_same_v<T, zuStringRef>)
        return zuFieldKind::String;
    else if constexpr (std::is_same_v<T, float>)
        return zuFieldKind::Float;
    else if constexpr (std::is_same_v<T, double>)
        return zuFieldKind::Double;
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 1)
        return std::is_signed_v<T> ? zuFieldKind::Char : zuFieldKind::UnsignedChar;
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 2)
        return std::is_signed_v<T> ? zuFieldKind::Short : zuFieldKind::UnsignedShort;
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 4)
        return std::is_signed_v<T> ? zuFieldKind::Int : zuFieldKind::UnsignedInt;
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 8)
        return std::is_signed_v<T> ? zuFieldKind::Long : zuFieldKind::UnsignedLong;
    else if constexpr (std::is_pointer_v<T>)
        return zuFieldKind::RawRef;
    else
        return zuFieldKind::None; // structured values (vectors, matrices): stored as bytes
}

template <class T, class = void> struct zuHasElementType : std::false_type {};
template <class T> struct zuHasElementType<T, std::void_t<typename T::ElementType>> : std::true_type {};

// Befriended by every engine class (ZU_DECLARE_CLASS), so that protected
// constructors and destructors do for the throw-away instance.
struct zuClassAccess {
    template <class X> static X* construct(void* mem) { return ::new (mem) X(); }
    template <class X> static void destroy(X* x) { x->~X(); }
};

template <class X, unsigned F> void* zuRetrieveVTable()
{
    if constexpr ((F & ZU_ABSTRACT) != 0) {
        return nullptr;
    } else {
        void* mem = zuObject::operator new(sizeof(X), nullptr);
        if (!mem) return nullptr;
        X* x = zuClassAccess::construct<X>(mem);
        void* vt = zuReadVTablePointer(x, static_cast<zuObject*>(x));
        zuClassAccess::destroy(x);
        zuObject::operator delete(mem);
        return vt;
    }
}

template <class X, class P, unsigned F>
zuSmartPointer<zuObjectList> zuRegisterClass(const char* name, zuVoidFn initialize)
{
    static_assert(std::is_base_of_v<zuObject, X> && std::is_polymorphic_v<X>,
                  "engine classes derive from zuObject");
    static_assert(std::is_base_of_v<P, X> || std::is_same_v<P, zuObject>,
                  "the parent must be a base of the class");
    zuMetaObject::Record r;
    r.abstract = (F & ZU_ABSTRACT) != 0;
    r.meta = &X::_Meta;
    r.parentRegister = &P::zezRegisterInternal;
    r.parentGetMeta = &P::getClassMeta;
    r.getMetaSafe = &X::getClassMetaSafe;
    r.name = name;
    r.size = sizeof(X);
    if constexpr ((F & ZU_ABSTRACT) == 0) r.retrieveVTable = &X::retrieveVTablePointer;
    r.initialize = initialize;
    if constexpr ((F & ZU_USER_HOOK) != 0) r.user = &X::zezRegisterUser;
    if constexpr ((F & ZU_CLASS_DESTRUCTOR) != 0) r.classDestructor = &X::_classDestructor;
    static zuVoidFn refs[2] = {nullptr, nullptr};
    if constexpr (zuHasElementType<X>::value) {
        using E = typename X::ElementType;
        if constexpr (std::is_base_of_v<zuObject, E>) {
            r.elementLazy = &E::getClassTypeLazy;
            refs[0] = &E::zezRegister;
            r.references = refs;
        } else {
            r.elementSize = sizeof(E);
            r.elementKind = zuKindOfElement<E>();
        }
    }
    return zuMetaObject::registerClass(r);
}

} // namespace Qel::Core

// The field specifications of ZU_CLASS (zuFieldEntry, ZU_FIELD, ZU_RESTRICT).
#include <zucore/zuFieldTable.h>

#define ZU_PP_FIRST(a, ...) a

// Defines _Meta, zezRegisterInternal, retrieveVTablePointer and (when fields
// are listed) zezRegisterInitialize of class X with parent P.
#define ZU_CLASS(X, P, flags, ...)                                                                           \
    ::Qel::Core::zuMetaObject* X::_Meta = nullptr;                                                           \
    void* X::retrieveVTablePointer() { return ::Qel::Core::zuRetrieveVTable<X, (flags)>(); }                 \
    __VA_OPT__(_Pragma("GCC diagnostic push") _Pragma(                                                       \
        "GCC diagnostic ignored \"-Winvalid-offsetof\"") void X::zezRegisterInitialize() {                   \
        using _zuX = X;                                                                                      \
        const ::Qel::Core::zuFieldEntry _zuEntries[] = {__VA_ARGS__};                                        \
        ::Qel::Core::zuInitializeFieldTable(_Meta, _zuEntries,                                               \
                                            int(sizeof(_zuEntries) / sizeof(_zuEntries[0])));                \
    } _Pragma("GCC diagnostic pop"))                                                                         \
    ::Qel::Core::zuSmartPointer<::Qel::Core::zuObjectList> X::zezRegisterInternal()                          \
    {                                                                                                        \
        return ::Qel::Core::zuRegisterClass<X, P, (flags)>(                                                  \
            #X, ZU_PP_FIRST(__VA_OPT__(&X::zezRegisterInitialize, ) nullptr));                               \
    }
