// User information: groups that carry key/value properties, kept in
// insertion order (zuSimpleUserInfo) or sorted by key with unique keys
// (zuHashedUserInfo); text keys and values.
#pragma once

#include <zusg/zuGroup.h>

namespace Qel::Sg {

using Qel::Core::zuResult;

class zuPropertyKey : public zuObject {
    ZU_DECLARE_CLASS(zuPropertyKey)
public:
    virtual bool isHashableWith(const zuPropertyKey* other) const = 0;
    // Negative, 0 or positive.
    virtual int compare(const zuPropertyKey* other) const = 0;
};

class zuPropertyValue : public zuObject {
    ZU_DECLARE_CLASS(zuPropertyValue)
};

class zuStringKey : public zuPropertyKey {
    ZU_DECLARE_CLASS(zuStringKey)
public:
    const char* getValue() const { return _value.c_str(); }
    void setValue(const char* v) { _value = v ? Qel::Core::zuStringRef(v) : Qel::Core::zuStringRef(); }
    // True for another key of exactly this class.
    bool isHashableWith(const zuPropertyKey* other) const override;
    // Byte by byte as unsigned characters: -1, 0 or 1. Keys of other
    // classes order by class name, so a mixed list still has one order.
    int compare(const zuPropertyKey* other) const override;
    ZU_FIELD_HANDLE(String, value);

protected:
    Qel::Core::zuStringRef _value;
};

class zuStringValue : public zuPropertyValue {
    ZU_DECLARE_CLASS(zuStringValue)
public:
    const char* getValue() const { return _value.c_str(); }
    void setValue(const char* v) { _value = v ? Qel::Core::zuStringRef(v) : Qel::Core::zuStringRef(); }
    ZU_FIELD_HANDLE(String, value);

protected:
    Qel::Core::zuStringRef _value;
};

class zuProperty : public zuObject {
    ZU_DECLARE_CLASS(zuProperty)
public:
    zuPropertyKey* getKey() const { return _key; }
    void setKey(zuPropertyKey* k) { _key = k; }
    zuPropertyValue* getValue() const { return _value; }
    void setValue(zuPropertyValue* v) { _value = v; }
    ZU_FIELD_HANDLE(ObjectRef, key);
    ZU_FIELD_HANDLE(ObjectRef, value);

protected:
    zuSmartPointer<zuPropertyKey> _key;
    zuSmartPointer<zuPropertyValue> _value;
};

class zuPropertyList : public Qel::Core::zuTObjectList<zuProperty> {
    ZU_DECLARE_CLASS(zuPropertyList)
};

class zuUserInfo : public zuGroup {
    ZU_DECLARE_CLASS(zuUserInfo)
public:
    // ---- virtual operations added after isChildrenOrdered ----
    virtual zuProperty* getProperty(const zuPropertyKey* key) const = 0;
    virtual zuResult removeProperty(const zuPropertyKey* key) = 0;
    virtual zuResult insertProperty(zuProperty* property) = 0;

    int getPropertyCount() const { return _propertyList ? _propertyList->getCount() : 0; }
    // Null for an index out of range.
    zuProperty* getProperty(int index) const { return _propertyList ? _propertyList->get(index) : nullptr; }
    zuPropertyList* getPropertyList() const { return _propertyList; }

    ZU_FIELD_HANDLE(ObjectRef, propertyList);

protected:
    bool removeProperty(int index) { return _propertyList && _propertyList->remove(index); }
    zuSmartPointer<zuPropertyList> _propertyList;
};

class zuSimpleUserInfo : public zuUserInfo {
    ZU_DECLARE_CLASS(zuSimpleUserInfo)
public:
    // False when the growth was refused (the list is then as it was).
    bool setPropertyCount(int n) { return _propertyList && n >= 0 && _propertyList->setCount(n); }
    void setProperty(int index, zuProperty* p)
    {
        if (_propertyList && index >= 0 && index < _propertyList->getCount()) _propertyList->set(index, p);
    }
    int appendProperty(zuProperty* p) { return _propertyList ? _propertyList->append(p) : -1; }
    bool insertProperty(int index, zuProperty* p) { return _propertyList && _propertyList->insert(index, p); }

    // The first property whose key is alike (field by field) to `key`.
    zuProperty* getProperty(const zuPropertyKey* key) const override;
    using zuUserInfo::getProperty;
    zuResult removeProperty(const zuPropertyKey* key) override;
    // Appends.
    zuResult insertProperty(zuProperty* property) override;
};

class zuHashedUserInfo : public zuUserInfo {
    ZU_DECLARE_CLASS(zuHashedUserInfo)
public:
    zuProperty* getProperty(const zuPropertyKey* key) const override;
    using zuUserInfo::getProperty;
    zuResult removeProperty(const zuPropertyKey* key) override;
    // Adds at the sorted place; kFailure (nothing added) when an equal key
    // is there, or for a property without a key.
    zuResult insertProperty(zuProperty* property) override;

    // A list read from a file is put back in key order.
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, searchProperty);

protected:
    zuProperty* getSearchProperty() const;
    // Index of the property with an equal key, or -(insertion point) - 1.
    int find(const zuPropertyKey* key) const;
    mutable zuSmartPointer<zuProperty> _searchProperty;
};

} // namespace Qel::Sg
