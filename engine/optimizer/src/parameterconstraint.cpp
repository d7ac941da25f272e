/*
 * Checks a parameter set against rules on its fields: that a field exists with a given kind, that
 * two fields agree in kind, or that a field holds a non-null value. A constraint gets its field
 * names from the setters or, for the existence and non-null rules, from a meta field through
 * setupDefaultConstraint. checkParameter then looks the names up in the set and answers kSuccess
 * or kFailure, and some failures also leave a text in _errorMessage.
 */
#include <zuopt/zuOpt.h>
#include <zuopt/zuParameterSetConstraint.h>

namespace Qel::Opt {

using namespace Qel::Core;

namespace {
bool isKnownKind(zuFieldKind k) { return k <= zuFieldKind::Last; }
} // namespace

// A constraint type that does not override this cannot be set up from a meta field.
zuResult zuParameterSetConstraint::setupDefaultConstraint(zuMetaField*) { return kFailure; }

void zuParameterSetConstraint::setErrorMessage(const char* message)
{
    _errorMessage = message ? zuStringRef(message) : zuStringRef();
}

// ---- existence ---------------------------------------------------------------------------------

void zuParameterExist::setFieldName(const char* name)
{
    _fieldName = name ? zuStringRef(name) : zuStringRef();
}

// The tests go from the constraint's own input to the set: null name, unknown kind, missing field,
// wrong kind, wrong object type. A null set ends up as a missing field.
zuResult zuParameterExist::checkParameter(zuParameterSet* set)
{
    if (_fieldName.isNull()) {
        setErrorMessage("the zuParameterExist constraint has a null field name as input");
        return kFailure;
    }
    zuFieldKind kind = getFieldType();
    if (!isKnownKind(kind)) {
        setErrorMessage(zuSprintf("the zuParameterExist constraint has a field type which is not an "
                                  "zuMetaField but a %s\n",
                                  zuFieldKindName(kind)));
        return kFailure;
    }
    zuMetaField* field = set ? set->getField(_fieldName.c_str()) : nullptr;
    if (!field) {
        setErrorMessage(zuSprintf("the field %s is not defined\n", _fieldName.c_str()));
        return kFailure;
    }
    // None acts as a wildcard: with it, a field of whatever kind passes this test.
    if (kind != zuFieldKind::None && field->getKind() != kind) {
        setErrorMessage(zuSprintf("the field %s should be defined as %s and not as %s\n", _fieldName.c_str(),
                                  zuFieldKindName(kind), field->getKindName()));
        return kFailure;
    }
    // Types are compared only when both sides name one, so an untyped constraint or an untyped
    // reference field passes. A field declared with a derived type satisfies a base
    // _referenceType.
    zuMetaObject* declared = field->getReferencedType();
    if (field->getKind() == zuFieldKind::ObjectRef && _referenceType && declared &&
        !declared->isDerivedFrom(_referenceType)) {
        setErrorMessage(zuSprintf("the field %s should be of type %s and not of type %s\n",
                                  _fieldName.c_str(), _referenceType->getName(), declared->getName()));
        return kFailure;
    }
    return kSuccess;
}

zuResult zuParameterExist::setupDefaultConstraint(zuMetaField* field)
{
    if (!field || !field->isPersistent()) return kFailure;
    _fieldName = field->getNameRef();
    setFieldType(field->getKind());
    // Cleared for other kinds, so that a type from an earlier setup does not linger.
    _referenceType = field->getKind() == zuFieldKind::ObjectRef ? field->getReferencedType() : nullptr;
    return kSuccess;
}

// ---- match -------------------------------------------------------------------------------------

void zuParameterMatch::setFieldOneName(const char* name)
{
    _fieldOneName = name ? zuStringRef(name) : zuStringRef();
}
void zuParameterMatch::setFieldTwoName(const char* name)
{
    _fieldTwoName = name ? zuStringRef(name) : zuStringRef();
}

// Compares kinds, not values. Two absent fields match, as do Int and Int; Int against Float, or
// one field absent, fails and leaves _errorMessage as it was.
zuResult zuParameterMatch::checkParameter(zuParameterSet* set)
{
    if (_fieldOneName.isNull() || _fieldTwoName.isNull()) {
        setErrorMessage("the zuParameterMatch constraint should have two non empty field names as input");
        return kFailure;
    }
    zuMetaField* one = set ? set->getField(_fieldOneName.c_str()) : nullptr;
    zuMetaField* two = set ? set->getField(_fieldTwoName.c_str()) : nullptr;
    if (!one && !two) return kSuccess;
    if (one && two && one->getKind() == two->getKind()) return kSuccess;
    return kFailure;
}

// ---- non-null ----------------------------------------------------------------------------------

void zuParameterNonNull::setFieldName(const char* name)
{
    _fieldName = name ? zuStringRef(name) : zuStringRef();
}

zuResult zuParameterNonNull::checkParameter(zuParameterSet* set)
{
    zuMetaField* field = set ? set->getField(_fieldName.c_str()) : nullptr;
    if (!field) return kFailure;
    if (field->getKind() == zuFieldKind::ObjectRef) {
        // The read adds no reference, so the pointer is only tested and must not be released here.
        zuObject* value = nullptr;
        set->getFieldValue(_fieldName.c_str(), value);
        return value ? kSuccess : kFailure;
    }
    if (field->getKind() == zuFieldKind::String) {
        zuStringRef value;
        set->getFieldValue(_fieldName.c_str(), value);
        return value.isNull() ? kFailure : kSuccess;
    }
    // For other kinds, being present in the set is enough.
    return kSuccess;
}

zuResult zuParameterNonNull::setupDefaultConstraint(zuMetaField* field)
{
    if (!field || !field->isPersistent()) return kFailure;
    // These are the kinds whose value checkParameter examines; for others the rule would only test
    // presence.
    if (field->getKind() != zuFieldKind::ObjectRef && field->getKind() != zuFieldKind::String)
        return kFailure;
    _fieldName = field->getNameRef();
    return kSuccess;
}

ZU_CLASS(zuParameterSetConstraint, zuObject, ZU_ABSTRACT, ZU_FIELD(errorMessage))
ZU_CLASS(zuParameterExist, zuParameterSetConstraint, ZU_CONCRETE, ZU_FIELD(fieldName), ZU_FIELD(fieldType),
         ZU_FIELD(referenceType))
ZU_CLASS(zuParameterMatch, zuParameterSetConstraint, ZU_CONCRETE, ZU_FIELD(fieldOneName),
         ZU_FIELD(fieldTwoName))
ZU_CLASS(zuParameterNonNull, zuParameterSetConstraint, ZU_CONCRETE, ZU_FIELD(fieldName))
ZU_CLASS(zuParameterSetConstraintList, zuObjectList, ZU_CONCRETE)

} // namespace Qel::Opt
