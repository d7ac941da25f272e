// Field table entries: the entries of a ZU_CLASS field table. ZU_FIELD(name)
// describes member _name with handle k_name and checks at compile time that
// the member's C++ type fits the handle's kind; the chained settings
// (created(), runTime(), setDefault(...), setEnum(...), ...) adjust the
// entry; ZU_RESTRICT narrows an inherited object reference. Included by
// zuMetaObject.h, which declares the fields and classes these refer to.
#pragma once

#include <zucore/zuMetaObject.h>
#include <zucore/zuWeakPointer.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace Qel::Core {

template <class T> struct zuIsSmartPointer : std::false_type {};
template <class T> struct zuIsSmartPointer<zuSmartPointer<T>> : std::true_type {
    using type = T;
};
template <class T> struct zuIsMemoryRef : std::false_type {};
template <class T> struct zuIsMemoryRef<zuMemoryRef<T>> : std::true_type {
    using type = T;
};

struct zuFieldEntry {
    zuMetaFieldFactory factory = nullptr;
    zuFieldKind kind = zuFieldKind::None;
    const char* name = nullptr;
    size_t offset = 0;
    void* handle = nullptr;
    int arrayCount = 1;
    size_t elementSize = 1;
    zuGetMetaFn refLazy = nullptr;
    zuMetaEnumGetter enumGetter = nullptr;
    uint32_t setFlags = 0, clearFlags = 0;
    bool hasDefault = false;
    unsigned char def[128] = {};
    size_t defSize = 0;
    const char* defString = nullptr;
    zuMetaField::InvarianceFunction invarianceFn = nullptr;
    zuMetaField::ChangeCallback changeCallback = nullptr;
    bool restrictInherited = false; // narrows an inherited field (same name)

    zuFieldEntry& created()
    {
        setFlags |= zuMetaField::kCreated;
        return *this;
    }
    // Owned like a created object (a shallow copy of the owner copies it),
    // but null until the owner makes it when first needed: for parts that
    // most owners never use.
    zuFieldEntry& createdOnUse()
    {
        setFlags |= zuMetaField::kCreated | zuMetaField::kMadeOnUse;
        return *this;
    }
    // A reference the class cannot be without (its hooks and methods use it
    // unchecked): a ZUB file that gives the field no object is refused
    // before any of its objects is made.
    zuFieldEntry& needed()
    {
        setFlags |= zuMetaField::kNeeded;
        return *this;
    }
    zuFieldEntry& runTime()
    {
        setFlags |= zuMetaField::kRunTime;
        return *this;
    }
    zuFieldEntry& noRefCount()
    {
        setFlags |= zuMetaField::kNoRefCount;
        return *this;
    }
    zuFieldEntry& setting2()
    {
        setFlags |= zuMetaField::kSetting2;
        return *this;
    }
    zuFieldEntry& readOnly()
    {
        setFlags |= zuMetaField::kReadOnly;
        return *this;
    }
    zuFieldEntry& setEnum(zuMetaEnumGetter g)
    {
        enumGetter = g;
        return *this;
    }
    zuFieldEntry& invariance(zuMetaField::InvarianceFunction f)
    {
        invarianceFn = f;
        return *this;
    }
    zuFieldEntry& onChange(zuMetaField::ChangeCallback f)
    {
        changeCallback = f;
        return *this;
    }
    template <class T> zuFieldEntry& ref()
    {
        refLazy = &T::getClassTypeLazy;
        return *this;
    }
    zuFieldEntry& setDefault(const char* text)
    {
        defString = text;
        hasDefault = true;
        return *this;
    }
    zuFieldEntry& setDefault(bool v) { return setDefaultValue(v); }
    template <class V> zuFieldEntry& setDefault(const V& v)
    {
        if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V>) {
            switch (kind) {
            case zuFieldKind::Float: return setDefaultValue(float(v));
            case zuFieldKind::Double: return setDefaultValue(double(v));
            case zuFieldKind::Bool: return setDefaultValue(bool(v));
            case zuFieldKind::Char:
            case zuFieldKind::UnsignedChar: return setDefaultValue(uint8_t(v));
            case zuFieldKind::Short:
            case zuFieldKind::UnsignedShort: return setDefaultValue(uint16_t(v));
            case zuFieldKind::Long:
            case zuFieldKind::UnsignedLong: return setDefaultValue(int64_t(v));
            default: return setDefaultValue(int32_t(v));
            }
        } else {
            return setDefaultValue(v);
        }
    }
    // Several elements (arrays, vectors, matrices): the values in order.
    template <class E> zuFieldEntry& setDefaultElements(std::initializer_list<E> values)
    {
        size_t n = 0;
        for (const E& e : values) {
            if (n + sizeof(E) > sizeof(def)) break;
            std::memcpy(def + n, &e, sizeof(E));
            n += sizeof(E);
        }
        defSize = n;
        hasDefault = true;
        return *this;
    }
    template <class V> zuFieldEntry& setDefaultValue(const V& v)
    {
        static_assert(std::is_trivially_copyable_v<V> && sizeof(V) <= 128);
        std::memcpy(def, &v, sizeof(V));
        defSize = sizeof(V);
        hasDefault = true;
        return *this;
    }

    // Builds the field description of member `M` with handle type H, checking that the
    // member's C++ type fits the handle's kind.
    template <class H, class C, class M>
    static zuFieldEntry make(H** handle, M C::*, const char* name, size_t offset)
    {
        zuFieldEntry s;
        s.factory = &H::create;
        s.kind = H::kKind;
        s.name = name;
        s.offset = offset;
        s.handle = handle;
        constexpr zuFieldKind K = H::kKind;
        using V = typename H::ValueType;
        if constexpr (K == zuFieldKind::ObjectRef) {
            if constexpr (zuIsSmartPointer<M>::value) {
                s.refLazy = &zuIsSmartPointer<M>::type::getClassTypeLazy;
            } else if constexpr (zuIsWeakPointer<M>::value) {
                s.refLazy = &zuIsWeakPointer<M>::type::getClassTypeLazy;
                s.setFlags |= zuMetaField::kNoRefCount;
            } else {
                static_assert(std::is_pointer_v<M> &&
                                  std::is_base_of_v<zuObject, std::remove_cv_t<std::remove_pointer_t<M>>>,
                              "an ObjectRef field is a zuSmartPointer<T>, a zuWeakPointer<T> or a T* of an "
                              "engine class");
                s.refLazy = &std::remove_cv_t<std::remove_pointer_t<M>>::getClassTypeLazy;
                s.setFlags |= zuMetaField::kNoRefCount;
            }
        } else if constexpr (K == zuFieldKind::ObjectRefArray) {
            static_assert(std::is_array_v<M>, "an ObjectRefArray field is a fixed array");
            using E = std::remove_extent_t<M>;
            if constexpr (zuIsSmartPointer<E>::value) {
                s.refLazy = &zuIsSmartPointer<E>::type::getClassTypeLazy;
            } else {
                // Plain pointers hold no reference, as for an ObjectRef field.
                static_assert(std::is_pointer_v<E> &&
                                  std::is_base_of_v<zuObject, std::remove_cv_t<std::remove_pointer_t<E>>>,
                              "ObjectRefArray elements are zuSmartPointer<T> or T* of an engine class");
                s.refLazy = &std::remove_cv_t<std::remove_pointer_t<E>>::getClassTypeLazy;
                s.setFlags |= zuMetaField::kNoRefCount;
            }
            s.arrayCount = int(std::extent_v<M>);
        } else if constexpr (K == zuFieldKind::RawRef) {
            static_assert(std::is_pointer_v<M> || std::is_member_function_pointer_v<M> ||
                              sizeof(M) == sizeof(void*),
                          "a RawRef field is pointer-sized");
        } else if constexpr (K == zuFieldKind::MemoryRef) {
            static_assert(zuIsMemoryRef<M>::value, "a MemoryRef field is a zuMemoryRef<T>");
            s.elementSize = sizeof(typename zuIsMemoryRef<M>::type);
        } else if constexpr (K == zuFieldKind::String) {
            static_assert(std::is_same_v<M, zuStringRef>, "a String field is a zuStringRef");
        } else if constexpr (K == zuFieldKind::FloatArray || K == zuFieldKind::UnsignedCharArray ||
                             K == zuFieldKind::IntArray) {
            static_assert(std::is_array_v<M> && sizeof(std::remove_extent_t<M>) == sizeof(V),
                          "an array field is a fixed array of its element type");
            s.arrayCount = int(std::extent_v<M>);
        } else if constexpr (K == zuFieldKind::Enum) {
            static_assert((std::is_enum_v<M> || std::is_integral_v<M>)&&sizeof(M) == 4,
                          "an Enum field is 32 bits");
        } else if constexpr (K == zuFieldKind::Bool) {
            static_assert(sizeof(M) == 1 && (std::is_same_v<M, bool> || std::is_integral_v<M>),
                          "a Bool field is a bool");
        } else {
            static_assert(sizeof(M) == sizeof(V) * H::kElements && std::is_trivially_copyable_v<M>,
                          "the member's size does not fit the field kind");
        }
        return s;
    }
    // Narrows an inherited object-reference field to class T.
    template <class T> static zuFieldEntry restrict(const char* name, void* handle)
    {
        zuFieldEntry s;
        s.restrictInherited = true;
        s.name = name;
        s.handle = handle;
        s.refLazy = &T::getClassTypeLazy;
        return s;
    }
};

// Runs the table algorithm (factory table, append, per-field settings,
// names/handles/offsets, restrictions) on `meta`.
void zuInitializeFieldTable(zuMetaObject* meta, const zuFieldEntry* entries, int count);

} // namespace Qel::Core

#define ZU_OFFSETOF(C, m) offsetof(C, m)

// One field entry of ZU_CLASS: member _name, handle k_name.
#define ZU_FIELD(name)                                                                                       \
    ::Qel::Core::zuFieldEntry::make(&_zuX::k_##name, &_zuX::_##name, "_" #name, ZU_OFFSETOF(_zuX, _##name))
// Narrows an inherited object reference to class T (the class declares its
// own handle k_name for it).
#define ZU_RESTRICT(name, T) ::Qel::Core::zuFieldEntry::restrict<T>("_" #name, &_zuX::k_##name)
