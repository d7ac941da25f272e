#pragma once
// One queued or current load of the model loader.
#include <QString>
#include <memory>
#include <zucore/zuObject.h>

#include "nuvra/memory.h"
#include "nuvra/resource_dictionary.h"

namespace collada {

struct ModelLoadRequest : nuvra::HostAllocated {
    QString url; // at most 1024 characters
    // The scene record that receives the model. Its reference is added and
    // dropped under the host's lock (the host shares the record).
    Qel::Core::zuSmartPointer<Qel::Core::zuObject> target;
    bool allowCache = false;
    QString name; // the model URL of the model's texture-dictionary identifiers
    std::unique_ptr<nuvra::ResourceDictionary> dictionary; // may be null
    quint32 stamp = 0; // host frame of the request, refreshed while in use
};

} // namespace collada
