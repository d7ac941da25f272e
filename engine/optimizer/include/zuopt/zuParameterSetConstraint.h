// Constraints on the input set of an item call: a field exists (with a kind
// and a referenced class), two fields have one kind, a field is not null.
// A failing check leaves its reason in the constraint's `_errorMessage`
// (the non-null and match checks leave none).
#pragma once

#include <zuopt/zuParameterSet.h>

namespace Qel::Opt {

class zuParameterSetConstraint : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuParameterSetConstraint)
public:
    virtual Qel::Core::zuResult checkParameter(zuParameterSet* set) = 0;
    // Takes an item's field as a default constraint (kSuccess) or not.
    virtual Qel::Core::zuResult setupDefaultConstraint(Qel::Core::zuMetaField* field);

    void setErrorMessage(const char* message);
    const char* getErrorMessage() const { return _errorMessage.c_str(); }
    const Qel::Core::zuStringRef& getErrorMessageRef() const { return _errorMessage; }

    ZU_FIELD_HANDLE(String, errorMessage);

protected:
    Qel::Core::zuStringRef _errorMessage;
};

class zuParameterExist : public zuParameterSetConstraint {
    ZU_DECLARE_CLASS(zuParameterExist)
public:
    Qel::Core::zuResult checkParameter(zuParameterSet* set) override;
    // Every persistent field, with its kind and referenced class.
    Qel::Core::zuResult setupDefaultConstraint(Qel::Core::zuMetaField* field) override;

    void setFieldName(const char* name);
    const char* getFieldName() const { return _fieldName.c_str(); }
    // The kind the field must have (None: any). The core's meta fields of
    // the kinds are not classes of their own, so the kind stands for the
    // meta-field class.
    void setFieldType(Qel::Core::zuFieldKind kind) { _fieldType = int(kind); }
    Qel::Core::zuFieldKind getFieldType() const { return Qel::Core::zuFieldKind(_fieldType); }
    // The class an object-reference field must declare (or derive from).
    void setReferenceType(Qel::Core::zuMetaObject* type) { _referenceType = type; }
    Qel::Core::zuMetaObject* getReferenceType() const { return _referenceType; }

    ZU_FIELD_HANDLE(String, fieldName);
    ZU_FIELD_HANDLE(Int, fieldType);
    ZU_FIELD_HANDLE(ObjectRef, referenceType);

private:
    Qel::Core::zuStringRef _fieldName;
    int _fieldType;
    Qel::Core::zuSmartPointer<Qel::Core::zuMetaObject> _referenceType;
};

class zuParameterMatch : public zuParameterSetConstraint {
    ZU_DECLARE_CLASS(zuParameterMatch)
public:
    Qel::Core::zuResult checkParameter(zuParameterSet* set) override;

    void setFieldOneName(const char* name);
    const char* getFieldOneName() const { return _fieldOneName.c_str(); }
    void setFieldTwoName(const char* name);
    const char* getFieldTwoName() const { return _fieldTwoName.c_str(); }

    ZU_FIELD_HANDLE(String, fieldOneName);
    ZU_FIELD_HANDLE(String, fieldTwoName);

private:
    Qel::Core::zuStringRef _fieldOneName;
    Qel::Core::zuStringRef _fieldTwoName;
};

class zuParameterNonNull : public zuParameterSetConstraint {
    ZU_DECLARE_CLASS(zuParameterNonNull)
public:
    Qel::Core::zuResult checkParameter(zuParameterSet* set) override;
    // Persistent object-reference and string fields.
    Qel::Core::zuResult setupDefaultConstraint(Qel::Core::zuMetaField* field) override;

    void setFieldName(const char* name);
    const char* getFieldName() const { return _fieldName.c_str(); }

    ZU_FIELD_HANDLE(String, fieldName);

private:
    Qel::Core::zuStringRef _fieldName;
};

class zuParameterSetConstraintList : public Qel::Core::zuTObjectList<zuParameterSetConstraint> {
    ZU_DECLARE_CLASS(zuParameterSetConstraintList)
};

} // namespace Qel::Opt
