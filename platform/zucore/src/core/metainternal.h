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

// Whether a field's value in a new instance, whose bytes are zeroed, needs
// more than those zeroes (a default, a created object, a record): an empty
// string and an empty reference are zeroes.
inline bool zuValueNeedsInit(const zuMetaField& f)
{
    switch (f.getKind()) {
    case zuFieldKind::Compound: return true;
    case zuFieldKind::String: return f.hasDefault();
    case zuFieldKind::ObjectRef: return f.isCreated();
    case zuFieldKind::None:
    case zuFieldKind::ObjectRefArray:
    case zuFieldKind::RawRef:
    case zuFieldKind::MemoryRef: return false;
    default: return f.hasDefault();
    }
}

// Whether a field's value holds something to let go (references, strings,
// memory blocks, records).
inline bool zuValueNeedsDestroy(const zuMetaField& f)
{
    switch (f.getKind()) {
    case zuFieldKind::Compound:
    case zuFieldKind::String:
    case zuFieldKind::ObjectRef:
    case zuFieldKind::ObjectRefArray:
    case zuFieldKind::MemoryRef: return true;
    default: return false;
    }
}

// Inside a deep copy, the copy already made of `referenced`; otherwise (and
// for objects not copied) `referenced` itself.
zuObject* copyLookup(zuObject* referenced);

} // namespace Qel::Core
