// Core internals shared by the sources of the library.
#pragma once

#include <zucore/zuCore.h>
#include <zucore/zuContent.h>

#include <zucore/zuHugePages.h>

namespace Qel::Core {

// Writes a zuObject's hidden header directly: stamp puts the vtable pointer in the first word and
// starts the count at 1, while markWatched sets a flag bit inside that same count word.
struct zuObjectAccess {
    static void destroy(zuObject* o);
    static void initCoreObject(zuObject* o, zuMemoryPool* pool);
    static void markWatched(const zuObject* o, uint32_t bit) { o->_zuCount |= bit; }
    static void stamp(zuObject* o, void* vtable, zuMetaObject* meta, zuMemoryPool* pool)
    {
        *reinterpret_cast<void**>(o) = vtable;
        o->_zuMeta = meta;
        o->_zuPool = pool;
        o->_zuCount = 1;
    }
};

} // namespace Qel::Core
