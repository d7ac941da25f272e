// Parameter sets: the argument and result records of item calls. A set's
// fields are made at run time (a name and a kind each), with their values
// side by side in the set's own block; a field can be bound to a field of
// another set, whose value is copied in before each call.
//
// The set keeps its field descriptions in `_fieldList` (one meta field per
// field, offsets into `_data`) rather than in a class of the core's class
// table: sets are made by the thousand and a registered class per set would
// never be freed. The fields are run-time fields: a set is not written to
// files, and a copy of a set starts empty.
#pragma once

#include <zucore/zuLists.h>
#include <zucore/zuMath.h>
#include <zucore/zuMetaObject.h>

namespace Qel::Opt {

class zuParameterSetList;

class zuParameterSet : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuParameterSet)
public:
    static const char* const succeed;      // "succeed"
    static const char* const errorMessage; // "errorMessage"

    int getFieldCount() const;
    Qel::Core::zuMetaField* getField(int i) const;
    // Null for a null or unknown name; never creates.
    Qel::Core::zuMetaField* getField(const char* name) const;
    // A new field of kind `kind` placed after the others (null for a null
    // name, a taken name or a kind that holds no single value).
    Qel::Core::zuSmartPointer<Qel::Core::zuMetaField> createField(Qel::Core::zuFieldKind kind,
                                                                  const char* name);
    // The field of that name when of `kind`; null when of another kind; made
    // when missing.
    Qel::Core::zuMetaField* getField(Qel::Core::zuFieldKind kind, const char* name);
    // The address of a field's value in this set (null for a foreign field).
    void* getValueAddress(const Qel::Core::zuMetaField* field) const;

    // Raw value copies of a field of exactly `kind` (strings and object
    // references through their handles, which keeps the counts right).
    Qel::Core::zuResult getFieldValue(const char* name, void* destination, Qel::Core::zuFieldKind kind) const;
    Qel::Core::zuResult setFieldValue(const char* name, const void* value, Qel::Core::zuFieldKind kind);

    // Typed access: a getter never creates and leaves the destination alone
    // on failure; a setter creates a missing field and refuses a field of
    // another kind.
    Qel::Core::zuResult getFieldValue(const char* name, bool& v) const;
    Qel::Core::zuResult getFieldValue(const char* name, int& v) const;
    Qel::Core::zuResult getFieldValue(const char* name, float& v) const;
    Qel::Core::zuResult getFieldValue(const char* name, Qel::Math::zuVec3f& v) const;
    Qel::Core::zuResult getFieldValue(const char* name, Qel::Math::zuVec4f& v) const;
    Qel::Core::zuResult getFieldValue(const char* name, Qel::Core::zuStringRef& v) const;
    Qel::Core::zuResult getFieldValue(const char* name, Qel::Core::zuObject*& v) const;
    Qel::Core::zuResult setFieldValue(const char* name, bool v);
    Qel::Core::zuResult setFieldValue(const char* name, int v);
    Qel::Core::zuResult setFieldValue(const char* name, float v);
    Qel::Core::zuResult setFieldValue(const char* name, const Qel::Math::zuVec3f& v);
    Qel::Core::zuResult setFieldValue(const char* name, const Qel::Math::zuVec4f& v);
    Qel::Core::zuResult setFieldValue(const char* name, const Qel::Core::zuStringRef& v);
    Qel::Core::zuResult setFieldValue(const char* name, const char* v);
    Qel::Core::zuResult setFieldValue(const char* name, Qel::Core::zuObject* v);

    // Binds `field` of this set to `sourceField` of `source` (refused when
    // `field` is bound already).
    Qel::Core::zuResult setFieldSource(const char* field, const char* sourceField, zuParameterSet* source);
    // Copies every bound value in, in binding order; stops at the first
    // binding whose source field is missing or of a kind that cannot be copied.
    Qel::Core::zuResult resolveFieldSource();

    // The kind-copy rule: copies one value between two fields of the same
    // kind (object references and strings counted; memory blocks duplicated,
    // raw references shared). kFailure for fields of different kinds or of a
    // kind outside the rule.
    static Qel::Core::zuResult copyFieldValue(const Qel::Core::zuMetaField* dstField, void* dst,
                                              const Qel::Core::zuMetaField* srcField, const void* src);

    void userDestruct() override;

    ZU_FIELD_HANDLE(ObjectRef, fieldList);
    ZU_FIELD_HANDLE(RawRef, data);
    ZU_FIELD_HANDLE(ObjectRef, parameterSetList);
    ZU_FIELD_HANDLE(ObjectRef, fieldNameList);
    ZU_FIELD_HANDLE(ObjectRef, sourceNameList);

private:
    bool growBlock(size_t size);

    Qel::Core::zuSmartPointer<Qel::Core::zuObjectList> _fieldList; // created
    void* _data;
    size_t _dataSize;
    // The bindings, made with the first one.
    Qel::Core::zuSmartPointer<zuParameterSetList> _parameterSetList;
    Qel::Core::zuSmartPointer<Qel::Core::zuStringRefList> _fieldNameList; // sorted
    Qel::Core::zuSmartPointer<Qel::Core::zuStringRefList> _sourceNameList;
};

class zuParameterSetList : public Qel::Core::zuTObjectList<zuParameterSet> {
    ZU_DECLARE_CLASS(zuParameterSetList)
};

// Holds one set; item functions build their output through it. A set that
// leaves a wrapper without a "succeed" field gets "succeed" 0.
class zuParameterSetWrapper {
public:
    zuParameterSetWrapper();
    zuParameterSetWrapper(zuParameterSet* set);
    zuParameterSetWrapper(const zuParameterSetWrapper& o);
    zuParameterSetWrapper& operator=(const zuParameterSetWrapper& o);
    ~zuParameterSetWrapper();

    zuParameterSet* operator->() const { return _set.get(); }
    Qel::Core::zuSmartPointer<zuParameterSet> getValue() const { return _set; }

    void succeed();
    void failure();
    void setErrorMessage(const Qel::Core::zuStringRef& message);
    Qel::Core::zuStringRef getErrorMessage() const;
    // Through a wrapper of their own: both add "succeed" 0 to a set that has
    // none (the getter too).
    static void setErrorMessage(zuParameterSet* set, const Qel::Core::zuStringRef& message);
    static Qel::Core::zuStringRef getErrorMessage(zuParameterSet* set);

private:
    Qel::Core::zuSmartPointer<zuParameterSet> _set;
};

} // namespace Qel::Opt
