// Core internals shared by the sources of the library.
#pragma once

#include <zucore/zuCore.h>
#include <zucore/zuContent.h>

namespace Qel::Core {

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

// Asks for huge pages for the whole 2 MiB pages inside a block not yet
// touched, so that its first touch faults once per 2 MiB, not per 4 KiB.
void zuAdviseHugePages(void* block, size_t bytes);

} // namespace Qel::Core
