// Field items, registered for every engine class: they move one field value
// between an object and a parameter set by field name.
//   "zuFieldSource" "updateSource": the value of `_container`'s field
//       `_sourceFieldName` comes back in the output field named
//       `_destinationFieldName`, of the source field's kind.
//   "zuFieldUpdate" "updateField": the input field named `_sourceFieldName`
//       is written into `_destinationObject`'s field `_destinationFieldName`;
//       the field's invariance hook runs and a zuUpdatedFieldEvent is posted.
// A name that names no field answers "succeed" 0. Fields of different kinds
// copy nothing and answer "succeed" 0, with no hook and no message.
#pragma once

#include <zuopt/zuItemBase.h>

namespace Qel::Opt {

class zuFieldSource : public zuItemBase {
    ZU_DECLARE_CLASS(zuFieldSource)
public:
    // Finds `_sourceField` in `_container`'s class.
    void userSetupInput(zuParameterSet* input) override;
    zuMetaObject* getInterfacedType() override;
    zuStringRef getInterfaceName() override;
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;
    virtual zuSmartPointer<zuParameterSet> updateSource(zuParameterSet* input);

    void setSourceFieldName(const char* name) { _sourceFieldName = name ? zuStringRef(name) : zuStringRef(); }
    const char* getSourceFieldName() const { return _sourceFieldName.c_str(); }
    void setDestinationFieldName(const char* name)
    {
        _destinationFieldName = name ? zuStringRef(name) : zuStringRef();
    }
    const char* getDestinationFieldName() const { return _destinationFieldName.c_str(); }
    zuObject* getContainer() const { return _container; }
    void setContainer(zuObject* o) { _container = o; }
    zuMetaField* getSourceField() const { return _sourceField; }
    void setSourceField(zuMetaField* f) { _sourceField = f; }

    ZU_FIELD_HANDLE(String, sourceFieldName);
    ZU_FIELD_HANDLE(String, destinationFieldName);
    ZU_FIELD_HANDLE(ObjectRef, container);
    ZU_FIELD_HANDLE(ObjectRef, sourceField);

protected:
    zuStringRef _sourceFieldName;
    zuStringRef _destinationFieldName;
    zuSmartPointer<zuObject> _container;
    zuSmartPointer<zuMetaField> _sourceField;
};

class zuFieldUpdate : public zuItemBase {
    ZU_DECLARE_CLASS(zuFieldUpdate)
public:
    // Finds `_sourceField` in the input set and `_destinationField` in
    // `_destinationObject`'s class.
    void userSetupInput(zuParameterSet* input) override;
    // A match constraint over "_sourceField" and "_destinationField".
    zuSmartPointer<zuParameterSetConstraintList> getConstraints() override;
    zuMetaObject* getInterfacedType() override;
    zuStringRef getInterfaceName() override;
    zuSmartPointer<zuInterfaceDeclarationList> getFunctions() override;
    // Posts a zuUpdatedFieldEvent for the destination object and field.
    virtual void createMessage();
    virtual zuSmartPointer<zuParameterSet> updateField(zuParameterSet* input);

    void setSourceFieldName(const char* name) { _sourceFieldName = name ? zuStringRef(name) : zuStringRef(); }
    const char* getSourceFieldName() const { return _sourceFieldName.c_str(); }
    void setDestinationFieldName(const char* name)
    {
        _destinationFieldName = name ? zuStringRef(name) : zuStringRef();
    }
    const char* getDestinationFieldName() const { return _destinationFieldName.c_str(); }
    zuObject* getDestinationObject() const { return _destinationObject; }
    void setDestinationObject(zuObject* o) { _destinationObject = o; }
    zuMetaField* getSourceField() const { return _sourceField; }
    void setSourceField(zuMetaField* f) { _sourceField = f; }
    zuMetaField* getDestinationField() const { return _destinationField; }
    void setDestinationField(zuMetaField* f) { _destinationField = f; }

    ZU_FIELD_HANDLE(String, destinationFieldName);
    ZU_FIELD_HANDLE(String, sourceFieldName);
    ZU_FIELD_HANDLE(ObjectRef, destinationObject);
    ZU_FIELD_HANDLE(ObjectRef, sourceField);
    ZU_FIELD_HANDLE(ObjectRef, destinationField);

protected:
    zuStringRef _destinationFieldName;
    zuStringRef _sourceFieldName;
    zuSmartPointer<zuObject> _destinationObject;
    zuSmartPointer<zuMetaField> _sourceField;
    zuSmartPointer<zuMetaField> _destinationField;
};

} // namespace Qel::Opt
