// Lists of the core: object lists (one reference per element), lists that
// hold no references, data lists of plain values, typed views over them,
// stacks, and the name-to-object map. All are engine classes: they are
// created by the core, copied, compared and written to ZUB files with their
// elements. Storage is count / capacity / data, all-zero is the empty list.
#pragma once

#include <zucore/zuMetaObject.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace Qel::Core {

// Comparison of two elements: negative, 0 or positive.
typedef int (*zuObjectCompareFn)(const zuObject*, const zuObject*);
typedef int (*zuDataCompareFn)(const void*, const void*);

// Storage and operations shared by both object-list classes.
class zuObjectListBase : public zuObject {
public:
    int getCount() const { return _count; }
    int getCapacity() const { return _capacity; }
    zuObject* get(int i) const { return (i >= 0 && i < _count) ? _data[i] : nullptr; }
    zuObject* operator[](int i) const { return _data[i]; }
    zuObject* const* getData() const { return _data; }
    zuObject* getLast() const { return _count ? _data[_count - 1] : nullptr; }
    // New slots are null; dropped slots lose their reference. Growth can be
    // refused (the load's budget, or memory): the list then stays as it was
    // and the answer is false, so a caller that writes into what it grew
    // looks first. truncate only drops elements and cannot fail.
    [[nodiscard]] bool setCount(int n);
    [[nodiscard]] bool setCapacity(int n); // room for n (at least the count)
    void truncate(int n);
    void set(int i, zuObject* o);
    int append(zuObject* o);         // answers the new index
    bool insert(int i, zuObject* o); // i in [0, count]
    bool remove(int i);
    int removeByValue(zuObject* o);    // first occurrence; index or -1
    int removeAllByValue(zuObject* o); // answers how many
    void removeAll() { truncate(0); }
    int find(const zuObject* o) const; // identity; index or -1
    // Appends unless an equal element (identity, or cmp == 0) is there;
    // answers the index of the element in the list.
    int appendUnique(zuObject* o, zuObjectCompareFn cmp = nullptr);
    // False when the growth was refused (the list is then as it was).
    [[nodiscard]] bool concatenate(const zuObjectListBase* other);
    // Sorted forms (ascending by cmp). sortedAdd adds nothing for an equal
    // entry and answers its index; sortedFind answers -(insertion point) - 1
    // when absent. sortedAdd and sortedInsert answer -1 when the growth was
    // refused.
    int sortedAdd(zuObject* o, zuObjectCompareFn cmp);
    int sortedInsert(zuObject* o, zuObjectCompareFn cmp); // also for equals
    int sortedFind(const zuObject* o, zuObjectCompareFn cmp) const;
    int sortedRemoveByValue(zuObject* o, zuObjectCompareFn cmp);
    int sortedRemoveAllByValue(zuObject* o, zuObjectCompareFn cmp);
    void sort(zuObjectCompareFn cmp);
    // Element whose String field `fieldName` (default "_name") equals name.
    zuObject* searchByName(const char* name, const char* fieldName = "_name") const;
    // Stack view: the top is the last element.
    zuObject* getTop() const { return getLast(); }
    void setTop(zuObject* o)
    {
        if (_count) set(_count - 1, o);
    }
    void push(zuObject* o) { append(o); }
    void pop()
    {
        if (_count) truncate(_count - 1);
    }

    virtual bool holdsReferences() const { return true; }
    ~zuObjectListBase() override;

protected:
    friend struct zuListAccess;
    int _count;
    int _capacity;
    zuObject** _data;
};

class zuObjectList : public zuObjectListBase {
    ZU_DECLARE_CLASS(zuObjectList)
public:
    void userCopyShallow(const zuObject* source) override;
    void userCopyDeep(const zuObject* source) override;
    bool userIsAlikeShallow(const zuObject* other) const override;
    bool userIsAlikeDeep(const zuObject* other) const override;
    void userDeallocateFields() override;
    static void zezRegisterUser();
};

class zuNonRefCountedObjectList : public zuObjectListBase {
    ZU_DECLARE_CLASS(zuNonRefCountedObjectList)
public:
    void userCopyShallow(const zuObject* source) override;
    void userCopyDeep(const zuObject* source) override;
    bool userIsAlikeShallow(const zuObject* other) const override;
    void userDeallocateFields() override;
    bool holdsReferences() const override { return false; }
    static void zezRegisterUser();
};

// Typed views: element access and edits in the element's type.
template <class T, class Base = zuObjectList> class zuTObjectList : public Base {
public:
    using ElementType = T;
    T* get(int i) const { return static_cast<T*>(Base::get(i)); }
    T* operator[](int i) const { return static_cast<T*>(this->_data[i]); }
    T* getLast() const { return static_cast<T*>(Base::getLast()); }
    T* getTop() const { return static_cast<T*>(Base::getTop()); }
    T* const* getData() const { return reinterpret_cast<T* const*>(this->_data); }
};
template <class T> using zuTNonRefCountedObjectList = zuTObjectList<T, zuNonRefCountedObjectList>;

class zuObjectListList : public zuTObjectList<zuObjectList> {
    ZU_DECLARE_CLASS(zuObjectListList)
};

// Plain values; the element size and kind come from the class.
class zuDataList : public zuObject {
    ZU_DECLARE_CLASS(zuDataList)
public:
    int getCount() const { return _count; }
    int getCapacity() const { return _capacity; }
    size_t getElementSize() const;
    void* getData() const { return _data; }
    void* getElement(int i) const;
    // New elements are zeroed. Growth can be refused (the load's budget, or
    // memory): the list then stays as it was and the answer is false.
    // truncate only drops elements and cannot fail.
    [[nodiscard]] bool setCount(int n);
    [[nodiscard]] bool resizeAndSetCount(int n) { return setCount(n); }
    [[nodiscard]] bool setCapacity(int n);
    void truncate(int n);
    int appendElement(const void* e);
    bool insertElement(int i, const void* e);
    bool remove(int i);
    void removeAll() { truncate(0); }
    int findElement(const void* e) const;                            // bytewise; index or -1
    int sortedFindElement(const void* e, zuDataCompareFn cmp) const; // -(ins)-1 when absent
    int sortedInsertElement(const void* e, zuDataCompareFn cmp);     // -1 when refused
    void clean() override {}

    void userCopyShallow(const zuObject* source) override;
    void userCopyDeep(const zuObject* source) override { userCopyShallow(source); }
    bool userIsAlikeShallow(const zuObject* other) const override;
    bool userIsAlikeDeep(const zuObject* other) const override { return userIsAlikeShallow(other); }
    void userDeallocateFields() override;
    ~zuDataList() override;
    static void zezRegisterUser();

protected:
    friend struct zuListAccess;
    int _count;
    int _capacity;
    void* _data;
};

template <class T, class Base = zuDataList> class zuTDataList : public Base {
public:
    using ElementType = T;
    T& operator[](int i) const { return static_cast<T*>(this->_data)[i]; }
    T get(int i) const { return static_cast<T*>(this->_data)[i]; }
    // Ignores an index out of range (a list whose growth was refused).
    void set(int i, const T& v)
    {
        if (i >= 0 && i < this->_count) static_cast<T*>(this->_data)[i] = v;
    }
    T* getData() const { return static_cast<T*>(this->_data); }
    T* getArray() const { return getData(); }
    int append(const T& v) { return this->appendElement(&v); }
    void append(std::initializer_list<T> vs)
    {
        for (const T& v : vs) append(v);
    }
    bool insert(int i, const T& v) { return this->insertElement(i, &v); }
    int find(const T& v) const
    {
        for (int i = 0; i < this->_count; ++i)
            if (getData()[i] == v) return i;
        return -1;
    }
    // Ascending order by operator<; -1 when absent (sortedInsert: when the
    // growth was refused).
    int sortedFind(const T& v) const
    {
        int lo = 0, hi = this->_count;
        while (lo < hi) {
            int m = (lo + hi) / 2;
            if (getData()[m] < v)
                lo = m + 1;
            else
                hi = m;
        }
        return (lo < this->_count && !(v < getData()[lo])) ? lo : -1;
    }
    int sortedInsert(const T& v)
    {
        int lo = 0, hi = this->_count;
        while (lo < hi) {
            int m = (lo + hi) / 2;
            if (getData()[m] < v)
                lo = m + 1;
            else
                hi = m;
        }
        return this->insert(lo, v) ? lo : -1;
    }
    T getLast() const { return getData()[this->_count - 1]; }
    // Stack view.
    void push(const T& v) { append(v); }
    T pop()
    {
        T v = getLast();
        this->truncate(this->_count - 1);
        return v;
    }
    T getTop() const { return getLast(); }
};

#define ZU_DATA_LIST(Name, T)                                                                                \
    class Name : public zuTDataList<T> {                                                                     \
        ZU_DECLARE_CLASS(Name)                                                                               \
    };
ZU_DATA_LIST(zuIntList, int32_t)
ZU_DATA_LIST(zuUnsignedIntList, uint32_t)
ZU_DATA_LIST(zuUnsignedShortList, uint16_t)
ZU_DATA_LIST(zuUnsignedCharList, uint8_t)
ZU_DATA_LIST(zuFloatList, float)
ZU_DATA_LIST(zuDoubleList, double)
ZU_DATA_LIST(zuLongList, int64_t)
ZU_DATA_LIST(zuLongStack, int64_t)
ZU_DATA_LIST(zuBoolList, bool)
ZU_DATA_LIST(zuPointerList, void*) // run-time only: pointers are not written to files
ZU_DATA_LIST(zuStringRefList, zuStringRef)

class zuIntListList : public zuTObjectList<zuIntList> {
    ZU_DECLARE_CLASS(zuIntListList)
};
class zuFloatListList : public zuTObjectList<zuFloatList> {
    ZU_DECLARE_CLASS(zuFloatListList)
};
class zuPointerListList : public zuTObjectList<zuPointerList> {
    ZU_DECLARE_CLASS(zuPointerListList)
};

// Records with C++ semantics (constructors, copies, destructors), moved in
// the block as raw bytes. Not written to files: records may hold pointers.
class zuCompoundList : public zuObject {
    ZU_DECLARE_CLASS(zuCompoundList)
public:
    int getCount() const { return _count; }
    int getCapacity() const { return _capacity; }
    void* getData() const { return _data; }
    // New records are default-constructed; dropped ones are destroyed.
    // Growth can be refused (the load's budget, or memory): the list then
    // stays as it was and the answer is false. truncate cannot fail.
    [[nodiscard]] bool setCount(int n);
    [[nodiscard]] bool setCapacity(int n);
    void truncate(int n);
    bool remove(int i);
    void removeAll() { truncate(0); }
    void userCopyShallow(const zuObject* source) override;
    void userCopyDeep(const zuObject* source) override { userCopyShallow(source); }
    void userDeallocateFields() override;
    ~zuCompoundList() override;

protected:
    virtual size_t recordSize() const { return 1; }
    virtual void constructRecords(void* at, int n) const { std::memset(at, 0, size_t(n) * recordSize()); }
    virtual void destroyRecords(void*, int) const {}
    virtual void copyRecord(void* dst, const void* src) const { std::memcpy(dst, src, recordSize()); }
    // Moves n records from `from` to `to` (the ranges may overlap); the
    // records at `from` are gone afterwards.
    virtual void relocateRecords(void* to, void* from, int n) const
    {
        std::memmove(to, from, size_t(n) * recordSize());
    }
    bool openGap(int i, int n); // n default-constructed records at i
    int _count;
    int _capacity;
    void* _data;
};

template <class T> class zuTCompoundList : public zuCompoundList {
public:
    using RecordType = T;
    T& operator[](int i) const { return static_cast<T*>(_data)[i]; }
    T* get(int i) const { return (i >= 0 && i < _count) ? static_cast<T*>(_data) + i : nullptr; }
    T* getData() const { return static_cast<T*>(_data); }
    int append(const T& v) { return insert(_count, v) ? _count - 1 : -1; }
    bool insert(int i, const T& v) { return insert(i, 1, &v); }
    bool insert(int i, int n, const T* values)
    {
        if (!openGap(i, n)) return false;
        for (int k = 0; k < n; ++k) (*this)[i + k] = values[k];
        return true;
    }
    // Ascending by operator<; the index of an equal record, or -1.
    int sortedFind(const T& key) const
    {
        int lo = lowerBound(key);
        return (lo < _count && !(key < (*this)[lo])) ? lo : -1;
    }
    // Inserts in order (after equal records); answers the index.
    int binaryInsert(const T& v)
    {
        int lo = 0, hi = _count;
        while (lo < hi) {
            int m = (lo + hi) / 2;
            if (v < (*this)[m])
                hi = m;
            else
                lo = m + 1;
        }
        return insert(lo, v) ? lo : -1;
    }

protected:
    int lowerBound(const T& key) const
    {
        int lo = 0, hi = _count;
        while (lo < hi) {
            int m = (lo + hi) / 2;
            if ((*this)[m] < key)
                lo = m + 1;
            else
                hi = m;
        }
        return lo;
    }
    size_t recordSize() const override { return sizeof(T); }
    void constructRecords(void* at, int n) const override
    {
        for (int k = 0; k < n; ++k) ::new (static_cast<T*>(at) + k) T();
    }
    void destroyRecords(void* at, int n) const override
    {
        for (int k = 0; k < n; ++k) (static_cast<T*>(at) + k)->~T();
    }
    void copyRecord(void* dst, const void* src) const override
    {
        *static_cast<T*>(dst) = *static_cast<const T*>(src);
    }
    // Records that point into themselves (a short string kept in place)
    // are moved by their own constructor, never as bytes.
    void relocateRecords(void* to, void* from, int n) const override
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            zuCompoundList::relocateRecords(to, from, n);
        } else {
            T* dst = static_cast<T*>(to);
            T* src = static_cast<T*>(from);
            auto moveOne = [&](int k) {
                ::new (dst + k) T(std::move(src[k]));
                src[k].~T();
            };
            if (dst < src)
                for (int k = 0; k < n; ++k) moveOne(k);
            else
                for (int k = n; k-- > 0;) moveOne(k);
        }
    }
};

// Owned texts (segment names and the like); not written to files.
class zuStringObjList : public zuTCompoundList<zuStringObj> {
    ZU_DECLARE_CLASS(zuStringObjList)
};

// Name -> object, iterated in the order of addition; holds a reference per
// object. Adding a name that is there replaces its object.
class zuObjectStringMap : public zuObject {
    ZU_DECLARE_CLASS(zuObjectStringMap)
public:
    void add(const char* name, zuObject* o);
    zuObject* lookup(const char* name) const;
    bool remove(const char* name);
    void removeAll();
    int getCount() const;
    const char* getName(int i) const; // iteration in order
    zuObject* getObject(int i) const;
    ~zuObjectStringMap() override;
    void userCopyShallow(const zuObject* source) override;
    void userCopyDeep(const zuObject* source) override;
    void userDeallocateFields() override { removeAll(); }
    static void zezRegisterUser();

private:
    struct Impl;
    Impl* _impl;
    Impl* impl();
};

} // namespace Qel::Core

namespace Qel::Utils {

// A list that holds no references, used as a stack (top = last element).
class zuNonRefCountedObjectStack : public Qel::Core::zuNonRefCountedObjectList {
    ZU_DECLARE_CLASS(zuNonRefCountedObjectStack)
};

template <class T>
class zuTNonRefCountedObjectStack : public Qel::Core::zuTObjectList<T, zuNonRefCountedObjectStack> {};

} // namespace Qel::Utils
