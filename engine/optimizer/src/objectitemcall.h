// One item call on an object, shared by the passes that read and edit
// objects through items: the item of the object's class is created, the
// object goes into one input field and the function runs. A missing item
// and a failed call are reported through the caller's printing.
#pragma once

#include <zuopt/zuInterfaced.h>
#include <zuopt/zuParameterSet.h>

namespace Qel::Opt {

inline constexpr const char* kMissingItemInterface = "the interface %s does not exist for this object (%s)\n";
inline constexpr const char* kMissingItemTraversal = "the traversal %s does not exist for this object (%s)\n";

// Runs `function` of the `itemName` item for `object`'s class, with the
// object in `field` of `input`. Without an item: `missingFormat` printed
// with `missingName` and the object's class name; a call whose "succeed"
// is 0: its "errorMessage" printed. Both answer null; `quiet` prints
// nothing.
Qel::Core::zuSmartPointer<zuParameterSet> callObjectItem(zuInterfaced* caller, const char* itemName,
                                                         const char* missingFormat, const char* missingName,
                                                         const char* function, Qel::Core::zuObject* object,
                                                         const char* field, zuParameterSet* input,
                                                         bool quiet = false);

} // namespace Qel::Opt
