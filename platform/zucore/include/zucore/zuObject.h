// Engine objects: the base class, reference handles, type tags and the
// generated members every engine class carries.
//
// How an instance comes to be (no C++ constructor runs for it):
//   memory from a zuMemoryPool, zeroed; the dispatch-table pointer that the
//   class's retrieveVTablePointer found is written at offset 0; the object
//   header (meta object, pool, count word = 1) is filled; the field defaults
//   of the persistent field table are applied ("created" references are made
//   here); then userAllocateFields, userInstantiate(false), userConstruct.
// How it goes: when the count reaches 0, userRelease, userDestruct, the
//   field table releases references / strings / memory blocks, then
//   userDeallocateFields, then the C++ destructor chain runs (it must find
//   nothing left to do beyond what a zero state allows), then the memory goes
//   back to its pool. Destruction is made iterative so that releasing a long
//   chain of objects does not recurse.
//
// What this asks of an engine class (checked where a check can be made):
//   - single inheritance from zuObject, so the dispatch-table pointer is at
//     offset 0 and the zuObject part starts at offset 0 (checked at run time
//     by retrieveVTablePointer, statically for polymorphism and base);
//   - only members whose all-zero bytes are a valid state: numbers, raw
//     pointers, zuSmartPointer, zuStringRef, zuMemoryRef, fixed arrays of
//     these; no std:: containers or strings. Initial values come from field
//     defaults or from the hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <new>

namespace Qel::Core {

class zuMetaObject;
class zuMemoryPool;
class zuObjectList;
class zuMetaField;

template <class T> class zuSmartPointer;

enum zuResult { kSuccess = 0, kFailure = 1 };

// Copy methods of createCopy: shallow shares referenced objects, deep copies
// them (a whole subtree), keeping shared objects shared and cycles closed.
enum CopyMethod { kCopyShallow = 0, kCopyDeep = 1 };

class zuObject {
public:
    // The 17 hooks, in this order at the head of every dispatch table.
    virtual void userAllocateFields() {}
    virtual void userDeallocateFields() {}
    virtual void userCopyDeep(const zuObject* /*source*/) {}
    virtual void userCopyShallow(const zuObject* /*source*/) {}
    virtual bool userIsAlikeDeep(const zuObject* /*other*/) const { return true; }
    virtual bool userIsAlikeShallow(const zuObject* /*other*/) const { return true; }
    virtual void userInstantiate(bool /*fromFile*/) {}
    virtual void userRelease() {}
    virtual void userConstruct() {}
    virtual void userDestruct() {}
    virtual void userResetFields(bool /*fromCreation*/) {}
    virtual void preWrite() {}
    virtual void postRead() {}
    virtual void postFileRead() {}
    virtual void clean() {}
    virtual void makeAbstract() {}
    // Called on an instance of the concrete class made in place of
    // `storedType` (an abstract class named in a file) after its fields were
    // read, so that it can convert the stored fields.
    virtual void makeConcrete(zuMetaObject* /*storedType*/) {}
    virtual ~zuObject() = default;

    // A class whose memory blocks may be copied a piece at a time, with the
    // objects' lock let go between the pieces (zuZUBBlockCopier), answers
    // true and a count that every change of a block's bytes or layout
    // raises. The default answers false: such blocks are copied whole.
    virtual bool getBlockChangeCount(uint32_t& /*count*/) const { return false; }

    // ---- reference count (low 23 bits of the count word) ----
    static constexpr uint32_t kCountMask = 0x7FFFFFu;
    void ref() const;
    void release() const;
    void internalRelease() const { release(); }
    static void ref(const zuObject* o)
    {
        if (o) o->ref();
    }
    static void release(const zuObject* o)
    {
        if (o) o->release();
    }
    int getRefCount() const { return int(_zuCount & kCountMask); }
    // The top 9 bits belong to the core.
    uint32_t getCoreBits() const { return _zuCount >> 23; }

    zuMetaObject* getType() const { return _zuMeta; }
    zuMetaObject* getMeta() const { return _zuMeta; }
    zuMemoryPool* getMemoryPool() const { return _zuPool; }
    bool isOfType(const zuMetaObject* type) const;

    // ---- generic services driven by the field table ----
    void resetFields();                                    // persistent fields to defaults
    zuObject* createCopy(int method = kCopyShallow) const; // count 1 for caller
    zuSmartPointer<zuObject> createCopyRef(int method = kCopyShallow) const;
    void copyFrom(const zuObject* source, int method = kCopyShallow);
    bool isAlikeShallow(const zuObject* other) const;
    bool isAlikeDeep(const zuObject* other) const;
    // Calls `callback(object, field, data)` for every field of the table,
    // parents' fields first; stops early and answers 1 when a call answers 1.
    typedef int (*FieldCallback)(zuObject*, zuMetaField*, void*);
    int traverseFields(FieldCallback callback, void* data);

    // Raw memory of the core's allocator (null pool: the default pool).
    static void* operator new(size_t size, zuMemoryPool* pool);
    static void* operator new(size_t size, int /*null pool*/)
    {
        return operator new(size, (zuMemoryPool*)nullptr);
    }
    static void operator delete(void* p);
    static void operator delete(void* p, zuMemoryPool*) { operator delete(p); }
    static void operator delete(void* p, int) { operator delete(p); }

    // Generated members of the root class.
    static zuMetaObject* _Meta;
    static zuMetaObject* getClassMeta() { return _Meta; }
    static zuMetaObject* getClassType() { return _Meta; }
    static zuMetaObject* getClassMetaSafe();
    static zuMetaObject* getClassTypeSafe() { return getClassMetaSafe(); }
    static zuMetaObject* getClassTypeLazy();
    static zuSmartPointer<zuObjectList> zezRegisterInternal();
    static void zezRegister();
    static zuObject* dynamicCast(zuObject* o) { return o; }
    static const zuObject* dynamicCast(const zuObject* o) { return o; }

protected:
    zuObject() = default; // runs only inside retrieveVTablePointer

private:
    friend class zuMetaObject;
    friend struct zuObjectAccess;
    zuMetaObject* _zuMeta;
    zuMemoryPool* _zuPool;
    mutable uint32_t _zuCount;
    uint32_t _zuSpare;
};

static_assert(sizeof(void*) == 8, "the object header is laid out for 64-bit");

// ---- reference-holding pointer ---------------------------------------------

template <class T> struct zuTypeWrapper {};
template <class T> struct zuTypeWrapperWithMemoryPool {
    zuMemoryPool* pool = nullptr;
};

// One pointer wide, all-zero is null: may be a member of an engine class and
// the object-reference meta field reads and writes it as a raw slot.
template <class T> class zuSmartPointer {
public:
    zuSmartPointer() = default;
    zuSmartPointer(T* p) : _p(p) { zuObject::ref(p); }
    zuSmartPointer(const zuSmartPointer& o) : _p(o._p) { zuObject::ref(_p); }
    zuSmartPointer(zuSmartPointer&& o) noexcept : _p(o._p) { o._p = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    zuSmartPointer(const zuSmartPointer<U>& o) : _p(o.get())
    {
        zuObject::ref(_p);
    }
    // Creation from a type tag keeps the reference that creation hands back.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    zuSmartPointer(const zuTypeWrapper<U>&) : _p(U::_instantiateFromPool(nullptr))
    {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    zuSmartPointer(const zuTypeWrapperWithMemoryPool<U>& w) : _p(U::_instantiateFromPool(w.pool))
    {}
    ~zuSmartPointer() { zuObject::release(_p); }

    zuSmartPointer& operator=(T* p)
    {
        reset(p);
        return *this;
    }
    zuSmartPointer& operator=(const zuSmartPointer& o)
    {
        reset(o._p);
        return *this;
    }
    zuSmartPointer& operator=(zuSmartPointer&& o) noexcept
    {
        if (this != &o) {
            T* old = _p;
            _p = o._p;
            o._p = nullptr;
            zuObject::release(old);
        }
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    zuSmartPointer& operator=(const zuSmartPointer<U>& o)
    {
        reset(o.get());
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    zuSmartPointer& operator=(const zuTypeWrapper<U>& w)
    {
        zuSmartPointer n(w);
        *this = std::move(n);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    zuSmartPointer& operator=(const zuTypeWrapperWithMemoryPool<U>& w)
    {
        zuSmartPointer n(w);
        *this = std::move(n);
        return *this;
    }

    void reset(T* p = nullptr)
    {
        zuObject::ref(p);
        T* old = _p;
        _p = p;
        zuObject::release(old);
    }
    // Takes over a reference the caller already holds (from createInstance).
    void adopt(T* p)
    {
        T* old = _p;
        _p = p;
        zuObject::release(old);
    }
    T* detach()
    {
        T* p = _p;
        _p = nullptr;
        return p;
    }

    T* get() const { return _p; }
    operator T*() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    explicit operator bool() const { return _p != nullptr; }

private:
    T* _p = nullptr;
};

// Takes over a reference that creation handed back.
template <class T> zuSmartPointer<T> zuAdopt(T* p)
{
    zuSmartPointer<T> s;
    s.adopt(p);
    return s;
}

// The notice the deprecated `_instantiate(pool)` forms give (once per run).
void zuInstantiateRefDeprecated();

// Helpers behind the generated members (defined in the core).
zuMetaObject* zuClassMetaSafe(zuMetaObject** meta, zuSmartPointer<zuObjectList> (*reg)());
zuMetaObject* zuClassTypeLazy(zuMetaObject** meta, zuSmartPointer<zuObjectList> (*reg)());
zuObject* zuClassCreate(zuMetaObject** meta, zuSmartPointer<zuObjectList> (*reg)(), zuMemoryPool* pool);
void zuZezRegister(zuSmartPointer<zuObjectList> (*zezRegisterInternal)());
void* zuReadVTablePointer(void* instance, void* asObject);

} // namespace Qel::Core

// The generated members of engine class X; put it first in the class body
// (it ends in `private:`). Definitions that need the .cpp come from ZU_CLASS
// (zuMetaObject.h).
#define ZU_DECLARE_CLASS(X)                                                                                  \
public:                                                                                                      \
    static ::Qel::Core::zuMetaObject* _Meta;                                                                 \
    static ::Qel::Core::zuMetaObject* getClassMeta() { return _Meta; }                                       \
    static ::Qel::Core::zuMetaObject* getClassType() { return _Meta; }                                       \
    static ::Qel::Core::zuMetaObject* getClassMetaSafe()                                                     \
    {                                                                                                        \
        return ::Qel::Core::zuClassMetaSafe(&_Meta, &X::zezRegisterInternal);                                \
    }                                                                                                        \
    static ::Qel::Core::zuMetaObject* getClassTypeSafe() { return getClassMetaSafe(); }                      \
    static ::Qel::Core::zuMetaObject* getClassTypeLazy()                                                     \
    {                                                                                                        \
        return ::Qel::Core::zuClassTypeLazy(&_Meta, &X::zezRegisterInternal);                                \
    }                                                                                                        \
    static X* dynamicCast(::Qel::Core::zuObject* o)                                                          \
    {                                                                                                        \
        return (o && o->isOfType(_Meta)) ? static_cast<X*>(o) : nullptr;                                     \
    }                                                                                                        \
    static const X* dynamicCast(const ::Qel::Core::zuObject* o)                                              \
    {                                                                                                        \
        return (o && o->isOfType(_Meta)) ? static_cast<const X*>(o) : nullptr;                               \
    }                                                                                                        \
    static X* _instantiateFromPool(::Qel::Core::zuMemoryPool* pool)                                          \
    {                                                                                                        \
        return static_cast<X*>(::Qel::Core::zuClassCreate(&_Meta, &X::zezRegisterInternal, pool));           \
    }                                                                                                        \
    static X* _instantiate() { return _instantiateFromPool(nullptr); }                                       \
    static X* _instantiate(::Qel::Core::zuMemoryPool* pool)                                                  \
    {                                                                                                        \
        ::Qel::Core::zuInstantiateRefDeprecated();                                                           \
        return _instantiateFromPool(pool);                                                                   \
    }                                                                                                        \
    static ::Qel::Core::zuTypeWrapper<X> _instantiateRef() { return {}; }                                    \
    static ::Qel::Core::zuTypeWrapperWithMemoryPool<X> _instantiateRef(::Qel::Core::zuMemoryPool* pool)      \
    {                                                                                                        \
        ::Qel::Core::zuInstantiateRefDeprecated();                                                           \
        return {pool};                                                                                       \
    }                                                                                                        \
    static ::Qel::Core::zuTypeWrapperWithMemoryPool<X> _instantiateRefFromPool(                              \
        ::Qel::Core::zuMemoryPool* pool)                                                                     \
    {                                                                                                        \
        return {pool};                                                                                       \
    }                                                                                                        \
    static void zezRegister() { ::Qel::Core::zuZezRegister(&X::zezRegisterInternal); }                       \
    static ::Qel::Core::zuSmartPointer<::Qel::Core::zuObjectList> zezRegisterInternal();                     \
    static void* retrieveVTablePointer();                                                                    \
    static void zezRegisterInitialize();                                                                     \
    friend struct ::Qel::Core::zuClassAccess;                                                                \
                                                                                                             \
private:

namespace Qel::Core {
struct zuClassAccess;
}

// A persistent field's handle, named after the field without its underscore:
// ZU_FIELD_HANDLE(Int, freeIndex) declares `static zuIntMetaField* k_freeIndex`.
#define ZU_FIELD_HANDLE(Kind, name) inline static ::Qel::Core::zu##Kind##MetaField* k_##name = nullptr
