// What the meta sources share: the process-wide class registry and the
// copy in progress.
#pragma once

#include "internal.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Qel::Core {

// Every registered class in order of registration and by name, the class
// destructors and the registration callbacks.
struct ClassRegistry {
    std::vector<zuMetaObject*> registered;
    std::unordered_map<std::string, zuMetaObject*> byName;
    std::vector<zuVoidFn> destructors;
    std::vector<zuClassCallback> callbacks;
    bool destructorsRun = false;
};
ClassRegistry& classes();

// Inside a deep copy, the copy already made of `referenced`; otherwise (and
// for objects not copied) `referenced` itself.
zuObject* copyLookup(zuObject* referenced);

} // namespace Qel::Core
