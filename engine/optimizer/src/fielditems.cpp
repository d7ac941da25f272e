/*
 * Moves single field values between objects and parameter sets, as items that offer their work
 * through a one-entry function table. One item reads a named field of a container and puts it into
 * an output set; the other takes a named field of an input set and writes it into a destination
 * object. In both, userSetupInput turns the names into field metadata, and the update function
 * relies on that having happened.
 */
#include <zuopt/zuFieldItems.h>
#include <zuopt/zuMessages.h>

namespace Qel::Opt {

using namespace Qel::Core;

namespace {
// Writes one value into an object's field: references through the field
// (which knows whether it holds a count), other kinds by the kind-copy rule.
zuResult writeField(zuObject* object, zuMetaField* field, const zuMetaField* from, const void* value)
{
    // Both fields must be of the same kind; no conversion is tried. For a reference, value is the
    // address of the pointer and not the object itself, hence the extra dereference below.
    if (!object || !field || !from || !value || field->getKind() != from->getKind()) return kFailure;
    if (field->getKind() == zuFieldKind::ObjectRef) {
        field->setObject(object, *static_cast<zuObject* const*>(value));
        return kSuccess;
    }
    return zuParameterSet::copyFieldValue(field, field->getValueAddress(object), from, value);
}
} // namespace

// ---- field source ------------------------------------------------------------------------------

zuMetaObject* zuFieldSource::getInterfacedType() { return zuObject::getClassMetaSafe(); }
zuStringRef zuFieldSource::getInterfaceName() { return zuFieldSource::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuFieldSource::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"updateSource", &zuFieldSource::updateSource}};
    return getFunctionsFromArray(functions, 1);
}

void zuFieldSource::userSetupInput(zuParameterSet*)
{
    // Without a container _sourceField keeps its earlier value, which is why updateSource tests
    // the container again.
    if (_container) _sourceField = _container->getType()->getMetaField(_sourceFieldName.c_str());
}

zuSmartPointer<zuParameterSet> zuFieldSource::updateSource(zuParameterSet*)
{
    zuParameterSetWrapper out;
    // Failure is set first so that each early return reports it; only a completed copy turns it
    // into success.
    out.failure();
    if (!_sourceField || !_container || _destinationFieldName.isNull()) return out.getValue();
    // The output field gets the kind of the source field but the destination's name, so the value
    // can be copied without conversion.
    zuMetaField* to = out->getField(_sourceField->getKind(), _destinationFieldName.c_str());
    if (!to) return out.getValue();
    if (zuParameterSet::copyFieldValue(
            to, out->getValueAddress(to), _sourceField,
            _sourceField->getValueAddress(static_cast<const zuObject*>(_container))) == kSuccess)
        out.succeed();
    return out.getValue();
}

// ---- field update ------------------------------------------------------------------------------

zuMetaObject* zuFieldUpdate::getInterfacedType() { return zuObject::getClassMetaSafe(); }
zuStringRef zuFieldUpdate::getInterfaceName() { return zuFieldUpdate::getClassMetaSafe()->getName(); }

zuSmartPointer<zuInterfaceDeclarationList> zuFieldUpdate::getFunctions()
{
    const zuInterfaceDeclaration functions[] = {{"updateField", &zuFieldUpdate::updateField}};
    return getFunctionsFromArray(functions, 1);
}

zuSmartPointer<zuParameterSetConstraintList> zuFieldUpdate::getConstraints()
{
    zuSmartPointer<zuParameterSetConstraintList> list = zuAdopt(zuParameterSetConstraintList::_instantiate());
    zuSmartPointer<zuParameterMatch> match = zuAdopt(zuParameterMatch::_instantiate());
    // The two members are named as strings, so the compiler will not notice if one of them is
    // renamed.
    match->setFieldOneName("_sourceField");
    match->setFieldTwoName("_destinationField");
    list->append(match);
    return list;
}

void zuFieldUpdate::userSetupInput(zuParameterSet* input)
{
    _sourceField = input ? input->getField(_sourceFieldName.c_str()) : nullptr;
    if (_destinationObject)
        _destinationField = _destinationObject->getType()->getMetaField(_destinationFieldName.c_str());
}

void zuFieldUpdate::createMessage()
{
    // Without a message interface the update still counts as done; it is just not announced.
    if (!_messageInterface) return;
    zuSmartPointer<zuUpdatedFieldEvent> event = zuAdopt(zuUpdatedFieldEvent::_instantiate());
    event->setObject(_destinationObject);
    event->setField(_destinationField);
    _messageInterface->addMessage(event);
}

zuSmartPointer<zuParameterSet> zuFieldUpdate::updateField(zuParameterSet* input)
{
    zuParameterSetWrapper out;
    out.failure();
    if (!_sourceField || !_destinationField || !input) return out.getValue();
    // The value is read from the input set passed to this call, while _sourceField was looked up
    // in userSetupInput, so both should refer to the same set.
    const void* value = input->getValueAddress(_sourceField);
    if (writeField(_destinationObject, _destinationField, _sourceField, value) != kSuccess)
        return out.getValue();
    // The invariance function runs after the write and before the message, so whoever handles the
    // event finds the object already adjusted. A failed write reaches neither step.
    if (_destinationField->_invarianceFunction)
        _destinationField->_invarianceFunction(_destinationObject, _destinationField);
    createMessage();
    out.succeed();
    return out.getValue();
}

ZU_CLASS(zuFieldSource, zuItemBase, ZU_CONCRETE, ZU_FIELD(sourceFieldName), ZU_FIELD(destinationFieldName),
         ZU_FIELD(container), ZU_FIELD(sourceField).runTime())
ZU_CLASS(zuFieldUpdate, zuItemBase, ZU_CONCRETE, ZU_FIELD(destinationFieldName), ZU_FIELD(sourceFieldName),
         ZU_FIELD(destinationObject), ZU_FIELD(sourceField).runTime(), ZU_FIELD(destinationField).runTime())

} // namespace Qel::Opt
