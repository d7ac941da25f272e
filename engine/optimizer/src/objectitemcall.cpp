/*
 * Creates the named item for an object's class, stores the object in the caller's own input set
 * and runs one function, turning a missing item, a missing output and an unsuccessful call alike
 * into null.
 */
#include "objectitemcall.h"

#include <zuopt/zuItemBase.h>
#include <zuopt/zuItemInterface.h>

namespace Qel::Opt {

using namespace Qel::Core;

zuSmartPointer<zuParameterSet> callObjectItem(zuInterfaced* caller, const char* itemName,
                                              const char* missingFormat, const char* missingName,
                                              const char* function, zuObject* object, const char* field,
                                              zuParameterSet* input, bool quiet)
{
    zuItemInterface* items = caller->getItemInterface();
    zuSmartPointer<zuItemBase> item = items ? items->createItemBase(itemName, object->getType()) : nullptr;
    if (!item) {
        if (!quiet) caller->printf(missingFormat, missingName, object->getType()->getName());
        return nullptr;
    }
    input->setFieldValue(field, object);
    zuSmartPointer<zuParameterSet> output = item->apply(function, input);
    int succeeded = 0;
    // An output that lacks `succeed` fails too, so a non-null result means the call reported
    // success. Without an output there is no message to read, and nothing is printed even when
    // `quiet` is false.
    if (!output || output->getFieldValue(zuParameterSet::succeed, succeeded) != kSuccess || !succeeded) {
        if (output && !quiet) {
            zuStringRef message;
            output->getFieldValue(zuParameterSet::errorMessage, message);
            caller->printf("%s", message.c_str() ? message.c_str() : "");
        }
        return nullptr;
    }
    return output;
}

} // namespace Qel::Opt
